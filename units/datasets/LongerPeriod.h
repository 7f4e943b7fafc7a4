// Sending the data of a task with short report periods into a related task of the same structure with
// longer periods: the short periods that make up the long one are added up unit by unit and report by
// report, the first one with data replacing the unit's long-period values.
#pragma once

#include <string>

namespace qs::api {
class TTask;
}

namespace qs::units::datasets {

// Both tasks have the same number of reports and each report's table in the source fits the report at the
// same position in the destination.
bool SameTaskStructure(api::TTask& source, api::TTask& destination);

// Adds the short periods of source that make up dstPeriod into that period of destination (both with their
// report tables open), then recalculates every report of each unit written. Variable-length reports are
// not sent.
void MergeIntoLongerPeriod(api::TTask& source, api::TTask& destination, const std::string& dstPeriod);

// The main window's "发送到上级报表期" after the task was chosen: loads the task of that file, checks the
// period kinds ("报表期不兼容!") and the structures ("源任务和目的任务数据结构不相同!"), and sends the
// source's current period's long period. The loaded task is freed in every case.
void SendToLongerPeriod(api::TTask& source, const std::string& destinationFile);

}  // namespace qs::units::datasets
