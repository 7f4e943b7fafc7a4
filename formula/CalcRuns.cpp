// The calculation runs of a calculating report: its formula cells evaluated in the stored order, the rule
// that decides whether a cell is calculated now, the recalculation of what depends on a changed cell, and
// the reports that take values from a report.
#include "formula/CalcReport.h"

#include "formula/CalcContext.h"
#include "formula/CalcRunPlan.h"
#include "formula/FuncTable.h"
#include "lib/NumberText.h"
#include "lib/RtlText.h"
#include "lib/StrUtil.h"
#include "platform/base/App.h"
#include "platform/encoding/Gbk.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Undo.h"
#include "share/api/task/Task.h"

#include <algorithm>

namespace qs::formula {

namespace {

void SetCurrentCell(api::TDataCell* cell)
{
    if (App::Exists()) api::CalcSwitches().CurrentCell = cell;
}

bool IsSummaryUnitNow(api::TReport& report)
{
    if (!report.Task) return false;
    static const int isHz = FindFunction("ISHZ").Id;
    return TCalcContext(report).CallFunction(std::to_string(isHz), {}) == "TRUE";
}

// The cell's formula evaluated on its own report: by its pre-split items where it has them.
std::string EvaluateCell(api::TReport& fallback, api::TDataCell& cell)
{
    const std::string& compiled = cell.FormulaExp.Hz;
    if (compiled.empty()) return {};
    api::TReport* owner = cell.GetReport();
    TCalcContext context(owner ? *owner : fallback);
    return cell.ExpItems.empty() ? context.Evaluate(compiled)
                                 : context.EvaluateItems(cell.ExpItems, compiled[0]);
}

void CalcList(TcalcRpf& rpf, const TcalcRpf::TCalcList& list, bool onlyCrossReport, bool repaint)
{
    TCalcContext context(rpf);
    // In table mode the prepared steps calculate what they can; the rest, and any other mode, the loop.
    TCalcRunPlan* plan = nullptr;
    if (App::Exists() && !api::CalcSwitches().SheetModeFlag) {
        plan = &rpf.RunPlanOf(list);
        if (!plan->Holds(list)) plan->Prepare(list);
        if (!plan->Start(rpf, context)) plan = nullptr;
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        api::TDataCell* cell = list[i].second;
        // A name of the first list that names no cell has nothing to calculate.
        if (!cell) continue;
        if (plan && plan->Calc(rpf, context, i, onlyCrossReport)) continue;
        SetCurrentCell(cell);
        if (onlyCrossReport && cell->FormulaExp.Zz.find("->") == std::string::npos) continue;
        if (plan) plan->Moved();
        if (!rpf.CanCalcCell(*cell)) continue;
        // Evaluating the calculation condition ended the current cell's use; SELF reads it again.
        SetCurrentCell(cell);
        // The item's cell is the one its name found when the order was read: stored without a lookup.
        context.StoreCellResult(*cell, EvaluateCell(rpf, *cell), repaint);
    }
}

// The grid position of a cell text of this report; false for a text that names no cell of it.
bool CellOfReport(const api::TReport& report, const std::string& text, int& row, int& col)
{
    const api::TCell* cell = report.FindCell(text);
    return cell && cell->Report == &report && lib::ParseCellRef(text, row, col);
}

bool Within(int row, int col, int row1, int col1, int row2, int col2)
{
    return row1 <= row && row <= row2 && col1 <= col && col <= col2;
}

// Whether the position lies in one of the ranges of a comma-separated list, each of this report.
bool InRangeList(const api::TReport& report, const std::string& list, int row, int col)
{
    for (const std::string& range : lib::SplitStr(list, ",")) {
        const std::size_t colon = range.find(':');
        if (colon == std::string::npos) continue;
        int row1 = 0, col1 = 0, row2 = 0, col2 = 0;
        if (CellOfReport(report, lib::Trim(range.substr(0, colon)), row1, col1) &&
            CellOfReport(report, lib::Trim(range.substr(colon + 1)), row2, col2) &&
            Within(row, col, row1, col1, row2, col2))
            return true;
    }
    return false;
}

}  // namespace

bool TcalcRpf::CanCalcCell(const api::TDataCell& cell)
{
    if (IsBasicKind() && cell.IsAutoSum() && IsSummaryUnitNow(*this)) return false;
    return CalcConditionHolds(cell) && cell.FormulaExp.Hz != kSelfFormula;
}

bool TcalcRpf::CalcConditionHolds(const api::TDataCell& cell)
{
    if (!IsXxb() && Task && Task->ForbidenCalc && IsBasicKind() &&
        cell.FormulaExp.Zz.find("@-") == std::string::npos)
        return false;
    const std::string& condition = cell.ConditionExp.Hz;
    return condition.empty() || TCalcContext(*this).Evaluate(condition) == "TRUE";
}

void TcalcRpf::RecalcAfterChange(api::TDataCell& cell)
{
    if (IsPlanar()) {
        CalcFormulaCells(*this, true);
        CalcSequenceCells(*this, false, true);
        return;
    }
    if (cell.MainCell) RecalcDependents(cell.MainCell->GetName());
}

void TcalcRpf::RecalcDependents(const std::string& name)
{
    std::vector<const api::TDataCell*> chain;
    if (const api::TDataCell* changed = FindDataCell(name)) chain.push_back(changed);
    RecalcDependentsOf(name, chain);
}

void TcalcRpf::RecalcDependentsOf(const std::string& name, std::vector<const api::TDataCell*>& chain)
{
    const auto at = std::find_if(EvalSequence.begin(), EvalSequence.end(),
                                 [&](const auto& item) { return enc::SameText(item.first, name); });
    const std::size_t start =
        at == EvalSequence.end() ? 0 : static_cast<std::size_t>(at - EvalSequence.begin());
    TCalcContext context(*this);
    for (std::size_t i = start; i < EvalSequence.size(); ++i) {
        const auto& [itemName, cell] = EvalSequence[i];
        // A cell being recalculated further up would recalculate itself without end.
        if (!cell || std::find(chain.begin(), chain.end(), cell) != chain.end()) continue;
        if (!IsDependent(name, itemName)) continue;
        SetCurrentCell(cell);
        if (!CanCalcCell(*cell)) continue;
        SetCurrentCell(cell);
        const std::string result = context.Evaluate(cell->FormulaExp.Hz);
        if (result != "NULL") {
            if (cell->MainCell) api::UndoAddObject(cell->MainCell);
            context.StoreResultByName(itemName, result, true);
        }
        chain.push_back(cell);
        RecalcDependentsOf(itemName, chain);
        chain.pop_back();
    }
}

bool TcalcRpf::IsDependent(const std::string& name, const std::string& cellName) const
{
    const api::TDataCell* cell = FindDataCell(cellName);
    if (!cell || name.empty()) return false;
    const std::string& d = cell->FormulaExp.Hz;
    const std::string sep(1, kItemSeparator);
    if (d.find(sep + name + sep) != std::string::npos || d.starts_with(name + sep) || d.ends_with(sep + name))
        return true;
    int row = 0, col = 0;
    if (!lib::ParseCellRef(name, row, col)) return false;
    const bool rank = d.find(
                          "\x01"
                          "107\x01") != std::string::npos;
    for (std::size_t colon = d.find(':'); colon != std::string::npos; colon = d.find(':', colon + 1)) {
        const std::size_t before = d.rfind(kItemSeparator, colon);
        const std::size_t start = before == std::string::npos ? 0 : before + 1;
        const std::size_t end = std::min(d.find(kItemSeparator, colon), d.size());
        std::string first = d.substr(start, colon - start);
        std::string second = d.substr(colon + 1, end - colon - 1);
        if (rank) {
            // RANK's ranges may come as one quoted list.
            if (first.starts_with('"')) first.erase(0, 1);
            if (second.ends_with('"')) second.pop_back();
        }
        first = enc::AsciiUpper(first);
        second = enc::AsciiUpper(second);
        int row1 = 0, col1 = 0, row2 = 0, col2 = 0;
        if (CellOfReport(*this, first, row1, col1) && CellOfReport(*this, second, row2, col2) &&
            Within(row, col, row1, col1, row2, col2))
            return true;
        if (rank && InRangeList(*this, first + ":" + second, row, col)) return true;
    }
    return false;
}

void TcalcRpf::DeriveCalcSequence()
{
    // Depth first over what each formula cell reads, so that a cell follows the cells it reads; a cycle
    // is cut where the walk meets it again.
    std::vector<std::pair<std::string, api::TDataCell*>> cells;
    for (api::TDataCell* cell : FormulaCells)
        if (cell->MainCell) cells.emplace_back(cell->MainCell->GetName(), cell);
    std::vector<char> state(cells.size(), 0);  // 1 being visited, 2 placed
    auto visit = [&](auto& self, std::size_t i) -> void {
        state[i] = 1;
        for (std::size_t j = 0; j < cells.size(); ++j)
            if (j != i && state[j] == 0 && IsDependent(cells[j].first, cells[i].first)) self(self, j);
        state[i] = 2;
        EvalSequence.push_back(cells[i]);
    };
    for (std::size_t i = 0; i < cells.size(); ++i)
        if (state[i] == 0) visit(visit, i);
}

TCalcRunPlan& TcalcRpf::RunPlanOf(const TCalcList& list)
{
    std::shared_ptr<TCalcRunPlan>& plan = m_runPlans[&list == &CalcCellList ? 0 : 1];
    if (!plan) plan = std::make_shared<TCalcRunPlan>();
    return *plan;
}

void CalcFormulaCells(api::TReport& rpf, bool repaint)
{
    if (auto* calc = dynamic_cast<TcalcRpf*>(&rpf)) CalcList(*calc, calc->CalcCellList, false, repaint);
}

void CalcSequenceCells(api::TReport& rpf, bool onlyCrossReport, bool repaint)
{
    if (auto* calc = dynamic_cast<TcalcRpf*>(&rpf))
        CalcList(*calc, calc->EvalSequence, onlyCrossReport, repaint);
}

void RecalcReportCells(api::TReport& rpf, bool allTypes, bool repaint)
{
    auto* calc = dynamic_cast<TcalcRpf*>(&rpf);
    if (!calc) return;
    TCalcContext context(rpf);
    for (const TcalcRpf::TCalcList* list : {&calc->CalcCellList, &calc->EvalSequence})
        for (const auto& [name, cell] : *list) {
            if (!cell || cell->FormulaExp.Hz.empty()) continue;
            if (!allTypes && !cell->IsNumeric()) continue;
            if (cell->IsAutoSum()) continue;
            context.StoreCellResult(*cell, context.Evaluate(cell->FormulaExp.Hz), repaint);
        }
}

void CalcRelatedReports(api::TReport& report)
{
    if (!report.ValuesChanged) return;
    report.ValuesChanged = 0;
    for (const std::string& name : lib::SplitStr(report.RelationshipRps, " ")) {
        if (name.empty()) continue;
        api::TReport* related = report.ResolveReport(name);
        if (!related || related->Kind != api::rkBasic) continue;
        // The whole report in its order: its own cells that read the cells taking the new values (a
        // total, a rate) change with them.
        CalcFormulaCells(*related, true);
        CalcSequenceCells(*related, false, true);
    }
}

std::vector<std::string> CollectReferencedReports(api::TTask& task)
{
    std::vector<std::string> list;
    for (const auto* reports : {&task.Reports, &task.AnalysisReports})
        for (const api::TReportItem& item : *reports) {
            if (!item.Object || item.Object->IsPlanar()) continue;
            const std::string related = lib::Trim(item.Object->RelationshipRps);
            if (related.empty()) continue;
            for (const std::string& name : lib::SplitStr(related, " ")) {
                const auto same = [&](const std::string& listed) { return enc::SameText(listed, name); };
                if (name.empty() || std::any_of(list.begin(), list.end(), same)) continue;
                const api::TReport* found = task.FindReport(name);
                if (found && found->IsBasicKind()) list.push_back(name);
            }
        }
    return list;
}

}  // namespace qs::formula
