/*
 * Adapts the main window to the shell seam that the report model calls: refreshing undo actions
 * and the caption, menu paths, the open task, setting folders, the unit selection, closing the
 * task and registering a task file. InstallShellSeam puts one adapter, bound to a window, into the
 * application, but only while an application instance exists. RemoveShellSeam takes the seam out
 * only when the installed one is still bound to the given window. A second window's seam therefore
 * survives the teardown of an earlier window.
 */
#include "shell/ui/MainShellSeam.h"

#include "shell/ui/MainWindow.h"
#include "shell/ui/RegInfoEditor.h"

#include "lib/IntList.h"
#include "lib/ui/MenuPath.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/base/Seam.h"
#include "share/api/folder/TaskRegMgr.h"
#include "share/api/seams/ShellSeam.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "shell/SystemSetting.h"
#include "workbook/ui/TaskBook.h"

#include <memory>

namespace qs::shell::ui {

namespace {

class TMainShellSeam : public api::IShellSeam {
public:
    explicit TMainShellSeam(TMainForm& form) : Form(form) {}
    void UpdateUndoActions() override { Form.UpdateActionStates(); }
    void RefreshCaption() override { Form.UpdateCaption(); }
    // The path is built by lib::GetActionMenuPath into a local string, which is then returned by
    // value.
    std::string GetActionMenuPath(const std::string& actionName, const std::string& separator) override
    {
        std::string path;
        lib::GetActionMenuPath(actionName, separator, path);
        return path;
    }
    api::TTask* GetOpenTask() override { return Form.Task(); }

    std::string WorkFolder() override { return shell::WorkFolder(); }
    std::string UpsendDir() override { return SystemSetting().UpsendDir; }
    std::string DataPackageDir() override { return SystemSetting().DataPackageDir; }
    int UnitTreeSelectionCount() override
    {
        // The count is the number of entries that GetSelectedUnits puts into a fresh list.
        lib::TIntList units;
        Form.GetSelectedUnits(units);
        return units.Count();
    }
    bool UnitTreeShown() override { return Form.TreeShown(); }
    std::vector<int> SelectedUnits(bool allOfPeriod) override
    {
        // With no task area or no book, the result is an empty list, so callers never see a null.
        workbook::TTaskBook* book = Form.Area() ? Form.Area()->Book() : nullptr;
        return book ? book->GetSelectedUnits(allOfPeriod) : std::vector<int>{};
    }

    bool CloseOpenTask() override { return Form.CloseTask(true); }
    bool RegisterTaskFile(const std::string& taskFile, bool open) override
    {
        // With open set, the file takes the window's full opening path. A cancel during it
        // (EAbort) becomes false, and any other error propagates.
        if (open) {
            try {
                Form.OpenTask(taskFile);
            } catch (const EAbort&) {
                return false;
            }
            return true;
        }
        // Registered as opening would register it, the open task left as it is.
        api::TTask task;
        // The folder is the path up to and including the last slash or backslash, e.g.
        // "C:/t/TASK.PRJ" gives "C:/t/". A bare name gives an empty folder, because npos + 1 wraps
        // to 0.
        task.LoadFromFolder(taskFile.substr(0, taskFile.find_last_of("/\\") + 1), false);
        // An incomplete registration must be finished in the editor first. Cancelling it returns
        // false before the registry is touched.
        if (task.IsRegistrationIncomplete() && !EditTaskRegInfo(task)) return false;
        const api::TRegisterInfo& reg = *task.RegInfo;
        api::TRpTaskRegMgr& registry = api::GetRpTaskRegMgr();
        // The conflict check comes before registering, so a conflict that throws leaves the
        // registry unchanged.
        registry.CheckVersionConflict(reg.Guid, reg.MajorVersion, task.FileName);
        registry.RegisterTask(reg.Guid, reg.MajorVersion, reg.MinorVersion, task.Caption, task.FileName);
        registry.SaveToRegistry();
        return true;
    }

    // RemoveShellSeam compares the address of this reference with the closing window.
    TMainForm& Form;
};

}  // namespace

void InstallShellSeam(TMainForm& form)
{
    // Without an application instance, nothing is installed.
    if (App::Exists()) InstallSeam<api::IShellSeam>(App::Instance(), std::make_unique<TMainShellSeam>(form));
}

void RemoveShellSeam(TMainForm& form)
{
    // The cast yields null when no seam is installed or the installed one is another
    // implementation, and then nothing is removed.
    auto* seam = dynamic_cast<TMainShellSeam*>(FindSeam<api::IShellSeam>());
    if (seam && &seam->Form == &form) App::Instance().Remove<api::IShellSeam>();
}

}  // namespace qs::shell::ui
