#include "shell/ui/MainWindowLoad.h"

#include "packages/ui/LoadBackDataWizard.h"
#include "packages/ui/LoadDataWizard.h"
#include "share/api/facade/RpAbstractTask.h"
#include "share/api/task/Task.h"
#include "shell/SystemSetting.h"
#include "shell/ui/MainWindow.h"

namespace qs::shell::ui {

void InstallLoadActions(TMainForm& form, std::map<std::string, std::function<void()>>& handlers)
{
    handlers["aloaddata"] = [&form] {
        api::TTask* task = form.Task();
        packages::ui::ShowLoadData(task ? task->GetNetTaskIntf() : lib::TIntfPtr<api::ITask>(),
                                   SystemSetting().DataPackageDir, &form);
        // Loaded units and periods show at once.
        form.RefreshTaskData();
        if (form.Area()) form.Area()->RebuildTabs();
    };
    handlers["aLoadBackData"] = [&form] {
        api::TTask* task = form.Task();
        packages::ui::ShowLoadBackData(task ? task->GetNetTaskIntf() : lib::TIntfPtr<api::ITask>(),
                                       SystemSetting().DataPackageDir, &form);
        form.RefreshTaskData();
        if (form.Area()) form.Area()->RebuildTabs();
    };
}

}  // namespace qs::shell::ui
