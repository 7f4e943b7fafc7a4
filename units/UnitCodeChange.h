// Changing the code and the upper code of the task's current unit: the checks of the new codes against the
// unit list and the information table, and the change itself in the current tables and in the
// tax-authority tables that the unit's monitoring attribute names.
#pragma once

#include <string>

namespace qs::api {
class TTask;
}

namespace qs::units {

// The refusal of new codes for the current unit ("" when they may be used): a changed upper code must be a
// summary unit of the unit list unless it is the registered unit's code (or the unit becomes the
// registered unit under its registered upper code); a changed code must be free in the current period.
std::string CheckCurrentUnitCodes(api::TTask& task, const std::string& newCode, const std::string& newUpid);

// Gives the current unit the new codes in every period (or the current one) of the current tables and
// of the tax-authority tables its monitoring attribute names; the task's current unit follows.
void ChangeCurrentUnitCode(api::TTask& task, bool allPeriods, const std::string& newUpid,
                           const std::string& newCode);

}  // namespace qs::units
