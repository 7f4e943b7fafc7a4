#include "share/api/seams/FormulaSeam.h"

#include "platform/base/App.h"
#include "share/api/report/CalcSwitches.h"

namespace qs::api {

void InstallFormulaServices(TFormulaServices services)
{
    App::Instance().Install(std::make_unique<TFormulaServices>(std::move(services)));
}

const TFormulaServices* FormulaServices()
{
    return App::Exists() ? App::Instance().Find<TFormulaServices>() : nullptr;
}

std::string CompileFormula(TReport& report, const std::string& caption, const std::string& formula)
{
    const TFormulaServices* f = FormulaServices();
    return f && f->CompileFormula ? f->CompileFormula(report, caption, formula) : std::string();
}

std::string CompileFormulaSilent(TReport& report, const std::string& caption, const std::string& formula)
{
    TSwitchGuard quiet(CalcSwitches().FormulaErrorBoxFlag, false);
    return CompileFormula(report, caption, formula);
}

std::string CompileQueryCondition(TReport& report, const std::string& fieldName, const std::string& text,
                                  char typeLetter)
{
    const TFormulaServices* f = FormulaServices();
    return f && f->CompileQueryCondition ? f->CompileQueryCondition(report, fieldName, text, typeLetter)
                                         : std::string();
}

void BuildExpItemList(TReport& report, const std::string& compiled, lib::TExpItemList& items)
{
    if (const TFormulaServices* f = FormulaServices(); f && f->BuildExpItemList)
        f->BuildExpItemList(report, compiled, items);
}

std::string GetFormulaCellList(TReport& report, const std::string& formula)
{
    if (formula.empty()) return {};
    const TFormulaServices* f = FormulaServices();
    return f && f->GetFormulaCellList ? f->GetFormulaCellList(report, formula) : std::string();
}

std::string EvaluateCompiled(TReport& report, const std::string& compiled)
{
    const TFormulaServices* f = FormulaServices();
    return f && f->Evaluate ? f->Evaluate(report, compiled) : std::string();
}

std::string EvalCompiledText(TReport& report, const std::string& compiled)
{
    const TFormulaServices* f = FormulaServices();
    return f && f->EvalCompiledText ? f->EvalCompiledText(report, compiled) : std::string();
}

std::string EvalFormulaText(TReport& report, const std::string& formula)
{
    const std::string compiled = CompileFormulaSilent(report, "", formula);
    if (compiled.empty()) return {};
    std::string result = EvalCompiledText(report, compiled);
    if (result == "TRUE") return "T";
    if (result == "FALSE") return "F";
    return result;
}

std::string FormatCalcResult(TReport& report, char typeChar, int decimals, const std::string& value)
{
    const TFormulaServices* f = FormulaServices();
    return f && f->FormatCalcResult ? f->FormatCalcResult(report, typeChar, decimals, value) : value;
}

std::unique_ptr<ICompiledCondition> ParseCompiledCondition(TReport& report, const std::string& compiled)
{
    const TFormulaServices* f = FormulaServices();
    return f && f->ParseCondition ? f->ParseCondition(report, compiled) : nullptr;
}

std::vector<std::string> ExtractPrevPeriodRefs(const std::string& compiled)
{
    std::vector<std::string> refs;
    std::size_t pos = 0;
    while ((pos = compiled.find("\x01@-", pos)) != std::string::npos) {
        const std::size_t start = pos + 1;
        const std::size_t end = compiled.find('\x01', start);
        refs.push_back(compiled.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        pos = end;
    }
    return refs;
}

bool HasBracketOutsideQuotes(const std::string& formula)
{
    bool quoted = false;
    for (char c : formula) {
        if (c == '"')
            quoted = !quoted;
        else if (c == '[' && !quoted)
            return true;
    }
    return false;
}

}  // namespace qs::api
