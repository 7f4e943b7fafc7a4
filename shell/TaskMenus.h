// The items of the run-time task submenus: "活动任务" (the registered tasks by group, the most recent one
// first) and "查看其他任务数据" (the other registered tasks, to be shown by the copy that has them open).
#pragma once

#include <string>
#include <vector>

namespace qs::api {
class TRpTaskRegMgr;
}

namespace qs::shell {

struct TTaskMenuItem {
    std::string Caption;   // numbered: "&A、" + the task caption
    std::string FileName;  // the task file the item opens
    std::string Group;     // the submenu of a named group; empty: directly in the menu
    bool Bold = false;     // the most recent task drawn apart while there are several groups
};

// "&", the letters of the zero-based number (A .. Z, AA, ...), "、" and the caption.
std::string NumberedTaskCaption(int number, const std::string& caption);

// The registry's first entry first (number 0) when it has a group; then each group in name order, each
// task numbered on unless its file was listed already.
std::vector<TTaskMenuItem> ActiveTaskItems(const api::TRpTaskRegMgr& registry);

// Every entry whose file is not the open task's, numbered by its registry index.
std::vector<TTaskMenuItem> OtherTaskItems(const api::TRpTaskRegMgr& registry, const std::string& openFile);

}  // namespace qs::shell
