// The summary along the unit tree: the data of a summary unit (BTYPE "9") for the task's current period
// become the totals of the units directly below it, read from the information table's records of the
// period (UPID names the upper unit). Fixed reports are added field by field over their auto-sum cells;
// the information report always takes part, other reports only when they are marked for summary.
// Variable-length tables and query lists are summed row by row in the way each one names (ListSummary.h).
#pragma once

#include <string>
#include <vector>

namespace qs::api {
class TReport;
class TTask;
}  // namespace qs::api

namespace qs::audit {

// Sums the summary unit userId of the current period. recursive: each lower summary unit is summed first,
// depth first; upward: afterwards every upper summary unit along the chain of upper units, creating the
// missing summary records of the chain from the unit list. Reports is the list to sum (the caller's list is
// not changed). Each summary unit written calculates every fixed report over its new sums, in task order,
// then the reports that read others once more, whole; each record takes its sums and its calculated cells
// in one write. Raises "报表户上下级关系循环..." when a unit is met twice, before anything is summed; an
// abort in the progress window ends the run silently at its next step. True when records of upper summary
// units were appended.
bool SumUnit(api::TTask& task, const std::vector<api::TReport*>& reports, const std::string& userId,
             bool recursive, bool upward);

// The task's reports that hold data (basic reports and variable-length tables), in task order.
std::vector<api::TReport*> DataReports(api::TTask& task);

// Creates, for the current period, the missing summary records of the summary units below unitId in the
// unit list that have a base unit reporting in the period, and of their upper summary units up to unitId.
// The codes appended, in order.
std::vector<std::string> PrepareLowerSummaryRecords(api::TTask& task, const std::string& unitId);

// Gives every information record of the current period with a blank UPID the upper unit unitId (the
// record of unitId itself excepted). The number of records changed.
int AttachOrphanRecords(api::TTask& task, const std::string& unitId);

// The summary confirmation: shows the question; false when the user cancels. The upper units are always
// summed too (upward is always true); recursive is the user's choice.
bool ShowSummaryNotice(const std::string& text, bool& upward, bool& recursive);

}  // namespace qs::audit
