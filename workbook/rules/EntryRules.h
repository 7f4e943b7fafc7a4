// The texts of cell entry: what the editor starts with, the minutes display, the value-range warning and
// the selection aggregate of the status bar.
#pragma once

#include <string>
#include <vector>

namespace qs::api {
class TDataCell;
class TReport;
class TTask;
}  // namespace qs::api

namespace qs::workbook {

// A plain number of seconds shown as minutes and seconds: s div 60 + (s mod 60) / 100 in the shortest
// decimal form (125 gives "2.05"); anything else gives "NULL".
std::string SecondsAsMinutesText(const std::string& value);
// The text an editor opens with: the query condition in query by example, the adjusted text of a cell in
// magnitude adjustment while the report shows adjusted values, otherwise the value (as minutes for a cell
// that shows minutes).
std::string EditorStartText(api::TDataCell& cell);
// The warning shown when a stored value fails its value-range condition; '' when the value passes (or
// the task is in a query mode, or the cell has no range).
std::string RangeWarning(api::TDataCell& cell, const std::string& text);

// The status-bar figure of the selected number cells of the reports: '' for choice 0 or at most one cell;
// choice 4 the number of cells; 1, 2, 3 and 5 "AVE", "Max", "Min", "SUM" of the cells' full names,
// compiled against and evaluated on the information report, formatted with the first cell's decimals (in
// rounding-balance mode the task's decimals, evaluated over the balanced values).
std::string SelectionAggregate(api::TTask& task, const std::vector<api::TReport*>& reports, int choice);
// "None", "AVE", "Max", "Min", "Count", "SUM"; '' outside 0..5.
const char* AggregateName(int choice);

}  // namespace qs::workbook
