/*
 * Inserts and deletes whole lines of a report grid in a fixed order. PrepareRewrite first works
 * out each distinct formula's shifted text and the surviving calculation order against the
 * unchanged grid. ForgetCellLists then empties the report's lists of cell pointers, InsertLine or
 * DeleteLines change the cells, sizes and edge flags, and FinishRewrite stores and recompiles the
 * shifted formulas and reindexes the report. TAxis lets one code path serve columns and rows by
 * mapping along and across positions, edge flags and border sides. The edge flags on cells mark
 * where areas start and end, and they are patched at the change so areas stay whole or split as
 * intended.
 */
#include "analysis/RowColChange.h"

#include <algorithm>
#include <map>
#include <memory>

#include "analysis/Indicators.h"
#include "analysis/SheetHelpers.h"
#include "analysis/Texts.h"
#include "formula/CalcReport.h"
#include "formula/FormulaTools.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/seams/FormulaSeam.h"

namespace qs::analysis {

namespace {

using TCellLine = std::vector<std::unique_ptr<api::TCell>>;

// Border line kinds of new area origins: the grid's outer edges are drawn wide, inner ones thin.
constexpr int kInnerBorder = 1;
constexpr int kOuterBorder = 2;
// An appended column gets width 0 instead of this height.
constexpr std::int32_t kNewRowHeight = 24;  // a row appended below the grid

// Only kOuterBorder selects a different preset; any other style value gets the same preset as
// kInnerBorder.
void SetBorderStyle(api::TMainCell& main, int side, int style)
{
    SetBorderPreset(main.Borders[static_cast<std::size_t>(side)], style == kOuterBorder ? 6 : 0);
}

// One direction of change. Lines are columns (or rows); a line's position is "along", the position of a
// cell within the line is "across". Start and end edges face the neighbouring lines; the cross edges run
// along the line.
struct TAxis {
    bool ByRow;
    std::uint8_t Start, End, CrossStart, CrossEnd;
    int StartSide, EndSide, CrossStartSide, CrossEndSide;  // indexes of TMainCell::Borders

    // For rows the start and end edges are top and bottom, with Borders sides 1 and 3; for columns
    // they are left and right, with sides 0 and 2.
    static TAxis Of(bool byRow)
    {
        if (byRow)
            return {true, api::cfTopEdge, api::cfBottomEdge, api::cfLeftEdge, api::cfRightEdge, 1, 3, 0, 2};
        return {false, api::cfLeftEdge, api::cfRightEdge, api::cfTopEdge, api::cfBottomEdge, 0, 2, 1, 3};
    }
    int Lines(const api::TReport& r) const { return ByRow ? r.RowCount : r.ColCount; }
    int Across(const api::TReport& r) const { return ByRow ? r.ColCount : r.RowCount; }
    std::vector<std::int32_t>& Sizes(api::TReport& r) const { return ByRow ? r.RowHeights : r.ColWidths; }
    // Returns the owning pointer itself, so DeleteLines can move cells out of the grid before the
    // lines are erased.
    std::unique_ptr<api::TCell>& Slot(api::TReport& r, int along, int across) const
    {
        const auto row = static_cast<std::size_t>(ByRow ? along : across);
        const auto col = static_cast<std::size_t>(ByRow ? across : along);
        return r.Cells[row][col];
    }
    api::TCell& At(api::TReport& r, int along, int across) const { return *Slot(r, along, across); }
    // The count is stored as 16 bits.
    void SetLines(api::TReport& r, int count) const
    {
        (ByRow ? r.RowCount : r.ColCount) = static_cast<std::uint16_t>(count);
    }
};

// The cell lists observe the cells: emptied before cells go, rebuilt afterwards.
void ForgetCellLists(api::TReport& report)
{
    // Runs before any cell is moved or destroyed, so that no list holds a pointer to a freed cell
    // until FinishRewrite's IndexCells rebuilds them.
    report.DataCells.clear();
    report.FormulaCells.clear();
    report.KeyCells.clear();
    report.MainIndexCells.clear();
    report.IndicatorObjects.clear();
    report.HzCodeCell = nullptr;
}

// What must be known of the report before its grid changes: the shifted form of every formula (references
// are resolved against the grid they were written for) and the calculation order without the cells that go.
struct TPendingRewrite {
    bool ByRow = false;
    int Position = 0;
    int Delta = 0;
    // Keyed by the original text, so identical formulas are shifted once and every cell sharing
    // that text gets the same result.
    std::map<std::string, std::string> Formulas;
    // Names in their original order, without those whose cell lies in the deleted lines.
    std::vector<std::string> CalcNames, EvalNames;
    bool HasOrder = false;
};

template <class Fn>
void ForEachOriginDataCell(api::TReport& report, Fn fn)
{
    // Only origin cells whose main cell is a data cell are visited, so each area's formula is seen
    // once.
    for (auto& line : report.Cells)
        for (auto& cell : line)
            if (cell->IsMaincell() && cell->OwnMainCell && cell->OwnMainCell->IsDataCell())
                if (api::TDataCell* data = cell->OwnMainCell->GetDataCell()) fn(*data);
}

TPendingRewrite PrepareRewrite(api::TReport& report, bool byRow, int position, int delta, int deletedCount)
{
    // The shifting runs on the grid before the change, since the references were written for that
    // grid.
    TPendingRewrite pending{byRow, position, delta, {}, {}, {}, false};
    ForEachOriginDataCell(report, [&](api::TDataCell& data) {
        const std::string& text = data.FormulaExp.Zz;
        if (!text.empty() && !pending.Formulas.count(text))
            pending.Formulas[text] = formula::ShiftFormulaCellRefs(report, texts::kAdjustFormulaCaption, text,
                                                                   byRow, delta, position);
    });
    auto* calc = dynamic_cast<formula::TcalcRpf*>(&report);
    // Without a calculation report HasOrder stays false, and FinishRewrite then leaves
    // ExpCalcSequence as it was.
    if (!calc) return pending;
    pending.HasOrder = true;
    auto goes = [&](const api::TDataCell* cell) {
        // An insertion passes deletedCount 0, so it drops no name.
        if (!cell || !cell->MainCell || !cell->MainCell->Cell || deletedCount <= 0) return false;
        const api::TCell& owner = *cell->MainCell->Cell;
        // Head cells and cells of another report never count as deleted.
        if (owner.Report != &report || dynamic_cast<const api::THeadCell*>(&owner)) return false;
        const int along = byRow ? owner.Row : owner.Col;
        // With position 3 and 2 deleted lines, cells at along 3 and 4 go.
        return along >= position && along < position + deletedCount;
    };
    for (const auto& [name, cell] : calc->CalcCellList)
        if (!goes(cell)) pending.CalcNames.push_back(name);
    for (const auto& [name, cell] : calc->EvalSequence)
        if (!goes(cell)) pending.EvalNames.push_back(name);
    return pending;
}

void FinishRewrite(api::TReport& report, const TPendingRewrite& pending)
{
    if (pending.HasOrder)
        report.ExpCalcSequence = formula::ShiftCalcSequence(pending.CalcNames, pending.EvalNames,
                                                            pending.Position, pending.Delta, pending.ByRow);
    // Rebuilds the lists emptied by ForgetCellLists before the formulas are replaced.
    report.IndexCells();
    ForEachOriginDataCell(report, [&](api::TDataCell& data) {
        const auto shifted = pending.Formulas.find(data.FormulaExp.Zz);
        // A cell whose text was not seen beforehand keeps its formula. An origin that took over a
        // deleted one copied text that was seen, so its formula is shifted too.
        if (data.FormulaExp.Zz.empty() || shifted == pending.Formulas.end()) return;
        data.FormulaExp.Zz = shifted->second;
        data.FormulaExp.Hz =
            api::CompileFormula(report, texts::kAdjustedFormulaCaption + shifted->second, shifted->second);
        data.BuildFormulaItems(data.FormulaExp.Zz, data.FormulaExp.Hz);
    });
    report.IndexCells();  // the formula list follows the compiled formulas; the order is read again
    report.DefinitionChanged = 1;
}

// The last line of the area the origin cell starts, across the line.
int AreaCrossEnd(api::TReport& report, const TAxis& axis, int along, int across)
{
    // Moves across until a cell carries the cross-end flag or the last line is reached. If that
    // flag sits on the third cell, a start at 0 returns 2.
    const int last = axis.Across(report) - 1;
    while (across < last && !(axis.At(report, along, across).Flags & axis.CrossEnd)) ++across;
    return across;
}

// A new line of cells at along (the grid already one line larger), its edges taken from the line it
// pushed or, for an appended line, from the line before it.
void FillNewLine(api::TReport& report, const TAxis& axis, int along)
{
    const int lines = axis.Lines(report);
    const int across = axis.Across(report);
    // The grid has already grown, so the last index means the line was appended.
    const bool appended = along == lines - 1;
    const std::uint8_t crossEdges = axis.CrossStart | axis.CrossEnd;
    for (int c = 0; c < across; ++c) {
        api::TCell& made = axis.At(report, along, c);
        std::uint8_t edges = 0;
        if (appended) {
            const api::TCell& last = axis.At(report, along - 1, c);
            edges = last.Flags & crossEdges;
            // An appended line after a closed area stands alone. An appended row also starts an
            // area at every cell across.
            if (last.Flags & axis.End) edges |= axis.Start | axis.End;
            if (axis.ByRow) edges |= axis.CrossStart;
        } else {
            const api::TCell& pushed = axis.At(report, along + 1, c);
            edges = pushed.Flags & crossEdges;
            // If the pushed cell started an area, the new cell stands alone before it. Otherwise
            // it takes only the cross edges and joins the area around it.
            if (pushed.Flags & axis.Start) edges |= axis.Start | axis.End;
        }
        // The last-row and last-column marks set by RenumberCells are kept, and every other flag
        // is replaced.
        made.Flags = static_cast<std::uint8_t>((made.Flags & (api::cfLastRow | api::cfLastCol)) | edges);
    }
    // A cell that starts an area closes the area before it.
    for (int c = 1; c < across; ++c)
        if (axis.At(report, along, c).Flags & axis.CrossStart)
            axis.At(report, along, c - 1).Flags |= axis.CrossEnd;

    for (int c = 0; c < across; ++c) {
        api::TCell& made = axis.At(report, along, c);
        if (!made.IsMaincell()) continue;
        api::TMainCell& main = *made.MainCell();
        // A new row origin becomes a numeric data cell with a fresh unique id, and a new column
        // origin becomes an empty text cell.
        if (axis.ByRow) {
            main.Kind = api::mkData;
            api::TDataCell& data = *main.GetDataCell();
            data.DataType = api::dtN;
            SetDefaultWidthByType(data);
            data.id = ++report.MaxCellUniqueId;
        } else {
            main.Kind = api::mkText;
            main.Text.clear();
        }
        SetBorderStyle(main, axis.StartSide, along == 0 ? kOuterBorder : kInnerBorder);
        SetBorderStyle(main, axis.EndSide, along == lines - 1 ? kOuterBorder : kInnerBorder);
        SetBorderStyle(main, axis.CrossStartSide, c == 0 ? kOuterBorder : kInnerBorder);
        SetBorderStyle(main, axis.CrossEndSide,
                       AreaCrossEnd(report, axis, along, c) == across - 1 ? kOuterBorder : kInnerBorder);
        main.Layout.reset();
    }
    // Inserting at 0 makes the old first line inner on its start side.
    if (along == 0 && lines > 1)
        for (int c = 0; c < across; ++c)
            if (api::TCell& pushed = axis.At(report, 1, c); pushed.IsMaincell())
                SetBorderStyle(*pushed.MainCell(), axis.StartSide, kInnerBorder);
}

void InsertLine(api::TReport& report, const TAxis& axis, int along)
{
    const int lines = axis.Lines(report);
    const int across = axis.Across(report);
    auto& sizes = axis.Sizes(report);
    // A line inside the grid copies the pushed line's size, or 0 when sizes is shorter. An
    // appended row gets 24 and an appended column 0.
    const std::int32_t size =
        along < lines
            ? (static_cast<std::size_t>(along) < sizes.size() ? sizes[static_cast<std::size_t>(along)] : 0)
        : axis.ByRow ? kNewRowHeight
                     : 0;
    // The insertion index is clamped, because sizes may hold fewer entries than there are lines.
    sizes.insert(sizes.begin() + std::min<std::ptrdiff_t>(along, static_cast<std::ptrdiff_t>(sizes.size())),
                 size);
    if (axis.ByRow) {
        TCellLine line;
        for (int c = 0; c < across; ++c) line.push_back(std::make_unique<api::TCell>(&report));
        report.Cells.insert(report.Cells.begin() + along, std::move(line));
    } else {
        for (auto& line : report.Cells)
            line.insert(line.begin() + along, std::make_unique<api::TCell>(&report));
    }
    axis.SetLines(report, lines + 1);
    // Renumbering comes first, so the last-row and last-column marks that FillNewLine keeps are
    // already right for the grown grid.
    RenumberCells(report);
    FillNewLine(report, axis, along);
}

// The last origin cell of the deleted block in one line across.
api::TMainCell* LastDeletedOrigin(const std::vector<TCellLine>& deleted, int across)
{
    // The deleted lines are in grid order, so the origin kept is the one nearest the cell that
    // follows the block.
    api::TMainCell* found = nullptr;
    for (const TCellLine& line : deleted) {
        api::TCell& cell = *line[static_cast<std::size_t>(across)];
        if (cell.IsMaincell()) found = cell.MainCell();
    }
    return found;
}

// A cell that became the origin of an area carries what the area showed.
void TakeOverArea(api::TReport& report, api::TCell& cell, bool wasOrigin,
                  const std::vector<TCellLine>& deleted, int across)
{
    // wasOrigin is read before the edge flags change, so only a cell that became an origin through
    // the new flags takes over.
    if (wasOrigin || !cell.IsMaincell()) return;
    api::TMainCell* source = LastDeletedOrigin(deleted, across);
    if (!source) return;
    api::TMainCell& main = *cell.MainCell();
    main.Assign(*source);
    if (main.IsDataCell())
        if (api::TDataCell* data = main.GetDataCell()) data->id = ++report.MaxCellUniqueId;
}

void DeleteLines(api::TReport& report, const TAxis& axis, int along, int count)
{
    const int lines = axis.Lines(report);
    const int across = axis.Across(report);
    // The deleted cells are kept, one line each, until the seam took what it needs from them.
    std::vector<TCellLine> deleted(static_cast<std::size_t>(count));
    for (int l = 0; l < count; ++l)
        for (int c = 0; c < across; ++c)
            deleted[static_cast<std::size_t>(l)].push_back(std::move(axis.Slot(report, along + l, c)));
    if (axis.ByRow) {
        report.Cells.erase(report.Cells.begin() + along, report.Cells.begin() + along + count);
    } else {
        for (auto& line : report.Cells) line.erase(line.begin() + along, line.begin() + along + count);
    }
    auto& sizes = axis.Sizes(report);
    const auto from = std::min<std::size_t>(static_cast<std::size_t>(along), sizes.size());
    // The range erased from sizes is clamped to its length, like the insertion.
    sizes.erase(sizes.begin() + static_cast<std::ptrdiff_t>(from),
                sizes.begin() + static_cast<std::ptrdiff_t>(std::min(from + count, sizes.size())));
    axis.SetLines(report, lines - count);

    const int left = lines - count;
    const bool reachedEnd = along + count == lines;
    // When every line is deleted, no line is left to patch and the loop is skipped.
    for (int c = 0; c < across && left > 0; ++c) {
        if (along > 0 && !reachedEnd) {
            api::TCell& before = axis.At(report, along - 1, c);
            api::TCell& after = axis.At(report, along, c);
            const bool wasOrigin = after.IsMaincell();
            // If the line before ended an area or the line after started one, both become edges.
            // Otherwise both flags are cleared, so one area spanning the block stays joined across
            // the gap.
            if ((before.Flags & axis.End) || (after.Flags & axis.Start)) {
                before.Flags |= axis.End;
                after.Flags |= axis.Start;
            } else {
                before.Flags &= static_cast<std::uint8_t>(~axis.End);
                after.Flags &= static_cast<std::uint8_t>(~axis.Start);
            }
            TakeOverArea(report, after, wasOrigin, deleted, c);
        } else if (along == 0) {
            api::TCell& first = axis.At(report, 0, c);
            const bool wasOrigin = first.IsMaincell();
            first.Flags |= axis.Start;
            TakeOverArea(report, first, wasOrigin, deleted, c);
        }
        // After deleting up to the end, the new last line ends every area and gets an outer border
        // there.
        if (reachedEnd && along > 0) {
            api::TCell& last = axis.At(report, along - 1, c);
            last.Flags |= axis.End;
            if (last.IsMaincell()) SetBorderStyle(*last.MainCell(), axis.EndSide, kOuterBorder);
        }
    }
    RenumberCells(report);
}

}  // namespace

void RenumberCells(api::TReport& report)
{
    for (std::size_t r = 0; r < report.Cells.size(); ++r)
        for (std::size_t c = 0; c < report.Cells[r].size(); ++c) {
            api::TCell& cell = *report.Cells[r][c];
            cell.Row = static_cast<std::int32_t>(r);
            cell.Col = static_cast<std::int32_t>(c);
            cell.Flags &= static_cast<std::uint8_t>(~(api::cfLastRow | api::cfLastCol));
            if (r + 1 == report.Cells.size()) cell.Flags |= api::cfLastRow;
            if (c + 1 == report.Cells[r].size()) cell.Flags |= api::cfLastCol;
        }
}

void TRpfRowColChange::InsertCols(int position, bool before, int count)
{
    Insert(false, position, before, count);
}
void TRpfRowColChange::InsertRows(int position, bool before, int count)
{
    Insert(true, position, before, count);
}
bool TRpfRowColChange::DeleteCols(int position, int count) { return Delete(false, position, count); }
bool TRpfRowColChange::DeleteRows(int position, int count) { return Delete(true, position, count); }

void TRpfRowColChange::Insert(bool byRow, int position, bool before, int count)
{
    if (!Report || count < 1) return;
    api::TReport& report = *Report;
    const TAxis axis = TAxis::Of(byRow);
    const int at = before ? position : position + 1;
    // The line after position is used unless before is set. With 5 columns, position 4 and before
    // off give at 5, an append. A grid with no lines rejects every insertion.
    if (position < 0 || at > axis.Lines(report) || (at == axis.Lines(report) && axis.Lines(report) == 0))
        return;
    m_position = at;
    m_count = count;
    m_kind = byRow ? rckRows : rckColumns;
    // The delta is count and no line is deleted, so the whole calculation order is kept.
    const TPendingRewrite pending = PrepareRewrite(report, byRow, at, count, 0);
    ForgetCellLists(report);
    // Each pass inserts at the same index, so each new line pushes the lines added before it
    // further on.
    for (int i = 0; i < count; ++i) InsertLine(report, axis, at);
    FinishRewrite(report, pending);
}

bool TRpfRowColChange::Delete(bool byRow, int position, int count)
{
    if (!Report || count < 1) return false;
    api::TReport& report = *Report;
    const TAxis axis = TAxis::Of(byRow);
    const int lines = axis.Lines(report);
    if (position < 0 || position >= lines) return false;
    m_position = position;
    m_count = -count;
    m_kind = byRow ? rckRows : rckColumns;
    // The block is cut to what exists: with 10 rows, position 8 and count 5 give a cut of 2.
    const int cut = std::min(count, lines - position);
    const TPendingRewrite pending = PrepareRewrite(report, byRow, position, -count, cut);
    ForgetCellLists(report);
    DeleteLines(report, axis, position, cut);
    FinishRewrite(report, pending);
    return true;
}

}  // namespace qs::analysis
