// What the report model uses of the formula language: the compiler, the evaluators and the calculation
// runs. The formula subsystem installs these into the App at start. Without them nothing compiles (every
// compiled text is empty) and nothing evaluates (the result is "", which no condition takes as "TRUE"),
// so cells with conditions stay hidden and no value is calculated.
#pragma once

#include "lib/ExpItem.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qs::api {

class TDataCell;
class TReport;

// A compiled condition parsed once against its report's values and evaluated for each record (query
// conditions over the unit list).
class ICompiledCondition {
public:
    virtual ~ICompiledCondition() = default;
    // The condition's value as a Boolean for the report's current unit and period.
    virtual bool Evaluate() = 0;
};

struct TFormulaServices {
    // Compiles a report formula against the report; the first character of the result is the result type
    // letter. An invalid formula gives "" and, while the formula error box is on, is shown to the user.
    std::function<std::string(TReport& report, const std::string& caption, const std::string& formula)> CompileFormula;
    // Compiles a condition typed into a cell in a query mode; "" for an invalid one.
    std::function<std::string(TReport& report, const std::string& fieldName, const std::string& text, char typeLetter)>
        CompileQueryCondition;
    // Splits a compiled formula into expression items appended to items.
    std::function<void(TReport& report, const std::string& compiled, lib::TExpItemList& items)> BuildExpItemList;
    // The names of the cells a formula reads, each preceded by ",".
    std::function<std::string(TReport& report, const std::string& formula)> GetFormulaCellList;
    // Evaluates a compiled formula on the report: "NULL" by default, "TRUE"/"FALSE" for a logical result.
    std::function<std::string(TReport& report, const std::string& compiled)> Evaluate;
    // Evaluates and formats the result by its type (numbers with 8 decimals).
    std::function<std::string(TReport& report, const std::string& compiled)> EvalCompiledText;
    // Formats an evaluation result by its result type letter.
    std::function<std::string(TReport& report, char typeChar, int decimals, const std::string& value)> FormatCalcResult;
    // Evaluates the calculation list (or the evaluation sequence) of the report and stores the results.
    std::function<void(TReport& report, bool repaint)> CalcFormulaCells;
    std::function<void(TReport& report, bool onlyCrossReport, bool repaint)> CalcSequenceCells;
    // Parses a compiled text with the value provider of the report; nullptr for a text that is not a
    // compiled formula (tokens separated by the byte 1, the first the result type letter).
    std::function<std::unique_ptr<ICompiledCondition>(TReport& report, const std::string& compiled)> ParseCondition;
};

// Installs the services into the current App (the formula subsystem does at start).
void InstallFormulaServices(TFormulaServices services);
// The installed services, or nullptr.
const TFormulaServices* FormulaServices();

// The calls the model makes; each answers "" (or does nothing) while no formula language is installed.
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

// Every part of a compiled formula that begins with the byte 0x01 followed by "@-", up to the next 0x01
// (the references to earlier periods).
std::vector<std::string> ExtractPrevPeriodRefs(const std::string& compiled);
// Whether the formula holds "[" outside double-quoted texts (an audit expanding over a range).
bool HasBracketOutsideQuotes(const std::string& formula);

}  // namespace qs::api
