// Records of units for a new report period, and the units a query by example selects.
#include "lib/IntList.h"
#include "lib/RpBbq.h"
#include "lib/RtlText.h"
#include "lib/uProgress.h"
#include "platform/base/Seam.h"
#include "platform/ui/UserInteraction.h"
#include "platform/xbase/Index.h"
#include "platform/xbase/Table.h"
#include "share/api/Texts.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/storage/Code.h"
#include "share/api/storage/CodeDictionary.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/TablePosition.h"
#include "share/api/storage/UserList.h"
#include "share/api/task/Qbe.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "share/api/task/UnitRecords.h"

namespace qs::api {

namespace {

void Flush(xbase::Table& table)
{
    // Any nonzero code from Flush becomes an XbaseError naming the table's path, so the caller's
    // loop stops at the first failed write.
    if (int rc = table.Flush()) throw xbase::XbaseError(rc, "can not write " + table.Path());
}

// The kind (BTYPE, trimmed) in a key of the main tag.
std::string KindOfKey(std::string_view key)
{
    // The kind follows the padded period and user id in the key; a key that ends at or before that
    // offset gives an empty kind.
    constexpr std::size_t at = kBbqWidth + kUseridWidth;
    return key.size() > at ? lib::Trim(key.substr(at, kBtypeWidth)) : std::string();
}

// The report's current table, opened when it is not; nullptr for reports without one.
xbase::Table* CurrentTableOf(TReport& report)
{
    if (report.IsCalcSheetKind()) return nullptr;
    // A closed current table is opened once, and the result is still checked because the open may
    // leave it inactive.
    if (!report.CurrentTable || !report.CurrentTable->Active()) report.OpenDataTable();
    return report.CurrentTable && report.CurrentTable->Active() ? report.CurrentTable->Table() : nullptr;
}

// The formulas of a new record are calculated into it: the formula cells, then the calculation order.
void CalculateNewRecord(TReport& report, bool repaint)
{
    IFormulaSeam& formulas = Seam<IFormulaSeam>();
    formulas.CalcFormulaCells(report, repaint);
    formulas.CalcSequenceCells(report, false, repaint);
}

bool IsPlanarRowsKind(const TReport& report) { return report.Kind == rkPlanar || report.Kind == rkQueryList; }

}  // namespace

void AddUnitsToPeriod(TTask& task, const std::vector<TReport*>& reports, const std::string& srcBbq,
                      const std::string& newBbq)
{
    // With RegisterType 1, only the source period's unit is copied, without asking. Any other
    // registration, or none, asks first and then copies every unit in the user list.
    const bool baseUnit = task.RegInfo && task.RegInfo->RegisterType == 1;
    if (!baseUnit && !ui::Confirm(texts::kAddAllUnitsQuestion)) return;
    if (baseUnit) {
        xbase::Table* xxb = task.XxbTable();
        if (!xxb) return;
        const std::string key = PadBbq(srcBbq);
        // Nothing is copied when the source period has no xxb row under its padded key, or when
        // that row's BTYPE is "9".
        if (!SeekKey(*xxb, key) || lib::Trim(RecGetBtype(*xxb)) == "9") return;
        // The unit is added with BTYPE "0" whatever the source row holds.
        TUser unit{lib::Trim(RecGetUserid(*xxb)), lib::Trim(RecGetUsername(*xxb)), "0",
                   lib::Trim(RecGetUpid(*xxb))};
        AddUnitToReports(unit, srcBbq, newBbq, task, reports);
        return;
    }
    std::vector<TUser> units;
    {
        // The whole user list is read inside this block, before any report table is written.
        TUserList list;
        list.Open(task.GetUserListFileName(), false);
        for (bool more = list.First(); more; more = list.Next())
            units.push_back({lib::Trim(list.GetUserId()), lib::Trim(list.GetUserName()),
                             lib::Trim(list.GetBtype()), lib::Trim(list.GetUpid())});
    }
    // The wait window spans the loop, and each unit advances it one step.
    lib::THZWaitRun progress(texts::kCopyingUnits);
    for (const TUser& unit : units) {
        AddUnitToReports(unit, srcBbq, newBbq, task, reports);
        lib::HZWaitObj().Step();
    }
}

void AddUnitToReports(const TUser& unit, const std::string& srcBbq, const std::string& newBbq, TTask& task,
                      const std::vector<TReport*>& reports)
{
    // SheetModeFlag is held false by the guard for every report in the loop.
    TSwitchGuard tables(CalcSwitches().SheetModeFlag, false);
    xbase::Table* xxb = task.XxbTable();
    // The source xxb row is sought once; an xxb-named report copies its own row only when this
    // seek succeeded.
    const bool sourceFound = xxb && SeekRecordKey(*xxb, srcBbq, unit.UserId, unit.Btype);
    for (TReport* report : reports) {
        if (!report) continue;
        // Query lists also take this branch, but both row functions act only on rkPlanar, so a
        // query list gets no rows here.
        if (IsPlanarRowsKind(*report)) {
            FillRowsFromCodeTable(*report, newBbq, unit.UserId, unit.Btype);
            CarryPlanarRows(*report, newBbq, unit.UserId, unit.Btype);
            continue;
        }
        xbase::Table* table = CurrentTableOf(*report);
        if (!table) continue;
        const bool isXxb = task.IsXxbName(report->Name);
        // An xxb-named report with a source row gets a copy of it re-keyed to the new period.
        // Otherwise it gets a fresh key row that carries the unit's name and upper id.
        if (isXxb && sourceFound && SeekRecordKey(*table, srcBbq, unit.UserId, unit.Btype)) {
            AppendCopyWithinTable(*table);
            RecSetBbq(*table, PadBbq(newBbq));
        } else if (isXxb) {
            AppendKeyRecord(table, newBbq, unit.UserId, unit.Btype, unit.UserName, unit.Upid);
        } else {
            // Other reports get an empty key row, which their formulas and then their default
            // values fill.
            AppendKeyRecord(table, newBbq, unit.UserId, unit.Btype, "", "");
            CalculateNewRecord(*report, true);
            report->ApplyDefaultValues(true);
        }
        Flush(*table);
    }
}

void FillRowsFromCodeTable(TReport& report, const std::string& bbq, const std::string& userid,
                           const std::string& btype)
{
    // Rows are added only for planar reports with AutoAddCode and a code cell: one row per code of
    // the cell's code group that passes Code_AddUser_Option.
    if (report.Kind != rkPlanar || !report.AutoAddCode || !report.HzCodeCell) return;
    TDataCell* codeCell = report.HzCodeCell->GetDataCell();
    TTask* task = report.Task;
    if (!codeCell || !task || !task->CodeDictionary) return;
    TCode* group = task->CodeDictionary->FindCode(codeCell->CodeName);
    xbase::Table* table = CurrentTableOf(report);
    if (!group || !table) return;
    TSwitchGuard tables(CalcSwitches().SheetModeFlag, false);
    for (int i = 0; i < group->GetCount(); ++i) {
        const std::string code = group->GetCode(i);
        if (!CodePassesDispOption(*group, code, report.Code_AddUser_Option)) continue;
        AppendKeyRecord(table, bbq, userid, btype, "", "");
        RecSetIshj(*table, "0");
        // Rows of codes with children are sums of their children: the totals skip them.
        RecSetOption(*table, group->IsLeafIndex(i) ? "0" : "1");
        codeCell->WriteValueToDataset(*table, code);
        // The row is flushed once with its code, and again after the formulas are calculated into
        // it.
        Flush(*table);
        CalculateNewRecord(report, false);
        Flush(*table);
    }
}

void CarryPlanarRows(TReport& report, const std::string& bbq, const std::string& userid,
                     const std::string& btype)
{
    // Prior rows are carried only for planar reports with AutoCopyPrior and a task, and never for
    // BTYPE "9".
    if (report.Kind != rkPlanar || !report.AutoCopyPrior || lib::Trim(btype) == "9" || !report.Task) return;
    xbase::Table* table = CurrentTableOf(report);
    if (!table) return;
    TSwitchGuard tables(CalcSwitches().SheetModeFlag, false);
    // This is the key of the period one step before bbq in the task's BbqType, with "0" appended,
    // so only rows whose key continues with that character are carried.
    const std::string priorKey =
        MakeRecordKey(lib::OffsetBbq(bbq, report.Task->BbqType, -1), userid, btype) + "0";
    // Record numbers are gathered before any copy is made, because each copy moves the table off
    // the key walk.
    std::vector<std::int64_t> sources;
    for (bool found = SeekKey(*table, priorKey); found; found = SeekNextKey(*table, priorKey))
        sources.push_back(table->RecNo());
    for (std::int64_t recNo : sources) {
        if (DbfGoRecord(*table, recNo) < 0) continue;
        AppendCopyWithinTable(*table);
        RecSetBbq(*table, PadBbq(bbq));
        RecSetUserid(*table, userid);
        RecSetBtype(*table, btype);
        RecSetIshj(*table, "0");
        // Fields of any type other than C, D and M are blanked in the copy; those three types keep
        // the prior period's values before defaults and formulas run.
        for (TDataCell* cell : report.DataCells) {
            const char type = cell->GetTypeChar();
            if (type != 'C' && type != 'D' && type != 'M') cell->WriteValueToDataset(*table, "");
        }
        Flush(*table);
        report.ApplyDefaultValues(false);
        CalculateNewRecord(report, false);
        Flush(*table);
    }
}

void CollectQbeUnitRecords(TTask& task, std::vector<std::int32_t>& recNos)
{
    xbase::Table* xxb = task.XxbTable();
    // Without an xxb table or an index, nothing is collected. recNos is only appended to, never
    // cleared.
    xbase::TableIndex* index = xxb ? xbase::TableIndex::Of(*xxb) : nullptr;
    if (!index) return;
    TQBECollections& items = task.GetQbeItems();
    const std::string key = PadBbq(task.CurrentBbq);
    lib::THZWaitObj& progress = lib::HZWaitObj();
    // The key-only walk is used when the main tag exists and QbeDecidedByKind accepts the query.
    if (xbase::IndexTag* mainTag = index->FindTag(kMainIndexTag); mainTag && QbeDecidedByKind(task, items)) {
        // The kind is part of the main key: the keys alone answer, no record is read.
        TTablePosition keep(*xxb, kMainIndexTag);
        index->ForEachKey(key, [&](std::string_view entry, std::int64_t recNo) {
            // Each index entry under the period key is judged by the kind read from the entry
            // itself.
            if (EvaluateQbeKind(task, items, KindOfKey(entry)))
                recNos.push_back(static_cast<std::int32_t>(recNo));
            progress.Step();
            return true;
        });
        return;
    }
    // The table position is restored on return. The walk uses whatever tag is selected, and with
    // none selected nothing is collected.
    TTablePosition keep(*xxb);
    // The walk reads the period's records through the table's read-ahead, not one seek each.
    if (!index->Selected()) return;
    index->ForEachRecord(key, [&] {
        // Here each record is judged by the full query against its field values.
        if (task.EvaluateQbe(items)) recNos.push_back(static_cast<std::int32_t>(xxb->RecNo()));
        progress.Step();
        return true;
    });
}

}  // namespace qs::api
