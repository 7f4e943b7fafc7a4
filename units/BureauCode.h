// Codes of tax bureaus: the provincial bureaus and the bureaus of the five cities with provincial-level
// planning status, which the registration editor and the submit checks treat apart.
#pragma once

#include <string_view>

namespace qs::units {

// A six-character code ending in "00" whose first four characters name one of the five cities.
bool IsPlanCityBureauCode(std::string_view code);
// A six-character code other than "000000" that ends in "0000" or is a plan-city code.
bool IsProvinceBureauCode(std::string_view code);

}  // namespace qs::units
