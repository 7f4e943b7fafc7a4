/*
 * Holds a list of old/new unit code pairs in m_list, lets the buttons edit it, and runs the batch
 * change over it. Every button goes through Guarded, so a thrown std::exception becomes an error
 * box instead of escaping the slot. Each edit changes m_list first and then rebuilds the table
 * with Redraw. While the window lives it chains itself into the messenger's OnUnitSelected
 * handler, and the destructor puts the earlier handler back. Start hands m_list and two hooks to
 * RunBatchCodeChange, and those hooks report log lines and changed rows back during the run.
 */
#include "units/ui/BatchCodeChangeWindow.h"

#include <QApplication>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/base/Error.h"
#include "platform/ui/UserInteraction.h"
#include "platform/ui/qt/QtText.h"
#include "share/api/task/Task.h"
#include "units/Texts.h"
#include "winkit/Dialogs.h"
#include "workbook/engine/Messenger.h"

namespace qs::units::ui {

using qs::Q;
using qs::S;

TfrmbatchUpdate::TfrmbatchUpdate(api::TTask& task, QWidget* parent)
    : QWidget(parent, Qt::Window), m_task(task)
{
    // Closing destroys the window, which emits destroyed and so ends the event loop in
    // BatchChangeUnitCodes.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Q(texts::kBatchCaption));
    auto* layout = new QVBoxLayout(this);
    auto* edits = new QHBoxLayout;
    edits->addWidget(new QLabel(Q("旧代码:"), this));
    m_old = new QLineEdit(this);
    edits->addWidget(m_old);
    edits->addWidget(new QLabel(Q("新代码:"), this));
    m_new = new QLineEdit(this);
    edits->addWidget(m_new);
    layout->addLayout(edits);
    auto* buttons = new QHBoxLayout;
    // Adds one button to the buttons row and wires its click to slot, so the buttons appear left
    // to right in the order of the calls below.
    const auto button = [&](const char* text, auto slot) {
        auto* b = new QPushButton(Q(text), this);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
    };
    button("导入清单", [this] { Guarded([this] { ImportList(); }); });
    button("导出清单", [this] { Guarded([this] { ExportList(); }); });
    button("新增", [this] { Guarded([this] { AddItem(); }); });
    button("删除", [this] { Guarded([this] { DeleteItem(); }); });
    button("修改", [this] { Guarded([this] { ModifyItem(); }); });
    button("清空", [this] { Guarded([this] { ClearItems(); }); });
    button("开始修改数据", [this] { Guarded([this] { Start(); }); });
    layout->addLayout(buttons);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    m_view = new QTreeWidget(splitter);
    m_view->setRootIsDecorated(false);
    m_view->setHeaderLabels({Q("序号"), Q("旧代码"), Q("新代码"), Q("状态")});
    // Double-clicking a row copies its old and new codes (columns 1 and 2) back into the edits,
    // where the new one can be changed and applied with the modify button.
    connect(m_view, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        m_old->setText(item->text(1));
        m_new->setText(item->text(2));
    });
    m_log = new QTextEdit(splitter);
    m_log->setReadOnly(true);
    layout->addWidget(splitter, 1);
    resize(640, 480);

    // The unit clicked in the main window is offered as both codes; whoever listened before still hears.
    workbook::TMessenger& hub = workbook::Messenger();
    // The earlier handler is kept so the destructor can restore it. The lambda holds its own copy
    // and calls it first, so the listener that was installed when this window opened still runs.
    m_previousHandler = hub.OnUnitSelected;
    hub.OnUnitSelected = [this, previous = m_previousHandler](
                             void* sender, const std::string& bbq, const std::string& userid,
                             const std::string& btype, const std::string& upid, const std::string& name) {
        if (previous) previous(sender, bbq, userid, btype, upid, name);
        UnitPicked(userid);
    };

    // A run that a crash stopped is offered again with its states.
    TUpdateUserinfos pending;
    // The pending list replaces the empty one only when LoadPendingList finds one and the user
    // confirms; otherwise m_list starts empty.
    if (LoadPendingList(task, pending) && winkit::ConfirmBox(texts::kPendingListQuestion)) m_list = pending;
    Redraw();
}

// Restores the handler saved in the constructor so the messenger stops calling into this window
// once it is destroyed.
TfrmbatchUpdate::~TfrmbatchUpdate() { workbook::Messenger().OnUnitSelected = m_previousHandler; }

// Only std::exception and its subclasses are caught and shown; the window stays open in either
// case.
void TfrmbatchUpdate::Guarded(const std::function<void()>& command)
{
    try {
        command();
    } catch (const std::exception& e) {
        winkit::ShowExceptionBox(e);
    }
}

// Both edits get the same code, so only the new one needs typing, and focus moves there.
void TfrmbatchUpdate::UnitPicked(const std::string& userid)
{
    m_old->setText(Q(userid));
    m_new->setText(Q(userid));
    m_new->setFocus();
}

// Fills one table row from m_list.Items[index], numbering from 1 so index 0 shows "1". It returns
// when the table has no such row. processEvents lets the row repaint while a run calls this
// through the ItemChanged hook, which otherwise holds the event loop.
void TfrmbatchUpdate::RedrawRow(int index)
{
    QTreeWidgetItem* row = m_view->topLevelItem(index);
    if (!row) return;
    const TUpdateUserinfo& item = m_list.Items[static_cast<std::size_t>(index)];
    row->setText(0, QString::number(index + 1));
    row->setText(1, Q(item.SrcId));
    row->setText(2, Q(item.DstId));
    row->setText(3, Q(UpdateStateText(item.State)));
    QCoreApplication::processEvents();
}

// Rebuilds the table with exactly one row per item, so row i always matches m_list.Items[i];
// RedrawRow and SelectedRow index on that.
void TfrmbatchUpdate::Redraw()
{
    m_view->clear();
    for (std::size_t i = 0; i < m_list.Items.size(); ++i) {
        m_view->addTopLevelItem(new QTreeWidgetItem(m_view));
        RedrawRow(static_cast<int>(i));
    }
}

// Gives -1 when no row is current or the current row is not selected.
int TfrmbatchUpdate::SelectedRow() const
{
    QTreeWidgetItem* item = m_view->currentItem();
    return item && item->isSelected() ? m_view->indexOfTopLevelItem(item) : -1;
}

void TfrmbatchUpdate::AddItem()
{
    m_list.AddPair(S(m_old->text()), S(m_new->text()));
    Redraw();
}

void TfrmbatchUpdate::ModifyItem()
{
    // Only the new code is taken from the edits; the row keeps its old code.
    m_list.Modify(SelectedRow(), S(m_new->text()));
    Redraw();
}

void TfrmbatchUpdate::DeleteItem()
{
    const int row = SelectedRow();
    // The confirmation names the row 1-based, so index 2 is shown as 3.
    if (row < 0) throw Exception(texts::kSelectToDelete);
    if (!winkit::ConfirmBox(texts::kConfirmDeleteRowBefore + std::to_string(row + 1) +
                            texts::kConfirmDeleteRowAfter))
        return;
    m_list.Remove(row);
    Redraw();
}

void TfrmbatchUpdate::ClearItems()
{
    if (!winkit::ConfirmBox(texts::kConfirmClearList)) return;
    m_list.Clear();
    Redraw();
}

void TfrmbatchUpdate::ImportList()
{
    const auto file = qs::ui::Port().OpenFileName("从文本文件导入", "", {{"文本文件", "*.txt"}});
    // raise brings this window back to the front after the file dialog, also when the dialog was
    // cancelled.
    raise();
    if (!file) return;
    m_list.LoadFromFile(*file);
    Redraw();
}

void TfrmbatchUpdate::ExportList()
{
    const auto file = qs::ui::Port().SaveFileName("导出到文本文件", "", "", {{"文本文件", "*.txt"}});
    raise();
    // Nothing is written when the save dialog is cancelled.
    if (file) m_list.SaveToFile(*file);
}

void TfrmbatchUpdate::AddLog(const std::string& line, bool red)
{
    // The colour is set before append, so only the new line takes it; ordinary lines go back to
    // the palette's text colour.
    m_log->setTextColor(red ? QColor(Qt::red) : palette().color(QPalette::Text));
    m_log->append(Q(line));
}

void TfrmbatchUpdate::Start()
{
    if (m_list.Items.empty()) throw Exception(texts::kListEmpty);
    if (!winkit::ConfirmBox(texts::kBatchDanger)) return;
    // Only the log stays usable while the run goes on.
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (!qobject_cast<QSplitter*>(child)) child->setEnabled(false);
    // The splitter stays enabled so the log inside it works, which is why the tree in the same
    // splitter is disabled separately.
    m_view->setEnabled(false);
    m_log->clear();
    // Log writes into the log pane; ItemChanged redraws the row whose state the run changed.
    TBatchRunHooks hooks;
    hooks.Log = [this](const std::string& line, bool red) { AddLog(line, red); };
    hooks.ItemChanged = [this](int index) { RedrawRow(index); };
    try {
        RunBatchCodeChange(m_task, m_list, hooks);
    } catch (...) {
        // On failure every descendant is re-enabled before the rethrow, so Guarded shows the error
        // over a usable window.
        for (QWidget* child : findChildren<QWidget*>()) child->setEnabled(true);
        throw;
    }
    winkit::ShowInfoBox(texts::kBatchDone);
    // DataChanged runs only after a run that did not throw, and only if the caller set it.
    if (DataChanged) DataChanged();
    for (QWidget* child : findChildren<QWidget*>()) child->setEnabled(true);
}

void BatchChangeUnitCodes(api::TTask& task, const std::function<void()>& dataChanged)
{
    // QPointer becomes null if the window is destroyed before the loop starts, and then exec is
    // skipped. Otherwise destroyed quits the loop once the window, deleted on close, goes away.
    QPointer<TfrmbatchUpdate> window = new TfrmbatchUpdate(task, QApplication::activeWindow());
    window->DataChanged = dataChanged;
    QEventLoop loop;
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    window->show();
    if (window) loop.exec();
}

}  // namespace qs::units::ui
