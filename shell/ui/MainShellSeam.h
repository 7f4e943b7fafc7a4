// The shell seam of the report model served by the main window: its undo actions, its caption, the menu
// path of an action and the open task. The window installs it while it exists.
#pragma once

namespace qs::shell::ui {

class TMainForm;

void InstallShellSeam(TMainForm& form);
// Removes the seam when it is still the one of this window.
void RemoveShellSeam(TMainForm& form);

}  // namespace qs::shell::ui
