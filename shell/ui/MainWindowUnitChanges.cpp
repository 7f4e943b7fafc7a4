/*
 * Installs the handlers that list unit changes, edit the current unit's code, set upper codes for
 * the selected units and change codes in batch or by formula. Each handler does nothing without an
 * open task. After a change, each one reads the unit records again. The first three also run the
 * table's "aRefresh" handler when the tree is shown, so the tree follows the new codes.
 */
#include "shell/ui/MainWindowUnitChanges.h"

#include "lib/IntList.h"
#include "platform/base/Error.h"
#include "platform/base/Seam.h"
#include "share/api/seams/ShellSeam.h"
#include "share/api/task/Task.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/RegInfoEditor.h"
#include "units/ui/BatchCodeChangeWindow.h"
#include "units/ui/BatchUpIdDialog.h"
#include "units/ui/FormulaCodeChangeWizard.h"
#include "units/ui/ModifyUnitCodeDialog.h"
#include "units/ui/UnitChangesWindow.h"

namespace qs::shell::ui {

namespace {

void RunHandler(std::map<std::string, std::function<void()>>& handlers, const std::string& name)
{
    // The handler is looked up when it is called, not when it is installed. A missing name or an
    // empty function is ignored.
    if (auto found = handlers.find(name); found != handlers.end() && found->second) found->second();
}

}  // namespace

void InstallUnitChangeActions(TMainForm& form, std::map<std::string, std::function<void()>>& handlers)
{
    handlers["aUserVariation"] = [&form, &handlers] {
        api::TTask* task = form.Task();
        if (!task) return;
        if (form.Area()) form.Area()->Commit(true);
        // The window gets the menu path of "aModifyUserInfo" joined with "|". It also gets a
        // callback to run after it changes units; the callback refreshes the records and, with the
        // tree shown, the tree.
        units::ui::ShowUnitChanges(*task, Seam<api::IShellSeam>().GetActionMenuPath("aModifyUserInfo", "|"),
                                   [&form, &handlers] {
                                       form.RefreshUnitRecords();
                                       if (form.TreeShown()) RunHandler(handlers, "aRefresh");
                                   });
    };
    handlers["aModifyUserInfo"] = [&form, &handlers] {
        api::TTask* task = form.Task();
        // Without a current unit there is nothing to edit, so nothing happens.
        if (!task || task->CurrentUserid.empty()) return;
        // The checks throw in this order. A task in protect state is reported before a read-only
        // user, and a read-only user before a read-only dataset.
        if (task->InProtect) throw Exception("保护状态下不允许修改报表代码！");
        if (task->IsReadOnlyUser()) throw Exception("只读用户，不允许修改报表代码！");
        if (task->IsSameBbhDataset()) throw Exception("只读数据集，不能编辑！");
        if (form.Area()) form.Area()->Commit(true);
        // A false return means nothing changed, so nothing is refreshed.
        if (!units::ui::ModifyCurrentUnitCode(*task, EditOrgCode)) return;
        form.RefreshUnitRecords();
        if (form.TreeShown()) RunHandler(handlers, "aRefresh");
    };
    handlers["aBatchSetUpId"] = [&form, &handlers] {
        api::TTask* task = form.Task();
        if (!task) return;
        lib::TIntList selected;
        form.GetSelectedUnits(selected);
        std::vector<std::int64_t> recNos;
        // The selected record numbers are copied into the 64-bit list that the dialog takes.
        for (int i = 0; i < selected.Count(); ++i) recNos.push_back(selected.Get(i));
        if (!units::ui::BatchSetUpid(*task, recNos)) return;
        form.RefreshUnitRecords();
        if (form.TreeShown()) RunHandler(handlers, "aRefresh");
        // The sheet reloads the current unit, whose upper code may have changed.
        if (form.Area()) form.Area()->LoadCurrentKey(false);
    };
    handlers["abatchUpdatedefine"] = [&form] {
        api::TTask* task = form.Task();
        if (!task) return;
        // The callback is for the window to call after a change. The action states are updated
        // once the call returns, whatever happened.
        units::ui::BatchChangeUnitCodes(*task, [&form] {
            form.RefreshUnitRecords();
            form.RefreshTaskData();
        });
        form.UpdateActionStates();
    };
    handlers["aUpdateBbhIds"] = [&form] {
        api::TTask* task = form.Task();
        if (!task) return;
        const auto refresh = [&form] {
            form.RefreshUnitRecords();
            form.RefreshTaskData();
        };
        // The same refresh is handed to the wizard and run once more when the wizard returns true.
        if (units::ui::ChangeUnitCodesByFormula(*task, refresh)) refresh();
        form.UpdateActionStates();
    };
}

}  // namespace qs::shell::ui
