/*
 * Connects the main window to data copying between related tasks. The fixed actions hand the open
 * task to the relation and copy-definition windows. The two submenus are rebuilt from the scripts
 * in the task's resource folders, with one item per script. Each item runs its copy through
 * RunShowingErrors and then AfterCopy, which reloads the task data and keeps the period box on the
 * period shown before.
 */
#include "shell/ui/MainWindowTaskCopy.h"

#include "shell/ui/MainWindow.h"

#include "lib/IntList.h"
#include "platform/base/Error.h"
#include "platform/ui/UserInteraction.h"
#include "platform/xbase/Table.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/Task.h"
#include "units/scripts/TaskScripts.h"
#include "units/ui/DataCopyWizard.h"
#include "units/ui/TaskRelationWindows.h"
#include "workbook/rules/Texts.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>

#include <algorithm>
#include <utility>
#include <vector>

namespace qs::shell::ui {

namespace {

void CommitArea(TMainForm& form)
{
    if (form.Area()) form.Area()->Commit(false);
}

// The units selected in the unit list, (code, BTYPE) in selection order.
std::vector<std::pair<std::string, std::string>> SelectedUnitCodes(TMainForm& form, api::TTask& task)
{
    lib::TIntList recNos;
    form.GetSelectedUnits(recNos);
    std::vector<std::pair<std::string, std::string>> units;
    xbase::Table* xxb = task.XxbTable();
    if (!xxb) return units;
    // The table's current record is remembered and restored afterwards, because reading each
    // selected record moves it; a position of 0 or less is not restored.
    const std::int64_t at = xxb->RecNo();
    for (int i = 0; i < recNos.Count(); ++i) {
        // A record that cannot be reached stops the whole collection with an exception.
        if (api::DbfGoRecord(*xxb, recNos.Get(i)) <= 0) throw Exception("can't d4go.");
        units.emplace_back(api::RecGetUserid(*xxb), api::RecGetBtype(*xxb));
    }
    if (at > 0) api::DbfGoRecord(*xxb, at);
    return units;
}

// Errors of a menu item's work are shown; a silent abort shows nothing.
void RunShowingErrors(const std::function<void()>& work)
{
    // EAbort is caught first, so a cancel shows nothing. An exception with an empty message is
    // also silent, and anything not derived from std::exception passes through.
    try {
        work();
    } catch (const EAbort&) {
        // cancelled: nothing to tell
    } catch (const std::exception& e) {
        if (e.what()[0]) qs::ui::ShowError(e.what());
    }
}

void AfterCopy(TMainForm& form)
{
    api::TTask* task = form.Task();
    // The period is read before RefreshTaskData so that it can be found again in the reloaded
    // period list.
    const std::string current = task ? task->CurrentBbq : std::string();
    form.RefreshTaskData();
    // A copy into the open task may move it onto a copied period: the period box and the sheets follow.
    if (task) {
        const auto& list = task->BbqList;
        const auto it = std::find(list.begin(), list.end(), current);
        const int index = static_cast<int>(it - list.begin());
        // The period box holds one entry ahead of the list, so period i shows at box index i+1.
        // With the old period at list index 2 the box must read 3, and any other value makes the
        // period be selected again.
        if (it != list.end() && form.PeriodCombo()->currentIndex() != index + 1) form.SelectPeriod(index);
    }
    form.UpdateActionStates();
}

}  // namespace

void InstallTaskCopyActions(TMainForm& form, std::map<std::string, std::function<void()>>& handlers)
{
    handlers["aCopyDataFromTask"] = [&form] {
        if (api::TTask* task = form.Task()) units::ui::DefineTaskRelation(*task, &form);
    };
    handlers["aDefineCopyTo"] = [&form] {
        if (api::TTask* task = form.Task()) units::ui::DefineDataCopy(*task, &form);
    };
    handlers["aDelTaskRelation"] = [&form] {
        api::TTask* task = form.Task();
        if (!task) return;
        CommitArea(form);
        if (task->IsReadOnlyUser()) throw Exception(workbook::kReadOnlyUser);
        units::ui::RemoveTaskRelations(*task, &form);
    };
}

void FillSendDataToMenu(TMainForm& form, QMenu& menu)
{
    menu.clear();
    api::TTask* task = form.Task();
    if (task) {
        for (const auto& item : units::scripts::ListRelatedTaskScripts(
                 units::scripts::ScriptFolder(task->GetTaskPath(), "dest"), true)) {
            // The first unreadable script ends the list, and the scripts after it get no item.
            if (!item.Readable) break;
            QAction* action = menu.addAction(QString::fromStdString("目的任务\"" + item.Caption + "\""));
            action->setToolTip(QString::fromStdString(item.ScriptPath));
            action->setEnabled(item.TaskExists);
            const std::string script = item.ScriptPath;
            // Using the form as the context ties the connection's life to the window. The script
            // path is copied in because the item belongs to the loop.
            QObject::connect(action, &QAction::triggered, &form, [&form, script] {
                RunShowingErrors([&] {
                    api::TTask* t = form.Task();
                    if (!t) return;
                    CommitArea(form);
                    // The selected units are read when the item is chosen, not when the menu is
                    // filled.
                    units::ui::CarryOverToTask(*t, script, SelectedUnitCodes(form, *t), &form);
                    AfterCopy(form);
                });
            });
        }
    }
    menu.setEnabled(!menu.isEmpty());
}

void FillCopyFromTasksMenu(TMainForm& form, QMenu& menu)
{
    menu.clear();
    api::TTask* task = form.Task();
    if (task) {
        const bool mayWrite = !task->IsReadOnlyUser() && !task->IsSameBbhDataset();
        for (const auto& item : units::scripts::ListRelatedTaskScripts(
                 units::scripts::ScriptFolder(task->GetTaskPath(), "source"), false)) {
            // An unreadable script still gets an item, captioned with its path and disabled.
            const std::string caption = item.Readable ? "从“" + item.Caption + "”导入数据" : item.ScriptPath;
            QAction* action = menu.addAction(QString::fromStdString(caption));
            action->setToolTip(QString::fromStdString(item.ScriptPath));
            action->setEnabled(item.Readable && item.TaskExists && mayWrite);
            const std::string script = item.ScriptPath;
            QObject::connect(action, &QAction::triggered, &form, [&form, script] {
                RunShowingErrors([&] {
                    if (api::TTask* t = form.Task()) units::ui::ImportFromTask(*t, script, &form);
                    AfterCopy(form);
                });
            });
        }
    }
    menu.setEnabled(!menu.isEmpty());
}

}  // namespace qs::shell::ui
