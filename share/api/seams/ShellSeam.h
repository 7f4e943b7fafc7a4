// What the report model uses of the program's main window: enabling its undo and redo actions and
// refreshing its caption. The shell installs these into the App at start; without them (tests, tools
// without windows) nothing happens.
#pragma once

#include <functional>

namespace qs::api {

struct TMainFormServices {
    // Enables "撤销" while the undo stack is not empty and "恢复" while the redo stack is not empty.
    std::function<void()> UpdateUndoActions;
    // The program title, "——" and the task caption, and the dataset-dependent parts of the window.
    std::function<void()> RefreshCaption;
};

void InstallMainFormServices(TMainFormServices services);
// The installed services, or nullptr.
const TMainFormServices* MainFormServices();

}  // namespace qs::api
