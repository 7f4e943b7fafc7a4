// The built-in functions of the text evaluator, found by function id. Each reads its arguments from the
// argument text (NextArgument; a missing argument reads as ""), coerces them through the host and returns
// a value text (see Operands.h); a failure gives the error marker.
#pragma once

#include "formula/Operands.h"

#include <string>
#include <string_view>
#include <vector>

namespace qs::api {
class TReport;
class TTask;
class TDataCell;
}  // namespace qs::api

namespace qs::formula {

// What a built-in function needs of the evaluator that calls it: the coercions over the evaluating
// report, and the report, its task and the cell being calculated.
class IBuiltinHost : public IOperandResolver {
public:
    double Number(const std::string& operand) { return OperandNumber(*this, operand); }
    std::string Value(const std::string& operand) { return OperandValue(*this, operand); }
    std::string Bool(const std::string& operand) { return OperandBool(*this, operand); }

    // The evaluating report; its task may be nullptr.
    virtual api::TReport& Report() = 0;
    virtual api::TTask* Task() = 0;
    // The cell whose formula is being evaluated (SELF), nullptr outside a calculation run.
    virtual api::TDataCell* CurrentCell() = 0;
    // Evaluates a further compiled text on the same report (nested evaluation).
    virtual std::string Evaluate(const std::string& compiled) = 0;

    // ---- added for the functions on texts and on units, reports and tasks; each has a default for a
    // host without reports (constants only), which the evaluator overrides ----

    // The operands of the cells of a range (A1:B2, R->A1:B2), column by column and within a column row
    // by row; false when the range cannot be expanded (its report is unknown).
    virtual bool ExpandCellRange(const std::string& range, std::vector<std::string>& operands);
    // The audit trace is on (the cell being calculated is then not read as SELF).
    virtual bool AuditTracing() { return false; }
};

using TBuiltinFn = std::string (*)(IBuiltinHost& host, std::string_view arguments);

// The implementation of function id, nullptr when the id has none in this table.
TBuiltinFn FindBuiltin(int id);

}  // namespace qs::formula
