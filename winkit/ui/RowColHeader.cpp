/*
 * Draws and drives a row or column header strip. StripWidget forwards painting and mouse events to
 * its TRowColHeader, which keeps sizes, selection and highlight in m_strip and works in positions
 * along the strip's axis. A left press either starts selecting items, with the mouse grabbed until
 * release, or, on an item edge, starts resizing that item, showing a guide through OnGuide and
 * committing sizes on release. Scrolling shifts painted pixels by the offset that ItemRect adds to
 * each item start. State changes repaint only the affected item rectangles through
 * InvalidateItems.
 */
#include "winkit/ui/RowColHeader.h"

#include "platform/ui/qt/QtText.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QWidget>

#include <algorithm>

namespace qs::winkit {

class TRowColHeader::StripWidget : public QWidget {
public:
    StripWidget(QWidget* parent, TRowColHeader& owner) : QWidget(parent), m_owner(owner)
    {
        // Tracking makes MouseMove run without a button held, so it can set the sizing cursor over
        // edges.
        setMouseTracking(true);
        // PaintStrip fills the whole exposed area itself, so Qt need not clear it first.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        m_owner.PaintStrip(painter, event->rect());
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        const QPoint p = e->position().toPoint();
        if (e->button() == Qt::LeftButton)
            m_owner.MouseDown(p.x(), p.y(), e->modifiers() & Qt::ShiftModifier);
        else if (e->button() == Qt::RightButton)
            m_owner.RightDown(p.x(), p.y());
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        const QPoint p = e->position().toPoint();
        // Passes whether the left button is held, which MouseMove needs to tell a drag from
        // hovering.
        m_owner.MouseMove(p.x(), p.y(), e->buttons() & Qt::LeftButton);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        const QPoint p = e->position().toPoint();
        if (e->button() == Qt::LeftButton) m_owner.MouseUp(p.x(), p.y());
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        const QPoint p = e->position().toPoint();
        if (e->button() == Qt::LeftButton) m_owner.DoubleClick(p.x(), p.y());
    }

private:
    TRowColHeader& m_owner;
};

TRowColHeader::TRowColHeader(QWidget* parent, bool horizontal)
    : Color(QApplication::palette().color(QPalette::Button)), m_horizontal(horizontal)
{
    CreateHandle(parent);
}

TRowColHeader::~TRowColHeader() { SetCount(0); }

QWidget* TRowColHeader::CreateWnd(QWidget* parent)
{
    auto* widget = new StripWidget(parent, *this);
    widget->resize(100, 20);
    return widget;
}

// Items are numbered from 1: index 0 is captioned "1".
std::string TRowColHeader::GetCaption(int index) const { return std::to_string(index + 1); }

void TRowColHeader::SetCount(int count)
{
    m_strip.SetCount(count);
    Invalidate();
}

void TRowColHeader::SetItemSize(int index, int size)
{
    m_strip.SetItemSize(index, size);
    Invalidate();
}

void TRowColHeader::SetOrigin(int origin)
{
    m_strip.Origin = origin;
    Invalidate();
}

void TRowColHeader::SetScrollPos(int pos)
{
    if (pos == m_scrollPos) return;
    const int delta = pos - m_scrollPos;
    m_scrollPos = pos;
    // The painted pixels are shifted by the change rather than repainted: going from 0 to -20
    // moves the content 20 pixels back along the axis, and Qt repaints only the uncovered part.
    if (QWidget* w = GetHandle()) w->scroll(m_horizontal ? delta : 0, m_horizontal ? 0 : delta);
}

void TRowColHeader::SetHighlight(int start, int count)
{
    THeaderStrip& s = m_strip;
    if (start == s.HighlightStart && count == s.HighlightCount) return;
    // The old span and the new span are both repainted; start 3 with count 2 covers items 3 and 4.
    // A count of zero or less clears the highlight to start -1.
    if (s.HighlightCount > 0) InvalidateItems(s.HighlightStart, s.HighlightStart + s.HighlightCount - 1);
    s.HighlightStart = count > 0 ? start : -1;
    s.HighlightCount = std::max(count, 0);
    if (s.HighlightCount > 0) InvalidateItems(s.HighlightStart, s.HighlightStart + s.HighlightCount - 1);
}

void TRowColHeader::SetSelection(int anchor, int end)
{
    THeaderStrip& s = m_strip;
    // Both spans are repainted either way, but OnSelChange fires only on an actual change. An
    // anchor below 0 means no selection.
    const bool changed = anchor != s.SelAnchor || end != s.SelEnd;
    if (s.SelAnchor >= 0) InvalidateItems(std::min(s.SelAnchor, s.SelEnd), std::max(s.SelAnchor, s.SelEnd));
    s.SelAnchor = anchor;
    s.SelEnd = end;
    if (s.SelAnchor >= 0) InvalidateItems(std::min(s.SelAnchor, s.SelEnd), std::max(s.SelAnchor, s.SelEnd));
    if (changed && OnSelChange) OnSelChange(*this, m_horizontal);
}

QRect TRowColHeader::ItemRect(int index) const
{
    // Item rectangles span the strip's whole cross size, with the scroll offset added to the
    // item's start.
    const int start = m_strip.ItemStart(index) + m_scrollPos;
    const int size = m_strip.GetItemSize(index);
    if (m_horizontal) return QRect(start, 0, size, ClientHeight());
    return QRect(0, start, ClientWidth(), size);
}

void TRowColHeader::InvalidateItems(int first, int last)
{
    QWidget* w = GetHandle();
    if (!w || first < 0) return;
    // Items past the count are skipped, and a negative first item repaints nothing.
    for (int i = first; i <= last && i < ItemCount(); ++i) w->update(ItemRect(i));
}

void TRowColHeader::Guide(int pos)
{
    m_guidePos = pos;
    if (!OnGuide || !GetHandle()) return;
    if (pos < 0) {
        OnGuide(*this, -1);
        return;
    }
    // The guide position is turned into a screen coordinate along the axis, so the owner can draw
    // the guide line over another widget; -1 tells it to remove the guide.
    const QPoint local = m_horizontal ? QPoint(pos + m_scrollPos, 0) : QPoint(0, pos + m_scrollPos);
    const QPoint global = GetHandle()->mapToGlobal(local);
    OnGuide(*this, m_horizontal ? global.x() : global.y());
}

void TRowColHeader::MouseDown(int x, int y, bool shift)
{
    if (OnNotify) OnNotify(*this, "mousedown", "pos=" + std::to_string(x) + "." + std::to_string(y));
    m_guidePos = -1;
    m_doubleClickItem = -1;
    // Edges are tested before items, so a press on an item boundary resizes rather than selects.
    m_downPos = Along(x, y);
    m_sizingItem = m_strip.EdgeAt(m_downPos);
    if (m_sizingItem < 0) {
        const int item = m_strip.ItemAt(m_downPos);
        if (item != -1) {
            if (QWidget* w = GetHandle()) w->grabMouse();
            m_dragging = m_selecting = true;
            m_lastMovePos = -1;
            SetHighlight(-1, 0);
        }
        // Shift extends from the existing anchor. Otherwise the pressed item becomes both anchor
        // and end, and a press past the last item clears the selection with -1.
        if (shift && m_strip.SelAnchor >= 0 && item != -1)
            SetSelection(m_strip.SelAnchor, item);
        else
            SetSelection(item, item);
        return;
    }
    if (QWidget* w = GetHandle()) {
        w->setCursor(m_horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor);
        w->grabMouse();
    }
    m_dragging = true;
    m_selecting = false;
}

void TRowColHeader::MouseMove(int x, int y, bool buttonHeld)
{
    const int pos = Along(x, y);
    QWidget* w = GetHandle();
    // Without a drag, or once the button is no longer held, a move only updates the cursor.
    if (!m_dragging || !buttonHeld) {
        if (w) {
            if (m_strip.EdgeAt(pos) != -1)
                w->setCursor(m_horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor);
            else
                w->unsetCursor();
        }
        return;
    }
    if (m_selecting) {
        // Asks the owner to scroll when the pointer moves toward an end and is within 5 pixels of
        // it: in a 200-pixel-wide strip, x 197 while moving forward leaves 3 pixels and sends
        // "right".
        if (m_lastMovePos != -1 && OnNotify) {
            const int client = m_horizontal ? x : y;
            const int toFar = m_horizontal ? ClientWidth() - x : ClientHeight() - y;
            if (pos < m_lastMovePos && client < 5)
                OnNotify(*this, "scroll", m_horizontal ? "left" : "top");
            else if (pos >= m_lastMovePos && toFar < 5)
                OnNotify(*this, "scroll", m_horizontal ? "right" : "bottom");
        }
        m_lastMovePos = pos;
        const int item = m_strip.ItemAt(pos);
        // Only the end moves during a drag selection; the anchor stays, and positions outside any
        // item keep the last end.
        if (item == -1 || item == m_strip.SelEnd) return;
        const int old = m_strip.SelEnd;
        m_strip.SelEnd = item;
        InvalidateItems(std::min(old, item), std::max(old, item));
        if (OnSelChange) OnSelChange(*this, m_horizontal);
        return;
    }
    int step = 1;
    // The owner may change the sizing step, which stays 1 if unset; DragSizing returns the snapped
    // edge position used for the guide.
    if (OnGetSizeStep) OnGetSizeStep(*this, step);
    const int snapped = m_strip.DragSizing(m_sizingItem, m_downPos, pos, step);
    Invalidate();
    Guide(snapped);
}

void TRowColHeader::MouseUp(int x, int y)
{
    const int pos = Along(x, y);
    if (m_dragging) {
        if (QWidget* w = GetHandle()) {
            w->releaseMouse();
            w->unsetCursor();
        }
        if (m_selecting) {
            m_selecting = false;
        } else {
            if (m_guidePos >= 0) Guide(-1);
            // Sizes are committed and OnSized fires only when the release is away from the press;
            // a release at the press position commits nothing.
            if (pos != m_downPos) {
                m_strip.CommitSizes();
                Sized();
            }
        }
    } else if (m_doubleClickItem >= 0) {
        const int to = m_strip.ItemAt(pos);
        if (to >= 0) Moved(m_doubleClickItem, to);
    }
    m_doubleClickItem = -1;
    m_dragging = false;
}

void TRowColHeader::DoubleClick(int x, int y)
{
    m_guidePos = -1;
    m_downPos = Along(x, y);
    // The item is recorded for MouseUp. OnItemDblClick is called only for a double click on an
    // edge, with the edge's index.
    m_doubleClickItem = m_strip.ItemAt(m_downPos);
    const int edge = m_strip.EdgeAt(m_downPos);
    if (edge >= 0 && edge < ItemCount() && OnItemDblClick) OnItemDblClick(*this, edge);
}

void TRowColHeader::RightDown(int x, int y)
{
    if (OnNotify) OnNotify(*this, "mousedown", "pos=" + std::to_string(x) + "." + std::to_string(y));
    m_guidePos = -1;
    m_downPos = Along(x, y);
    m_sizingItem = m_strip.EdgeAt(m_downPos);
    // A right press on an edge does nothing more.
    if (m_sizingItem != -1) return;
    const int item = m_strip.ItemAt(m_downPos);
    // A right click on an item already selected keeps the selection; any other item becomes the
    // only selection, and empty space clears it.
    if (!m_strip.IsItemSelected(item) || item < 0) {
        if (item != -1) SetHighlight(-1, 0);
        SetSelection(item, item);
    }
    if (OnRightClick) OnRightClick(*this, x, y);
}

void TRowColHeader::Sized()
{
    if (OnSized) OnSized(*this, m_horizontal);
}

void TRowColHeader::Moved(int fromIndex, int toIndex)
{
    if (OnMoved) OnMoved(*this, fromIndex, toIndex);
}

void TRowColHeader::PaintStrip(QPainter& painter, const QRect& clip)
{
    // The exposed area is filled with Color first, as the widget paints opaquely.
    painter.fillRect(clip, Color);
    const QPalette palette = QApplication::palette();
    QFont font(ui::ToQString(FontName));
    font.setPointSize(FontSize);
    for (int i = 0; i < ItemCount(); ++i) {
        const QRect r = ItemRect(i);
        if (r.isEmpty() || !r.intersects(clip)) continue;
        const bool highlighted = m_strip.IsHighlighted(i);
        QRect fill = r;
        // The fill skips 2 pixels on the leading side, leaving that edge's light line visible.
        if (m_horizontal)
            fill.setLeft(fill.left() + 2);
        else
            fill.setTop(fill.top() + 2);
        if (highlighted && HighlightColor.isValid())
            painter.fillRect(fill, HighlightColor);
        else if (m_strip.IsItemSelected(i) && SelectionColor.isValid())
            painter.fillRect(fill, SelectionColor);
        // Raised edges: dark bottom-right, light on the leading side.
        QRect edge = r.adjusted(0, 0, -1, -1);
        // Highlighted items get a second frame one pixel inside the first, giving a thicker raised
        // edge.
        const int frames = highlighted ? 2 : 1;
        for (int f = 0; f < frames; ++f) {
            painter.setPen(palette.color(QPalette::Dark));
            painter.drawLine(edge.bottomLeft(), edge.bottomRight());
            painter.drawLine(edge.topRight(), edge.bottomRight());
            painter.setPen(palette.color(QPalette::Light));
            if (m_horizontal)
                painter.drawLine(edge.topLeft(), edge.bottomLeft());
            else
                painter.drawLine(edge.topLeft(), edge.topRight());
            edge.adjust(m_horizontal ? 1 : 0, m_horizontal ? 0 : 1, -1, -1);
        }
        QFont itemFont = font;
        // Items whose next item is hidden get a bold italic caption as a marker.
        const bool marked = m_strip.NextIsHidden(i);
        itemFont.setBold(marked);
        itemFont.setItalic(marked);
        painter.setFont(itemFont);
        painter.setPen(FontColor);
        painter.drawText(edge, Qt::AlignCenter | Qt::TextSingleLine, ui::ToQString(GetCaption(i)));
        // Selected items are inverted last with an XOR of white, which flips both background and
        // caption colours inside a 1-pixel margin.
        if (m_strip.IsItemSelected(i)) {
            painter.save();
            painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            painter.fillRect(r.adjusted(1, 1, -1, -1), Qt::white);
            painter.restore();
        }
    }
}

}  // namespace qs::winkit
