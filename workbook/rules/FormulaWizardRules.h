// The rules of the formula wizard that need no window: its operator buttons, what picking cells on a sheet
// inserts, the result-type check of OK, the hints of names, the condition of a code cell, and the task's
// calculated indicators grouped for the pickers.
#pragma once

#include "share/api/report/CellRange.h"
#include "workbook/rules/FuncList.h"

#include <optional>
#include <string>
#include <vector>

namespace qs::api {
class TDataCell;
class TReport;
class TTask;
}  // namespace qs::api

namespace qs::lib {
struct TCalcItem;
}

namespace qs::workbook {

struct TOperatorButton {
    const char* Caption;
    const char* Hint;
    TInsertion Insert;
};
extern const TOperatorButton kOperatorButtons[20];
// The button of "@-1" (index 19) is offered only for a report that is not variable-length.
inline constexpr int kPrevPeriodButton = 19;

// The text picking the area of sheetReport inserts into a formula of report (nullptr: none): the first
// cell's name (its own with localNames on the edited report, else its full name), for more than one cell
// ":" and the last cell's name (its own on the edited report, else its full name); with localNames the
// edited report's prefix is dropped on both sides. nullopt when nothing is inserted: no cell there, or
// the cells are on another report of the format-calculation analysis kind.
std::optional<std::string> PickedCellsText(const api::TReport* report, bool localNames,
                                           api::TReport& sheetReport, const api::TCellRange& area);
// The data cell a picked text names when it is a cell of type "C" whose condition the wizard asks for
// (code or enumeration-list input); nullptr otherwise.
api::TDataCell* CodeConditionCell(api::TReport& report, const std::string& cellName);
// The values offered for a code cell's condition: each code, a blank and its text; else the cell's
// enumeration items.
std::vector<std::string> CodeConditionChoices(api::TDataCell& cell);
// The suffix of the condition: the operator and the value (for a code cell its text before the first
// blank), a non-empty value not beginning with a double quote put between double quotes.
std::string CodeConditionSuffix(const std::string& op, const std::string& value, bool codeCell);

// The height of the wizard's bottom panel after its "函数" button (functions) or its "计算指标" button:
// 0 nothing, 220 the function browser, 32 the indicator box.
int NextBottomHeight(int height, bool functionsButton);

// OK's check of the compiled text against the wanted result type: "*" takes any, "I" counts as "N".
bool ResultTypeAccepted(const std::string& compiled, char resultType);

// The hint of a name of the formula (a cell, an earlier-period cell, or a range) on the report; '' when it
// names no data cell.
std::string FormulaNameHint(api::TReport& report, const std::string& name);

// What choosing a calculated indicator inserts: the trimmed text between two "%" signs; '' when blank.
std::string IndicatorInsertion(const std::string& text);

// The task's calculated indicators, in groups ("默认分组" for an empty group) in order of first use;
// groups are matched by caption, with ignoreCase letter case ignored.
struct TIndicatorGroup {
    std::string Title;
    std::vector<const lib::TCalcItem*> Items;
};
std::vector<const lib::TCalcItem*> AllIndicators(const api::TTask& task);
// The indicators whose type letter (the first character of the compiled text) is one of types.
std::vector<const lib::TCalcItem*> FilterIndicatorsByType(const api::TTask& task, const std::string& types);
std::vector<TIndicatorGroup> GroupIndicators(const std::vector<const lib::TCalcItem*>& items, bool ignoreCase);

}  // namespace qs::workbook
