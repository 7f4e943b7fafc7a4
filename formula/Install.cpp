#include "formula/Install.h"

#include "formula/CalcContext.h"
#include "formula/CalcReport.h"
#include "formula/Compiler.h"
#include "formula/FormulaTools.h"
#include "formula/QueryCondition.h"
#include "platform/base/Seam.h"
#include "share/api/seams/FormulaSeam.h"

#include <memory>

namespace qs::formula {
namespace {

// The compiler, the formula tools, the calculating report and the text evaluator behind the model's
// formula seam. What is not built yet (calculation runs, parsed conditions) keeps the absent behaviour.
class TFormulaSeam : public api::TAbsentFormulaSeam {
public:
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
        return TCalcContext(report).Evaluate(compiled);
    }
    std::string EvalCompiledText(api::TReport& report, const std::string& compiled) override
    {
        return TCalcContext(report).EvalCompiledText(compiled);
    }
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
};

}  // namespace

void Install(App& app) { InstallSeam<api::IFormulaSeam>(app, std::make_unique<TFormulaSeam>()); }

}  // namespace qs::formula
