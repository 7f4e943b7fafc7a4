// The main window's actions of task and analysis-table packages: "发布任务" and "装入任务" (also for a
// package dropped on the window or named on the command line), "发布分析表" and "装入分析表".
#pragma once

#include <functional>
#include <map>
#include <string>

namespace qs::shell::ui {

class TMainForm;

// Adds the handlers to the window's handler table and makes the task-package loader the window's.
void InstallTaskPackageActions(TMainForm& form, std::map<std::string, std::function<void()>>& handlers);

}  // namespace qs::shell::ui
