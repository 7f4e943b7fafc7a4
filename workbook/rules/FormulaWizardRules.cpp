/*
 * Supplies the formula wizard's rules that need no window: the operator buttons, the text inserted
 * for picked cells, and the choices and suffix of a code condition. It also covers the bottom
 * panel heights, the result-type check, the hover hint for a name, and the listing and grouping of
 * the task's calculation indicators. Each function reads only the report or task it is given and
 * keeps nothing between calls.
 */
#include "workbook/rules/FormulaWizardRules.h"

#include "formula/FormulaTools.h"
#include "lib/Records.h"
#include "lib/RtlText.h"
#include "platform/encoding/Gbk.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/storage/Code.h"
#include "share/api/storage/CodeDictionary.h"
#include "share/api/task/Task.h"
#include "workbook/rules/FormulaTexts.h"

#include <cstdio>

namespace qs::workbook {

// Each entry holds the button text, its description, and the insertion with a flag; the flag is 1
// only for the date constant "##".
const TOperatorButton kOperatorButtons[20] = {
    {"+", "加", {"+", 0}},         {"-", "减", {"-", 0}},
    {"*", "乘", {"*", 0}},         {"/", "除", {"/", 0}},
    {"(", "左括弧", {"(", 0}},     {")", "右括弧", {")", 0}},
    {"=", "相等", {"=", 0}},       {">", "大于", {">", 0}},
    {">=", "大于等于", {">=", 0}}, {"<", "小于", {"<", 0}},
    {"<=", "小于等于", {"<=", 0}}, {"<>", "不等于", {"<>", 0}},
    {"&", "逻辑与", {"&", 0}},     {"|", "逻辑或", {"|", 0}},
    {"!", "逻辑非", {"!", 0}},     {"^", "字符串合并", {"^", 0}},
    {",", "逗号", {",", 0}},       {":", "表元数组分隔符", {":", 0}},
    {"##", "日期常量", {"##", 1}}, {"@-1", "上期指标符号", {"@-1", 0}},
};

namespace {

// Goes through AreaMain so that any cell of a merged area yields its main cell.
api::TMainCell* MainCellAt(api::TReport& report, int row, int col)
{
    api::TCell* cell = report.GetCell(row, col);
    return cell ? cell->AreaMain() : nullptr;
}

// Drops "report->" from a name when the report is the edited one.
std::string WithoutOwnPrefix(const std::string& name, const api::TReport& report)
{
    const std::size_t arrow = name.find("->");
    if (arrow == std::string::npos || !enc::SameText(name.substr(0, arrow), report.Name)) return name;
    return name.substr(arrow + 2);
}

}  // namespace

std::optional<std::string> PickedCellsText(const api::TReport* report, bool localNames,
                                           api::TReport& sheetReport, const api::TCellRange& area)
{
    // An unnamed first cell inserts nothing.
    api::TMainCell* first = MainCellAt(sheetReport, area.row, area.col);
    if (!first || first->GetName().empty()) return std::nullopt;
    // Compares identity: local names are used only when picking on the report being edited.
    const bool own = &sheetReport == report;
    std::string first_ = localNames && own ? first->GetName() : first->GetFullName();
    std::string last_;
    // std::max treats a zero row or column count as one, so a single-cell pick has last equal to
    // first and only one name.
    api::TMainCell* last = MainCellAt(sheetReport, area.row + std::max(area.rowCount, 1) - 1,
                                      area.col + std::max(area.colCount, 1) - 1);
    // The last cell takes its short name whenever the sheet is the edited report, whatever
    // localNames says.
    if (last && last != first) last_ = own ? last->GetName() : last->GetFullName();
    if (localNames && report) {
        // Example: on edited report R1 the full name "R1->A1" becomes "A1"; names of other reports
        // keep their prefix.
        first_ = WithoutOwnPrefix(first_, *report);
        if (!last_.empty()) last_ = WithoutOwnPrefix(last_, *report);
    }
    // The rkFormatCal refusal applies only to picks from another report and comes after the names
    // are built.
    if (!own && sheetReport.Kind == api::rkFormatCal) return std::nullopt;
    // Example: picking A1 through B3 gives "A1:B3".
    return last_.empty() ? first_ : first_ + ":" + last_;
}

api::TDataCell* CodeConditionCell(api::TReport& report, const std::string& cellName)
{
    // Ranges never get a code condition.
    if (cellName.find(':') != std::string::npos) return nullptr;
    api::TDataCell* cell = report.FindDataCell(cellName);
    if (!cell || cell->GetTypeChar() != 'C') return nullptr;
    return cell->IsCodeInput() || cell->EnumInput ? cell : nullptr;
}

std::vector<std::string> CodeConditionChoices(api::TDataCell& cell)
{
    std::vector<std::string> list;
    // Enumerated cells offer their stored list; only code cells consult the task's code
    // dictionary, and a missing dictionary or code gives an empty list.
    if (!cell.IsCodeInput()) return cell.Enums;
    api::TTask* task = cell.GetTask();
    api::TCode* code = task && task->CodeDictionary ? task->CodeDictionary->FindCode(cell.CodeName) : nullptr;
    if (code) code->ListCodes(list, cell.CodeIndex, true);
    return list;
}

std::string CodeConditionSuffix(const std::string& op, const std::string& value, bool codeCell)
{
    // For a code cell only the text before the first blank is kept: "01 North" becomes "01", then
    // is quoted, so op "=" gives =\"01\". A value already starting with a quote is left unquoted.
    std::string v = codeCell ? value.substr(0, value.find(' ')) : value;
    if (!v.empty() && v.front() != '"') v = "\"" + v + "\"";
    return op + v;
}

int NextBottomHeight(int height, bool functionsButton)
{
    // Toggles between hidden and shown: the shown height gives 0, and any other height gives the
    // shown height.
    if (functionsButton) return height == 220 ? 0 : 220;
    return height == 32 ? 0 : 32;
}

bool ResultTypeAccepted(const std::string& compiled, char resultType)
{
    if (resultType == '*') return true;
    if (compiled.empty()) return false;
    // 'I' is read as 'N', so integer results satisfy a numeric request; '*' accepts anything, even
    // an empty compile.
    const char type = compiled.front() == 'I' ? 'N' : compiled.front();
    return type == resultType;
}

std::string FormulaNameHint(api::TReport& report, const std::string& name)
{
    if (name.empty()) return {};
    // Example: "@-2A1" reads count 2 and cell "A1", giving the previous-period hint with 2
    // followed by A1's detail name; "@-A1" has count 0 and gives the detail name alone.
    if (name.rfind("@-", 0) == 0) {
        std::size_t i = 2;
        int count = 0;
        while (i < name.size() && name[i] >= '0' && name[i] <= '9') count = count * 10 + (name[i++] - '0');
        api::TDataCell* cell = report.FindDataCell(name.substr(i));
        if (!cell) return {};
        std::string hint;
        if (count > 0) {
            char head[64];
            std::snprintf(head, sizeof head, kPrevPeriodHint, count);
            hint = head;
        }
        return hint + cell->DetailName;
    }
    const std::size_t colon = name.find(':');
    // A colon at index 0 is not a range and falls through to the plain lookup.
    if (colon != std::string::npos && colon >= 1) {
        std::vector<std::string> cells;
        if (!formula::ExpandRangeFullNames(report, name, cells)) return {};
        std::string hint = kRangeHintHead;
        for (const std::string& full : cells) {
            api::TDataCell* cell = report.FindDataCell(full);
            // One unknown cell anywhere in the range empties the whole hint.
            if (!cell) return {};
            hint += "\n" + full + ":" + cell->DetailName;
        }
        return hint;
    }
    api::TDataCell* cell = report.FindDataCell(name);
    return cell ? cell->DetailName : std::string();
}

std::string IndicatorInsertion(const std::string& text)
{
    const std::string name = lib::Trim(text);
    // A blank text inserts nothing; otherwise the trimmed name is wrapped as "%name%".
    return name.empty() ? std::string() : "%" + name + "%";
}

std::vector<const lib::TCalcItem*> AllIndicators(const api::TTask& task)
{
    std::vector<const lib::TCalcItem*> list;
    for (const lib::TCalcItem& item : task.CalcItems) list.push_back(&item);
    return list;
}

std::vector<const lib::TCalcItem*> FilterIndicatorsByType(const api::TTask& task, const std::string& types)
{
    std::vector<const lib::TCalcItem*> list;
    for (const lib::TCalcItem& item : task.CalcItems) {
        const std::string type = lib::Trim(item.Compiled);
        // The first character of the trimmed compiled text is the result type, and types is the
        // set of accepted type characters.
        if (!type.empty() && types.find(type.front()) != std::string::npos) list.push_back(&item);
    }
    return list;
}

std::vector<TIndicatorGroup> GroupIndicators(const std::vector<const lib::TCalcItem*>& items, bool ignoreCase)
{
    std::vector<TIndicatorGroup> groups;
    for (const lib::TCalcItem* item : items) {
        const std::string title = item->Group.empty() ? std::string(kDefaultGroup) : item->Group;
        TIndicatorGroup* group = nullptr;
        for (TIndicatorGroup& g : groups)
            if (ignoreCase ? enc::SameText(g.Title, title) : g.Title == title) group = &g;
        if (!group) group = &groups.emplace_back(TIndicatorGroup{title, {}});
        group->Items.push_back(item);
    }
    return groups;
}

}  // namespace qs::workbook
