/*
 * Maps the two ways of finding work to handlers. A search choice is dispatched by its kind to the
 * task opener, the package loader or the data-package wizard. A data-manager node becomes an
 * opened task shown on its period.
 */
#include "shell/ui/MainWindowSearch.h"

#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "share/api/task/Task.h"
#include "shell/ui/DataManagerWindow.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/MainWindowLoad.h"
#include "shell/ui/SearchTaskForm.h"

#include <algorithm>
#include <filesystem>

namespace qs::shell::ui {

namespace {

void OpenResource(TMainForm& form, const TfrmDatamanage::TOpenRequest& request)
{
    if (request.TaskFile.empty()) return;
    const api::TTask* open = form.Task();
    // Both paths are resolved and compared ignoring case, so a task that is already open is not
    // opened again.
    if (!open || !enc::SameText(fs::Resolve(open->FileName), fs::Resolve(request.TaskFile)))
        form.OpenTask(request.TaskFile);
    const api::TTask* task = form.Task();
    if (!task) return;
    const auto it = std::find(task->BbqList.begin(), task->BbqList.end(), request.Period);
    // A period missing from the task's list leaves the current period as it is.
    if (it != task->BbqList.end()) form.SelectPeriod(static_cast<int>(it - task->BbqList.begin()));
}

}  // namespace

void InstallSearchActions(TMainForm& form, std::map<std::string, std::function<void()>>& handlers)
{
    handlers["aSearchTask"] = [&form] {
        if (form.Task() && form.Area()) form.Area()->Commit(false);
        const TSearchTaskForm::TChoice choice = SearchTasks(&form);
        if (choice.File.empty()) return;
        switch (choice.Kind) {
        case TSearchKind::Tasks: form.OpenTask(choice.File); break;
        case TSearchKind::TaskPackages: form.LoadTaskPackage(choice.File, ""); break;
        case TSearchKind::DataPackages:
            // The wizard gets the package's folder with a trailing slash, so "C:/in/a.zip" gives
            // "C:/in/".
            LoadDataPackages(form, std::filesystem::path(choice.File).parent_path().string() + "/");
            break;
        }
    };
    handlers["aXVQDataManager"] = [&form] { OpenResource(form, ShowDataManager(&form)); };
}

}  // namespace qs::shell::ui
