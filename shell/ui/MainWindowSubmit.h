// The main window's "上报数据" ("adatasubmit"): the shown data committed with audit, then the submit-data
// wizard on the open task.
#pragma once

#include <functional>
#include <map>
#include <string>

namespace qs::shell::ui {

class TMainForm;

// Adds the handler of the submit action to the window's handler table.
void InstallSubmitActions(TMainForm& form, std::map<std::string, std::function<void()>>& handlers);

}  // namespace qs::shell::ui
