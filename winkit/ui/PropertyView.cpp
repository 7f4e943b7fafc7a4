/*
 * Runs the property grid widget: a scroll area whose viewport paints one row per visible property
 * from m_rows and hosts a single in-place editor, which is moved over the current row's value
 * column. The editor's callbacks are wired in the constructor and write typed text straight into
 * the current row's Value. Commit passes that value through the owner's onValueChanged veto to
 * m_rows.CommitRow and then reloads the editor from the row. Geometry is worked out on each call
 * by counting visible rows from the top. After any change to the rows, the current row, the
 * caption width or the scroll, UpdateScroll, LoadEditor or PlaceEditor must follow before the
 * viewport repaints.
 */
#include "winkit/ui/PropertyView.h"

#include "platform/ui/qt/QtCanvas.h"
#include "platform/ui/qt/QtText.h"

#include <qdrawutil.h>
#include <QColorDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace qs::winkit {

namespace {

// Packs the channels into one integer with red in the low byte, then green, then blue: QColor(0,
// 0, 255) gives 0xFF0000 and QColor(255, 0, 0) gives 0xFF.
ui::TColor FromQColor(const QColor& color)
{
    return static_cast<ui::TColor>(color.red()) | static_cast<ui::TColor>(color.green()) << 8 |
           static_cast<ui::TColor>(color.blue()) << 16;
}

// The caption starts right of the expand box of its depth, boxes or not.
constexpr int kBoxSize = 9;
// Each depth level indents by 9 pixels. Depth 0 puts the 9-pixel box at x 2 to 10 and the caption
// at 14; depth 1 puts the box at 11 to 19 and the caption at 23, leaving a 3-pixel gap after the
// box either way.
int BoxLeft(int depth) { return 9 * depth + 2; }
int CaptionLeft(int depth) { return 9 * depth + 14; }

}  // namespace

TPropertyView::TPropertyView(QWidget* parent) : QAbstractScrollArea(parent)
{
    // Rows fill the viewport width and elide their text, so only vertical scrolling is offered;
    // the scroll bar counts pixels, not rows.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    // Tracking lets mouseMoveEvent switch to the split cursor over the column divider without a
    // button held.
    viewport()->setMouseTracking(true);
    viewport()->setBackgroundRole(QPalette::Button);
    viewport()->setAutoFillBackground(true);

    // One editor serves every row; LoadEditor sets it up for the current row's kind and
    // PlaceEditor moves it.
    m_editor = new TInplaceEditList(viewport());
    m_editor->hide();
    QPalette navy = m_editor->palette();
    // Navy editor text matches the navy value text that PaintRow draws, so a row looks the same
    // while edited.
    navy.setColor(QPalette::Text, QColor(0, 0, 0x80));
    m_editor->setPalette(navy);
    m_editor->setFrame(false);
    // Each user edit goes straight into the row's Value, not into Committed; m_loading skips the
    // write while LoadEditor fills the editor.
    QObject::connect(m_editor, &QLineEdit::textEdited, m_editor, [this](const QString& text) {
        if (m_row >= 0 && !m_loading) m_rows.Row(m_row).Value = ui::ToUtf8(text);
    });
    // Fills the pick list from the row's item list and then lets the owner change it; colour rows
    // get swatch items.
    m_editor->OnGetListItems = [this](std::vector<std::string>& items) {
        m_editor->List()->ColorItems = PropKindOf(m_rows.Row(m_row).Kind) == TPropKind::ColorEnum;
        items = SplitItemList(m_rows.Row(m_row).Items);
        if (OnGetValueList) OnGetValueList(*this, items);
    };
    m_editor->OnListValue = [this] { return CurValue(); };
    m_editor->OnListAccept = [this](int, const std::string& item) { AcceptListItem(item); };
    // Read-only rows refuse any change through the editor, and so does the state with no current
    // row.
    m_editor->OnCanModify = [this] {
        return m_row >= 0 && PropKindOf(m_rows.Row(m_row).Kind) != TPropKind::ReadOnly;
    };
    m_editor->OnButtonClick = [this] {
        if (m_row >= 0 && OnBtnNotify) OnBtnNotify(m_editor, m_rows.Row(m_row).Name);
    };
    m_editor->OnEnter = [this] { CommitValue(); };
    // Escape drops the uncommitted text by copying the last committed value back into Value and
    // the editor.
    m_editor->OnEscape = [this] {
        if (m_row < 0) return;
        m_rows.Row(m_row).Value = m_rows.Row(m_row).Committed;
        LoadEditor();
    };
    // Filters typed characters by the row's kind; with no current row every character passes.
    m_editor->CharFilter = [this](char32_t ch) {
        return m_row < 0 || AcceptsChar(PropKindOf(m_rows.Row(m_row).Kind), ch);
    };
    // Up and Down move the current row and are consumed; returning false leaves the key, including
    // any Alt combination, to the editor.
    m_editor->OnGridKey = [this](QKeyEvent& event) {
        if (event.modifiers() & Qt::AltModifier) return false;
        if (event.key() == Qt::Key_Up)
            Move(-1);
        else if (event.key() == Qt::Key_Down)
            Move(1);
        else
            return false;
        return true;
    };
    m_editor->OnDblClick = [this] {
        // Enum rows cycle through their items.
        if (m_row < 0) return;
        const TPropKind kind = PropKindOf(m_rows.Row(m_row).Kind);
        if (kind != TPropKind::Enum && kind != TPropKind::EnumList && kind != TPropKind::Boolean) return;
        const std::vector<std::string> items = SplitItemList(m_rows.Row(m_row).Items);
        // A negative index means no next item was found, and the value stays as it is.
        const int next = NextCycledItem(items, -1, CurValue());
        if (next >= 0) SetCurValue(items[static_cast<std::size_t>(next)]);
    };
    // Each pick list the editor creates forwards its owner-draw and measure calls to this grid's
    // callbacks, which may be unset.
    m_editor->OnListCreated = [this](TPopupListbox& list) {
        list.OnDrawItem = [this](QPainter& painter, int index, const QRect& rect, bool selected) {
            if (OnDrawPickListItem) OnDrawPickListItem(painter, index, rect, selected);
        };
        list.OnMeasureItem = [this](int index, int& height) {
            if (OnMeasurePickListItem) OnMeasurePickListItem(index, height);
        };
    };
}

TPropertyView::~TPropertyView() = default;

void TPropertyView::AddProperty(const std::string& caption, const std::string& name, const std::string& kind,
                                const std::string& value, const std::string& items, const std::string& extra)
{
    // The row store may throw for a duplicate name, before any state here has changed.
    m_rows.AddProperty(caption, name, kind, value, items, extra);
    // When there is no current row, the first visible row becomes current, so the editor appears
    // as soon as the first property is added.
    if (m_row < 0) {
        m_row = m_rows.NextVisibleRow(-1, 1);
        LoadEditor();
    }
    UpdateScroll();
    viewport()->update();
}

void TPropertyView::Clear()
{
    m_rows.Clear();
    m_row = -1;
    // Any open pick list is closed before the editor is hidden and the rows it listed are gone.
    m_editor->CloseUp(false);
    m_editor->hide();
    UpdateScroll();
    viewport()->update();
}

void TPropertyView::SetValue(std::string_view name, const std::string& value)
{
    m_rows.SetValue(name, value);
    // The editor is reloaded only when the named row is current; other rows show the new value on
    // the repaint.
    if (m_row >= 0 && m_row == IndexOfName(name)) LoadEditor();
    viewport()->update();
}

void TPropertyView::SetReadOnly(std::string_view name, bool readOnly)
{
    m_rows.SetReadOnly(name, readOnly);
    // Read-only state changes the editor's style and background, so the current row is reloaded to
    // match.
    if (m_row >= 0 && m_row == IndexOfName(name)) LoadEditor();
    viewport()->update();
}

void TPropertyView::SetOptions(std::string_view name, const std::string& options)
{
    m_rows.SetOptions(name, options);
    viewport()->update();
}

void TPropertyView::ToggleExpanded(int row)
{
    m_rows.ToggleExpanded(row);
    // The current row never stays hidden: its group takes its place.
    if (m_row >= 0 && m_rows.Row(m_row).Hidden) {
        // Walks up to the nearest shown row above, which is the group whose closing hid the
        // current row; with none shown above, the next shown row below is taken. Example: row 0 is
        // a group with children 1 and 2, and 2 is current; closing row 0 hides 1 and 2, so the
        // walk stops at 0.
        int shown = m_row;
        while (shown >= 0 && m_rows.Row(shown).Hidden) --shown;
        m_row = shown >= 0 ? shown : m_rows.NextVisibleRow(m_row, 1);
        LoadEditor();
    }
    UpdateScroll();
    // The rows below the toggled group moved, so the editor is placed again even when the current
    // row stayed.
    PlaceEditor();
    viewport()->update();
}

void TPropertyView::CommitValue()
{
    if (Count() == 0 || m_row < 0) return;
    // With a change handler set, the editor's text is copied into Value first, so the handler sees
    // what is on screen.
    if (onValueChanged && m_editor->isVisible()) m_rows.Row(m_row).Value = ui::ToUtf8(m_editor->text());
    Commit(m_row);
}

bool TPropertyView::Commit(int row)
{
    // Left empty when the owner set no handler.
    TValueChangeEvent handler;
    if (onValueChanged)
        handler = [this](const std::string& name, std::string& value, bool& canChange) {
            onValueChanged(*this, name, value, canChange);
        };
    const bool done = m_rows.CommitRow(row, handler);
    // The handler may rewrite or refuse the value, so the editor is refilled from the row
    // afterwards.
    if (row == m_row) LoadEditor();
    viewport()->update();
    return done;
}

// Value holds uncommitted edits too, so this reads what the user has typed so far.
std::string TPropertyView::CurValue() const { return m_row >= 0 ? m_rows.Row(m_row).Value : std::string(); }

void TPropertyView::SetCurValue(const std::string& value)
{
    if (m_row < 0) return;
    m_rows.Row(m_row).Value = value;
    LoadEditor();
    viewport()->update();
}

void TPropertyView::AcceptListItem(const std::string& item)
{
    if (m_row < 0) return;
    std::string value = item;
    // Only the custom-colour item of a colour list opens a colour picker; every other item is
    // taken as text.
    if (PropKindOf(m_rows.Row(m_row).Kind) == TPropKind::ColorEnum && item == kCustomColorItem) {
        // The user's own colour; cancelling the dialog keeps the value as it was.
        const ui::TColor initial = ColorOfText(CurValue());
        std::optional<ui::TColor> chosen;
        if (OnPickColor) {
            chosen = OnPickColor(initial);
        } else {
            // Without an owner picker, the standard Qt dialog opens; an invalid colour means the
            // user cancelled.
            const QColor color = QColorDialog::getColor(ui::ToQColor(initial), this);
            if (color.isValid()) chosen = FromQColor(color);
        }
        if (!chosen) return;
        value = ColorToText(*chosen);
    }
    SetCurValue(value);
}

bool TPropertyView::SelectRow(int row)
{
    // Hidden or out-of-range rows are refused. A veto on committing the row being left keeps the
    // old row current.
    if (row < 0 || row >= Count() || m_rows.Row(row).Hidden) return false;
    if (row == m_row) return true;
    if (m_row >= 0 && !Commit(m_row)) return false;
    m_row = row;
    LoadEditor();
    // OnSelectCell fires after the editor holds the new row but before the grid scrolls.
    if (OnSelectCell) OnSelectCell(row);
    // The new row scrolls into view.
    const int top = RowTop(row);
    if (top < 0)
        verticalScrollBar()->setValue(verticalScrollBar()->value() + top);
    else if (top + m_rowHeight > viewport()->height())
        verticalScrollBar()->setValue(verticalScrollBar()->value() + top + m_rowHeight - viewport()->height());
    PlaceEditor();
    viewport()->update();
    return true;
}

void TPropertyView::Move(int step)
{
    const int row = m_rows.NextVisibleRow(m_row, step);
    if (row >= 0) SelectRow(row);
}

void TPropertyView::SetDefaultDropDownCount(int count)
{
    if (count > 0) m_dropDownCount = count;
}

void TPropertyView::SetCaptionWidth(int width)
{
    // Negative widths are clamped to 0.
    m_captionWidth = std::max(0, width);
    PlaceEditor();
    viewport()->update();
}

// The 1 subtracted is the divider pixel between the columns: a 300-pixel viewport with a 100-pixel
// caption leaves 199.
int TPropertyView::ValueWidth() const { return std::max(0, viewport()->width() - m_captionWidth - 1); }

int TPropertyView::RowTop(int row) const
{
    // Counts the shown rows above, so hidden rows take no space and the cost grows with the row
    // index.
    int y = -verticalScrollBar()->value();
    for (int r = 0; r < row; ++r)
        if (!m_rows.Row(r).Hidden) y += m_rowHeight;
    return y;
}

QRect TPropertyView::RowRect(int row) const
{
    if (row < 0 || row >= Count() || m_rows.Row(row).Hidden) return {};
    return {0, RowTop(row), m_captionWidth + 1 + ValueWidth(), m_rowHeight};
}

QRect TPropertyView::ExpandBoxRect(int row) const
{
    const QRect r = RowRect(row);
    if (r.isEmpty()) return {};
    // The 9-pixel box is centred vertically: an 18-pixel row at top 0 has its middle at 9 and a
    // box from 5 to 13.
    const int middle = r.top() + r.height() / 2;
    return {BoxLeft(NameDepth(m_rows.Row(row).Name)), middle - 4, kBoxSize, kBoxSize};
}

int TPropertyView::RowAt(int y) const
{
    int top = -verticalScrollBar()->value();
    for (int r = 0; r < Count(); ++r) {
        if (m_rows.Row(r).Hidden) continue;
        if (y >= top && y < top + m_rowHeight) return r;
        top += m_rowHeight;
    }
    return -1;
}

void TPropertyView::UpdateScroll()
{
    int shown = 0;
    for (int r = 0; r < Count(); ++r)
        if (!m_rows.Row(r).Hidden) ++shown;
    // Example: 10 shown rows of 18 pixels in a 100-pixel viewport give a range of 0 to 80; when
    // all rows fit, the range is 0 to 0.
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(m_rowHeight);
    verticalScrollBar()->setRange(0, std::max(0, shown * m_rowHeight - viewport()->height()));
}

void TPropertyView::LoadEditor()
{
    if (m_row < 0 || m_row >= Count()) {
        m_editor->hide();
        return;
    }
    const TPropertyRow& row = m_rows.Row(m_row);
    const TPropKind kind = PropKindOf(row.Kind);
    m_editor->SetEditStyle(EditStyleOf(kind));
    m_editor->DropDownCount = m_dropDownCount;
    // Pick-list lines are 3 pixels shorter than grid rows.
    m_editor->ListItemHeight = m_rowHeight - 3;
    m_editor->ListFrame = 2;
    m_editor->setReadOnly(!IsTextEditable(kind));
    QPalette palette = m_editor->palette();
    // Read-only rows take the button colour of the grid background, so their value does not look
    // editable.
    palette.setColor(QPalette::Base, kind == TPropKind::ReadOnly ? this->palette().color(QPalette::Button)
                                                                 : this->palette().color(QPalette::Base));
    m_editor->setPalette(palette);
    m_loading = true;
    // setText runs only when the text differs, so reloading the same row keeps the cursor and
    // selection where they were.
    if (m_editor->text() != ui::ToQString(row.Value)) m_editor->setText(ui::ToQString(row.Value));
    m_loading = false;
    PlaceEditor();
    m_editor->show();
    // Focus moves into the editor only while the grid itself has focus.
    if (hasFocus()) m_editor->setFocus();
}

void TPropertyView::PlaceEditor()
{
    const QRect r = RowRect(m_row);
    // With no current row, or a hidden one, the editor is hidden.
    if (r.isEmpty()) {
        m_editor->hide();
        return;
    }
    // The editor starts right of the divider and leaves one pixel above and below, inside the
    // row's frame.
    m_editor->setGeometry(m_captionWidth + 1, r.top() + 1, ValueWidth(), r.height() - 2);
}

void TPropertyView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // Keyboard input belongs in the editor, so focus is passed on whenever it is shown.
    if (m_editor->isVisible()) m_editor->setFocus();
}

void TPropertyView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScroll();
    PlaceEditor();
}

void TPropertyView::scrollContentsBy(int, int)
{
    // No pixels are moved; every rectangle is worked out from the scroll value, so a full repaint
    // and a new editor position are enough.
    PlaceEditor();
    viewport()->update();
}

void TPropertyView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    for (int r = 0; r < Count(); ++r) {
        if (m_rows.Row(r).Hidden) continue;
        const QRect rect = RowRect(r);
        // Rows above the viewport are skipped, and the loop stops at the first row starting below
        // it, since later rows lie lower still.
        if (rect.bottom() < 0) continue;
        if (rect.top() > viewport()->height()) break;
        PaintRow(painter, r);
    }
}

void TPropertyView::PaintRow(QPainter& painter, int r)
{
    const TPropertyRow& row = m_rows.Row(r);
    const QRect rect = RowRect(r);
    const QRect caption(rect.left(), rect.top(), m_captionWidth, rect.height());
    const QRect value(m_captionWidth + 1, rect.top(), ValueWidth(), rect.height());
    painter.fillRect(rect, palette().button());
    // The current row is drawn as a sunken panel; other rows only get a separator line along their
    // bottom edge.
    if (r == m_row)
        qDrawShadePanel(&painter, rect, palette(), true, 1);
    else {
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
    }

    const int depth = NameDepth(row.Name);
    if (m_rows.HasChildren(row.Name)) {
        const QRect box = ExpandBoxRect(r);
        painter.setPen(Qt::black);
        painter.setBrush(Qt::white);
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        const int mx = box.left() + box.width() / 2;
        const int my = box.top() + box.height() / 2;
        painter.drawLine(box.left() + 2, my, box.right() - 2, my);
        // A minus is always drawn; a vertical bar turns it into a plus while the group is closed.
        if (!m_rows.IsExpanded(row.Name)) painter.drawLine(mx, box.top() + 2, mx, box.bottom() - 2);
        painter.setBrush(Qt::NoBrush);
    }
    const QRect text = caption.adjusted(CaptionLeft(depth), 0, 0, 0);
    painter.setPen(Qt::black);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     fontMetrics().elidedText(ui::ToQString(row.Caption), Qt::ElideRight, text.width()));
    // OnDrawCell runs after each column is painted, so the owner can draw over the grid's own
    // output.
    if (OnDrawCell) OnDrawCell(painter, 0, r, caption);

    // Colour kinds show a square swatch 4 pixels smaller than the row instead of text: 14 pixels
    // in an 18-pixel row.
    if (ShowsSwatch(PropKindOf(row.Kind))) {
        const int side = value.height() - 4;
        DrawSwatch(painter, QRect(value.left() + 2, value.top() + 2, side, side), ColorOfText(row.Value));
    } else {
        const QRect shown = value.adjusted(2, 0, 0, 0);
        painter.setPen(QColor(0, 0, 0x80));
        painter.drawText(shown, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         fontMetrics().elidedText(ui::ToQString(row.Value), Qt::ElideRight, shown.width()));
    }
    if (OnDrawCell) OnDrawCell(painter, 1, r, value);
}

void TPropertyView::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (event->button() != Qt::LeftButton) return;
    // A press within one pixel either side of the divider starts column sizing instead of
    // selecting a row.
    if (std::abs(at.x() - m_captionWidth) <= 1) {
        m_sizing = true;  // the divider between the columns
        return;
    }
    const int row = RowAt(at.y());
    // A refused move, such as a vetoed commit, leaves the click without effect.
    if (row < 0 || !SelectRow(row)) return;
    // A click on the box both selects the group row and opens or closes it.
    if (ExpandBoxRect(row).contains(at) && m_rows.HasChildren(m_rows.Row(row).Name)) ToggleExpanded(row);
    m_editor->setFocus();
}

void TPropertyView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (m_sizing) {
        // The divider follows the pointer but stays inside the viewport.
        SetCaptionWidth(std::clamp(at.x(), 0, std::max(0, viewport()->width() - 1)));
        return;
    }
    viewport()->setCursor(std::abs(at.x() - m_captionWidth) <= 1 ? Qt::SplitHCursor : Qt::ArrowCursor);
}

void TPropertyView::mouseReleaseEvent(QMouseEvent*) { m_sizing = false; }

void TPropertyView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click on the caption of the current row opens or closes it as a group.
    const QPoint at = event->position().toPoint();
    if (event->button() != Qt::LeftButton) return;
    const int row = RowAt(at.y());
    // Only a double click in the caption column of the row already current counts; the first press
    // of the click made it current.
    if (row < 0 || row != m_row || at.x() >= m_captionWidth) return;
    if (ExpandBoxRect(row).contains(at) && m_rows.HasChildren(m_rows.Row(row).Name))
        return;  // the press toggled it
    ToggleExpanded(row);
}

}  // namespace qs::winkit
