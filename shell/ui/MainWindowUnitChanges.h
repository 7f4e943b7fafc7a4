// The main window's actions that change units across periods: "变更清单" and "修改单位代码".
#pragma once

#include <functional>
#include <map>
#include <string>

namespace qs::shell::ui {

class TMainForm;

// Adds the handlers of the unit-change actions to the window's handler table.
void InstallUnitChangeActions(TMainForm& form, std::map<std::string, std::function<void()>>& handlers);

}  // namespace qs::shell::ui
