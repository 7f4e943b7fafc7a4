// The main window's audit actions beyond the fixed option records: the detailed audit over the items a
// user picks, re-audit from the result window with the last run's options.
#pragma once

#include <functional>
#include <map>
#include <string>

namespace qs::shell::ui {

class TMainForm;

// Adds the handlers of the audit actions to the window's handler table and binds the result window's
// re-audit to the window's last audit.
void InstallAuditActions(TMainForm& form, std::map<std::string, std::function<void()>>& handlers);

}  // namespace qs::shell::ui
