#include "shell/ui/MainWindowLoad.h"

#include "packages/ui/DataSplitRun.h"
#include "packages/ui/LoadBackDataWizard.h"
#include "packages/ui/LoadDataWizard.h"
#include "share/api/facade/RpAbstractTask.h"
#include "share/api/report/Report.h"
#include "share/api/task/Task.h"
#include "shell/SystemSetting.h"
#include "shell/ui/MainWindow.h"

namespace qs::shell::ui {

namespace {

// "数据分割": one file per direct subordinate of the registered unit, into a folder the user names.
void SplitData(TMainForm& form)
{
    if (api::TTask* task = form.Task()) packages::ui::ShowDataSplit(*task, SystemSetting().DataPackageDir);
}

// "按下级单位导出": the units the shown query list lists, by the subordinate they lie under.
void SplitDataByQuery(TMainForm& form)
{
    api::TReport* report = form.Task() && form.Area() ? form.Area()->ActiveReport() : nullptr;
    if (!report || report->Kind != api::rkQueryList) return;
    form.Area()->Commit(false);
    packages::ui::ShowDataSplitByQuery(*report, SystemSetting().DataPackageDir);
}

}  // namespace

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
    handlers["aSplitData"] = [&form] { SplitData(form); };
    handlers["aUploadByUser"] = [&form] { SplitData(form); };
    handlers["aSplitData2"] = [&form] { SplitDataByQuery(form); };
    handlers["aLoadBackData"] = [&form] {
        api::TTask* task = form.Task();
        packages::ui::ShowLoadBackData(task ? task->GetNetTaskIntf() : lib::TIntfPtr<api::ITask>(),
                                       SystemSetting().DataPackageDir, &form);
        form.RefreshTaskData();
        if (form.Area()) form.Area()->RebuildTabs();
    };
}

}  // namespace qs::shell::ui
