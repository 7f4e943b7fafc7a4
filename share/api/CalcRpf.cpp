/*
 * Evaluates a compiled expression on the report through the formula evaluator; empty input returns
 * empty text without evaluating.
 */
#include "share/api/CalcRpf.h"

#include "share/api/FormulaServices.h"

namespace qs::api {

std::string TcalcRpf::EvaluateExpression(const std::string& compiled)
{
    if (compiled.empty()) return {};
    return EvaluateCompiled(*this, compiled);
}

}  // namespace qs::api
