#include "shell/ui/MainWindowUnitList.h"

#include "share/api/task/Task.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/RegInfoEditor.h"
#include "units/ui/UnitListWindow.h"

namespace qs::shell::ui {

void InstallUnitListActions(TMainForm& form, std::map<std::string, std::function<void()>>& handlers)
{
    handlers["aManageUser"] = [&form] {
        api::TTask* task = form.Task();
        if (!task) return;
        if (form.Area()) form.Area()->Commit(true);
        units::ui::ShowUnitListEditor(task->GetUserListFileName(), *task);
    };
    handlers["aIdcTool"] = [&form] {
        if (form.Task() && form.Area()) form.Area()->Commit(true);
        EditOrgCode("");
    };
}

}  // namespace qs::shell::ui
