/*
 * Computes analysis-area statistics into the crossing cells of a fixed sheet. AddReport and AddFxq
 * build the plan: each distinct filter gets one TFxqPass, each condition text in a pass gets one
 * TFxqCondition, and each computed crossing gets one TFxqZbItem. That item is gated by its pass
 * condition and may also depend on a shared own condition. Run first flattens what the formula
 * number steps can take, then walks each pass's matching records, evaluating conditions and
 * accumulating the items they gate. WriteResults then rounds every item's value into its cell, and
 * CalcReportFxqs wraps all of this for one report and reports any formula that failed to evaluate.
 */
#include "analysis/AreaCalc.h"

#include <algorithm>
#include <cmath>

#include "analysis/Errors.h"
#include "analysis/FilterCalc.h"
#include "analysis/ListAnalysis.h"
#include "analysis/Objects.h"
#include "analysis/Texts.h"
#include "audit/balance/BalanceData.h"
#include "formula/FormulaTools.h"
#include "lib/ExpItem.h"
#include "lib/NumFormat.h"
#include "lib/NumberText.h"
#include "lib/RtlText.h"
#include "platform/base/Error.h"
#include "platform/xbase/Index.h"
#include "platform/xbase/Table.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/Task.h"
#include "workbook/engine/SelectedUnits.h"

namespace qs::analysis {

namespace {

// The crossing is computed: a numeric data cell without a formula of its own, an indicator that is no
// rank and has an expression.
api::TDataCell* CrossingTarget(const TFXQ& area, int zb, int condition)
{
    api::TCell* cell = area.GetCell(zb, condition);
    if (!cell || !cell->IsMaincell()) return nullptr;
    api::TMainCell* main = cell->MainCell();
    if (!main || main->IsFixCell()) return nullptr;
    api::TDataCell* data = main->GetDataCell();
    if (!data || !data->IsNumeric() || !lib::Trim(data->FormulaExp.Zz).empty()) return nullptr;
    // zb must be a valid index into Zbs; AddFxq only passes indexes below Zbs' size.
    const TFxqZb& indicator = *area.Zbs[static_cast<std::size_t>(zb)];
    if (indicator.CalcMethod == fkRankUp || indicator.CalcMethod == fkRankDown) return nullptr;
    if (lib::Trim(indicator.Name).empty()) return nullptr;
    return data;
}

// The condition as a number formula that gives 1 where it holds and 0 where not: its parts joined by "&"
// outside quotes and parentheses become nested IF calls. Empty when the text has an unbalanced part.
std::string ConditionAsNumber(const std::string& text)
{
    std::vector<std::size_t> ands;
    if (!TopLevelPositions(text, '&', ands)) return {};
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (const std::size_t at : ands) {
        parts.push_back(lib::Trim(text.substr(start, at - start)));
        start = at + 1;
    }
    parts.push_back(lib::Trim(text.substr(start)));
    // Parts are wrapped from the last one inward: "A&B" gives IF(A,IF(B,1,0),0), which is 1 only
    // when every part holds.
    std::string formula = "1";
    for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
        // An empty part, as from "A&&B" or a trailing "&", makes the whole formula unusable, so
        // the condition keeps only the text path.
        if (part->empty()) return {};
        formula = "IF(" + *part + "," + formula + ",0)";
    }
    return formula;
}

// SeekRecordKey, with the record read through the table's read-ahead: the units come in key order, and a
// report's records mostly lie in that order too, so a walk reads them a window at a time instead of one
// read each.
bool GoToKey(xbase::Table& table, const std::string& bbq, const std::string& userid, const std::string& btype)
{
    xbase::TableIndex* index = xbase::TableIndex::Of(table);
    // Falls back to the plain seek when the table has no selected index, or when the user id does
    // not fit the record key.
    if (!index || !index->Selected() || !api::UseridFits(userid))
        return api::SeekRecordKey(table, bbq, userid, btype);
    std::int64_t found = 0;
    // The callback returns false to stop at the first record number found for the key; a value of
    // 0 means nothing was found.
    index->ForEachRecNo(api::MakeRecordKey(bbq, userid, btype), [&](std::int64_t recNo) {
        found = recNo;
        return false;
    });
    // A GoAlong result of 0 is taken as success, but landing at end of file still counts as not
    // found.
    return found > 0 && table.GoAlong(found) == 0 && !table.Eof();
}

// A run walks a hundred items or so per record, and all of them over the records: they mostly come from
// beyond the processor's nearer caches, so the next ones are asked for while one is worked on.
template <class T>
void Prefetch(const T* object)
{
    const char* at = reinterpret_cast<const char*>(object);
    __builtin_prefetch(at);
    __builtin_prefetch(at + 64);
}

}  // namespace

std::string TFxqCalcFactory::CompileText(api::TReport& source, const std::string& text)
{
    const std::string compiled = api::CompileFormula(source, texts::kAreaFormulaCaption, text);
    // A formula that compiles to nothing, or only to whitespace, raises the area-formula error
    // quoting the source text.
    if (lib::Trim(compiled).empty()) throw Exception(texts::kAreaFormula1 + text + texts::kAreaFormula2);
    return compiled;
}

std::unique_ptr<api::ICompiledCondition> TFxqCalcFactory::CompileCondition(api::TReport& source,
                                                                           const std::string& text)
{
    // An empty text means no condition, and Run then lets every record through.
    if (text.empty()) return nullptr;
    auto condition = api::ParseCompiledCondition(source, CompileText(source, text));
    if (!condition) throw Exception(texts::kAreaFormula1 + text + texts::kAreaFormula2);
    return condition;
}

TFxqCondition* TFxqCalcFactory::OwnCondition(api::TReport& source, const std::string& text)
{
    if (text.empty()) return nullptr;
    // Own conditions are shared across areas and passes whenever both the text and the source
    // report match.
    for (const auto& own : OwnConditions)
        if (own->Source == &source && own->Text == text) return own.get();
    auto made = std::make_unique<TFxqCondition>();
    made->Text = text;
    made->Source = &source;
    made->Compiled = CompileCondition(source, text);
    OwnConditions.push_back(std::move(made));
    return OwnConditions.back().get();
}

TFxqPass& TFxqCalcFactory::PassFor(TFilterCalcFactory& filter)
{
    // Compile runs on every lookup, even when an existing pass is then reused.
    filter.Compile();
    // With several units selected every area is computed over the first area's selection.
    if (!Passes.empty() && workbook::SelectedUnitRecNos(m_task, false, false).size() > 1)
        return *Passes.front();
    for (const auto& pass : Passes)
        if (pass->Filter == &filter || pass->Filter->Equals(filter)) return *pass;
    auto pass = std::make_unique<TFxqPass>();
    pass->Filter = &filter;
    Passes.push_back(std::move(pass));
    return *Passes.back();
}

void TFxqCalcFactory::AddReport(api::TReport& report)
{
    for (auto& [name, area] : report.Fxqs)
        if (auto* fxq = dynamic_cast<TFXQ*>(area.get())) AddFxq(*fxq);
}

void TFxqCalcFactory::AddFxq(TFXQ& area)
{
    auto* filter = dynamic_cast<TFilterCalcFactory*>(area.GetFilter());
    // Areas without a filter calculation factory add nothing. PassFor runs before the source
    // check, so an area without a source report can still leave a pass with no conditions.
    if (!filter) return;
    TFxqPass& pass = PassFor(*filter);
    api::TReport* source = area.GetSourceReport();
    if (!source) return;
    const TFXQMacros* macros = area.Sheet() ? GetReportMacros(*area.Sheet()) : nullptr;
    for (std::size_t i = 0; i < area.CalcConditions.size(); ++i) {
        // Texts are trimmed before matching, so texts that differ only in surrounding spaces share
        // one TFxqCondition within the pass.
        const std::string text = lib::Trim(area.CalcConditions[i]);
        auto found = std::find_if(pass.Conditions.begin(), pass.Conditions.end(),
                                  [&](const auto& c) { return c->Text == text; });
        TFxqCondition* condition = nullptr;
        if (found != pass.Conditions.end()) {
            condition = found->get();
        } else {
            auto made = std::make_unique<TFxqCondition>();
            made->Text = text;
            made->Compiled = CompileCondition(*source, text);
            made->Source = source;
            condition = made.get();
            pass.Conditions.push_back(std::move(made));
        }
        // Every indicator j is crossed with condition i, and CrossingTarget drops the crossings
        // that are not computed.
        for (std::size_t j = 0; j < area.Zbs.size(); ++j) {
            api::TDataCell* target = CrossingTarget(area, static_cast<int>(j), static_cast<int>(i));
            if (!target) continue;
            const TFxqZb& zb = *area.Zbs[j];
            auto item = std::make_unique<TFxqZbItem>();
            item->Kind = zb.CalcMethod;
            item->Source = source;
            item->Target = target;
            // Macros are expanded before indicator references; the fully expanded text is what
            // compiles and what failure messages quote.
            std::string expression = zb.Name;
            ExpandMacros(expression, macros);
            area.ExpandZbRefs(expression);
            item->Text = expression;
            item->Compiled = CompileText(*source, expression);
            std::string own = zb.Condition;
            ExpandMacros(own, macros);
            item->Condition = OwnCondition(*source, own);
            // A percentage is also split into a numerator and a denominator, each compiled on its
            // own; a text that does not split raises an error.
            if (item->Kind == fkPercent) {
                std::string numerator, denominator;
                if (!SplitPercentIndicator(expression, numerator, denominator))
                    throw Exception(texts::kPercentZb1 + expression + texts::kPercentZb2);
                item->Numerator = CompileText(*source, numerator);
                item->Denominator = CompileText(*source, denominator);
            }
            // The condition holds only a raw pointer, while Items owns the item; both live as long
            // as the factory.
            condition->Items.push_back(item.get());
            Items.push_back(std::move(item));
        }
    }
}

TFxqExpr TFxqCalcFactory::Flatten(api::TReport& source, const std::string& compiled)
{
    TFxqExpr expr;
    // An empty compiled text gives an empty range, which makes the run take the text path.
    if (compiled.empty()) return expr;
    lib::TExpItemList items;
    api::BuildExpItemList(source, compiled, items);
    // m_flatReports collects the reports the flattened steps read; FlatTablesAtKey later positions
    // their tables.
    return m_flat.Add(items, m_flatReports);
}

void TFxqCalcFactory::PrepareFlat(TFxqCondition& condition, bool usable)
{
    // Earlier flat state and the per-record stamp are reset, so a rerun does not reuse stale
    // outcomes.
    condition.Flat = TFxqExpr();
    condition.Record = 0;
    // Without a compiled form or a source, or when stored numbers cannot serve, the condition
    // keeps only the text path.
    if (!usable || !condition.Compiled || !condition.Source) return;
    const std::string formula = ConditionAsNumber(condition.Text);
    if (formula.empty()) return;
    condition.Flat = Flatten(
        *condition.Source, api::CompileFormulaSilent(*condition.Source, texts::kAreaFormulaCaption, formula));
}

void TFxqCalcFactory::PrepareFlat()
{
    m_flat.Clear();
    m_flatReports.clear();
    // When the calc switches say stored numbers do not serve, nothing is flattened and every value
    // takes the text path.
    const bool usable = api::CalcSwitches().StoredNumbersServe();
    for (const auto& pass : Passes)
        for (const auto& condition : pass->Conditions) PrepareFlat(*condition, usable);
    for (const auto& own : OwnConditions) PrepareFlat(*own, usable);
    for (const auto& item : Items) {
        item->FlatCompiled = item->FlatNumerator = item->FlatDenominator = TFxqExpr();
        if (!usable) continue;
        if (item->Kind == fkPercent) {
            item->FlatNumerator = Flatten(*item->Source, item->Numerator);
            item->FlatDenominator = Flatten(*item->Source, item->Denominator);
        } else if (item->Kind != fkCount) {
            item->FlatCompiled = Flatten(*item->Source, item->Compiled);
        }
    }
}

bool TFxqCalcFactory::FlatTablesAtKey()
{
    const xbase::Table* xxb = m_task.XxbTable();
    // Flat results can be used only while the information table stands on a record.
    if (!xxb || xxb->Eof()) return false;
    for (api::TReport* report : m_flatReports) {
        xbase::Table* table = report->MainTable ? report->MainTable->Table() : nullptr;
        if (!table) return false;
        // The information report's own table already stands on the key; it only needs to have a
        // record.
        if (report->IsXxb()) {
            if (table->Eof()) return false;
            continue;
        }
        const std::string bbq = api::RecGetBbq(*xxb), userid = api::RecGetUserid(*xxb),
                          btype = api::RecGetBtype(*xxb);
        // A table already on the same period, unit and type is not moved, which avoids a seek on
        // every record when the records line up.
        if (!table->Eof() && api::RecGetBbq(*table) == bbq && api::RecGetUserid(*table) == userid &&
            api::RecGetBtype(*table) == btype)
            continue;
        if (!GoToKey(*table, bbq, userid, btype)) return false;
    }
    return true;
}

bool TFxqCalcFactory::Holds(TFxqCondition& condition)
{
    // The flat result is used only when the condition has one and the tables stand at the key; an
    // empty result falls back to the compiled condition.
    if (!condition.Flat.Empty() && m_flatAtKey) {
        formula::TFlatResult result;
        if (m_flat.Run(condition.Flat, result) && !result.empty) {
            ++FlatValues;
            // A nonzero count means the IF formula gave a nonzero value, so the condition held.
            return result.number.count != 0;
        }
    }
    return condition.Compiled->Evaluate();
}

std::optional<long double> TFxqCalcFactory::EvalNumber(api::TReport& source, const std::string& compiled,
                                                       const std::string& text, const TFxqExpr& flat)
{
    if (!flat.Empty() && m_flatAtKey) {
        formula::TFlatResult result;
        if (m_flat.Run(flat, result) && !result.empty) {
            ++FlatValues;
            // count / 10^decimals in extended precision is the value the text of the number reads as.
            const long double value =
                static_cast<long double>(result.number.count) / formula::kPowersOfTenL[result.number.decimals];
            return result.number.negative ? -value : value;
        }
    }
    // The text path evaluates the compiled formula and parses the text it returns.
    const std::string value = lib::Trim(api::EvaluateCompiled(source, compiled));
    long double number = 0;
    if (lib::TryStrToFloat(value, number)) return number;
    // A value that is no number adds nothing; one that failed to evaluate is reported once.
    if (value == api::kErrMarker && std::find(Failed.begin(), Failed.end(), text) == Failed.end())
        Failed.push_back(text);
    return std::nullopt;
}

void TFxqCalcFactory::Accumulate(TFxqZbItem& item)
{
    if (TFxqCondition* own = item.Condition) {
        if (own->Record != Visited) {
            own->Record = Visited;
            own->Outcome = Holds(*own);
        }
        // A failing own condition skips only this item; other items under the same pass condition
        // still accumulate.
        if (!own->Outcome) return;
    }
    api::TReport& source = *item.Source;
    switch (item.Kind) {
    case fkAverage: {
        // Value becomes 0 at the first accepted record. If no number ever evaluates, Second stays
        // 0 and the cell is written empty.
        item.Value = item.Value.value_or(0);
        if (const auto x = EvalNumber(source, item.Compiled, item.Text, item.FlatCompiled)) {
            *item.Value += *x;
            item.Second += 1;
        }
        break;
    }
    case fkPercent: {
        // Numerator and denominator are summed independently, and a failure drops only its own
        // part. For example, records (3, 4) and (1, 6) give 4 * 100 / 10 = 40.
        item.Value = item.Value.value_or(0);
        const auto num = EvalNumber(source, item.Numerator, item.Text, item.FlatNumerator);
        const auto den = EvalNumber(source, item.Denominator, item.Text, item.FlatDenominator);
        if (num) *item.Value += *num;
        if (den) item.Second += *den;
        break;
    }
    case fkCount: item.Value = item.Value.value_or(0) + 1; break;
    case fkSum: {
        const auto x = EvalNumber(source, item.Compiled, item.Text, item.FlatCompiled);
        // A non-number adds 0 but still makes Value present, so a sum over accepted records is
        // written as 0 rather than left empty.
        item.Value = item.Value.value_or(0) + x.value_or(0);
        break;
    }
    case fkMax:
    case fkMin: {
        const auto x = EvalNumber(source, item.Compiled, item.Text, item.FlatCompiled);
        // Max and min ignore non-numbers, and the first number seeds the value.
        if (!x) break;
        if (!item.Value)
            item.Value = x;
        else
            item.Value = item.Kind == fkMax ? std::max(*item.Value, *x) : std::min(*item.Value, *x);
        break;
    }
    default: break;
    }
}

void TFxqCalcFactory::Run()
{
    PrepareFlat();
    for (const auto& pass : Passes) {
        // Sheet mode is switched off for each pass's walk and restored when the guard leaves
        // scope.
        api::TSwitchGuard sheetMode(api::CalcSwitches().SheetModeFlag, false);
        pass->Filter->ForEachMatch([&](api::TReport&) {
            ++Visited;
            // The flat path is tried on a record only if something was flattened and every table
            // it reads reaches that record's key.
            m_flatAtKey = !m_flat.Empty() && FlatTablesAtKey();
            m_flat.NextRecord();
            const auto& conditions = pass->Conditions;
            for (std::size_t c = 0; c < conditions.size(); ++c) {
                if (c + 1 < conditions.size()) Prefetch(conditions[c + 1].get());
                TFxqCondition& condition = *conditions[c];
                // A condition without a compiled form gates nothing; one that fails skips all of
                // its items for this record.
                if (condition.Compiled && !Holds(condition)) continue;
                const auto& items = condition.Items;
                for (std::size_t k = 0; k < items.size(); ++k) {
                    // Items are prefetched two ahead, so each one has time to arrive before its
                    // turn.
                    if (k + 2 < items.size()) Prefetch(items[k + 2]);
                    Accumulate(*items[k]);
                }
            }
        });
    }
    WriteResults();
}

void TFxqCalcFactory::WriteResults()
{
    for (const auto& item : Items) {
        std::optional<long double> value = item->Value;
        // An average divides by the count of numeric values: a sum of 10 over 4 values gives 2.5,
        // and a count of 0 leaves the cell empty.
        if (value && item->Kind == fkAverage)
            value = item->Second != 0 ? std::optional<long double>(*value / item->Second) : std::nullopt;
        if (value && item->Kind == fkPercent)
            value = std::fabs(item->Second) <= 1e-6L ? std::nullopt
                                                     : std::optional<long double>(*value * 100 / item->Second);
        api::TDataCell& cell = *item->Target;
        if (!value) {
            cell.SetValue("");
        } else {
            // Decimals are clamped to 0..9. With 2 decimals, 1.125 scales to 112.5, rounds half
            // away to 113 and is written as 1.13.
            const int decimals = std::clamp<int>(cell.Decimals, 0, 9);
            const long double scale = std::pow(10.0L, decimals);
            const long double rounded =
                static_cast<long double>(formula::RoundHalfAway(*value * scale)) / scale;
            cell.SetValue(lib::FormatNumberPlain(decimals, rounded));
        }
        // Every item's cell is saved, including those cleared to empty.
        cell.SaveValueToProps();
    }
}

void CalcReportFxqs(api::TReport& report)
{
    // A report without areas or without a task is left untouched.
    if (report.Fxqs.empty() || !report.Task) return;
    api::TTask& task = *report.Task;
    SetPeriodCaptionCells(report);
    // The rounding balance saved for this report and period no longer matches what the areas will hold;
    // the unit's own saved balance is no business of the areas.
    audit::balance::RemoveBalanceData(task, report);
    // A fresh factory per call means passes, conditions and failures are never shared between
    // reports.
    TFxqCalcFactory factory(task);
    factory.AddReport(report);
    factory.Run();
    // The report is marked changed even when no area produced a value.
    report.DefinitionChanged = 1;
    // Each failed formula text is reported once, after all cells have been written.
    for (const std::string& text : factory.Failed)
        ReportAnalysisError(texts::kAreaFormula1 + text + texts::kAreaEvalFailed);
}

}  // namespace qs::analysis
