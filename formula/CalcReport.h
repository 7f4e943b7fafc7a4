// The formula language's calculating report: every report a task opens once the language is installed.
// It keeps the report's calculation order (the cells calculated first, then the evaluation sequence), read
// from the report's calculation-order text whenever its cell lists are rebuilt, and evaluates its
// formulas, display conditions and default values through the text evaluator.
#pragma once

#include "formula/Audit.h"
#include "share/api/report/CalcRpf.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qs::formula {

class TCalcRunPlan;

class TcalcRpf : public api::TcalcRpf {
public:
    explicit TcalcRpf(api::TTask* task) : api::TcalcRpf(task) {}

    // A name with its data cell (nullptr for a name of the first list that names no cell).
    using TCalcList = std::vector<std::pair<std::string, api::TDataCell*>>;

    std::string EvaluateExpression(const std::string& compiled) override;
    void ApplyDefaultValues(bool all) override;
    // Rebuilds the cell lists, switches sheet mode on and reads the calculation order again.
    void IndexCells() override;

    // Reads "names || names" into CalcCellList and EvalSequence; raises for a name of the evaluation
    // sequence that names no cell (the lists stay as far as they were filled). A report without an order
    // text calculates every formula cell in the evaluation sequence, each after the cells it reads.
    void LoadCalcSequence();

    // ---- calculation runs (CalcRuns.cpp) ----
    // After the user set a cell: a variable-length report calculates whole, others their dependents.
    void RecalcAfterChange(api::TDataCell& cell) override;
    bool IsCellCalculable(const api::TDataCell& cell) override { return CanCalcCell(cell); }
    bool IsCellEnabled(const api::TDataCell& cell) override { return CalcConditionHolds(cell); }
    // Whether a run calculates the cell now: not an auto-sum number of a basic report while the unit is a
    // summary unit, not a cell whose formula is SELF(), and only when its calculation condition holds.
    bool CanCalcCell(const api::TDataCell& cell);
    // The cell's calculation condition holds; with the task's "forbidencalc" a basic report (but the
    // information report) calculates only formulas that read earlier periods.
    bool CalcConditionHolds(const api::TDataCell& cell);
    // Recalculates the cells of the evaluation sequence that depend on the cell name, from its place in
    // the sequence on, and their dependents in turn; a cell already being recalculated further up (one
    // that depends on itself, directly or through a range) is not entered again.
    void RecalcDependents(const std::string& name);
    // The compiled formula of the cell cellName reads the cell name: as an item, or inside a range
    // (also the quoted range list of RANK). A text search on the compiled formula, without parsing.
    bool IsDependent(const std::string& name, const std::string& cellName) const;

    TCalcList CalcCellList;
    TCalcList EvalSequence;
    // A variable-length report's current row as its open grid has it: the row's record number, -1 for
    // none or a row not stored yet. The list formulas read it in sheet mode.
    int CurrentRowRecNo = -1;
    // The prepared form of CalcCellList or EvalSequence for runs in table mode (CalcRunPlan.h).
    TCalcRunPlan& RunPlanOf(const TCalcList& list);

    // ---- the audit (formula/Audit.h: TAuditor on this report) ----
    std::string Audit(const TAuditScope& scope, TAuditResultList* results, std::vector<std::string>* codes)
    {
        return TAuditor(*this).Audit(scope, results, codes);
    }
    bool ItemsPass(const lib::TExpItemList& items) { return TAuditor(*this).ItemsPass(items); }
    bool FormulaPasses(const std::string& compiled) { return TAuditor(*this).FormulaPasses(compiled); }
    bool CollectEmptyCells(std::vector<std::string>& list) { return TAuditor(*this).CollectEmptyCells(list); }
    bool TraceAuditItem(int index, const std::string& formula)
    {
        return TAuditor(*this).TraceAuditItem(index, formula);
    }
    void MarkAuditCells(bool mark, int kind) { TAuditor(*this).MarkAuditCells(mark, kind); }
    TAuditSides EvalAuditSides(const std::string& formula) { return TAuditor(*this).EvalAuditSides(formula); }
    std::string FormulaWithValues(const std::string& formula, const std::string& compiled)
    {
        return TAuditor(*this).FormulaWithValues(formula, compiled);
    }
    bool CheckUseridAudit(const std::string& formula, const std::string& id, const std::string& upId)
    {
        return TAuditor(*this).CheckUseridAudit(formula, id, upId);
    }

private:
    std::shared_ptr<TCalcRunPlan> m_runPlans[2];
    void RecalcDependentsOf(const std::string& name, std::vector<const api::TDataCell*>& chain);
    void DeriveCalcSequence();
};

// The runs over a report's calculation order (nothing for a report that is not a calculating report of
// the formula language). Each sets the current cell, evaluates the cell's formula (its pre-split items
// where it has them) and stores the result in the current mode; a failing formula stores the error
// marker and the run goes on. A full calculation is CalcFormulaCells, then CalcSequenceCells without
// onlyCrossReport.
void CalcFormulaCells(api::TReport& rpf, bool repaint);
// With onlyCrossReport only the cells whose written formula reads another report ("->").
void CalcSequenceCells(api::TReport& rpf, bool onlyCrossReport, bool repaint);
// Both lists by compiled text, without the calculation rule: numbers only unless allTypes; auto-sum
// numbers never.
void RecalcReportCells(api::TReport& rpf, bool allTypes, bool repaint);
// When the report's values changed since the last such run: the basic reports of its related-report list
// calculate whole (their formula cells, then their whole sequence).
void CalcRelatedReports(api::TReport& report);
// The distinct names the task's reports (not the variable-length ones) give in their related-report
// lists, of reports that exist and are of a basic kind.
std::vector<std::string> CollectReferencedReports(api::TTask& task);

}  // namespace qs::formula
