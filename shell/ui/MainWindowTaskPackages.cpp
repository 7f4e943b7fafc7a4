/*
 * Wires the task-package actions: publishing, loading and saving a task as a server package, and
 * publishing or loading analysis tables. Installing also sets two shared hooks, the code-table
 * step used when a server package is built and the package loader of TMainForm, both running
 * functions defined here. The save-as and the analysis handlers first save the shown data with
 * audit. The task-load wizard ends by opening the task it produced unless that task is already
 * open.
 */
#include "shell/ui/MainWindowTaskPackages.h"

#include <string>

#include "lib/FolderOps.h"
#include "lib/uProgress.h"
#include "platform/base/Error.h"
#include "platform/fs/Path.h"
#include "platform/ui/UserInteraction.h"
#include "platform/ui/WaitCursor.h"
#include "share/api/task/Task.h"
#include "shell/ui/MainWindow.h"
#include "transport/TaskPackage.h"
#include "transport/ui/ApkWizards.h"
#include "transport/ui/LoadTaskWizard.h"
#include "transport/ui/PublishTaskWizard.h"
#include "workbook/rules/CodeGroups.h"
#include "workbook/ui/TaskBook.h"

namespace qs::shell::ui {

namespace {

// The load-task wizard; a task it finished with is opened unless it is open already.
void RunLoadTaskWizardFor(TMainForm& form, const std::string& package, const std::string& folder)
{
    const std::string taskFile = transport::ui::RunLoadTaskWizard(&form, package, folder);
    // Here the resolved paths are compared exactly. An empty result means the wizard ended without
    // a task, and then nothing is opened.
    if (!taskFile.empty() && (!form.Task() || fs::Resolve(form.Task()->FileName) != fs::Resolve(taskFile)))
        form.OpenTask(taskFile);
    form.UpdateActionStates();
}

// "另存为Brindlen任务": the server task package of the task (with the analysis tables) into a folder the
// user names, as the task folder's name with ".JWT".
void SaveAsServerTask(api::TTask& task)
{
    // Only a writable user with changed parameters is asked. Cancel aborts silently, Yes saves
    // under a wait cursor, and No goes on with the parameters as they are.
    if (task.IsModified() && !task.IsReadOnlyUser()) {
        const qs::ui::Answer answer = qs::ui::Port().ShowMessage(
            {"确认", "报表任务参数（表样、系统设置、打印参数等）已经改变，要保存后再另存为吗？",
             qs::ui::Icon::Question, qs::ui::Buttons::YesNoCancel});
        if (answer == qs::ui::Answer::Cancel) throw EAbort();
        if (answer == qs::ui::Answer::Yes) {
            const qs::ui::TWaitCursor wait;
            task.SaveAll();
        }
    }
    const auto folder = qs::ui::Port().ChooseFolder("请选择任务的保存路径", "");
    // A dismissed or empty choice ends quietly.
    if (!folder || folder->empty()) return;
    // The folder is created if needed, and if that fails the export is refused.
    if (!lib::ForceDirs(*folder)) throw Exception("任务路径:" + *folder + "不存在！");
    // The package file name is joined to the chosen folder.
    const std::string target = fs::Resolve(*folder, task.GetPackageFileName());
    {
        lib::THZWaitRun wait("另存为Brindlen");
        lib::HZWaitObj().SetHint("任务正在另存为...");
        transport::BuildServerTaskPackage(task, &lib::HZWaitObj(), transport::kDefaultServerPackageFlags,
                                          target);
    }
    qs::ui::ShowMessage("信息", "任务已另存为:" + target, qs::ui::Icon::Information);
}

// "发布成Vendrel任务": the server task package (basic reports only) into a file the user names.
void PublishServerTaskFile(api::TTask& task)
{
    auto file = qs::ui::Port().SaveFileName("发布成Vendrel任务", "", task.Name + ".jwt",
                                            {{"Vendrel任务(*.jwt)", "*.jwt;*.JWT"}});
    if (!file || file->empty()) return;
    const std::size_t slash = file->find_last_of("/\\");
    // The extension is added only when the file part has no dot: "D:/out/tax" becomes
    // "D:/out/tax.jwt", while "D:/out/tax.v2" stays as typed. The search starts at the last slash
    // so that dots in folder names do not count.
    if (file->find('.', slash == std::string::npos ? 0 : slash) == std::string::npos) *file += ".jwt";
    {
        lib::THZWaitRun wait("正在导出,稍候...");
        lib::HZWaitObj().SetHint("正在导出,稍候...");
        // Unlike the save-as, this package carries only the basic reports and is marked as a
        // published file.
        transport::BuildServerTaskPackage(task, &lib::HZWaitObj(),
                                          transport::spBasicReports | transport::spPublishFile, *file);
    }
    qs::ui::ShowMessage("", "done!", qs::ui::Icon::None);
}

}  // namespace

void InstallTaskPackageActions(TMainForm& form, std::map<std::string, std::function<void()>>& handlers)
{
    // Server packages carry the code tables' descriptions with the digest of each table refreshed.
    transport::DefaultCodeDescriptions() = [](const std::string& resourceDir, const std::string& stagingDir) {
        // The digests are refreshed before the captions are converted into the staging folder.
        workbook::UpdateCodeHashes(resourceDir);
        workbook::ConvertCaptionFiles(resourceDir, stagingDir);
    };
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
    handlers["aSaveAsDuz"] = [&form] {
        api::TTask* task = form.Task();
        if (!task) return;
        if (workbook::TTaskBook* book = form.Area() ? form.Area()->Book() : nullptr)
            book->SaveCurrentData(true, true);
        SaveAsServerTask(*task);
    };
    handlers["aPublishZud"] = [&form] {
        if (api::TTask* task = form.Task()) PublishServerTaskFile(*task);
    };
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
