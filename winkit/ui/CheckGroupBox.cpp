/*
 * Connects a Qt widget to a TCellCheckBox. Layout and painting go to the box and to
 * DrawCheckButtons through a QtCanvas; the widget itself keeps only the pressed index, the
 * background colour and the callbacks. A left press marks a button pressed, and the release clicks
 * it. Keys move the focus mark through MoveFocus, or leave through OnNavigate. When OnCanEdit
 * refuses, presses do nothing, releases go to OnForward in parent coordinates, and keys are
 * ignored so they reach the parent.
 */
#include "winkit/ui/CheckGroupBox.h"

#include "platform/ui/qt/QtCanvas.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace qs::winkit {

TCheckGroupBox::TCheckGroupBox(TCellCheckBox& box, QWidget* parent) : QWidget(parent), m_box(box)
{
    setFocusPolicy(Qt::StrongFocus);
}

void TCheckGroupBox::Relayout()
{
    // A 1x1 pixmap gives a painter outside paintEvent, so the buttons can be measured in the
    // widget's font without drawing anything.
    QPixmap scratch(1, 1);
    QPainter painter(&scratch);
    painter.setFont(font());
    ui::QtCanvas canvas(painter);
    m_box.Relayout(width(), height(), CanvasMeasure(canvas));
}

void TCheckGroupBox::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Relayout();
}

void TCheckGroupBox::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setFont(font());
    ui::QtCanvas canvas(painter);
    TCheckDrawState state;
    state.Radio = m_box.Group().RadioMode();
    // The focus mark shows only while the widget itself has keyboard focus.
    state.FocusIndex = hasFocus() ? m_box.Group().FocusIndex() : -1;
    // A box that cannot be edited is painted grey whatever SetColor was given.
    state.Color = CanEdit() ? m_color : 0xF0F0F0;
    DrawCheckButtons(canvas, m_box.Group().Buttons(), ui::TRect{0, 0, width(), height()}, state);
}

void TCheckGroupBox::SetColor(ui::TColor color)
{
    if (color == m_color) return;
    m_color = color;
    update();
}

void TCheckGroupBox::Click(int index)
{
    // With OnClick unset, the box toggles itself through ButtonClicked.
    if (OnClick)
        OnClick(index);
    else
        m_box.ButtonClicked(index);
    update();
}

void TCheckGroupBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !CanEdit()) return;
    const QPoint at = event->position().toPoint();
    // A press between buttons leaves m_pressed negative, so the release then clicks nothing.
    m_pressed = m_box.Group().ButtonAt({at.x(), at.y()});
    if (m_pressed >= 0) {
        m_box.Group().Buttons()[m_pressed].Pressed = true;
        update();
    }
}

void TCheckGroupBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    if (!CanEdit()) {
        if (OnForward) OnForward(mapToParent(event->position().toPoint()));
        return;
    }
    // Focus is taken before the click, so the arrow keys and Space act on this box afterwards.
    setFocus();
    // The pressed button is clicked wherever the mouse was released.
    if (m_pressed >= 0) {
        m_box.Group().Buttons()[m_pressed].Pressed = false;
        const int index = m_pressed;
        m_pressed = -1;
        Click(index);
    }
}

void TCheckGroupBox::keyPressEvent(QKeyEvent* event)
{
    if (!CanEdit()) {
        event->ignore();  // the sheet moves on with the arrows and says why nothing can be changed
        return;
    }
    TCheckGroup& group = m_box.Group();
    // Whether the layout has an explicit arrangement changes how MoveFocus steps between buttons.
    const bool arranged = !m_box.Layout().Arrangement.empty();
    const auto move = [&](TGroupKey key, const char* direction) {
        const int to = MoveFocus(group.Buttons(), arranged, group.FocusIndex(), key);
        // A negative target means the key left the box: the focus index stays and OnNavigate gets
        // the direction.
        if (to >= 0) {
            group.SetFocusIndex(to);
            update();
        } else if (OnNavigate) {
            OnNavigate(direction);
        }
    };
    switch (event->key()) {
    case Qt::Key_Return:
    // Enter passes an empty direction, which is the exit after the last button.
    case Qt::Key_Enter: move(TGroupKey::Enter, ""); break;
    case Qt::Key_Space:
        // Space clicks only when some button holds the focus index.
        if (group.FocusIndex() >= 0) Click(group.FocusIndex());
        break;
    case Qt::Key_Left: move(TGroupKey::Left, "left"); break;
    case Qt::Key_Up: move(TGroupKey::Up, "up"); break;
    case Qt::Key_Right: move(TGroupKey::Right, "right"); break;
    case Qt::Key_Down: move(TGroupKey::Down, "down"); break;
    default: QWidget::keyPressEvent(event);
    }
}

// Wheel events are accepted and dropped, so scrolling over the box does not reach the widget
// beneath.
void TCheckGroupBox::wheelEvent(QWheelEvent* event) { event->accept(); }

}  // namespace qs::winkit
