// What reaches the main window from outside: dropped files and folders, task packages named on the command
// line or by another copy, and the commands of the instance protocol.
#include "shell/ui/BackupWizard.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/MainWindowParts.h"

#include "lib/OptionText.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "share/api/folder/TaskRegMgr.h"
#include "share/api/report/Report.h"
#include "share/api/task/Task.h"
#include "shell/TaskMenus.h"

#include <QAction>
#include <QFileInfo>
#include <QFont>
#include <QMenu>

#include <map>

namespace qs::shell::ui {

namespace {

// A function-local static holds the loader, so all windows share it. It stays empty until
// SetPackageLoader is called.
TPackageLoader& PackageLoader()
{
    static TPackageLoader loader;
    return loader;
}

// Case-insensitive suffix test that also matches folder paths with trailing separators; the
// extension must be passed in upper case. Example: "d:\a\b.qvf\" becomes "d:/a/b.qvf", then
// "D:/A/B.QVF", which ends with ".QVF".
bool HasExtension(const std::string& path, const char* extension)
{
    std::string name = fs::ToSlashes(path);
    while (!name.empty() && name.back() == '/') name.pop_back();
    return enc::AsciiUpper(name).ends_with(extension);
}

}  // namespace

void TMainForm::SetPackageLoader(TPackageLoader loader) { PackageLoader() = std::move(loader); }

void TMainForm::LoadTaskPackage(const std::string& package, const std::string& folder)
{
    // A package is loaded by its wizard, never opened as the task of the folder it lies in.
    if (!PackageLoader()) throw Exception("暂不能装入任务包：" + package);
    PackageLoader()(*this, package, folder);
}

// Returns true as soon as the item's kind (file or folder) and extension match one of the four
// cases, and false for anything else.
bool TMainForm::OpenDroppedItem(const std::string& dropped)
{
    const std::string path = fs::Resolve(dropped);  // names in any letter case, as on disk
    const QFileInfo info(Q(path));
    if (info.isFile() && HasExtension(path, ".QYC")) {
        Guarded([&] { RestoreTask(this, path, [this](const std::string& file) { OpenTask(file); }); });
        return true;
    }
    if (info.isFile() && HasExtension(path, ".QZW")) {
        Guarded([&] { LoadTaskPackage(path, ""); });
        return true;
    }
    if (info.isDir() && HasExtension(path, ".QVF")) {
        // Without "TASK.PRJ" inside the opening reports the missing task file.
        Guarded([&] { OpenTask(path); });
        return true;
    }
    if (info.isDir() && HasExtension(path, ".JVF")) {
        // A ".JVF" folder is opened through the "TASK.TSK" inside it, with the name resolved to
        // its letter case on disk.
        Guarded([&] { OpenTask(fs::Resolve(fs::ToSlashes(path) + "/TASK.TSK")); });
        return true;
    }
    return false;
}

// Gives a text answer to another instance. Unknown commands get an empty string, and so does
// "activetask" when no task is open. "locate" takes the fn, bbq, bbh and btype options from param
// into m_appParam, applies them and brings the window to the front.
std::string TMainForm::AnswerInstanceCommand(const std::string& cmd, const std::string& param)
{
    if (cmd == "activetask") return m_task ? m_task->FileName : std::string();
    if (cmd == "maximise") {
        showMaximized();
        return "OK";
    }
    if (cmd == "reopen") {
        Guarded([&] { ReopenTask(); });
        return "OK";
    }
    if (cmd != "locate") return {};
    m_appParam.FileName = lib::ReadOption(param, "fn");
    m_appParam.Bbq = lib::ReadOption(param, "bbq");
    m_appParam.Bbh = lib::ReadOption(param, "bbh");
    m_appParam.Btype = lib::ReadOption(param, "btype");
    ApplyAppParam();
    raise();
    activateWindow();
    return "OK";
}

void TMainForm::ReopenTask()
{
    if (!m_task) return;
    // File, period and unit are copied out before OpenTask replaces m_task, since afterwards they
    // are read from the new task.
    const std::string file = m_task->FileName, bbq = m_task->CurrentBbq, userid = m_task->CurrentUserid,
                      btype = m_task->CurrentBtype;
    const api::TReport* shown = m_area ? m_area->ActiveReport() : nullptr;
    const std::string report = shown ? shown->Name : std::string();
    showNormal();
    OpenTask(file);
    // The opening can fail and leave no task, and then nothing is restored.
    if (!m_task) return;
    if (api::TReport* again = report.empty() ? nullptr : m_task->FindReport(report)) ShowReport(*again);
    const auto& list = m_task->BbqList;
    // The period is restored by its position in the new BbqList and skipped when it no longer
    // exists; the report is likewise skipped when FindReport does not find it.
    if (const auto it = std::find(list.begin(), list.end(), bbq); it != list.end())
        SelectPeriod(static_cast<int>(it - list.begin()));
    if (!userid.empty()) LocateUnit(userid, btype);
}

void TMainForm::AddActiveTasksMenu(QMenu& parent)
{
    QMenu* active = parent.addMenu(QStringLiteral("活动任务"));
    active->setObjectName(QStringLiteral("mActiveTasks"));
    // The submenu is rebuilt each time it is about to show, so it lists the registry's active
    // tasks as they are at that moment. Items with a Group go into one submenu per group, which
    // the map creates on first use.
    connect(active, &QMenu::aboutToShow, this, [this, active] {
        active->clear();
        api::TRpTaskRegMgr& registry = api::GetRpTaskRegMgr();
        std::map<std::string, QMenu*> groups;
        for (const TTaskMenuItem& item : ActiveTaskItems(registry)) {
            QMenu* into = active;
            if (!item.Group.empty()) {
                QMenu*& group = groups[item.Group];
                if (!group) group = active->addMenu(Q(item.Group));
                into = group;
            }
            QAction* action = into->addAction(Q(item.Caption));
            if (item.Bold) {
                QFont font = action->font();
                font.setBold(true);
                action->setFont(font);
            }
            // The file name is copied into the handler, so the item can go away when the menu is
            // cleared.
            const std::string file = item.FileName;
            connect(action, &QAction::triggered, this, [this, file] {
                Guarded([&] {
                    // Pending input on the current sheet is committed before the other task is
                    // opened.
                    if (m_area) m_area->Commit(true);
                    OpenTask(file);
                });
            });
        }
    });
}

}  // namespace qs::shell::ui
