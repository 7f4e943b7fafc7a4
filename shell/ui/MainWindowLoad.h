// The main window's actions that bring data in and hand it down: the load-data wizard ("aloaddata") and the
// return-list wizard ("aLoadBackData").
#pragma once

#include <functional>
#include <map>
#include <string>

namespace qs::shell::ui {

class TMainForm;

// The load-data wizard over the open task, offering the packages of folder.
void LoadDataPackages(TMainForm& form, const std::string& folder);

// Adds the handlers of the loading actions to the window's handler table.
void InstallLoadActions(TMainForm& form, std::map<std::string, std::function<void()>>& handlers);

}  // namespace qs::shell::ui
