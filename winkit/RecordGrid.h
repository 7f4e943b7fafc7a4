// The record grid without its window: one row per record of a page (winkit/RecordPage.h), one column per
// table field, the current cell, the multi-row selection, cell input with its checks, the keyboard and
// mouse commands, the move, insert, append and post rules that post a row when the user leaves it, and the
// painting of the cells on a canvas. The window (winkit/ui/Rpgrid.h) supplies what only a window has:
// invalidation, focus, its height and the in-place editor; tests supply them headlessly.
//
// Almost every step is an overridable operation, so that grids over report cells can replace single ones:
// geometry (ColumnLeft, RowHeight), texts (GetCellText, GetDisplayText, SetCellValue), checks (CanEdit,
// IsValidValue, NormalizeValue, IsReadOnly, CanInsert), new rows (InitNewRow, GetColumnDefault,
// IsRowEmpty), and the row operations (PostRecord, DeleteRow, CancelRow, DeleteCurrentRow).
#pragma once

#include "lib/IntList.h"
#include "platform/ui/Canvas.h"
#include "winkit/RecordPage.h"

#include <cstdint>
#include <functional>
#include <string>

namespace qs::api {
class TRpDataset;
}

namespace qs::winkit {

// The keys the grid acts on; every other key is Other.
enum class GridKey : std::uint8_t {
    Tab,
    Enter,
    Right,
    Escape,
    PageUp,
    PageDown,
    End,
    Home,
    Left,
    Up,
    Down,
    Insert,
    Delete,
    F2,
    Other
};

// A rectangle of cells: first column, first row, number of rows, number of columns.
struct TCellRange {
    int Col = 0;
    int Row = 0;
    int RowCount = 0;
    int ColCount = 0;
    bool operator==(const TCellRange&) const = default;
};

class TRecordGrid;
// Fired before the current cell changes, also when it stays the same.
using TSelectCellEvent = std::function<void(TRecordGrid& sender, int row, int col)>;

class TRecordGrid {
public:
    TRecordGrid();
    virtual ~TRecordGrid();
    TRecordGrid(const TRecordGrid&) = delete;
    TRecordGrid& operator=(const TRecordGrid&) = delete;

    // The table shown (not owned); nothing is loaded until the page is sized or Refresh is called.
    void SetDataset(api::TRpDataset* dataset);
    api::TRpDataset* GetDataset() const { return m_dataset; }
    TRpDataview& Dataview() { return m_dataview; }
    // The record numbers of the selected rows.
    lib::TIntList& Selection() { return m_selection; }

    // The current cell.
    int CurCol = 0;
    int CurRow = 0;
    // The current row holds values not yet posted to the table.
    bool Modified = false;
    // The in-place editor is shown.
    bool Editing = false;
    // A button press was seen in the grid; until then a button release only takes the focus.
    bool MouseSeen = false;
    ui::TFontInfo Font;
    TSelectCellEvent OnSelectCell;

    // ---- geometry ----
    // At least one: an empty page still shows one empty row.
    int RowCount();
    int ColumnWidth(int col);
    int RowTop(int row);
    // The rows the window's height holds, at least one.
    int VisibleRowCount();
    ui::TRect GetCellRect(int row, int col);
    void CellAtPoint(ui::TPoint point, int& col, int& row);
    // ColCount beyond the last column; a point on a border belongs to the column left of it.
    int ColumnAt(int x);
    int RowAt(int y);
    bool HasCurrentCell();
    bool IsValidCell(int row, int col);

    // ---- current cell, input and selection ----
    // Ends a running edit (storing its text), then makes the cell current.
    void MoveToCell(int row, int col);
    void SetCurrentCell(int row, int col);
    // Validated cell input: raises "无效的表元值！" for a value the column refuses; puts a blank record on
    // an empty page first.
    void SetCellText(int row, int col, const std::string& text);
    // -1 beyond the loaded rows and for a row not stored yet.
    int GetRecNo(int row);
    bool IsRowSelected(int row);
    void ClearSelection();
    void SelectCurrentRow();

    // ---- repainting ----
    void InvalidateCell(int row, int col);
    void InvalidateRow(int row);
    void InvalidateCellRange(const TCellRange& range);
    void InvalidateCurrentCell();
    // Reloads the page from the table's first record and repaints.
    void Refresh();
    // Repaints after the number of rows changed: the rows that vanished are erased.
    void RedrawRows(int oldRowCount);
    // The page holds as many records as the window shows rows.
    void UpdatePageSize();

    // ---- commands ----
    void HandleKey(GridKey key, bool ctrl);
    // Typed text (of printable characters): opens the editor on the current cell. With several characters
    // (an input method's word) the editor gets them all; with one it is left empty and the result is true:
    // the caller hands that key on to the editor, which types it itself.
    bool TypeText(const std::string& text, bool several);
    // A button press and its release, and the mouse moving, at a point in the window.
    virtual void MouseDown();
    virtual void MouseUp(ui::TPoint point, bool ctrl);
    virtual void MouseMove(ui::TPoint point);
    // A double click: edits the cell there, the caret where the user clicked.
    void EditAtPoint(ui::TPoint point);
    // A right click: the cell there becomes current; a selected row keeps the whole selection.
    void SelectAtPoint(ui::TPoint point);
    // An embedded box of the cell changed its value: the value is stored and posted at once.
    void BoxChanged(int row, int col, const std::string& value);

    // ---- overridable steps ----
    virtual bool EndEdit(bool cancel);
    virtual void CellChanged(int row, int col);
    virtual void UpdateCurrentRecord();
    // The cells under the clip rectangle and the current-cell frame.
    virtual void PaintCells(ui::ICanvas& canvas, const ui::TRect& clip);
    virtual bool IsReadOnly();
    // A new row is removed; a stored one is read again from the table.
    virtual void CancelRow(int row);
    // Posts the current row when it holds changes.
    virtual void PostRow();
    // A plain grid gives every column the same width; grids over a sheet take the sheet's columns.
    virtual int ColumnLeft(int n);
    virtual void GetDisplayText(int row, int col, std::string& text);
    virtual void GetCellText(int row, int col, std::string& text);
    virtual void SetCellValue(int row, int col, const std::string& text);
    virtual void PaintCell(ui::ICanvas& canvas, int row, int col);
    virtual int RowHeight();
    virtual int ColCount();
    virtual bool CanEdit(int row, int col);
    virtual void BeginEdit(int row, int col);
    virtual void NormalizeValue(int row, int col, std::string& result, const std::string& value);
    virtual bool IsValidValue(int row, int col, const std::string& text);
    virtual void CellValueChanged(int row, int col);
    // Called after a blank row was put on the page at row: every column gets its default.
    virtual void InitNewRow(int row);
    // The value a new row starts with in a column; none here.
    virtual void GetColumnDefault(int col, std::string& text);
    // Every column's text (trimmed) is empty or, in a row not stored yet, its default: such a row is never
    // posted.
    virtual bool IsRowEmpty(int row);
    virtual int DefaultRowHeight();
    virtual void SelectRow(int row, bool select);
    virtual void DeleteRow(int row);
    // The row where the record stands after the post.
    virtual int PostRecord(int row);
    // Asks "确实要删除吗?"; true when the row was deleted.
    virtual bool DeleteCurrentRow();
    // Adds a blank row after the table's last record.
    virtual bool AppendRow();
    // A blank row before or after the current one.
    virtual bool InsertRow(bool before);
    virtual bool CanInsert();
    // An empty row that the user leaves: a row not stored yet goes at once; deleting a stored record is
    // asked first, and when the user keeps it, it is read back from the table. True when the row went.
    virtual bool DropEmptyRow(int row);

protected:
    // What the window does for the grid.
    virtual void InvalidateArea(const ui::TRect& rect, bool erase) = 0;
    virtual void InvalidateAll(bool erase) = 0;
    // Paints what is invalid now.
    virtual void UpdateNow() = 0;
    virtual void TakeFocus() = 0;
    virtual int GridClientHeight() = 0;
    // The in-place editor: shown over the rectangle with the text, and focused.
    virtual void ShowEditor(const ui::TRect& rect, const std::string& text) = 0;
    virtual std::string EditorText() = 0;
    virtual void SetEditorText(const std::string& text) = 0;
    virtual void HideEditor() = 0;
    virtual void FocusEditor() = 0;
    // A button press and release at a point of the window, passed to the editor.
    virtual void ClickEditor(ui::TPoint point) = 0;

    // The key table's row moves; true when the rows need repainting.
    bool MoveDown();
    bool MoveUp();
    TCellRange CellRangeFromRect(const ui::TRect& rect);
    // The cell at a point of a mouse action; the current row is posted when the point lies on another
    // row. True for a valid cell.
    bool PostForCellAt(ui::TPoint point, int& col, int& row);
    void DrawCurrentCellFrame(ui::ICanvas& canvas);
    // The editor's place: the cell moved in by one pixel at the left and top.
    ui::TRect EditorRectOfCell(int row, int col);

private:
    api::TRpDataset* m_dataset = nullptr;
    TRpDataview m_dataview;
    lib::TIntList m_selection;
};

}  // namespace qs::winkit
