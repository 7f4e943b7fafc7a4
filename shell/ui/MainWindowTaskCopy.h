// The main window's copying of data between related tasks: the actions that define a copy, define and
// delete task relations, and the run-time submenus "结转到..." and "从关系任务中拷贝数据".
#pragma once

#include <functional>
#include <map>
#include <string>

class QMenu;

namespace qs::shell::ui {

class TMainForm;

void InstallTaskCopyActions(TMainForm& form, std::map<std::string, std::function<void()>>& handlers);
// "结转到...": one item per script of the open task's "_Resource\dest\"; the list ends at a script whose
// header cannot be read.
void FillSendDataToMenu(TMainForm& form, QMenu& menu);
// "从关系任务中拷贝数据": one item per script of the open task's "_Resource\source\".
void FillCopyFromTasksMenu(TMainForm& form, QMenu& menu);

}  // namespace qs::shell::ui
