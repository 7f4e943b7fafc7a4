// Moving base units under another summary unit in the information table of one or several periods: the
// choices of the dialog "批量设置UpId", the check of the typed upper code, and the work itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qs::api {
class TTask;
}
namespace qs::lib {
class IProgress;
}

namespace qs::units {

struct TBatchSetUpIdInfo {
    std::string UpId;
    bool SelectedOnly = true;
    bool CurrentPeriodOnly = true;
    std::string Period1, Period2;  // the bounds of the period range, in either order
};

// "code,name" of every summary unit of the current period in key order; the table's tag and record are
// kept.
std::vector<std::string> SummaryUnitItems(api::TTask& task);
// The upper code of a typed item (the text up to its first ","); the refusal ("" when upid may be used):
// empty, or not a whole number of at most 18 digits with an optional sign.
std::string ReadUpId(const std::string& text, std::string& upid);
// The task's periods from one bound to the other inclusive, whatever their order; none when either is
// not a period of the task.
std::vector<std::string> PeriodsBetween(const api::TTask& task, const std::string& period1,
                                        const std::string& period2);

// Writes the upper code into the records of the chosen base units in the chosen periods (a unit without
// a record in a period is skipped there). selectedRecNos: the information table's records selected in the
// main window (used with SelectedOnly). The table's tag and record are restored, and the task's current
// unit is taken from the current record. Returns the number of records written.
int BatchSetUpId(api::TTask& task, const TBatchSetUpIdInfo& info,
                 const std::vector<std::int64_t>& selectedRecNos, lib::IProgress* progress);

}  // namespace qs::units
