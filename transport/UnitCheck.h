// The check before all units of a summary installation are uploaded: the current period must hold exactly
// the units of the task's unit list, so that the server gets every lower unit's data.
#pragma once

namespace qs::api {
class TTask;
}

namespace qs::transport {

// Only for a task registered as a summary unit whose option "TaskOption.IsSubmitAllInBbhList" is on;
// otherwise nothing happens. Raises when the period's units and the unit list differ in number, or naming
// the first unit of the list (in the list's order) that the period lacks. The information table's tag and
// record are restored; the unit list is reloaded with all its units.
void CheckUnitsBeforeUpload(api::TTask& task);

}  // namespace qs::transport
