/*
 * Implements the button edit. The button's rectangle comes from the style's scroll-bar width, and
 * text margins keep the text out of it. Two flags drive the mouse: m_tracking is set from a left
 * press on the button until the left release, and m_pressed is the pressed look, which follows the
 * mouse during tracking. Descendants hook in through ButtonDown, TrackMove and TrackEnd, in that
 * order per press. A free helper cuts a text at its first line break.
 */
#include "winkit/ui/ButtonEdit.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QStyle>

namespace qs::winkit {

TButtonEdit::TButtonEdit(QWidget* parent) : QLineEdit(parent) { setMouseTracking(true); }

QRect TButtonEdit::ButtonRect() const
{
    if (!HasButton()) return {};
    const QRect client = rect();
    const int width = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    if (layoutDirection() == Qt::RightToLeft) return {client.left(), client.top(), width, client.height()};
    // client.right() is inclusive, so right() + 1 - width puts the button's last column on the
    // edge: a 100-pixel edit with a 17-pixel extent gets a button over columns 83 to 99.
    return {client.right() + 1 - width, client.top(), width, client.height()};
}

void TButtonEdit::UpdateButton()
{
    // Two pixels beyond the button keep the text from touching it; without a button the margin
    // returns to zero, so calling this after HasButton changes restores the full text width.
    const int room = HasButton() ? ButtonRect().width() + 2 : 0;
    if (layoutDirection() == Qt::RightToLeft)
        setTextMargins(room, 0, 0, 0);
    else
        setTextMargins(0, 0, room, 0);
    update();
}

void TButtonEdit::paintEvent(QPaintEvent* event)
{
    QLineEdit::paintEvent(event);
    if (!HasButton()) return;
    QPainter painter(this);
    PaintButton(painter, ButtonRect(), m_pressed);
}

void TButtonEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    UpdateButton();
}

void TButtonEdit::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::StyleChange)
        UpdateButton();
}

void TButtonEdit::SetPressed(bool pressed)
{
    // Repaints only the button, and only on a real change, so moves that stay inside or outside
    // the button draw nothing.
    if (pressed == m_pressed) return;
    m_pressed = pressed;
    update(ButtonRect());
}

void TButtonEdit::mousePressEvent(QMouseEvent* event)
{
    // Other mouse buttons, and presses outside the button, keep the normal line-edit behaviour
    // (caret and selection).
    if (event->button() != Qt::LeftButton || !ButtonRect().contains(event->position().toPoint())) {
        QLineEdit::mousePressEvent(event);
        return;
    }
    // ButtonDown runs before tracking starts and before the pressed look, so IsTracking is still
    // false inside it.
    ButtonDown();
    m_tracking = true;
    SetPressed(CanPress());
}

void TButtonEdit::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    // The arrow also stays while tracking, even after the mouse has left the button.
    setCursor(ButtonRect().contains(at) || m_tracking ? Qt::ArrowCursor : Qt::IBeamCursor);
    if (!m_tracking) {
        QLineEdit::mouseMoveEvent(event);
        return;
    }
    SetPressed(CanPress() && ButtonRect().contains(at));
    TrackMove(event->globalPosition().toPoint());
}

void TButtonEdit::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_tracking) {
        QLineEdit::mouseReleaseEvent(event);
        return;
    }
    // Other buttons released during tracking are swallowed, and tracking goes on.
    if (event->button() != Qt::LeftButton) return;
    // Read before SetPressed(false) clears it: true only when the release came over the button
    // while CanPress allowed the pressed look.
    const bool clicked = m_pressed;
    m_tracking = false;
    SetPressed(false);
    TrackEnd(event->globalPosition().toPoint(), clicked);
}

void TButtonEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && ButtonRect().contains(event->position().toPoint())) {
        // Reuses the press path, so tracking starts again; when PressOnDoubleClick is false the
        // event is consumed and the line edit never sees it.
        if (PressOnDoubleClick()) mousePressEvent(event);
        return;
    }
    QLineEdit::mouseDoubleClickEvent(event);
}

QString FirstLine(const QString& text)
{
    // Either CR or LF ends the line, so "a\r\nb" gives "a"; a text with no break comes back whole.
    const qsizetype end = text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    return end < 0 ? text : text.left(end);
}

}  // namespace qs::winkit
