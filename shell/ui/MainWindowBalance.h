// The main window's rounding-balance actions: balance mode in and out, its saved data, the whole-task
// balance into "Main_PH", the roots, the settings and the magnitude change.
#pragma once

#include <functional>
#include <map>
#include <string>

namespace qs::shell::ui {

class TMainForm;

// Adds the handlers of the balance actions; "aPost" saves the balance data first while balance mode lasts.
void InstallBalanceActions(TMainForm& form, std::map<std::string, std::function<void()>>& handlers);
// Saves the current unit's balance data (asking before replacing a saved file); false when not saved.
bool SaveBalanceData(TMainForm& form);

}  // namespace qs::shell::ui
