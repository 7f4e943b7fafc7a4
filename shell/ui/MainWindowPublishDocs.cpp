/*
 * Installs the two publishing handlers when document publishing is built in: the reports handler
 * sends the active report of the task book, and the charts handler sends the names of the task's
 * charts. Without that support, both names are still installed, but each one throws an error when
 * it is run.
 */
#include "shell/ui/MainWindowPublishDocs.h"

#include "platform/base/Error.h"
#include "share/api/report/Report.h"
#include "share/api/seams/ChartSeam.h"
#include "share/api/task/Task.h"
#include "shell/ui/MainWindow.h"
#include "workbook/ui/TaskBook.h"

#if QS_HAVE_DOC_PUBLISHING
#include "transport/ui/web/PublishDocumentForm.h"
#endif

#include <string>
#include <vector>

namespace qs::shell::ui {

void InstallPublishDocActions(TMainForm& form, std::map<std::string, std::function<void()>>& handlers)
{
#if QS_HAVE_DOC_PUBLISHING
    handlers["aPublishReports"] = [&form] {
        api::TTask* task = form.Task();
        workbook::TTaskBook* book = form.Area() ? form.Area()->Book() : nullptr;
        api::TReport* report = book ? book->GetActiveReport() : nullptr;
        // Nothing is published without an open task and an active report; the report is passed as
        // a single name-to-report pair.
        if (!task || !report) return;
        transport::ui::PublishReportsAsDocuments(task, {{report->Name, report}}, &form);
    };
    handlers["aPublishCharts"] = [&form] {
        api::TTask* task = form.Task();
        if (!task) return;
        std::vector<std::string> names;
        for (const auto& chart : task->Charts)
            if (chart) names.push_back(chart->Name);
        transport::ui::PublishChartsAsDocuments(task, names, &form);
    };
#else
    // Built without the web browser host: the server's document page cannot be shown.
    for (const char* name : {"aPublishReports", "aPublishCharts"})
        handlers[name] = [] { throw Exception("发布文档需要Qt WebEngine。"); };
    (void)form;
#endif
}

}  // namespace qs::shell::ui
