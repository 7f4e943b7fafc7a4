// The units the user selected, as record numbers of the task's information table: those of the whole
// current period, or those selected in the unit list (the current unit when none is), optionally in key
// order. The task book and the analysis runs both read the selection through it.
#pragma once

#include <vector>

namespace qs::api {
class TTask;
}

namespace qs::workbook {

std::vector<int> SelectedUnitRecNos(api::TTask& task, bool allOfPeriod, bool sorted);

}  // namespace qs::workbook
