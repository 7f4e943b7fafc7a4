// The task book's operations on whole report sets: saving, refreshing, calculating, deleting and auditing
// the sets of the current unit or of the units selected in the unit list.
#include "workbook/ui/TaskBook.h"

#include "lib/IntList.h"
#include "lib/RtlText.h"
#include "lib/StrUtil.h"
#include "lib/uProgress.h"
#include "platform/base/Error.h"
#include "platform/base/Seam.h"
#include "platform/encoding/Gbk.h"
#include "platform/ui/UserInteraction.h"
#include "platform/xbase/Engine.h"
#include "platform/xbase/Table.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/report/Undo.h"
#include "share/api/seams/AuditSeam.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/seams/SummarySeam.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/TablePosition.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "share/api/task/TaskOption.h"
#include "share/api/task/UnitRecords.h"
#include "workbook/engine/Messenger.h"
#include "workbook/rules/GridRules.h"
#include "workbook/rules/Texts.h"
#include "workbook/ui/BookEvents.h"
#include "workbook/ui/D2Grid.h"
#include "workbook/ui/RpSheet.h"

#include <QApplication>
#include <QCursor>

#include <algorithm>
#include <exception>
#include <optional>

namespace qs::workbook {

namespace {

// The hourglass for the scope.
class TWaitCursor {
public:
    // Qt keeps override cursors on a stack, so each object pushes one cursor here and its
    // destructor pops exactly that one; nested guards, as in SaveCurrentData, unwind in order.
    TWaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// The task's current key for the scope: put back also when the work raises.
class TCurrentKeyGuard {
public:
    // The four key strings are copied at construction. The destructor writes them back, so a loop
    // that moves the task from unit to unit leaves it on the unit it started from. The guard holds
    // the task by reference and must not outlive it.
    explicit TCurrentKeyGuard(api::TTask& task)
        : m_task(task),
          m_bbq(task.CurrentBbq),
          m_userid(task.CurrentUserid),
          m_upid(task.CurrentUpid),
          m_btype(task.CurrentBtype)
    {
    }
    ~TCurrentKeyGuard()
    {
        m_task.CurrentBbq = m_bbq;
        m_task.CurrentUserid = m_userid;
        m_task.CurrentUpid = m_upid;
        m_task.CurrentBtype = m_btype;
    }
    TCurrentKeyGuard(const TCurrentKeyGuard&) = delete;
    TCurrentKeyGuard& operator=(const TCurrentKeyGuard&) = delete;

private:
    api::TTask& m_task;
    std::string m_bbq, m_userid, m_upid, m_btype;
};

// The progress of a loop over units: shown only for more than one unit (min units), finished also when the
// loop raises.
class TUnitProgress {
public:
    // With fewer than min units no run is started and Step does nothing: with the default of 2, a
    // single unit shows no progress; CalculateRecords passes 1, so even one record shows it. The
    // run is created before its maximum is set, and the count is narrowed to int.
    TUnitProgress(const std::string& caption, std::size_t count, std::size_t min = 2)
    {
        if (count < min) return;
        m_run.emplace(caption);
        lib::HZWaitObj().SetMax(static_cast<int>(count));
    }
    void Step()
    {
        if (m_run) lib::HZWaitObj().Step();
    }

private:
    // The progress run lives in an optional so it exists, and ends with this object, only when the
    // constructor started it.
    std::optional<lib::THZWaitRun> m_run;
};

// Every question and notice in this file goes through here; topmost defaults to false and is
// passed on unchanged with the other fields.
qs::ui::Answer Ask(const char* caption, const std::string& text, qs::ui::Icon icon, qs::ui::Buttons buttons,
                   bool topmost = false)
{
    return qs::ui::Port().ShowMessage({caption, text, icon, buttons, 0, topmost});
}

// A nonzero return code from Flush is turned into an XbaseError naming the table's path, so a
// failed write stops the caller instead of passing unnoticed.
void FlushTable(xbase::Table& table)
{
    if (const int rc = table.Flush()) throw xbase::XbaseError(rc, "can not write " + table.Path());
}

// A null task, or a unit id made only of blanks, counts as no unit.
bool HasUnit(const api::TTask* task) { return task && !lib::Trim(task->CurrentUserid).empty(); }

// Reports holding the data of units (their tables are keyed by period and unit).
bool IsBoundToUnits(const api::TReport& report) { return report.IsBasicKind(); }

// Whether the task lets variable-length reports take part in calculation and audit.
bool PlanarTakesPart(const api::TTask& task) { return !task.Option || task.Option->AutoDoD2Table; }

// Adds each comma-separated code of failedCodes once, keeping first-seen order and skipping empty
// pieces. Example: levels {"0"} and failedCodes "1,0,,2" give {"0","1","2"}.
void MergeLevels(std::vector<std::string>& levels, const std::string& failedCodes)
{
    for (const std::string& level : lib::SplitStr(failedCodes, ","))
        if (!level.empty() && std::find(levels.begin(), levels.end(), level) == levels.end())
            levels.push_back(level);
}

// Binds the grids of the book's sheets again for the current unit when the scope ends: work over many
// units binds them to each unit in turn.
class TGridRebind {
public:
    // Only a reference to the sheet list is kept, so the list (the book's m_tabSheets) must
    // outlive the guard.
    explicit TGridRebind(const std::vector<std::pair<std::string, TRpSheet*>>& sheets) : m_sheets(sheets) {}
    ~TGridRebind()
    {
        // Each sheet that has a grid prepares its dataset again; sheets without a grid are
        // skipped.
        for (const auto& entry : m_sheets)
            if (TRpDBGrid* grid = entry.second->Grid()) try {
                    grid->PrepareGridDataset();
                } catch (const std::exception&) {
                    // Only reached while another failure is on its way out, or for a table that went; the
                    // sheet's next refresh binds it again.
                }
    }
    TGridRebind(const TGridRebind&) = delete;
    TGridRebind& operator=(const TGridRebind&) = delete;

private:
    const std::vector<std::pair<std::string, TRpSheet*>>& m_sheets;
};

// Matches whole codes exactly, so "0" does not match "00".
bool HasLevel(const std::vector<std::string>& levels, const char* level)
{
    return std::find(levels.begin(), levels.end(), level) != levels.end();
}

}  // namespace

// A sheet counts as modified when its report has a nonzero Modified or its grid is Modified; a
// sheet without a report is judged by its grid alone.
bool TTaskBook::AnySheetModified() const
{
    return std::any_of(m_tabSheets.begin(), m_tabSheets.end(), [](const auto& entry) {
        const TRpDBGrid* grid = entry.second->Grid();
        return (entry.second->Report() && entry.second->Report()->Modified != 0) || (grid && grid->Modified);
    });
}

// A null sheet is passed on as a null report.
bool TTaskBook::CheckXxbRequired(TRpSheet* sheet)
{
    return workbook::CheckXxbRequired(m_task, sheet ? sheet->Report() : nullptr);
}

// The undo history is cleared before any check, so it is gone even when nothing is saved. The
// active sheet's edit is ended before the mode checks; computed-result display, balance mode and
// browse mode 1 then stop the save.
void TTaskBook::SaveCurrentData(bool audit, bool ask, bool skipEmptyXxbCheck)
{
    api::GetUndoFactory().Clear();
    TRpSheet* sheet = ActiveSheet();
    if (!HasUnit(m_task) || !sheet) return;
    sheet->EndEdit(false);
    if (m_task->ShowingComputedResult || m_task->BalanceMode != 0 || m_task->BrowseMode == 1) return;
    if (TRpDBGrid* grid = sheet->Grid()) {
        // The grid's pending row and totals record are written first, so that a grid edit is seen
        // by AnySheetModified below.
        grid->PostRow();
        grid->Rules().WriteTotalsRecord();
    }
    if (!AnySheetModified()) return;
    api::TReport* active = sheet->Report();
    const bool activeModified = active && active->Modified != 0;
    if (activeModified && !skipEmptyXxbCheck) CheckXxbRequired(sheet);
    // A kind-"9" unit whose parent id equals its own id is refused before anything is written.
    if (m_task->CurrentUserid == m_task->CurrentUpid && m_task->CurrentBtype == "9")
        throw Exception(kUnitCycle);
    if (activeModified) {
        // The question is asked only when ask is set, the task has options with promtDataChanged
        // on, and the report is not of the analysis kind. Answering No reloads only the active
        // sheet.
        if (ask && m_task->Option && m_task->Option->promtDataChanged && !active->IsAnalysisKind() &&
            Ask(kCaptionSure, kAskSaveChanged, qs::ui::Icon::Question, qs::ui::Buttons::YesNo) !=
                qs::ui::Answer::Yes) {
            active->LoadCurrentRecord(0);  // back to the stored values; the other sheets stay modified
            sheet->Repaint(true);
            return;
        }
        TWaitCursor cursor;
        // Related reports are calculated before posting, so their results are stored with the
        // save.
        qs::Seam<api::IFormulaSeam>().CalcRelatedReports(*active);
    }
    api::TReport* xxb = m_task->GetXxbReport();
    // Whether the information table already had this unit's record must be read before PostData
    // below writes it; xxbWasNew is then passed to the units-changed notice.
    const bool xxbSaved = activeModified && active->IsXxb();
    const bool xxbWasNew = xxbSaved && !api::XxbContainsRecord(*m_task, m_task->CurrentBbq,
                                                               m_task->CurrentUserid, m_task->CurrentBtype);
    // The pending summary is taken and cleared before posting, so it runs at most once even if a
    // later step raises.
    const bool runSummary = xxb && xxb->Modified != 0 && SummaryPending;
    SummaryPending = false;
    {
        TWaitCursor cursor;
        // Every sheet posts its data, not only the active one.
        for (auto& entry : m_tabSheets) entry.second->PostData();
    }
    Messenger().DoModifiedChanged(this, false);
    if (xxbSaved) Messenger().DoUnitsChanged(xxb, xxbWasNew);
    // A Yes to the audit question ends the operation that saved, but only after the save has finished.
    std::exception_ptr auditEnded;
    // Only EAbort is held back; any other exception from the audit leaves at once, skipping the
    // summary, flag and flush steps below.
    if (activeModified && audit) try {
            AuditAfterSave();
        } catch (const EAbort&) {
            auditEnded = std::current_exception();
        }
    if (runSummary) {
        // The summary's added units are kept in UnitsAddedBySummary, and the working sheet is
        // refreshed to show the summed values.
        UnitsAddedBySummary = qs::Seam<api::ISummarySeam>().SumUnit(*m_task, m_task->CurrentUserid,
                                                                    SummaryOption1 != 0, SummaryOption2 != 0);
        RefreshData(false);
    }
    if (xxbSaved) m_task->SetXxbRecordFlag(xxb->XxbState != 0, true);
    // The information table is flushed whenever the task has one, whichever sheets were posted; a
    // write failure raises from FlushTable.
    if (xbase::Table* table = m_task->XxbTable()) FlushTable(*table);
    m_task->SyncTaxDatasets();
    // The abort from the audit question is raised only now, after the data has been written and
    // flushed.
    if (auditEnded) std::rethrow_exception(auditEnded);
}

// Leaves computed-result display and resets the audit window. When the active report is not
// unit-bound, the information report's sheet becomes the working one, if such a report exists.
void TTaskBook::RefreshData(bool reload)
{
    if (!m_task) return;
    m_task->ShowingComputedResult = false;
    qs::Seam<api::IAuditSeam>().ResetAuditWindow(*m_task);
    TRpSheet* working = ActiveSheet();
    api::TReport* active = GetActiveReport();
    if (active && !IsBoundToUnits(*active))
        if (api::TReport* xxb = m_task->GetXxbReport()) working = FindBookSheet(*xxb, true);
    api::TReport* report = working ? working->Report() : nullptr;
    // Adjusted texts are cleared only when the working report is not unit-adjusted.
    if (report && !report->IsUnitAdjusted())
        for (api::TDataCell* cell : report->DataCells)
            if (cell) cell->AdjustedText.clear();
    // With reload, every unit-bound sheet refreshes, the working sheet among them if it is
    // unit-bound; without reload, only the working sheet refreshes, below.
    if (reload)
        for (auto& entry : m_tabSheets)
            if (entry.second->Report() && IsBoundToUnits(*entry.second->Report()))
                entry.second->RefreshData(0);
    if (!working) return;
    if (!reload) working->RefreshData(0);
    working->UpdateAuditMarkButton();
    working->Repaint(true);
    // Balance mode rebalances the current unit after the sheet is repainted.
    if (m_task->BalanceMode != 0) qs::Seam<api::IAuditSeam>().RebalanceCurrentUnit(*m_task);
}

void TTaskBook::CalculateActiveSheet()
{
    // Saving, with its audit, comes first; an abort raised by the audit question skips the
    // recalculation.
    SaveCurrentData(true, true);
    if (TRpSheet* sheet = ActiveSheet()) sheet->Recalc();
}

// Only two kinds of report are calculated here. Planar reports that have a grid are re-prepared
// and reloaded when the task lets them take part. All other planar reports and non-basic reports
// are skipped. Basic reports have their formula and sequence cells calculated.
void TTaskBook::CalculateShownSheets(const std::vector<std::string>& referenced)
{
    api::IFormulaSeam& formulas = qs::Seam<api::IFormulaSeam>();
    for (auto& entry : m_tabSheets) {
        api::TReport* report = entry.second->Report();
        if (report && report->Kind == api::rkPlanar && entry.second->Grid() && PlanarTakesPart(*m_task)) {
            entry.second->Grid()->PrepareGridDataset();
            entry.second->Grid()->Reload(false);
            continue;
        }
        if (!report || report->Kind != api::rkBasic) continue;
        formulas.CalcFormulaCells(*report, false);
        formulas.CalcSequenceCells(*report, false, false);
    }
    // The reports that read others calculate once more, whole, over what those now hold.
    for (const std::string& name : referenced)
        if (api::TReport* report = m_task->FindReport(name)) {
            formulas.CalcFormulaCells(*report, true);
            formulas.CalcSequenceCells(*report, false, true);
        }
}

// The units are record numbers in the information table. The guards are destroyed in reverse
// order: the key is restored first, then the switches, and the grids rebind last, so they bind to
// the restored unit.
void TTaskBook::CalculateAllSets()
{
    if (!HasUnit(m_task)) return;
    SaveCurrentData(true, true);
    const std::vector<int> units = GetSelectedUnits(false);
    xbase::Table* xxbTable = m_task->XxbTable();
    {
        TGridRebind rebind(m_tabSheets);
        TUnitProgress progress(SetsProgressCaption(kCalculating, static_cast<int>(units.size())), units.size());
        api::TSwitchGuard sheetMode(api::CalcSwitches().SheetModeFlag, false);
        api::TSwitchGuard batchMode(api::CalcSwitches().BatchModeFlag, true);
        TWaitCursor cursor;
        TCurrentKeyGuard key(*m_task);
        // The list of reports that read others is collected once for the whole loop.
        const std::vector<std::string> referenced =
            qs::Seam<api::IFormulaSeam>().CollectReferencedReports(*m_task);
        for (int recNo : units) {
            // A record that cannot be reached is skipped, but the progress still steps, so the bar
            // reaches its maximum.
            if (xxbTable && api::DbfGoRecord(*xxbTable, recNo) > 0) {
                m_task->CurrentBbq = api::RecGetBbq(*xxbTable);
                m_task->CurrentUserid = api::RecGetUserid(*xxbTable);
                m_task->CurrentUpid = api::RecGetUpid(*xxbTable);
                m_task->CurrentBtype = api::RecGetBtype(*xxbTable);
                // Each unit's period offset values are loaded before its sheets are calculated,
                // since its formulas read them.
                m_task->LoadPeriodOffsetValues(m_task->CurrentBbq, m_task->CurrentUserid, m_task->CurrentBtype);
                CalculateShownSheets(referenced);
            }
            progress.Step();
        }
    }
    // At this point the key has been restored. The lookup for the current unit leaves the
    // information table on that unit's record, and its number decides whether the display must
    // refresh: only when the current unit was one of those calculated.
    if (!xxbTable ||
        !api::XxbHasRecord(*m_task, m_task->CurrentBbq, m_task->CurrentUserid, m_task->CurrentBtype))
        return;
    const int current = static_cast<int>(xxbTable->RecNo());
    if (std::find(units.begin(), units.end(), current) != units.end()) RefreshData(false);
}

bool TTaskBook::CalculateActiveForUnits()
{
    // The current data is saved before the checks, so a false return can still follow a save.
    if (!m_task) return false;
    SaveCurrentData(true, true);
    const std::vector<int> units = GetSelectedUnits(false);
    api::TReport* report = GetActiveReport();
    if (units.empty() || !report || !m_task->XxbTable()) return false;
    // Only the active report is calculated for each unit, with no second pass over referencing
    // reports.
    CalculateRecords(units, {report}, false, kCalculatingPlain);
    return true;
}

bool TTaskBook::CalculateSelection(const TSelectCalcInfo& choice)
{
    xbase::Table* xxb = m_task ? m_task->XxbTable() : nullptr;
    if (!xxb) return false;
    // The periods are sorted so that the records are gathered, and calculated, period by period.
    std::vector<std::string> periods = choice.Periods;
    std::sort(periods.begin(), periods.end());
    std::vector<int> records;
    {
        // The seeks run on the main index inside this block, which ends before CalculateRecords
        // moves the table.
        api::TTablePosition keep(*xxb, api::kMainIndexTag);
        const auto add = [&](const std::string& prefix) {
            // Collects every record whose key starts with prefix, in index order.
            for (bool found = api::SeekKey(*xxb, prefix); found; found = api::SeekNextKey(*xxb, prefix))
                records.push_back(static_cast<int>(xxb->RecNo()));
        };
        // The selected units as codes and kinds: their records of every chosen period.
        std::vector<std::pair<std::string, std::string>> units;
        if (choice.SelectedUnitsOnly)
            for (int recNo : GetSelectedUnits(false))
                if (api::DbfGoRecord(*xxb, recNo) > 0)
                    units.emplace_back(api::RecGetUserid(*xxb), api::RecGetBtype(*xxb));
        for (const std::string& bbq : periods) {
            // Without the selected-only choice, the padded period alone selects every unit of that
            // period; with it, the units list is filled and each unit's exact key is sought in
            // each period.
            if (!choice.SelectedUnitsOnly) add(api::PadBbq(bbq));
            for (const auto& [userid, btype] : units) add(api::MakeRecordKey(bbq, userid, btype));
        }
    }
    if (records.empty()) return false;
    // A full pass, with the second round over referencing reports, is chosen only when the number
    // of chosen reports equals the number of loaded ones. For example, 5 loaded and 5 chosen runs
    // CalculateShownSheets; 5 loaded and 4 chosen calculates those 4 one by one.
    std::size_t reportCount = 0;
    for (const api::TReportItem& item : m_task->Reports)
        if (item.Object) ++reportCount;
    CalculateRecords(records, choice.Reports, choice.Reports.size() == reportCount,
                     kSelectCalcPrefix + std::to_string(records.size()) + kSelectCalcSuffix);
    return true;
}

// Planar reports are reloaded through their grid when a sheet shows them, and otherwise calculated
// on their table. Unlike CalculateShownSheets, no task option or kind check applies here.
void TTaskBook::CalculateReportOnTables(api::TReport& report)
{
    if (report.IsPlanar()) {
        TRpSheet* sheet = FindBookSheet(report, false);
        if (TRpDBGrid* grid = sheet ? sheet->Grid() : nullptr) {
            grid->PrepareGridDataset();
            grid->Reload(false);
        } else {
            CalculateListOnTable(report);
        }
        return;
    }
    api::IFormulaSeam& formulas = qs::Seam<api::IFormulaSeam>();
    formulas.CalcFormulaCells(report, false);
    formulas.CalcSequenceCells(report, false, false);
}

void TTaskBook::CalculateRecords(const std::vector<int>& records, const std::vector<api::TReport*>& reports,
                                 bool allReports, const std::string& caption)
{
    // The callers check that the information table exists before calling, so the table is not
    // checked again here.
    xbase::Table* xxbTable = m_task->XxbTable();
    {
        // The rebind guard is declared first so it runs last, after the key guard has restored the
        // current unit. The progress shows even for one record.
        TGridRebind rebind(m_tabSheets);
        TCurrentKeyGuard key(*m_task);
        TUnitProgress progress(caption, records.size(), 1);
        api::TSwitchGuard sheetMode(api::CalcSwitches().SheetModeFlag, false);
        api::TSwitchGuard batchMode(api::CalcSwitches().BatchModeFlag, true);
        const std::vector<std::string> referenced =
            allReports ? qs::Seam<api::IFormulaSeam>().CollectReferencedReports(*m_task)
                       : std::vector<std::string>();
        for (int recNo : records) {
            if (api::DbfGoRecord(*xxbTable, recNo) > 0) {
                m_task->CurrentBbq = api::RecGetBbq(*xxbTable);
                m_task->CurrentUserid = api::RecGetUserid(*xxbTable);
                m_task->CurrentBtype = api::RecGetBtype(*xxbTable);
                m_task->CurrentUpid = api::RecGetUpid(*xxbTable);
                m_task->LoadPeriodOffsetValues(m_task->CurrentBbq, m_task->CurrentUserid, m_task->CurrentBtype);
                // A full pass handles all shown sheets with the referenced second round; otherwise
                // only the given reports are calculated.
                if (allReports)
                    CalculateShownSheets(referenced);
                else
                    for (api::TReport* report : reports) CalculateReportOnTables(*report);
            }
            progress.Step();
        }
    }
    // Refreshes only when the restored current unit's record was among those calculated.
    if (!api::XxbHasRecord(*m_task, m_task->CurrentBbq, m_task->CurrentUserid, m_task->CurrentBtype)) return;
    const int current = static_cast<int>(xxbTable->RecNo());
    if (std::find(records.begin(), records.end(), current) != records.end()) RefreshData(false);
}

bool TTaskBook::DeleteReportSets()
{
    if (!m_task) return false;
    std::vector<int> units = GetSelectedUnits(false);
    api::TReport* active = GetActiveReport();
    // When the active report is planar, the confirmation text starts with a row hint.
    const std::string prefix = active && active->IsPlanar() ? kDeleteRowHint : "";
    // The period is read through a reference to the task's field, so each use sees the task's
    // current value.
    const std::string& bbq = m_task->CurrentBbq;
    std::vector<api::TReport*> reports;
    for (api::TReportItem& item : m_task->Reports)
        if (item.Object) reports.push_back(item.Object.get());
    // No selection, or a single selection while the current unit has no record in the information
    // table, is handled as a new unit: on Yes its records are deleted by the current key. The
    // answer is returned even when there is no unit to delete.
    if (units.empty() || (units.size() == 1 && !api::XxbContainsRecord(*m_task, bbq, m_task->CurrentUserid,
                                                                       m_task->CurrentBtype))) {
        // A unit typed in but never saved.
        const bool yes = Ask(kCaptionHint, kAskDeleteNewUnit, qs::ui::Icon::Question,
                             qs::ui::Buttons::YesNo) == qs::ui::Answer::Yes;
        if (yes && HasUnit(m_task))
            api::DeleteUnitRecords(*m_task, reports, bbq, m_task->CurrentUserid, m_task->CurrentBtype);
        return yes;
    }
    xbase::Table* xxbTable = m_task->XxbTable();
    if (units.size() == 1) {
        if (!xxbTable || api::DbfGoRecord(*xxbTable, units.front()) <= 0) return false;
        const std::string userid = api::RecGetUserid(*xxbTable);
        const std::string userName = api::RecGetUsername(*xxbTable);
        const std::string btype = lib::Trim(api::RecGetBtype(*xxbTable));
        const std::string upid = lib::Trim(api::RecGetUpid(*xxbTable));
        enum { plain, reattach, withSubs } variant = plain;
        std::string question;
        // Registration type 1 names the period in the question. Non-"9" units and registered
        // summary units get the plain question. Any other kind-"9" unit either has its sub-units
        // reattached to its parent (no options, or DeleteNodeOpt nonzero) or has them deleted with
        // it.
        if (m_task->RegInfo && m_task->RegInfo->RegisterType == 1) {
            question = DeleteOneUnitQuestion(prefix, m_task->BbqToCaption(bbq), kAskDeleteSets);
        } else if (btype != "9" || m_task->IsRegisteredSummaryUnit(userid, btype)) {
            question = DeleteOneUnitQuestion(prefix, userName, kAskDeleteSets);
        } else if (!m_task->Option || m_task->Option->DeleteNodeOpt != 0) {
            variant = reattach;
            question = DeleteOneUnitQuestion(prefix, userName, kAskDeleteReattach);
        } else {
            variant = withSubs;
            question = DeleteOneUnitQuestion(prefix, userName, kAskDeleteWithSubs);
        }
        if (Ask(kCaptionConfirm, question, qs::ui::Icon::Question, qs::ui::Buttons::YesNo) !=
            qs::ui::Answer::Yes)
            return false;
        // Sub-units are reattached to the deleted unit's parent id before its sets are removed.
        if (variant == reattach) api::ReparentUnitsInPeriod(*m_task, bbq, userid, upid);
        if (variant == withSubs) {
            lib::TIntList subs;
            // The sub-units' record numbers are appended to units, so the tax records and sets
            // below are deleted for them too.
            api::CollectSubUnitRecords(subs, *m_task, bbq, true, userid);
            for (int i = 0; i < subs.Count(); ++i) units.push_back(subs.Get(i));
        }
    } else if (Ask(kCaptionConfirm, DeleteSelectedQuestion(prefix, static_cast<int>(units.size())),
                   qs::ui::Icon::Question, qs::ui::Buttons::YesNo) != qs::ui::Answer::Yes) {
        return false;
    }
    // Tax authority records are removed first, for the same record list.
    if (m_task->HasTaxAuthorityDatasets()) {
        lib::TIntList list;
        for (int recNo : units) list.Add(recNo);
        api::DeleteTaxRecords(*m_task, list);
    }
    DeleteUnitSets(units, reports);
    return true;
}

// Each record's own period, unit id and kind key the deletion; unreachable records are skipped,
// but the progress still steps.
void TTaskBook::DeleteUnitSets(const std::vector<int>& units, const std::vector<api::TReport*>& reports)
{
    xbase::Table* xxbTable = m_task ? m_task->XxbTable() : nullptr;
    if (!xxbTable) return;
    TUnitProgress progress(kDeleting, units.size());
    for (int recNo : units) {
        if (api::DbfGoRecord(*xxbTable, recNo) > 0)
            api::DeleteUnitRecords(*m_task, reports, api::RecGetBbq(*xxbTable), api::RecGetUserid(*xxbTable),
                                   api::RecGetBtype(*xxbTable));
        progress.Step();
    }
}

// Without a report or a task, nothing is audited, audit is left as it was, and the sheet counts as
// passed. Grids, planar reports without a grid, and other reports each take their own audit path.
bool TTaskBook::AuditSheet(TRpSheet& sheet, bool allRows, int mode, api::TReportAudit& audit)
{
    api::TReport* report = sheet.Report();
    if (!report || !m_task) return true;
    api::IAuditSeam& audits = qs::Seam<api::IAuditSeam>();
    if (TRpDBGrid* grid = sheet.Grid())
        audit = AuditGridRows(*grid, allRows, mode);
    else if (report->IsPlanar())
        audit = audits.AuditPlanarRows(*m_task, *report, allRows);
    else
        audit = audits.AuditReportItems(*m_task, *report, mode);
    // Passing is judged by the task's audit scope; a hard failure also records a failed result on
    // the unit's record, while a pass is not recorded here.
    const bool passed = AuditSchemePasses(m_task->AuditScopeMode, audit.FailedCodes);
    if (IsHardAuditFailure(audit.FailedCodes)) RecordAuditResult(false);
    return passed;
}

// An empty dataview yields an empty audit, which means no failures.
api::TReportAudit TTaskBook::AuditGridRows(TRpDBGrid& grid, bool allRows, int mode)
{
    api::TReportAudit audit;
    if (grid.Dataview().Count() == 0) return audit;  // no rows: nothing fails
    if (allRows) {
        // For all rows, the grid reports the failed codes, and each failing row's texts become one
        // failed row key.
        std::vector<TGridAuditRow> rows;
        audit.FailedCodes = grid.AuditRows(mode, true, &rows, nullptr);
        for (const TGridAuditRow& row : rows) audit.FailedRowKeys.push_back(row.Texts);
        return audit;
    }
    // For the current row only, a row without a record number, or a grid without a table, returns
    // an empty audit and leaves the row's tag untouched.
    const int recNo = grid.GetRecNo(grid.CurRow);
    api::TRpDataset* table = grid.GetDataset();
    if (recNo <= 0 || !table || !table->Table()) return audit;
    WithTableMode(table, [&] {
        if (api::DbfGoRecord(*table->Table(), recNo) > 0)
            audit = qs::Seam<api::IAuditSeam>().AuditReportItems(*m_task, grid.Report(), mode);
    });
    // The current row is tagged from its failed codes, so a passing row has its tag reset by
    // RowAuditTag.
    grid.SetRowShtag(grid.CurRow, RowAuditTag(audit.FailedCodes));
    return audit;
}

void TTaskBook::AuditCurrentRecord()
{
    // Saves with the after-save audit first; the current record's mark is then cleared with an
    // empty text and the record updated before the active sheet is audited with all rows, an OK
    // notice, and mode 1.
    SaveCurrentData(true, true);
    TRpSheet* sheet = ActiveSheet();
    TRpDBGrid* grid = sheet ? sheet->Grid() : nullptr;
    if (!grid || grid->GetRecNo(grid->CurRow) <= 0) return;
    grid->SetMarkedRecord(grid->GetRecNo(grid->CurRow), std::string());
    grid->UpdateCurrentRecord();
    AuditActiveSheet(true, true, 1);
}

void TTaskBook::ShowAuditWindow(api::TReport& report, const api::TReportAudit& audit)
{
    if (m_task) qs::Seam<api::IAuditSeam>().ShowAuditResults(*m_task, report, audit, false);
}

// noSave skips the save, which runs without its own audit here. When the audit has items, only the
// results window is shown. Otherwise the window is reset, and a planar report that failed gets the
// rows-failed notice; showOk adds the OK notice in the remaining cases.
void TTaskBook::AuditSheetAndReport(TRpSheet* sheet, bool allRows, bool showOk, int mode, bool noSave)
{
    if (!noSave) SaveCurrentData(false, true);
    if (!sheet || !sheet->Report() || !HasUnit(m_task)) return;
    api::TReport& report = *sheet->Report();
    api::TReportAudit audit;
    const bool passed = AuditSheet(*sheet, allRows, mode, audit);
    if (!audit.Items.empty()) {
        ShowAuditWindow(report, audit);
        return;
    }
    qs::Seam<api::IAuditSeam>().ResetAuditWindow(*m_task);
    if (report.IsPlanar() && !passed)
        Ask(kCaptionHint, kRowsFailed, qs::ui::Icon::Information, qs::ui::Buttons::Ok, true);
    else if (showOk)
        Ask(kCaptionHint, kAuditOk, qs::ui::Icon::Information, qs::ui::Buttons::Ok, true);
}

void TTaskBook::AuditActiveSheet(bool allRows, bool showOk, int mode)
{
    AuditSheetAndReport(ActiveSheet(), allRows, showOk, mode, false);
}

// Nothing happens while the audit window is already shown. The request's levels are set before the
// sheet checks, so they change even when no audit runs.
void TTaskBook::AuditAfterSave()
{
    if (!m_task || qs::Seam<api::IAuditSeam>().IsAuditWindowShown(*m_task)) return;
    AuditRequest.S0 = true;
    AuditRequest.S1 = true;
    AuditRequest.S2 = false;
    AuditRequest.SetHardLevels();
    TRpSheet* sheet = ActiveSheet();
    // Planar reports are not audited after a save.
    if (!sheet || !sheet->Report() || sheet->Report()->IsPlanar()) return;
    api::TReportAudit audit;
    // Only the current row or the report's items are audited, in mode 0.
    if (AuditSheet(*sheet, false, 0, audit)) return;
    if (Ask(kCaptionHint, kAskShowAudit, qs::ui::Icon::Question, qs::ui::Buttons::YesNo, true) !=
        qs::ui::Answer::Yes)
        return;
    ShowAuditWindow(*sheet->Report(), audit);
    // Abort ends the calling operation; SaveCurrentData holds it until its save has finished.
    Abort();
}

void TTaskBook::RecordAuditResult(bool passed)
{
    // ShouldRecordAuditResult decides from the request whether this result is written.
    if (!m_task || !ShouldRecordAuditResult(AuditRequest, passed)) return;
    xbase::Table* table = m_task->XxbTable();
    if (!table) return;
    // In sheet mode the current unit must have a record in the information table; with the table
    // at its end or beginning there is no record to mark.
    if (api::CalcSwitches().SheetModeFlag &&
        !api::XxbHasRecord(*m_task, m_task->CurrentBbq, m_task->CurrentUserid, m_task->CurrentBtype))
        return;
    if (table->Eof() || table->Bof()) return;
    // The result is merged into the record's option field and flushed at once, raising on a write
    // failure.
    api::RecSetOption(*table, WithAuditResult(api::RecGetOption(*table), passed));
    FlushTable(*table);
}

// levels is cleared first, so every early return leaves it empty, which callers read as no
// failure.
bool TTaskBook::AuditUnitReports(bool interactive, int mode, std::vector<std::string>& levels,
                                 TBatchAuditLines* lines)
{
    levels.clear();
    if (!m_task) return true;
    api::IAuditSeam& audits = qs::Seam<api::IAuditSeam>();
    // In audit scope mode 1, units whose record flag is not set are not audited and count as
    // passed.
    if (m_task->AuditScopeMode == 1 && !m_task->IsXxbRecordFlagSet(api::CalcSwitches().SheetModeFlag))
        return true;
    if (interactive) audits.ResetAuditWindow(*m_task);
    xbase::Table* xxbTable = m_task->XxbTable();
    // The unit's id and name come from the information table's current record unless the table is
    // at its end; the name is then empty.
    const std::string userid =
        xxbTable && !xxbTable->Eof() ? api::RecGetUserid(*xxbTable) : m_task->CurrentUserid;
    const std::string userName = xxbTable && !xxbTable->Eof() ? api::RecGetUsername(*xxbTable) : std::string();
    bool passed = true;
    for (api::TReportItem& item : m_task->Reports) {
        api::TReport* report = item.Object.get();
        // Invisible reports and the audit detail report (compared with SameText) are skipped.
        if (!report || !report->IsVisible || enc::SameText(report->Name, m_task->AuditDetailRpt)) continue;
        api::TReportAudit audit;
        if (report->IsPlanar()) {
            if (!PlanarTakesPart(*m_task)) continue;
            TRpSheet* sheet = FindBookSheet(*report, false);
            if (TRpDBGrid* grid = sheet ? sheet->Grid() : nullptr) {
                grid->PrepareGridDataset();  // the rows of the unit being audited
                audit = AuditGridRows(*grid, true, mode);
            } else {
                audit = audits.AuditPlanarRows(*m_task, *report, true);
            }
        } else {
            audit = audits.AuditReportItems(*m_task, *report, mode);
        }
        // Levels are merged for every report, so soft failures reach the caller even when passed
        // stays true; passed turns false only on a hard failure.
        MergeLevels(levels, audit.FailedCodes);
        if (audit.FailedCodes.empty()) continue;
        if (IsHardAuditFailure(audit.FailedCodes)) passed = false;
        // Interactively, each failing report's results are shown and the loop goes on.
        if (interactive) {
            audits.ShowAuditResults(*m_task, *report, audit, true);
            continue;
        }
        // In batch without the list-all switch, the first failing report ends the unit's audit
        // before any lines are added; with it, each failing report adds its lines.
        if (!api::CalcSwitches().ListAllFailures) break;
        if (lines) lines->AddReport(*m_task, *report, audit, userid, userName);
    }
    return passed;
}

void TTaskBook::FilterToFailedUnits(const std::vector<int>& units)
{
    // Earlier query conditions and QBE items are dropped, so the unit list shows exactly the given
    // records.
    m_task->ClearQueryConditions();
    m_task->ClearQbeItems();
    m_task->QueryRecNos = std::make_unique<lib::TIntList>();
    for (int recNo : units) m_task->QueryRecNos->Add(recNo);
    BookEvents().UnitFilterCaption = kFailedUnitsFilter;
    // The messenger is told of a new query with no source object.
    Messenger().DoQueryExecuted(nullptr);
}

void TTaskBook::BatchAudit(int mode)
{
    api::TCalcSwitches& switches = api::CalcSwitches();
    // The list-all switch is set on before any check, so it is on even when the method returns
    // early.
    switches.ListAllFailures = true;
    if (!HasUnit(m_task)) return;
    SaveCurrentData(false, true);
    const std::vector<int> units = GetSelectedUnits(AuditRequest.AllUnitsOfPeriod, true);
    // Fewer than two units are audited as the current unit alone. In balance mode a larger
    // selection is also reduced to the current unit after an OK; Cancel ends the audit.
    bool currentOnly = units.size() < 2;
    if (!currentOnly && m_task->BalanceMode != 0) {
        if (Ask(kCaptionHint, kBalanceAuditCurrentOnly, qs::ui::Icon::Information,
                qs::ui::Buttons::OkCancel) == qs::ui::Answer::Cancel)
            return;
        currentOnly = true;
    }
    std::vector<std::string> levels;
    if (currentOnly) {
        // Formulas outside sheet mode read the information table's current record: the current unit's.
        api::XxbHasRecord(*m_task, m_task->CurrentBbq, m_task->CurrentUserid, m_task->CurrentBtype);
        bool passed = true;
        {
            TWaitCursor cursor;
            // Interactive audit: failing reports open the audit window.
            passed = AuditUnitReports(true, mode, levels, nullptr);
        }
        RecordAuditResult(passed);
        // A failure at level "0" sets the current unit's record flag.
        if (HasLevel(levels, "0")) m_task->SetXxbRecordFlag(true, true);
        // Only a run with no failed level at all resets the window and shows the OK notice.
        if (levels.empty()) {
            qs::Seam<api::IAuditSeam>().ResetAuditWindow(*m_task);
            Ask(kCaptionAudit, kAuditOk, qs::ui::Icon::Information, qs::ui::Buttons::Ok, true);
        }
        return;
    }
    const qs::ui::Answer listAll = Ask(kCaptionBatchAuditOptions, kAskListAllFailures, qs::ui::Icon::Question,
                                       qs::ui::Buttons::YesNoCancel, true);
    if (listAll == qs::ui::Answer::Cancel) return;
    // Yes lists every failure of each unit; No stops each unit at its first failing report.
    switches.ListAllFailures = listAll == qs::ui::Answer::Yes;
    std::vector<int> failed;
    {
        // The switches go back also when an abort or an error ends the run.
        struct TRestore {
            TTaskBook& book;
            api::TCalcSwitches& switches;
            ~TRestore()
            {
                switches.ListAllFailures = true;
                switches.NotInBatch = true;
                book.AuditMessageLines.clear();
            }
        } restore{*this, switches};
        TGridRebind rebind(m_tabSheets);
        TUnitProgress progress(SetsProgressCaption(kAuditing, static_cast<int>(units.size())), units.size());
        api::TSwitchGuard sheetMode(switches.SheetModeFlag, false);
        AuditMessageLines.clear();
        // NotInBatch stays false for the whole loop and goes back to true only through the
        // restore.
        switches.NotInBatch = false;
        xbase::Table* xxbTable = m_task->XxbTable();
        for (int recNo : units) {
            if (xxbTable && api::DbfGoRecord(*xxbTable, recNo) > 0) {
                TBatchAuditLines lines;
                // levels is reused for each unit; AuditUnitReports clears it first.
                const bool passed = AuditUnitReports(false, mode, levels, &lines);
                if (!levels.empty()) {
                    failed.push_back(recNo);
                    AuditMessageLines.insert(AuditMessageLines.end(), lines.Lines.begin(), lines.Lines.end());
                    // An empty line separates one failed unit's lines from the next.
                    AuditMessageLines.emplace_back();
                }
                // The table is moved to the record again before writing, so the result and flag
                // land on this unit's record wherever the audit left the table.
                if (api::DbfGoRecord(*xxbTable, recNo) > 0) {
                    RecordAuditResult(passed);
                    if (HasLevel(levels, "0")) m_task->SetXxbRecordFlag(true, false);
                }
            }
            progress.Step();
        }
        const bool details = switches.ListAllFailures;
        if (failed.empty()) {
            Ask(kCaptionAudit, kAuditOk, qs::ui::Icon::Information, qs::ui::Buttons::Ok, true);
            return;
        }
        const std::string text = kFailedSetsHead + std::to_string(failed.size()) + kFailedSetsTail;
        // Without details, the count is shown and the unit list is filtered to the failed units.
        if (!details) {
            Ask(kCaptionBatchAuditResult, text, qs::ui::Icon::Information, qs::ui::Buttons::Ok, true);
            FilterToFailedUnits(failed);
            return;
        }
        const int choice = qs::ui::Port().ShowChoice(
            {kCaptionBatchAuditResult, text, {kListFailedUnits, kViewAuditResults}, {"确定", "取消"}});
        // The closed flag or any nonzero value in the low four bits ends without action; otherwise
        // each check flag acts on its own, so both the filter and the messages can follow.
        if ((choice & qs::ui::kChoiceClosed) || (choice & 0x0F) != 0) return;
        if (choice & qs::ui::kChoiceCheck1) FilterToFailedUnits(failed);
        if (choice & qs::ui::kChoiceCheck2)
            qs::Seam<api::IAuditSeam>().ShowAuditMessages(*m_task, text, AuditMessageLines);
    }
}

void TTaskBook::AddSummaryRecords()
{
    // With no task nothing is added.
    if (m_task) api::AddRegisteredSummaryRecords(*m_task);
}

bool TTaskBook::SummaryRecordExists()
{
    // Requires registration info; looks for a kind-"9" record of the registered user id in the
    // current period.
    return m_task && m_task->RegInfo &&
           api::XxbContainsRecord(*m_task, m_task->CurrentBbq, m_task->RegInfo->UserId, "9");
}

}  // namespace qs::workbook
