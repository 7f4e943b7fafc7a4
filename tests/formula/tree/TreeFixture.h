// The formula test task with the tree calculator: formulas compiled on report R and parsed with R's value
// provider, in sheet mode (the cells' own values).
#pragma once

#include "formula/Compiler.h"
#include "formula/Install.h"
#include "formula/tree/Parser.h"
#include "formula/tree/Providers.h"
#include "lib/DateUtils.h"
#include "lib/NumberText.h"
#include "share/api/report/CalcSwitches.h"
#include "tests/formula/FormulaFixture.h"

namespace qs::formula::tree {

// A value as the tests write it: NULL, T/F, the general number text, #y-m-d# or the text.
inline std::string Shown(const TValue* v)
{
    if (!v) return "none";
    if (v->IsNull()) return "NULL";
    switch (v->DataType()) {
    case 'L': return v->AsBoolean() ? "T" : "F";
    case 'I':
    case 'N': return lib::FloatToStrGeneral(v->Number());
    case 'D': return v->AsString();
    default: return v->Text();
    }
}

class TreeTask : public test::FormulaTask {
protected:
    void SetUp() override
    {
        FormulaTask::SetUp();
        Install(app);
        api::CalcSwitches().SheetModeFlag = true;
    }

    std::shared_ptr<IValueProvider> Provider() { return GetRpfExpValueProviders().GetProvider(r); }
    std::string Compiled(const std::string& formula)
    {
        const std::string compiled = formula::CompileFormulaSilent(r, "", formula);
        EXPECT_FALSE(compiled.empty()) << formula;
        return compiled;
    }
    std::unique_ptr<TNode> Parsed(const std::string& formula)
    {
        return GetExpCalculator().Parse(*Provider(), Compiled(formula));
    }
    std::string Calc(const std::string& formula)
    {
        std::unique_ptr<TNode> root = Parsed(formula);
        return Shown(GetExpCalculator().Calc(*Provider(), root.get()));
    }
    void Set(const std::string& cell, const std::string& value) { r.FindDataCell(cell)->SetValue(value); }
};

}  // namespace qs::formula::tree
