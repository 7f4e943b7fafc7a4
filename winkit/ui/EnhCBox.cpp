/*
 * Draws a QComboBox in a flat style when m_flat is set. The frame and the drop button are painted
 * by hand, and they show raised or sunken only when ShowsBorder says so; that answer depends on
 * hover (tracked through enter and leave events), focus and the two show flags, all passed to
 * FlatShowsBorder. m_buttonState holds the pressed look: showPopup or a mouse press sets it, and
 * hidePopup, a release with the list closed, or the mouse entering clears it. The drop-down list
 * is a private ListView that reads the box's horizontal extent to widen its scroll range. While
 * disabled, the box swaps its palette for the parent's window colour.
 */
#include "winkit/ui/EnhCBox.h"

#include <qdrawutil.h>
#include <QApplication>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>

namespace qs::winkit {

// The drop-down list, which can scroll sideways by the extent the box was given.
class TEnhComboBox::ListView : public QListView {
public:
    // Holds a reference to the box, which owns this view through setView, so the view never
    // outlives it.
    explicit ListView(TEnhComboBox& box) : m_box(box) {}

protected:
    void updateGeometries() override
    {
        QListView::updateGeometries();
        // The extent is read on every geometry pass, so the box only has to store it.
        const int extent = m_box.m_horizontalExtent;
        // With no extent (0), the scroll bar keeps the range the base class gave it.
        if (extent <= 0) return;
        // Example: extent 500 and viewport width 200 give range 300. Taking the larger of this and
        // the current maximum keeps the base range when the items are already wider.
        const int range = std::max(0, extent - viewport()->width());
        horizontalScrollBar()->setRange(0, std::max(horizontalScrollBar()->maximum(), range));
        // One page is one visible width, so a click in the track moves by a full view.
        horizontalScrollBar()->setPageStep(viewport()->width());
    }

private:
    TEnhComboBox& m_box;
};

TEnhComboBox::TEnhComboBox(QWidget* parent) : QComboBox(parent)
{
    // setView reparents the view, so Qt deletes it along with the combo box.
    setView(new ListView(*this));  // owned by the box
    view()->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setMouseTracking(true);
}

int TEnhComboBox::ButtonWidth() const
{
    // The scroll-bar width plus one pixel. This one value sizes the painted button, the right
    // margin of the label and the tooltip width check.
    return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this) + 1;
}

void TEnhComboBox::SetFlat(bool flat)
{
    // An unchanged value skips the repaint.
    if (flat == m_flat) return;
    m_flat = flat;
    update();
}

void TEnhComboBox::SetAlwaysShowBorder(bool show)
{
    if (show == m_alwaysShowBorder) return;
    m_alwaysShowBorder = show;
    update();
}

bool TEnhComboBox::ShowsBorder() const
{
    // The decision is made from a snapshot of the current state. ApplicationActive is true
    // whenever any window of the application is active.
    TFlatBorderState state;
    state.AlwaysShowBorder = m_alwaysShowBorder;
    state.ShowBorderWhenInactive = ShowBorderWhenInactive;
    state.MouseInControl = m_mouseIn;
    state.IsActiveControl = hasFocus();
    state.ApplicationActive = QApplication::activeWindow() != nullptr;
    return FlatShowsBorder(state);
}

void TEnhComboBox::SetDropDownWidth(int width)
{
    // An open list is closed first, which fires OnCloseUp.
    hidePopup();
    // A negative width is clamped to 0.
    m_dropDownWidth = std::max(0, width);
    view()->setMinimumWidth(m_dropDownWidth);
}

// The stored width is combined with the box's current width on every call.
int TEnhComboBox::DropDownWidth() const { return EffectiveDropDownWidth(m_dropDownWidth, width()); }

void TEnhComboBox::SetHorizontalExtent(int extent)
{
    hidePopup();
    m_horizontalExtent = std::max(0, extent);
    view()->updateGeometry();
}

int TEnhComboBox::GetItemTextSize(int index) const
{
    // An out-of-range index, including -1 in an empty box, answers 0.
    if (index < 0 || index >= count()) return 0;
    return fontMetrics().horizontalAdvance(itemText(index));
}

void TEnhComboBox::showPopup()
{
    // Only flat boxes track the pressed look. It stays set while the list is open.
    if (m_flat) m_buttonState |= kButtonPressed;
    QComboBox::showPopup();
}

void TEnhComboBox::hidePopup()
{
    // Visibility is read before the base class closes the list, so OnCloseUp fires only when a
    // list was really open, not when a setter calls this with the list already closed.
    const bool open = view()->isVisible();
    QComboBox::hidePopup();
    // The pressed look is cleared whether or not a list was open.
    m_buttonState = 0;
    update();
    if (open && OnCloseUp) OnCloseUp(*this);
}

QRect TEnhComboBox::ButtonArea() const
{
    // Example: width 100 and ButtonWidth 17 give x from 81 to 99. The inset of 2 on every side
    // then leaves x 83 to 97 and y 2 to height-3.
    return QRect(QPoint(width() - ButtonWidth() - 2, 0), QPoint(width() - 1, height() - 1)).adjusted(2, 2, -2, -2);
}

void TEnhComboBox::paintEvent(QPaintEvent* event)
{
    // A box that is not flat is drawn entirely by the native style.
    if (!m_flat) {
        QComboBox::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const QRect all = rect();
    const bool border = ShowsBorder();
    // The content, inside the frame and left of the button.
    painter.fillRect(all, palette().base());
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.frame = false;
    // The label's rect skips the 2-pixel frame and the button plus its 2-pixel gap.
    option.rect = all.adjusted(2, 2, -(ButtonWidth() + 2), -2);
    // An editable box shows its text in its line edit, so the label is drawn only when the box is
    // not editable.
    if (!isEditable()) {
        painter.save();
        painter.setClipRect(option.rect);
        style()->drawControl(QStyle::CE_ComboBoxLabel, &option, &painter, this);
        painter.restore();
    }
    // The frame: sunken while shown, else in the button face.
    if (border) {
        qDrawShadePanel(&painter, all, palette(), true, 1);
    } else {
        painter.setPen(palette().color(QPalette::Button));
        painter.drawRect(all.adjusted(0, 0, -1, -1));
    }
    painter.setPen(palette().color(QPalette::Button));
    // An inner ring in the button colour is always drawn between the outer frame and the content.
    painter.drawRect(all.adjusted(1, 1, -2, -2));
    // The button: raised or sunken with the border, flat without it.
    const QRect button = ButtonArea();
    const bool pressed = m_buttonState & kButtonPressed;
    if (border)
        qDrawShadePanel(&painter, button, palette(), pressed, 1, &palette().button());
    else
        painter.fillRect(button, palette().button());
    QStyleOption arrow;
    arrow.initFrom(this);
    // The arrow moves one pixel down and right while pressed, so it looks pushed in.
    arrow.rect = button.adjusted(3, 3, -3, -3).translated(pressed ? 1 : 0, pressed ? 1 : 0);
    style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &painter, this);
}

void TEnhComboBox::enterEvent(QEnterEvent* event)
{
    QComboBox::enterEvent(event);
    if (Tooltip) {
        // The hint is the current text only when ShowsItemHint finds it too wide. Otherwise the
        // tooltip is cleared, so an older hint never lingers.
        const bool wide = ShowsItemHint(GetItemTextSize(currentIndex()), width(), ButtonWidth());
        setToolTip(wide ? currentText() : QString());
    }
    m_mouseIn = true;
    // Entering clears any pressed look left over from a press that ended outside the box.
    m_buttonState = 0;
    update();
}

void TEnhComboBox::leaveEvent(QEvent* event)
{
    QComboBox::leaveEvent(event);
    m_mouseIn = false;
    update();
}

void TEnhComboBox::mousePressEvent(QMouseEvent* event)
{
    // A left press anywhere on a box that is not editable shows the button as pressed before the
    // base class opens the list.
    if (event->button() == Qt::LeftButton && !isEditable()) m_buttonState |= kButtonPressed;
    QComboBox::mousePressEvent(event);
}

void TEnhComboBox::mouseReleaseEvent(QMouseEvent* event)
{
    QComboBox::mouseReleaseEvent(event);
    // If the press opened the list, the pressed look stays until hidePopup.
    if (!view()->isVisible()) m_buttonState = 0;
    update();
}

void TEnhComboBox::focusInEvent(QFocusEvent* event)
{
    QComboBox::focusInEvent(event);
    // Focus feeds IsActiveControl in ShowsBorder. The repaint is skipped when
    // ShowBorderWhenInactive is set.
    if (!ShowBorderWhenInactive) update();
}

void TEnhComboBox::focusOutEvent(QFocusEvent* event)
{
    QComboBox::focusOutEvent(event);
    if (!ShowBorderWhenInactive) update();
}

void TEnhComboBox::keyPressEvent(QKeyEvent* event)
{
    // The extended interface opens the list with Down, not with F4.
    if (m_extendedUi && !(event->modifiers() & Qt::AltModifier)) {
        if (event->key() == Qt::Key_Down) {
            showPopup();
            return;
        }
        // F4 is swallowed so that it does not open the list.
        if (event->key() == Qt::Key_F4) return;
    }
    QComboBox::keyPressEvent(event);
}

void TEnhComboBox::changeEvent(QEvent* event)
{
    QComboBox::changeEvent(event);
    // Only changes to the enabled state of flat boxes are handled.
    if (event->type() != QEvent::EnabledChange || !m_flat) return;
    // m_savedColors makes sure the palette is saved once, so a second disable cannot overwrite the
    // saved palette with the borrowed colours.
    if (!isEnabled() && !m_savedColors) {
        m_savedPalette = palette();
        m_savedColors = true;
        // A box without a parent uses its own window colour.
        const QColor parentColor = parentWidget() ? parentWidget()->palette().color(QPalette::Window)
                                                  : palette().color(QPalette::Window);
        QPalette taken = palette();
        // All three colour groups are set, so the borrowed colour holds whichever group the style
        // paints with.
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            taken.setColor(group, QPalette::Base, parentColor);
            taken.setColor(group, QPalette::Button, parentColor);
        }
        setPalette(taken);
    } else if (isEnabled() && m_savedColors) {
        m_savedColors = false;
        // Re-enabling restores the palette exactly as it was saved.
        setPalette(m_savedPalette);
    }
}

}  // namespace qs::winkit
