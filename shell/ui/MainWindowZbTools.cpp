#include "shell/ui/MainWindowZbTools.h"

#include <QCloseEvent>
#include <QDockWidget>
#include <QLayout>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QToolBar>

#include "analysis/TempzbTables.h"
#include "analysis/Texts.h"
#include "analysis/ui/TempzbDialogs.h"
#include "analysis/ui/ZbPivotWindow.h"
#include "analysis/ui/ZbSearchDialogs.h"
#include "platform/base/Error.h"
#include "platform/ui/Texts.h"
#include "platform/ui/UserInteraction.h"
#include "platform/ui/qt/QtText.h"
#include "share/api/report/Cell.h"
#include "share/api/report/Report.h"
#include "share/api/task/Task.h"
#include "shell/ui/MainWindow.h"
#include "workbook/ui/TaskBook.h"

namespace qs::shell::ui {

namespace {

constexpr char kTempzbMenu[] = "临时指标表";
constexpr char kTempzbNew[] = "新建...";
constexpr char kSearchDock[] = "ZbSearchDock";
constexpr char kPivotWindow[] = "ZbPivotWindow";

// The task's marked cells (those the search located) are unmarked and the shown sheet drawn again.
void ClearFoundCells(TMainForm& form)
{
    api::TTask* task = form.Task();
    if (!task || task->FoundCells.empty()) return;
    task->FoundCells.clear();
    if (form.Area()) form.Area()->RepaintActive();
}

// The bottom panel of the search: closing it asks the result window first, and only hides it, so that a
// run pumping events never loses its window. Once closed, the cell it marked is no longer marked.
class TSearchDock : public QDockWidget {
public:
    TSearchDock(analysis::ui::TfrmSearchResult* window, TMainForm& form)
        : QDockWidget(Q(analysis::texts::kSearchCaption), &form), Window(window), m_form(form)
    {
        setObjectName(QString::fromLatin1(kSearchDock));
        setWidget(window);
        setMinimumHeight(100);
    }
    analysis::ui::TfrmSearchResult* Window;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        if (!Window->MayClose()) {
            event->ignore();
            return;
        }
        event->accept();
        ClearFoundCells(m_form);
    }

private:
    TMainForm& m_form;
};

TSearchDock* SearchDock(TMainForm& form)
{
    return form.findChild<TSearchDock*>(QString::fromLatin1(kSearchDock), Qt::FindDirectChildrenOnly);
}

}  // namespace

analysis::ui::TfrmSpecialPlanar* PivotWindow(const TMainForm& form)
{
    QWidget* window = form.BottomPanel() ? form.BottomPanel()->findChild<QWidget*>(
                                               QString::fromLatin1(kPivotWindow), Qt::FindDirectChildrenOnly)
                                         : nullptr;
    return dynamic_cast<analysis::ui::TfrmSpecialPlanar*>(window);
}

namespace {

// The search: the options, then the result window in a panel along the bottom of the main window, which
// stays until it is closed (or the task closes); a search without results closes it with the message.
void SearchZb(TMainForm& form)
{
    api::TTask* task = form.Task();
    if (!task) return;
    if (form.Area()) form.Area()->EndEdit(false);
    if (TSearchDock* old = SearchDock(form); old && old->Window->Running()) return;  // one search at a time
    ClearFoundCells(form);
    std::string text;
    std::uint8_t flags = analysis::kSearchBasicReports;
    if (!analysis::ui::AskSearchOptions(text, flags, &form)) return;
    if (TSearchDock* old = SearchDock(form)) {
        if (old->Window->Running()) return;
        delete old;
    }
    auto* window = new analysis::ui::TfrmSearchResult(*task, [&form](const analysis::TZbSearchHit& hit) {
        api::TTask* shown = form.Task();
        if (!shown || !form.Area() || !hit.Report || !hit.Cell) return;
        // The located cell alone is marked.
        shown->FoundCells = {hit.Cell->GetCell()};
        form.Area()->ShowReport(*hit.Report);
        hit.Report->SelectCell(hit.Cell->GetCell());
        form.Area()->RepaintActive();
    });
    auto* dock = new TSearchDock(window, form);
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

workbook::TTaskBook* Book(TMainForm& form) { return form.Area() ? form.Area()->Book() : nullptr; }

constexpr int kPivotPanelHeight = 200;

// The tool bars along the top give the pivot their room while it runs: the shown ones are hidden and come
// back when the returned call runs (those gone meanwhile are passed over).
std::function<void()> HideToolBars(TMainForm& form)
{
    std::vector<QPointer<QToolBar>> hidden;
    for (QToolBar* bar : form.findChildren<QToolBar*>(Qt::FindDirectChildrenOnly))
        if (!bar->isHidden() && form.toolBarArea(bar) == Qt::TopToolBarArea) {
            bar->hide();
            hidden.emplace_back(bar);
        }
    return [hidden] {
        for (const QPointer<QToolBar>& bar : hidden)
            if (bar) bar->show();
    };
}

// The pivot: its indicators, then its window in the bottom panel, where it stays until it is closed (or
// the task closes); one at a time.
void ShowPivot(TMainForm& form)
{
    api::TTask* task = form.Task();
    workbook::TTaskBook* book = Book(form);
    if (!task || !book) return;
    if (analysis::ui::TfrmSpecialPlanar* open = PivotWindow(form)) {
        open->setFocus();
        return;
    }
    form.Area()->EndEdit(false);
    std::vector<analysis::TPivotZb> zbs;
    if (!analysis::ui::AskPivotZbs(*task, zbs, &form)) return;
    const std::function<void()> showToolBars = HideToolBars(form);
    try {
        auto* window = new analysis::ui::TfrmSpecialPlanar(
            *book, *task, zbs, [&form](const std::string& userid) { form.LocateUnit(userid, "0"); });
        window->setObjectName(QString::fromLatin1(kPivotWindow));
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setMinimumHeight(kPivotPanelHeight);
        form.DockBottom(window);
        // Once the window is gone (not while it is being destroyed): the panel hides when it holds nothing else.
        QObject::connect(window, &QObject::destroyed, &form, [&form, showToolBars] {
            QTimer::singleShot(0, &form, [&form, showToolBars] {
                if (form.BottomPanel()->layout()->count() == 0) form.BottomPanel()->hide();
                showToolBars();
                form.UpdateActionStates();
            });
        });
        form.UpdateActionStates();
    } catch (const EAbort&) {
        showToolBars();
    } catch (const std::exception& e) {
        showToolBars();
        qs::ui::ShowError(e.what());
    }
}

void WriteBackPivot(TMainForm& form)
{
    analysis::ui::TfrmSpecialPlanar* window = PivotWindow(form);
    if (!window || !window->WriteBack()) return;
    qs::ui::MessageBoxRequest request;
    request.caption = qs::ui::kCaptionInfo;
    request.text = analysis::texts::kPivotWrittenBack;
    request.icon = qs::ui::Icon::Information;
    request.topmost = true;
    qs::ui::Port().ShowMessage(request);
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
        if (api::TTask* task = form.Task()) analysis::ui::ShowZbAdjustTool(*task, {}, Book(form), &form);
    };
    handlers["aSearchZb"] = [&form] { SearchZb(form); };
    handlers["aZbModifyTool"] = [&form] { ShowPivot(form); };
    handlers["aWriteBack"] = [&form] { WriteBackPivot(form); };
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
                   [&form, task, list] { analysis::ui::MakeTempzbFromList(*task, *list, Book(form), &form); });
    analysis::TTempzbTables& tables = analysis::GetTempzbTables();
    tables.SetTask(task);
    const auto compatible = tables.CompatibleWith(*list);
    if (!compatible.empty()) sub->addSeparator();
    for (const analysis::TTempzbTables::TItem* item : compatible) {
        const std::string name = item->Name;
        sub->addAction(Q(name), &form, [&form, task, list, name] {
            analysis::ui::PutListIntoTempzb(*task, *list, name, Book(form), &form);
        });
    }
}

void DropPivotWindow(TMainForm& form) { delete PivotWindow(form); }

void ReleaseZbTools(TMainForm& form)
{
    // The pivot asks about its edits while the task is still there, then goes with its list.
    if (analysis::ui::TfrmSpecialPlanar* pivot = PivotWindow(form)) {
        pivot->MayClose();
        delete pivot;
    }
    analysis::GetTempzbTables().SetTask(nullptr);
    ClearFoundCells(form);
    if (TSearchDock* dock = SearchDock(form)) {
        dock->Window->Stop();
        dock->setObjectName({});
        dock->deleteLater();  // a run on the stack ends first
    }
}

}  // namespace qs::shell::ui
