/*
 * Runs the main window's rounding-balance actions, installed as named handlers in the window's
 * handler table. Balance switches the task's balance mode on and off. Entering the mode either
 * loads the unit's saved balance file or balances the task and its analysis reports afresh.
 * Leaving it clears the reports' Modified flags and reloads the shown unit. The saved file's name
 * comes from the current period, user id and type, so saving, loading and the "balance again?"
 * prompt all refer to the same unit. Other handlers set and highlight balance roots, mark delayed
 * roots, balance the whole task on a copy of the data in "Main_PH", and scale selected units by a
 * coefficient.
 */
#include "shell/ui/MainWindowBalance.h"

#include "shell/ui/MainWindow.h"

#include "audit/balance/Balance.h"
#include "audit/balance/BalanceData.h"
#include "audit/ui/BalanceDialogs.h"
#include "audit/ui/Install.h"
#include "lib/IntList.h"
#include "lib/RtlText.h"
#include "lib/uProgress.h"
#include "platform/base/Error.h"
#include "platform/fs/Path.h"
#include "platform/ui/UserInteraction.h"
#include "platform/ui/WaitCursor.h"
#include "platform/xbase/Table.h"
#include "share/api/folder/TaskFolder.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/TablePosition.h"
#include "share/api/task/Task.h"
#include "units/datasets/ExportData.h"
#include "workbook/ui/RpSheet.h"
#include "workbook/ui/TaskBook.h"

#include <QAction>
#include <QLabel>

namespace qs::shell::ui {

namespace {

// Collects the report objects of the task's report items in task.Reports order, skipping items
// whose Object is empty.
std::vector<api::TReport*> DataReports(api::TTask& task)
{
    std::vector<api::TReport*> list;
    for (const api::TReportItem& item : task.Reports)
        if (item.Object) list.push_back(item.Object.get());
    return list;
}

// The saved balance file of the current unit, built from the current period, user id and type;
// changing the unit changes which file is checked, loaded and saved.
std::string UnitFile(api::TTask& task)
{
    return audit::balance::UnitBalanceFileName(task, task.CurrentBbq, task.CurrentUserid, task.CurrentBtype);
}

void SetStatus(TMainForm& form, const char* text) { form.StatusPanel(5)->setText(QString::fromUtf8(text)); }

// Keeps the check mark of "aBalance" in step with the task: it is checked only when a task is open
// and its BalanceMode is non-zero.
void MarkBalanceAction(TMainForm& form)
{
    if (QAction* action = form.Action("aBalance")) {
        action->setCheckable(true);
        action->setChecked(form.Task() && form.Task()->BalanceMode != 0);
    }
}

// Needs an open task, since form.Task() is dereferenced. Modified is cleared on every data report
// so the balanced values are not kept as edits, then the current key is reloaded and the sheet
// repainted.
void LeaveBalanceMode(TMainForm& form)
{
    api::TTask& task = *form.Task();
    task.LeaveBalanceMode();
    for (api::TReport* report : DataReports(task)) report->Modified = 0;
    if (form.Area()) {
        form.Area()->LoadCurrentKey(false);
        form.Area()->RepaintActive();
    }
    SetStatus(form, "浏览修改");
}

// Pending edits are committed before the file is read. A missing file only shows a message and
// returns with the reports unchanged.
void LoadBalanceData(TMainForm& form)
{
    api::TTask& task = *form.Task();
    if (form.Area()) form.Area()->Commit(false);
    const std::string file = UnitFile(task);
    if (!fs::FileExists(file)) {
        qs::ui::ShowMessage("提示", "没找到数据文件!", qs::ui::Icon::Information);
        return;
    }
    // The loader returns the reports the file held no data for; those that need adjusting and are
    // neither planar nor the xxb report are balanced now instead of staying unbalanced.
    const std::vector<api::TReport*> missing = audit::balance::LoadUnitBalanceFile(file, DataReports(task));
    std::vector<api::TReport*> anew;
    for (api::TReport* report : missing)
        if (report->NeedAdjust && !report->IsPlanar() && !report->IsXxb()) anew.push_back(report);
    api::TSwitchGuard sheetMode(api::CalcSwitches().SheetModeFlag, true);
    if (!anew.empty()) audit::balance::BalanceReports(task, anew, task.NeedBalanceInBalance);
    // Analysis reports are loaded the same way: the callback balances any that the stored data
    // cannot fill, and the returned copies are refreshed in their list sheets.
    const std::vector<api::TReport*> copies =
        audit::balance::TBalanceAnalyseIO(task).Load([&task](const std::vector<api::TReport*>& reports) {
            audit::balance::BalanceReports(task, reports, task.NeedBalanceInBalance);
        });
    audit::ui::RefreshListSheets(copies);
    audit::ui::ShowBalancedLists(task);
    if (form.Area()) form.Area()->RepaintActive();
}

// Without a saved file, choice stays 1 and balancing runs. With a saved file, the dialog decides:
// a negative answer cancels with nothing changed, 0 loads the file, and any other value balances
// again.
void Balance(TMainForm& form)
{
    api::TTask* task = form.Task();
    if (!task) return;
    if (form.Area()) form.Area()->Commit(true);
    if (task->BalanceMode != 0) {
        LeaveBalanceMode(form);
    } else {
        int choice = 1;
        if (fs::FileExists(UnitFile(*task))) {
            choice = audit::ui::AskBalanceAgain();
            if (choice < 0) return;
        }
        // The mode is set before either path runs, so loading and balancing both see the task in
        // balance mode.
        task->BalanceMode = api::kBalanceBasicReports | api::kBalanceCalcSheets;
        SetStatus(form, "舍位平衡");
        if (choice == 0) {
            LoadBalanceData(form);
        } else {
            try {
                api::TSwitchGuard sheetMode(api::CalcSwitches().SheetModeFlag, true);
                audit::balance::BalanceTask(*task, task->NeedBalanceInBalance);
                audit::balance::BalanceAnalysisReports(*task);
                audit::ui::ShowBalancedLists(*task);
            } catch (...) {
                for (api::TReport* report : DataReports(*task)) report->RefreshDisplayTexts();
                LeaveBalanceMode(form);
                MarkBalanceAction(form);
                form.UpdateActionStates();
                throw;
            }
            if (form.Area()) form.Area()->RepaintActive();
            // After a fresh balance every data report is marked modified, whereas leaving the mode
            // clears that flag.
            for (api::TReport* report : DataReports(*task)) report->Modified = 1;
        }
    }
    MarkBalanceAction(form);
    form.UpdateActionStates();
}

// Roots are set in the data reports and the analysis reports under a wait cursor that ends before
// the task flags change. The task then records the roots as initialized and highlighted, and the
// highlight action is checked.
void SetRoots(TMainForm& form)
{
    api::TTask* task = form.Task();
    if (!task) return;
    {
        qs::ui::TWaitCursor cursor;
        audit::balance::SetBalanceRoots(DataReports(*task));
        std::vector<api::TReport*> analysis;
        for (const api::TReportItem& item : task->AnalysisReports)
            if (item.Object) analysis.push_back(item.Object.get());
        audit::balance::SetBalanceRoots(analysis);
    }
    task->BalanceRootInitialized = true;
    task->HighlightBalanceRoots = true;
    task->Modified = true;
    if (QAction* action = form.Action("aHighLightBalanceRoots")) {
        action->setCheckable(true);
        action->setChecked(true);
    }
    if (form.Area()) form.Area()->RepaintActive();
}

// The selected cells of the shown report marked as delayed balance roots, or unmarked.
void SetDelayRoots(TMainForm& form, bool delay)
{
    // Does nothing without both a task and an area. After the commit, a missing book, active sheet
    // or report at any step ends the action quietly.
    if (!form.Task() || !form.Area()) return;
    form.Area()->Commit(false);
    workbook::TTaskBook* book = form.Area()->Book();
    workbook::TRpSheet* sheet = book ? book->ActiveSheet() : nullptr;
    api::TReport* report = sheet ? sheet->Report() : nullptr;
    if (!report) return;
    report->SetDelayBalanceForSelection(delay);
    report->Modified = 1;
    form.Area()->RepaintActive();
}

// The user confirms before anything is committed. A user id that is blank after trimming stops the
// action after the commit, without copying.
void BatchBalance(TMainForm& form)
{
    api::TTask* task = form.Task();
    if (!task) return;
    if (!qs::ui::Confirm("即将进行整体舍位平衡，可能会花费一定时间，是否继续?")) return;
    if (form.Area()) form.Area()->Commit(true);
    if (lib::Trim(task->CurrentUserid).empty()) return;
    // The period comes from MainDatasetBbq when it is set and from the current period otherwise.
    // The user id and type are saved before SwitchDataset resets the period, so the same unit can
    // be located again at the end.
    const std::string period = task->MainDatasetBbq.empty() ? task->CurrentBbq : task->MainDatasetBbq;
    const std::string userid = task->CurrentUserid, btype = task->CurrentBtype;
    lib::TIntList copied;
    // Copies the period's data of the data reports into the "Main_PH" folder under the task's data
    // path; copied receives the record numbers written.
    units::datasets::CopyPeriodData(period, fs::Resolve(task->GetDataPath(), "Main_PH"), copied,
                                    DataReports(*task), *task);
    // The window switches to "Main_PH" even when nothing was copied; the balance itself runs only
    // when copied has at least one record.
    form.SwitchDataset("Main_PH");
    form.UpdateActionStates();
    if (copied.Count() > 0) {
        std::vector<int> records;
        for (int i = 0; i < copied.Count(); ++i) records.push_back(copied.Get(i));
        try {
            audit::balance::BatchBalance(*task, records);
        } catch (...) {
            // The balance writes into "Main_PH" only; a failure returns to the main data.
            form.SwitchDataset(std::string(api::taskfolder::kMainDataset));
            throw;
        }
    }
    // Reloads the current key in the new dataset, then selects the unit saved before the switch.
    if (form.Area()) form.Area()->LoadCurrentKey(false);
    form.LocateUnit(userid, btype);
}

// Returns without a message when no task is open, no unit is selected, the coefficient dialog is
// cancelled or there is no xxb table.
void MagnitudeChange(TMainForm& form)
{
    api::TTask* task = form.Task();
    if (!task) return;
    if (form.Area()) form.Area()->Commit(true);
    lib::TIntList units;
    form.GetSelectedUnits(units);
    if (units.Count() == 0) return;
    const std::optional<double> coefficient = audit::ui::AskMagnitude();
    if (!coefficient) return;
    xbase::Table* xxb = task->XxbTable();
    if (!xxb) return;
    {
        // The sheet-mode switch is on only for more than one unit; keep is taken before any
        // DbfGoRecord moves the xxb table.
        api::TSwitchGuard sheetMode(api::CalcSwitches().SheetModeFlag, units.Count() > 1);
        api::TTablePosition keep(*xxb);
        if (units.Count() == 1) {
            // A unit whose record move does not return a positive value is skipped.
            if (api::DbfGoRecord(*xxb, units.Get(0)) > 0)
                audit::balance::MagnitudeChangeUnit(*task, *coefficient);
        } else {
            // The progress maximum is the number of units, and it advances once per unit, skipped
            // ones included.
            lib::THZWaitRun wait("正在对所选报表户进行数量级调整...");
            lib::HZWaitObj().SetMax(units.Count());
            for (int i = 0; i < units.Count(); ++i) {
                if (api::DbfGoRecord(*xxb, units.Get(i)) > 0)
                    audit::balance::MagnitudeChangeUnit(*task, *coefficient);
                lib::HZWaitObj().Step();
            }
        }
    }
    if (form.Area()) form.Area()->LoadCurrentKey(false);
    qs::ui::ShowMessage("", "调整完成!");
    form.UpdateActionStates();
}

}  // namespace

// Returns false when no task is open or when the user declines to replace an existing file.
// Modified is cleared on the data reports, and the unit file and the analysis data are written
// before true is returned.
bool SaveBalanceData(TMainForm& form)
{
    api::TTask* task = form.Task();
    if (!task) return false;
    const std::string file = UnitFile(*task);
    if (fs::FileExists(file) && !qs::ui::Confirm("确实要覆盖先前保存的舍位平衡结果码？")) return false;
    for (api::TReport* report : DataReports(*task)) report->Modified = 0;
    audit::balance::SaveUnitBalanceFile(file, DataReports(*task));
    audit::balance::TBalanceAnalyseIO(*task).Save();
    qs::ui::ShowMessage("提示", "保存成功！", qs::ui::Icon::Information);
    return true;
}

// Every handler captures form by reference, so the form must outlive the handler table.
void InstallBalanceActions(TMainForm& form, std::map<std::string, std::function<void()>>& handlers)
{
    handlers["aBalance"] = [&form] { Balance(form); };
    handlers["aSaveBalanceData"] = [&form] {
        if (form.Area()) form.Area()->Commit(false);
        SaveBalanceData(form);
    };
    handlers["aLoadBalanceData"] = [&form] {
        if (form.Task()) LoadBalanceData(form);
    };
    handlers["aBatchBalance"] = [&form] { BatchBalance(form); };
    handlers["aSetBlanceRoots"] = [&form] { SetRoots(form); };
    handlers["aHighLightBalanceRoots"] = [&form] {
        api::TTask* task = form.Task();
        if (!task) return;
        if (form.Area()) form.Area()->Commit(false);
        task->HighlightBalanceRoots = !task->HighlightBalanceRoots;
        if (QAction* action = form.Action("aHighLightBalanceRoots")) {
            action->setCheckable(true);
            action->setChecked(task->HighlightBalanceRoots);
        }
        // Turning highlighting on before any roots exist computes them first through SetRoots.
        if (task->HighlightBalanceRoots && !task->BalanceRootInitialized) SetRoots(form);
        if (form.Area()) form.Area()->RepaintActive();
    };
    handlers["aAdjustopt"] = [&form] {
        if (!form.Task()) return;
        if (form.Area()) form.Area()->Commit(false);
        audit::ui::ShowBalanceSettings(*form.Task());
    };
    handlers["aTasksCale"] = [&form] { MagnitudeChange(form); };
    // Both delay actions share SetDelayRoots; each captures its own flag by value.
    for (const auto& [name, delay] :
         {std::pair{"aSetAsDelayBalanceRoot", true}, {"aSetAsNoDelayBalanceRoot", false}})
        handlers[name] = [&form, delay] { SetDelayRoots(form, delay); };
    // "aPost" in balance mode keeps the balanced values as the unit's balance data before committing.
    if (auto post = handlers.find("aPost"); post != handlers.end()) {
        // The previous "aPost" handler is copied and wrapped. If "aPost" is not installed yet,
        // nothing is wrapped, so this must run after the book actions are built.
        std::function<void()> commit = post->second;
        post->second = [&form, commit] {
            // In balance mode, a save that returns false (overwrite declined) skips the commit.
            // Without a task, the commit runs unchanged.
            if (form.Task() && form.Task()->BalanceMode != 0 && !SaveBalanceData(form)) return;
            commit();
        };
    }
}

}  // namespace qs::shell::ui
