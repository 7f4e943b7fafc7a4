/*
 * Finds the units of the current period whose audit failures outnumber their notes.
 * SearchUnitsWithoutAuditNote walks the information table's records for the period and counts each
 * unit once. For each unit it seeks the base record, audits all reports through AuditUnitFailures
 * and compares the failure total with the unit's notes through LacksNotes. While it runs, guards
 * hold the audit scope and the calculation switches at the values the search needs.
 */
#include "audit/NoteSearch.h"

#include "audit/AuditNotes.h"
#include "audit/Texts.h"
#include "lib/IntList.h"
#include "lib/RtlText.h"
#include "lib/uProgress.h"
#include "platform/base/Seam.h"
#include "platform/encoding/Gbk.h"
#include "platform/xbase/Table.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Report.h"
#include "share/api/seams/AuditSeam.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/TablePosition.h"
#include "share/api/task/Task.h"
#include "share/api/task/TaskOption.h"

#include <set>
#include <string>

namespace qs::audit {

// With 6 failures and ignoreExplained off, 2 notes are listed (4 < 6) but 3 are not (6 is not <
// 6); with ignoreExplained on, 5 notes are still listed.
bool LacksNotes(int failures, int notes, bool ignoreExplained)
{
    // Also covers 0 failures: such a unit is never listed.
    if (notes >= failures) return false;
    return ignoreExplained || notes == 0 || 2 * notes < failures;
}

TUnitFailures AuditUnitFailures(api::TTask& task)
{
    TUnitFailures counted;
    api::IAuditSeam& audits = Seam<api::IAuditSeam>();
    for (api::TReportItem& entry : task.Reports) {
        api::TReport* report = entry.Object.get();
        if (!report || report->IsAuditNoteReport || report == task.GetAuditDetailReport()) continue;
        // List reports are audited row by row through AuditPlanarRows; other reports through
        // AuditReportItems.
        const api::TReportAudit audit = report->IsPlanar() ? audits.AuditPlanarRows(task, *report, true)
                                                           : audits.AuditReportItems(task, *report, 0);
        for (const api::TAuditFailure& failure : audit.Items)
            (failure.Level > 0 ? counted.Logic : counted.Other)++;
    }
    return counted;
}

void SearchUnitsWithoutAuditNote(api::TTask& task, std::vector<int>& found)
{
    xbase::Table* xxb = task.XxbTable();
    // Without an information table, found is left untouched.
    if (!xxb) return;
    api::TTablePosition keep(*xxb, api::kMainIndexTag);
    lib::TIntList units;
    // The unit records are collected under the padded current-period key.
    api::CollectKeyRecNos(*xxb, api::PadBbq(task.CurrentBbq), units);

    // Every level takes part for the search; the task's own scope comes back afterwards.
    api::TValueGuard<std::uint8_t> mode(task.AuditScopeMode, task.AuditScopeMode);
    api::TValueGuard<std::bitset<256>> levels(task.AuditLevelScope, task.AuditLevelScope);
    task.SetAuditLevelScope(2);
    api::TCalcSwitches& switches = api::CalcSwitches();
    api::TSwitchGuard sheetMode(switches.SheetModeFlag, false);
    api::TSwitchGuard listAll(switches.ListAllFailures, true);
    api::TSwitchGuard inBatch(switches.NotInBatch, false);
    api::TAuditDetail* detail = task.GetAuditDetail();
    // A task without options counts as not ignoring explained failures.
    const bool ignoreExplained = task.Option && task.Option->ignoreAuditNoteExp;

    lib::THZWaitRun progress(texts::kSearching);
    lib::HZWaitObj().SetMax(units.Count());
    std::set<std::string> seen;
    for (int i = 0; i < units.Count(); ++i) {
        lib::HZWaitObj().Step();
        // Records that cannot be reached are skipped.
        if (api::DbfGoRecord(*xxb, units.Get(i)) <= 0) continue;
        const std::string userid = api::RecGetUserid(*xxb);
        if (!seen.insert(userid).second) continue;  // a unit with several records counts once
        // A unit counts by its base record of the period only.
        if (!api::SeekRecordKey(*xxb, task.CurrentBbq, userid, "0")) continue;
        // The number of the base record found by the seek is what gets added, not the record met
        // in the walk.
        const int recNo = static_cast<int>(xxb->RecNo());
        const int failures = AuditUnitFailures(task).Total();
        // Without an audit detail each unit has 0 notes, so every failing unit is listed.
        const int notes = detail ? detail->CountUnitNotes(task.CurrentBbq, userid, "0") : 0;
        if (failures > 0 && LacksNotes(failures, notes, ignoreExplained)) found.push_back(recNo);
    }
}

}  // namespace qs::audit
