// The window that shows one report of the open task inside the task book: it paints the report's cells
// through the report model, scrolls with its rows and columns and zooms; typing, F2 or a double click
// open the in-place editor, whose end stores, recalculates and checks the value; keys move the current
// cell in the task's entry order and the mouse selects cell ranges and header cells. What the original
// drew in XOR over the cells (the selection frame, the band of a drag, the outlines of moved header cells,
// the sizing guide of the header strips) is state here, painted at the end of every paint.
#pragma once

#include "lib/Records.h"
#include "share/api/report/CellRange.h"
#include "share/api/report/Report.h"
#include "share/api/seams/WorkbookSeam.h"
#include "winkit/ui/CheckGroupBox.h"
#include "winkit/ui/Controls.h"
#include "winkit/ui/Editor.h"
#include "winkit/ui/Window.h"
#include "workbook/rules/SheetGeometry.h"

#include <QPoint>
#include <QPointer>
#include <QRect>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QAbstractScrollArea;
class QPainter;
class QScrollBar;

namespace qs::api {
class TCell;
class TDataCell;
class THeadMainCell;
class TMainCell;
}  // namespace qs::api

namespace qs::workbook {

class TRpDBGrid;
class TTaskBook;

class TRpSheet : public winkit::TWindow, public api::IRpSheet, public api::IReportView {
public:
    TRpSheet(TTaskBook* book, QWidget* parent);
    ~TRpSheet() override;

    // IRpSheet.
    api::TReport* Report() const override { return m_report; }
    void InvalidateCell(api::TMainCell& mainCell) override;
    void RefreshData(int flag) override;
    void Repaint(bool recordGrid) override;
    void ForgetChanges() override;

    // Binds the report (not owned): the sheet becomes its window and hears of its selection changes. A
    // variable-length report gets its grid over the template row.
    void SetReport(api::TReport* report);
    // The grid of a variable-length report, nullptr for other reports.
    TRpDBGrid* Grid() const { return m_grid.get(); }
    // Lays the grid over the report's template row.
    void PlaceGrid();
    // The record navigator of a list report's grid (nullptr for other reports): below the report's last
    // row at the left edge, shown while the grid's records fill its rows.
    winkit::TNavigator* Navigator() const { return m_navigator.get(); }
    void PlaceNavigator();
    // A navigator button: 0 first page, 1 and 2 a record back and on, 3 the last page, 5 deletes the
    // selected records.
    void NavigatorClick(int button);
    // Makes a list report's template row as tall as the window allows, so that the grid over it shows as
    // many records as fit; the header cells below the grid move with its bottom.
    void FitGridRowToWindow();
    TTaskBook* Book() const { return m_book; }
    QAbstractScrollArea& Area() const;
    QWidget& Viewport() const;

    std::function<void(TRpSheet& sheet, int dx, int dy)> OnScroll;
    std::function<void(api::TReport& report, const api::TCellRange& range)> OnSelectionChanged;

    // ---- the view ----
    void UpdateLayout();
    void UpdateScrollBars();
    int ScrollPos(bool horizontal) const;
    // Clamped to the range; the view moves its pixels and fires OnScroll.
    void ScrollTo(int pos, bool horizontal);
    void Scroll(ScrollAction action, bool horizontal, int thumb = 0);
    // The logical point (report pixels at the zoom) shown at the top-left of the view.
    lib::TIntPair ViewOrigin() const;
    QPoint LogicalToView(const lib::TIntPair& p) const;
    lib::TIntPair ViewToLogical(const QPoint& p) const;
    void EnsureVisible(const lib::TRect& logical);
    void SelectCell(api::TCell* cell);  // brings the cell into view
    // The cell's rectangle in view coordinates; a selected header cell's grown to cover its frame.
    QRect CellScreenRect(api::TMainCell& mainCell) const;
    void SetZoom(float factor);
    void SetZoomIndex(int index);
    float ZoomFactor(int index);
    float FitFactor();
    void MoveHeadCells(int dx, int dy, bool scaled);
    void OffsetHeadCells(const std::vector<api::THeadMainCell*>& list, int dx, int dy, bool scaled);
    void RefitHeadCells();
    void SelectHeadCell(api::THeadMainCell& head, bool selected);
    void Recalc();
    // The audit mark of the information sheet: shown and enabled by the task's state, toggled by a double
    // click on it.
    void UpdateAuditMarkButton();
    void ToggleAuditMark();
    QWidget& AuditMarkButton() const;
    // The filling note of the selected cell, or of the cell under the mouse when none is selected.
    void ShowCellHint();
    // The guide line of a header strip's sizing drag across the view (view coordinates; -1 none).
    void SetGuide(int pos, bool vertical);

    // ---- cell entry ----
    void CheckCanEdit(api::TCell* cell);
    void BeginEdit(api::TMainCell& mainCell);
    // Stores the editor's text unless cancel; a value the cell refuses is shown, the edit stays open and
    // the silent abort is raised.
    void EndEdit(bool cancel);
    bool IsEditing() const;
    // Ends the query-condition input: a condition being typed is kept as the cell's query text.
    void EndQueryInput();
    winkit::TRpEditor& Editor() { return *m_editor; }
    api::TMainCell* EditCell() const { return m_editCell; }
    void PlaceEditorOnCell(api::TMainCell& mainCell);
    void AfterCellChanged(api::TMainCell& mainCell);
    void UpdateBackupMark();
    // Stores an open edit and writes the report's current record.
    void PostData();
    // Typing on the sheet: starts an edit of the selected cell with the text, or adds to an open one.
    void TypeText(const std::string& text);

    // ---- keys, mouse and selection ----
    void SetCurrentCell(api::TCell* cell);
    // True when the sheet handled the key.
    bool SheetKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void MousePress(const QPoint& view, Qt::KeyboardModifiers modifiers);
    void MouseMove(const QPoint& view, bool buttonHeld);
    void MouseRelease(const QPoint& view, Qt::KeyboardModifiers modifiers);
    void EditAtPoint(const QPoint& view);
    void ContextMenuAt(const QPoint& view);
    void Wheel(int delta);

    // ---- copy, paste and clear (SheetClipboard.cpp) ----
    // The report has a selection range of at least one cell.
    bool HasSelectionRange() const;
    // The text of the selected header cell, else of the selection range; raises for an OLE cell.
    std::string GetCopyText();
    // Spreads a text of TAB-separated columns and CR LF separated rows over the cells from the selection's
    // top-left cell, as one undo operation.
    void PasteText(const std::string& text);
    // Empties the selected cells that may be written (Delete), as one undo operation; embedded documents
    // stay unless clearOle.
    void ClearSelectedCells(bool clearOle = false);
    // Through the program's clipboard.
    void CopyToClipboard();
    void PasteFromClipboard();
    // The cut action: copies, then deletes the selected grid records of a list report without a selection
    // range, or clears the selected cells.
    void CutToClipboard();
    bool IsMouseDown() const { return m_mouseDown; }

    // ---- painting ----
    void Paint(QPainter& painter, const QRect& clip);
    // The variable-length tables linked into cells, drawn over their host cells.
    void PaintLinkedCells(QPainter& painter, const lib::TRect& logical);
    // Whether the data cell shows the drop button of its list or tree editor (the kit's rule, for cells
    // that are not fixed).
    bool ShowsDropButton(api::TMainCell& mainCell);
    // Where that button sits, in report pixels at the zoom.
    QRect DropButtonOf(api::TMainCell& mainCell) const;
    // The windows of the cells' embedded boxes placed over their cells (3 pixels inside) at the zoom,
    // hidden where the cell is too small; not for list reports.
    void PlaceCellBoxes();
    // The window of a cell's embedded box, once placed; nullptr when the cell has none.
    winkit::TCheckGroupBox* BoxWindow(api::TDataCell& data);
    // Whether a box may change its cell: the edit-permission check passes and the report lets the cell be
    // edited.
    bool CanEditBox(api::TMainCell& mainCell);
    // An embedded box let the focus go: "up", "down", "left", "right" to the neighbouring cell, "" to the
    // next cell in the entry order.
    void BoxNavigate(const std::string& direction);
    // A click at the logical point on a button of the cell's box: the button flips and the cell takes the
    // box's value (a refused edit raises). False when no button of a box is there.
    bool ClickCellBox(api::TMainCell& mainCell, const lib::TIntPair& logical);

protected:
    QWidget* CreateWnd(QWidget* parent) override;

private:
    class SheetArea;
    // Builds the companion of a floating sheet (unfolded into a fixed one) or of a horizontal list (its
    // records laid out block by block), replacing an earlier companion, and shows it calculated. The sheet
    // of the earlier companion is closed, and that may be this one.
    void ShowCompanion(api::TReport& source);
    void ApplyScrollBar(QScrollBar& bar, bool horizontal, int action);
    // A vertical line or page step on a list report moves the grid's records; false when they did not move.
    bool ScrollGridPage(ScrollAction action, bool horizontal);
    void ReportSelectionChanged(const api::TCellRange& old);
    lib::TRect BandRect() const;
    void Guarded(const std::function<void()>& work);
    api::TCell* NextInEntryOrder(api::TCell* from);
    void MoveTo(api::TCell* target);
    winkit::TCheckGroupBox* PlaceBoxWindow(api::TDataCell& data);
    void DropBoxWindows();
    // Button index of the cell's box clicked: the cell becomes current, then changes as one undo step.
    void ClickBoxButton(api::TMainCell& mainCell, int index);

    TTaskBook* m_book;
    api::TReport* m_report = nullptr;
    QWidget* m_auditMark = nullptr;
    std::unique_ptr<winkit::TRpEditor> m_editor;
    std::unique_ptr<TRpDBGrid> m_grid;
    std::unique_ptr<winkit::TNavigator> m_navigator;
    // Children of the view (Qt deletes them with it).
    std::map<api::TDataCell*, QPointer<winkit::TCheckGroupBox>> m_boxWindows;
    api::TMainCell* m_editCell = nullptr;
    api::TMainCell* m_hoverCell = nullptr;
    // Mouse state of a drag.
    lib::TIntPair m_downScroll, m_curScroll;
    QPoint m_downPoint, m_curPoint;
    bool m_mouseDown = false;
    bool m_movingHeadCells = false;
    bool m_updatingScrollBars = false;
    bool m_scrolling = false;
    int m_scrollX = 0, m_scrollY = 0;
    // Overlay state.
    bool m_showBand = false;
    int m_guidePos = -1;
    bool m_guideVertical = true;
};

// The drop button of a data cell drawn at cell (a sheet cell or a grid cell of its column) at the zoom:
// square, about a line and a fifth of the cell's font high, at the right edge.
QRect CellDropButton(const api::TMainCell& mainCell, const lib::TRect& cell, float zoom);

}  // namespace qs::workbook
