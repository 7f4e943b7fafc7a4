/*
 * Implements a cell editor with a button that either drops a pick list or acts as an ellipsis
 * button. The list is a parentless tool window that never takes focus: the editor keeps the focus
 * and passes it keys through Key, where arrows move the row and printable text feeds a timed
 * type-ahead search. The editor makes the list on first use, refills it from OnGetListItems on
 * every drop, selects the current value, and places it below or above itself. Accepting, by Enter,
 * Alt+arrow or a mouse release over an item, goes through CloseUp(true), which reports to
 * OnListAccept unless OnCanModify refuses; losing focus, hiding or moving closes it without
 * accepting.
 */
#include "winkit/ui/InplaceEditList.h"

#include "platform/ui/qt/QtCanvas.h"
#include "platform/ui/qt/QtText.h"
#include "winkit/Texts.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QStyledItemDelegate>

#include <algorithm>

namespace qs::winkit {

void DrawSwatch(QPainter& painter, const QRect& rect, ui::TColor color)
{
    // An empty rect draws nothing; the outline is pulled in by one pixel so the frame stays inside
    // the rect.
    if (rect.width() <= 0 || rect.height() <= 0) return;
    painter.save();
    painter.setPen(ui::ToQColor(SwatchFrameColor(color)));
    painter.setBrush(ui::ToQColor(color));
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    painter.restore();
}

// --- the pick list ---

class TPopupListbox::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(TPopupListbox& list) : QStyledItemDelegate(&list), m_list(list) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Each row starts at the list's item height and OnMeasureItem may change it, which works
        // because uniform item sizes are off.
        int height = m_list.m_itemHeight;
        if (m_list.OnMeasureItem) m_list.OnMeasureItem(index.row(), height);
        return {option.rect.width(), height};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        const QRect r = option.rect;
        painter->save();
        // The background is painted first; OnDrawItem runs after restore, so it gets the painter
        // unchanged and draws over the item.
        painter->fillRect(r, selected ? option.palette.highlight() : QBrush(Qt::white));
        if (!m_list.OwnerDraw) PaintItem(*painter, option, index.data().toString(), selected);
        painter->restore();
        if (m_list.OnDrawItem) m_list.OnDrawItem(*painter, index.row(), r, selected);
    }

private:
    // A colour list draws swatches (and "..." as the custom-colour item), others their texts.
    void PaintItem(QPainter& painter, const QStyleOptionViewItem& option, const QString& text, bool selected) const
    {
        const QRect r = option.rect;
        // In a colour list each item's text is read as a colour; only the custom-colour item is
        // drawn as text.
        if (m_list.ColorItems && text != QLatin1String(kCustomColorItem)) {
            DrawSwatch(painter, r.adjusted(2, 2, -2, -2), ColorOfText(ui::ToUtf8(text)));
            return;
        }
        // The custom-colour item shows its caption instead of its own text.
        const QString shown = m_list.ColorItems ? ui::ToQString(kCustomColorCaption) : text;
        painter.setPen(selected ? option.palette.color(QPalette::HighlightedText) : QColor(Qt::black));
        painter.drawText(r.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
    }

    TPopupListbox& m_list;
};

TPopupListbox::TPopupListbox(QWidget* editor) : QListWidget(nullptr)
{
    // A bordered window over the others that never takes the activation or the focus.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::Box);
    setLineWidth(1);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformItemSizes(false);
    setItemDelegate(new Delegate(*this));
    // DropDown sets the palette and font again on every drop.
    setFont(editor->font());
    // The clock times the gaps between typed characters for the search.
    m_clock.start();
}

void TPopupListbox::SetItems(const std::vector<std::string>& items)
{
    clear();
    for (const std::string& item : items) addItem(ui::ToQString(item));
}

std::vector<std::string> TPopupListbox::Items() const
{
    std::vector<std::string> items;
    for (int i = 0; i < count(); ++i) items.push_back(ui::ToUtf8(item(i)->text()));
    return items;
}

int TPopupListbox::WidestItem() const
{
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, fontMetrics().horizontalAdvance(item(i)->text()) + 4);
    return widest + 2 * frameWidth();
}

int TPopupListbox::ItemAtGlobal(const QPoint& globalPos) const
{
    const QPoint at = viewport()->mapFromGlobal(globalPos);
    // A point outside the viewport gives -1 even when indexAt would still find a row.
    if (!viewport()->rect().contains(at)) return -1;
    const QModelIndex index = indexAt(at);
    return index.isValid() ? index.row() : -1;
}

void TPopupListbox::Key(QKeyEvent& event)
{
    switch (event.key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Escape: m_search.Reset(); return;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End: {
        int row = currentRow();
        // A page is the rows that fit in the viewport, at least one: 160 pixels at 16 per row
        // gives 10.
        const int page = std::max(1, viewport()->height() / std::max(1, m_itemHeight));
        switch (event.key()) {
        case Qt::Key_Up: row = std::max(0, row - 1); break;
        // With nothing current (row -1) Down goes to row 0; an empty list bounds at -1, and the
        // count check below skips it.
        case Qt::Key_Down: row = std::min(count() - 1, row + 1); break;
        case Qt::Key_PageUp: row = std::max(0, row - page); break;
        case Qt::Key_PageDown: row = std::min(count() - 1, row + page); break;
        case Qt::Key_Home: row = 0; break;
        default: row = count() - 1; break;
        }
        if (count() > 0) setCurrentRow(row);
        return;
    }
    default: break;
    }
    const QString typed = event.text();
    // Control characters are ignored for the search.
    if (typed.isEmpty() || typed.at(0).unicode() < 32) return;
    // The search joins the typed text with earlier keys by elapsed time and jumps to the first
    // item starting with it.
    const int found = FindItemByPrefix(Items(), m_search.Type(ui::ToUtf8(typed), m_clock.elapsed()));
    if (found >= 0) setCurrentRow(found);
}

void TPopupListbox::mouseReleaseEvent(QMouseEvent* event)
{
    // The base handles the release first; then the row under the mouse is selected so the callback
    // accepts it.
    QListWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton) return;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid()) setCurrentRow(index.row());
    if (m_onReleased) m_onReleased();
}

// --- the editor ---

TInplaceEditList::TInplaceEditList(QWidget* parent) : TButtonEdit(parent) {}

// The list is made without a parent, so the editor deletes it itself.
TInplaceEditList::~TInplaceEditList() { delete m_list; }

void TInplaceEditList::SetEditStyle(TEditStyle style)
{
    if (style == m_style) return;
    // An open list is closed without accepting before the style changes.
    if (ListVisible()) CloseUp(false);
    m_style = style;
    UpdateButton();
}

TPopupListbox& TInplaceEditList::MakeList()
{
    if (!m_list) {
        m_list = new TPopupListbox(this);
        // A release inside the list accepts the item under the mouse.
        m_list->m_onReleased = [this] { CloseUp(true); };
        // OnListCreated runs once, when the list is first made.
        if (OnListCreated) OnListCreated(*m_list);
    }
    return *m_list;
}

bool TInplaceEditList::ListVisible() const { return m_list && m_list->isVisible(); }

void TInplaceEditList::DropDown()
{
    if (m_style != TEditStyle::PickList || ListVisible()) return;
    TPopupListbox& list = MakeList();
    std::vector<std::string> items;
    // Without OnGetListItems the list drops empty.
    if (OnGetListItems) OnGetListItems(items);
    list.SetItems(items);
    list.SetItemHeight(ListItemHeight);
    list.setPalette(palette());
    list.setFont(font());
    list.m_search.Reset();
    const int height = PickListHeight(list.count(), DropDownCount, ListItemHeight, ListFrame);
    int width = this->width();
    if (ListFitsItems) {
        // The scroll bar width is added only when more items exist than DropDownCount rows and
        // DropDownCount is positive.
        const int scroll = list.count() > DropDownCount && DropDownCount > 0
                               ? style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this)
                               : 0;
        width = std::max(width, list.WidestItem() + scroll);
    }
    // The row matching OnListValue, or the edit text, is selected; no match clears the selection.
    const int selected = FindItem(items, OnListValue ? OnListValue() : ui::ToUtf8(text()));
    list.setCurrentRow(selected);
    if (selected < 0) list.clearSelection();
    const QPoint topLeft = mapToGlobal(QPoint(0, 0));
    const ui::TRect anchor{topLeft.x(), topLeft.y(), topLeft.x() + this->width(), topLeft.y() + this->height()};
    const QScreen* screen = this->screen();
    // Without a screen the bottom is set just low enough for the list to fit below.
    const int bottom = screen ? screen->geometry().bottom() + 1 : anchor.Bottom + height;
    list.setGeometry(topLeft.x(), DropDownTop(anchor, height, bottom), width, height);
    list.show();
    update();
}

void TInplaceEditList::CloseUp(bool accept)
{
    if (!ListVisible()) return;
    // The list closes before the checks, so a refused accept still closes it.
    m_list->hide();
    update();
    if (!accept) return;
    const int index = m_list->currentRow();
    // Only a row that is current and selected is accepted.
    if (index < 0 || !m_list->item(index)->isSelected()) return;
    if (OnCanModify && !OnCanModify()) return;
    if (OnListAccept) OnListAccept(index, ui::ToUtf8(m_list->item(index)->text()));
}

void TInplaceEditList::PaintButton(QPainter& painter, const QRect& rect, bool pressed)
{
    QStyleOptionButton option;
    option.initFrom(this);
    option.rect = rect;
    option.state |= pressed ? QStyle::State_Sunken : QStyle::State_Raised;
    if (m_style == TEditStyle::PickList) {
        // A combo arrow, flat and pushed while pressed, inactive without a list.
        if (!pressed)
            style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &painter, this);
        else
            painter.fillRect(rect, palette().button());
        QStyleOption arrow = option;
        arrow.rect = rect.adjusted(3, 3, -3, -3);
        // Without OnGetListItems the arrow is drawn disabled.
        if (!OnGetListItems) arrow.state &= ~QStyle::State_Enabled;
        style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &painter, this);
        return;
    }
    style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &painter, this);
    // Three black squares in the middle, two sides apart, one pixel right and down while pressed.
    const int side = std::max(1, rect.width() / 8);
    const int shift = pressed ? 1 : 0;
    const int x = rect.center().x() - side / 2 - 2 * side + shift;
    const int y = rect.center().y() - side / 2 + shift;
    for (int i = 0; i < 3; ++i) painter.fillRect(x + i * 2 * side, y, side, side, Qt::black);
}

void TInplaceEditList::ButtonDown()
{
    // An ellipsis button does nothing on press; its click is reported in TrackEnd.
    if (m_style != TEditStyle::PickList) return;
    if (ListVisible())
        CloseUp(false);
    else
        DropDown();
}

void TInplaceEditList::TrackMove(const QPoint& globalPos)
{
    // Dragging into the open list chooses the item under the mouse, taken on release.
    if (!ListVisible()) return;
    const int index = m_list->ItemAtGlobal(globalPos);
    if (index >= 0) m_list->setCurrentRow(index);
}

void TInplaceEditList::TrackEnd(const QPoint& globalPos, bool clicked)
{
    if (ListVisible()) {
        // A release over a list item accepts it; a release elsewhere leaves the list open.
        if (m_list->ItemAtGlobal(globalPos) >= 0) CloseUp(true);
        return;
    }
    if (clicked && m_style == TEditStyle::Ellipsis && OnButtonClick) OnButtonClick();
}

void TInplaceEditList::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (m_style == TEditStyle::PickList) {
        // Alt+Up or Alt+Down toggles the list; closing this way accepts the current row.
        if ((key == Qt::Key_Up || key == Qt::Key_Down) && (mods & Qt::AltModifier)) {
            if (ListVisible())
                CloseUp(true);
            else
                DropDown();
            return;
        }
        if (ListVisible()) {
            if (enter || key == Qt::Key_Escape) {
                // Escape reaches the list first to clear the search, then the list closes without
                // accepting.
                if (key == Qt::Key_Escape) m_list->Key(*event);
                CloseUp(enter);
            } else {
                // All other keys move within the open list while the edit keeps the focus.
                m_list->Key(*event);
            }
            return;
        }
    }
    if (enter) {
        // Ctrl+Enter in an ellipsis editor acts as a button click.
        if (m_style == TEditStyle::Ellipsis && (mods & Qt::ControlModifier)) {
            if (OnButtonClick) OnButtonClick();
        } else if (OnEnter) {
            OnEnter();
        }
        return;
    }
    if (key == Qt::Key_Escape) {
        if (OnEscape) OnEscape();
        return;
    }
    // OnGridKey may take the key, ending all further handling.
    if (OnGridKey && OnGridKey(*event)) return;
    const QString typed = event->text();
    // CharFilter checks the first code point of printable text typed without Ctrl; a refused
    // character never reaches the edit.
    if (CharFilter && !typed.isEmpty() && typed.at(0).unicode() >= 32 && !(mods & Qt::ControlModifier) &&
        !CharFilter(typed.toUcs4().value(0)))
        return;
    TButtonEdit::keyPressEvent(event);
}

void TInplaceEditList::focusOutEvent(QFocusEvent* event)
{
    // Losing focus, hiding and moving close the list unaccepted, so it never stays open at the old
    // place.
    CloseUp(false);
    TButtonEdit::focusOutEvent(event);
}

void TInplaceEditList::hideEvent(QHideEvent* event)
{
    CloseUp(false);
    TButtonEdit::hideEvent(event);
}

void TInplaceEditList::moveEvent(QMoveEvent* event)
{
    CloseUp(false);
    TButtonEdit::moveEvent(event);
}

void TInplaceEditList::mouseDoubleClickEvent(QMouseEvent* event)
{
    TButtonEdit::mouseDoubleClickEvent(event);
    // Only a left double click outside the button area reaches OnDblClick.
    if (event->button() == Qt::LeftButton && !ButtonRect().contains(event->position().toPoint()) && OnDblClick)
        OnDblClick();
}

}  // namespace qs::winkit
