// The cell cursor of a report: moves inside a range, whether a cell may be entered or edited, and the
// selection with what it tells the open sheet and the event hub.
#include <algorithm>

#include "platform/base/Seam.h"
#include "platform/encoding/Gbk.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/seams/WorkbookSeam.h"
#include "share/api/task/Task.h"

namespace qs::api {

namespace {

// Moves the cell cursor of a report and keeps its selection. The Walk template steps through a
// range with TWalk, along rows or down columns, forwards or backwards, and returns the first cell
// its predicate accepts; NextCell, NextCellDown, PrevCell and PrevCellUp differ only in direction,
// wrap and predicate. CanEnterCell and CanEditCell decide from fixed status, compiled formulas,
// browse mode and task flags. SetSelection unmarks the old range, sets Selected on the new range's
// main cells, invalidates the affected cells on the open sheet, calls RepaintHook and notifies the
// workbook seam.
bool IsHeadCell(const TCell* cell) { return dynamic_cast<const THeadCell*>(cell) != nullptr; }

bool Contains(const TCellRange& range, int row, int col)
{
    // Half-open on both axes: rows from row up to but not including row + rowCount, and likewise
    // for columns.
    return row >= range.row && row < range.row + range.rowCount && col >= range.col &&
           col < range.col + range.colCount;
}

// One step of a walk through a range: along the lines of one direction (rows or columns), forwards or
// backwards, from the end of a line to the start of the next one; past the last line it starts again
// at the first when wrap, else it ends.
struct TWalk {
    bool byColumn;  // down or up the columns, else along the rows
    bool forward;
    bool wrap;

    // False when the walk ends.
    bool Step(const TCellRange& range, int& row, int& col) const
    {
        // Inner is the coordinate that moves each step, outer the line it lies on. E.g. along the
        // rows of a range at (0,0) with 2 rows and 3 columns, forward: from (0,2) the column
        // passes 2, so it resets to 0 and the row becomes 1; from (1,2) the row passes 1, so with
        // wrap it returns to (0,0) and without wrap the walk ends.
        int& inner = byColumn ? row : col;
        int& outer = byColumn ? col : row;
        const int innerFirst = byColumn ? range.row : range.col;
        const int innerLast = innerFirst + (byColumn ? range.rowCount : range.colCount) - 1;
        const int outerFirst = byColumn ? range.col : range.row;
        const int outerLast = outerFirst + (byColumn ? range.colCount : range.rowCount) - 1;
        inner += forward ? 1 : -1;
        if (inner >= innerFirst && inner <= innerLast) return true;
        inner = forward ? innerFirst : innerLast;
        outer += forward ? 1 : -1;
        if (outer >= outerFirst && outer <= outerLast) return true;
        if (!wrap) return false;
        outer = forward ? outerFirst : outerLast;
        return true;
    }
};

template <typename Qualifies>
TCell* Walk(TReport& report, const TCellRange& range, TCell* current, const TWalk& walk, Qualifies qualifies)
{
    if (range.rowCount <= 0 || range.colCount <= 0) return nullptr;
    int row = 0;
    int col = 0;
    // No cursor, or a head cell, starts at grid (0,0), which the next check moves into the range
    // when it lies outside.
    const bool fromGridStart = !current || IsHeadCell(current);
    if (!fromGridStart) {
        row = current->Row;
        col = current->Col;
    }
    if (!Contains(range, row, col)) {
        // A start outside the range would never be met again.
        row = range.row;
        col = range.col;
    }
    TCell* start = report.GetCell(row, col);
    // Without a cell at the start position nothing is found.
    if (!start) return nullptr;
    // Only a start taken from the grid start may itself be chosen; a real cursor returns itself
    // only when no other cell qualifies.
    if (fromGridStart && qualifies(*start)) return start;
    // At most one full lap, counted in 64 bits so the product cannot overflow; meeting the start
    // again, or using up the count, returns the start, so a range with no qualifying cell leaves
    // the cursor where it was.
    const long long cells = static_cast<long long>(range.rowCount) * range.colCount;
    for (long long i = 0; i < cells; ++i) {
        // Without wrap, stepping past the last line gives null rather than the start.
        if (!walk.Step(range, row, col)) return nullptr;
        TCell* cell = report.GetCell(row, col);
        if (cell == start) return start;
        if (cell && qualifies(*cell)) return cell;
    }
    return start;
}

}  // namespace

TCell* TReport::NextCell(const TCellRange& range, TCell* cell, bool editableOnly, bool includeFixed, bool wrap)
{
    // Forward along the rows; only main cells count, fixed ones only with includeFixed, and with
    // editableOnly they must also pass CanEnterCell.
    return Walk(*this, range, cell, TWalk{false, true, wrap}, [&](TCell& c) {
        if (!c.IsMaincell()) return false;
        TMainCell& main = *c.MainCell();
        if (main.IsFixCell() && !includeFixed) return false;
        return !editableOnly || CanEnterCell(main);
    });
}

namespace {

auto Enterable(TReport& report)
{
    // Captures the report by reference, so the lambda must not outlive the report it is given.
    return [&report](TCell& c) { return c.IsMaincell() && report.CanEnterCell(*c.MainCell()); };
}

}  // namespace

TCell* TReport::NextCellDown(const TCellRange& range, TCell* cell)
{
    return Walk(*this, range, cell, TWalk{true, true, true}, Enterable(*this));
}

TCell* TReport::PrevCell(const TCellRange& range, TCell* cell)
{
    return Walk(*this, range, cell, TWalk{false, false, true}, Enterable(*this));
}

TCell* TReport::PrevCellUp(const TCellRange& range, TCell* cell)
{
    return Walk(*this, range, cell, TWalk{true, false, true}, Enterable(*this));
}

bool TReport::CanEnterCell(TMainCell& mainCell)
{
    // Fixed cells are never entered; a main cell without a data cell, or a data cell without a
    // compiled formula, always is.
    if (mainCell.IsFixCell()) return false;
    TDataCell* data = mainCell.GetDataCell();
    if (!data || !data->HasCompiledFormula()) return true;
    TReport* report = data->GetReport();
    if (!report) report = this;
    // For a formula cell, browse mode 1 or a unit-adjusted owning report (the data cell's own,
    // else this one) allows entry; otherwise entry is the negation of IsCellEnabled.
    if (Task && Task->BrowseMode == 1) return true;
    if (report->IsUnitAdjusted()) return true;
    return !IsCellEnabled(*data);
}

bool TReport::CanEditCell(TMainCell& mainCell)
{
    // In dataset MAIN_PH, in any letter case, a non-fixed cell of a basic-kind report is editable
    // at once.
    if (Task && enc::AsciiUpper(Task->CurrentDataset) == "MAIN_PH" && IsBasicKind() && !mainCell.IsFixCell())
        return true;
    TDataCell* data = mainCell.IsFixCell() ? nullptr : mainCell.GetDataCell();
    bool own = true;
    // own is false for fixed cells, cells without data, and auto-sum cells while the report
    // auto-sums; a formula cell is own only when IsCellCalculable is false.
    if (!data || (data->IsAutoSum() && IsAutoSum))
        own = false;
    else if (data->HasCompiledFormula())
        own = !IsCellCalculable(*data);
    // Summary unit data allows editing only of own values; the cell must also be enterable and no
    // substitute may be in use.
    bool result = (own || !IsSummaryUnitData()) && CanEnterCell(mainCell) && !UseSubstitute;
    // Indicator cells stay editable only in a temporary indicator report or when FactoryFlag2 is
    // set.
    if (result && data && data->Indicator && !IsTempIndicatorReport && !FactoryFlag2) result = false;
    return result;
}

bool TReport::IsAuditDetailReport() const
{
    return IsPlanar() && Task && !Task->AuditDetailRpt.empty() && enc::SameText(Name, Task->AuditDetailRpt);
}

TCell* TReport::GetSelectedCell() const
{
    // A non-empty selection names its top-left cell; otherwise the selected head cell, else null.
    if (Selection.rowCount > 0 && Selection.colCount > 0) return GetCell(Selection.row, Selection.col);
    if (THeadMainCell* head = FindSelectedHeadCell()) return head->GetCell();
    return nullptr;
}

TCellRange TReport::GetScrollRange() const
{
    // Braces are col, row, rowCount, colCount, with FixRowCol.X counting columns and Y rows; e.g.
    // 10 rows and 8 columns with FixRowCol (1,2) give columns 1 to 7 and rows 2 to 9.
    if (!HasFixedRowsCols()) return TCellRange{0, 0, RowCount, ColCount};
    return TCellRange{FixRowCol.X, FixRowCol.Y, RowCount - FixRowCol.Y, ColCount - FixRowCol.X};
}

namespace {

void ClearSelectionOf(TReport& report)
{
    // The report's own marks are cleared before its range is emptied.
    report.SelectRange(report.Selection, false);
    report.Selection = {};
}

void ClearOtherSelections(TReport& self)
{
    if (!self.Task) return;
    // Every other report of the task, ordinary or analysis, loses its selection; this one keeps
    // its own.
    for (auto* list : {&self.Task->Reports, &self.Task->AnalysisReports})
        for (TReportItem& item : *list)
            if (item.Object && item.Object.get() != &self) ClearSelectionOf(*item.Object);
}

}  // namespace

void TReport::SetSelection(const TCellRange& range, bool extend)
{
    // Extending accepts only ranges free of fixed cells, planar total cells excepted; otherwise
    // nothing changes at all.
    if (extend && !RangeHasOnlyDataCells(range)) return;
    const TCellRange old = Selection;
    TCell* oldCell = GetSelectedCell();
    // When extending, an old range that held fixed cells is unmarked first.
    if (extend && !RangeHasOnlyDataCells(old)) SelectRange(old, false);
    IRpSheet* sheet = TaskBook() ? TaskBook()->FindSheet(*this, false) : nullptr;
    const bool multi = Task && Task->MultiSelection;
    // A plain selection, or an extension while the task is not yet in multi-selection, clears the
    // other reports, repaints the old range's cells when extending and records the new mode.
    if (!extend || extend != multi) {
        ClearOtherSelections(*this);
        if (extend && sheet)
            for (int r = std::max(old.row, 0); r < std::min<int>(old.row + old.rowCount, RowCount); ++r)
                for (int c = std::max(old.col, 0); c < std::min<int>(old.col + old.colCount, ColCount); ++c)
                    if (TCell* cell = GetCell(r, c); cell && cell->IsMaincell())
                        sheet->InvalidateCell(*cell->MainCell());
        if (Task) Task->MultiSelection = extend;
    }
    // A plain selection unmarks the whole scroll range first, so only the new range stays marked
    // there.
    if (!extend) SelectRange(GetScrollRange(), false);
    Selection = range;
    SelectRange(range, true);
    // The old and new current cells are invalidated separately, since they may lie outside both
    // ranges.
    if (sheet) {
        if (oldCell && oldCell->MainCell()) sheet->InvalidateCell(*oldCell->MainCell());
        if (TCell* now = GetSelectedCell(); now && now->MainCell()) sheet->InvalidateCell(*now->MainCell());
    }
    // RepaintHook receives the range that was selected before the change.
    if (RepaintHook) RepaintHook(old);
    Seam<IWorkbookSeam>().OnReportSelectionChanged(*this);
}

void TReport::SelectCell(TCell* cell)
{
    // Null and head cells select nothing, an empty range; any other cell selects the range of its
    // AreaMain cell.
    TMainCell* main = cell && !IsHeadCell(cell) ? cell->AreaMain() : nullptr;
    SetSelection(main ? main->GetCellRange() : TCellRange{}, false);
}

void TReport::MoveHeadCell(THeadMainCell& cell, int dx, int dy)
{
    // All four edges move by the same amount, so the size is kept; DesignPosition is left as it
    // is.
    cell.Position.Left += dx;
    cell.Position.Right += dx;
    cell.Position.Top += dy;
    cell.Position.Bottom += dy;
}

int TReport::CountSelectedCells() const
{
    int count = 0;
    for (const auto& line : Cells)
        for (const auto& cell : line)
            if (cell->IsMaincell() && cell->OwnMainCell && cell->OwnMainCell->Selected) ++count;
    return count;
}

// The sign of A's id minus B's, without the overflow of the subtraction.
int TReport::CompareDataCellsById(const TDataCell& a, const TDataCell& b)
{
    // E.g. ids 3 and 7 give 0 - 1 = -1; equal ids give 0.
    return (a.id > b.id) - (a.id < b.id);
}

}  // namespace qs::api
