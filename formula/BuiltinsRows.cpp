// The built-in functions that read other rows, reports, tasks and periods: the total row (GETHJH) and
// subtotal row (GETXJ) of variable-length reports, detail rows and cells of other periods (D2EX_CELL, PC,
// PMI, HIS, HIS1, TXT) and the reports of this and related tasks (TC, TASK_CELL).
#include "formula/BuiltinsCommon.h"
#include "formula/RowValues.h"
#include "lib/NumberText.h"
#include "lib/RpBbq.h"
#include "lib/RtlText.h"
#include "lib/StrUtil.h"
#include "platform/encoding/Gbk.h"
#include "platform/xbase/Table.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/storage/DbfAccess.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/TablePosition.h"
#include "share/api/task/Task.h"

#include <functional>

namespace qs::formula {

namespace {

using builtins::Fail;
using builtins::TArgs;

xbase::Table* TableOf(const api::TReport& report)
{
    return report.MainTable ? report.MainTable->Table() : nullptr;
}

api::TTask& TaskOf(TCalcContext& host)
{
    api::TTask* task = host.Task();
    if (!task) Fail();
    return *task;
}

// A period text cut or padded with "-" to the 8 characters of a period.
std::string PeriodText(std::string period)
{
    period = period.substr(0, 8);
    lib::PadRightTo(period, 8, '-');
    return period;
}

// A signed whole number; false for any other text.
bool ReadCount(const std::string& text, int& count)
{
    std::int32_t n = 0;
    if (!lib::TryStrToInt(lib::Trim(text), n)) return false;
    count = n;
    return true;
}

// GETHJH: the total row of a variable-length report, of the current key or of a period and unit given as
// "period:unit:cell" ("@-n" n periods before; "*" and a code a summary unit).
std::string TotalRow(TCalcContext& host, TArgs& a)
{
    const std::string reference = a.Value();
    std::string periodPart, unitPart, ref = reference;
    const std::size_t first = reference.find(':');
    if (first != std::string::npos) {
        const std::size_t second = reference.find(':', first + 1);
        if (second == std::string::npos) return "NULL";
        periodPart = reference.substr(0, first);
        unitPart = reference.substr(first + 1, second - first - 1);
        ref = reference.substr(second + 1);
    }
    ref = enc::AsciiUpper(lib::Trim(ref));
    api::TReport* report = ReportOfRef(host.Report(), ref);
    if (!report || !report->IsPlanar()) return "NULL";
    api::TDataCell* cell = report->FindDataCell(ref);
    if (!cell || cell->GetReport() != report) return "NULL";
    if (first == std::string::npos) return TotalRowOperand(host, *cell);

    api::TTask& task = TaskOf(host);
    TModeKey mode;
    if (!GetModeKey(task, mode)) return "NULL";
    std::string period = mode.Bbq;
    if (const std::size_t at = periodPart.find('@'); at != std::string::npos && periodPart.size() >= 3) {
        int count = 0;
        if (!ReadCount(periodPart.substr(at + 1), count)) return "NULL";
        period = lib::OffsetBbq(period, task.BbqType, count);
    } else if (!periodPart.empty()) {
        period = periodPart;
    }
    period = PeriodText(period);
    const bool summary = !unitPart.empty() && unitPart[0] == '*';
    std::string code = summary ? unitPart.substr(1) : unitPart;
    // "*" alone: the summary record of the current unit, as TC and TASK_CELL read it.
    if (code.empty()) code = mode.Userid;
    // A code names a base unit; no unit at all is the current unit as it is, a summary unit too (taking
    // "0" for it in sheet mode would read a record the summary unit never has).
    const std::string btype = summary ? "9" : unitPart.empty() ? mode.Btype : "0";

    api::TReport* xxb = task.GetXxbReport();
    xbase::Table* xxbTable = xxb ? TableOf(*xxb) : nullptr;
    if (!xxbTable) return "NULL";
    api::TTablePosition keepXxb(*xxbTable, api::kMainIndexTag);
    if (!api::SeekRecordKey(*xxbTable, period, code, btype)) return "NULL";
    api::TSwitchGuard tableMode(api::CalcSwitches().SheetModeFlag, false);
    return TotalRowOperand(host, *cell);
}

// GETXJ: the cell's text in the subtotal row of the current record's group (tables with ADDTION), else in
// the total row.
std::string SubtotalRow(TCalcContext& host, TArgs& a)
{
    api::TReport& report = host.Report();
    if (!report.IsPlanar()) return "NULL";
    api::TDataCell* cell = report.FindDataCell(a.Value());
    xbase::Table* table = TableOf(report);
    if (!cell || cell->GetReport() != &report || !table) return "NULL";
    std::string key = report.GetCurrentKey();
    if (table->FieldByName("ADDTION")) {
        if (table->Eof()) return "NULL";
        key += "0" + api::PadKeyField(api::RecGetAddtion(*table),
                                      static_cast<int>(api::DbfFieldLength(*table, "ADDTION")));
    } else {
        key += "1";
    }
    api::TTablePosition keep(*table, api::kMainIndexTag);
    if (!api::SeekKey(*table, key)) return "NULL";
    return cell->GetFieldText(*table);
}

// D2EX_CELL(name, main index, offset).
std::string DetailRow(TCalcContext& host, TArgs& a)
{
    const std::string name = a.ValueNotError();
    const std::int64_t main = a.Integer();
    const int offset = a.Count();
    return DetailRowValue(host, name, main != 0, offset);
}

bool IsNumberCell(const api::TDataCell* cell)
{
    return cell && (cell->DataType == api::dtI || cell->DataType == api::dtN);
}

// PC(name, n): the value n periods on (a negative n looks back); for a variable-length report the same
// detail row there.
std::string PeriodCell(TCalcContext& host, TArgs& a)
{
    const std::string name = a.Value();
    const int n = a.Count();
    api::TReport& report = host.Report();
    std::string value = report.Kind == api::rkPlanar
                            ? DetailRowValue(host, name, !report.MainIndexCells.empty(), n)
                            : host.EarlierPeriodValueByName(name, -n, false);
    if (value.empty()) value = "NULL";
    if (value == "NULL" && IsNumberCell(report.FindDataCell(name))) return {};
    return value;
}

// No lookups past the periods a task can have.
constexpr int kMaxPeriodCount = 10000;

// PMI(name, n): the sum of the current and the n earlier periods' values, each 0 when not a number.
std::string PeriodSum(TCalcContext& host, TArgs& a)
{
    const std::string name = a.Value();
    const int n = a.Count();
    api::TReport& report = host.Report();
    api::TTask* task = host.Task();
    TModeKey mode;
    const bool haveKey = task && GetModeKey(*task, mode);
    long double sum = 0;
    for (int k = 0; k <= n && k <= kMaxPeriodCount; ++k) {
        // Past the first period of the calendar there is nothing to read.
        if (haveKey && lib::OffsetBbq(mode.Bbq, task->BbqType, -k).empty()) break;
        const std::string value =
            report.Kind == api::rkPlanar
                ? DetailRowValue(host, name, !lib::Trim(report.D2mainindexdef).empty(), -k)
                : host.EarlierPeriodValueByName(name, k, false);
        double x = 0;
        if (ReadNumber(value, x)) sum += x;
    }
    return lib::FloatToStrGeneral(sum);
}

// The value of x (an operand, its cells read in table mode) at the unit's record of the information report
// for that period; "NULL" without one.
std::string ValueAtRecord(TCalcContext& host, const std::string& period, const TModeKey& unit,
                          const std::function<std::string()>& value)
{
    api::TTask& task = TaskOf(host);
    api::TReport* xxb = task.GetXxbReport();
    xbase::Table* xxbTable = xxb ? TableOf(*xxb) : nullptr;
    if (!xxbTable) return "NULL";
    api::TTablePosition keep(*xxbTable, api::kMainIndexTag);
    api::TSwitchGuard tableMode(api::CalcSwitches().SheetModeFlag, false);
    if (!api::SeekRecordKey(*xxbTable, period, unit.Userid, unit.Btype)) return "NULL";
    return value();
}

std::string NumberAtRecord(TCalcContext& host, const std::string& x, const std::string& period,
                           const TModeKey& unit)
{
    return ValueAtRecord(host, period, unit, [&] {
        const double v = host.Number(x);
        return v == kNotANumber ? std::string("NULL") : builtins::F8(v);
    });
}

// The period argument of HIS1 and TXT: the period itself, or the current one of the mode when empty.
std::string PeriodArgument(TArgs& a, const TModeKey& mode)
{
    const std::string period = a.Value();
    return period.empty() ? mode.Bbq : PeriodText(period);
}

// HIS(x, n): x n periods back.
std::string History(TCalcContext& host, TArgs& a)
{
    const std::string x = a.Raw();
    const double n = host.Number(a.Raw());
    if (n == kNotANumber) return "NULL";
    api::TTask& task = TaskOf(host);
    TModeKey mode;
    if (!GetModeKey(task, mode)) return "NULL";
    const std::int64_t back = builtins::RoundToInteger(n);
    if (back > kMaxPeriodCount || back < -kMaxPeriodCount) return "NULL";
    const std::string period = lib::OffsetBbq(task.CurrentBbq, task.BbqType, -static_cast<int>(back));
    if (period.empty()) return "NULL";
    return NumberAtRecord(host, x, period, mode);
}

// HIS1(x, period).
std::string HistoryAt(TCalcContext& host, TArgs& a)
{
    const std::string x = a.Raw();
    TModeKey mode;
    if (!GetModeKey(TaskOf(host), mode)) return "NULL";
    return NumberAtRecord(host, x, PeriodArgument(a, mode), mode);
}

// TXT("formula", period): the formula evaluated at the unit's record of that period, as a text.
std::string FormulaAt(TCalcContext& host, TArgs& a)
{
    const std::string written = a.Raw();
    const std::size_t open = written.find('"');
    const std::size_t close = open == std::string::npos ? open : written.find('"', open + 1);
    const std::string formula =
        close == std::string::npos ? std::string() : written.substr(open + 1, close - open - 1);
    TModeKey mode;
    if (!GetModeKey(TaskOf(host), mode)) return "NULL";
    const std::string period = PeriodArgument(a, mode);
    return ValueAtRecord(host, period, mode, [&] { return Quote(host.EvalFormulaText(formula)); });
}

// TC("task:report:cell", period, unit): a number of a report of this or a related task.
std::string TaskCellNumber(TCalcContext& host, TArgs& a)
{
    const std::string reference = a.ValueNotError();
    const std::string period = a.ValueNotError();
    const std::string unit = a.ValueNotError();
    const std::vector<std::string> parts = lib::SplitStr(reference, ":");
    auto part = [&](std::size_t i) { return i < parts.size() ? lib::Trim(parts[i]) : std::string(); };
    std::string value = TaskCellValue(host, part(0), part(1), part(2), unit, period);
    if (!value.empty() && value[0] == '"') value = Unquote(value);
    double x = 0;
    if (IsNullText(value) || !ReadNumber(value, x)) return "NULL";
    return builtins::F8(x);
}

// TASK_CELL(task, report, period, unit, cell): the value as it is read.
std::string TaskCell(TCalcContext& host, TArgs& a)
{
    const std::string taskName = a.ValueNotError();
    const std::string report = a.ValueNotError();
    std::string period = a.ValueNotError();
    const std::string unit = a.ValueNotError();
    const std::string cell = a.ValueNotError();
    api::TTask& task = TaskOf(host);
    if (!period.empty() && period[0] == '@') {
        int count = 0;
        if (ReadCount(period.substr(1), count)) period = lib::OffsetBbq(task.CurrentBbq, task.BbqType, count);
    } else if (!period.empty() && enc::AsciiUpper(period) != "PRE") {
        // "PRE" stays as it is: padded it would name no period at all.
        period = task.BbqType == 8 ? "----" + period : PeriodText(period);
    }
    return TaskCellValue(host, taskName, report, cell, unit, period);
}

using TRowFn = std::string (*)(TCalcContext&, TArgs&);

std::string Guarded(TCalcContext& host, std::string_view arguments, TRowFn fn)
{
    try {
        TArgs args(host, arguments);
        return fn(host, args);
    } catch (const std::exception&) {
        return kErrorMarker;
    }
}

}  // namespace

std::string CallRowFunction(TCalcContext& host, int id, std::string_view arguments, bool& found)
{
    found = true;
    switch (id) {
    case 90:
        // Whatever fails in reading another unit's or period's total leaves no value.
        try {
            TArgs args(host, arguments);
            return TotalRow(host, args);
        } catch (const std::exception&) {
            return "NULL";
        }
    case 101: return Guarded(host, arguments, &DetailRow);
    case 102: return Guarded(host, arguments, &TaskCell);
    case 108: return Guarded(host, arguments, &TaskCellNumber);
    case 115: return Guarded(host, arguments, &History);
    case 116: return Guarded(host, arguments, &HistoryAt);
    case 117: return Guarded(host, arguments, &PeriodCell);
    case 123: return Guarded(host, arguments, &FormulaAt);
    case 132: return Guarded(host, arguments, &SubtotalRow);
    case 135: return Guarded(host, arguments, &PeriodSum);
    case 136: return {};  // PMN: no value of its own
    default: found = false; return {};
    }
}

}  // namespace qs::formula
