#include "shell/ui/MainWindowLoad.h"

#include "packages/Texts.h"
#include "packages/ui/DataSplitRun.h"
#include "packages/ui/LoadBackDataWizard.h"
#include "packages/ui/LoadDataWizard.h"
#include "share/api/facade/RpAbstractTask.h"
#include "share/api/report/Report.h"
#include "share/api/task/Task.h"
#include "shell/SystemSetting.h"
#include "shell/ui/MainWindow.h"
#include "transport/EnterpriseList.h"
#include "transport/ui/SelDirForm.h"
#include "winkit/Dialogs.h"

#include <cstdio>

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

// "企业名录导入": the enterprises of a workbook become base units of the current period.
void ImportEnterpriseList(TMainForm& form)
{
    api::TTask* task = form.Task();
    if (!task) return;
    transport::TUserImportor importor(*task);
    importor.Import("");
    form.RefreshTaskData();
    if (form.Area()) form.Area()->RebuildTabs();
}

// "企业名录分发": one package per region and tax kind; the count is told as the data split tells it.
void DispatchEnterpriseList(TMainForm& form)
{
    api::TTask* task = form.Task();
    if (!task) return;
    const int count = transport::DispatchEnterpriseList(*task);
    if (count == 0) return;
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
    packages::ui::ServerFolderChooser() = [](transport::TFTP& ftp, const std::string& instruction,
                                             std::string& folder, QWidget* parent) {
        return transport::ui::ChooseServerFolder(ftp, instruction, folder, parent);
    };
    handlers["aloaddata"] = [&form] { LoadDataPackages(form, SystemSetting().DataPackageDir); };
    handlers["aSplitData"] = [&form] { SplitData(form); };
    handlers["aUploadByUser"] = [&form] { SplitData(form); };
    handlers["aSplitData2"] = [&form] { SplitDataByQuery(form); };
    handlers["aImportUsersFromExcel"] = [&form] { ImportEnterpriseList(form); };
    handlers["aDispatchUsers"] = [&form] { DispatchEnterpriseList(form); };
    handlers["aLoadBackData"] = [&form] {
        api::TTask* task = form.Task();
        packages::ui::ShowLoadBackData(task ? task->GetNetTaskIntf() : lib::TIntfPtr<api::ITask>(),
                                       SystemSetting().DataPackageDir, &form);
        form.RefreshTaskData();
        if (form.Area()) form.Area()->RebuildTabs();
    };
}

}  // namespace qs::shell::ui
