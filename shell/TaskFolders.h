// Whole-task operations of the task menu: unregistering a task from this computer (clearing its data when
// nobody else has it registered) and exporting the open task's definition into a new task folder.
#pragma once

#include <string>

namespace qs::api {
class TRpTaskRegMgr;
class TTask;
}  // namespace qs::api

namespace qs::shell {

// "您要清空全部数据吗?..." with the task's caption; true on Yes.
bool ConfirmClearData(const std::string& caption);
// Removes the registry entry and withdraws this computer (computerName) from the task's registration;
// when no computer is left, the data may be cleared after the warning (askClearData).
void UnregisterTask(api::TRpTaskRegMgr& registry, int index, bool askClearData,
                    const std::string& computerName);

// The export target: the trimmed text, ".QVF" appended unless it ends so (any case).
std::string ExportTarget(const std::string& text);
// The Guid of a derived task: the last of its 16 bytes plus one (modulo 256).
std::string DerivedGuid(const std::string& guid);
// Writes a copy of the task's definition into target (which must not exist): task file, reports,
// resources, the registration reset; no data, unit list, users or login log. The open task is unchanged.
void ExportTask(api::TTask& task, bool derived, const std::string& title, const std::string& target);

}  // namespace qs::shell
