/*
 * Shows the same-unit tool report in a modal dialog: a toolbar with delete, refresh and quit sits
 * over a panel in which the Tadvsheet view hosts the report's sheet. Delete and refresh each ask
 * first, then run the factory's work under the shared wait object with its maximum set to 100. The
 * sheet is reloaded whether the work succeeded or threw. While focus is inside the sheet, key
 * handling leaves Tab, Enter and the arrows with the grid. RunSameBbhTool keeps the factory on its
 * own stack, fills it and runs the dialog, so the factory and the window live only for that call.
 */
#include "units/ui/SameBbhToolWindow.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QToolBar>
#include <QVBoxLayout>

#include "lib/uProgress.h"
#include "platform/ui/qt/QtText.h"
#include "share/api/report/Report.h"
#include "units/sameunit/SameBbhTool.h"
#include "units/sameunit/Texts.h"
#include "winkit/Dialogs.h"
#include "workbook/ui/D2Grid.h"
#include "workbook/ui/RpSheet.h"
#include "workbook/ui/TaskBook.h"

namespace qs::units::ui {

using qs::Q;
namespace su = sameunit;

Tfrmsamebbhtool::Tfrmsamebbhtool(workbook::TTaskBook& book, su::TsamebbhrpfFactory& factory, QWidget* parent)
    : QDialog(parent), m_factory(factory)
{
    setWindowTitle(Q(su::texts::kToolWindow));
    resize(760, 480);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_bar = new QToolBar(this);
    m_delete = m_bar->addAction(Q(su::texts::kToolDelete));
    m_refresh = m_bar->addAction(Q(su::texts::kToolRefresh));
    m_quit = m_bar->addAction(Q(su::texts::kToolQuit));
    layout->addWidget(m_bar);
    m_panel = new QWidget(this);
    layout->addWidget(m_panel, 1);
    connect(m_delete, &QAction::triggered, this, [this] { DeleteMarked(); });
    connect(m_refresh, &QAction::triggered, this, [this] { RefreshData(); });
    connect(m_quit, &QAction::triggered, this, &QDialog::reject);
    // The view is attached only after the panel exists, and it shows the factory's report. The
    // factory must therefore outlive the dialog, which RunSameBbhTool ensures.
    m_view.AttachReport(book, factory.Report(), *m_panel);
}

// The sheet goes back to the task book before the tool report it shows is freed.
Tfrmsamebbhtool::~Tfrmsamebbhtool() { m_view.Detach(); }

void Tfrmsamebbhtool::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The hosted sheet is laid out after the dialog's own resize, so it follows the panel's new
    // size.
    m_view.LayoutInHost();
}

bool Tfrmsamebbhtool::FocusInSheet() const
{
    const workbook::TRpSheet* sheet = m_view.GetSheet();
    const QWidget* focus = QApplication::focusWidget();
    // True only when a sheet is attached, a widget has focus and that widget lies inside the
    // sheet's handle widget.
    return sheet && focus && sheet->GetHandle()->isAncestorOf(focus);
}

bool Tfrmsamebbhtool::focusNextPrevChild(bool next)
{
    // Returning false keeps Tab within the sheet instead of moving focus to the dialog's other
    // children.
    return FocusInSheet() ? false : QDialog::focusNextPrevChild(next);
}

void Tfrmsamebbhtool::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
        // A key the grid left passes no further: the dialog has no default button to press.
        if (FocusInSheet()) {
            event->accept();
            return;
        }
        break;
    default: break;
    }
    QDialog::keyPressEvent(event);
}

void Tfrmsamebbhtool::ReloadSheet()
{
    if (workbook::TRpSheet* sheet = m_view.GetSheet()) sheet->RefreshData(0);
}

void Tfrmsamebbhtool::RunAndReload(const char* caption, const std::function<void(lib::IProgress*)>& work)
{
    // The wait object lives only inside the try block, so it is gone before the reload on either
    // path. A failure is rethrown after the reload.
    try {
        lib::THZWaitRun wait(caption);
        lib::HZWaitObj().SetMax(100);
        work(&lib::HZWaitObj());
    } catch (...) {
        ReloadSheet();
        throw;
    }
    ReloadSheet();
}

void Tfrmsamebbhtool::DeleteMarked()
{
    workbook::TRpSheet* sheet = m_view.GetSheet();
    // Any open cell edit is ended with false before the question box appears.
    if (sheet && sheet->Grid()) sheet->Grid()->EndEdit(false);
    if (!winkit::ConfirmBox(su::texts::kToolDeleteAsk)) return;
    RunAndReload(su::texts::kDeletingUnits,
                 [this](lib::IProgress* progress) { m_factory.DeleteMarkedUnits(progress); });
}

void Tfrmsamebbhtool::RefreshData()
{
    if (!winkit::ConfirmBox(su::texts::kToolRefreshAsk)) return;
    RunAndReload(su::texts::kImportingList,
                 [this](lib::IProgress* progress) { m_factory.RebuildTable(progress); });
}

bool RunSameBbhTool(workbook::TTaskBook& book)
{
    workbook::TRpSheet* active = book.ActiveSheet();
    api::TReport* list = active ? active->Report() : nullptr;
    // No active sheet, no report, or a report the tool does not accept all return false without
    // showing anything.
    if (!list || !su::CanRunSameBbhTool(*list)) return false;
    su::TsamebbhrpfFactory factory(*list);
    {
        lib::THZWaitRun wait(su::texts::kImportingList);
        lib::HZWaitObj().SetMax(100);
        factory.Build(&lib::HZWaitObj());
    }
    Tfrmsamebbhtool form(book, factory);
    form.exec();
    return true;
}

}  // namespace qs::units::ui
