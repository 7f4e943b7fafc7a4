// The search for task folders, task packages and data packages below a folder, and the history of the
// folders searched. No Qt here; the window is shell/ui/SearchTaskForm.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace qs::shell {

enum class TSearchKind { Tasks = 0, TaskPackages = 1, DataPackages = 2 };

// One item found. Tasks: Caption is the folder's name without ".QVF", Title the task's caption, Active
// whether the task registry holds its task file. Packages: Caption the file's name without its extension;
// data packages also the unit name, code and caption of the package's head.
struct TFoundItem {
    std::string Caption;
    std::string Folder;  // the parent folder, ending with "/"
    std::string File;    // what is handed on: the task file in the folder, or the package
    std::string Title;
    bool Active = false;
    std::string UnitName, UnitCode, PackageCaption;

    // The task's state number ("活动任务" 0, "非活动任务" 1); the task list sorts by it, then by caption.
    int State() const { return Active ? 0 : 1; }
};

struct TSearchHooks {
    // Before each folder is read; false stops the search.
    std::function<bool(const std::string& folder)> Visiting;
    // After each entry; false stops the search.
    std::function<bool()> KeepGoing;
    std::function<void(const TFoundItem& item)> Found;
};

// Searches folder (and, with subfolders, every folder below it, depth first) for items of kind. Symbolic
// links to folders are never followed; entries that cannot be examined are left out. Returns the count.
int SearchFolder(const std::string& folder, bool subfolders, TSearchKind kind, const TSearchHooks& hooks);

// Where a task belongs in a task list sorted by state, then caption (byte order).
bool FoundTaskBefore(const TFoundItem& a, const TFoundItem& b);

// "共搜索到" n "个任务/任务包/数据包！".
std::string SearchCountText(int count, TSearchKind kind);

// The history of searched folders: at most kMaxSearchPaths, most recent first.
inline constexpr std::size_t kMaxSearchPaths = 30;
// An existing folder moves to the front; the oldest entry drops out beyond the limit.
void PushSearchPath(std::vector<std::string>& history, const std::string& folder);
// The value kept in the registry: the folders joined with "/". Linux paths hold "/" themselves, so each
// folder's "%" and "/" are written as "%25" and "%2F".
std::string JoinSearchHistory(const std::vector<std::string>& history);
std::vector<std::string> SplitSearchHistory(const std::string& value);
// HKEY_LOCAL_MACHINE "Software\Morvane\Quillstack\", value "search".
std::vector<std::string> ReadSearchHistory();
void WriteSearchHistory(const std::vector<std::string>& history);

}  // namespace qs::shell
