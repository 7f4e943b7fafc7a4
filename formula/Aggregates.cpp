// The built-in functions over lists of values (aggregates, AND/OR, RANK), IF and BLANK, and the
// conditional-row blocks of SUMIF, COUNTIF and MAXIF over the rows of a variable-length report.
#include "formula/CalcContext.h"

#include "formula/Compiler.h"
#include "formula/FormulaTools.h"
#include "lib/BbqRange.h"
#include "lib/IntList.h"
#include "lib/NumberText.h"
#include "lib/RpBbq.h"
#include "lib/RtlText.h"
#include "lib/StrUtil.h"
#include "platform/base/App.h"
#include "platform/base/Seam.h"
#include "platform/xbase/Table.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/OleContainer.h"
#include "share/api/report/Report.h"
#include "share/api/seams/AnalysisSeam.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/TablePosition.h"
#include "share/api/task/Task.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <optional>

namespace qs::formula {

namespace {

// Where a list of numbers ends: SUM reads every argument, the others stop at the first empty one.
enum class TUntil { End, FirstEmpty };

// The number of an operand, or of every cell of a range (column by column), appended to values; false
// for a not-a-number value or a range that cannot be expanded.
bool AddNumbers(TCalcContext& host, const std::string& arg, bool isRange, std::vector<double>& values)
{
    // A range is first expanded into its cell operands by ExpandCellRange. A single not-a-number
    // operand fails the whole call, even if numbers were already appended.
    std::vector<std::string> operands;
    if (!isRange)
        operands.push_back(arg);
    else if (!host.ExpandCellRange(arg, operands))
        return false;
    for (const std::string& operand : operands) {
        const double x = host.Number(operand);
        if (x == kNotANumber) return false;
        values.push_back(x);
    }
    return true;
}

// NextArgument advances pos through the argument text. For example, with "A1:A3,,B1", SUM (End)
// reads A1..A3, the empty argument and B1. The FirstEmpty functions stop after A1:A3.
bool CollectNumbers(TCalcContext& host, std::string_view arguments, TUntil until, std::vector<double>& values)
{
    std::size_t pos = 0;
    while (pos < arguments.size()) {
        const std::string arg = NextArgument(arguments, pos);
        if (arg.empty() && until == TUntil::FirstEmpty) break;
        if (!AddNumbers(host, arg, arg.find(':') != std::string::npos, values)) return false;
    }
    return true;
}

std::string Aggregate(TCalcContext& host, int id, std::string_view arguments)
{
    std::vector<double> values;
    // Only id 0 (SUM) reads past an empty argument.
    if (!CollectNumbers(host, arguments, id == 0 ? TUntil::End : TUntil::FirstEmpty, values))
        return kErrorMarker;
    double result = 0;
    switch (id) {
    case 0:
        for (double x : values) result += x;
        break;
    case 1:
        // An empty list is an error here, not a division by zero.
        if (values.empty()) return kErrorMarker;
        for (double x : values) result += x;
        result /= static_cast<double>(values.size());
        break;
    // Maximum from a fixed start value. An empty list returns that start value itself.
    case 2:
        // The start values are those of the original, kept: no value (or only values below it) gives it.
        result = -251658239.0;
        for (double x : values) result = std::max(result, x);
        break;
    case 3:
        result = 4026531839.0;
        for (double x : values) result = std::min(result, x);
        break;
    // Product of the values; an empty list gives 1.
    case 32:
        result = 1;
        for (double x : values) result *= x;
        break;
    default: {  // 50 STDEV, 51 AVEDEV, 52 VAR by the list analysis's accumulators 7, 5 and 6
        const int kind = id == 50 ? 7 : id == 51 ? 5 : 6;
        // A fresh accumulator comes from the analysis seam on each call and is reset before the
        // values are added.
        std::unique_ptr<api::IValueAccumulator> acc = Seam<api::IAnalysisSeam>().MakeValueAccumulator(kind);
        acc->Reset();
        for (double x : values) acc->Add(x);
        result = acc->Result();
        break;
    }
    }
    // Overflow or NaN from any branch, for example a product of very large values, becomes the
    // error marker. Finite results are formatted by F8.
    if (!std::isfinite(result)) return kErrorMarker;
    return F8(result);
}

// AND (all) and OR (any) over the arguments up to the first empty one, ranges expanded.
std::string Logic(TCalcContext& host, bool all, std::string_view arguments)
{
    // Short-circuits: AND returns "FALSE" at the first operand that is not true, and OR returns
    // "TRUE" at the first true one, so later operands are never evaluated. Anything other than
    // exactly "TRUE" from Bool counts as false. With no arguments, AND gives "TRUE" and OR gives
    // "FALSE".
    std::size_t pos = 0;
    while (pos < arguments.size()) {
        const std::string arg = NextArgument(arguments, pos);
        if (arg.empty()) break;
        std::vector<std::string> operands;
        if (arg.find(':') != std::string::npos) {
            if (!host.ExpandCellRange(arg, operands)) return kErrorMarker;
        } else {
            operands.push_back(arg);
        }
        for (const std::string& operand : operands) {
            const bool isTrue = host.Bool(operand) == "TRUE";
            if (all && !isTrue) return "FALSE";
            if (!all && isTrue) return "TRUE";
        }
    }
    return all ? "TRUE" : "FALSE";
}

// Blank means empty, "NULL", a quoted empty string, or exactly "0". So "0.0" is not blank.
bool IsBlankValue(const std::string& v) { return v.empty() || v == "NULL" || v == "\"\"" || v == "0"; }

std::string Blank(TCalcContext& host, std::string_view arguments)
{
    std::size_t pos = 0;
    // A non-blank value is then taken as a cell name in the current report. A missing cell, a
    // fixed cell or a cell without a data cell gives "FALSE".
    const std::string v = host.Value(NextArgument(arguments, pos));
    if (IsBlankValue(v)) return "TRUE";
    api::TReport& report = host.Report();
    api::TCell* cell = report.FindCell(v);
    api::TMainCell* main = cell ? cell->MainCell() : nullptr;
    if (!main || main->IsFixCell()) return "FALSE";
    api::TDataCell* data = main->GetDataCell();
    if (!data) return "FALSE";
    // Sheet mode applies only when an application object exists and the switch is set. It selects
    // GetValue instead of GetValueText.
    const bool sheetMode = App::Exists() && api::CalcSwitches().SheetModeFlag;
    const char type = data->GetTypeChar();
    if (std::string_view("CDEILMN").find(type) != std::string_view::npos)
        return IsBlankValue(sheetMode ? data->GetValue() : data->GetValueText()) ? "TRUE" : "FALSE";
    // Pictures and objects: blank without an object; in the tables of basic reports, a field of fewer
    // than 10 bytes holds none.
    api::TReport* owner = data->GetReport();
    if (!sheetMode && owner && owner->IsBasicKind() && owner->MainTable && owner->MainTable->Table())
        return data->GetRawText(*owner->MainTable->Table()).size() < 10 ? "TRUE" : "FALSE";
    return data->OleObject ? "FALSE" : "TRUE";
}

// Quicksort around the middle element, as the ranks were always sorted.
void SortValues(std::vector<double>& v, int lo, int hi, bool ascending)
{
    // Partitions around the middle element with the comparisons flipped for descending order. It
    // recurses into the smaller part and loops on the larger, which keeps the recursion depth
    // logarithmic.
    while (lo < hi) {
        int i = lo, j = hi;
        const double pivot = v[static_cast<std::size_t>((lo + hi) / 2)];
        while (i <= j) {
            if (ascending) {
                while (v[static_cast<std::size_t>(i)] < pivot) ++i;
                while (v[static_cast<std::size_t>(j)] > pivot) --j;
            } else {
                while (v[static_cast<std::size_t>(i)] > pivot) ++i;
                while (v[static_cast<std::size_t>(j)] < pivot) --j;
            }
            if (i <= j) std::swap(v[static_cast<std::size_t>(i++)], v[static_cast<std::size_t>(j--)]);
        }
        if (j - lo < hi - i) {
            SortValues(v, lo, j, ascending);
            lo = i;
        } else {
            SortValues(v, i, hi, ascending);
            hi = j;
        }
    }
}

// The arguments are value, list and order; the order is rounded half away from zero, nonzero
// sorting ascending and 0 descending. For example, values {3, 1, 2} with x = 3 give rank 1 with
// order 0 (3, 2, 1) and rank 3 with order 1 (1, 2, 3).
std::string Rank(TCalcContext& host, std::string_view arguments)
{
    std::size_t pos = 0;
    const std::string first = NextArgument(arguments, pos);
    const std::string second = NextArgument(arguments, pos);
    const std::string third = NextArgument(arguments, pos);
    const double x = host.Number(first);
    const double orderValue = host.Number(third);
    if (x == kNotANumber || orderValue == kNotANumber) return kErrorMarker;
    const std::int64_t order = RoundHalfAway(orderValue);
    const std::string list = host.Value(second);
    std::vector<double> values;
    std::size_t at = 0;
    // Using <= visits the item after the last separator, even when it is empty. So an empty list
    // value passes one empty item to AddNumbers.
    while (at <= list.size()) {
        std::size_t end = list.find(kItemSeparator, at);
        if (end == std::string::npos) end = list.size();
        const std::string item = list.substr(at, end - at);
        at = end + 1;
        if (item.find(':') == std::string::npos) {
            if (!AddNumbers(host, item, false, values)) return kErrorMarker;
            continue;
        }
        // Inside an item with a colon, the comma-separated parts are read, and only those parts
        // that contain a colon are expanded. Parts without a colon are dropped.
        for (const std::string& range : lib::SplitStr(item, ","))
            if (range.find(':') != std::string::npos && !AddNumbers(host, range, true, values))
                return kErrorMarker;
    }
    if (values.empty()) return "NULL";
    SortValues(values, 0, static_cast<int>(values.size()) - 1, order != 0);
    // The first equal value wins, so tied values share the lowest rank. A value that is not in the
    // list gives "NULL".
    for (std::size_t i = 0; i < values.size(); ++i)
        if (values[i] == x) return std::to_string(i + 1);
    return "NULL";
}

// ---- conditional-row blocks ----

constexpr std::string_view kClauseSep = "\x01;\x01";

// The parts of a conditional-row block: report argument, value expression (absent for COUNTIF) and
// condition.
struct TBlock {
    std::string reportArg;
    std::string value;
    std::string condition;
};

// Only the report part is trimmed. Without any separator, only the report part is set. When
// withValue is false, everything after the first separator becomes the condition.
TBlock SplitBlock(std::string_view block, bool withValue)
{
    TBlock b;
    const std::size_t first = block.find(kClauseSep);
    b.reportArg = lib::Trim(block.substr(0, first));
    if (first == std::string_view::npos) return b;
    std::string_view rest = block.substr(first + kClauseSep.size());
    if (withValue) {
        const std::size_t second = rest.find(kClauseSep);
        b.value = std::string(rest.substr(0, second));
        rest = second == std::string_view::npos ? std::string_view() : rest.substr(second + kClauseSep.size());
    }
    b.condition = std::string(rest);
    return b;
}

enum class TBlockKind { Sum, Count, Max };

// The period prefix is parsed from the report argument and the rest names the planar report in the
// task. A context bound to that report evaluates the value and condition on each row that
// VisitPlanarRows positions. Any exception becomes the error marker.
std::string RunBlock(TCalcContext& host, std::string_view text, TBlockKind kind)
{
    try {
        const TBlock block = SplitBlock(text, kind != TBlockKind::Count);
        const TPeriodPrefix prefix = ParsePeriodPrefix(block.reportArg);
        api::TTask* task = host.Task();
        api::TReport* planar = task ? task->GetReportByName(lib::Trim(prefix.Rest)) : nullptr;
        if (!planar) return kErrorMarker;
        TCalcContext rows = host.On(*planar);
        double sum = 0;
        long long count = 0;
        double max = 0;
        bool haveMax = false;
        auto rowValue = [&] {
            double x = 0;
            // A row value that is not a number counts as 0.
            if (!ReadNumber(rows.Evaluate(block.value), x)) x = 0;
            return x;
        };
        const bool visited = VisitPlanarRows(
            host, *planar, [&] { return block.condition.empty() || rows.Evaluate(block.condition) == "TRUE"; },
            [&] {
                // Every accepted row is counted, whatever the kind. With no rows, SUM gives 0,
                // COUNT gives 0 and MAX gives "NULL".
                ++count;
                if (kind == TBlockKind::Sum) sum += rowValue();
                if (kind == TBlockKind::Max) {
                    const double x = rowValue();
                    // haveMax lets the first accepted row set the maximum, even when it is
                    // negative.
                    if (!haveMax || max < x) max = x;
                    haveMax = true;
                }
            },
            prefix);
        if (!visited) return kErrorMarker;
        switch (kind) {
        case TBlockKind::Sum: return lib::FloatToStrGeneral(sum);
        case TBlockKind::Count: return std::to_string(count);
        default: return haveMax ? lib::FloatToStrGeneral(max) : "NULL";
        }
    } catch (const std::exception&) {
        return kErrorMarker;
    }
}

}  // namespace

// Takes the keys from the task's current values in sheet mode, otherwise from the current record
// of the xxb table; an xxb table at its end returns true without visiting any row. For each
// period, the keyed records are visited, skipping those whose option starts with "1", and action
// runs only where accept returns true.
bool VisitPlanarRows(TCalcContext& host, api::TReport& planar, const std::function<bool()>& accept,
                     const std::function<void()>& action, const TPeriodPrefix& prefix)
{
    api::TTask* task = host.Task();
    xbase::Table* table = planar.MainTable ? planar.MainTable->Table() : nullptr;
    if (!task || !table) return false;
    std::string bbq, userid, btype;
    api::TReport* xxb = task->GetXxbReport();
    xbase::Table* xxbTable = xxb && xxb->MainTable ? xxb->MainTable->Table() : nullptr;
    if (api::CalcSwitches().SheetModeFlag) {
        bbq = task->CurrentBbq;
        userid = task->CurrentUserid;
        btype = task->CurrentBtype;
    } else {
        if (!xxbTable || xxbTable->Eof()) return true;
        bbq = api::RecGetBbq(*xxbTable);
        userid = api::RecGetUserid(*xxbTable);
        btype = api::RecGetBtype(*xxbTable);
    }
    // A nonzero offset shifts the period before any range of periods is listed from it.
    if (prefix.Offset != 0) bbq = lib::OffsetBbq(bbq, task->BbqType, prefix.Offset);
    std::optional<api::TTablePosition> keepXxb;
    // Position objects are constructed on the xxb table and the planar table before any record is
    // moved.
    if (xxbTable) keepXxb.emplace(*xxbTable);
    // The guard is built after the keys are read, so the key source above still follows the
    // caller's sheet-mode setting.
    api::TSwitchGuard tableMode(api::CalcSwitches().SheetModeFlag, false);
    api::TTablePosition keepRows(*table);
    std::vector<std::string> periods;
    if (prefix.HasUnit) {
        lib::ListBbqsOfRange(task->BbqType, bbq, prefix.Unit, periods);
    } else {
        periods.push_back(bbq);
    }
    for (const std::string& period : periods) {
        lib::TIntList recNos;
        // Collects the records whose key is the period, userid and btype key with "0" appended.
        api::CollectKeyRecNos(*table, api::MakeRecordKey(period, userid, btype) + "0", recNos);
        for (int i = 0; i < recNos.Count(); ++i) {
            // A record that cannot be reached is skipped rather than failing the walk.
            if (api::DbfGoRecord(*table, recNos.Get(i)) < 0) continue;
            if (api::RecGetOption(*table).starts_with("1")) continue;
            if (!accept()) continue;
            action();
        }
    }
    return true;
}

std::string CallAggregate(TCalcContext& host, int id, std::string_view arguments, bool& found)
{
    // found is cleared only for ids this function does not handle. An exception still returns the
    // error marker with found left true.
    found = true;
    try {
        switch (id) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 32:
        case 50:
        case 51:
        case 52: return Aggregate(host, id, arguments);
        case 14: return Blank(host, arguments);
        case 15: {
            std::size_t pos = 0;
            const std::string c = NextArgument(arguments, pos);
            const std::string a = NextArgument(arguments, pos);
            const std::string b = NextArgument(arguments, pos);
            // IF returns the text of the chosen argument as written; neither branch is evaluated
            // here.
            return host.Bool(c) == "TRUE" ? a : b;
        }
        case 77: return Logic(host, true, arguments);
        case 78: return Logic(host, false, arguments);
        case 107: return Rank(host, arguments);
        default: found = false; return {};
        }
    } catch (const std::exception&) {
        return kErrorMarker;
    }
}

// SUMIF, COUNTIF and MAXIF all run through RunBlock; only the accumulation kind differs.
std::string SumIfBlock(TCalcContext& host, std::string_view block)
{
    return RunBlock(host, block, TBlockKind::Sum);
}
std::string CountIfBlock(TCalcContext& host, std::string_view block)
{
    return RunBlock(host, block, TBlockKind::Count);
}
std::string MaxIfBlock(TCalcContext& host, std::string_view block)
{
    return RunBlock(host, block, TBlockKind::Max);
}

}  // namespace qs::formula
