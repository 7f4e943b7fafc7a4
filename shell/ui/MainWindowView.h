// The main window's editing and view actions: "undo"/"Redo", the header strips ("aViewrowheader" is the
// column strip, "aViewColHeader" the row strip), the status bar, the first and last sheet, hiding a sheet,
// the auto-save dialog "自动存盘设置", the menu-bar toggle "显示收缩菜单" and "aSaveMenus".
#pragma once

#include <functional>
#include <map>
#include <string>

class QDialog;
class QWidget;

namespace qs::shell::ui {

class TMainForm;

void InstallViewActions(TMainForm& form, std::map<std::string, std::function<void()>>& handlers);
// Once the window's actions exist: the check marks and the menu bar's pop-up.
void SetUpViewActions(TMainForm& form);

// The dialog "自动存盘设置" started at the setting; the index chosen, or -1 when cancelled.
int AskAutoSaveInterval(int setting, QWidget* parent = nullptr);
// Tests answer the dialog here instead of exec (returning its result).
std::function<int(QDialog&)>& AutoSaveRunner();

}  // namespace qs::shell::ui
