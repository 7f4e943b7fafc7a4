/*
 * Validates entries in a task's related-task list and looks them up in the local task registry.
 * The row of the entry being edited is excluded from the duplicate searches.
 */
#include "shell/RelatedTasks.h"

#include "lib/RtlText.h"
#include "share/api/folder/TaskRegMgr.h"
#include "share/api/task/RelTaskList.h"

namespace qs::shell {

std::string CheckRelatedTask(const api::TRelTaskList& list, int row, const api::TRelTaskinfo& entry)
{
    // Checked in this order; the first failure's text is returned, and an empty string means the
    // entry may be stored.
    if (lib::Trim(entry.Alias).empty() || entry.Guid.empty()) return "任何项目不能为空！";
    const int alias = list.IndexOfAlias(lib::Trim(entry.Alias));
    // A match at the edited row itself is not a clash. For a new entry (row -1), any match is one.
    if (alias >= 0 && alias != row) return "该任务别名已存在！";
    const int task = list.IndexOfTask(entry.Guid, entry.MajorVersion);
    if (task >= 0 && task != row) return "该任务或该任务的派生任务已在关联任务列表中！";
    return {};
}

bool IsRegisteredTask(const api::TRpTaskRegMgr& registry, const api::TRelTaskinfo& entry)
{
    // The found task is reduced to a bool.
    return registry.FindTask(entry.Guid, entry.MajorVersion);
}

}  // namespace qs::shell
