// The rules of the unit-name conflict, apart from its dialog: what a load does with a unit whose name in
// the package differs from the unit list's while the user is not asked, and the check that "确定" makes
// before the dialog may close.
#pragma once

#include <string>

namespace qs::api {
class IUserList;
class TTask;
}  // namespace qs::api

namespace qs::packages {

// The choices remembered across the units of a load.
inline constexpr int kConflictDrop = -1;     // the unit is not loaded
inline constexpr int kConflictKeepName = 0;  // the package's name is kept
inline constexpr int kConflictListName = 1;  // the unit list's name is taken

// Without a question: whether the unit loads; with kConflictListName the name becomes the list's when
// the list holds the unit (code and kind).
bool ResolveWithoutAsking(api::IUserList& list, const std::string& userId, const std::string& btype,
                          int choice, std::string& userName);

// The check of "确定": the name is trimmed (empty: "请输入单位名称！"), the unit code trimmed and cut at its
// first blank (empty: "请输入单位代码！"), then the task's unit-code audit over the code and the upper code;
// a failure shows its message and lets the dialog close only when the task lets a failing code be used.
// Messages go through the user-interaction port. True when the dialog may close.
bool CheckConflictEntry(api::TTask* task, std::string& name, const std::string& userId,
                        const std::string& upid);

}  // namespace qs::packages
