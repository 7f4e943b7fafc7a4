// The attribute keys of a cell as the property sheets edit them: for each key its caption, editor kind,
// item list, when its row exists, how its value is shown and how a value is stored back into the cell's
// main cell, data cell, layout and link. The single-cell sheet and the multi-cell dialog build their rows
// here and apply them here; the windows only show the rows (workbook/ui/CellPropsDialog.h,
// MultiCellDialog.h).
#pragma once

#include "lib/Records.h"
#include "workbook/rules/CellBorders.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qs::api {
class TCell;
class TMainCell;
class TReport;
class TTask;
}  // namespace qs::api

namespace qs::workbook {

// The captions of the data kinds (the data cell's type index 0..7).
inline constexpr std::array<const char*, 8> DataKindCaptions = {"整型",   "浮点型", "逻辑型", "字符串",
                                                                "日期型", "备注型", "图形",   "OLE文档"};

// The row's own object: the note or enumeration lines, a font, or the borders.
using TCellPropObject =
    std::variant<std::monostate, std::vector<std::string>, lib::TFont, std::shared_ptr<TBorderDef>>;

// One row of a property sheet.
struct TCellPropRow {
    std::string DisplayName;
    std::string Name;  // the attribute key
    std::string Type;  // "string", "integer", "enumlist", "custom", "colorenum"
    bool ReadOnly = false;
    std::string List;          // "," between items, quoted where an item holds commas
    std::string Value;         // as shown
    bool ValueChange = false;  // the multi-cell dialog: the user changed the row
    TCellPropObject Object;
};
using TCellPropRows = std::vector<TCellPropRow>;

// The items of a row's list, quotes removed.
std::vector<std::string> SplitPropList(std::string_view list);
// The position of value in the list, -1 when no item equals it (a blank value is no choice).
int PropListIndex(std::string_view list, std::string_view value);

// The font's name, two blanks and its size; '' without a font.
std::string FontToText(const lib::TFont* font);
// The names of the task's code groups (in the dictionary's order) whose code length is at most len,
// joined by ","; groups that cannot be loaded are left out.
std::string GetCodeGroupsForLength(api::TTask& task, int len);
// The task's variable-length reports in the order of its report lists, each its name, a blank and its
// alias, joined by ",".
std::string GetPlanarReportChoices(const api::TTask& task);
// Decimals may be edited: the task keeps numbers as doubles (DbVersion 2) or the report is an analysis one.
bool DecimalsEditable(const api::TReport& report);
// Upper-case hexadecimal without leading zeros, and back ($FFFFFF for a text that is no such number).
std::string PrintColorText(std::uint32_t color);
std::uint32_t PrintColorOf(std::string_view text);

// The rows of the cell property sheet for a cell, in their order (the cell's merged area's main cell,
// its data cell, layout and link).
TCellPropRows BuildCellPropertyRows(api::TCell& cell);
// The rows of the multi-cell dialog for its reference cell: with anyFixCell only the six layout rows.
TCellPropRows BuildMultiCellRows(api::TCell& reference, bool anyFixCell);

// A key whose value decides the read-only state of other rows (IsMultiSel, iscodeinput, NeedAdjust).
bool IsDependencyParent(std::string_view key);
// The dependent rows and whether each is read-only, given the value index of each parent (1 is yes;
// a blank or unknown value is not).
struct TRowState {
    std::string Name;
    bool ReadOnly;
};
std::vector<TRowState> DependentRowStates(const std::function<int(std::string_view parentKey)>& valueIndex);

// The decimals check: '' when value is an integer 0..5; otherwise the error text, and value becomes "0"
// (below 0 or no number) or "5" (above 5).
std::string CheckDecimals(std::string& value);

// Stores one row's value under its key into the cell's main cell (and its data cell, layout or link);
// the row gives the list, the kind and the object. Unknown keys and values outside their list change
// nothing.
void ApplyCellProperty(api::TCell& cell, const TCellPropRow& row, const std::string& value);
// Every row not built read-only, in order, then the layout packed into the main cell's flags.
void ApplyCellRows(api::TCell& cell, const TCellPropRows& rows);

// The multi-cell dialog's selection: the origin cells whose main cell is selected, over the reports of the
// current report's family (the analysis reports for an analysis report, else the basic ones), each
// report row by row, left to right.
std::vector<api::TCell*> GetSelectedCells(api::TTask& task, const api::TReport& current);
// Some selected cell's main cell is a fixed cell.
bool AnyFixCell(const std::vector<api::TCell*>& cells);
// The keys in which some cell differs from the first one (data keys only without fixed cells).
std::vector<std::string> FindDifferingKeys(const std::vector<api::TCell*>& cells, bool anyFixCell);
// Stores a changed row into one selected cell: an undo snapshot of its main cell first, then the value,
// the layout flags, the report's modified mark and the data cell's display text.
void ApplyMultiCellRow(api::TCell& cell, const TCellPropRow& row, const std::string& value);

}  // namespace qs::workbook
