/*
 * Implements the record grid's behaviour over a page of records held in m_dataview, which shows
 * one table field per column and one record per row. The grid's state is the current cell (CurRow,
 * CurCol), Modified for unposted values, Editing while the in-place editor is shown, and
 * m_selection of record numbers. Cell input flows from the editor or a box through EndEdit or
 * BoxChanged into SetCellText, which checks, normalizes and stores the value and sets Modified.
 * Moves between rows post or drop the row being left first. Geometry is computed from ColumnLeft
 * and RowHeight, and painting walks the cells under the clip.
 */
#include "winkit/RecordGrid.h"

#include "lib/CanvasUtils.h"
#include "lib/RtlText.h"
#include "platform/base/Error.h"
#include "platform/ui/UserInteraction.h"
#include "share/api/storage/RpDataset.h"
#include "winkit/Texts.h"

#include <algorithm>
#include <array>

namespace qs::winkit {

namespace {

// The width of every column of a plain grid, which has no column geometry of its own.
constexpr int kPlainColumnWidth = 80;

// A failure while the grid writes: told in a "提示" box, then the work ends silently. A silent abort
// passes as it is.
[[noreturn]] void TellAndAbort(const std::exception& e)
{
    const std::string text = e.what();
    if (!text.empty()) ui::ShowInfo(text);
    // The caller's work stops through qs::Abort instead of letting the original exception travel
    // on.
    qs::Abort();
}

}  // namespace

TRecordGrid::TRecordGrid() = default;

TRecordGrid::~TRecordGrid() = default;

void TRecordGrid::SetDataset(api::TRpDataset* dataset)
{
    // The grid and its page share the same table; until it is active, ColCount is 0 and no cell is
    // valid.
    m_dataset = dataset;
    m_dataview.SetDataset(dataset);
}

// ---------------------------------------------------------------------------------------------------
// Geometry

int TRecordGrid::RowCount() { return std::max(1, m_dataview.Count()); }

// The width comes from consecutive left edges; in a plain grid, ColumnLeft(3) - ColumnLeft(2) =
// 240 - 160 = 80.
int TRecordGrid::ColumnWidth(int col) { return ColumnLeft(col + 1) - ColumnLeft(col); }

// Every row has the same height, so with 30 pixels row 2 starts at 60.
int TRecordGrid::RowTop(int row) { return row * RowHeight(); }

// A client height of 95 with 30-pixel rows gives 3 rows; the inner max keeps a zero height from
// dividing by zero.
int TRecordGrid::VisibleRowCount() { return std::max(1, GridClientHeight() / std::max(1, RowHeight())); }

ui::TRect TRecordGrid::GetCellRect(int row, int col)
{
    // The right and bottom edges are the next cell's left and top, so neighbouring cells share
    // their border lines.
    return {ColumnLeft(col), RowTop(row), ColumnLeft(col + 1), RowTop(row + 1)};
}

void TRecordGrid::CellAtPoint(ui::TPoint point, int& col, int& row)
{
    col = ColumnAt(point.X);
    row = RowAt(point.Y);
}

int TRecordGrid::ColumnAt(int x)
{
    const int count = ColCount();
    int i = 0;
    for (; i < count; ++i) {
        const int width = ColumnWidth(i);
        // Column widths are subtracted from x from column 0 on; with 80-pixel columns, x = 80
        // stays in column 0, while x = 81 leaves 1 and lands in column 1.
        if (width >= x) break;
        x -= width;
    }
    return i;
}

// Division truncates toward zero, so a y a few pixels above the grid still maps to row 0.
int TRecordGrid::RowAt(int y) { return y / std::max(1, RowHeight()); }

bool TRecordGrid::HasCurrentCell() { return IsValidCell(CurRow, CurCol); }

bool TRecordGrid::IsValidCell(int row, int col)
{
    // Because RowCount is at least 1, row 0 is valid on an empty page whenever there are columns.
    return row >= 0 && row < RowCount() && col >= 0 && col < ColCount();
}

// ---------------------------------------------------------------------------------------------------
// Current cell, input and selection

void TRecordGrid::MoveToCell(int row, int col)
{
    // The editor's text is stored in the old cell before the position changes; if storing fails,
    // EndEdit aborts and the current cell stays where it was.
    EndEdit(false);
    SetCurrentCell(row, col);
}

void TRecordGrid::SetCurrentCell(int row, int col)
{
    // The handler runs before the same-cell check, so it sees every request, and it cannot veto
    // the move.
    if (OnSelectCell) OnSelectCell(*this, row, col);
    if (row == CurRow && col == CurCol) return;
    // The frame of the old cell is invalidated before the move and the frame of the new cell after
    // it.
    InvalidateCurrentCell();
    CurCol = col;
    CurRow = row;
    if (IsValidCell(row, col)) CellChanged(row, col);
    InvalidateCurrentCell();
}

void TRecordGrid::SetCellText(int row, int col, const std::string& text)
{
    // A refused value raises before anything changes; a value that normalizes to the old text is a
    // no-op and leaves Modified as it was.
    if (!IsValidValue(row, col, text)) throw Exception(kInvalidCellValue);
    std::string value;
    NormalizeValue(row, col, value, text);
    std::string old;
    GetCellText(row, col, old);
    if (value == old) return;
    // An empty page shows a placeholder row without a record; AppendBlank creates one and
    // InitNewRow fills its defaults, and the typed column is then overwritten.
    if (m_dataview.Count() == 0 && m_dataview.AppendBlank() >= 0) InitNewRow(row);
    SetCellValue(row, col, value);
    Modified = true;
    CellValueChanged(row, col);
}

int TRecordGrid::GetRecNo(int row)
{
    return row >= 0 && row < m_dataview.Count() ? m_dataview.GetRecord(row).RecNo : -1;
}

bool TRecordGrid::IsRowSelected(int row)
{
    const int recNo = GetRecNo(row);
    // The selection holds record numbers, not row positions, so it follows records when the page
    // scrolls; rows not stored yet can never be selected.
    return recNo != -1 && m_selection.IndexOf(recNo) >= 0;
}

void TRecordGrid::ClearSelection() { m_selection.Clear(); }

void TRecordGrid::SelectCurrentRow()
{
    if (!HasCurrentCell()) return;
    SelectRow(CurRow, true);
    InvalidateRow(CurRow);
}

// ---------------------------------------------------------------------------------------------------
// Repainting

void TRecordGrid::InvalidateCell(int row, int col) { InvalidateCellRange({col, row, 1, 1}); }

// TCellRange is {Col, Row, RowCount, ColCount}, so this covers one row across every column.
void TRecordGrid::InvalidateRow(int row) { InvalidateCellRange({0, row, 1, ColCount()}); }

void TRecordGrid::InvalidateCellRange(const TCellRange& range)
{
    // For Col 1, Row 2, one cell with 80-pixel columns and 30-pixel rows, this gives {80, 60, 160,
    // 90}.
    ui::TRect r{ColumnLeft(range.Col), RowTop(range.Row), ColumnLeft(range.Col + range.ColCount),
                RowTop(range.Row + range.RowCount)};
    // The borders of the last row and column lie one pixel outside them.
    if (range.Row + range.RowCount >= RowCount()) ++r.Bottom;
    if (range.Col + range.ColCount >= ColCount()) ++r.Right;
    InvalidateArea(r, false);
}

void TRecordGrid::InvalidateCurrentCell()
{
    // While editing, no frame is drawn, so there is nothing to invalidate.
    if (HasCurrentCell() && !Editing) InvalidateCell(CurRow, CurCol);
}

void TRecordGrid::Refresh()
{
    // The count is taken before reloading, so RedrawRows can erase the rows that vanished.
    const int old = RowCount();
    ClearSelection();
    m_dataview.Refresh();
    RedrawRows(old);
}

void TRecordGrid::RedrawRows(int oldRowCount)
{
    const int count = RowCount();
    // If 5 rows shrink to 3 at 30 pixels each, the strip from y 90 to 151 is erased, which
    // includes the last border pixel.
    if (count < oldRowCount)
        InvalidateArea({ColumnLeft(0), RowTop(count), ColumnLeft(ColCount()) + 1, RowTop(oldRowCount) + 1},
                       true);
    InvalidateAll(false);
}

void TRecordGrid::UpdatePageSize() { m_dataview.SetCapacity(VisibleRowCount()); }

// ---------------------------------------------------------------------------------------------------
// Commands

void TRecordGrid::HandleKey(GridKey key, bool ctrl)
{
    if (!HasCurrentCell()) return;
    const int oldRowCount = RowCount();
    // The redraw starts true when the row holds unposted values or Ctrl is held; the cases below
    // override it.
    bool redraw = Modified || ctrl;
    const bool lastColumn = CurCol >= ColCount() - 1;
    switch (key) {
    case GridKey::Enter:
        // Enter on the last cell of a non-empty last row acts like Down, which posts and may
        // append a blank row; otherwise Enter moves right like Tab, and on the last column it does
        // nothing.
        if (lastColumn && CurRow == RowCount() - 1 && !IsRowEmpty(CurRow)) {
            redraw = MoveDown();
            break;
        }
        [[fallthrough]];
    case GridKey::Tab:
    case GridKey::Right:
        if (!lastColumn) MoveToCell(CurRow, CurCol + 1);
        break;
    case GridKey::Escape:
        // A first Escape discards the editor's text; with no editor open, Escape cancels the row,
        // removing a new one or rereading a stored one.
        if (Editing)
            EndEdit(true);
        else
            CancelRow(CurRow);
        break;
    case GridKey::PageUp:
        // The row is posted while its record is still on the page, then the cursor goes to the top
        // and the page moves; a repaint is needed only if the page actually moved.
        PostRow();
        MoveToCell(0, CurCol);
        redraw = m_dataview.PageUp() > 0;
        break;
    case GridKey::PageDown:
        PostRow();
        MoveToCell(RowCount() - 1, CurCol);
        redraw = m_dataview.PageDown() > 0;
        break;
    case GridKey::End:
        // Ctrl+End loads the table's last page and Ctrl+Home reloads from the first record; both
        // post first.
        if (ctrl) {
            PostRow();
            m_dataview.LoadLast();
            MoveToCell(RowCount() - 1, CurCol);
        } else {
            MoveToCell(CurRow, ColCount() - 1);
        }
        break;
    case GridKey::Home:
        if (ctrl) {
            PostRow();
            m_dataview.Reload();
            MoveToCell(0, CurCol);
        } else {
            MoveToCell(CurRow, 0);
        }
        break;
    case GridKey::Left:
        if (CurCol > 0) MoveToCell(CurRow, CurCol - 1);
        break;
    case GridKey::Up:
        // Up and Down need a loaded record, and the placeholder row of an empty page has none.
        if (m_dataview.Count() > 0) redraw = MoveUp();
        break;
    case GridKey::Down:
        if (m_dataview.Count() > 0) redraw = MoveDown();
        break;
    case GridKey::Insert:
        if (InsertRow(true)) redraw = true;
        break;
    case GridKey::Delete:
        if (ctrl) {
            // A plain Delete clears the cell through the same checks as typed input and repaints
            // only that cell; Ctrl+Delete deletes the row after confirmation.
            redraw = DeleteCurrentRow();
        } else {
            if (CanEdit(CurRow, CurCol)) {
                SetCellText(CurRow, CurCol, std::string());
                InvalidateCell(CurRow, CurCol);
            }
            redraw = false;
        }
        break;
    case GridKey::F2: BeginEdit(CurRow, CurCol); break;
    case GridKey::Other: redraw = false; break;
    }
    // Passing the old count lets rows that disappeared during the command be erased.
    if (redraw) RedrawRows(oldRowCount);
}

bool TRecordGrid::MoveDown()
{
    int row = CurRow;
    bool redraw = Editing || Modified;
    EndEdit(false);
    // The row being left is either dropped when empty (possibly after asking) or posted;
    // PostRecord returns the row where the record now stands.
    if (IsRowEmpty(row)) {
        if (DropEmptyRow(row)) redraw = true;
        Modified = false;
    } else if (Modified) {
        row = PostRecord(row);
        Modified = false;
    }
    if (row < RowCount() - 1) {
        MoveToCell(row + 1, CurCol);
        return redraw;
    }
    // On the last row: the page moves up by one record, or a blank row follows the table's last one.
    if (m_dataview.Scroll(1) > 0) {
        MoveToCell(row, CurCol);
    } else if (CanInsert() && m_dataview.AppendBlank() >= 0) {
        Modified = true;
        MoveToCell(RowCount() - 1, 0);
        InitNewRow(RowCount() - 1);
    }
    return true;
}

bool TRecordGrid::MoveUp()
{
    EndEdit(false);
    bool redraw = Modified;
    int row = CurRow;
    // When an empty row is dropped the cursor does not move up; if the user keeps a stored record
    // it is reread, and Modified is already false, so nothing is posted.
    if (IsRowEmpty(row)) {
        const bool dropped = DropEmptyRow(row);
        Modified = false;
        if (dropped) return true;
        redraw = true;
    }
    if (Modified) row = PostRecord(row);
    Modified = false;
    if (row > 0) {
        MoveToCell(row - 1, CurCol);
    } else {
        // At the top row the page moves back one record and the cursor stays on row 0, which now
        // shows that record.
        m_dataview.Scroll(-1);
        MoveToCell(0, CurCol);
        redraw = true;
    }
    return redraw;
}

bool TRecordGrid::TypeText(const std::string& text, bool several)
{
    if (text.empty() || !HasCurrentCell() || !CanEdit(CurRow, CurCol)) return false;
    BeginEdit(CurRow, CurCol);
    // BeginEdit may refuse, for example for a cell that CanEdit rejects.
    if (!Editing) return false;
    SetEditorText(several ? text : std::string());
    return !several;
}

bool TRecordGrid::PostForCellAt(ui::TPoint point, int& col, int& row)
{
    CellAtPoint(point, col, row);
    // Posting may abort through an exception; the mouse action then stops before any move.
    if (row != CurRow) PostRow();
    return IsValidCell(row, col);
}

void TRecordGrid::MouseDown() { MouseSeen = true; }

void TRecordGrid::MouseMove(ui::TPoint) {}

void TRecordGrid::MouseUp(ui::TPoint point, bool ctrl)
{
    TakeFocus();
    if (!MouseSeen) return;
    int col = 0, row = 0;
    const bool valid = PostForCellAt(point, col, row);
    MoveToCell(row, col);
    if (!valid) return;
    // Ctrl+click toggles the row's selection; a plain click clears the whole selection.
    if (ctrl) {
        SelectRow(row, !IsRowSelected(row));
        InvalidateRow(row);
    } else {
        ClearSelection();
        InvalidateAll(false);
    }
}

void TRecordGrid::EditAtPoint(ui::TPoint point)
{
    int col = 0, row = 0;
    if (!PostForCellAt(point, col, row)) return;
    BeginEdit(row, col);
    if (!Editing) return;
    // The record is brought up to date before the click is passed on to the editor to place the
    // caret.
    UpdateCurrentRecord();
    ClickEditor(point);
}

void TRecordGrid::SelectAtPoint(ui::TPoint point)
{
    int col = 0, row = 0;
    if (!PostForCellAt(point, col, row)) return;
    MoveToCell(row, col);
    UpdateCurrentRecord();
    // A right click on a selected row keeps the selection, so a command on it can act on every
    // selected row.
    if (!IsRowSelected(row)) {
        ClearSelection();
        InvalidateAll(false);
    }
}

void TRecordGrid::BoxChanged(int row, int col, const std::string& value)
{
    EndEdit(false);
    if (row != CurRow) PostRow();
    // SetCurrentCell is used instead of MoveToCell because the edit has already ended; Modified is
    // set even when SetCellText found no change, so the row is always posted.
    SetCurrentCell(row, col);
    SetCellText(row, col, value);
    Modified = true;
    PostRow();
}

// ---------------------------------------------------------------------------------------------------
// Editing and posting

ui::TRect TRecordGrid::EditorRectOfCell(int row, int col)
{
    ui::TRect r = GetCellRect(row, col);
    // Moving the left and top edges in by one keeps the cell's left and top border lines visible
    // around the editor.
    ++r.Left;
    ++r.Top;
    return r;
}

void TRecordGrid::BeginEdit(int row, int col)
{
    MoveToCell(row, col);
    // The cell becomes current even when editing it is refused.
    if (!IsValidCell(row, col) || !CanEdit(row, col)) return;
    InvalidateCurrentCell();  // the current-cell frame goes while the editor covers the cell
    std::string text;
    GetCellText(row, col, text);
    ShowEditor(EditorRectOfCell(row, col), text);
    Editing = true;
}

bool TRecordGrid::EndEdit(bool cancel)
{
    if (!Editing) return true;
    if (!cancel) {
        try {
            SetCellText(CurRow, CurCol, EditorText());
        } catch (const EAbort&) {
            FocusEditor();
            throw;
        } catch (const std::exception& e) {
            // The edit stays open for the user to mend.
            const std::string text = e.what();
            if (!text.empty()) ui::ShowInfo(text);
            FocusEditor();
            qs::Abort();
        }
    }
    // The area under the editor is painted while Editing is still true; clearing Editing
    // afterwards lets InvalidateCurrentCell bring the frame back.
    HideEditor();
    UpdateNow();
    Editing = false;
    InvalidateCurrentCell();
    TakeFocus();
    return true;
}

void TRecordGrid::PostRow()
{
    EndEdit(false);
    // Nothing is done when there are no changes or the current cell is invalid.
    if (!Modified || !IsValidCell(CurRow, CurCol)) return;
    try {
        if (IsRowEmpty(CurRow))
            DropEmptyRow(CurRow);
        else
            PostRecord(CurRow);
        // Every row is erased and repainted because posting or dropping may move or remove rows;
        // Modified is cleared only after success.
        InvalidateAll(true);
        TakeFocus();
        Modified = false;
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        TellAndAbort(e);  // the row keeps its changes
    }
}

bool TRecordGrid::DropEmptyRow(int row)
{
    // A row not stored yet (record number -1) is deleted without asking; a kept stored record is
    // reread by CancelRow.
    if (GetRecNo(row) != -1 && !ui::Confirm(kConfirmDeleteRow)) {
        CancelRow(row);
        return false;
    }
    DeleteRow(row);
    return true;
}

void TRecordGrid::CancelRow(int row)
{
    // The placeholder row of an empty page has no record, so it is ignored.
    if (row < 0 || row >= m_dataview.Count()) return;
    TRecord& record = m_dataview.GetRecord(row);
    if (record.IsNew()) {
        DeleteRow(row);
    } else if (!m_dataview.RefreshRecord(record)) {
        // A record that went away under the grid leaves the page; nothing is written.
        m_dataview.DeleteRecord(row);
        if (CurRow > RowCount() - 1) MoveToCell(RowCount() - 1, CurCol);
    }
    InvalidateAll(true);
}

void TRecordGrid::DeleteRow(int row)
{
    m_dataview.DeleteRecord(row);
    // RowCount is at least 1, so clamping never moves the cursor below row 0.
    if (CurRow > RowCount() - 1) MoveToCell(RowCount() - 1, CurCol);
}

int TRecordGrid::PostRecord(int row) { return m_dataview.PostRecord(row); }

bool TRecordGrid::DeleteCurrentRow()
{
    EndEdit(false);
    // The edit is stored first, so a refused value aborts before the question is asked.
    if (!ui::Confirm(kConfirmDeleteRow)) return false;
    DeleteRow(CurRow);
    return true;
}

bool TRecordGrid::AppendRow()
{
    if (!CanInsert()) return false;
    const int oldRowCount = RowCount();
    PostRow();
    m_dataview.LoadLast();
    MoveToCell(RowCount() - 1, CurCol);
    // After the last page is loaded the cursor is on the last row, so Down posts it and appends a
    // blank row at the table's end; on an empty table there is nothing to post, and only a repaint
    // is done.
    if (m_dataview.Count() > 0)
        HandleKey(GridKey::Down, false);
    else
        RedrawRows(oldRowCount);
    return true;
}

bool TRecordGrid::InsertRow(bool before)
{
    if (!CanInsert()) return false;
    EndEdit(false);
    const int oldRowCount = RowCount();
    int row = CurRow;
    if (IsReadOnly() || IsRowEmpty(row)) return false;  // no blank row beside an empty one
    if (Modified) row = PostRecord(row);
    // A negative result from PostRecord falls back to the current row, clamped to the page.
    if (row < 0) row = std::clamp(CurRow, 0, RowCount() - 1);
    if (!before) ++row;
    // A negative result means no blank row could be placed.
    row = m_dataview.InsertBlank(row);  // after the last row it is appended
    if (row < 0) return false;
    MoveToCell(row, 0);
    InitNewRow(row);
    Modified = true;
    RedrawRows(oldRowCount);
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Plain steps

void TRecordGrid::CellChanged(int, int) {}

void TRecordGrid::UpdateCurrentRecord() {}

bool TRecordGrid::IsReadOnly() { return false; }

// Negative indexes clamp to 0, so ColumnLeft(-1) = 0 and ColumnLeft(3) = 240.
int TRecordGrid::ColumnLeft(int n) { return std::max(n, 0) * kPlainColumnWidth; }

void TRecordGrid::GetDisplayText(int row, int col, std::string& text) { GetCellText(row, col, text); }

void TRecordGrid::GetCellText(int row, int col, std::string& text)
{
    text.clear();
    // Rows beyond the loaded records and columns the record lacks read as empty text.
    if (row < 0 || row >= m_dataview.Count()) return;
    const TRecord& record = m_dataview.GetRecord(row);
    if (col >= 0 && col < record.Count()) text = record.Strings[static_cast<std::size_t>(col)];
}

void TRecordGrid::SetCellValue(int row, int col, const std::string& text)
{
    if (row < 0 || row >= m_dataview.Count()) return;
    TRecord& record = m_dataview.GetRecord(row);
    if (col >= 0 && col < record.Count()) record.Strings[static_cast<std::size_t>(col)] = text;
}

int TRecordGrid::RowHeight() { return DefaultRowHeight(); }

int TRecordGrid::ColCount() { return m_dataset && m_dataset->Active() ? m_dataset->Fields().Count() : 0; }

bool TRecordGrid::CanEdit(int, int) { return true; }

void TRecordGrid::NormalizeValue(int, int, std::string& result, const std::string& value) { result = value; }

bool TRecordGrid::IsValidValue(int, int, const std::string&) { return true; }

void TRecordGrid::CellValueChanged(int, int) {}

void TRecordGrid::InitNewRow(int row)
{
    const int count = ColCount();
    for (int col = 0; col < count; ++col) {
        std::string text;
        GetColumnDefault(col, text);
        // Empty defaults are skipped, so those cells keep what the blank record already holds.
        if (!text.empty()) SetCellValue(row, col, text);
    }
}

void TRecordGrid::GetColumnDefault(int, std::string& text) { text.clear(); }

bool TRecordGrid::IsRowEmpty(int row)
{
    // Rows beyond the loaded records count as empty.
    if (row < 0 || row >= m_dataview.Count()) return true;
    const bool stored = GetRecNo(row) != -1;
    const int count = ColCount();
    for (int col = 0; col < count; ++col) {
        std::string text;
        GetCellText(row, col, text);
        text = lib::Trim(text);
        if (text.empty()) continue;
        // A default counts as empty only in a new row: with default "0", a new row holding " 0 "
        // is empty, but a stored row with the same value is not.
        if (!stored) {
            std::string preset;
            GetColumnDefault(col, preset);
            if (text == lib::Trim(preset)) continue;
        }
        return false;
    }
    return true;
}

int TRecordGrid::DefaultRowHeight() { return 30; }

void TRecordGrid::SelectRow(int row, bool select)
{
    const int recNo = GetRecNo(row);
    // Unstored rows are ignored, and a record number is never added twice.
    if (recNo == -1) return;
    const int at = m_selection.IndexOf(recNo);
    if (select && at < 0) m_selection.Add(recNo);
    if (!select && at >= 0) m_selection.Delete(at);
}

bool TRecordGrid::CanInsert() { return !IsReadOnly(); }

// ---------------------------------------------------------------------------------------------------
// Painting

TCellRange TRecordGrid::CellRangeFromRect(const ui::TRect& rect)
{
    int col1 = 0, row1 = 0, col2 = 0, row2 = 0;
    CellAtPoint({rect.Left, rect.Top}, col1, row1);
    CellAtPoint({rect.Right, rect.Bottom}, col2, row2);
    col1 = std::max(col1, 0);
    row1 = std::max(row1, 0);
    col2 = std::min(col2, ColCount() - 1);
    row2 = std::min(row2, RowCount() - 1);
    // Clamping can make the corners cross, for example for a rectangle wholly past the last
    // column, and the result is then an empty range.
    if (col2 < col1 || row2 < row1) return {};
    // The order follows TCellRange. With 80×30 cells, a rectangle from (0,0) to (170,65) gives
    // columns 0–2 and rows 0–2, i.e. {0, 0, 3, 3}.
    return {col1, row1, row2 - row1 + 1, col2 - col1 + 1};
}

void TRecordGrid::PaintCells(ui::ICanvas& canvas, const ui::TRect& clip)
{
    // The clip is grown by one pixel on each side so that cells whose border lies on its edge are
    // repainted too.
    const TCellRange range = CellRangeFromRect({clip.Left - 1, clip.Top - 1, clip.Right + 1, clip.Bottom + 1});
    for (int row = range.Row; row < range.Row + range.RowCount; ++row)
        for (int col = range.Col; col < range.Col + range.ColCount; ++col) PaintCell(canvas, row, col);
    DrawCurrentCellFrame(canvas);
}

void TRecordGrid::PaintCell(ui::ICanvas& canvas, int row, int col)
{
    const ui::TRect r = GetCellRect(row, col);
    canvas.FillRect(r, ui::clWhite);
    const lib::TBorderLine black{static_cast<std::int32_t>(ui::clBlack), 1, lib::psSolid};
    lib::DrawCellBorders(canvas, r, {black, black, black, black}, false);
    // A clear brush keeps the text from painting a background over the borders just drawn.
    canvas.SetBrush({ui::bsClear, ui::clWhite});
    canvas.SetFont(Font);
    std::string text;
    GetDisplayText(row, col, text);
    const lib::TTextLayout layout{true, lib::TTextLayout::vaMiddle, lib::TTextLayout::haCenter, true};
    lib::DrawLayoutText(canvas, r, text, layout);
}

void TRecordGrid::DrawCurrentCellFrame(ui::ICanvas& canvas)
{
    if (!HasCurrentCell() || Editing) return;
    ui::TRect r = GetCellRect(CurRow, CurCol);
    // One pixel in on every side, then shifted one pixel right and down.
    r = {r.Left + 2, r.Top + 2, r.Right, r.Bottom};
    canvas.SetBrush({ui::bsClear, ui::clWhite});
    lib::DrawXorFrame(canvas, r, ui::clBlack, 2);
}

}  // namespace qs::winkit
