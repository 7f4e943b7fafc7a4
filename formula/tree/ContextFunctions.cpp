// The context functions of the tree: what needs the task, the current unit or the data tables. Where the
// text evaluator computes the same thing, the argument values go to its function as operand texts and its
// value text comes back as the result, so that each function is written once.
#include "formula/CalcContext.h"
#include "formula/Compiler.h"
#include "formula/Texts.h"
#include "formula/tree/Funcimpl.h"
#include "formula/tree/Providers.h"
#include "lib/DateUtils.h"
#include "lib/NumberText.h"
#include "lib/RtlText.h"
#include "lib/StrUtil.h"
#include "platform/base/Error.h"
#include "platform/xbase/Table.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Report.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/TablePosition.h"
#include "share/api/task/Task.h"

#include <array>

namespace qs::formula::tree {

namespace {

using P = IValueProvider;
using A = TArguments;

// A value as an operand text of the text evaluator.
std::string OperandText(const TValue& v)
{
    if (v.IsNull()) return "NULL";
    switch (v.DataType()) {
    case 'C':
    case 'M': return Quote(v.Text());
    case 'L': return v.AsBoolean() ? "TRUE" : "FALSE";
    case 'I':
    case 'N': return lib::FloatToStrGeneral(v.Number());
    default: return v.AsString().empty() ? "NULL" : v.AsString();
    }
}

// A value text of the text evaluator into the result (its type letter stays); the error marker fails.
void FromValueText(const std::string& text, TValue& r)
{
    if (IsErrorMarker(text)) throw Exception(texts::kIllegal);
    if (IsNullText(text)) {
        r.SetNull(true);
        return;
    }
    if (text == "TRUE" || text == "FALSE") {
        r.SetBoolean(text == "TRUE").SetString(text);
        return;
    }
    if (text[0] == '"') {
        const std::string t = Unquote(text);
        r.SetString(t).SetNumber(lib::StrToExtendedDef(t, 0));
        return;
    }
    if (text[0] == '#') {
        const std::string t = lib::DequoteStr(text, '#');
        lib::TDateTime date = 0;
        if (t.size() >= 10 &&
            lib::TryMakeDate(lib::StrToIntRound(t.substr(0, 4), 0), lib::StrToIntRound(t.substr(5, 2), 0),
                             lib::StrToIntRound(t.substr(8, 2), 0), date))
            r.SetDate(date);
        r.SetString(t);
        return;
    }
    double x = 0;
    if (ReadNumber(text, x)) r.SetNumber(x);
    r.SetString(text);
}

std::string CallTextEvaluator(P& p, int id, const A& args)
{
    std::string arguments;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i > 0) arguments += kItemSeparator;
        arguments += OperandText(args[i].Eval(p));
    }
    return TCalcContext(p.GetReport()).CallFunction(std::to_string(id), arguments);
}

template <int Id>
void TextEvaluator(P& p, const A& args, TValue& r)
{
    FromValueText(CallTextEvaluator(p, Id, args), r);
}

api::TTask& TaskOf(P& p)
{
    api::TTask* task = p.GetReport().Task;
    if (!task) throw Exception(texts::kProviderClosed);
    return *task;
}

void Pages(P& p, const A&, TValue& r)
{
    const api::TTask& task = TaskOf(p);
    r.SetInteger(static_cast<int>(task.Reports.size() + task.AnalysisReports.size()));
}

// T(1) the year, T(2) the month part, T(3) the last two characters of the current period; else all of it.
void PeriodPart(P& p, const A& args, TValue& r)
{
    const int part = args.empty() ? 0 : args[0].AsInteger(p);
    const std::string period = Unquote(CallTextEvaluator(p, 106, {}));
    switch (part) {
    case 1: r.SetString(period.substr(0, 4)); break;
    case 2: r.SetString(period.size() > 4 ? period.substr(4, 2) : std::string()); break;
    case 3: r.SetString(period.size() > 6 ? period.substr(6, 2) : std::string()); break;
    default: r.SetString(period);
    }
}

void CellOfPeriod(P& p, const A& args, TValue& r)
{
    if (args.size() < 2) throw Exception(texts::kIllegal);
    api::TDataCell* cell = p.FindCell(args[0].AsString(p));
    if (!cell) return NullImpl(p, args, r);
    p.GetPreCellValue(cell, args[1].AsInteger(p), r);
}

void StoredText(P& p, const A& args, TValue& r)
{
    if (args.empty()) throw Exception(texts::kIllegal);
    api::TDataCell* cell = p.FindCell(args[0].AsString(p));
    if (!cell) {
        r.SetString("");
        return;
    }
    p.GetStoredCellValue(cell, args.size() > 1 ? args[1].AsString(p) : std::string(), r);
}

// HIS1(a, b): a evaluated while the information table stands on the current unit's record of period b.
void ValueInPeriod(P& p, const A& args, TValue& r)
{
    if (args.size() < 2) throw Exception(texts::kIllegal);
    api::TTask& task = TaskOf(p);
    const std::string period = args[1].AsString(p);
    std::string bbq, userid, btype;
    xbase::Table* table = task.XxbTable();
    if (!table || !CurrentKey(api::CalcSwitches().SheetModeFlag, task, bbq, userid, btype))
        return NullImpl(p, args, r);
    api::TTablePosition keep(*table);
    api::TSwitchGuard tableMode(api::CalcSwitches().SheetModeFlag, false);
    if (!api::SeekRecordKey(*table, period, userid, btype)) return NullImpl(p, args, r);
    r.SetNumber(args[0].AsFloat(p));
}

enum TAggregate { kAve, kSum, kCount };

// AVEIF, SUMIF and COUNTIF over the rows of a planar report for the current unit, the condition and
// value read with the planar report's provider.
template <TAggregate Kind>
void PlanarAggregate(P& p, const A& args, TValue& r)
{
    if (args.size() < (Kind == kCount ? 2U : 3U)) throw Exception(texts::kIllegal);
    api::TTask& task = TaskOf(p);
    const TPeriodPrefix prefix = ParsePeriodPrefix(args[0].AsString(p));
    api::TReport* planar = task.FindReport(lib::Trim(prefix.Rest));
    if (!planar) return NullImpl(p, args, r);
    const std::shared_ptr<IValueProvider> rows = p.GetReportProviderForRows(planar->Name);
    if (!rows) return NullImpl(p, args, r);
    const TParam& condition = args[Kind == kCount ? 1 : 2];
    long double sum = 0;
    long long count = 0;
    TCalcContext host(p.GetReport());
    VisitPlanarRows(
        host, *planar, [&] { return condition.AsBoolean(*rows); },
        [&] {
            if (Kind != kCount) sum += args[1].AsFloat(*rows);
            ++count;
        },
        prefix);
    if (Kind == kSum) r.SetNumber(sum);
    if (Kind == kCount) r.SetInteger(static_cast<int>(count));
    if (Kind == kAve) r.SetNumber(count == 0 ? 0 : sum / static_cast<long double>(count));
}

constexpr TFuncSlot kContext[] = {
    {47, &PlanarAggregate<kAve>},
    {48, &PlanarAggregate<kSum>},
    {49, &PlanarAggregate<kCount>},
    {81, &Pages},
    {83, &TextEvaluator<83>},
    {84, &TextEvaluator<84>},
    {85, &TextEvaluator<85>},
    {86, &TextEvaluator<86>},
    {87, &TextEvaluator<87>},
    {89, &TextEvaluator<89>},
    {90, &TextEvaluator<90>},
    {91, &TextEvaluator<91>},
    {98, &TextEvaluator<98>},
    {102, &TextEvaluator<102>},
    {103, &TextEvaluator<103>},
    {104, &TextEvaluator<104>},
    {106, &TextEvaluator<106>},
    {108, &TextEvaluator<108>},
    {109, &PeriodPart},
    {110, &TextEvaluator<110>},
    {111, &TextEvaluator<111>},
    {115, &TextEvaluator<115>},
    {116, &ValueInPeriod},
    {117, &CellOfPeriod},
    {120, &TextEvaluator<120>},
    {121, &TextEvaluator<121>},
    {122, &NullImpl},
    {123, &StoredText},
    {124, &TextEvaluator<124>},
    {131, &TextEvaluator<131>},
    // Their result is undefined here: null rather than the value of an earlier evaluation.
    {80, &NullImpl},
    {92, &NullImpl},
    {101, &NullImpl},
    {125, &NullImpl},
    {126, &NullImpl},
    {127, &NullImpl},
    {132, &NullImpl},
    {133, &NullImpl},
    {134, &NullImpl},
};

}  // namespace

TFuncImpl FindContextFunction(int id)
{
    for (const TFuncSlot& slot : kContext)
        if (slot.id == id) return slot.fn;
    return nullptr;
}

}  // namespace qs::formula::tree
