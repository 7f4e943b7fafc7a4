// The main window's actions on the rows of a variable-length sheet and on the shown sheet's values:
// emptying the sheet, adding, deleting and selecting rows, collecting the rows of the lower units and
// restoring a cell's default value.
#pragma once

#include <functional>
#include <map>
#include <string>

namespace qs::api {
class TReport;
class TTask;
}  // namespace qs::api
namespace qs::workbook {
class TRpDBGrid;
}

namespace qs::shell::ui {

class TMainForm;

// Adds the handlers of the row actions to the window's handler table.
void InstallRowActions(TMainForm& form, std::map<std::string, std::function<void()>>& handlers);

// Fills the summary unit's grid with the ordinary rows of every unit below it in the current period (its
// own ordinary rows are replaced, so that collecting twice gives the same rows).
void CollectSubordinateRows(api::TTask& task, workbook::TRpDBGrid& grid);

}  // namespace qs::shell::ui
