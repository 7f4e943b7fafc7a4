// Where a command lives in the main menu, so that messages can tell the user: the captions of the menu
// items leading to the action, joined by a separator.
#pragma once

#include <string>

class QWidget;

namespace qs::lib {

// Remembers the main menu (a QMenuBar or a QMenu); the main window registers its menu once at start.
void SetMainMenu(QWidget* menu);

// The captions from the top of the menu down to the first item (depth first, each item before its
// sub-items) whose action is named actionName ignoring case, joined by separator; a caption loses a
// trailing four-character accelerator suffix "(&X)". Empty without a registered menu or such an item.
void GetMenuPathOfAction(const std::string& actionName, const std::string& separator, std::string& path);
// GetMenuPathOfAction, tried again while the path is empty (the menu may still be being built), at most
// tries times, letting the application handle its pending events and pausing 5 ms between tries.
void GetActionMenuPath(const std::string& actionName, const std::string& separator, std::string& path,
                       int tries = 501);

}  // namespace qs::lib
