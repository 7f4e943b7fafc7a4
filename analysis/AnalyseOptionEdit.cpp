/*
 * Moves an analysis filter option's settings into a flat value set for the editor and writes them
 * back. ReadOptionValues fills TAnalyseOptionValues from the option's period, filter and
 * unit-range fields, and CheckOptionValues is the only step here that validates them.
 * UpdateNamedFilter and StoreOptionValues then write the results back, and StoreOptionValues
 * assumes the checks have already passed. Periods are held as a base plus a signed offset and
 * become concrete periods only through OffsetPeriod, when checked or stored. ApplyOptionValues
 * reuses StoreOptionValues on the options of the reports that SameGroupAnalysisReports or
 * AllAnalysisReports return.
 */
#include "analysis/AnalyseOptionEdit.h"

#include "analysis/FilterManager.h"
#include "analysis/Objects.h"
#include "analysis/Texts.h"
#include "lib/BbqRange.h"
#include "lib/RpBbq.h"
#include "lib/RtlText.h"
#include "lib/StrUtil.h"
#include "platform/encoding/Gbk.h"
#include "platform/ui/UserInteraction.h"
#include "share/api/report/Report.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/task/Task.h"

namespace qs::analysis {

TAnalyseOptionValues ReadOptionValues(const TFilterOption& option)
{
    const TBBQOption& periods = option.BBQOption;
    TAnalyseOptionValues values;
    values.PeriodKind = periods.SelectKind;
    values.SelectedPeriods = periods.FixedBBQs;
    values.CustomKind = periods.CustomKind;
    // PreCount is clamped to 1..100: a stored 0 or a negative count reads as 1, and 250 reads as
    // 100.
    values.PreCount = periods.PreBBQi < 1 ? 1 : std::min(periods.PreBBQi, 100);
    // Special kinds past brThisTenDays are shown as -1 (none chosen); StoreOptionValues writes -1
    // back as 0.
    values.Special = periods.SpecialKind <= lib::brThisTenDays ? periods.SpecialKind : -1;
    // Without a task the fallback period is an empty string.
    const std::string current = option.Task ? option.Task->CurrentBbq : std::string();
    // Stored ends are used only as a pair: if either one is empty, both bases fall back to the
    // task's current period, and the offsets keep their default of 0.
    const bool bothStored = !periods.FromBBQ.empty() && !periods.ToBBQ.empty();
    values.FromBase = bothStored ? periods.FromBBQ : current;
    values.ToBase = bothStored ? periods.ToBBQ : current;
    values.FilterName = option.FilterName;
    values.Expression = option.Filter.Zz;
    values.Range = option.BBhRange;
    values.Btype = option.BtypeOption;
    values.Planar = option.PlanarOption;
    values.MultiRow = option.IncludeMultiRow;
    return values;
}

std::string OffsetPeriod(const api::TTask& task, const std::string& base, int offset)
{
    // An offset of 0 returns the base unchanged without passing it through lib::OffsetBbq, so any
    // base text survives a read-and-store round trip.
    return offset == 0 ? base : lib::OffsetBbq(base, task.BbqType, offset);
}

std::vector<int> ApplicableSpecialRanges(const api::TTask& task)
{
    std::vector<int> ranges;
    // Kinds are tried in ascending order from 0 to brThisTenDays. A kind counts only when the
    // current period is valid for the task's period type, and listing the kind's periods both
    // succeeds and yields at least one period.
    for (int kind = 0; kind <= lib::brThisTenDays; ++kind) {
        std::vector<std::string> list;
        if (lib::IsValidBbq(task.CurrentBbq, task.BbqType) &&
            lib::ListBbqsOfRange(task.BbqType, task.CurrentBbq, kind, list) && !list.empty())
            ranges.push_back(kind);
    }
    return ranges;
}

int UnitKindAfterRangeClick(int range, int btype)
{
    // Choosing all report units forces the basic-unit kind, and the root's direct children force
    // the all-units kind; any other range keeps the caller's btype.
    if (range == brAllBBH) return boBasicUser;
    if (range == brDirectNodeofRoot) return BoAllUser;
    return btype;
}

bool ShowsPlanarPage(const TFilterOption& option)
{
    // The owner must be a TanalyseListObj whose source report exists and is of planar kind; any
    // other owner, or none, hides the page.
    const auto* list = dynamic_cast<const TanalyseListObj*>(option.Owner);
    const api::TReport* source = list ? list->GetSourceReport() : nullptr;
    return source && source->Kind == api::rkPlanar;
}

bool CheckOptionValues(const TFilterOption& option, const TAnalyseOptionValues& values)
{
    // An expression that is empty or only whitespace skips compilation entirely.
    if (!lib::Trim(values.Expression).empty()) {
        // The option's own report is preferred; otherwise the task's information report compiles
        // the expression.
        api::TReport* report =
            option.Report ? option.Report : (option.Task ? option.Task->GetXxbReport() : nullptr);
        const std::string compiled =
            report ? api::CompileFormula(*report, texts::kQueryConditionCaption, values.Expression)
                   : std::string();
        // Values are accepted only when the compiled text starts with 'L'. An empty result, which
        // also comes back when no report is available, rejects them without a message from this
        // function.
        if (compiled.empty() || compiled.front() != 'L') return false;
    }
    // The order check applies only to a custom from-to choice on an option with a task. Both ends
    // are first resolved through their offsets and then compared as plain strings.
    if (values.PeriodKind == bsCustomBBQ && values.CustomKind == cbFromto && option.Task) {
        const std::string from = OffsetPeriod(*option.Task, values.FromBase, values.FromOffset);
        const std::string to = OffsetPeriod(*option.Task, values.ToBase, values.ToOffset);
        if (from > to) {
            ui::ShowError(texts::kPeriodFromAfterTo);
            return false;
        }
    }
    return true;
}

void UpdateNamedFilter(const TFilterOption& option, const TAnalyseOptionValues& values)
{
    // The trimmed name and expression serve only the emptiness tests and the comparison below;
    // lookup and storage use the untrimmed values.
    const std::string name = lib::Trim(values.FilterName);
    const std::string expression = lib::Trim(values.Expression);
    if (name.empty() || expression.empty() || !option.Task) return;
    api::TTask& task = *option.Task;
    TFilters2& filters = TaskFilters(task);
    const int index = filters.IndexOfName(values.FilterName);
    // A new named filter records the option report's name and its silently compiled expression;
    // both stay empty when the option has no report.
    if (index < 0) {
        TFilter2& filter = filters.AddNew(values.FilterName, values.Expression);
        filter.rpf = option.Report ? option.Report->Name : std::string();
        filter.hzexp = option.Report ? api::CompileFormulaSilent(
                                           *option.Report, texts::kQueryConditionCaption, values.Expression)
                                     : std::string();
        return;
    }
    TFilter2& filter = filters.Get(index);
    // An existing filter whose trimmed expression already matches is left untouched, keeping its
    // compiled form and report name.
    if (lib::Trim(filter.zzexp) == expression) return;
    filter.zzexp = values.Expression;
    // Recompilation uses the report the filter was stored with, looked up by name; if that report
    // is no longer found, the compiled form is cleared.
    api::TReport* own = filter.rpf.empty() ? nullptr : task.FindReport(filter.rpf);
    filter.hzexp =
        own ? api::CompileFormulaSilent(*own, texts::kQueryConditionCaption, filter.zzexp) : std::string();
}

void StoreOptionValues(const TAnalyseOptionValues& values, TFilterOption& option)
{
    TBBQOption& periods = option.BBQOption;
    // Kinds go into one-byte fields through these casts.
    periods.SelectKind = static_cast<std::uint8_t>(values.PeriodKind);
    periods.FixedBBQs = values.SelectedPeriods;
    periods.CustomKind = static_cast<std::uint8_t>(values.CustomKind);
    periods.PreBBQi = values.PreCount;
    // -1 (none chosen) is stored as 0.
    periods.SpecialKind = static_cast<std::uint8_t>(values.Special < 0 ? 0 : values.Special);
    // Without a task, the stored from and to periods are left as they were.
    if (option.Task) {
        periods.FromBBQ = OffsetPeriod(*option.Task, values.FromBase, values.FromOffset);
        periods.ToBBQ = OffsetPeriod(*option.Task, values.ToBase, values.ToOffset);
    }
    option.FilterName = values.FilterName;
    option.Filter.Zz = lib::Trim(values.Expression);
    // The compiled form is cleared first, so an emptied expression or a missing report leaves no
    // stale compiled text behind.
    option.Filter.Hz.clear();
    if (!option.Filter.Zz.empty() && option.Report)
        option.Filter.Hz =
            api::CompileFormulaSilent(*option.Report, texts::kQueryConditionCaption, option.Filter.Zz);
    option.BtypeOption = static_cast<std::uint8_t>(values.Btype);
    option.BBhRange = static_cast<std::uint8_t>(values.Range);
    option.PlanarOption = static_cast<std::uint8_t>(values.Planar);
    option.IncludeMultiRow = values.MultiRow;
}

std::vector<api::TReport*> AllAnalysisReports(const api::TTask& task)
{
    std::vector<api::TReport*> reports;
    // Entries without a loaded report object are skipped; the returned pointers remain owned by
    // the task's items.
    for (const api::TReportItem& entry : task.AnalysisReports)
        if (entry.Object) reports.push_back(entry.Object.get());
    return reports;
}

std::vector<api::TReport*> SameGroupAnalysisReports(const TFilterOption& option)
{
    std::vector<api::TReport*> reports;
    const api::TReport* own = option.Owner ? option.Owner->Report() : nullptr;
    if (!own || !own->Task) return reports;
    for (api::TReport* report : AllAnalysisReports(*own->Task))
        if (report != own && report->GetGroupName() == own->GetGroupName()) reports.push_back(report);
    return reports;
}

int ApplyOptionValues(const TAnalyseOptionValues& values, const std::vector<api::TReport*>& reports)
{
    int changed = 0;
    for (api::TReport* report : reports) {
        TFilterOption* option = report && report->AnalyseObj ? FilterOf(*report->AnalyseObj) : nullptr;
        if (!option) continue;
        option->UpdateReport();
        StoreOptionValues(values, *option);
        // Every report reached is marked changed, even when its stored values were already equal.
        report->DefinitionChanged = 1;
        ++changed;
    }
    return changed;
}

}  // namespace qs::analysis
