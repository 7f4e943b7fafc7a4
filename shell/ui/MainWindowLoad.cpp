#include "shell/ui/MainWindowLoad.h"

#include "packages/DataSplit.h"
#include "packages/Texts.h"
#include "packages/ui/LoadBackDataWizard.h"
#include "packages/ui/LoadDataWizard.h"
#include "platform/ui/UserInteraction.h"
#include "share/api/facade/RpAbstractTask.h"
#include "share/api/task/Task.h"
#include "shell/SystemSetting.h"
#include "shell/ui/MainWindow.h"
#include "winkit/Dialogs.h"

#include <cstdio>

namespace qs::shell::ui {

namespace {

// "数据分割": one file per direct subordinate of the registered unit, into a folder the user names.
void SplitData(TMainForm& form)
{
    api::TTask* task = form.Task();
    if (!task) return;
    const auto folder = qs::ui::Port().ChooseFolder(packages::texts::kExportTo, SystemSetting().DataPackageDir);
    if (!folder || folder->empty()) return;
    int count = 0;
    try {
        lib::THZWaitRun wait(packages::texts::kMakingPackages);
        lib::HZWaitObj().SetHint(packages::texts::kMakingPackages);
        packages::TDataSplite split(task->GetNetTaskIntf(), nullptr, *folder);
        count = split.Run();
    } catch (const std::exception& e) {
        winkit::ShowExceptionBox(e);
        return;
    }
    char text[128];
    std::snprintf(text, sizeof text, packages::texts::kPackagesMade, count);
    winkit::ShowInfoBox(text);
}

}  // namespace

void LoadDataPackages(TMainForm& form, const std::string& folder)
{
    api::TTask* task = form.Task();
    packages::ui::ShowLoadData(task ? task->GetNetTaskIntf() : lib::TIntfPtr<api::ITask>(), folder, &form);
    // Loaded units and periods show at once.
    form.RefreshTaskData();
    if (form.Area()) form.Area()->RebuildTabs();
}

void InstallLoadActions(TMainForm& form, std::map<std::string, std::function<void()>>& handlers)
{
    handlers["aloaddata"] = [&form] { LoadDataPackages(form, SystemSetting().DataPackageDir); };
    handlers["aSplitData"] = [&form] { SplitData(form); };
    handlers["aUploadByUser"] = [&form] { SplitData(form); };
    handlers["aLoadBackData"] = [&form] {
        api::TTask* task = form.Task();
        packages::ui::ShowLoadBackData(task ? task->GetNetTaskIntf() : lib::TIntfPtr<api::ITask>(),
                                       SystemSetting().DataPackageDir, &form);
        form.RefreshTaskData();
        if (form.Area()) form.Area()->RebuildTabs();
    };
}

}  // namespace qs::shell::ui
