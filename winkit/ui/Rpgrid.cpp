/*
 * Puts the record grid on a Qt widget of its own. A private widget class paints the cells and
 * hands keys, typed text and mouse events to the grid, each step inside Guarded, so a
 * std::exception it raises goes to HandleException and does not escape the event handler. The
 * grid's window hooks (invalidation, focus, client height, editor placement) map onto that widget,
 * and the in-place editor is made on first use. Embedded column boxes are kept as one vector per
 * row, built up to the row asked for, placed over their cells after every paint, and a box's
 * change is traced back to its row and column.
 */
#include "winkit/ui/Rpgrid.h"

#include "platform/ui/qt/QtCanvas.h"
#include "platform/ui/qt/QtText.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionButton>

namespace qs::winkit {

namespace {

// Return and keypad Enter both give Enter; any key not listed gives Other, which keyPressEvent
// then treats as possible typed text.
GridKey GridKeyOf(int key)
{
    switch (key) {
    case Qt::Key_Tab: return GridKey::Tab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return GridKey::Enter;
    case Qt::Key_Right: return GridKey::Right;
    case Qt::Key_Escape: return GridKey::Escape;
    case Qt::Key_PageUp: return GridKey::PageUp;
    case Qt::Key_PageDown: return GridKey::PageDown;
    case Qt::Key_End: return GridKey::End;
    case Qt::Key_Home: return GridKey::Home;
    case Qt::Key_Left: return GridKey::Left;
    case Qt::Key_Up: return GridKey::Up;
    case Qt::Key_Down: return GridKey::Down;
    case Qt::Key_Insert: return GridKey::Insert;
    case Qt::Key_Delete: return GridKey::Delete;
    case Qt::Key_F2: return GridKey::F2;
    default: return GridKey::Other;
    }
}

QRect ToQRect(const ui::TRect& r) { return {r.Left, r.Top, r.Width(), r.Height()}; }

ui::TPoint PointOf(const QMouseEvent& event)
{
    // position() is a QPointF; toPoint rounds each coordinate to the nearest integer.
    const QPoint p = event.position().toPoint();
    return {p.x(), p.y()};
}

}  // namespace

// The grid's own widget: it paints the cells and hands keys, typing and the mouse to the grid.
class TMyDBGrid::GridWidget : public QWidget {
public:
    GridWidget(QWidget* parent, TMyDBGrid& grid) : QWidget(parent), m_grid(grid)
    {
        // StrongFocus lets the grid take keys by tab and by click, the input method attribute lets
        // inputMethodEvent receive composed text, the opaque flag holds because paintEvent fills
        // every exposed pixel itself, and tracking sends moves with no button held.
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_InputMethodEnabled);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        {
            // The painter is destroyed at the end of this block, so the boxes are laid out with no
            // painter active on the widget.
            QPainter painter(this);
            painter.fillRect(event->rect(), Qt::white);  // the grid's background is white
            const QRect r = event->rect();
            // Each part is guarded on its own: an exception while painting cells still lets
            // PaintOver run.
            m_grid.Guarded([&] {
                ui::QtCanvas canvas(painter);
                // QRect's right() and bottom() are the last pixels inside, so +1 gives the
                // exclusive edges: a region at 0 that is 100 wide becomes Left 0, Right 100.
                m_grid.PaintCells(canvas, {r.left(), r.top(), r.right() + 1, r.bottom() + 1});
            });
            m_grid.Guarded([&] { m_grid.PaintOver(painter); });
        }
        // Boxes are placed after every paint, so they follow the cell rectangles as last painted.
        m_grid.Guarded([this] { m_grid.LayoutColumnBoxes(); });
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        const bool ctrl = event->modifiers() & Qt::ControlModifier;
        // Navigation keys go to HandleKey with or without Ctrl; only keys mapped to Other can
        // become text.
        if (const GridKey key = GridKeyOf(event->key()); key != GridKey::Other) {
            m_grid.Guarded([&] { m_grid.HandleKey(key, ctrl); });
            return;
        }
        const QString text = event->text();
        // Empty text, a control character such as backspace, or any Ctrl combination is left to
        // the parent.
        if (text.isEmpty() || text.front() < QChar(32) || ctrl) {
            event->ignore();  // the rest goes on to the owner
            return;
        }
        bool forward = false;
        // TypeText is also told whether the text is longer than one UTF-16 unit; its result says
        // whether the editor should get the key itself.
        m_grid.Guarded([&] { forward = m_grid.TypeText(ui::ToUtf8(text), text.size() > 1); });
        // The editor types the character itself, as if it had been pressed there.
        if (QWidget* editor = forward ? m_grid.Editor().Handle() : nullptr) {
            // A new event with the same key, modifiers and text is sent synchronously, so the
            // editor handles it before the next key arrives.
            QKeyEvent copy(event->type(), event->key(), event->modifiers(), text);
            QApplication::sendEvent(editor, &copy);
        }
    }
    void inputMethodEvent(QInputMethodEvent* event) override
    {
        // An input method delivers a whole word at once: the editor gets all of it.
        if (const QString text = event->commitString(); !text.isEmpty())
            m_grid.Guarded([&] { m_grid.TypeText(ui::ToUtf8(text), true); });
        event->accept();
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton) m_grid.Guarded([this] { m_grid.MouseDown(); });
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        // With tracking on, every move reaches the grid, button held or not.
        m_grid.Guarded([&] { m_grid.MouseMove(PointOf(*event)); });
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton) return;
        // The release that ends a double click which opened the editor belongs to the editor, which now
        // covers the point; the grid holds the mouse only because the press was its own.
        QWidget* editor = m_grid.Editing ? m_grid.Editor().Handle() : nullptr;
        // geometry() is relative to the editor's parent, the grid widget it was created on, so the
        // grid's event position compares directly.
        if (editor && editor->isVisible() && editor->geometry().contains(event->position().toPoint())) return;
        const bool ctrl = event->modifiers() & Qt::ControlModifier;
        m_grid.Guarded([&] { m_grid.MouseUp(PointOf(*event), ctrl); });
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton) return;
        m_grid.Guarded([&] { m_grid.EditAtPoint(PointOf(*event)); });
    }
    // Tab moves between cells, not between windows.
    bool focusNextPrevChild(bool) override { return false; }

private:
    TMyDBGrid& m_grid;
};

// The window is made during construction; any virtual call CreateHandle makes reaches TMyDBGrid's
// versions, never a derived class's.
TMyDBGrid::TMyDBGrid(QWidget* parent) { CreateHandle(parent); }

TMyDBGrid::~TMyDBGrid()
{
    // Boxes and editor are released while the grid widget their windows were placed on still
    // exists; DestroyHandle then removes the widget.
    m_columnBoxes.clear();
    m_editor.reset();
    DestroyHandle();
}

QWidget* TMyDBGrid::CreateWnd(QWidget* parent)
{
    // 100 by 100 is only a starting size until the owner lays the window out.
    auto* widget = new GridWidget(parent, *this);  // owned by this object (DestroyHandle)
    widget->resize(100, 100);
    return widget;
}

void TMyDBGrid::Guarded(const std::function<void()>& work)
{
    // Only std::exception and its subclasses are caught; anything else propagates out of the event
    // handler.
    try {
        work();
    } catch (const std::exception& e) {
        HandleException(e);  // nothing for the silent abort
    }
}

void TMyDBGrid::PaintOver(QPainter&) {}

// The raised panel is drawn first, then a black down arrow inset 2 pixels on each side: a 16 by 16
// rect gets a 12 by 12 arrow.
void DrawDropButton(QPainter& painter, QWidget& widget, const QRect& rect)
{
    QStyleOptionButton option;
    option.rect = rect;
    option.state = QStyle::State_Enabled | QStyle::State_Raised;
    widget.style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &painter, &widget);
    QStyleOption arrow;
    arrow.rect = rect.adjusted(2, 2, -2, -2);
    arrow.state = QStyle::State_Enabled;
    arrow.palette.setColor(QPalette::ButtonText, Qt::black);
    widget.style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &painter, &widget);
}

void TMyDBGrid::Resize()
{
    // The page size is recomputed from the new height before the window's own resize handling
    // runs.
    UpdatePageSize();
    TWindow::Resize();
}

void TMyDBGrid::PostRowLater()
{
    // The QPointer becomes null if the widget is destroyed before the queued call runs, and
    // PostRow is then skipped.
    QPointer<QWidget> widget = GetHandle();
    QMetaObject::invokeMethod(
        widget,
        [this, widget] {
            if (widget) Guarded([this] { PostRow(); });
        },
        Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------------------------------
// The in-place editor

std::unique_ptr<TEditor> TMyDBGrid::CreateEditor() { return std::make_unique<TEditor>(GetHandle()); }

TEditor& TMyDBGrid::Editor()
{
    // Made once and kept; a derived class supplies its own kind through CreateEditor.
    if (!m_editor) m_editor = CreateEditor();
    return *m_editor;
}

void TMyDBGrid::ShowEditor(const ui::TRect& rect, const std::string& text)
{
    TEditor& editor = Editor();
    // The single editor serves every cell, so its kind, font, place and text are reset on each
    // show.
    editor.SetKind(ekEdit);
    editor.SetFont(ui::ToQFont(Font, GetHandle()->font()));
    editor.PlaceEditor(rect, 2);  // the cell's text is centred, and so is the edit line
    editor.SetText(text);
    editor.SetVisible(true);
    FocusEditor();
}

std::string TMyDBGrid::EditorText() { return Editor().GetText(); }

void TMyDBGrid::SetEditorText(const std::string& text) { Editor().SetText(text); }

void TMyDBGrid::HideEditor() { Editor().SetVisible(false); }

void TMyDBGrid::FocusEditor()
{
    if (QWidget* editor = Editor().Handle()) editor->setFocus();
}

void TMyDBGrid::ClickEditor(ui::TPoint point)
{
    // mapFrom turns grid coordinates into the editor's: with the editor at (40,20), a click at
    // (50,25) becomes (10,5).
    if (QWidget* editor = Editor().Handle())
        Editor().Click(editor->mapFrom(GetHandle(), QPoint(point.X, point.Y)));
}

// ---------------------------------------------------------------------------------------------------
// The window's part

void TMyDBGrid::InvalidateArea(const ui::TRect& rect, bool)
{
    // The widget paints its background itself, so an erase needs nothing more.
    if (QWidget* widget = GetHandle()) widget->update(ToQRect(rect));
}

void TMyDBGrid::InvalidateAll(bool)
{
    if (QWidget* widget = GetHandle()) widget->update();
}

void TMyDBGrid::UpdateNow()
{
    // Nothing to do: the window's backing store shows the hidden editor's place without flicker once the
    // event is done.
}

void TMyDBGrid::TakeFocus()
{
    if (QWidget* widget = GetHandle()) widget->setFocus();
}

int TMyDBGrid::GridClientHeight() { return ClientHeight(); }

// ---------------------------------------------------------------------------------------------------
// Column boxes

TBoxRef TMyDBGrid::CreateColumnBox(int) { return {}; }

IFormatedBox* TMyDBGrid::GetColumnBox(int row, int col)
{
    // Row 0 is allowed even when the dataview is empty, so an empty grid still gets its first row
    // of boxes; negative rows and rows past the data get none.
    if (row < 0 || (row >= Dataview().Count() && row != 0)) return nullptr;
    const int cols = ColCount();
    // Rows are built in order up to the one asked for: asking first for row 3 builds rows 0 to 3.
    while (static_cast<int>(m_columnBoxes.size()) < row + 1) {
        std::vector<TBoxRef> boxes;
        for (int j = 0; j < cols; ++j) {
            TBoxRef box = CreateColumnBox(j);
            // An empty ref is still pushed, so a box's index in its row is always its column.
            if (box)
                box->SetOnChange([this](IFormatedBox& sender, std::string& value, bool& flag) {
                    Guarded([&] { BoxValueChanged(sender, value, flag); });
                });
            boxes.push_back(std::move(box));
        }
        m_columnBoxes.push_back(std::move(boxes));
    }
    const auto& boxes = m_columnBoxes[static_cast<std::size_t>(row)];
    // A column outside the row's vector gives nullptr rather than an out-of-range access.
    return col >= 0 && col < static_cast<int>(boxes.size()) ? boxes[static_cast<std::size_t>(col)].Get()
                                                            : nullptr;
}

void TMyDBGrid::BoxValueChanged(IFormatedBox& box, std::string& value, bool&)
{
    // A linear search over every row and column; the first box found at that address decides the
    // cell.
    for (std::size_t i = 0; i < m_columnBoxes.size(); ++i)
        for (std::size_t j = 0; j < m_columnBoxes[i].size(); ++j)
            if (m_columnBoxes[i][j].Get() == &box) {
                BoxChanged(static_cast<int>(i), static_cast<int>(j), value);
                return;
            }
}

void TMyDBGrid::LayoutColumnBoxes()
{
    for (std::size_t i = 0; i < m_columnBoxes.size(); ++i)
        for (std::size_t j = 0; j < m_columnBoxes[i].size(); ++j) {
            IFormatedBox* box = m_columnBoxes[i][j].Get();
            if (!box) continue;
            const int row = static_cast<int>(i), col = static_cast<int>(j);
            // Columns of width 0 or less and rows at or past RowCount have their boxes hidden, not
            // destroyed.
            if (ColumnWidth(col) > 0 && row < RowCount())
                PlaceColumnBox(*box, row, col);
            else
                box->GetWindow().SetVisible(false);
        }
}

void TMyDBGrid::PlaceColumnBox(IFormatedBox& box, int row, int col)
{
    ui::TRect r = GetCellRect(row, col);
    // The box sits inside the cell, 2 pixels in from the left and top and 1 from the right and
    // bottom: cell (10,20,60,40) gives (12,22,59,39).
    r = {r.Left + 2, r.Top + 2, r.Right - 1, r.Bottom - 1};
    TWindow& window = box.GetWindow();
    // A box's window gets the grid widget as its parent on its first placement.
    if (window.GetParentHandle() != GetHandle()) window.SetParentHandle(GetHandle());
    // Moved and repainted only when its bounds change, since this runs after every paint of the
    // grid.
    if (window.GetBoundsRect() != r) {
        window.SetBoundsRect(r);
        window.Invalidate();
    }
    // The inset takes 3 pixels from each side, so a cell 5 pixels wide leaves 2 and hides the box,
    // while 6 leaves 3 and shows it.
    const bool visible = r.Width() > 2 && r.Height() > 2;
    if (window.IsVisible() != visible) window.SetVisible(visible);
    std::string text;
    // The text is refreshed on every layout, so the box follows the cell's current value.
    GetCellText(row, col, text);
    box.SetText(text);
}

}  // namespace qs::winkit
