/*
 * Routes formula compiling, evaluation and result formatting through the installed formula seam,
 * and provides a fallback seam that compiles nothing. The free functions ask Seam<IFormulaSeam>()
 * for the seam. The closing notifications use FindSeam instead and do nothing when no seam is
 * installed. The fallback makes plain TcalcRpf reports, returns "" from compile and evaluate
 * calls, gives a cell's stored value and passes results through unformatted. ExtractPrevPeriodRefs
 * and HasBracketOutsideQuotes scan the text themselves, without the seam.
 */
#include "share/api/seams/FormulaSeam.h"

#include "platform/base/Seam.h"
#include "share/api/report/CalcRpf.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/DataCell.h"

namespace qs::api {

IFormulaSeam& IFormulaSeam::Absent()
{
    static TAbsentFormulaSeam absent;
    return absent;
}

std::unique_ptr<TReport> TAbsentFormulaSeam::MakeReport(TTask* task)
{
    // A report object exists even without the subsystem; it is a bare TcalcRpf.
    return std::make_unique<TcalcRpf>(task);
}
std::string TAbsentFormulaSeam::CompileFormula(TReport&, const std::string&, const std::string&)
{
    return {};
}
std::string TAbsentFormulaSeam::CompileQueryCondition(TReport&, const std::string&, const std::string&, char)
{
    return {};
}
void TAbsentFormulaSeam::BuildExpItemList(TReport&, const std::string&, lib::TExpItemList&) {}
std::string TAbsentFormulaSeam::GetFormulaCellList(TReport&, const std::string&) { return {}; }
std::string TAbsentFormulaSeam::Evaluate(TReport&, const std::string&) { return {}; }
std::string TAbsentFormulaSeam::EvalCompiledText(TReport&, const std::string&) { return {}; }
std::string TAbsentFormulaSeam::TotalRowValue(TReport&, TDataCell&) { return {}; }
// Without a formula engine, a cell's value is its stored value.
std::string TAbsentFormulaSeam::GetCellValue(TReport&, TDataCell& cell) { return cell.GetValue(); }
std::string TAbsentFormulaSeam::FormatCalcResult(TReport&, char, int, const std::string& value)
{
    return value;
}
void TAbsentFormulaSeam::CalcFormulaCells(TReport&, bool) {}
void TAbsentFormulaSeam::CalcSequenceCells(TReport&, bool, bool) {}
void TAbsentFormulaSeam::RecalcReportCells(TReport&, bool, bool) {}
void TAbsentFormulaSeam::CalcRelatedReports(TReport&) {}
std::vector<std::string> TAbsentFormulaSeam::CollectReferencedReports(TTask&) { return {}; }
std::unique_ptr<ICompiledCondition> TAbsentFormulaSeam::ParseCondition(TReport&, const std::string&)
{
    return nullptr;
}
void TAbsentFormulaSeam::InitReportFormulas(TReport&) {}

std::string CompileFormula(TReport& report, const std::string& caption, const std::string& formula)
{
    return Seam<IFormulaSeam>().CompileFormula(report, caption, formula);
}

std::string CompileFormulaSilent(TReport& report, const std::string& caption, const std::string& formula)
{
    // The guard sets CalcSwitches' FormulaErrorBoxFlag to false for the compile below.
    TSwitchGuard quiet(CalcSwitches().FormulaErrorBoxFlag, false);
    return CompileFormula(report, caption, formula);
}

std::string CompileQueryCondition(TReport& report, const std::string& fieldName, const std::string& text,
                                  char typeLetter)
{
    return Seam<IFormulaSeam>().CompileQueryCondition(report, fieldName, text, typeLetter);
}

void BuildExpItemList(TReport& report, const std::string& compiled, lib::TExpItemList& items)
{
    Seam<IFormulaSeam>().BuildExpItemList(report, compiled, items);
}

std::string GetFormulaCellList(TReport& report, const std::string& formula)
{
    // An empty formula gives "" without asking the seam.
    if (formula.empty()) return {};
    return Seam<IFormulaSeam>().GetFormulaCellList(report, formula);
}

std::string EvaluateCompiled(TReport& report, const std::string& compiled)
{
    return Seam<IFormulaSeam>().Evaluate(report, compiled);
}

std::string EvalCompiledText(TReport& report, const std::string& compiled)
{
    return Seam<IFormulaSeam>().EvalCompiledText(report, compiled);
}

std::string EvalFormulaText(TReport& report, const std::string& formula)
{
    // Compiles with an empty caption and the error box off. An empty compiled text, which is what
    // every compile under the fallback seam returns, gives "".
    const std::string compiled = CompileFormulaSilent(report, "", formula);
    if (compiled.empty()) return {};
    std::string result = EvalCompiledText(report, compiled);
    // Boolean results are shortened: "TRUE" becomes "T" and "FALSE" becomes "F". Every other
    // result passes through unchanged.
    if (result == "TRUE") return "T";
    if (result == "FALSE") return "F";
    return result;
}

std::string FormatCalcResult(TReport& report, char typeChar, int decimals, const std::string& value)
{
    return Seam<IFormulaSeam>().FormatCalcResult(report, typeChar, decimals, value);
}

void NotifyTaskClosing(const TTask& task) noexcept
{
    // Uses FindSeam rather than Seam, so with no formula seam installed nothing happens. An
    // exception thrown by the seam cannot leave this noexcept function; std::terminate is called.
    if (IFormulaSeam* seam = FindSeam<IFormulaSeam>()) seam->TaskClosing(task);
}

void NotifyReportClosing(const TReport& report) noexcept
{
    if (IFormulaSeam* seam = FindSeam<IFormulaSeam>()) seam->ReportClosing(report);
}

std::unique_ptr<ICompiledCondition> ParseCompiledCondition(TReport& report, const std::string& compiled)
{
    return Seam<IFormulaSeam>().ParseCondition(report, compiled);
}

std::vector<std::string> ExtractPrevPeriodRefs(const std::string& compiled)
{
    std::vector<std::string> refs;
    std::size_t pos = 0;
    // Each match starts at a "\x01@-" marker. The reference kept runs from '@' up to, but not
    // including, the next '\x01'. For example, "x\x01@-A1\x01y" gives "@-A1" (start 2, end 6).
    while ((pos = compiled.find("\x01@-", pos)) != std::string::npos) {
        const std::size_t start = pos + 1;
        const std::size_t end = compiled.find('\x01', start);
        refs.push_back(compiled.substr(start, end == std::string::npos ? std::string::npos : end - start));
        // Without a closing '\x01', the rest of the text is taken and the scan stops.
        if (end == std::string::npos) break;
        // Resumes at the closing '\x01', so that byte can also open the next marker. For example,
        // "\x01@-A\x01@-B\x01" yields "@-A" and "@-B".
        pos = end;
    }
    return refs;
}

bool HasBracketOutsideQuotes(const std::string& formula)
{
    bool quoted = false;
    for (char c : formula) {
        // Each '"' toggles quoting, with no escape handling. For example, "\"[\"" returns false
        // and "a[1]" returns true.
        if (c == '"')
            quoted = !quoted;
        else if (c == '[' && !quoted)
            return true;
    }
    return false;
}

}  // namespace qs::api
