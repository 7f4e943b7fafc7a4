// What the report model uses of the formula language (subsystem 3): the report a task opens, the compiler,
// the evaluators and the calculation runs. Without it nothing compiles (every compiled text is empty) and
// nothing evaluates (the result is "", which no condition takes as "TRUE"), so cells with conditions stay
// hidden and no value is calculated.
#pragma once

#include "lib/ExpItem.h"

#include <memory>
#include <string>
#include <vector>

namespace qs::api {

class TDataCell;
class TReport;
class TTask;

// A compiled condition parsed once against its report's values and evaluated for each record (query
// conditions over the unit list).
class ICompiledCondition {
public:
    virtual ~ICompiledCondition() = default;
    // The condition's value as a Boolean for the report's current unit and period.
    virtual bool Evaluate() = 0;
};

// The formula language. Every report a task opens is made here, so that the language's calculating report
// (dependent cells, cell conditions, default values) is the one that opens.
class IFormulaSeam {
public:
    virtual ~IFormulaSeam() = default;
    static IFormulaSeam& Absent();

    // A new report of the task (the task may be nullptr).
    virtual std::unique_ptr<TReport> MakeReport(TTask* task) = 0;
    // Compiles a report formula against the report; the first character of the result is the result type
    // letter. An invalid formula gives "" and, while the formula error box is on, is shown to the user.
    virtual std::string CompileFormula(TReport& report, const std::string& caption,
                                       const std::string& formula) = 0;
    // Compiles a condition typed into a cell in a query mode; "" for an invalid one.
    virtual std::string CompileQueryCondition(TReport& report, const std::string& fieldName,
                                              const std::string& text, char typeLetter) = 0;
    // Splits a compiled formula into expression items appended to items.
    virtual void BuildExpItemList(TReport& report, const std::string& compiled, lib::TExpItemList& items) = 0;
    // The names of the cells a formula reads, each preceded by ",".
    virtual std::string GetFormulaCellList(TReport& report, const std::string& formula) = 0;
    // Evaluates a compiled formula on the report: "NULL" by default, "TRUE"/"FALSE" for a logical result.
    virtual std::string Evaluate(TReport& report, const std::string& compiled) = 0;
    // Evaluates and formats the result by its type (numbers with 8 decimals).
    virtual std::string EvalCompiledText(TReport& report, const std::string& compiled) = 0;
    // The text of a variable-length report's total row in the data cell's column; '' when there is none.
    virtual std::string TotalRowValue(TReport& report, TDataCell& cell) = 0;
    // The stored value of a data cell of the report as formulas read it: in sheet mode what the sheet
    // holds; in table mode the cell's field in the report's record of the information report's current
    // key ('' when the report has no such record).
    virtual std::string GetCellValue(TReport& report, TDataCell& cell) = 0;
    // Formats an evaluation result by its result type letter.
    virtual std::string FormatCalcResult(TReport& report, char typeChar, int decimals,
                                         const std::string& value) = 0;
    // Evaluates the calculation list (or the evaluation sequence) of the report and stores the results.
    virtual void CalcFormulaCells(TReport& report, bool repaint) = 0;
    virtual void CalcSequenceCells(TReport& report, bool onlyCrossReport, bool repaint) = 0;
    // Both lists by compiled text without the calculation rule (numbers only unless allTypes), as after
    // summaries and imports.
    virtual void RecalcReportCells(TReport& report, bool allTypes, bool repaint) = 0;
    // When the report's values changed since the last such run, the reports of its related-report list
    // calculate whole (their formula cells, then their whole sequence).
    virtual void CalcRelatedReports(TReport& report) = 0;
    // The distinct basic reports that the task's reports name in their related-report lists.
    virtual std::vector<std::string> CollectReferencedReports(TTask& task) = 0;
    // Parses a compiled text with the value provider of the report; nullptr for a text that is not a
    // compiled formula (tokens separated by the byte 1, the first the result type letter).
    virtual std::unique_ptr<ICompiledCondition> ParseCondition(TReport& report, const std::string& compiled) = 0;
    // Prepares the report's formulas when its task opens it (compiles them and builds its calculation
    // order).
    virtual void InitReportFormulas(TReport& report) = 0;
    // A task or a report is going: what the language keeps of it (value providers) is forgotten, so that
    // nothing reads it afterwards.
    virtual void TaskClosing(const TTask& task) noexcept = 0;
    virtual void ReportClosing(const TReport& report) noexcept = 0;
};

// No formula language: nothing compiles and nothing evaluates.
class TAbsentFormulaSeam : public IFormulaSeam {
public:
    std::unique_ptr<TReport> MakeReport(TTask* task) override;  // the plain calculating report, TcalcRpf
    std::string CompileFormula(TReport&, const std::string&, const std::string&) override;               // ""
    std::string CompileQueryCondition(TReport&, const std::string&, const std::string&, char) override;  // ""
    void BuildExpItemList(TReport&, const std::string&, lib::TExpItemList&) override;  // no items
    std::string GetFormulaCellList(TReport&, const std::string&) override;             // ""
    std::string Evaluate(TReport&, const std::string&) override;                       // ""
    std::string EvalCompiledText(TReport&, const std::string&) override;               // ""
    std::string TotalRowValue(TReport&, TDataCell&) override;                          // ""
    std::string GetCellValue(TReport&, TDataCell& cell) override;  // the value the cell holds, GetValue
    std::string FormatCalcResult(TReport&, char, int, const std::string& value) override;  // value as it is
    void CalcFormulaCells(TReport&, bool) override;                                        // nothing
    void CalcSequenceCells(TReport&, bool, bool) override;                                 // nothing
    void RecalcReportCells(TReport&, bool, bool) override;                                 // nothing
    void CalcRelatedReports(TReport&) override;                                            // nothing
    std::vector<std::string> CollectReferencedReports(TTask&) override;                    // none
    std::unique_ptr<ICompiledCondition> ParseCondition(TReport&, const std::string&) override;  // nullptr
    void InitReportFormulas(TReport&) override;                                                 // nothing
    void TaskClosing(const TTask&) noexcept override {}                                         // nothing
    void ReportClosing(const TReport&) noexcept override {}                                     // nothing
};

// The calls the model makes, over Seam<IFormulaSeam>().
std::string CompileFormula(TReport& report, const std::string& caption, const std::string& formula);
// CompileFormula with the formula error box off for the call (restored also when it raises).
std::string CompileFormulaSilent(TReport& report, const std::string& caption, const std::string& formula);
std::string CompileQueryCondition(TReport& report, const std::string& fieldName, const std::string& text,
                                  char typeLetter);
void BuildExpItemList(TReport& report, const std::string& compiled, lib::TExpItemList& items);
std::string GetFormulaCellList(TReport& report, const std::string& formula);
std::string EvaluateCompiled(TReport& report, const std::string& compiled);
std::string EvalCompiledText(TReport& report, const std::string& compiled);
// Compiles silently and evaluates; a logical result is "T" or "F"; "" for a formula that does not compile.
std::string EvalFormulaText(TReport& report, const std::string& formula);
std::string FormatCalcResult(TReport& report, char typeChar, int decimals, const std::string& value);
// nullptr for a text that is not a compiled formula, and while no formula language is installed.
std::unique_ptr<ICompiledCondition> ParseCompiledCondition(TReport& report, const std::string& compiled);

// Tell the installed formula language that a task or a report is going (nothing without an App or a
// language).
void NotifyTaskClosing(const TTask& task) noexcept;
void NotifyReportClosing(const TReport& report) noexcept;

// Every part of a compiled formula that begins with the byte 0x01 followed by "@-", up to the next 0x01
// (the references to earlier periods).
std::vector<std::string> ExtractPrevPeriodRefs(const std::string& compiled);
// Whether the formula holds "[" outside double-quoted texts (an audit expanding over a range).
bool HasBracketOutsideQuotes(const std::string& formula);

}  // namespace qs::api
