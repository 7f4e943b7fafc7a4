// The main window's "任务属性" ("aTaskProp"): the task properties dialog inside the undo step "任务属性",
// then the window follows the task's auto-save interval, print switch and caption.
#pragma once

#include <functional>
#include <map>
#include <string>

namespace qs::shell::ui {

class TMainForm;

void InstallTaskPropActions(TMainForm& form, std::map<std::string, std::function<void()>>& handlers);

}  // namespace qs::shell::ui
