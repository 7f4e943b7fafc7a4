#include "formula/Install.h"

#include "formula/Compiler.h"
#include "formula/FormulaTools.h"
#include "formula/QueryCondition.h"
#include "platform/base/Seam.h"
#include "share/api/seams/FormulaSeam.h"

#include <memory>

namespace qs::formula {
namespace {

// The compiler and the formula tools behind the model's formula seam. What is not built yet (evaluation,
// expression items, result formatting, calculation runs, parsed conditions) and the report factory keep
// the absent behaviour.
class TFormulaSeam : public api::TAbsentFormulaSeam {
public:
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
