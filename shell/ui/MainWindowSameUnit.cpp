#include "shell/ui/MainWindowSameUnit.h"

#include "shell/ui/MainWindow.h"

#include "lib/IntList.h"
#include "lib/uProgress.h"
#include "platform/fs/Path.h"
#include "platform/ui/UserInteraction.h"
#include "share/api/task/Task.h"
#include "units/sameunit/DuplicateCodes.h"
#include "units/sameunit/Texts.h"
#include "units/ui/DatasetManager.h"
#include "units/ui/DuplicateCodesWindow.h"
#include "units/ui/SameBbhToolWindow.h"
#include "workbook/engine/Messenger.h"
#include "workbook/ui/BookEvents.h"

#include <QWidget>

namespace qs::shell::ui {

namespace {

namespace su = units::sameunit;

constexpr char kListFilter[] = "文本文件(*.txt)";
constexpr char kResultCaption[] = "【同户企业排查结果】";
constexpr char kNoSameUnits[] = "无同户企业";
constexpr char kHint[] = "提示";

// "同户企业排查": the units that another authority's text list names, shown as the unit list's filter.
void CheckAgainstList(TMainForm& form)
{
    api::TTask* task = form.Task();
    if (!task) return;
    const std::optional<std::string> file =
        qs::ui::Port().OpenFileName(su::EnterpriseListTitle(*task), "", {{kListFilter, "*.txt"}});
    if (!file || !fs::FileExists(*file)) return;
    int matched = 0;
    {
        lib::THZWaitRun wait(su::texts::kListCheck);
        lib::HZWaitObj().SetMax(200);
        const std::vector<su::TListEnterprise> list = su::ReadEnterpriseList(*file);
        task->ClearQueryConditions();
        task->ClearQbeItems();
        matched = su::MatchUnitsAgainstList(*task, list, &lib::HZWaitObj());
    }
    if (matched == 0) {
        qs::ui::ShowMessage(kHint, kNoSameUnits, qs::ui::Icon::Information);
        return;
    }
    workbook::BookEvents().UnitFilterCaption = kResultCaption;
    workbook::Messenger().DoQueryExecuted(nullptr);
    form.UpdateCaption();
    form.UpdateActionStates();
}

// "数据集管理": pending edits saved, then the manager; the same-unit wizard it may start switches the window
// to the linked dataset and, after an import, to the same-unit dataset.
void ManageDatasets(TMainForm& form)
{
    api::TTask* task = form.Task();
    if (!task) return;
    if (form.Area()) form.Area()->Commit(false);
    units::ui::TDatasetManagerHooks hooks;
    hooks.SwitchDataset = [&form](const std::string& name) { form.SwitchDataset(name); };
    hooks.RefreshUnitList = [&form] { form.RefreshUnitRecords(); };
    hooks.RefreshTaskData = [&form] { form.RefreshTaskData(); };
    units::ui::ManageDatasets(*task, hooks);
}

// "企业代码重码检索" (a current unit in an SD task): afterwards the window reads the units again as after a
// deletion, from the first unit of the list, with the tree built again.
void ListDuplicateCodes(TMainForm& form)
{
    api::TTask* task = form.Task();
    if (!task || task->CurrentUserid.empty() || !task->IsSdTask()) return;
    if (form.Area()) form.Area()->Commit(false);
    units::ui::ListDuplicateCodes(*task);
    form.ReloadUnitsAfterDeletion();
    if (form.Area() && form.Area()->Widget()) form.Area()->Widget()->setFocus();
}

// "同户集工具" on the shown query list of a same-unit dataset; the units it deleted leave the unit list.
void RunSameBbhTool(TMainForm& form)
{
    workbook::TTaskBook* book = form.Area() ? form.Area()->Book() : nullptr;
    if (!form.Task() || !book) return;
    if (units::ui::RunSameBbhTool(*book)) form.RefreshTaskData();
}

}  // namespace

void InstallSameUnitActions(TMainForm& form, std::map<std::string, std::function<void()>>& handlers)
{
    handlers["aDoListUnique"] = [&form] { CheckAgainstList(form); };
    handlers["aDatasetmanage"] = [&form] { ManageDatasets(form); };
    handlers["alistuniqueqyid"] = [&form] { ListDuplicateCodes(form); };
    handlers["aSamebbhTool"] = [&form] { RunSameBbhTool(form); };
}

}  // namespace qs::shell::ui
