/*
 * Carries a change of a registered unit (its code, name, kind or upper code) into the task's data.
 * For each period it updates the information table's top records, re-points children from the old
 * upper code, and then rewrites the old code in the other basic and planar reports. Afterwards the
 * unit list gets the same rename. Each write is flushed at once and steps the progress.
 */
#include "units/RenameRegistered.h"

#include <vector>

#include "lib/RtlText.h"
#include "lib/uProgress.h"
#include "platform/fs/Path.h"
#include "platform/xbase/Table.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Report.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/TablePosition.h"
#include "share/api/storage/UserList.h"
#include "share/api/task/Task.h"

namespace qs::units {

namespace {

void Write(xbase::Table& table, lib::IProgress* progress)
{
    if (const int rc = table.Flush()) throw xbase::XbaseError(rc, "can not write " + table.Path());
    if (progress) progress->StepIt(0);
}

// The records of the period under the upper code, by "TreeIndex".
std::vector<std::int64_t> RecordsUnder(xbase::Table& table, const std::string& bbq, const std::string& upid)
{
    // Record numbers are collected first because callers rewrite these records, and a changed
    // upper code moves a record out of this prefix of the tree index.
    std::vector<std::int64_t> recNos;
    api::TTablePosition keep(table, api::kTreeIndexTag);
    const std::string prefix = api::PadBbq(bbq) + api::PadUpid(upid);
    for (bool found = api::SeekKey(table, prefix); found; found = api::SeekNextKey(table, prefix))
        if (!table.Deleted()) recNos.push_back(table.RecNo());
    return recNos;
}

void Repoint(xbase::Table& table, const std::string& bbq, const std::string& from, const std::string& to,
             lib::IProgress* progress)
{
    for (std::int64_t recNo : RecordsUnder(table, bbq, from)) {
        api::DbfGoRecord(table, recNo);
        api::RecSetUpid(table, to);
        Write(table, progress);
    }
}

void RenameInPeriod(api::TTask& task, xbase::Table& xxb, const std::string& bbq, const TRegisteredUnit& now,
                    const TRegisteredUnit& was, lib::IProgress* progress)
{
    const bool codeChanged = now.Code != was.Code;
    // When a base unit becomes a summary unit, records under its former upper code are re-pointed
    // to its new code, and nothing else is renamed.
    if (was.Kind == "0" && now.Kind == "9") {
        if (was.UpId != now.Code) Repoint(xxb, bbq, was.UpId, now.Code, progress);
        return;
    }
    if (codeChanged || now.Name != was.Name) {
        // Every top record (upper code "--") of the period takes the new code and name unless
        // another record already holds that code with its kind. Once one record of a kind is
        // renamed, the rest of that kind are skipped.
        for (std::int64_t recNo : RecordsUnder(xxb, bbq, "--")) {
            api::DbfGoRecord(xxb, recNo);
            const std::string btype = api::RecGetBtype(xxb);
            bool taken = false;
            {
                api::TTablePosition keep(xxb, api::kMainIndexTag);
                // The main index serves only this test. Its scope restores the tree order and
                // record, which is why the record is reached again below.
                taken = api::SeekRecordKey(xxb, bbq, now.Code, btype) && xxb.RecNo() != recNo;
            }
            // Another top record already holding the new code keeps the old one its code.
            if (taken) continue;
            api::DbfGoRecord(xxb, recNo);
            api::RecSetUserid(xxb, now.Code);
            api::RecSetUsername(xxb, now.Name);
            Write(xxb, progress);
        }
        // Children of the old code follow it to the new one.
        if (codeChanged) Repoint(xxb, bbq, was.Code, now.Code, progress);
    }
    if (!codeChanged) return;
    for (api::TReportItem& item : task.Reports) {
        api::TReport* report = item.Object.get();
        if (!report || task.IsXxbName(report->Name)) continue;
        // Only basic and planar reports other than the information report are touched; a closed
        // table is opened first.
        if (report->Kind != api::rkBasic && !report->IsPlanar()) continue;
        if (!report->CurrentTable || !report->CurrentTable->Active()) report->OpenDataTable();
        xbase::Table* table =
            report->CurrentTable && report->CurrentTable->Active() ? report->CurrentTable->Table() : nullptr;
        if (!table) continue;
        api::TTablePosition keep(*table, api::kMainIndexTag);
        // A changed row leaves the old key, so each seek finds the next one.
        for (bool found = api::SeekRecordKey(*table, bbq, was.Code, was.Kind); found;
             found = report->IsPlanar() && api::SeekRecordKey(*table, bbq, was.Code, was.Kind)) {
            // For a basic report only the first record is changed, since only a planar report
            // seeks again.
            api::RecSetUserid(*table, now.Code);
            Write(*table, progress);
        }
    }
}

void RenameInUnitList(api::TTask& task, const TRegisteredUnit& now, const TRegisteredUnit& was)
{
    // Nothing changes without a unit-list file, or when neither the code nor the name changed.
    if (!fs::FileExists(task.GetUserListFileName())) return;
    const bool codeChanged = now.Code != was.Code;
    if (!codeChanged && now.Name == was.Name) return;
    api::TUserList& list = task.GetUserList();
    // The old top summary entry takes the new code only when no summary entry holds that code yet.
    if (!list.Locate(now.Code, "9") && list.Locate(was.Code, "9") && lib::Trim(list.GetUpid()) == "--") {
        list.SetUserId(now.Code);
        list.SetUpid("--");
        list.Post();
    }
    if (codeChanged) list.ReplaceUpid(was.Code, now.Code);
    if (list.Locate(now.Code, "9") && lib::Trim(list.GetUpid()) == "--") {
        list.SetUserName(now.Name);
        list.Post();
    }
}

}  // namespace

void RenameRegisteredUnit(api::TTask& task, const TRegisteredUnit& newUnit, const TRegisteredUnit& oldUnit,
                          lib::IProgress* progress)
{
    // Codes, kinds and upper codes are trimmed, while names are kept as given. An empty old code
    // leaves everything unchanged.
    const TRegisteredUnit now{lib::Trim(newUnit.UpId), lib::Trim(newUnit.Code), newUnit.Name,
                              lib::Trim(newUnit.Kind)};
    const TRegisteredUnit was{lib::Trim(oldUnit.UpId), lib::Trim(oldUnit.Code), oldUnit.Name,
                              lib::Trim(oldUnit.Kind)};
    if (was.Code.empty()) return;
    xbase::Table* xxb = task.XxbTable();
    // The unit list below is updated even when the task has no information table.
    if (xxb) {
        api::TSwitchGuard sheetMode(api::CalcSwitches().SheetModeFlag, false);
        api::TTablePosition keep(*xxb, api::kMainIndexTag);
        for (const std::string& bbq : task.BbqList) RenameInPeriod(task, *xxb, bbq, now, was, progress);
    }
    RenameInUnitList(task, now, was);
}

}  // namespace qs::units
