// The main window's mail settings: "当前任务e-mail参数" ("aTaskMailParam", the open task's copy, saved in its
// "Local.ini") and "系统默认e-mail参数" ("aSystemMailParam", the program's default copy in the registry).
#pragma once

#include <functional>
#include <map>
#include <string>

namespace qs::shell::ui {

class TMainForm;

// Adds the handlers of the mail actions to the window's handler table; the default settings are read.
void InstallMailActions(TMainForm& form, std::map<std::string, std::function<void()>>& handlers);

}  // namespace qs::shell::ui
