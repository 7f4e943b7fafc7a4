// The implementations of the tree calculator's operators and built-in functions. The meaning of each
// function is that of the text evaluator; here the tree's own reading of the arguments (typed values,
// ranges as one argument per cell) and the places where its results differ: division near zero and
// comparisons within 1e-4, 1-based SEARCH and REPLACE, WEEKDAY from Sunday, DATE checked against the
// calendar, FORMAT with octal and Chinese digits. The functions that need the task, the unit or the data
// tables are the providers' (Providers.h), asked first.
#pragma once

#include "formula/tree/Node.h"
#include "platform/base/Error.h"

#include <string>

namespace qs::formula::tree {

inline constexpr int kOperatorCount = 18;

// One entry of the operator table of the tree.
struct TOperatorinfo {
    const char* Symbol;
    int Index;
    char ResultType;
    int OperandCount;
};
// The operators in index order: "+" ... "^", then "func", "(" and ")".
const TOperatorinfo& OperatorInfo(int index);
// The index of an operator symbol; -1 for none.
int FindOperator(const std::string& symbol);

// An entry of a function table: the id and its implementation.
struct TFuncSlot {
    int id;
    TFuncImpl fn;
};

// Raised by the functions the tree does not calculate.
class ERR_FUNC_NOT_SURPORTED : public Exception {
public:
    explicit ERR_FUNC_NOT_SURPORTED(const std::string& name);
};

// Makes the result null: the slots without an implementation, and the functions whose result the tree
// leaves undefined (a null result rather than the value of an earlier evaluation).
void NullImpl(IValueProvider& provider, const TArguments& args, TValue& result);

// The implementation of operator index (0 to 14); nullptr for the others.
TFuncImpl OperatorImpl(int index);
// The tree's own implementation of function id; NullImpl for the ids it leaves to the providers or
// without one; nullptr outside 0 to 152.
TFuncImpl FindTreeFunction(int id);

// ROUND's decimal rounding of x to a whole number: halves and above away from zero, judged on the
// number's 15-digit text with a tolerance that grows with the magnitude.
long double DecimalRound(long double x);
// FORMAT: the number x by the format f; f itself when the format fails.
std::string FormatNumber(const std::string& f, long double x);

}  // namespace qs::formula::tree
