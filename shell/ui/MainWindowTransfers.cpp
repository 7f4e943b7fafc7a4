#include "shell/ui/MainWindowTransfers.h"

#include "packages/ui/ContinueUploadDialog.h"
#include "packages/ui/ProxyDialog.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "shell/ui/MainWindow.h"
#include "transport/ContinueUpload.h"

namespace qs::shell::ui {

void InstallTransferActions(TMainForm& form, std::map<std::string, std::function<void()>>& handlers)
{
    handlers["AContinuUploadData"] = [&form] {
        // The resume folders kept for the open task only, by the key the submit run kept them under.
        api::TTask* task = form.Task();
        if (!task || !task->RegInfo) return;
        packages::ui::ShowContinueUpload(
            transport::MakeTaskId(task->RegInfo->Guid, task->CalcStructureHash()), &form);
    };
    handlers["aProxySetting"] = [&form] { packages::ui::ShowProxySettings(&form); };
}

}  // namespace qs::shell::ui
