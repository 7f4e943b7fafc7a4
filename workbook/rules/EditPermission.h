// Whether the current state of the task lets a user write into a report: the check that every writing
// path of a sheet or grid runs first (typing, editing, pasting, clearing, deleting and inserting rows,
// embedded boxes), and which cells a summary unit may type into.
#pragma once

namespace qs::api {
class TCell;
class TReport;
}  // namespace qs::api

namespace qs::workbook {

// Raises qs::Exception with the refusal text when editing is not allowed; cell is the cell about to be
// written, nullptr for the report's selected cell.
void CheckCanEdit(api::TReport& report, api::TCell* cell);
// False for no cell, a fixed cell, an auto-sum number of a report that sums its auto-sum cells, and a cell
// that the report calculates; true otherwise.
bool IsSummaryInputCell(api::TReport& report, api::TCell* cell);
// Whether the task is in its rounding-balance mode.
bool InBalanceMode(const api::TReport& report);

}  // namespace qs::workbook
