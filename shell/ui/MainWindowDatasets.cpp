/*
 * Runs the main window's dataset actions: copying the selected units into a dataset, choosing,
 * deleting and merging datasets, building a same-unit dataset over chosen periods, and sending
 * data to a longer-period task. Most actions commit the shown sheet first and end in
 * SwitchDataset. SwitchDataset loads the new dataset's periods, clears the query state with the
 * unit grid's signals blocked, reruns the filter and selects the period shown in the combo box.
 * The copy menu is rebuilt each time it is filled, and its visibility comes from
 * CopyDatasetMenuShown.
 */
#include "shell/ui/MainWindowDatasets.h"

#include "shell/ui/MainWindow.h"
#include "shell/ui/MainWindowParts.h"
#include "units/ui/DatasetDialogs.h"
#include "units/ui/RpTree.h"

#include "lib/FolderOps.h"
#include "lib/IntList.h"
#include "lib/RtlText.h"
#include "lib/ui/BbqDialogs.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/ui/UserInteraction.h"
#include "share/api/folder/TaskFolder.h"
#include "share/api/task/Task.h"
#include "units/datasets/DatasetFolders.h"
#include "units/datasets/ExportData.h"
#include "units/datasets/LongerPeriod.h"
#include "units/datasets/SameBbhFactory.h"
#include "units/datasets/Texts.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QTableView>

namespace qs::shell::ui {

namespace ds = units::datasets;
namespace uui = units::ui;

namespace {

void CommitShown(TMainForm& form)
{
    if (form.Area()) form.Area()->Commit(false);
}

// Fills the caller's list and returns it, so the selection can be passed inline as an argument.
lib::TIntList& SelectedUnits(TMainForm& form, lib::TIntList& units)
{
    form.GetSelectedUnits(units);
    return units;
}

// Needs a current unit; an empty name from the dialog cancels the copy.
void CopyData(TMainForm& form)
{
    api::TTask* task = form.Task();
    if (!task || task->CurrentUserid.empty()) return;
    CommitShown(form);
    const std::string target = uui::InputDatasetName(ds::ListUserDatasets(task->GetDataPath()),
                                                     ds::ReservedDatasetNames(), {}, &form);
    if (target.empty()) return;
    CopyIntoDataset(form, target);
}

void SelectDataset(TMainForm& form)
{
    api::TTask* task = form.Task();
    if (!task) return;
    CommitShown(form);
    const std::string name = uui::SelectDataset(task->GetDataPath(), &form);
    // Switches only when a name was chosen and it differs from the current dataset, ignoring case.
    if (!name.empty() && !enc::SameText(name, task->CurrentDataset)) form.SwitchDataset(name);
}

void MergeDatasets(TMainForm& form)
{
    api::TTask* task = form.Task();
    if (!task) return;
    CommitShown(form);
    std::vector<std::string> names;
    // A false result from the dialog cancels the merge. The selected units of the chosen datasets
    // are merged into the target, which then becomes the current dataset.
    if (!uui::SelectDatasetsToMerge(task->GetDataPath(), names, &form)) return;
    const std::string target = uui::InputDatasetName(ds::ListUserDatasets(task->GetDataPath()),
                                                     ds::ReservedDatasetNames(), "合并后数据集名称", &form);
    if (target.empty()) return;
    lib::TIntList units;
    ds::MergeDatasets(*task, SelectedUnits(form, units), names, target);
    form.SwitchDataset(target);
}

void BuildSameUnitDataset(TMainForm& form)
{
    api::TTask* task = form.Task();
    if (!task) return;
    CommitShown(form);
    std::vector<std::string> names = ds::ListUserDatasets(task->GetDataPath());
    // The list is narrowed by KeepSameBbhDatasets before the name is asked; the task's period list
    // is the starting choice of periods.
    ds::KeepSameBbhDatasets(*task, names);
    const std::string name = uui::InputDatasetName(names, ds::ReservedDatasetNames(), {}, &form);
    if (name.empty()) return;
    std::vector<std::string> periods = task->BbqList;
    if (!lib::SelectBbqs(task->BbqType, periods, &form)) return;
    ds::BuildSameBbhDataset(*task, name, periods);
}

void SendToLongerPeriod(TMainForm& form)
{
    api::TTask* task = form.Task();
    if (!task) return;
    const std::string file = uui::ChooseActiveTask(
        task->FileName,
        [task](const std::string& chosen) {
            // Rejects a chosen task in the same directory as the current one, so data is never
            // sent to itself.
            if (lib::SameDir(chosen, task->FileName)) throw Exception(ds::texts::kSameTask);
        },
        &form);
    if (file.empty()) return;
    ds::SendToLongerPeriod(*task, file);
    qs::ui::ShowMessage("提示", ds::texts::kSent, qs::ui::Icon::Information);
}

}  // namespace

// Shown whenever a task is open, except when exactly one unit is selected and the current type
// trims to "0". For example, one unit with type " 0" hides the menu, while two units show it.
bool CopyDatasetMenuShown(bool taskOpen, int selectedUnits, const std::string& currentBtype)
{
    return taskOpen && !(selectedUnits == 1 && lib::Trim(currentBtype) == "0");
}

// Needs an open task. A new target is overwritten without asking. An existing same-unit target
// needs at least two periods and a confirmation; any other existing target asks for an overwrite
// option. Cancelling either prompt returns false.
bool CopyIntoDataset(TMainForm& form, const std::string& target)
{
    api::TTask& task = *form.Task();
    std::uint8_t option = ds::ooOverwrite;
    if (ds::DatasetExists(task, target)) {
        if (api::IsSameBbhDataset(task.GetDataPath(), target)) {
            if (task.BbqList.size() < 2) throw Exception("至少要有两个报表期才能产生同户数据集!");
            if (!qs::ui::Confirm("您确定要把当前数据集合并到同户数据集“" + target + "”中去吗？"))
                return false;
        } else {
            option = ds::ooAsk;
            if (!uui::AskOverwriteOption(option, &form)) return false;
        }
    }
    lib::TIntList units;
    // The copier writes the target's description itself ("SameBBH=false" for an ordinary target, "true"
    // for a rebuilt same-unit one).
    ds::CopyDataset(task, SelectedUnits(form, units), target, option);
    form.SwitchDataset(target);
    return true;
}

void TMainForm::SwitchDataset(const std::string& name)
{
    if (!m_task) return;
    TWaitCursor wait;
    // The destructor runs on every exit, including exceptions, so the grid's signals are never
    // left blocked and the filter caption is cleared.
    struct TRestore {
        TMainForm& form;
        ~TRestore()
        {
            form.m_unitGrid->blockSignals(false);
            form.SetFilterCaption("");
        }
    } restore{*this};
    m_task->SetCurrentDataset(name);
    m_task->LoadBbqList();
    // Signals stay blocked while the query conditions and record numbers are cleared, so the grid
    // does not react to a half-cleared state.
    m_unitGrid->blockSignals(true);
    m_task->ClearQueryConditions();
    m_task->ClearQbeItems();
    m_task->QueryRecNos->Clear();
    m_unitGrid->blockSignals(false);
    LoadPeriodCombo();
    m_task->SetCurrentBbq("");
    // Reruns the filter handler if one is installed, rebuilding the unit list for the new dataset.
    if (const auto filter = m_handlers.find("aFilter"); filter != m_handlers.end()) filter->second();
    // The box shows a period of the new dataset: make it the current one, or the grid and the sheets stay
    // empty under it until the user picks that period again.
    if (m_periodCombo->currentIndex() > 0) SelectPeriod(m_periodCombo->currentIndex() - 1);
}

// Rebuilt on each call: same-unit datasets are left out of the list. Each remaining dataset gets
// its own action, and a last action copies into a new dataset.
void TMainForm::FillCopyDatasetMenu(QMenu& menu)
{
    menu.clear();
    lib::TIntList units;
    GetSelectedUnits(units);
    const bool shown =
        CopyDatasetMenuShown(m_task != nullptr, units.Count(), m_task ? m_task->CurrentBtype : "");
    menu.menuAction()->setVisible(shown);
    if (!shown) return;
    std::vector<std::string> names = ds::ListUserDatasets(m_task->GetDataPath());
    ds::RemoveSameBbhDatasets(*m_task, names);
    for (const std::string& name : names)
        connect(menu.addAction(Q(name)), &QAction::triggered, this, [this, name] {
            Guarded([&] {
                CommitShown(*this);
                CopyIntoDataset(*this, name);
            });
        });
    if (!names.empty()) menu.addSeparator();
    connect(menu.addAction(QStringLiteral("新建数据集...")), &QAction::triggered, this, [this] {
        Guarded([&] {
            CommitShown(*this);
            const std::string target = uui::InputDatasetName(ds::ListUserDatasets(m_task->GetDataPath()),
                                                             ds::ReservedDatasetNames(), "目的数据集", this);
            // An empty name ends the action through EAbort, without copying.
            if (target.empty()) throw EAbort();
            CopyIntoDataset(*this, target);
        });
    });
}

// Handlers capture form by reference, so the form must outlive the table.
void InstallDatasetActions(TMainForm& form, std::map<std::string, std::function<void()>>& handlers)
{
    handlers["aCopydata"] = [&form] { CopyData(form); };
    handlers["aCopyNodeData"] = [&form] {
        // Copies the node's data only while a tree node is selected.
        if (form.UnitTree() && form.UnitTree()->SelectedNode()) CopyData(form);
    };
    handlers["aSelectDataset"] = [&form] { SelectDataset(form); };
    handlers["aDeleteDataset"] = [&form] {
        if (api::TTask* task = form.Task()) uui::ShowDeleteDatasets(*task, &form);
    };
    handlers["aMergeDataset"] = [&form] { MergeDatasets(form); };
    handlers["aSameBBHDataset"] = [&form] { BuildSameUnitDataset(form); };
    handlers["aDataMerge"] = [&form] { SendToLongerPeriod(form); };
}

}  // namespace qs::shell::ui
