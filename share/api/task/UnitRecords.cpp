/*
 * Finds, re-keys, deletes and copies a unit's records across the task's report tables, keyed by
 * period (bbq), user id and BTYPE. Each operation reaches a report's table through TableIn, which
 * picks either the current table or a named dataset. The xxb report's table holds the unit rows,
 * and its tree tag (period plus upper id) drives reparenting and the collection of sub-units.
 * Writes are flushed record by record and throw on failure. TDeleteTax caches the tables and
 * periods for each tax mask, so a batch of xxb records reuses them.
 */
#include "share/api/task/UnitRecords.h"

#include <algorithm>

#include "lib/IntList.h"
#include "lib/RpBbq.h"
#include "lib/RtlText.h"
#include "lib/uProgress.h"
#include "platform/base/Error.h"
#include "platform/base/Seam.h"
#include "platform/encoding/Gbk.h"
#include "platform/ui/UserInteraction.h"
#include "platform/xbase/Engine.h"
#include "platform/xbase/Index.h"
#include "platform/xbase/Table.h"
#include "share/api/Texts.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/KeepCurrentTable.h"
#include "share/api/report/Report.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/seams/UnitSeam.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/TablePosition.h"
#include "share/api/task/PeriodLists.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "share/api/task/TaskOption.h"

namespace qs::api {

namespace {

void Flush(xbase::Table& table)
{
    if (int rc = table.Flush()) throw xbase::XbaseError(rc, "can not write " + table.Path());
}

// An empty name and "main", in any case, both mean the report's current table.
bool IsCurrentDataset(const std::string& name) { return name.empty() || enc::SameText(name, "main"); }

// The report's table in the dataset: the current one for "" and "main", else the dataset's (opened on
// demand); nullptr when there is none.
xbase::Table* TableIn(TReport& report, const std::string& dataset)
{
    if (report.IsCalcSheetKind()) return nullptr;
    if (IsCurrentDataset(dataset)) {
        if (!report.CurrentTable || !report.CurrentTable->Active()) report.OpenDataTable();
        return report.CurrentTable && report.CurrentTable->Active() ? report.CurrentTable->Table() : nullptr;
    }
    TKeepCurrentTable keep(report);  // the other dataset's table is for this work only
    // Passing true lets a dataset that is not open yet be opened; an inactive result still yields
    // nullptr.
    TRpDataset* table = report.GetDataset(dataset, true);
    return table && table->Active() ? table->Table() : nullptr;
}

xbase::Table* XxbTableIn(TTask& task, const std::string& dataset)
{
    TReport* xxb = task.GetXxbReport();
    return xxb ? TableIn(*xxb, dataset) : nullptr;
}

void Log(const std::string& text) { Seam<IUnitSeam>().AddUpdateUserLog(text); }

}  // namespace

// ---- keys and lookups ----

bool XxbHasRecord(TTask& task, const std::string& bbq, const std::string& userid, const std::string& btype)
{
    xbase::Table* table = XxbTableIn(task, "");
    // The seek leaves the table on the found record; XxbContainsRecord below restores the position
    // instead.
    return table && SeekRecordKey(*table, bbq, userid, btype);
}

bool XxbContainsRecord(TTask& task, const std::string& bbq, const std::string& userid, const std::string& btype)
{
    xbase::Table* table = XxbTableIn(task, "");
    if (!table) return false;
    // The caller's current record is restored on return, whatever the seek found.
    TTablePosition keep(*table);
    return SeekRecordKey(*table, bbq, userid, btype);
}

void AddRegisteredSummaryRecords(TTask& task)
{
    // Without a registration nothing is added. Each basic report with a main table gets a row for
    // the current period and the registered user with BTYPE "9". Only the xxb report's row carries
    // the name and upper id, and each report then has its formula cells calculated.
    if (!task.RegInfo) return;
    const TRegisterInfo& reg = *task.RegInfo;
    TSwitchGuard sheetMode(CalcSwitches().SheetModeFlag, false);
    for (TReportItem& item : task.Reports) {
        TReport* report = item.Object.get();
        if (!report || report->Kind != rkBasic || !report->MainTable || !report->MainTable->Table()) continue;
        const bool xxb = report->IsXxb();
        AppendKeyRecord(report->MainTable->Table(), task.CurrentBbq, reg.UserId, "9",
                        xxb ? reg.UserName : std::string(), xxb ? reg.UpId : std::string());
        Seam<IFormulaSeam>().CalcFormulaCells(*report, true);
    }
}

std::string GetRecordKeyAt(xbase::Table& data, std::int64_t recNo)
{
    // An unreachable record gives an empty key, which sorts before every real key.
    if (DbfGoRecord(data, recNo) < 0) return {};
    return MakeRecordKey(RecGetBbq(data), RecGetUserid(data), RecGetBtype(data));
}

void SortRecNosByKey(xbase::Table& data, std::vector<std::int32_t>& recNos)
{
    if (recNos.empty()) return;
    TTablePosition keep(data);
    std::vector<std::pair<std::string, std::int32_t>> keyed;
    // Each record is visited once to read its key, and the table position is restored when the
    // function returns.
    for (std::int32_t recNo : recNos) keyed.emplace_back(GetRecordKeyAt(data, recNo), recNo);
    // stable_sort keeps equal keys in their input order. For example, keys B, A, B at records 7,
    // 3, 9 give the order 3, 7, 9.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < keyed.size(); ++i) recNos[i] = keyed[i].second;
}

// ---- code and upper-unit changes ----

void ChangeUnitCode(TTask& task, bool allPeriods, const std::string& oldUpid, const std::string& oldUserid,
                    const std::string& btype, const std::string& newUpid, const std::string& newUserid,
                    const std::string& datasetName, const TCodeChangeStart* start)
{
    // This is either every period in BbqList or only the current one.
    const std::vector<std::string> periods =
        allPeriods ? task.BbqList : std::vector<std::string>{task.CurrentBbq};
    // When a BTYPE "9" unit's user id changes, the rows under it in each period first have their
    // upper id moved from the old user id to the new one.
    if (lib::Trim(btype) == "9" && oldUserid != newUserid)
        for (const std::string& bbq : periods) ReparentUnits(task, bbq, oldUserid, newUserid, datasetName);
    // When neither code changes, nothing more is done.
    if (oldUserid == newUserid && oldUpid == newUpid) return;
    for (const std::string& bbq : periods)
        ChangeUnitCodeInPeriod(task, bbq, oldUpid, oldUserid, btype, newUpid, newUserid, datasetName, start);
}

// Returns a "period|report" entry, such as "P1|R2", for each planar report and period that holds
// the key; ChangeUnitCodeInPeriod looks up entries of this form in start->HeldBefore.
std::set<std::string> PlanarRowsHeld(TTask& task, const std::string& userid, const std::string& btype,
                                     const std::string& datasetName)
{
    std::set<std::string> held;
    TSwitchGuard tables(CalcSwitches().SheetModeFlag, false);
    for (TReportItem& item : task.Reports) {
        if (!item.Object || !item.Object->IsPlanar()) continue;
        xbase::Table* table = TableIn(*item.Object, datasetName);
        if (!table) continue;
        TTablePosition keep(*table);
        for (const std::string& bbq : task.BbqList)
            if (SeekRecordKey(*table, bbq, userid, btype)) held.insert(bbq + "|" + item.Object->Name);
    }
    return held;
}

bool ChangeUnitCodeInPeriod(TTask& task, const std::string& bbq, const std::string& oldUpid,
                            const std::string& oldUserid, const std::string& btype,
                            const std::string& newUpid, const std::string& newUserid,
                            const std::string& datasetName, const TCodeChangeStart* start)
{
    TSwitchGuard tables(CalcSwitches().SheetModeFlag, false);
    const std::string caption = lib::BbqToCaption(bbq, task.BbqType);
    bool changed = false;
    // The upper-id change is made on the xxb row first. If that row is missing, a log entry is
    // written and the whole period stops, so no report gets the new user id.
    if (oldUpid != newUpid) {
        xbase::Table* xxb = XxbTableIn(task, datasetName);
        if (!xxb || !SeekRecordKey(*xxb, bbq, oldUserid, btype)) {
            Log(caption + texts::kUnitNotFound + oldUserid);
            return false;
        }
        RecSetUpid(*xxb, newUpid);
        Flush(*xxb);
        changed = true;
    }
    if (oldUserid == newUserid) return changed;
    // CheckUseridFits runs only when the user id itself changes.
    CheckUseridFits(newUserid);
    for (TReportItem& item : task.Reports) {
        if (!item.Object) continue;
        TReport& report = *item.Object;
        xbase::Table* table = TableIn(report, datasetName);
        if (!table) continue;
        const bool isXxb = task.IsXxbName(report.Name);
        // A report that already holds the new key is skipped, with a log entry for the xxb report.
        // The exception is a planar report whose new-key rows were not held before, according to
        // start->HeldBefore, and that still has old-key rows: those rows continue to be moved.
        if (SeekRecordKey(*table, bbq, newUserid, btype)) {
            const bool stoppedMove =
                start && report.IsPlanar() && !start->HeldBefore.count(bbq + "|" + report.Name);
            if (!stoppedMove || !SeekRecordKey(*table, bbq, oldUserid, btype)) {
                if (isXxb) Log(caption + texts::kUnitIn + newUserid + texts::kUnitExists);
                continue;
            }
        } else if (!SeekRecordKey(*table, bbq, oldUserid, btype)) {
            if (isXxb) Log(caption + texts::kUnitNotFound + oldUserid);
            continue;
        }
        // A changed record leaves the old key, so each seek finds the next row with it.
        do {
            // A non-planar report moves only the found row; a planar report repeats until no
            // old-key row remains.
            RecSetUserid(*table, newUserid);
            Flush(*table);
            changed = true;
        } while (report.IsPlanar() && SeekRecordKey(*table, bbq, oldUserid, btype));
    }
    return changed;
}

void ReparentUnits(TTask& task, const std::string& bbq, const std::string& oldUpid,
                   const std::string& newUpid, const std::string& datasetName)
{
    xbase::Table* table = XxbTableIn(task, datasetName);
    if (!table || oldUpid == newUpid) return;
    TSwitchGuard tables(CalcSwitches().SheetModeFlag, false);
    std::vector<std::int64_t> recNos;
    {
        // The tree tag keys on period plus upper id. Record numbers are gathered first because
        // rewriting UPID moves each row out of this key range; the tag and position come back when
        // the block ends.
        TTablePosition tree(*table, kTreeIndexTag);
        const std::string prefix = PadBbq(bbq) + PadUpid(oldUpid);
        for (bool found = SeekKey(*table, prefix); found; found = SeekNextKey(*table, prefix))
            recNos.push_back(table->RecNo());
    }
    for (std::int64_t recNo : recNos) {
        if (DbfGoRecord(*table, recNo) < 0) continue;
        const bool baseUnit = lib::Trim(RecGetBtype(*table)) == "0";
        // When newUpid is "--" and a registration exists, rows with BTYPE "0" take the registered
        // UserId; every other row takes newUpid as given.
        RecSetUpid(*table, newUpid == "--" && baseUnit && task.RegInfo ? task.RegInfo->UserId : newUpid);
        Flush(*table);
    }
}

void ReparentUnitsInPeriod(TTask& task, const std::string& bbq, const std::string& oldUpid,
                           const std::string& newUpid)
{
    // Works on the current dataset.
    ReparentUnits(task, bbq, oldUpid, newUpid, "");
}

// ---- deleting ----

void DeleteUnitRecords(TTask&, const std::vector<TReport*>& reports, const std::string& bbq,
                       const std::string& userid, const std::string& btype)
{
    TSwitchGuard tables(CalcSwitches().SheetModeFlag, false);
    for (TReport* report : reports) {
        xbase::Table* table = report ? TableIn(*report, "") : nullptr;
        // Each report's current table is used, and null reports are skipped.
        if (table) DeleteRecordsOfKey(*table, bbq, userid, btype, nullptr);
    }
}

void DeleteCurrentUnitRecords(TTask& task, const std::vector<TReport*>& reports)
{
    xbase::Table* xxb = XxbTableIn(task, "");
    // The key comes from the xxb table's current record; at Eof nothing is deleted.
    if (!xxb || xxb->Eof()) return;
    DeleteUnitRecords(task, reports, RecGetBbq(*xxb), RecGetUserid(*xxb), RecGetBtype(*xxb));
}

TDeleteTax::TDeleteTax(TTask& task, const lib::TIntList& recNos) : m_task(task), m_recNos(recNos) {}

TDeleteTax::~TDeleteTax() = default;

void TDeleteTax::Clear() { m_infos.clear(); }

const TDelinfo& TDeleteTax::GetDelinfo(const std::string& mask)
{
    // Infos are cached by mask. Later calls return the same object, which stays valid until Clear
    // because the map holds unique_ptrs.
    if (const auto found = m_infos.find(mask); found != m_infos.end()) return *found->second;
    auto info = std::make_unique<TDelinfo>();
    info->Mask = mask;
    std::vector<std::pair<std::string, TRpDataset*>> sameUnit;
    m_task.GetSameUnitTablesOfMask(mask, sameUnit);
    for (const auto& [name, table] : sameUnit) {
        if (!table || !table->Table()) continue;
        TSameBBHinfo& same = info->SameBbh.emplace_back();
        same.Table = table;
        // A table another attribute reaches too has its periods collected once.
        for (const auto& [otherMask, other] : m_infos)
            for (const TSameBBHinfo& known : other->SameBbh)
                if (known.Table == table && same.Periods.empty()) same.Periods = known.Periods;
        // A table not seen under an earlier mask reads its periods from the table itself.
        if (same.Periods.empty()) CollectTableBbqs(m_task.BbqType, *table->Table(), same.Periods, false);
    }
    for (TReportItem& item : m_task.Reports) {
        if (!item.Object || item.Object->IsAnalysisKind()) continue;
        // Analysis reports are skipped, and only active tax tables selected by the mask are kept.
        for (const auto& [name, table] : GetTaxTablesOfMask(*item.Object, mask))
            if (table->Active()) info->TaxTables.push_back(table);
    }
    return *m_infos.emplace(mask, std::move(info)).first->second;
}

void TDeleteTax::Execute()
{
    if (!m_task.HasTaxAuthorityDatasets()) return;
    TReport* xxbReport = m_task.GetXxbReport();
    TRpDataset* xxb = xxbReport ? xxbReport->CurrentTable : nullptr;
    if (!xxb || !xxb->Table()) return;
    TSwitchGuard tables(CalcSwitches().SheetModeFlag, false);
    // A single record runs without the wait window. TFinish closes the window on every exit,
    // including a thrown write error.
    const bool withProgress = m_recNos.Count() > 1;
    if (withProgress) lib::HZWaitObj().Start(texts::kDeletingTaxAndSameUnit);
    struct TFinish {
        bool active;
        ~TFinish()
        {
            if (active) lib::HZWaitObj().Finish();
        }
    } finish{withProgress};
    for (int i = 0; i < m_recNos.Count(); ++i) {
        if (withProgress) lib::HZWaitObj().Step();
        xbase::Table& table = *xxb->Table();
        // Record numbers that cannot be reached are skipped.
        if (DbfGoRecord(table, m_recNos.Get(i)) < 0) continue;
        const std::string bbq = RecGetBbq(table), userid = RecGetUserid(table), btype = RecGetBtype(table);
        // The mask comes from the xxb row just positioned, so each record may select different
        // tables.
        const TDelinfo& info = GetDelinfo(TTask::TaxMaskPlaces(m_task.GetTaxAuthorityText(*xxb)));
        // Same-unit tables lose the unit's rows in every period they hold, while tax tables lose
        // them only in the record's own period.
        for (const TSameBBHinfo& same : info.SameBbh)
            for (const std::string& period : same.Periods)
                DeleteRecordsOfKey(*same.Table->Table(), period, userid, btype, nullptr);
        for (TRpDataset* tax : info.TaxTables) DeleteRecordsOfKey(*tax->Table(), bbq, userid, btype, nullptr);
    }
}

void DeleteTaxRecords(TTask& task, const lib::TIntList& recNos)
{
    if (!task.HasTaxAuthorityDatasets()) return;
    // Execute repeats this check itself.
    TDeleteTax(task, recNos).Execute();
}

// ---- collecting record numbers ----

void CollectSubUnitRecords(lib::TIntList& list, TTask& task, const std::string& bbq, bool recursive,
                           const std::string& upid)
{
    xbase::Table* table = XxbTableIn(task, "");
    if (!table) return;
    std::vector<std::string> summaries;
    {
        TTablePosition tree(*table, kTreeIndexTag);
        const std::string prefix = PadBbq(bbq) + PadUpid(upid);
        // Every xxb row of the period whose upper id is upid is added to the list, and its BTYPE
        // "9" rows are remembered for the recursion. A row whose user id equals upid is not
        // recursed into, which stops a self-loop.
        for (bool found = SeekKey(*table, prefix); found; found = SeekNextKey(*table, prefix)) {
            list.Add(static_cast<std::int32_t>(table->RecNo()));
            const std::string userid = RecGetUserid(*table);
            if (recursive && lib::Trim(RecGetBtype(*table)) == "9" && userid != lib::Trim(upid))
                summaries.push_back(userid);
        }
    }
    // The recursion runs after the block, so this level's tag and position are restored before the
    // next level sets its own.
    for (const std::string& userid : summaries) CollectSubUnitRecords(list, task, bbq, true, userid);
}

void CollectUnitTreeRecords(lib::TIntList& list, TTask& task, const std::string& bbq, bool recursive,
                            const std::string& userid)
{
    // Sub-units come first, then the unit's own BTYPE "9" row when it exists.
    CollectSubUnitRecords(list, task, bbq, recursive, userid);
    xbase::Table* table = XxbTableIn(task, "");
    if (!table) return;
    TTablePosition keep(*table);
    if (SeekRecordKey(*table, bbq, userid, "9")) list.Add(static_cast<std::int32_t>(table->RecNo()));
}

// ---- copying and tax-authority tables ----

void CopyUnitRecordToDataset(TReport& report, TRpDataset& dataset)
{
    if (report.IsAnalysisKind() || !dataset.Active() || !report.CurrentTable || !report.CurrentTable->Active())
        return;
    TTask* task = report.Task;
    std::string bbq, userid, btype;
    // In sheet mode the key is the task's current unit. Otherwise it comes from the xxb table's
    // current record, and without either nothing is copied.
    if (CalcSwitches().SheetModeFlag && task) {
        bbq = task->CurrentBbq;
        userid = task->CurrentUserid;
        btype = task->CurrentBtype;
    } else if (xbase::Table* xxb = task ? XxbTableIn(*task, "") : nullptr; xxb && !xxb->Eof()) {
        bbq = RecGetBbq(*xxb);
        userid = RecGetUserid(*xxb);
        btype = RecGetBtype(*xxb);
    } else {
        return;
    }
    const std::string key = MakeRecordKey(bbq, userid, btype);
    xbase::Table& source = *report.CurrentTable->Table();
    xbase::Table& dest = *dataset.Table();
    TTablePosition keepSource(source);
    // Planar reports, and any report without a source row for the key, first have the key's rows
    // removed from the destination; planar reports then copy every source row of the key. Other
    // reports overwrite one destination row, appending it when missing.
    if (!SeekKey(source, key) || report.IsPlanar()) {
        DeleteByKey(dest, key, true);
        if (report.IsPlanar()) CopyKeyRecords(key, dest, source);
    } else {
        if (!SeekKey(dest, key)) AppendKeyRecord(&dest, bbq, userid, btype, "", "");
        CopyRecordFields(dest, source);
        Flush(dest);
    }
    dataset.GoTop();
}

std::vector<std::pair<std::string, TRpDataset*>> GetTaxTablesOfMask(TReport& report, const std::string& mask)
{
    // The first three characters of TaxMaskPlaces' result follow the order of places, and a '1'
    // selects that table when the report has it; "101" selects the first and the third.
    const std::string three = TTask::TaxMaskPlaces(mask);
    const std::pair<const char*, TRpDataset*> places[] = {{"外税", report.ForeignTaxTable.get()},
                                                          {"国税", report.NationalTaxTable.get()},
                                                          {"地税", report.LocalTaxTable.get()}};
    std::vector<std::pair<std::string, TRpDataset*>> tables;
    for (std::size_t i = 0; i < 3; ++i)
        if (three[i] == '1' && places[i].second) tables.emplace_back(places[i].first, places[i].second);
    return tables;
}

// ---- other ----

TTaskKindFlags GetTaskKindFlags(const TTask& task)
{
    TTaskKindFlags flags;
    flags.IsSd = task.IsSdTask();
    flags.IsSdDqOrJt = task.IsSdDqOrJt();
    flags.IsTj = task.IsTjTask();
    // SummaryRegistered is true only for RegisterType 0.
    flags.SummaryRegistered = task.RegInfo && task.RegInfo->RegisterType == 0;
    flags.RegisteredUserId = task.RegInfo ? task.RegInfo->UserId : std::string();
    return flags;
}

void ConfirmRefreshInDataset(const TTask& task)
{
    if (!task.HasTaxAuthorityDatasets()) return;
    // Declining calls qs::Abort.
    if (!ui::Confirm(std::string(texts::kRefreshInDataset) + "\"" + task.CurrentDataset + "\"" +
                     texts::kRefreshInDatasetTail))
        qs::Abort();
}

void ShowCodeAuditMessage(const TTask& task, const std::string& msg)
{
    const std::string title = task.Option ? task.Option->UserIdTitle : std::string();
    // A blank or whitespace-only msg is replaced by the standard prompt.
    const std::string text = title + texts::kCodeAuditFailed + "\r\n\r\n" +
                             (lib::Trim(msg).empty() ? std::string(texts::kEnterCorrectCode) : msg);
    ui::ShowMessage(texts::kCodeAuditCaption, text, ui::Icon::Warning);
}

}  // namespace qs::api
