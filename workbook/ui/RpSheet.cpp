/*
 * The on-screen sheet of one report. SheetArea is a scroll area: its viewport is painted by
 * TRpSheet::Paint, and its key, mouse, wheel and input-method events are forwarded to the sheet.
 * Every forwarded handler runs through Guarded, so exceptions reach HandleException and do not
 * escape into Qt's event loop. The scroll bars' values are mirrored in m_scrollX and m_scrollY.
 * Together with the report's frozen origin, these offsets map view points to logical report
 * coordinates. A list report gets a TRpDBGrid laid over its first data row and a navigator below
 * its last row; vertical line and page scrolling first pages the grid's records. Cell entry opens
 * an undo step in BeginEdit and stores the text in EndEdit. A mouse press, move and release either
 * drags the selected header cells or draws a band, which becomes a cell selection on release.
 */
#include "workbook/ui/RpSheet.h"

#include "lib/CanvasUtils.h"
#include "lib/RtlText.h"
#include "platform/base/Error.h"
#include "platform/base/Seam.h"
#include "platform/encoding/Gbk.h"
#include "platform/ui/qt/QtCanvas.h"
#include "platform/ui/qt/QtText.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/OleContainer.h"
#include "share/api/report/Undo.h"
#include "share/api/seams/AnalysisSeam.h"
#include "share/api/seams/AuditSeam.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/task/CellArrays.h"
#include "share/api/task/ReportInfos.h"
#include "share/api/task/Task.h"
#include "winkit/Dialogs.h"
#include "winkit/EditorRules.h"
#include "winkit/KitRules.h"
#include "winkit/ui/FormatedBox.h"
#include "winkit/ui/HintWindow.h"
#include "workbook/engine/Messenger.h"
#include "workbook/rules/EditPermission.h"
#include "workbook/rules/EntryRules.h"
#include "workbook/rules/Texts.h"
#include "workbook/ui/BookEvents.h"
#include "workbook/ui/D2Grid.h"
#include "workbook/ui/ReportPrinting.h"
#include "workbook/ui/TaskBook.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <set>

namespace qs::workbook {

namespace {

// The id the cell-note hint is shown with; every HideHint call in this file passes the same id.
constexpr int kCellHintId = 0x5EE7;
// The buttons of a list sheet's navigator: first, prior, next, last and delete.
constexpr std::uint32_t kSheetNavigatorButtons = 47;

// lib::TRect keeps right and bottom as edges, while QRect takes a width and height. For example,
// {10,20,30,50} becomes x 10, y 20, 20 wide and 30 high.
QRect ToQRect(const lib::TRect& r) { return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top); }

// Head cells are selected through their HeadSelected flag, not through the report's Selection, so
// several code paths branch on this test.
bool IsHeadCell(const api::TCell* cell) { return dynamic_cast<const api::THeadCell*>(cell) != nullptr; }

// Maps a QAbstractSlider action to the sheet's ScrollAction. For an action with no mapping, known
// is set to false, and the caller ignores the Thumb that is returned.
ScrollAction ActionOf(int sliderAction, bool& known)
{
    known = true;
    switch (sliderAction) {
    case QAbstractSlider::SliderSingleStepAdd: return ScrollAction::LineForward;
    case QAbstractSlider::SliderSingleStepSub: return ScrollAction::LineBack;
    case QAbstractSlider::SliderPageStepAdd: return ScrollAction::PageForward;
    case QAbstractSlider::SliderPageStepSub: return ScrollAction::PageBack;
    case QAbstractSlider::SliderToMinimum: return ScrollAction::Top;
    case QAbstractSlider::SliderToMaximum: return ScrollAction::Bottom;
    case QAbstractSlider::SliderMove: return ScrollAction::Thumb;
    default: known = false; return ScrollAction::Thumb;
    }
}

// Converts the report's stored colour number to the QColor used to fill the background.
QColor BackgroundOf(std::int32_t color) { return qs::ui::ToQColor(static_cast<qs::ui::TColor>(color)); }

}  // namespace

// The scrolled view: a scroll area whose viewport the sheet paints and whose events go to the sheet.
class TRpSheet::SheetArea : public QAbstractScrollArea {
public:
    // Every scroll bar action goes through ApplyScrollBar, which may move the slider to its own
    // target. Tracking is off, so the value, and with it scrollContentsBy, follows only when the
    // slider settles.
    SheetArea(QWidget* parent, TRpSheet& sheet) : QAbstractScrollArea(parent), m_sheet(sheet)
    {
        setFrameShape(QFrame::NoFrame);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_InputMethodEnabled);
        viewport()->setMouseTracking(true);
        viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
        for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) {
            bar->setTracking(false);  // the sheet scrolls when the thumb is released
            const bool horizontal = bar == horizontalScrollBar();
            QObject::connect(bar, &QAbstractSlider::actionTriggered, bar, [this, bar, horizontal](int action) {
                m_sheet.ApplyScrollBar(*bar, horizontal, action);
            });
        }
    }

protected:
    // The bars' values become the sheet's offsets before anything reads them. The editor sits in
    // view coordinates, so it is placed on its cell again after the blit.
    void scrollContentsBy(int dx, int dy) override
    {
        m_sheet.m_scrollX = horizontalScrollBar()->value();
        m_sheet.m_scrollY = verticalScrollBar()->value();
        viewport()->scroll(dx, dy);
        if (m_sheet.m_editCell && m_sheet.IsEditing()) m_sheet.PlaceEditorOnCell(*m_sheet.m_editCell);
        winkit::GetHintWindow().HideHint(kCellHintId);
        // The navigator scrolled with the other children; it keeps its place at the left edge.
        m_sheet.PlaceNavigator();
        if (m_sheet.OnScroll) m_sheet.OnScroll(m_sheet, dx, dy);
    }
    // All painting is left to the sheet; the event's rect limits the logical area the sheet
    // paints.
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(viewport());
        m_sheet.Paint(painter, event->rect());
    }
    // UpdateScrollBars itself can resize the viewport by showing or hiding a bar. The flag keeps
    // that nested resize from starting another layout.
    void resizeEvent(QResizeEvent* event) override
    {
        QAbstractScrollArea::resizeEvent(event);
        if (!m_sheet.m_updatingScrollBars) m_sheet.Guarded([this] { m_sheet.UpdateLayout(); });
    }
    // SheetKeyDown gets the key first. Printable text typed without Ctrl then starts or continues
    // an entry. Text below a space, such as control characters, is never typed.
    void keyPressEvent(QKeyEvent* event) override
    {
        bool handled = false;
        m_sheet.Guarded([&] { handled = m_sheet.SheetKeyDown(event->key(), event->modifiers()); });
        if (handled) return;
        const QString text = event->text();
        if (!text.isEmpty() && text.front() >= QChar(32) && !(event->modifiers() & Qt::ControlModifier)) {
            m_sheet.Guarded([&] { m_sheet.TypeText(qs::ui::ToUtf8(text)); });
            return;
        }
        event->ignore();  // Esc and the rest go on to the main window
    }
    // Only the committed string of an input method is typed, like keys. Text still being composed
    // is not shown in the cell.
    void inputMethodEvent(QInputMethodEvent* event) override
    {
        const QString text = event->commitString();
        if (!text.isEmpty()) m_sheet.Guarded([&] { m_sheet.TypeText(qs::ui::ToUtf8(text)); });
        event->accept();
    }
    // The input method's candidate window is placed over the selected cell's screen rect.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override
    {
        if (query == Qt::ImEnabled) return true;
        if (query == Qt::ImCursorRectangle && m_sheet.m_report)
            if (api::TCell* cell = m_sheet.m_report->GetSelectedCell(); cell && cell->AreaMain())
                return m_sheet.CellScreenRect(*cell->AreaMain());
        return QAbstractScrollArea::inputMethodQuery(query);
    }
    // Only the left button selects or drags; other buttons are dropped here.
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton) return;
        m_sheet.Guarded([&] { m_sheet.MousePress(event->position().toPoint(), event->modifiers()); });
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        m_sheet.Guarded(
            [&] { m_sheet.MouseMove(event->position().toPoint(), event->buttons() & Qt::LeftButton); });
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton) return;
        m_sheet.Guarded([&] { m_sheet.MouseRelease(event->position().toPoint(), event->modifiers()); });
    }
    // A left double click opens the editor at the clicked point.
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton) return;
        m_sheet.Guarded([&] { m_sheet.EditAtPoint(event->position().toPoint()); });
    }
    // Only the vertical wheel delta is used. The event is accepted either way, so it never scrolls
    // a parent.
    void wheelEvent(QWheelEvent* event) override
    {
        m_sheet.Guarded([&] { m_sheet.Wheel(event->angleDelta().y()); });
        event->accept();
    }
    // The event's position is in the area's coordinates, while the sheet works in viewport
    // coordinates.
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        const QPoint at = viewport()->mapFrom(this, event->pos());
        m_sheet.Guarded([&] { m_sheet.ContextMenuAt(at); });
    }
    // Tab moves between cells, not between windows.
    bool focusNextPrevChild(bool) override { return false; }
    // A hint left standing over another window after the focus has gone is hidden.
    void focusOutEvent(QFocusEvent* event) override
    {
        QAbstractScrollArea::focusOutEvent(event);
        winkit::GetHintWindow().HideHint(kCellHintId);
    }

private:
    TRpSheet& m_sheet;
};

// The audit mark: a small button whose double click toggles the current unit's mark.
class TAuditMarkButton : public QToolButton {
public:
    // Placed at the viewport's top-left corner, 17 pixels square, and hidden until
    // UpdateAuditMarkButton shows it. Press and release are swallowed, so a single click never
    // toggles the check. Only a double click changes it, through ToggleAuditMark, which sets the
    // check from the task's flag.
    TAuditMarkButton(QWidget* parent, TRpSheet& sheet) : QToolButton(parent), m_sheet(sheet)
    {
        setCheckable(true);
        setAutoRaise(true);
        setToolTip(qs::ui::ToQString(kAuditMarkHint));
        setGeometry(3, 3, 17, 17);
        hide();
    }

protected:
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    // This button's events do not pass through Guarded, so its own errors are caught and shown in
    // a box here.
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        event->accept();
        try {
            m_sheet.ToggleAuditMark();
        } catch (const std::exception& e) {
            winkit::ShowExceptionBox(e);
        }
    }

private:
    TRpSheet& m_sheet;
};

// The window is created first, because the editor and the audit mark are made as children of its
// area and viewport.
TRpSheet::TRpSheet(TTaskBook* book, QWidget* parent) : m_book(book)
{
    CreateHandle(parent);
    m_editor = std::make_unique<winkit::TRpEditor>(&Area());
    m_auditMark = new TAuditMarkButton(&Viewport(), *this);
}

QWidget& TRpSheet::AuditMarkButton() const { return *m_auditMark; }

// The mark belongs only to the report for which IsXxb is true. It is hidden in query mode, in a
// selective-sum view or when BalanceMode is not 0. It is disabled, though shown, for the same-bbh
// dataset or while InProtect is set. Its check state follows IsXxbRecordFlagSet(true).
void TRpSheet::UpdateAuditMarkButton()
{
    api::TTask* task = m_report ? m_report->Task : nullptr;
    if (!task || !m_report->IsXxb()) {
        m_auditMark->hide();
        return;
    }
    const bool off = task->IsQueryMode() || task->IsSelectiveSumView() || task->BalanceMode != 0;
    m_auditMark->setVisible(!off);
    m_auditMark->setEnabled(!off && !task->IsSameBbhDataset() && !task->InProtect);
    static_cast<QToolButton*>(m_auditMark)->setChecked(task->IsXxbRecordFlagSet(true));
    m_auditMark->update();
}

// Does nothing while the button is disabled. After flipping the flag, the button reads the task
// again, so its check always matches the stored flag.
void TRpSheet::ToggleAuditMark()
{
    api::TTask* task = m_report ? m_report->Task : nullptr;
    if (!task || !m_auditMark->isEnabled()) return;
    task->SetXxbRecordFlag(!task->IsXxbRecordFlagSet(true), true);
    UpdateAuditMarkButton();
}

// With one cell selected, the hint shows that cell's area main cell. With none selected, it shows
// the cell under the mouse. With two or more selected, or a cell without a note, the hint is
// hidden. The note appears at the cell's top-right corner in global coordinates.
void TRpSheet::ShowCellHint()
{
    api::TTask* task = m_report ? m_report->Task : nullptr;
    if (!task || !task->ViewCellNote || task->MultiSelection || !HasHandle() || !IsVisible()) return;
    api::TMainCell* cell = nullptr;
    const int selected = m_report->CountSelectedCells();
    if (selected == 1) {
        api::TCell* current = m_report->GetSelectedCell();
        cell = current ? current->AreaMain() : nullptr;
    } else if (selected == 0) {
        cell = m_hoverCell;
    }
    api::TDataCell* data = cell && cell->IsDataCell() ? cell->GetDataCell() : nullptr;
    if (!data || data->Note.empty()) {
        winkit::GetHintWindow().HideHint(kCellHintId);
        return;
    }
    std::string note;
    // The note's lines are joined with CRLF, so {"a","b"} becomes "a\r\nb".
    for (const std::string& line : data->Note) note += (note.empty() ? "" : "\r\n") + line;
    const QPoint corner = Viewport().mapToGlobal(CellScreenRect(*cell).topRight());
    winkit::GetHintWindow().ShowHint(corner.x(), corner.y(), kCellHintId, note);
}

// Detaches from the report so that its Window and repaint hook no longer point at this sheet. Grid
// and editor go before the box windows.
TRpSheet::~TRpSheet()
{
    winkit::GetHintWindow().HideHint(kCellHintId);
    if (m_report) {
        if (m_report->Window == this) m_report->Window = nullptr;
        m_report->SetRepaintHook(nullptr);
    }
    m_grid.reset();
    m_editor.reset();
    DropBoxWindows();
}

// The scroll area becomes the sheet's window, with a starting size of 400 by 300 until a layout
// resizes it.
QWidget* TRpSheet::CreateWnd(QWidget* parent)
{
    auto* area = new SheetArea(parent, *this);
    area->resize(400, 300);
    return area;
}

QAbstractScrollArea& TRpSheet::Area() const { return *static_cast<QAbstractScrollArea*>(GetHandle()); }

QWidget& TRpSheet::Viewport() const { return *Area().viewport(); }

// Wraps event work so that an exception is handed to HandleException instead of leaving the Qt
// event handler.
void TRpSheet::Guarded(const std::function<void()>& work)
{
    try {
        work();
    } catch (const std::exception& e) {
        HandleException(e);  // nothing for the silent abort
    }
}

// Only a change of report unhooks the old one and drops the grid and the box windows. The
// navigator is rebuilt on every call, even for the same report. A planar report keeps its grid
// when the same report is set again, and always gets a fresh navigator.
void TRpSheet::SetReport(api::TReport* report)
{
    if (m_report && m_report != report) {
        if (m_report->Window == this) m_report->Window = nullptr;
        m_report->SetRepaintHook(nullptr);
    }
    if (m_report != report) {
        m_grid.reset();
        DropBoxWindows();
    }
    m_navigator.reset();
    m_report = report;
    if (!report) return;
    report->Window = this;
    // The report calls back here whenever its selection changes, so the sheet repaints and
    // refreshes the hint.
    report->SetRepaintHook([this](const api::TCellRange& old) { ReportSelectionChanged(old); });
    if (report->IsPlanar()) {
        if (!m_grid) {
            m_grid = std::make_unique<TRpDBGrid>(*report, this, &Viewport());
            m_grid->PrepareGridDataset();
        }
        m_navigator = std::make_unique<winkit::TNavigator>(&Viewport());
        m_navigator->SetBounds(0, 0, 100, winkit::kNavButtonHeight);
        m_navigator->SetVisibleButtons(kSheetNavigatorButtons);
        m_navigator->OnClick = [this](winkit::TNavigator&, int button) {
            Guarded([&] { NavigatorClick(button); });
        };
    }
    UpdateAuditMarkButton();
    UpdateLayout();
}

// Puts the navigator 3 pixels below the report's last row, in view coordinates. It is shown only
// when the grid's dataview holds at least as many records as the grid shows rows.
void TRpSheet::PlaceNavigator()
{
    if (!m_navigator || !m_report) return;
    const int bottom = LogicalToView({0, m_report->GetRowTop(m_report->RowCount)}).y();
    m_navigator->SetBounds(3, bottom + 3, -1, -1);
    m_navigator->SetVisibleButtons(kSheetNavigatorButtons);
    m_navigator->GetHandle()->update();
    m_navigator->SetVisible(m_grid && m_grid->Dataview().Count() >= m_grid->VisibleRowCount());
}

// The current row is posted before the page moves, so its edits are kept. Button 0 refreshes, 1
// and 2 step one record back and forward, 3 loads the last page and 5 deletes after confirming.
// Any other button only shows a message. Rows are redrawn from the count taken before the action.
void TRpSheet::NavigatorClick(int button)
{
    if (!m_grid) return;
    winkit::TRpDataview& page = m_grid->Dataview();
    const int rows = m_grid->RowCount();
    m_grid->PostRow();
    switch (button) {
    case 0: m_grid->Refresh(); break;
    case 1: page.Scroll(-1); break;
    case 2: page.Scroll(1); break;
    case 3: page.LoadLast(); break;
    case 5: m_grid->DeleteSelectedWithConfirm(); break;
    default: winkit::ShowInfoBox(kNotImplemented); break;
    }
    m_grid->RedrawRows(rows);
    m_grid->GetHandle()->update();
    m_grid->SetFocus();
    PlaceNavigator();
}

// Resizes the first data row, which carries the grid, so that the report's bottom plus the
// navigator ends 5 pixels above the window's bottom. For example, with 500 pixels available, the
// last row ending at 420 and the row 100 high, the new height is 100+500-420-5 = 175. Head cells
// below the row's old bottom are shifted by the change, at unzoomed positions.
void TRpSheet::FitGridRowToWindow()
{
    if (!m_grid || !m_report) return;
    const int row = m_report->FirstDataRow();
    if (row < 0 || row >= m_report->RowCount) return;
    // The sheet's own size (its viewport is laid out only once it shows), less the horizontal scroll bar
    // when the report is wider than the room beside the vertical one, which a fitted row always brings.
    const int barWidth = Area().verticalScrollBar()->sizeHint().width();
    const int barHeight = Area().horizontalScrollBar()->sizeHint().height();
    int available = Area().height();
    if (Area().width() - barWidth < ScrollRangeOf(m_report->GetContentExtent().X)) available -= barHeight;
    if (m_navigator) available -= m_navigator->GetHandle()->height() + 5;
    const int oldHeight = m_report->GetRowHeightPx(row);
    const int gridBottom = m_report->GetRowTop(row + 1);
    const int lastBottom = LogicalToView({0, m_report->GetRowTop(m_report->RowCount)}).y();
    const int height = std::max(0, oldHeight + available - lastBottom - 5);
    if (height == oldHeight) return;
    m_report->SetRowHeightPx(row, height);
    // A ZoomY of 0 is taken as 1, so the division below never divides by zero.
    const float zoom = m_report->ZoomY != 0 ? m_report->ZoomY : 1.0F;
    api::ShiftHeadCells(*m_report, static_cast<int>(static_cast<float>(gridBottom) / zoom),
                        m_report->GetRowHeightPx(row) - oldHeight, true);
    UpdateLayout();
    Viewport().update();
}

// The grid starts at the first column cell's left edge on the first data row. It is as wide as its
// columns plus 1, and as high as that row, but at least 1 pixel. Without a first column cell or a
// data row, the grid is hidden.
void TRpSheet::PlaceGrid()
{
    if (!m_grid || !m_report) return;
    api::TMainCell* first = m_grid->GetColumnCell(0);
    const int row = m_report->FirstDataRow();
    if (!first || row < 0) {
        m_grid->SetVisible(false);
        return;
    }
    const lib::TRect r = first->GetRect();
    const QPoint at = LogicalToView({r.Left, m_report->GetRowTop(row)});
    m_grid->SetBounds(at.x(), at.y(), m_grid->ColumnLeft(m_grid->ColCount()) + 1,
                      std::max(1, m_report->GetRowHeightPx(row)));
    m_grid->SetVisible(true);
}

// Tells the listener the new selection, then refreshes the hint and repaints the whole viewport.
void TRpSheet::ReportSelectionChanged(const api::TCellRange& /*old*/)
{
    if (!m_report) return;
    if (OnSelectionChanged) OnSelectionChanged(*m_report, m_report->Selection);
    ShowCellHint();
    Viewport().update();
}

// ---------------------------------------------------------------------------------------------------
// The view

lib::TIntPair TRpSheet::ViewOrigin() const
{
    // Scroll offsets count from the frozen origin, so it is added in. For example, a scroll of 100
    // with a frozen X of 40 maps view x 10 to logical x 150.
    const lib::TIntPair frozen = m_report ? FrozenOrigin(*m_report) : lib::TIntPair{};
    return {m_scrollX + frozen.X, m_scrollY + frozen.Y};
}

QPoint TRpSheet::LogicalToView(const lib::TIntPair& p) const
{
    const lib::TIntPair o = ViewOrigin();
    return QPoint(p.X - o.X, p.Y - o.Y);
}

lib::TIntPair TRpSheet::ViewToLogical(const QPoint& p) const
{
    const lib::TIntPair o = ViewOrigin();
    return {p.x() + o.X, p.y() + o.Y};
}

int TRpSheet::ScrollPos(bool horizontal) const { return horizontal ? m_scrollX : m_scrollY; }

// Each bar's maximum is ScrollRangeOf the content beyond the frozen origin, minus the viewport's
// size, and never below 0. For example, a range of 1000 in a 600-wide viewport gives 0..400. The
// page step is the viewport's size, at least 1.
void TRpSheet::UpdateScrollBars()
{
    if (!m_report) return;
    m_updatingScrollBars = true;
    // Twice: showing one scroll bar changes the other's page.
    for (int pass = 0; pass < 2; ++pass) {
        const lib::TIntPair content = m_report->GetContentExtent();
        const lib::TIntPair frozen = FrozenOrigin(*m_report);
        QScrollBar& h = *Area().horizontalScrollBar();
        QScrollBar& v = *Area().verticalScrollBar();
        const int width = Viewport().width();
        const int height = Viewport().height();
        h.setPageStep(std::max(width, 1));
        v.setPageStep(std::max(height, 1));
        h.setRange(0, std::max(0, ScrollRangeOf(content.X - frozen.X) - width));
        v.setRange(0, std::max(0, ScrollRangeOf(content.Y - frozen.Y) - height));
    }
    m_updatingScrollBars = false;
}

// Scroll bars come first: narrowing a range can clamp a value, which changes the offsets that the
// placements below read.
void TRpSheet::UpdateLayout()
{
    UpdateScrollBars();
    PlaceGrid();
    PlaceNavigator();
    PlaceCellBoxes();
}

// Setting the bar's value is what scrolls: Qt then calls scrollContentsBy, which updates the
// offsets. The target is clamped to the bar's range.
void TRpSheet::ScrollTo(int pos, bool horizontal)
{
    winkit::GetHintWindow().HideHint(kCellHintId);
    QScrollBar& bar = horizontal ? *Area().horizontalScrollBar() : *Area().verticalScrollBar();
    pos = std::clamp(pos, bar.minimum(), bar.maximum());
    if (pos != bar.value()) bar.setValue(pos);
}

// Only vertical line and page actions on a report with a grid page its records; a page moves by
// the dataview's Capacity. When the dataview did not move, because it is already at an end, this
// returns false and the sheet scrolls instead.
bool TRpSheet::ScrollGridPage(ScrollAction action, bool horizontal)
{
    if (!m_grid || horizontal) return false;
    winkit::TRpDataview& page = m_grid->Dataview();
    int step = 0;
    switch (action) {
    case ScrollAction::LineBack: step = -1; break;
    case ScrollAction::LineForward: step = 1; break;
    case ScrollAction::PageBack: step = -page.Capacity(); break;
    case ScrollAction::PageForward: step = page.Capacity(); break;
    default: return false;
    }
    const int rows = m_grid->RowCount();
    m_grid->PostRow();
    if (page.Scroll(step) == 0) return false;
    m_grid->RedrawRows(rows);
    m_grid->GetHandle()->update();
    return true;
}

// The target comes from ScrollTarget with the report's boundaries, the current offset, the
// viewport's size and the content's extent. thumb matters only for the Thumb action.
void TRpSheet::Scroll(ScrollAction action, bool horizontal, int thumb)
{
    if (!m_report) return;
    // The records of a list report's grid page first; the sheet moves only when they cannot.
    if (ScrollGridPage(action, horizontal)) return;
    const lib::TIntPair content = m_report->GetContentExtent();
    const int current = ScrollPos(horizontal);
    const int page = horizontal ? Viewport().width() : Viewport().height();
    const int target = ScrollTarget(ScrollBoundaries(*m_report, horizontal), action, current, thumb, page,
                                    horizontal ? content.X : content.Y);
    ScrollTo(target, horizontal);
}

// Qt emits actionTriggered after moving the slider but before it sets the value. The slider's
// position is therefore the proposed thumb, and setting it here overrides the default step. When
// the grid paged instead, the slider is put back, so the sheet stays where it is.
void TRpSheet::ApplyScrollBar(QScrollBar& bar, bool horizontal, int sliderAction)
{
    bool known = false;
    const ScrollAction action = ActionOf(sliderAction, known);
    if (!known || !m_report) return;
    if (ScrollGridPage(action, horizontal)) {
        bar.setSliderPosition(bar.value());
        return;
    }
    const lib::TIntPair content = m_report->GetContentExtent();
    const int page = horizontal ? Viewport().width() : Viewport().height();
    const int target = ScrollTarget(ScrollBoundaries(*m_report, horizontal), action, bar.value(),
                                    bar.sliderPosition(), page, horizontal ? content.X : content.Y);
    bar.setSliderPosition(std::clamp(target, bar.minimum(), bar.maximum()));
}

// A positive delta (wheel away from the user) moves one line back. Nothing happens when the
// content already fits vertically.
void TRpSheet::Wheel(int delta)
{
    if (!m_report || delta == 0) return;
    if (Area().verticalScrollBar()->maximum() <= 0) return;  // the content fits
    Scroll(delta > 0 ? ScrollAction::LineBack : ScrollAction::LineForward, false);
}

// Scrolls each axis just far enough to show the rect, measured from the frozen origin like the
// scroll offsets.
void TRpSheet::EnsureVisible(const lib::TRect& logical)
{
    const lib::TIntPair frozen = m_report ? FrozenOrigin(*m_report) : lib::TIntPair{};
    ScrollTo(EnsureVisiblePos(m_scrollX, Viewport().width(), logical.Left - frozen.X, logical.Right - frozen.X),
             true);
    ScrollTo(
        EnsureVisiblePos(m_scrollY, Viewport().height(), logical.Top - frozen.Y, logical.Bottom - frozen.Y),
        false);
}

// Only brings the cell's area into view; the report's selection is not changed here.
void TRpSheet::SelectCell(api::TCell* cell)
{
    if (!cell) return;
    if (api::TMainCell* main = cell->AreaMain()) EnsureVisible(main->GetRect());
}

// The rect's size is the logical extent, so only its corner moves with scrolling. A selected head
// cell is widened by 4 pixels on each side and shifted by 1, so the rect covers its red frame.
QRect TRpSheet::CellScreenRect(api::TMainCell& mainCell) const
{
    const lib::TRect r = mainCell.GetRect();
    QRect rect(LogicalToView({r.Left, r.Top}), LogicalToView({r.Right, r.Bottom}));
    rect.setSize(QSize(r.Right - r.Left, r.Bottom - r.Top));
    auto* head = dynamic_cast<api::THeadMainCell*>(&mainCell);
    if (head && head->HeadSelected) rect = rect.adjusted(-4, -4, 4, 4).translated(1, 1);
    return rect;
}

// The 3-pixel margin takes in the selection frame drawn around the cell.
void TRpSheet::InvalidateCell(api::TMainCell& mainCell)
{
    if (HasHandle()) Viewport().update(CellScreenRect(mainCell).adjusted(-3, -3, 3, 3));
}

void TRpSheet::Repaint(bool /*recordGrid*/)
{
    if (HasHandle()) Viewport().update();
}

// Content is measured at zoom 1, and the old zoom is put back even when measuring throws. A report
// with fixed rows or columns is fitted to the sheet's parent window. Room is the window's size
// minus the scroll bar's width and 5 pixels.
float TRpSheet::FitFactor()
{
    if (!m_report) return 1.0F;
    const float zx = m_report->ZoomX;
    const float zy = m_report->ZoomY;
    lib::TIntPair content;
    try {
        m_report->ZoomX = m_report->ZoomY = 1.0F;
        content = m_report->GetContentExtent();
    } catch (...) {
        m_report->ZoomX = zx;
        m_report->ZoomY = zy;
        throw;
    }
    m_report->ZoomX = zx;
    m_report->ZoomY = zy;
    QWidget* window = GetHandle();
    if (m_report->HasFixedRowsCols() && window->parentWidget()) window = window->parentWidget();
    const int barWidth = Area().style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return FitFactorOf(content.X, content.Y, window->width() - barWidth - 5, window->height() - barWidth - 5,
                       m_report->IsPlanar());
}

// Index 0 means fit-to-window; other indexes come from the zoom table.
float TRpSheet::ZoomFactor(int index) { return index == 0 ? FitFactor() : ZoomTableFactor(index); }

void TRpSheet::SetZoom(float factor)
{
    if (!m_report) return;
    m_report->ZoomX = m_report->ZoomY = factor;
    UpdateLayout();
    if (IsEditing() && m_editCell) PlaceEditorOnCell(*m_editCell);
    Viewport().update();
}

// Changing the zoom index marks the definition as changed. Setting the same index only applies the
// factor again.
void TRpSheet::SetZoomIndex(int index)
{
    if (!m_report) return;
    if (index != m_report->viewRate) m_report->DefinitionChanged = 1;  // the definition will be saved
    m_report->viewRate = index;
    SetZoom(ZoomFactor(index));
}

// An invisible head cell is always deselected. Entry is ended first. Both the old and the new
// frame areas are repainted, because CellScreenRect grows when the cell is selected.
void TRpSheet::SelectHeadCell(api::THeadMainCell& head, bool selected)
{
    if (!head.IsVisible()) selected = false;
    if ((head.HeadSelected != 0) == selected) return;
    EndEdit(false);
    const QRect old = CellScreenRect(head);
    head.HeadSelected = selected ? 1 : 0;
    Viewport().update(old.adjusted(-4, -4, 4, 4));
    Viewport().update(CellScreenRect(head).adjusted(-4, -4, 4, 4));
}

void TRpSheet::OffsetHeadCells(const std::vector<api::THeadMainCell*>& list, int dx, int dy, bool scaled)
{
    if (!m_report) return;
    if (scaled) {
        dx = static_cast<int>(std::lround(dx / m_report->ZoomX));
        dy = static_cast<int>(std::lround(dy / m_report->ZoomY));
    }
    for (api::THeadMainCell* head : list) m_report->MoveHeadCell(*head, dx, dy);
}

// Each selected head cell is invalidated at its old place and again at its new one. The definition
// counts as changed only when at least one cell moved.
void TRpSheet::MoveHeadCells(int dx, int dy, bool scaled)
{
    if (!m_report) return;
    std::vector<api::THeadMainCell*> selected;
    for (const auto& entry : m_report->HeadCells)
        if (api::THeadMainCell* head = entry.second->HeadMainCell(); head->HeadSelected)
            selected.push_back(head);
    for (api::THeadMainCell* head : selected) InvalidateCell(*head);
    OffsetHeadCells(selected, dx, dy, scaled);
    if (!selected.empty()) m_report->DefinitionChanged = 1;
    for (api::THeadMainCell* head : selected) InvalidateCell(*head);
}

// A 1x1 image gives a painter, so the report can measure text widths without painting on screen.
void TRpSheet::RefitHeadCells()
{
    if (!m_report || !HasHandle()) return;
    QImage scratch(1, 1, QImage::Format_RGB32);
    QPainter painter(&scratch);
    qs::ui::QtCanvas canvas(painter);
    m_report->FitHeadCellWidths(canvas);
}

void TRpSheet::SetGuide(int pos, bool vertical)
{
    m_guidePos = pos;
    m_guideVertical = vertical;
    Viewport().update();
}

// After loading the record, the grid is filled again and head cells that turned invisible lose
// their selection. A view report then recalculates its formula and link cells.
void TRpSheet::RefreshData(int flag)
{
    if (!m_report) return;
    m_report->LoadCurrentRecord(static_cast<std::uint8_t>(flag));
    if (m_grid) m_grid->PrepareGridDataset();  // the rows of the unit and period now current
    for (const auto& entry : m_report->HeadCells)
        if (api::THeadMainCell* head = entry.second->HeadMainCell(); !head->IsVisible())
            head->HeadSelected = 0;
    RefitHeadCells();
    if (m_report->Kind == api::rkView) {
        qs::Seam<api::IFormulaSeam>().CalcFormulaCells(*m_report, false);
        api::RefreshLinkCells(*m_report);
    }
    PlaceNavigator();
    UpdateAuditMarkButton();
    if (HasHandle()) Viewport().update();
}

// Each report kind takes one branch: a list is reloaded through its grid, a floating sheet or a
// horizontal list is replaced by a companion, and any other report calculates its analysis areas
// and formulas in place.
void TRpSheet::Recalc()
{
    if (!m_report) return;
    if (m_report->Task) m_report->Task->SetCurrentBbq(m_report->Task->CurrentBbq);
    RefitHeadCells();
    if (m_grid) {
        // A list is filled again from its source before its rows are shown. The calculation appends:
        // the table is emptied first (in its own file), else every refresh would add the rows again. A
        // list without its analysis object has nothing to refill it from and keeps its rows.
        if (m_report->Kind == api::rkQueryList && m_report->GetAnalyseObj()) {
            // An open table keeps its FileNameOverride; otherwise the report's own data file name
            // is opened.
            const bool open = m_report->MainTable && m_report->MainTable->Active();
            m_report->OpenDataTableFile(
                open ? m_report->MainTable->FileNameOverride : m_report->GetDataTableFileName(), true);
            qs::Seam<api::IAnalysisSeam>().CalcListAnalysis(*m_report);
        }
        m_grid->Reload(true);
        Viewport().update();
        return;
    }
    // A floating sheet is a template: it is unfolded into its fixed companion, which is shown and
    // calculated in its place.
    if (m_report->Kind == api::rkFloatFormatCal && m_book) {
        ShowCompanion(*m_report);
        return;
    }
    // A horizontal list shows its records laid out side by side in a companion built from the layout; the
    // companion refreshed builds a new one from the same layout.
    if (m_report->Kind == api::rkHoriList && m_book) {
        api::TReport* layout = m_report->SourceReport;
        const bool companion = layout && layout->Kind == api::rkHoriList && layout->ResultReport == m_report;
        ShowCompanion(companion ? *layout : *m_report);
        return;
    }
    // The analysis areas first: the sheet's own formulas may read their results.
    qs::Seam<api::IAnalysisSeam>().CalcReportFxqs(*m_report);
    qs::Seam<api::IFormulaSeam>().CalcFormulaCells(*m_report, true);
    qs::Seam<api::IFormulaSeam>().CalcSequenceCells(*m_report, false, true);
    Viewport().update();
}

// The earlier companion's sheet is closed, its name is removed from the catalogue unless it shares
// the source's name, and it is taken out of the task. A new companion is then built, the tabs are
// rebuilt and the companion's sheet is activated. A floating companion is calculated by its own
// sheet's Recalc.
void TRpSheet::ShowCompanion(api::TReport& source)
{
    // Only locals from here on: closing the earlier companion's sheet may free this one.
    TTaskBook* book = m_book;
    // Kept in a local before the old companion goes, since everything after that point may run on
    // a freed sheet.
    const bool floating = source.Kind == api::rkFloatFormatCal;
    if (api::TReport* old = source.ResultReport) {
        // The companion of an earlier refresh goes; nothing of it is stored.
        if (TRpSheet* sheet = book->FindBookSheet(*old, false)) book->CloseSheet(*sheet);
        source.ResultReport = nullptr;
        if (source.Task && source.Task->ReportCatalogue && old->Name != source.Name)
            source.Task->ReportCatalogue->Remove(old->Name);
        auto owned = old->RemoveFromTask(false);
    }
    auto& seam = qs::Seam<api::IAnalysisSeam>();
    api::TReport* made = nullptr;
    try {
        made = floating ? seam.BuildFloatReport(source) : seam.BuildHorizontalList(source);
    } catch (...) {
        // The earlier companion is gone: the tabs offer the source again while the error is shown.
        book->RebuildTabs();
        if (TRpSheet* sheet = book->FindBookSheet(source, true)) book->ActivateSheet(*sheet);
        throw;
    }
    // With a companion the source leaves the tabs; without one (a block that cannot be repeated) it is
    // offered again in place of the companion that went.
    book->RebuildTabs();
    if (!made) {
        if (TRpSheet* sheet = book->FindBookSheet(source, true)) book->ActivateSheet(*sheet);
        return;
    }
    TRpSheet* sheet = book->FindBookSheet(*made, true);
    if (!sheet) return;
    book->ActivateSheet(*sheet);
    if (floating) {
        sheet->Recalc();
        return;
    }
    // The total block's sums are the companion's only formulas.
    qs::Seam<api::IFormulaSeam>().CalcFormulaCells(*made, true);
    qs::Seam<api::IFormulaSeam>().CalcSequenceCells(*made, false, true);
    sheet->Viewport().update();
}

// ---------------------------------------------------------------------------------------------------
// Painting

bool TRpSheet::ShowsDropButton(api::TMainCell& mainCell)
{
    // Fixed cells never get a drop button. For other cells, the decision is winkit's, using the
    // task's code dictionary when there is one.
    if (!m_report || mainCell.IsFixCell()) return false;
    return winkit::ShowsDropButton(mainCell, m_report->Task ? m_report->Task->CodeDictionary.get() : nullptr);
}

// The button's height follows the cell font's height at the current zoom, measured on a sample
// with a descender and a CJK character.
QRect CellDropButton(const api::TMainCell& mainCell, const lib::TRect& cell, float zoom)
{
    const QFontMetrics metrics(winkit::QFontOf(mainCell.Font, zoom));
    return ToQRect(DropButtonRect(cell, metrics.size(0, QStringLiteral("g啊")).height()));
}

QRect TRpSheet::DropButtonOf(api::TMainCell& mainCell) const
{
    return CellDropButton(mainCell, mainCell.GetRect(), m_report->GetZoomFactor());
}

// The press and current points are each converted with the scroll offsets of their own moment, so
// the band stays anchored while the sheet scrolls during a drag. For example, a press at (10,10)
// with no scroll and a current point (5,40) after scrolling 100 down give {5,10,11,141}.
lib::TRect TRpSheet::BandRect() const
{
    const lib::TIntPair frozen = m_report ? FrozenOrigin(*m_report) : lib::TIntPair{};
    const int x1 = m_downPoint.x() + m_downScroll.X + frozen.X;
    const int y1 = m_downPoint.y() + m_downScroll.Y + frozen.Y;
    const int x2 = m_curPoint.x() + m_curScroll.X + frozen.X;
    const int y2 = m_curPoint.y() + m_curScroll.Y + frozen.Y;
    return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) + 1, std::max(y1, y2) + 1};
}

// Only non-planar reports of a task have linked cells drawn. A merged area returns the same main
// cell for each of its grid cells, so the set paints each area once.
void TRpSheet::PaintLinkedCells(QPainter& painter, const lib::TRect& logical)
{
    if (m_report->IsPlanar() || !m_report->Task) return;
    std::set<api::TMainCell*> done;
    for (int r = 0; r < m_report->RowCount; ++r)
        for (int c = 0; c < m_report->ColCount; ++c) {
            api::TMainCell* cell = m_report->AreaMainCellAt(r, c);
            if (!cell || !cell->Link || !cell->Link->IsValid() || !done.insert(cell).second) continue;
            const lib::TRect rect = cell->GetRect();
            if (ToQRect(rect).intersects(ToQRect(logical)))
                PaintLinkedReport(*m_report, painter, *cell->Link, rect);
        }
}

// Order matters: background, report cells, linked reports, head frames, the selection frame, the
// drop button, then the drag outlines or the band. All of these use logical coordinates through
// the translation. The guide line is drawn last, in view coordinates, after the painter is
// restored.
void TRpSheet::Paint(QPainter& painter, const QRect& clip)
{
    if (!m_report) {
        painter.fillRect(clip, Qt::white);
        return;
    }
    api::TTask* task = m_report->Task;
    // An adjusted unit or the balance dataset gets a grey hatched background instead of the
    // report's colour.
    if (m_report->IsUnitAdjusted() || (task && enc::SameText(task->CurrentDataset, kBalanceDataset))) {
        // Rounded or balanced values look different.
        painter.fillRect(clip, Qt::white);
        painter.fillRect(clip, QBrush(Qt::gray, Qt::HorPattern));
    } else {
        painter.fillRect(clip, BackgroundOf(m_report->Color));
    }
    PlaceCellBoxes();
    const lib::TIntPair origin = ViewOrigin();
    painter.save();
    painter.translate(-origin.X, -origin.Y);
    const lib::TRect logical{clip.left() + origin.X, clip.top() + origin.Y, clip.right() + 1 + origin.X,
                             clip.bottom() + 1 + origin.Y};
    {
        qs::ui::QtCanvas canvas(painter);
        m_report->PaintRect(canvas, logical, true, m_report->GetScrollRange());
    }
    PaintLinkedCells(painter, logical);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Selected header cells: a red frame 3 pixels outside.
    for (const auto& entry : m_report->HeadCells) {
        api::THeadMainCell* head = entry.second->HeadMainCell();
        if (!head->HeadSelected || !head->IsVisible()) continue;
        const lib::TRect r = head->GetRect();
        painter.setPen(QPen(Qt::red, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(
            QRect(r.Left - 3 + 1, r.Top - 3 + 1, r.Right - r.Left + 6 - 1, r.Bottom - r.Top + 6 - 1));
    }
    // The black selection frame is not drawn on a head cell or while the editor is open, since the
    // editor covers the cell.
    api::TCell* selected = m_report->GetSelectedCell();
    if (selected && !IsHeadCell(selected) && !m_report->Editing) {
        const lib::TRect r = m_report->RangeToRect(m_report->Selection);
        if (ToQRect(r).intersects(ToQRect(logical))) {
            painter.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            painter.setBrush(Qt::NoBrush);
            // One pixel inside, moved one pixel right and down.
            painter.drawRect(QRect(r.Left + 2, r.Top + 2, r.Right - r.Left - 2, r.Bottom - r.Top - 2));
        }
        api::TMainCell* main = selected->AreaMain();
        if (main && ShowsDropButton(*main)) {
            winkit::DrawDropButton(painter, Area(), DropButtonOf(*main));
        }
    }
    if (m_mouseDown && m_movingHeadCells) {
        // Scrolling during the drag is included, so the outlines follow the mouse over content
        // that moved.
        const int dx = m_curPoint.x() - m_downPoint.x() + m_curScroll.X - m_downScroll.X;
        const int dy = m_curPoint.y() - m_downPoint.y() + m_curScroll.Y - m_downScroll.Y;
        painter.setPen(QPen(Qt::blue, 1));
        painter.setBrush(Qt::NoBrush);
        for (const auto& entry : m_report->HeadCells)
            if (api::THeadMainCell* head = entry.second->HeadMainCell(); head->HeadSelected)
                painter.drawRect(ToQRect(head->GetRect()).translated(dx, dy).adjusted(0, 0, -1, -1));
    } else if (m_mouseDown && m_showBand) {
        painter.setPen(QPen(Qt::blue, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(ToQRect(BandRect()).adjusted(1, 1, -1, -1));
    }
    painter.restore();
    // A negative m_guidePos means no guide line.
    if (m_guidePos >= 0) {
        painter.setPen(QPen(Qt::blue, 1, Qt::DashLine));
        if (m_guideVertical)
            painter.drawLine(m_guidePos, 0, m_guidePos, Viewport().height());
        else
            painter.drawLine(0, m_guidePos, Viewport().width(), m_guidePos);
    }
}

// ---------------------------------------------------------------------------------------------------
// Cell entry

void TRpSheet::CheckCanEdit(api::TCell* cell)
{
    if (m_report) workbook::CheckCanEdit(*m_report, cell);
}

// Both conditions are required: an OLE entry, for example, leaves the editor hidden.
bool TRpSheet::IsEditing() const { return m_report && m_report->Editing && m_editor->IsVisible(); }

// The editor is placed one pixel right of and below the cell's screen rect, and keeps the cell's
// vertical alignment.
void TRpSheet::PlaceEditorOnCell(api::TMainCell& mainCell)
{
    const QRect r = CellScreenRect(mainCell).translated(1, 1);
    m_editor->PlaceEditor({r.left(), r.top(), r.left() + r.width(), r.top() + r.height()},
                          mainCell.GetLayout().VerticalAlign);
}

// Fixed cells and non-data cells are never edited. CheckCanEdit runs before the report's own
// refusal and the formula-wizard test in query mode. The undo step opens before the editor is
// bound. An OLE cell is activated in place instead: it sets neither m_editCell nor Editing, and it
// is refused in browse mode 1.
void TRpSheet::BeginEdit(api::TMainCell& mainCell)
{
    if (!m_report) return;
    api::TDataCell* data = mainCell.IsFixCell() ? nullptr : mainCell.GetDataCell();
    if (data) CheckCanEdit(nullptr);
    api::TTask* task = m_report->Task;
    const bool query = task && task->IsQueryMode();
    if (!data || !m_report->CanEditCell(mainCell) || (query && BookEvents().FormulaWizardOpen)) return;
    api::BeginUndo(mainCell.GetName() + kEntryUndo);
    api::UndoAddObject(&mainCell);
    m_editor->BindCell(*data, task ? task->CodeDictionary.get() : nullptr, task && task->BrowseMode == 1);
    if (data->OleObject) {
        if (task && task->BrowseMode == 1) throw Exception(kNoOleInQuery);
        data->OleObject->Activate(false);
        return;
    }
    m_editCell = &mainCell;
    PlaceEditorOnCell(mainCell);
    m_editor->SetText(EditorStartText(*data));
    m_editor->SetVisible(true);
    if (winkit::TWindow* window = m_editor->GetWindow()) window->SetFocus();
    m_report->Editing = 1;
    InvalidateCell(mainCell);
}

// The text is stored and the undo step closed only when the edit is not cancelled and a cell is
// still selected. EAbort passes straight on. Any other error is shown, the focus goes back to the
// editor and Abort() is called, so a refused value stops the key that ended the edit. After a
// stored value, linked reports are refreshed, and auto-audit runs on every end that is not a
// cancel.
void TRpSheet::EndEdit(bool cancel)
{
    if (!m_report || !m_report->Editing) return;
    api::TMainCell* cell = m_editCell;
    api::TDataCell* data = cell ? cell->GetDataCell() : nullptr;
    bool stored = false;
    if (!cancel && data && m_report->GetSelectedCell()) {
        try {
            const std::string text = m_editor->GetText();
            data->SetText(text);
            api::EndUndo(true);
            stored = true;
            if (const std::string warning = RangeWarning(*data, text); !warning.empty())
                winkit::ShowCaptionedInfoBox(kCaptionInfo, warning);
        } catch (const EAbort&) {
            throw;
        } catch (const std::exception& e) {
            if (*e.what()) winkit::ShowErrorBox(e.what());
            if (winkit::TWindow* window = m_editor->GetWindow()) window->SetFocus();
            Abort();
        }
    }
    m_editor->SetVisible(false);
    m_report->Editing = 0;
    m_editCell = nullptr;
    if (stored) AfterCellChanged(*cell);
    if (cell) InvalidateCell(*cell);
    Area().setFocus(Qt::OtherFocusReason);
    api::TTask* task = m_report->Task;
    if (!cancel && task && task->AutoAudit)
        qs::Seam<api::IAuditSeam>().AuditReport(*task, *m_report, m_report->IsPlanar(), true);
}

// Needs both backup cells defined. On the xxb report itself, a non-blank user cell sets the date
// cell to "1" and repaints it. From any other report, the same rule is applied to the xxb's record
// fields.
void TRpSheet::UpdateBackupMark()
{
    api::TTask* task = m_report ? m_report->Task : nullptr;
    if (!task || !task->HasBackupUserCell() || !task->HasBackupDateCell()) return;
    api::TReport* xxb = task->GetXxbReport();
    if (!xxb) return;
    if (m_report == xxb) {
        api::TDataCell* user = xxb->FindDataCell(task->BackUserCell);
        api::TDataCell* date = xxb->FindDataCell(task->BackupDateCell);
        if (user && date && !lib::Trim(user->GetValue()).empty()) {
            date->SetValue("1");
            if (date->MainCell) InvalidateCell(*date->MainCell);
        }
        return;
    }
    if (!lib::Trim(xxb->GetFieldText("BACKUSER")).empty()) task->SetRecordField(*xxb, "BACKUPDATE", "1");
}

// Another report whose EditableCellNames lists this cell as ",NAME," (compared in upper case)
// makes the book save and rebuild its tabs. Only commas on both sides count as a match. The first
// such report is enough, so the search stops there.
void TRpSheet::AfterCellChanged(api::TMainCell& mainCell)
{
    UpdateBackupMark();
    api::TTask* task = m_report ? m_report->Task : nullptr;
    if (!task || !m_book) return;
    const std::string needle = "," + enc::AsciiUpper(mainCell.GetFullName()) + ",";
    for (auto* list : {&task->Reports, &task->AnalysisReports})
        for (api::TReportItem& item : *list) {
            api::TReport* other = item.Object.get();
            if (!other || other == m_report) continue;
            if (enc::AsciiUpper(other->EditableCellNames).find(needle) == std::string::npos) continue;
            // A display condition of another report reads the cell: save, then offer the tabs anew.
            m_book->SaveCurrentData(false, false, true);
            m_book->RebuildTabs();
            return;
        }
}

void TRpSheet::ForgetChanges()
{
    if (m_grid) m_grid->DropChangeMarks();
}

// Without a current user, nothing is posted. A selective-sum view drops its changes and clears
// Modified instead. A grid's row is posted first; a horizontal list never posts the report's
// current record.
void TRpSheet::PostData()
{
    EndEdit(false);
    if (!m_report || !m_report->Task || lib::Trim(m_report->Task->CurrentUserid).empty()) return;
    if (m_report->Task->IsSelectiveSumView()) {
        // A computed result is shown, not the key's records: its changes are dropped, nothing is written.
        if (m_grid) m_grid->DropChangeMarks();
        m_report->Modified = 0;
        return;
    }
    if (m_grid) m_grid->PostRow();
    if (m_report->Kind != api::rkHoriList) m_report->PostCurrentRecord();
}

// Typing is ignored during a mouse drag and when the first byte is a control character. Otherwise
// an entry begins and the typed text replaces the cell's text. A refusal message from the editor
// is shown, but the text is still set.
void TRpSheet::TypeText(const std::string& text)
{
    if (!m_report || m_mouseDown || text.empty() || static_cast<unsigned char>(text.front()) < 32) return;
    if (IsEditing()) {
        // The rest of a burst of typing that reached the sheet before the editor took the focus.
        m_editor->SetText(m_editor->GetText() + text);
        return;
    }
    api::TCell* selected = m_report->GetSelectedCell();
    api::TMainCell* main = selected ? selected->AreaMain() : nullptr;
    api::TTask* task = m_report->Task;
    if (!main) {
        // Without a current unit (a new period has none) no cell is selected either: the user is told
        // why the typing goes nowhere.
        if (task && lib::Trim(task->CurrentUserid).empty()) CheckCanEdit(nullptr);
        return;
    }
    CheckCanEdit(nullptr);
    if (!m_report->CanEditCell(*main) || (task && task->IsQueryMode() && BookEvents().FormulaWizardOpen))
        return;
    BeginEdit(*main);
    if (!IsEditing()) return;
    if (const std::string why = m_editor->RefusalOf(text); !why.empty())
        winkit::ShowCaptionedInfoBox(kCaptionInfo, why);
    m_editor->SetText(text);
}

// ---------------------------------------------------------------------------------------------------
// Keys, mouse and selection

void TRpSheet::EndQueryInput()
{
    if (IsEditing()) EndEdit(false);
}

// A null cell clears both the selection and all head cells. A head cell clears the report's
// selection and selects itself. Any other cell is selected, and a visible check-box window on it
// takes the focus instead of the area.
void TRpSheet::SetCurrentCell(api::TCell* cell)
{
    if (!m_report) return;
    EndEdit(false);
    if (!cell) {
        m_report->SelectCell(nullptr);
        for (const auto& entry : m_report->HeadCells) SelectHeadCell(*entry.second->HeadMainCell(), false);
    } else if (IsHeadCell(cell)) {
        m_report->SelectCell(nullptr);
        SelectHeadCell(*static_cast<api::THeadCell*>(cell)->HeadMainCell(), true);
    } else {
        m_report->SelectCell(cell);
        api::TMainCell* main = cell->AreaMain();
        api::TDataCell* data = main && main->IsDataCell() ? main->GetDataCell() : nullptr;
        if (winkit::TCheckGroupBox* box = data && !m_report->IsPlanar() ? PlaceBoxWindow(*data) : nullptr;
            box && box->isVisible()) {
            // The cell's box takes the keys; its arrows leave it for the neighbouring cells.
            box->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    Area().setFocus(Qt::OtherFocusReason);
}

// With the task's ColumnFirst set, entry order runs down the columns; otherwise it runs across the
// rows within the scroll range.
api::TCell* TRpSheet::NextInEntryOrder(api::TCell* from)
{
    const api::TCellRange range = m_report->GetScrollRange();
    const bool columnFirst = m_report->Task && m_report->Task->ColumnFirst;
    return columnFirst ? m_report->NextCellDown(range, from)
                       : m_report->NextCell(range, from, true, false, true);
}

// A null target, as at the end of the range, leaves the selection where it is.
void TRpSheet::MoveTo(api::TCell* target)
{
    if (!target) return;
    SelectCell(target);
    Viewport().update();
    SetCurrentCell(target);
}

// Returns true when the key was used. Navigation keys end the entry first, so a refused value
// stops the key before it moves.
bool TRpSheet::SheetKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    winkit::GetHintWindow().HideHint(kCellHintId);
    if (!m_report || m_mouseDown) return false;
    api::TTask* task = m_report->Task;
    const bool queryMode = task && task->IsQueryMode();
    const api::TCellRange range = m_report->GetScrollRange();
    api::TCell* current = m_report->GetSelectedCell();
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: EndEdit(false); break;  // a refused value stops the key here
    default: break;
    }
    // On a link cell the vertical keys page the rows it shows, and do nothing else.
    if (api::TMainCell* main = current ? current->AreaMain() : nullptr; main && api::IsLinkCell(*main)) {
        // Up, Down, PageUp and PageDown become directions 0 to 3 for PageLinkCell; any other key
        // falls through to the normal handling.
        const int direction = key == Qt::Key_Up         ? 0
                              : key == Qt::Key_Down     ? 1
                              : key == Qt::Key_PageUp   ? 2
                              : key == Qt::Key_PageDown ? 3
                                                        : -1;
        if (direction >= 0) {
            if (api::PageLinkCell(*main, direction)) InvalidateCell(*main);
            return true;
        }
    }
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // In query mode, Enter runs the query instead of moving to the next cell.
        if (queryMode) {
            Messenger().DoQueryExecuted(static_cast<TRpSheet*>(this));
            return true;
        }
        MoveTo(NextInEntryOrder(current));
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: MoveTo(NextInEntryOrder(current)); return true;
    case Qt::Key_Right: MoveTo(m_report->NextCell(range, current, true, false, true)); return true;
    case Qt::Key_Left: MoveTo(m_report->PrevCell(range, current)); return true;
    case Qt::Key_Up: MoveTo(m_report->PrevCellUp(range, current)); return true;
    case Qt::Key_Down: MoveTo(m_report->NextCellDown(range, current)); return true;
    case Qt::Key_PageUp: Scroll(ScrollAction::PageBack, false); return true;
    case Qt::Key_PageDown: Scroll(ScrollAction::PageForward, false); return true;
    case Qt::Key_Escape:
        if (m_report->Editing) {
            EndEdit(true);
            return true;
        }
        if (queryMode && task) {
            task->ClearQueryConditions();
            Messenger().DoQueryExecuted(static_cast<TRpSheet*>(this));
        }
        return false;  // the main window hears Esc too
    case Qt::Key_Delete: ClearSelectedCells(); return true;
    case Qt::Key_C:
    case Qt::Key_V:
        // Until the main window carries its edit actions, the sheet copies and pastes itself.
        if (!(modifiers & Qt::ControlModifier)) break;
        if (key == Qt::Key_C)
            CopyToClipboard();
        else
            PasteFromClipboard();
        return true;
    case Qt::Key_F2:
        if (current && current->AreaMain()) BeginEdit(*current->AreaMain());
        return true;
    default: break;
    }
    return false;
}

// Records the press point and scroll offsets for the band. Pressing on an already selected head
// cell without Ctrl starts a drag of the selected head cells.
void TRpSheet::MousePress(const QPoint& view, Qt::KeyboardModifiers modifiers)
{
    winkit::GetHintWindow().HideHint(kCellHintId);
    if (!m_report) return;
    m_mouseDown = true;
    m_downScroll = m_curScroll = {m_scrollX, m_scrollY};
    m_downPoint = m_curPoint = view;
    m_showBand = false;
    api::THeadMainCell* head = m_report->HeadCellAt(ViewToLogical(view));
    m_movingHeadCells = head && head->HeadSelected && !(modifiers & Qt::ControlModifier);
    Area().setFocus(Qt::MouseFocusReason);
    Viewport().update();
}

// Without a held button, this only tracks the hovered cell for the hint and the Messenger. While
// dragging, the sheet autoscrolls near the edges, and the band is shown unless head cells are
// being moved.
void TRpSheet::MouseMove(const QPoint& view, bool buttonHeld)
{
    if (!m_report) return;
    if (!buttonHeld || !m_mouseDown) {
        api::TMainCell* hover = m_report->HitTest(ViewToLogical(view), true);
        Messenger().DoCellHover(hover);
        m_hoverCell = hover;
        ShowCellHint();
        return;
    }
    winkit::GetHintWindow().HideHint(kCellHintId);
    const lib::TIntPair content = m_report->GetContentExtent();
    const int stepX = AutoScrollStep(view.x(), Viewport().width(), ScrollRangeOf(content.X), false);
    const int stepY = AutoScrollStep(view.y(), Viewport().height(), ScrollRangeOf(content.Y), true);
    if (stepX != 0) Scroll(ScrollAction::Thumb, true, m_scrollX + stepX);
    if (stepY != 0) Scroll(ScrollAction::Thumb, false, m_scrollY + stepY);
    m_curScroll = {m_scrollX, m_scrollY};
    m_curPoint = view;
    m_showBand = !m_movingHeadCells;
    Viewport().update();
}

// A head cell drag ends by moving the cells by the total offset, including any scrolling.
// Otherwise the band selects the head cells it touches (Ctrl toggles, and without Ctrl others are
// deselected) and becomes the cell selection.
void TRpSheet::MouseRelease(const QPoint& view, Qt::KeyboardModifiers modifiers)
{
    if (!m_report || !m_mouseDown) return;
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool shift = modifiers & Qt::ShiftModifier;
    m_mouseDown = false;
    m_showBand = false;
    m_curScroll = {m_scrollX, m_scrollY};
    m_curPoint = view;
    const lib::TRect band = BandRect();
    Viewport().update();
    if (m_movingHeadCells) {
        m_movingHeadCells = false;
        MoveHeadCells(m_curPoint.x() - m_downPoint.x() + m_curScroll.X - m_downScroll.X,
                      m_curPoint.y() - m_downPoint.y() + m_curScroll.Y - m_downScroll.Y, true);
        return;
    }
    bool anyHead = false;
    for (const auto& entry : m_report->HeadCells) {
        api::THeadMainCell& head = *entry.second->HeadMainCell();
        if (!head.IsVisible()) continue;
        if (ToQRect(head.GetRect()).intersects(ToQRect(band)))
            SelectHeadCell(head, ctrl ? !head.HeadSelected : true);
        else if (!ctrl)
            SelectHeadCell(head, false);
        anyHead = anyHead || head.HeadSelected;
    }
    EndEdit(false);
    api::TCellRange range;
    // A band covering no cells, or one that left any head cell selected, empties the cell
    // selection.
    if (!m_report->RectToRange(band, range) || anyHead) {
        m_report->SetSelection({}, false);
        return;
    }
    if (!ctrl)
        for (const auto& entry : m_report->HeadCells) SelectHeadCell(*entry.second->HeadMainCell(), false);
    range = m_report->ExpandRangeToAreas(range);
    if (m_report->RangeIsNotOneArea(range)) {
        m_report->SetSelection(range, ctrl || shift);
    } else {
        api::TCell* before = m_report->GetSelectedCell();
        api::TMainCell* clicked = m_report->AreaMainCellAt(range.row, range.col);
        // A second click is a click on the cell that was already selected. Only then can the drop
        // button or the OLE button act.
        const bool secondClick = before && clicked && before->AreaMain() == clicked;
        // Shift extends from the previous cell's area. The click is ignored unless the union holds
        // only data cells.
        if (shift && before && before->AreaMain() && !IsHeadCell(before)) {
            range = api::TReport::UnionRanges(before->AreaMain()->GetCellRange(), range);
            if (!m_report->RangeHasOnlyDataCells(range)) return;
        }
        m_report->SetSelection(range, false);
        if (clicked) SelectCell(clicked->GetCell());
        if (clicked && !shift && !ctrl) ClickCellBox(*clicked, ViewToLogical(view));
        if (secondClick && clicked->IsDataCell()) {
            const lib::TIntPair at = ViewToLogical(view);
            const auto inside = [&at](const lib::TRect& r) {
                return at.X >= r.Left && at.X < r.Right && at.Y >= r.Top && at.Y < r.Bottom;
            };
            api::TDataCell* data = clicked->GetDataCell();
            api::TTask* task = m_report->Task;
            if (ShowsDropButton(*clicked)) {
                CheckCanEdit(nullptr);
                const QRect button = DropButtonOf(*clicked);
                if (inside({button.left(), button.top(), button.right() + 1, button.bottom() + 1})) {
                    BeginEdit(*clicked);
                    if (auto* combo = dynamic_cast<winkit::TMyCombobox*>(m_editor->GetWindow()))
                        combo->Combo().showPopup();
                }
            } else if (data && data->OleObject && !(task && task->IsQueryMode())) {
                CheckCanEdit(nullptr);
                if (inside(OleButtonRect(clicked->GetRect()))) data->OleObject->Activate(true);
            }
        }
    }
    const api::TCellRange& area = m_report->Selection;
    // The Messenger gets the area as column, row, row count and column count, in that order.
    Messenger().DoSelectArea(this, {area.col, area.row, area.rowCount, area.colCount});
}

// A valid link cell activates the linked report's sheet and opens no editor. Otherwise the cell is
// selected and edited: a combo box opens its list, and other editors receive the double click's
// point.
void TRpSheet::EditAtPoint(const QPoint& view)
{
    if (!m_report) return;
    m_mouseDown = false;
    EndEdit(false);
    api::TMainCell* main = m_report->HitTest(ViewToLogical(view), true);
    if (!main) return;
    if (main->Link && main->Link->IsValid() && m_book && m_report->Task) {
        if (api::TReport* linked = m_report->Task->FindReport(main->Link->LinkedReport))
            if (TRpSheet* sheet = m_book->FindBookSheet(*linked, true)) m_book->ActivateSheet(*sheet);
        return;
    }
    Viewport().update();
    SetCurrentCell(main->GetCell());
    BeginEdit(*main);
    if (!IsEditing()) return;
    if (auto* combo = dynamic_cast<winkit::TMyCombobox*>(m_editor->GetWindow())) {
        combo->Combo().showPopup();
        return;
    }
    // The editor takes the double click's point as a click of its own: a date picker's part there
    // becomes current, an edit's caret goes there.
    m_editor->Click(m_editor->Handle()->mapFromGlobal(Viewport().mapToGlobal(view)));
}

// On a data cell of a list report, the grid's row and cell under the point are selected. Otherwise
// the clicked cell becomes current unless it is already selected. The Messenger then shows the
// menu.
void TRpSheet::ContextMenuAt(const QPoint& view)
{
    if (!m_report || m_mouseDown) return;
    api::TMainCell* main = m_report->HitTest(ViewToLogical(view), true);
    if (m_grid && main && main->IsDataCell()) {
        // A data cell of a list report: the grid's row and cell under the point are chosen.
        m_report->SetSelection({}, false);
        const QPoint at = m_grid->GetHandle()->mapFrom(&Viewport(), view);
        m_grid->SelectAtPoint({at.x(), at.y()});
    } else {
        if (m_grid) m_grid->PostRow();
        const auto* head = dynamic_cast<api::THeadMainCell*>(main);
        if (main && !main->Selected && !(head && head->HeadSelected)) {
            EndEdit(false);
            SetCurrentCell(main->GetCell());
        }
    }
    Area().setFocus(Qt::OtherFocusReason);
    Messenger().DoContextMenu(static_cast<TRpSheet*>(this));
}

}  // namespace qs::workbook
