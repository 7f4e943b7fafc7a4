#include "shell/ui/MainWindowTaskPackages.h"

#include <string>

#include "platform/base/Error.h"
#include "platform/fs/Path.h"
#include "share/api/task/Task.h"
#include "shell/ui/MainWindow.h"
#include "transport/ui/ApkWizards.h"
#include "transport/ui/LoadTaskWizard.h"
#include "transport/ui/PublishTaskWizard.h"
#include "workbook/ui/TaskBook.h"

namespace qs::shell::ui {

namespace {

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
    // Both commit the shown data first, with audit and asking.
    const auto commit = [&form] {
        if (workbook::TTaskBook* book = form.Area() ? form.Area()->Book() : nullptr)
            book->SaveCurrentData(true, true);
    };
    handlers["aPublishAnalyse"] = [&form, commit] {
        api::TTask* task = form.Task();
        if (!task) return;
        commit();
        transport::ui::ShowPublishApkWizard(*task, &form);
    };
    handlers["aloadanalyse"] = [&form, commit] {
        api::TTask* task = form.Task();
        if (!task) return;
        commit();
        if (!transport::ui::ShowLoadAnalysisWizard(*task, &form)) return;
        // The loaded sheets appear with the task's next opening of its book.
        const std::string taskFile = task->FileName;
        form.OpenTask(taskFile);
    };
}

}  // namespace qs::shell::ui
