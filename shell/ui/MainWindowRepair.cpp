/*
 * Registers the database-pack handler, which commits the shown area and then starts the pack
 * wizard with callbacks for the task path and for closing the task.
 */
#include "shell/ui/MainWindowRepair.h"

#include "share/api/task/Task.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/PackTaskWizard.h"

namespace qs::shell::ui {

void InstallRepairActions(TMainForm& form, std::map<std::string, std::function<void()>>& handlers)
{
    handlers["aPackDb"] = [&form] {
        if (form.Area()) form.Area()->Commit(false);
        PackTaskDatabase(
            &form, "", [&form] { return form.Task() ? form.Task()->GetTaskPath() : std::string(); },
            [&form] { return form.CloseTask(true); });
    };
}

}  // namespace qs::shell::ui
