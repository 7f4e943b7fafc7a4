/*
 * Lets a calculation report evaluate compiled expressions through the formula seam and test a data
 * cell against its data range.
 */
#include "share/api/report/CalcRpf.h"

#include "share/api/report/DataCell.h"
#include "share/api/seams/FormulaSeam.h"

namespace qs::api {

std::string TcalcRpf::EvaluateExpression(const std::string& compiled)
{
    // An empty compiled expression yields an empty result without calling the evaluator.
    if (compiled.empty()) return {};
    return EvaluateCompiled(*this, compiled);
}

bool TcalcRpf::IsOutOfDataRange(TDataCell& cell) { return !cell.CheckDataRange(); }

}  // namespace qs::api
