// The main window's actions on the same enterprise under different codes: the check of the units against
// another tax authority's list of enterprises, the dataset manager, the duplicate-code list and the
// same-unit adjustment tool.
#pragma once

#include <functional>
#include <map>
#include <string>

namespace qs::shell::ui {

class TMainForm;

// Adds the handlers of the same-unit actions to the window's handler table.
void InstallSameUnitActions(TMainForm& form, std::map<std::string, std::function<void()>>& handlers);

}  // namespace qs::shell::ui
