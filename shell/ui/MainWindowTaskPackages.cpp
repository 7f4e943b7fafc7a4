#include "shell/ui/MainWindowTaskPackages.h"

#include <optional>
#include <string>
#include <vector>

#include "lib/FileUtils.h"
#include "platform/base/Error.h"
#include "platform/fs/Path.h"
#include "platform/ui/UserInteraction.h"
#include "share/api/report/Report.h"
#include "share/api/task/ReportInfos.h"
#include "share/api/task/Task.h"
#include "shell/ui/MainWindow.h"
#include "transport/Apk.h"
#include "transport/LoadTask.h"
#include "transport/PublishTask.h"
#include "transport/TaskPackage.h"
#include "transport/ui/LoadTaskWizard.h"
#include "transport/ui/PublishTaskWizard.h"

namespace qs::shell::ui {

namespace {

constexpr const char* kPublishApkCaption = "发布分析表";
constexpr const char* kLoadApkCaption = "装入分析表";

// The names of the task's analysis reports that can travel in an analysis-table package.
std::string PublishableAnalysisNames(api::TTask& task)
{
    task.ReportCatalogue->OpenAll();
    std::string names;
    for (const api::TReportItem& item : task.AnalysisReports)
        if (item.Object && item.Object->IsAnalysisKind() && !item.Object->UseSubstitute)
            names += (names.empty() ? "" : ",") + item.Name;
    return names;
}

// The load-task wizard; a task it finished with is opened unless it is open already.
void RunLoadTaskWizardFor(TMainForm& form, const std::string& package, const std::string& folder)
{
    const std::string taskFile = transport::ui::RunLoadTaskWizard(&form, package, folder);
    if (!taskFile.empty() && (!form.Task() || fs::Resolve(form.Task()->FileName) != fs::Resolve(taskFile)))
        form.OpenTask(taskFile);
    form.UpdateActionStates();
}

}  // namespace

void InstallTaskPackageActions(TMainForm& form, std::map<std::string, std::function<void()>>& handlers)
{
    TMainForm::SetPackageLoader([](TMainForm& owner, const std::string& package, const std::string& folder) {
        RunLoadTaskWizardFor(owner, package, folder);
    });
    handlers["aSendTask"] = [&form] {
        api::TTask* task = form.Task();
        if (!task) return;
        if (task->IsReadOnlyUser()) throw Exception("只读用户,不能发布任务");
        transport::ui::RunPublishTaskWizard(task, &form);
    };
    handlers["aloadtask"] = [&form] { RunLoadTaskWizardFor(form, "", ""); };
    handlers["aPublishAnalyse"] = [&form] {
        api::TTask* task = form.Task();
        if (!task) return;
        const std::optional<std::vector<std::string>> values = qs::ui::Port().InputValues(
            {kPublishApkCaption,
             {{"发布的分析表(以逗号分隔):", PublishableAnalysisNames(*task)}, {"说明:", ""}},
             {},
             {}});
        if (!values) return;
        const std::optional<std::string> file =
            qs::ui::Port().SaveFileName(kPublishApkCaption, lib::GetCurrentDirWithSlash(),
                                        task->Name + ".APK", {{"分析表包(*.APK)", "*.APK;*.apk"}});
        if (!file) return;
        transport::TApkHeader header;
        header.rpfs = (*values)[0];
        header.Note = (*values)[1];
        transport::PublishApk(*task, header, *file, nullptr, nullptr);
        qs::ui::ShowInfo("分析表发布完成！");
    };
    handlers["aloadanalyse"] = [&form] {
        api::TTask* task = form.Task();
        if (!task) return;
        const std::optional<std::string> file = qs::ui::Port().OpenFileName(
            kLoadApkCaption, lib::GetCurrentDirWithSlash(), {{"分析表包(*.APK)", "*.APK;*.apk"}});
        if (!file) return;
        transport::TLoadApk loader(*task, *file);
        loader.Open();
        loader.LoadReports();
        // The loaded sheets appear with the task's next opening of its book.
        const std::string taskFile = task->FileName;
        form.OpenTask(taskFile);
    };
}

}  // namespace qs::shell::ui
