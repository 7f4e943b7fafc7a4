/*
 * Adds three handlers to the window's table. The filter manager and the analysis plans need an
 * open task; the range editor needs a shown report whose analysis object gives a filter option
 * through FilterOf.
 */
#include "shell/ui/MainWindowAnalysisTools.h"

#include "analysis/FilterOption.h"
#include "analysis/ui/AnalyseOptionDialogs.h"
#include "analysis/ui/FilterDialogs.h"
#include "share/api/report/AnalyseObj.h"
#include "share/api/report/Report.h"
#include "shell/ui/MainWindow.h"

namespace qs::shell::ui {

void InstallAnalysisToolActions(TMainForm& form, std::map<std::string, std::function<void()>>& handlers)
{
    handlers["afiltermanage"] = [&form] {
        if (api::TTask* task = form.Task()) analysis::ui::ManageFilters(*task, &form);
    };
    handlers["aeditanysysrange"] = [&form] {
        api::TReport* report = form.Area() ? form.Area()->ActiveReport() : nullptr;
        analysis::TFilterOption* option =
            report && report->AnalyseObj ? analysis::FilterOf(*report->AnalyseObj) : nullptr;
        // Only a confirmed edit sets DefinitionChanged on the report; cancelling leaves it
        // unchanged.
        if (option && analysis::ui::EditAnalyseOption(*option, &form)) report->DefinitionChanged = 1;
    };
    handlers["aeditanalysisPlan"] = [&form] {
        if (api::TTask* task = form.Task()) analysis::ui::EditAnalysisPlans(*task, &form);
    };
}

}  // namespace qs::shell::ui
