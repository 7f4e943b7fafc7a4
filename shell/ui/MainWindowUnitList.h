// The main window's actions of the report-unit list: "报表户管理" opens the unit list window of the task,
// "自编IDC码" the organisation-code tool.
#pragma once

#include <functional>
#include <map>
#include <string>

namespace qs::shell::ui {

class TMainForm;

// Adds the handlers of the unit list actions to the window's handler table.
void InstallUnitListActions(TMainForm& form, std::map<std::string, std::function<void()>>& handlers);

}  // namespace qs::shell::ui
