// The main window's indicator tools: the temporary indicator tables ("atempzbtool" and the sheet pop-up's
// "临时指标表" for a query list with a unit-code column), the indicator search ("aSearchZb") and the
// indicator pivot ("aZbModifyTool", "aWriteBack").
#pragma once

#include <functional>
#include <map>
#include <string>

class QMenu;

namespace qs::analysis::ui {
class TfrmSpecialPlanar;
}

namespace qs::shell::ui {

class TMainForm;

void InstallZbToolActions(TMainForm& form, std::map<std::string, std::function<void()>>& handlers);
// Adds (or refills) the submenu "临时指标表" of the sheet pop-up: "新建..." and, after a separator, the
// tables the shown query list may be put into; empty unless the shown sheet is such a list.
void FillTempzbPopup(TMainForm& form, QMenu& popup);
// The indicator pivot's window in the bottom panel ("aZbModifyTool"; "aWriteBack" writes it back), or
// nullptr.
analysis::ui::TfrmSpecialPlanar* PivotWindow(const TMainForm& form);
// Frees the pivot's window without asking (the main window goes).
void DropPivotWindow(TMainForm& form);
// Lets go of what the tools hold of the closing task: its temporary tables and an open search result.
void ReleaseZbTools(TMainForm& form);

}  // namespace qs::shell::ui
