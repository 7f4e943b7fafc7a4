// The main window's actions on the rows of a variable-length sheet and on the shown sheet's values:
// emptying the sheet, adding, deleting and selecting rows, collecting the rows of the lower units and
// restoring a cell's default value; calculating the shown report for the selected
// units, and the selective calculation.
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

// Adds the handlers of the row actions, and of the shown report's calculation for the selected units, to
// the window's handler table.
void InstallRowActions(TMainForm& form, std::map<std::string, std::function<void()>>& handlers);

// Fills the summary unit's grid with the ordinary rows of every unit below it in the current period (its
// own ordinary rows are replaced, so that collecting twice gives the same rows).
void CollectSubordinateRows(api::TTask& task, workbook::TRpDBGrid& grid);

}  // namespace qs::shell::ui
