/*
 * A tool button whose left click opens a frameless, always-on-top window holding one tree, and a
 * second left click closes it. A double click on an item, Return, Enter or Escape in the tree, or
 * the focus leaving the tree also closes it. The window's top comes from DropDownTop, given the
 * button's screen rectangle, the window's height and the screen's bottom edge. m_dropVisible holds
 * the state and changes only through ShowDrop.
 */
#include "winkit/ui/ToolButton2.h"

#include "winkit/PickList.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qs::winkit {

TToolButton2::TToolButton2(QWidget* parent) : QToolButton(parent)
{
    // A small window of one tree, over the others, without a frame of its own.
    m_dropForm =
        std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    m_dropForm->resize(200, 250);
    auto* layout = new QVBoxLayout(m_dropForm.get());  // owned by the form
    layout->setContentsMargins(0, 0, 0, 0);
    m_tree = std::make_unique<TTreeview>(m_dropForm.get());
    m_tree->GetHandle()->setObjectName(QStringLiteral("TreeView"));
    layout->addWidget(m_tree->GetHandle());

    // OnTreeSelect can keep the window open by clearing allow; carryOn is always cleared, so the
    // tree's own double-click handling stops.
    m_tree->OnItemDblClick = [this](QTreeWidgetItem* item, bool& carryOn) {
        bool allow = true;
        if (OnTreeSelect) OnTreeSelect(*this, item, allow);
        carryOn = false;
        if (allow) CloseDrop();
    };
    m_tree->OnKeyDown = [this](int key, bool& allow) {
        // Keys reach the tree normally while the window is hidden.
        if (!m_dropVisible) return;
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
            allow = false;
            CloseDrop();
        }
    };
    m_tree->OnKillFocus = [this](TWindow&, QWidget* focused) {
        // Focus moving anywhere but the tree closes the window.
        if (m_dropVisible && focused != m_tree->GetHandle()) CloseDrop();
    };
}

TToolButton2::~TToolButton2()
{
    // The tree goes first, since its widget sits in the form's layout.
    m_tree.reset();
    m_dropForm.reset();
}

void TToolButton2::ShowDrop(int x, int y, bool visible)
{
    m_dropForm->move(x, y);
    m_dropForm->setVisible(visible);
    m_dropVisible = visible;
}

void TToolButton2::ToggleDrop()
{
    if (m_dropVisible) {
        ShowDrop(m_dropForm->x(), m_dropForm->y(), false);
        return;
    }
    const QPoint top = mapToGlobal(QPoint(0, 0));
    const ui::TRect anchor{top.x(), top.y(), top.x() + width(), top.y() + height()};
    const QScreen* screen = this->screen();
    // Without a screen, the bottom is set so that the window fits exactly below the button.
    const int screenBottom = screen ? screen->geometry().bottom() + 1 : anchor.Bottom + m_dropForm->height();
    ShowDrop(anchor.Left, DropDownTop(anchor, m_dropForm->height(), screenBottom), true);
    m_dropForm->activateWindow();
    m_tree->SetFocus();
}

void TToolButton2::CloseDrop()
{
    ShowDrop(m_dropForm->x(), m_dropForm->y(), false);
    // The focus goes back to the window of the tool bar, and the button pops up.
    if (QWidget* bar = parentWidget()) {
        // Focus goes to the tool bar's parent, not to the bar itself.
        if (QWidget* owner = bar->parentWidget()) owner->setFocus();
    }
    setDown(false);
}

void TToolButton2::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QToolButton::mousePressEvent(event);
        return;
    }
    // A left press never reaches QToolButton, so the button is not pressed by its own handling;
    // CloseDrop clears any down state.
    ToggleDrop();
}

void TToolButton2::mouseReleaseEvent(QMouseEvent* event)
{
    // The left release is swallowed as well, so no clicked signal fires.
    if (event->button() != Qt::LeftButton) QToolButton::mouseReleaseEvent(event);
}

void TToolButton2::AttachToToolBar(QToolBar& toolBar) { toolBar.addWidget(this); }

}  // namespace qs::winkit
