// Conditions typed per field in a query mode (a value, an operator and a value, a wildcard pattern, an
// interval list, T or F, NULL) turned into formulas of the formula language.
#pragma once

#include <string>

namespace qs::api {
class TReport;
}

namespace qs::formula {

// The formula for a field's condition by the field's type letter (C, D, I, L, N); "" when there is no
// restriction or the formula does not compile on the report.
std::string QueryConditionFormula(api::TReport& report, const std::string& field,
                                  const std::string& condition, char typeLetter);

}  // namespace qs::formula
