// Small services of the tools around the main window: loading a second task with its reports and
// periods (copying data between tasks), finding a registered task, counting a period's records, listing
// reports with their captions and walking their data cells.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qs::xbase {
class Table;
}

namespace qs::api {

class TDataCell;
class TReport;
class TTask;
struct TTaskEntry;

// Loads the task file of folder (which may already name "task.prj") without reports, then opens its
// reports and their data tables and loads its period list; the wait window's bar counts the reports.
void LoadTaskWithReports(TTask& task, const std::string& folder);

// The first entry of the task registry whose Guid and MainVersion equal the texts exactly.
bool FindRegisteredTask(std::string_view guid, std::string_view mainVersion, TTaskEntry& entry);

// The number of records whose key in the table's current order begins with the period: from the first,
// jumps of 1000 records while the record there still has the period, then one by one from the last jump.
int DbfCountBbqRecords(xbase::Table& data, const std::string& bbq);

// Kind 0 the report's caption, 1 its alias, any other its name; the name when the chosen text is blank;
// with withTask the task's caption and "--" in front.
void GetReportDisplayName(const TReport& report, int kind, bool withTask, std::string& text);
// Every report of the task's report list with its caption.
void ListReportsWithCaptions(const TTask& task, std::vector<std::pair<std::string, TReport*>>& strings);

// Calls proc for the data cell of every main cell of the grid that is not fixed, row by row (left to
// right) or column by column (top to bottom), then for every header cell that is not fixed.
using TDataCellProc = std::function<void(TDataCell& cell)>;
void ForEachDataCellByRows(TReport& report, const TDataCellProc& proc);
void ForEachDataCellByColumns(TReport& report, const TDataCellProc& proc);

}  // namespace qs::api
