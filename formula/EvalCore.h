// What the evaluator's two readings of pre-split items (item by item, and the number path) share.
#pragma once

#include "formula/Operands.h"

#include <string>

namespace qs::formula {

// The item codes of the six comparisons ("=", "N", "<", "G", ">", "L").
bool IsComparison(char op);
// Two known numbers compared as their texts would be: "=" within 0.00001, "<" within 0.000001, ">"
// exactly.
bool CompareNumbers(char op, double l, double r);
// The last value converted by the result type letter; items: the pre-split items' conversion (no "0" for
// an empty number, no value for a memo).
std::string FinalValue(IOperandResolver& resolver, char type, std::string v, bool items);

}  // namespace qs::formula
