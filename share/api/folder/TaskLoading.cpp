/*
 * Services for tools that work on a second task. A task is loaded with its reports, tables and
 * periods; registry entries are found by GUID and version; and a period's records are counted by
 * jumping through a table whose current order starts with the period key. Reports get display
 * names, and their data cells are walked by rows or columns. DbfCountBbqRecords relies on SeekKey
 * placing the table on the period's first record.
 */
#include "share/api/folder/TaskLoading.h"

#include "lib/StrUtil.h"
#include "lib/WaitWindow.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "platform/xbase/Table.h"
#include "share/api/Texts.h"
#include "share/api/folder/TaskRegMgr.h"
#include "share/api/report/Cell.h"
#include "share/api/report/Report.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/Task.h"

namespace qs::api {

void LoadTaskWithReports(TTask& task, const std::string& folder)
{
    std::string file = folder;
    // The suffixes are nine characters long. A path already ending in "task.prj" after either
    // separator is kept, and anything else is treated as the folder.
    if (!enc::SameText(lib::RightStr(file, 9), "\\task.prj") &&
        !enc::SameText(lib::RightStr(file, 9), "/task.prj"))
        file = fs::Resolve(file + "/", texts::kTaskFileName);
    task.LoadTaskFileOnly(file);
    // The wait window's maximum is set to the number of reports before they are opened.
    if (lib::IWaitWindow* wait = lib::VisibleWaitForm()) wait->SetMax(static_cast<int>(task.Reports.size()));
    task.OpenReports(task.Reports);
    task.OpenReportTables(task.Reports);
    // The period list is loaded last, after the reports' tables are open.
    task.LoadBbqList();
}

bool FindRegisteredTask(std::string_view guid, std::string_view mainVersion, TTaskEntry& entry)
{
    return GetRpTaskRegMgr().FindTask(guid, mainVersion, &entry);
}

int DbfCountBbqRecords(xbase::Table& data, const std::string& bbq)
{
    constexpr int kJump = 1000;
    const std::string period = PadBbq(bbq);
    // Returns 0 when no record has the period.
    if (!SeekKey(data, period)) return 0;
    auto onPeriod = [&] { return !data.Eof() && PadBbq(RecGetBbq(data)) == period; };
    int count = 1;
    std::int64_t lastJump = data.RecNo();
    // Worked example with 2500 records from r: jumps reach r+1000 (count 1001) and r+2000 (2001),
    // then r+3000 is off the period. The table goes back to r+2000, and the 499 following keys
    // bring the count to 2500.
    while (data.Skip(kJump) == xbase::code::kSuccess && onPeriod()) {
        count += kJump;
        lastJump = data.RecNo();
    }
    DbfGoRecord(data, lastJump);
    while (SeekNextKey(data, period)) ++count;
    return count;
}

void GetReportDisplayName(const TReport& report, int kind, bool withTask, std::string& text)
{
    // Kind 0 asks GetTitle for 2, kind 1 for 1, and any other kind for 0.
    text = report.GetTitle(kind == 0 ? 2 : kind == 1 ? 1 : 0);
    if (withTask && report.Task) text = report.Task->Caption + "--" + text;
}

void ListReportsWithCaptions(const TTask& task, std::vector<std::pair<std::string, TReport*>>& strings)
{
    for (const TReportItem& item : task.Reports) {
        // Report items whose object is not loaded are left out.
        if (!item.Object) continue;
        std::string caption;
        GetReportDisplayName(*item.Object, 0, false, caption);
        strings.emplace_back(std::move(caption), item.Object.get());
    }
}

namespace {

void VisitIfData(TCell* cell, const TDataCellProc& proc)
{
    // Only main cells with a data cell are visited; fixed cells are skipped.
    if (!cell || !cell->IsMaincell()) return;
    TMainCell* main = cell->MainCell();
    if (!main || main->IsFixCell()) return;
    if (TDataCell* data = main->GetDataCell()) proc(*data);
}

void ForEachDataCell(TReport& report, bool byRows, const TDataCellProc& proc)
{
    const int rows = report.RowCount, cols = report.ColCount;
    // Swapping the loop bounds and the GetCell arguments turns row order into column order.
    // GetCell(j, i) takes row j of column i.
    const int outer = byRows ? rows : cols, inner = byRows ? cols : rows;
    for (int i = 0; i < outer; ++i)
        for (int j = 0; j < inner; ++j)
            VisitIfData(byRows ? report.GetCell(i, j) : report.GetCell(j, i), proc);
    // Header cells come after the grid, in the map's own order.
    for (auto& entry : report.HeadCells) VisitIfData(entry.second.get(), proc);
}

}  // namespace

void ForEachDataCellByRows(TReport& report, const TDataCellProc& proc)
{
    ForEachDataCell(report, true, proc);
}

void ForEachDataCellByColumns(TReport& report, const TDataCellProc& proc)
{
    ForEachDataCell(report, false, proc);
}

}  // namespace qs::api
