/*
 * Recognises six-character bureau codes: plan-city codes are one of five city prefixes followed by
 * "00", and province codes end in "0000" or are plan-city codes.
 */
#include "units/BureauCode.h"

#include <array>

namespace qs::units {

namespace {
constexpr std::array<const char*, 5> kPlanCities = {"2102", "3702", "3302", "3502", "4403"};
}  // namespace

bool IsPlanCityBureauCode(std::string_view code)
{
    if (code.size() != 6 || code.substr(4) != "00") return false;
    for (const char* city : kPlanCities)
        if (code.substr(0, 4) == city) return true;
    return false;
}

bool IsProvinceBureauCode(std::string_view code)
{
    if (code.size() != 6 || code == "000000") return false;
    return code.substr(2) == "0000" || IsPlanCityBureauCode(code);
}

}  // namespace qs::units
