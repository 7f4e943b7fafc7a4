/*
 * Builds the texts of cell entry: the value an editor opens with, the seconds-as-minutes form of
 * time cells, the range warning, and the status-bar aggregate of selected numeric cells. The
 * aggregate path collects cells from every given report and joins their full names into an AVE,
 * Max, Min or SUM call. It compiles that call against the task's information report and evaluates
 * it with the balanced-values switch raised in balance mode.
 */
#include "workbook/rules/EntryRules.h"

#include "lib/NumFormat.h"
#include "lib/NumberText.h"
#include "lib/RtlText.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/task/Task.h"
#include "workbook/rules/Texts.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace qs::workbook {

namespace {

// Indexed by the aggregate choice; 0 means none, and 4 is answered by counting cells, so "Count"
// is never compiled.
constexpr std::array<const char*, 6> kAggregateNames = {"None", "AVE", "Max", "Min", "Count", "SUM"};

// Replaces the first two "%s" in order with a then b, so "x %s y %s" gives "x A y B". A third "%s"
// stays as it is, and with fewer markers the spare arguments are dropped.
std::string FormatWithArgs(const char* pattern, const std::string& a, const std::string& b)
{
    std::string out;
    const std::string text = pattern;
    std::size_t from = 0;
    const std::array<const std::string*, 2> args = {&a, &b};
    for (const std::string* arg : args) {
        const std::size_t at = text.find("%s", from);
        if (at == std::string::npos) break;
        out += text.substr(from, at - from) + *arg;
        from = at + 2;
    }
    return out + text.substr(from);
}

}  // namespace

std::string SecondsAsMinutesText(const std::string& value)
{
    const std::string trimmed = lib::Trim(value);
    if (!lib::IsPlainFloatStr(trimmed)) return "NULL";
    const double number = lib::StrToDoubleDef(trimmed, 0);
    // Example: "125.4" rounds to 125, giving minutes 2 and rest 5, which prints "2.05". For -125,
    // C++ division truncates to -2 and -5, both negated for printing, giving "-2.05".
    const long long seconds = std::llround(number);  // halves away from zero
    const long long minutes = seconds / 60;
    const long long rest = seconds % 60;
    // Exact in decimal: whole minutes and two decimals, trailing zeros dropped.
    const bool negative = seconds < 0;
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%s%lld.%02lld", negative ? "-" : "", negative ? -minutes : minutes,
                  negative ? -rest : rest);
    std::string text = buffer;
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text == "-0" ? "0" : text;
}

std::string EditorStartText(api::TDataCell& cell)
{
    if (cell.GetTask() && cell.GetTask()->BrowseMode == 1) return cell.QueryText;
    if (cell.ShowsAdjustedValue()) return cell.AdjustedText;
    const std::string value = cell.GetValue();
    // The minutes display of time cells.
    if (cell.IsDateTime && cell.IsNumeric()) return SecondsAsMinutesText(value);
    return value;
}

std::string RangeWarning(api::TDataCell& cell, const std::string& text)
{
    // The pattern gets the typed text first, then the cell's dataRange.
    if (cell.InQueryMode() || cell.CheckValueInRange(text)) return {};
    return FormatWithArgs(kRangeWarning, text, cell.dataRange);
}

const char* AggregateName(int choice)
{
    return choice >= 0 && choice < static_cast<int>(kAggregateNames.size()) ? kAggregateNames[choice] : "";
}

std::string SelectionAggregate(api::TTask& task, const std::vector<api::TReport*>& reports, int choice)
{
    // Choice 0 and out-of-range choices return before any cell is collected.
    if (choice <= 0 || choice >= static_cast<int>(kAggregateNames.size())) return {};
    std::vector<api::TDataCell*> cells;
    for (api::TReport* report : reports)
        if (report) report->CollectSelectedNumericCells(cells);
    // A single selected cell gives no figure, so the count of choice 4 is always at least 2.
    if (cells.size() <= 1) return {};
    if (choice == 4) return std::to_string(cells.size());
    std::string names;
    for (api::TDataCell* cell : cells) {
        if (!names.empty()) names += ",";
        names += cell->MainCell->GetFullName();
    }
    api::TReport* xxb = task.GetXxbReport();
    if (!xxb) return {};
    const std::string compiled = api::CompileFormula(*xxb, AggregateName(choice),
                                                     std::string(AggregateName(choice)) + "(" + names + ")");
    if (compiled.empty()) return {};
    // In the rounding balance the cells' balanced values count.
    const bool balance = task.BalanceMode != 0;
    std::string value;
    {
        // The guard only ever raises the flag, keeping an already-set flag set; its scope closes
        // before formatting, so the flag's earlier value is back by then.
        api::TSwitchGuard balanced(api::CalcSwitches().BalancedValuesFlag,
                                   balance || api::CalcSwitches().BalancedValuesFlag);
        value = api::EvaluateCompiled(*xxb, compiled);
    }
    // Decimals come from the first collected cell only, or from the task in balance mode.
    const int decimals = balance ? task.ReserveredDec : cells.front()->Decimals;
    // The first character of the compiled text is its result type, which selects the formatting.
    return api::FormatCalcResult(*xxb, compiled.front(), decimals, value);
}

}  // namespace qs::workbook
