#include "shell/ui/MainWindowSummary.h"

#include "shell/ui/MainWindow.h"
#include "units/ui/RpTree.h"

#include "audit/summary/BatchSum.h"
#include "audit/summary/SelectiveSum.h"
#include "audit/summary/Summary.h"
#include "audit/ui/BatchSumDialogs.h"
#include "audit/ui/SelectiveSumDialogs.h"
#include "lib/IntList.h"
#include "lib/RtlText.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/ui/UserInteraction.h"
#include "share/api/folder/TaskFolder.h"
#include "share/api/report/Report.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/UserList.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "share/api/task/UnitRecords.h"
#include "workbook/rules/Texts.h"

#include <QAction>
#include <QComboBox>

#include <algorithm>

namespace qs::shell::ui {

namespace {

// The summary writes data: a protected task, a read-only user or a read-only dataset refuse it.
void CheckEditable(const api::TTask& task)
{
    if (task.InProtect) throw Exception(workbook::kTaskProtected);
    if (task.IsReadOnlyUser()) throw Exception(workbook::kReadOnlyUser);
    const bool taxDataset = task.HasTaxAuthorityDatasets() && (enc::SameText(task.CurrentDataset, "地税") ||
                                                               enc::SameText(task.CurrentDataset, "国税") ||
                                                               enc::SameText(task.CurrentDataset, "外税"));
    if (task.IsSameBbhDataset() && !taxDataset) throw Exception(workbook::kReadOnlyDataset);
}

// The name the unit list holds for the code as a summary unit; "" when it holds none.
std::string ListedSummaryName(api::TTask& task, const std::string& code, std::string* upid = nullptr)
{
    api::TUserList& units = task.GetUserList();
    if (code.empty() || !units.Locate(code, "9")) return {};
    if (upid) *upid = lib::Trim(units.GetUpid());
    return lib::Trim(units.GetUserName());
}

// Shows the units again after a summary: the grid (and the tree when shown) with the current unit.
void ShowUnitsAgain(TMainForm& form)
{
    form.RefreshUnitRecords();
    if (form.TreeShown()) {
        form.UnitTree()->Rebuild();
        form.LocateCurrentUnit();
    }
}

void RunSummary(TMainForm& form)
{
    api::TTask* task = form.Task();
    ITaskArea* area = form.Area();
    if (!task || !area) return;
    CheckEditable(*task);
    area->Commit(false);
    if (task->CurrentUserid.empty()) return;
    // Several selected units are summed by the selective summary, where it is offered.
    lib::TIntList selected;
    form.GetSelectedUnits(selected);
    QAction* selective = form.Action("aSelectiveSum");
    if (selected.Count() > 1 && selective && selective->isEnabled() &&
        qs::ui::Confirm("您选择了多户报表,是否执行选择汇总?")) {
        form.Trigger("aSelectiveSum");
        return;
    }
    xbase::Table* xxb = task->XxbTable();
    api::TReport* xxbReport = task->GetXxbReport();
    if (!xxb || !xxbReport || !task->RegInfo) return;
    const std::string bbq = task->CurrentBbq;
    if (!api::SeekRecordKey(*xxb, bbq, task->CurrentUserid, task->CurrentBtype)) return;
    const std::string name = api::RecGetUsername(*xxb);
    const std::string upid = lib::Trim(api::RecGetUpid(*xxb));
    const api::TRegisterInfo& reg = *task->RegInfo;
    // A unit without an upper code belongs to the registered unit (as the re-summing of its lower units
    // attaches it there), never to a unit with an empty code.
    const std::string target =
        lib::Trim(task->CurrentBtype) == "9" ? task->CurrentUserid : (upid.empty() ? reg.UserId : upid);
    if (target.empty()) return;
    if (target != reg.UserId && !api::XxbContainsRecord(*task, bbq, reg.UserId, "9")) {
        api::AddRegisteredSummaryRecords(*task);
        ShowUnitsAgain(form);
    }
    const bool exists = api::XxbContainsRecord(*task, bbq, target, "9");
    bool upward = true, recursive = false;
    if (!audit::ShowSummaryNotice(SummaryQuestion(exists, name, ListedSummaryName(*task, upid)), upward,
                                  recursive))
        return;
    if (exists) {
        if (recursive) {
            audit::PrepareLowerSummaryRecords(*task, target);
            if (target == reg.UserId) audit::AttachOrphanRecords(*task, reg.UserId);
        }
        audit::SumUnit(*task, audit::DataReports(*task), target, recursive, upward);
        area->LoadCurrentKey(false);
    } else {
        // The summary unit's report set is made and saved first; then it is summed.
        std::string targetUpid;
        std::string targetName;
        if (target == reg.UserId) {
            targetUpid = "--";
            targetName = reg.UserName;
        } else {
            targetName = ListedSummaryName(*task, target, &targetUpid);
            if (targetName.empty()) targetName = target;
            if (targetUpid.empty()) targetUpid = reg.UserId;
        }
        form.AddUnitRecord(bbq, targetUpid, true, targetName, "9", target);
        xxbReport->Modified = 1;
        area->Commit(false);
        audit::SumUnit(*task, audit::DataReports(*task), target, recursive, upward);
        area->LoadCurrentKey(false);
    }
    ShowUnitsAgain(form);
}

// ---- the selective summary ----

// "选择汇总": the options asked, the selected units' sums shown in the report set of the result's unit.
void RunSelectiveSummary(TMainForm& form)
{
    api::TTask* task = form.Task();
    ITaskArea* area = form.Area();
    if (!task || !area) return;
    area->Commit(false);
    if (task->CurrentUserid.empty()) return;
    lib::TIntList selected;
    form.GetSelectedUnits(selected);
    audit::TSelectiveSumOption option;
    if (!audit::ui::ShowSelectiveSumOptions(*task, selected.Count(), option)) return;
    for (int i = 0; i < selected.Count(); ++i) option.Units.push_back(selected.Get(i));
    form.Trigger("aDisplayAll");
    task->SetSelectiveSumRange(option.FirstPeriod, option.LastPeriod);
    if (task->RegInfo && !option.UnitId.empty() && option.UnitId == task->RegInfo->UserId) {
        const api::TRegisterInfo& reg = *task->RegInfo;
        if (!api::XxbContainsRecord(*task, task->CurrentBbq, reg.UserId, "9")) {
            api::AddRegisteredSummaryRecords(*task);
            ShowUnitsAgain(form);
        }
        form.AddUnitRecord(task->CurrentBbq, reg.UpId, false, "", "9", reg.UserId);
        form.LocateCurrentUnit();
    }
    // The result's unit shows its sheets first: loading them afterwards would drop the sums and the flag.
    area->LoadCurrentKey(false);
    audit::RunSelectiveSum(*task, option);
    task->ShowingComputedResult = true;
    area->RepaintActive();
    form.UpdateActionStates();
}

// "保存选择汇总结果" (and "保存" while a result is shown): stored into its dataset, never into the unit.
void SaveSelectiveSummary(TMainForm& form)
{
    api::TTask* task = form.Task();
    if (!task || !task->ShowingComputedResult) return;
    if (audit::ui::SaveSelectiveSumResult(*task)) {
        if (QAction* post = form.Action("aPost")) post->setEnabled(false);
    }
    form.UpdateActionStates();
}

// "多期汇总": the registered unit summed in each chosen period.
void RunBatchSummary(TMainForm& form)
{
    api::TTask* task = form.Task();
    ITaskArea* area = form.Area();
    if (!task || !area) return;
    CheckEditable(*task);
    area->Commit(false);
    std::vector<std::string> periods;
    if (!audit::ui::SelectSummaryPeriods(*task, periods)) throw EAbort();
    audit::ui::TFormwait2Progress progress;
    try {
        audit::BatchSum(*task, periods, progress);
    } catch (...) {
        form.RefreshTaskData();
        throw;
    }
    form.RefreshTaskData();
}

// The three switches between the main dataset and the reserved datasets of the selective summary and the
// rounding balance. reserved: the dataset switched to from the main one ("" for the main one only);
// missing: the refusal when its folder does not exist.
void SwitchReservedDataset(TMainForm& form, const std::string& reserved, const char* missing,
                           bool dropsShownResult)
{
    api::TTask* task = form.Task();
    ITaskArea* area = form.Area();
    if (!task || !area) return;
    const bool inMain = api::TTask::IsMainDatasetName(task->CurrentDataset);
    if (reserved.empty() && inMain) return;
    area->Commit(false);
    if (dropsShownResult && task->ShowingComputedResult) {
        task->ShowingComputedResult = false;
        area->LoadCurrentKey(false);
        return;
    }
    const std::string target =
        inMain && !reserved.empty() ? reserved : std::string(api::taskfolder::kMainDataset);
    if (missing && !api::SubFolderExists(task->GetDataPath(), target)) throw Exception(missing);
    const std::string bbq = task->CurrentBbq;
    const std::string userid = task->CurrentUserid, btype = task->CurrentBtype;
    form.SwitchDataset(target);
    const auto& list = task->BbqList;
    const auto at = std::find(list.begin(), list.end(), bbq);
    task->CurrentUserid = userid;
    task->CurrentBtype = btype;
    if (at != list.end()) {
        form.SelectPeriod(static_cast<int>(at - list.begin()));
    } else {
        // The dataset has no such period: none is current until the user chooses one.
        form.PeriodCombo()->setCurrentIndex(0);
        form.RefreshUnitRecords();
    }
    form.LocateUnit(userid, btype);
    form.UpdateActionStates();
}

}  // namespace

std::string SummaryQuestion(bool summaryRecordExists, const std::string& unitName, const std::string& upperName)
{
    if (summaryRecordExists) return "您需要重新汇总\"" + unitName + "\"吗？";
    return "系统将产生\"" + (upperName.empty() ? unitName + "上级" : upperName) + "\"的汇总报表!";
}

void InstallSummaryActions(TMainForm& form, std::map<std::string, std::function<void()>>& handlers)
{
    handlers["aSum"] = [&form] { RunSummary(form); };
    handlers["aSelectiveSum"] = [&form] { RunSelectiveSummary(form); };
    handlers["aSaveSeletiveSumResult"] = [&form] { SaveSelectiveSummary(form); };
    handlers["aBatchSum"] = [&form] { RunBatchSummary(form); };
    handlers["aViewSelectiveSum"] = [&form] {
        SwitchReservedDataset(form, "Main_SS", "选择汇总数据集不存在！", true);
    };
    handlers["aChangeDataset"] = [&form] {
        SwitchReservedDataset(form, "Main_PH", "舍位平衡数据集不存在！", false);
    };
    handlers["AChangedirMain"] = [&form] { SwitchReservedDataset(form, "", nullptr, true); };
}

}  // namespace qs::shell::ui
