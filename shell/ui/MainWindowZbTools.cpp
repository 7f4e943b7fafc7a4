#include "shell/ui/MainWindowZbTools.h"

#include <QMenu>

#include "analysis/TempzbTables.h"
#include "analysis/ui/TempzbDialogs.h"
#include "platform/ui/qt/QtText.h"
#include "share/api/report/Report.h"
#include "share/api/task/Task.h"
#include "shell/ui/MainWindow.h"

namespace qs::shell::ui {

namespace {

constexpr char kTempzbMenu[] = "临时指标表";
constexpr char kTempzbNew[] = "新建...";

// The shown sheet when it is a query list with a unit-code column.
api::TReport* ShownTempzbSource(TMainForm& form)
{
    api::TReport* report = form.Area() ? form.Area()->ActiveReport() : nullptr;
    if (!report || report->Kind != api::rkQueryList || report->IsTempIndicatorReport) return nullptr;
    return analysis::FindUseridZbCell(*report) ? report : nullptr;
}

}  // namespace

void InstallZbToolActions(TMainForm& form, std::map<std::string, std::function<void()>>& handlers)
{
    handlers["atempzbtool"] = [&form] {
        if (api::TTask* task = form.Task()) analysis::ui::ShowZbAdjustTool(*task, {}, &form);
    };
}

void FillTempzbPopup(TMainForm& form, QMenu& popup)
{
    QMenu* sub = popup.findChild<QMenu*>(QStringLiteral("mTempzb"), Qt::FindDirectChildrenOnly);
    if (!sub) {
        sub = popup.addMenu(Q(kTempzbMenu));
        sub->setObjectName(QStringLiteral("mTempzb"));
    }
    sub->clear();
    api::TTask* task = form.Task();
    api::TReport* list = ShownTempzbSource(form);
    if (!task || !list) return;
    sub->addAction(Q(kTempzbNew), &form,
                   [&form, task, list] { analysis::ui::MakeTempzbFromList(*task, *list, &form); });
    analysis::TTempzbTables& tables = analysis::GetTempzbTables();
    tables.SetTask(task);
    const auto compatible = tables.CompatibleWith(*list);
    if (!compatible.empty()) sub->addSeparator();
    for (const analysis::TTempzbTables::TItem* item : compatible) {
        const std::string name = item->Name;
        sub->addAction(Q(name), &form, [&form, task, list, name] {
            analysis::ui::PutListIntoTempzb(*task, *list, name, &form);
        });
    }
}

void ReleaseZbTools() { analysis::GetTempzbTables().SetTask(nullptr); }

}  // namespace qs::shell::ui
