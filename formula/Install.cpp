#include "formula/Install.h"

#include "formula/Compiler.h"
#include "formula/FormulaTools.h"
#include "formula/QueryCondition.h"
#include "platform/base/App.h"
#include "share/api/seams/FormulaSeam.h"

namespace qs::formula {

void Install(App& app)
{
    api::TFormulaServices services;
    services.CompileFormula = [](api::TReport& report, const std::string& caption, const std::string& formula) {
        return formula::CompileFormula(report, caption, formula);
    };
    services.CompileQueryCondition = [](api::TReport& report, const std::string& field,
                                        const std::string& text, char typeLetter) {
        return QueryConditionFormula(report, field, text, typeLetter);
    };
    services.GetFormulaCellList = [](api::TReport& report, const std::string& formula) {
        return formula::GetFormulaCellList(report, formula);
    };
    app.Install(std::make_unique<api::TFormulaServices>(std::move(services)));
}

}  // namespace qs::formula
