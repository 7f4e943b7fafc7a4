// Magnitude adjustment of the selected cells: every value divided by a number, or an adjustment formula
// evaluated once per cell ("$" stands for the cell's row number, SELF() for its value).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace qs::api {
class TDataCell;
class TReport;
}  // namespace qs::api

namespace qs::workbook {

// Whether the report can be adjusted at all: not an analysis kind, not a variable-length or list report.
bool CanAdjustReport(const api::TReport& report);
// The selected main cells row by row, column by column, that are number cells taking part in adjustment.
std::vector<api::TDataCell*> CollectAdjustCells(api::TReport& report);

// Applies the text to the cells. Every formula is checked before any cell changes: one that does not
// compile raises "公式不合法!", a divisor of 0 raises a message of its own. When storing a value fails part
// way, the cells get their old values back and the error says so. After all are stored the report
// recalculates what depends on each cell, and repaint (when set) is told of each.
void ApplyCellAdjustment(api::TReport& report, const std::vector<api::TDataCell*>& cells,
                         const std::string& text,
                         const std::function<void(api::TDataCell&)>& repaint = nullptr);

}  // namespace qs::workbook
