#include "shell/ui/MainWindowAnalysisTools.h"

#include "analysis/ui/FilterDialogs.h"
#include "shell/ui/MainWindow.h"

namespace qs::shell::ui {

void InstallAnalysisToolActions(TMainForm& form, std::map<std::string, std::function<void()>>& handlers)
{
    handlers["afiltermanage"] = [&form] {
        if (api::TTask* task = form.Task()) analysis::ui::ManageFilters(*task, &form);
    };
}

}  // namespace qs::shell::ui
