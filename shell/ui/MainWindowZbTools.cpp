#include "shell/ui/MainWindowZbTools.h"

#include <QCloseEvent>
#include <QDockWidget>
#include <QMenu>
#include <QPointer>

#include "analysis/TempzbTables.h"
#include "analysis/Texts.h"
#include "analysis/ui/TempzbDialogs.h"
#include "analysis/ui/ZbSearchDialogs.h"
#include "platform/base/Error.h"
#include "platform/ui/UserInteraction.h"
#include "platform/ui/qt/QtText.h"
#include "share/api/report/Cell.h"
#include "share/api/report/Report.h"
#include "share/api/task/Task.h"
#include "shell/ui/MainWindow.h"

namespace qs::shell::ui {

namespace {

constexpr char kTempzbMenu[] = "临时指标表";
constexpr char kTempzbNew[] = "新建...";
constexpr char kSearchDock[] = "ZbSearchDock";

// The bottom panel of the search: closing it asks the result window first, and only hides it, so that a
// run pumping events never loses its window.
class TSearchDock : public QDockWidget {
public:
    TSearchDock(analysis::ui::TfrmSearchResult* window, QWidget* parent)
        : QDockWidget(Q(analysis::texts::kSearchCaption), parent), Window(window)
    {
        setObjectName(QString::fromLatin1(kSearchDock));
        setWidget(window);
        setMinimumHeight(100);
    }
    analysis::ui::TfrmSearchResult* Window;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        if (Window->MayClose())
            event->accept();
        else
            event->ignore();
    }
};

TSearchDock* SearchDock(TMainForm& form)
{
    return form.findChild<TSearchDock*>(QString::fromLatin1(kSearchDock), Qt::FindDirectChildrenOnly);
}

// The search: the options, then the result window in a panel along the bottom of the main window, which
// stays until it is closed (or the task closes); a search without results closes it with the message.
void SearchZb(TMainForm& form)
{
    api::TTask* task = form.Task();
    if (!task) return;
    if (form.Area()) form.Area()->EndEdit(false);
    std::string text;
    std::uint8_t flags = analysis::kSearchBasicReports;
    if (!analysis::ui::AskSearchOptions(text, flags, &form)) return;
    if (TSearchDock* old = SearchDock(form)) {
        if (old->Window->Running()) return;  // one search at a time
        delete old;
    }
    auto* window = new analysis::ui::TfrmSearchResult(*task, [&form](const analysis::TZbSearchHit& hit) {
        if (!form.Area() || !hit.Report || !hit.Cell) return;
        form.Area()->ShowReport(*hit.Report);
        hit.Report->SelectCell(hit.Cell->GetCell());
    });
    auto* dock = new TSearchDock(window, &form);
    form.addDockWidget(Qt::BottomDockWidgetArea, dock);
    dock->show();
    QPointer<TSearchDock> alive(dock);
    try {
        window->Run(text, flags);
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        if (alive) alive->hide();
        qs::ui::ShowError(e.what());
    }
}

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
    handlers["aSearchZb"] = [&form] { SearchZb(form); };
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

void ReleaseZbTools(TMainForm& form)
{
    analysis::GetTempzbTables().SetTask(nullptr);
    if (TSearchDock* dock = SearchDock(form)) {
        dock->Window->Stop();
        dock->setObjectName({});
        dock->deleteLater();  // a run on the stack ends first
    }
}

}  // namespace qs::shell::ui
