/*
 * Registers the two mail-settings handlers: one edits the open task's parameters and saves them to
 * the task's local ini file, the other edits the program-wide defaults and saves them to the
 * registry.
 */
#include "shell/ui/MainWindowMail.h"

#include "share/api/task/MailParam.h"
#include "share/api/task/Task.h"
#include "shell/ui/MainWindow.h"
#include "transport/MailPackage.h"
#include "transport/ui/MailCfgDialog.h"

namespace qs::shell::ui {

void InstallMailActions(TMainForm& form, std::map<std::string, std::function<void()>>& handlers)
{
    transport::DefaultMailParam();
    handlers["aTaskMailParam"] = [&form] {
        api::TTask* task = form.Task();
        if (!task || !task->MailParam) return;
        // Saved only when the dialog returns true, so a cancelled dialog leaves the file as it
        // was.
        if (transport::ui::ShowMailCfg(*task->MailParam, &form))
            task->MailParam->SaveToIni(task->GetLocalIniFile());
    };
    handlers["aSystemMailParam"] = [&form] {
        api::TMailParam& defaults = transport::DefaultMailParam();
        if (transport::ui::ShowMailCfg(defaults, &form)) defaults.SaveToRegistry();
    };
}

}  // namespace qs::shell::ui
