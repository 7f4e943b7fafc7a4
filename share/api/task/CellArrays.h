// Many cells at once: cell ranges ("A1:C3"), comma lists of cells and ranges, cell arrays in square
// brackets that multiply one formula into one formula per element, cell mapping definitions, and the
// values of reference texts. Rows and columns count from 0; a range as a rectangle is (column, row, row
// count, column count), as everywhere in the report model.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "lib/Records.h"
#include "share/api/report/CellRange.h"

namespace qs::api {

class TCell;
class TDataCell;
class TMainCell;
class TReport;
class TRpDataset;
class TTask;

// ---- ranges and lists ----

// (row, column) of the cell a reference names, its report part dropped; (-1, -1) when it does not parse.
std::pair<int, int> CellRefToPoint(const std::string& ref);
// The text before "->"; '' when there is none.
std::string ReportPartOfRef(const std::string& ref);
// The range spanned by two (row, column) positions.
TCellRange NormalizeRange(std::pair<int, int> a, std::pair<int, int> b);
// (left, top, right, bottom) with exclusive right and bottom, and back.
lib::TRect RangeToCellRect(const TCellRange& range);
TCellRange CellRectToRange(const lib::TRect& rect);

// A name (the full name "report->cell" when the cell lies in another report) with its cell.
using TCellNames = std::vector<std::pair<std::string, TCell*>>;
// Every main cell of the range, row by row, left to right, clipped to the grid. Raises "Invalidate Cell
// Array!" when the two ends name different reports, "Invalidate Cell!" when the report does not exist.
void ExpandCellRange(TReport& report, const std::string& rangeText, TCellNames& list);
// ExpandCellRange of every item of the comma list.
void ExpandCellList(TReport& report, const std::string& listText, TCellNames& list);
// Both ends of the range name cells of the report.
bool IsCellRangeValid(TReport& report, const std::string& rangeText);

// ---- cell arrays ----

// The 1-based places of the first "[" and the first "]" after it; false when either is missing.
bool FindBracketPair(const std::string& text, int& open, int& close);
// The formulas of each element of the cell arrays, each compiled silently and kept when it compiles; true
// when the list ends non-empty. Raises "表元数组维数不相等！" when arrays of valid ranges differ in size,
// "表元数组不合法！" when an array is empty.
bool ExpandCellArrayFormula(TReport& report, const std::string& text, std::vector<std::string>& list);
// The plain expansion, nothing compiled: one text per element of the first array (a later, shorter array
// raises); one empty text for a text without a bracket pair.
bool ExpandCellArrayTexts(TReport& report, const std::string& text, std::vector<std::string>& list);

// ---- mapping definitions ----

// "report=cells": raises on the first invalid part ("定义非法,找不到所属报表!", "定义非法:", "定义非法!").
void CheckCellMapping(TTask& task, const std::string& def, bool numericOnly);
// The same with formula messages off; the error's text (also shown in the error box), '' when valid.
std::string CheckCellMappingMsg(TTask& task, const std::string& def, bool numericOnly);

// ---- finding and describing cells ----

// Not exact: the text occurs in a fixed cell's shown text or a data cell's value. Exact: equal ignoring
// case, and for a number cell a plain number (no exponent) of the same value.
bool CellMatchesText(TMainCell& cell, const std::string& text, bool exact);
// The first cell after cell in the report's scrollable range, row by row without wrapping, whose main cell
// matches the text; nullptr at the end.
TCell* FindNextCell(TReport& report, TCell* cell, const std::string& text, bool onlyEnterable,
                    bool includeFixed, bool exact);
// The first data cell of the report's list for which the predicate holds; nullptr when none does.
TDataCell* FindDataCell(const TReport& report, const std::function<bool(TDataCell&)>& predicate);
// Direction 0 left, 1 right, 2 up, 3 down: the shown texts of the distinct fixed cells met on the way to the
// grid's edge, the last met first; the cell's name when there are none.
std::string GetCellCaptionAlong(TReport& report, TDataCell& cell, int direction);
// The caption, else the alias, else the name.
std::string GetReportCaption(const TReport& report);
// The names of the task's report list; only the report's own name without a task.
void ListTaskReportNames(const TReport& report, std::vector<std::string>& list);
// "name:=" right-aligned in six characters, then the formula, for each data cell with a formula.
void ListCellFormulas(const TReport& report, std::vector<std::string>& list);
// The first row and the first column holding a main cell that is not fixed; unchanged when there is none.
void FindFirstDataPosition(const TReport& report, int& row, int& col);
// The text of the data cell's field in the table's current record.
std::string GetCellFieldValue(TDataCell& cell, TRpDataset& data);

// ---- values of references ----

// "%name%" of a calculated item of the task.
bool IsCalcItemRef(const TTask& task, const std::string& ref);
// A calculated item evaluated on the information report; else the value of the cell the reference names
// (in its report, or in report); else the reference evaluated as a formula on report (the information
// report without one).
std::string GetRefValueText(TTask& task, const std::string& ref, TReport* report);

// ---- link cells ----

// A fixed cell whose link names an existing variable-length report of the task.
bool IsLinkCell(TMainCell& cell);
// For every link cell of the report: the linked sheet (found or opened in the task book) reloads, and the
// link starts again at its table's first record (-9 for an empty table).
void RefreshLinkCells(TReport& report);
// Direction 0 one record back, 1 one record forward, 2 a page back, 3 a page forward: moves the first
// linked record the link area shows; true when it changed. A forward move that would show fewer rows than
// a page leaves it.
bool PageLinkCell(TMainCell& cell, int direction);

// ---- borders and header cells ----

// Flags 1 left, 2 top, 4 right, 8 bottom: the cell's own sides (right and bottom only at the grid's last
// column or row), and the right (bottom) border also as the left (top) border of the main cells just right
// of (below) the area. Cells shown on a sheet are repainted.
void SetCellBorders(TMainCell& cell, const std::array<lib::TBorderLine, 4>& borders, int flags);
// Moves every header cell whose bottom lies below y by deltaY; scaled: deltaY is in zoomed pixels.
void ShiftHeadCells(TReport& report, int y, int deltaY, bool scaled);

// ---- selections and balance roots ----

// More than one main cell or header cell is selected.
bool HasMultipleSelection(const TReport& report);
// Some main cell of the grid is selected and every selected one's name is in names.
bool AllSelectedIn(const TReport& report, const std::vector<std::string>& names);
bool AllSelectedAreBalanceRoots(const TReport& report);
bool AllSelectedAreDelayRoots(const TReport& report);
// Drops from each report's DelayBalanceRoots the names its BalanceRoots does not hold.
void PruneDelayRoots(const std::vector<TReport*>& reports);

}  // namespace qs::api
