/*
 * Implements the model's formula seam by forwarding each call to one of several parts: the
 * compiler, the formula tools, the calculating report's runs, a per-call TCalcContext, or the tree
 * calculator. Install registers this seam in the App. Compiled conditions become TTreeCondition
 * objects, which hold the parsed tree together with their report's value provider. Closing a task
 * or a report tells the provider registry to drop what it holds for it. Install also supplies an
 * audit seam built on this evaluation when none is installed yet.
 */
#include "formula/Install.h"

#include "formula/AuditSeam.h"
#include "formula/CalcContext.h"
#include "formula/CalcReport.h"
#include "formula/Compiler.h"
#include "formula/FormulaTools.h"
#include "formula/QueryCondition.h"
#include "formula/RowValues.h"
#include "formula/tree/Parser.h"
#include "formula/tree/Providers.h"
#include "lib/RtlText.h"
#include "platform/base/Seam.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/DataCell.h"
#include "share/api/seams/AuditSeam.h"
#include "share/api/seams/FormulaSeam.h"

#include <memory>

namespace qs::formula {
namespace {

// A condition parsed into a tree with its report's value provider and evaluated for each unit.
class TTreeCondition : public api::ICompiledCondition {
public:
    // The shared_ptr keeps the provider alive for as long as the condition lives. The parsed tree
    // is owned outright.
    TTreeCondition(std::shared_ptr<tree::IValueProvider> provider, std::unique_ptr<tree::TNode> root)
        : m_calculator(tree::GetExpCalculator()), m_provider(std::move(provider)), m_root(std::move(root))
    {
    }
    // A filter evaluates once per record: the calculator is found once, not looked up in the App each time.
    bool Evaluate() override
    {
        const TValue* value = m_calculator.Calc(*m_provider, m_root.get());
        // A failed calculation (null) counts as false, as does any value whose AsBoolean is false.
        return value && value->AsBoolean();
    }

private:
    tree::TExpCalculator& m_calculator;
    std::shared_ptr<tree::IValueProvider> m_provider;
    std::unique_ptr<tree::TNode> m_root;
};

// The compiler, the formula tools, the calculating report with its calculation runs, the text evaluator
// and the tree calculator behind the model's formula seam.
class TFormulaSeam : public api::TAbsentFormulaSeam {
public:
    // Reports made through the seam are TcalcRpf, the calculating report, bound to the given task.
    std::unique_ptr<api::TReport> MakeReport(api::TTask* task) override
    {
        return std::make_unique<TcalcRpf>(task);
    }
    void BuildExpItemList(api::TReport& report, const std::string& compiled, lib::TExpItemList& items) override
    {
        formula::BuildExpItemList(report, compiled, items);
    }
    std::string Evaluate(api::TReport& report, const std::string& compiled) override
    {
        // Each evaluation builds a fresh TCalcContext on the report, so no evaluation state
        // carries over from one seam call to the next.
        return TCalcContext(report).Evaluate(compiled);
    }
    std::string EvalCompiledText(api::TReport& report, const std::string& compiled) override
    {
        return TCalcContext(report).EvalCompiledText(compiled);
    }
    std::string TotalRowValue(api::TReport& report, api::TDataCell& cell) override
    {
        TCalcContext host(report);
        return formula::TotalRowValue(host, cell);
    }
    std::string GetCellValue(api::TReport& report, api::TDataCell& cell) override
    {
        return TCalcContext(report).GetCellValue(cell);
    }
    // The report is not used: the result depends only on the type letter, the decimals and the
    // value text.
    std::string FormatCalcResult(api::TReport&, char typeChar, int decimals, const std::string& value) override
    {
        return formula::FormatCalcResult(typeChar, decimals, value);
    }
    std::string CompileFormula(api::TReport& report, const std::string& caption,
                               const std::string& formula) override
    {
        return formula::CompileFormula(report, caption, formula);
    }
    std::string CompileQueryCondition(api::TReport& report, const std::string& fieldName,
                                      const std::string& text, char typeLetter) override
    {
        return QueryConditionFormula(report, fieldName, text, typeLetter);
    }
    std::string GetFormulaCellList(api::TReport& report, const std::string& formula) override
    {
        return formula::GetFormulaCellList(report, formula);
    }
    std::unique_ptr<api::ICompiledCondition> ParseCondition(api::TReport& report,
                                                            const std::string& compiled) override
    {
        // The provider comes from the registry for this report. The same provider parses the text
        // here and, through TTreeCondition, evaluates it later.
        std::shared_ptr<tree::IValueProvider> provider = tree::GetRpfExpValueProviders().GetProvider(report);
        std::unique_ptr<tree::TNode> root = tree::GetExpCalculator().Parse(*provider, compiled);
        // A compiled text the calculator cannot parse gives no condition (nullptr), rather than a
        // condition that always fails.
        if (!root) return nullptr;
        return std::make_unique<TTreeCondition>(std::move(provider), std::move(root));
    }
    void TaskClosing(const api::TTask& task) noexcept override
    {
        // When FindRpfExpValueProviders gives null there is nothing to forget, and the call does
        // nothing.
        if (tree::TRpfExpValueProviders* providers = tree::FindRpfExpValueProviders())
            providers->ForgetTask(&task);
    }
    void ReportClosing(const api::TReport& report) noexcept override
    {
        if (tree::TRpfExpValueProviders* providers = tree::FindRpfExpValueProviders())
            providers->ForgetReport(&report);
    }
    void CalcFormulaCells(api::TReport& report, bool repaint) override
    {
        formula::CalcFormulaCells(report, repaint);
    }
    void CalcSequenceCells(api::TReport& report, bool onlyCrossReport, bool repaint) override
    {
        formula::CalcSequenceCells(report, onlyCrossReport, repaint);
    }
    void RecalcReportCells(api::TReport& report, bool allTypes, bool repaint) override
    {
        formula::RecalcReportCells(report, allTypes, repaint);
    }
    void CalcRelatedReports(api::TReport& report) override { formula::CalcRelatedReports(report); }
    std::vector<std::string> CollectReferencedReports(api::TTask& task) override
    {
        return formula::CollectReferencedReports(task);
    }
    // A formula stored only as written (no compiled half) is compiled once its task has opened every
    // report, so that it calculates; then the report's cells take their expression items.
    void InitReportFormulas(api::TReport& report) override
    {
        bool compiled = false;
        {
            // Error boxes are off only inside this block, so compiling many stored formulas does
            // not raise a box for each failure. The guard's scope ends before IndexCells and
            // CompileCells run.
            api::TSwitchGuard quiet(api::CalcSwitches().FormulaErrorBoxFlag, false);
            for (api::TDataCell* cell : report.DataCells) {
                lib::TExp& exp = cell->FormulaExp;
                // Two kinds of cell are skipped: those that already have compiled text (Hz), and
                // those whose written text (Zz) is blank.
                if (!exp.Hz.empty() || lib::Trim(exp.Zz).empty()) continue;
                exp.Hz = formula::CompileFormula(report, "", exp.Zz);
                compiled = compiled || !exp.Hz.empty();
            }
        }
        // Cells are reindexed only when at least one formula compiled to non-empty text.
        // CompileCells runs in every case, so the cells always take their expression items.
        if (compiled) report.IndexCells();
        report.CompileCells();
    }
};

}  // namespace

void Install(App& app)
{
    // The formula seam is installed first. The audit seam is added after it only when
    // SeamInstalled reports none, so an audit seam installed earlier is kept.
    InstallSeam<api::IFormulaSeam>(app, std::make_unique<TFormulaSeam>());
    // The audit through this evaluation until an audit subsystem installs its own.
    if (!SeamInstalled<api::IAuditSeam>()) InstallSeam<api::IAuditSeam>(app, MakeAuditSeam());
}

}  // namespace qs::formula
