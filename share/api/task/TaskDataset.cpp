// Saving the unit that the task's reports show into the tables of another dataset folder (the saved
// selective summary).
#include "lib/IntList.h"
#include "platform/fs/Path.h"
#include "platform/ui/UserInteraction.h"
#include "platform/xbase/Table.h"
#include "share/api/Texts.h"
#include "share/api/folder/TaskFolder.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/KeepCurrentTable.h"
#include "share/api/report/Report.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/Task.h"

namespace qs::api {

namespace tf = taskfolder;

namespace {

// The xbase Flush returns non-zero on failure. The engine error is cleared and the record
// refreshed before XbaseError carries the code and the table path.
void Flush(xbase::Table& table)
{
    if (int rc = table.Flush()) {
        table.GetEngine().TakeErrorCode();
        table.RefreshRecord();
        throw xbase::XbaseError(rc, texts::kWriteRecordFailed + table.Path());
    }
}

// The views point into the caller's strings, which must outlive the key. WriteTo overwrites the
// period, unit id and type fields of the table's current record.
struct TUnitKey {
    std::string_view bbq, userid, btype;
    void WriteTo(xbase::Table& table) const
    {
        RecSetBbq(table, bbq);
        RecSetUserid(table, userid);
        RecSetBtype(table, btype);
    }
};

// The rows of the current period and unit of the grid table, copied under the target key.
void CopyPlanarRows(TReport& report, xbase::Table& grid, xbase::Table& dest, const TUnitKey& key)
{
    // Rows already stored under the target key are deleted first, so saving the same unit again
    // replaces its rows instead of adding more.
    DeleteByKey(dest, MakeRecordKey(key.bbq, key.userid, key.btype), true);
    // The grid position is remembered (0 when at Eof) and restored on both the success path and
    // the exception path.
    const std::int64_t remembered = grid.Eof() ? 0 : grid.RecNo();
    lib::TIntList rows;
    // All matching record numbers are gathered before the grid cursor moves; each one is then
    // visited with DbfGoRecord.
    CollectKeyRecNos(grid, report.GetCurrentKey(), rows);
    try {
        for (int i = 0; i < rows.Count(); ++i) {
            DbfGoRecord(grid, rows.Get(i));
            AppendCopyOfRecord(dest, grid);
            // The key is written after the copy, so each appended row takes the target key in
            // place of the source row's key.
            key.WriteTo(dest);
            Flush(dest);
        }
    } catch (...) {
        DbfGoRecord(grid, remembered);
        throw;
    }
    DbfGoRecord(grid, remembered);
}

}  // namespace

// Each report opens its table of the same name in the target folder. Planar reports have their
// rows of the unit replaced; all other reports get one record under the key, filled from their
// data cells.
void SaveUnitToDataset(TTask& task, std::string_view datasetName, std::string_view bbq, bool askOverwrite,
                       std::string_view userName, std::string_view btype, std::string_view userid,
                       std::string_view upid)
{
    // The dataset's name may come from the user or a package: it stays inside the data folder.
    const std::string folder =
        fs::CreateFolders(fs::SafeJoin(task.GetDataPath(), std::string(datasetName) + "\\"));
    const TUnitKey key{bbq, userid, btype};
    const std::string recordKey = MakeRecordKey(bbq, userid, btype);
    bool asked = false;
    bool overwrite = true;
    for (const TReportItem& item : task.Reports) {
        TReport* report = item.Object.get();
        if (!report) continue;
        // The report's working table is preferred, with its main table as the fallback.
        TRpDataset* grid = report->CurrentTable ? report->CurrentTable : report->MainTable.get();
        TKeepCurrentTable keep(*report);
        TRpDataset target;
        report->OpenDataset(target, fs::SafeJoin(folder, report->Name + std::string(tf::kTableExt)), false);
        // A report whose target table could not be opened is skipped without an error.
        if (!target.Active()) continue;
        xbase::Table& dest = *target.Table();
        if (report->IsPlanar()) {
            if (grid && grid->Table()) CopyPlanarRows(*report, *grid->Table(), dest, key);
            continue;
        }
        if (SeekKey(dest, recordKey)) {
            // At most one question is asked, at the first information report whose record already
            // exists. The answer holds for every later report, while reports handled before it
            // overwrite.
            if (report->IsXxb() && askOverwrite && !asked) {
                asked = true;
                overwrite = ui::Confirm(std::string(userName) + texts::kUnitExistsOverwrite);
            }
            if (!overwrite) continue;
        } else {
            // A missing record is appended with its key fields, name and upid already set, so a
            // new record needs no question.
            AppendKeyRecord(&dest, bbq, userid, btype, userName, upid);
        }
        for (TDataCell* cell : report->DataCells) cell->WriteValueToDataset(dest, cell->GetValue());
        key.WriteTo(dest);
        if (report->IsXxb()) {
            RecSetUpid(dest, upid);
            RecSetUsername(dest, userName);
        }
        Flush(dest);
    }
}

}  // namespace qs::api
