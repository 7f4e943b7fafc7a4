/*
 * Runs the task properties dialog inside one undo step. The step also covers the reports whose
 * print setting the dialog writes. Afterwards the window's auto-save timer, print-empty check mark
 * and caption are brought in line with what the dialog left.
 */
#include "shell/ui/MainWindowTaskProps.h"

#include "share/api/Texts.h"
#include "share/api/report/Undo.h"
#include "share/api/task/Task.h"
#include "shell/MainWindowRules.h"
#include "shell/TaskProperties.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/TaskPropForm.h"
#include "workbook/rules/PrintLayout.h"

#include <QAction>
#include <QTimer>

namespace qs::shell::ui {

namespace {

void EditProperties(TMainForm& form)
{
    api::TTask* task = form.Task();
    if (!task) return;
    // Pending sheet edits are committed first, so the dialog and the undo step see current data.
    if (form.Area()) form.Area()->Commit(false);
    // The old caption is kept so a rename can be noticed once the dialog has closed.
    const std::string caption = task->Caption;
    {
        api::TUndoGroup undo(api::texts::kUndoTaskProperties);
        api::UndoAddObject(task);
        // The print-zero box writes into the reports: undo gives them back too.
        for (api::TReport* report : PrintReports(*task)) api::UndoAddObject(report);
        // The undo group is committed only when the dialog returns true.
        if (EditTaskProperties(*task, &form)) undo.Commit();
    }
    // A positive interval restarts the timer with it, and zero or less stops the timer.
    const int interval = AutoSaveIntervalMs(task->AutoSaveInterval);
    if (interval > 0)
        form.AutoSaveTimer()->start(interval);
    else
        form.AutoSaveTimer()->stop();
    form.Action("aPrintEmptryReport")->setChecked(workbook::PrintEmptyFormSwitch());
    if (task->Caption != caption) {
        form.UpdateCaption();
        RegisterTaskCaption(*task);
    }
}

}  // namespace

void InstallTaskPropActions(TMainForm& form, std::map<std::string, std::function<void()>>& handlers)
{
    handlers["aTaskProp"] = [&form] { EditProperties(form); };
}

}  // namespace qs::shell::ui
