// Pixel geometry of a report under its zoom factors: column and row edges, ranges and rectangles, hit
// tests, areas, header-cell placement and the end points of a cell's lines.
#include "share/api/report/Report.h"

#include "share/api/report/Cell.h"

#include <algorithm>
#include <cmath>

namespace qs::api {

namespace {

// Converts between stored sizes and pixels for a report. Column widths and row heights are stored
// unzoomed; an edge is the floor of the summed sizes times ZoomX or ZoomY plus the scaled grid
// origin, and pixel sizes are differences of edges, so rounding does not build up across columns.
// Pixel input goes back through Unzoom. Hit tests map a point to a column and row with IndexAt,
// then to an area's main cell by the edge flags that MergeArea writes and IsAreaRange reads. Head
// cells keep their own Position rectangles, placed by AlignHeadCell and AddTitleCell relative to
// Origin.
int FloorScaled(std::int64_t value, float zoom)
{
    // Floor rather than round: 15 units at zoom 1.5 give 22 pixels, and -3 at 0.5 gives -2.
    return static_cast<int>(std::floor(static_cast<double>(value) * static_cast<double>(zoom)));
}

// Pixels to stored units: divided by the zoom, rounded half away from zero.
std::int32_t Unzoom(int pixels, float zoom)
{
    // E.g. 22 pixels at zoom 1.5 are 14.67 units, stored as 15.
    return static_cast<std::int32_t>(std::lround(static_cast<double>(pixels) / static_cast<double>(zoom)));
}

// The pixel edge before entry `index` of sizes (entries past the end count 0).
int ScaledEdge(const std::vector<std::int32_t>& sizes, int index, float zoom, int origin)
{
    std::int64_t sum = 0;
    // Only stored entries are summed: an index past the end adds nothing more and a negative index
    // sums nothing.
    const int n = std::min<int>(index, static_cast<int>(sizes.size()));
    for (int i = 0; i < n; ++i) sum += sizes[i];
    // E.g. sizes {10,20} at zoom 1.5 and origin 0: the edge before entry 1 is 15, before entry 2
    // floor(45) = 45.
    return FloorScaled(sum, zoom) + origin;
}

// The entry whose (start, end] holds pos; -1 at or before the origin, the count after the last one.
int IndexAt(const std::vector<std::int32_t>& sizes, int count, int pos, float zoom, int origin)
{
    // A position exactly on the origin belongs to no entry.
    if (pos <= origin) return -1;
    std::int64_t sum = 0;
    for (int i = 0; i < count; ++i) {
        sum += i < static_cast<int>(sizes.size()) ? sizes[i] : 0;
        // Each right edge belongs to its entry: with sizes {10,20}, zoom 1 and origin 0, x 10 is
        // column 0, x 11 column 1, and x 31 gives count. Entries past the stored sizes count as
        // zero wide.
        if (pos <= FloorScaled(sum, zoom) + origin) return i;
    }
    return count;
}

bool Contains(const lib::TRect& r, const lib::TIntPair& p)
{
    // Left and top edges are inside, right and bottom outside.
    return p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom;
}

bool Meets(const lib::TRect& a, const lib::TRect& b)
{
    // Rectangles that only touch along an edge or corner do not meet.
    return std::max(a.Left, b.Left) < std::min(a.Right, b.Right) &&
           std::max(a.Top, b.Top) < std::min(a.Bottom, b.Bottom);
}

}  // namespace

lib::TIntPair TReport::GetScaledGridOrigin() const
{
    // Origin is stored unzoomed and scaled on each read.
    return {FloorScaled(Origin.X, ZoomX), FloorScaled(Origin.Y, ZoomY)};
}

void TReport::SetScaledGridOrigin(const lib::TIntPair& point)
{
    SetScaledGridOriginY(point.Y);
    SetScaledGridOriginX(point.X);
}

void TReport::SetScaledGridOriginX(int pixels) { Origin.X = Unzoom(pixels, ZoomX); }
void TReport::SetScaledGridOriginY(int pixels) { Origin.Y = Unzoom(pixels, ZoomY); }

int TReport::GetColLeft(int col) const { return ScaledEdge(ColWidths, col, ZoomX, GetScaledGridOrigin().X); }
// A width is the difference of two floored edges, so neighbouring widths add up to the span: sizes
// {1,1,1} at zoom 1.5 give edges 0, 1, 3, 4 and widths 1, 2, 1.
int TReport::GetColWidthPx(int col) const { return GetColLeft(col + 1) - GetColLeft(col); }
int TReport::GetRowTop(int row) const { return ScaledEdge(RowHeights, row, ZoomY, GetScaledGridOrigin().Y); }
int TReport::GetRowHeightPx(int row) const { return GetRowTop(row + 1) - GetRowTop(row); }

void TReport::SetColWidthPx(int col, int pixels)
{
    // Columns outside the stored sizes are ignored; the width is stored unzoomed, so reading it
    // back may differ by rounding.
    if (col >= 0 && col < static_cast<int>(ColWidths.size())) ColWidths[col] = Unzoom(pixels, ZoomX);
}

void TReport::SetRowHeightPx(int row, int pixels)
{
    if (row >= 0 && row < static_cast<int>(RowHeights.size())) RowHeights[row] = Unzoom(pixels, ZoomY);
}

// The span from the origin edge to the edge after the last column, with the origin offset removed.
int TReport::GetColsWidthPx() const { return GetColLeft(ColCount) - GetScaledGridOrigin().X; }
int TReport::GetRowsHeightPx() const { return GetRowTop(RowCount) - GetScaledGridOrigin().Y; }
lib::TIntPair TReport::GetGridSize() const { return {GetColsWidthPx(), GetRowsHeightPx()}; }

lib::TIntPair TReport::GetContentExtent() const
{
    const lib::TIntPair origin = GetScaledGridOrigin();
    // The extent is measured from pixel 0, so the origin is added back; visible head cells stretch
    // only the height, never the width.
    lib::TIntPair size{GetColsWidthPx() + origin.X, GetRowsHeightPx() + origin.Y};
    for (const auto& entry : HeadCells) {
        const THeadMainCell* head = entry.second->HeadMainCell();
        if (head->IsVisible()) size.Y = std::max(size.Y, head->GetRect().Bottom);
    }
    return size;
}

lib::TIntPair TReport::GetRangeSizePx(const TCellRange& range) const
{
    const lib::TRect r = RangeToRect(range);
    return {r.Right - r.Left, r.Bottom - r.Top};
}

lib::TRect TReport::RangeToRect(const TCellRange& range) const
{
    // Braces are Left, Top, Right, Bottom; the far edges are the edges after the last row and
    // column.
    return {GetColLeft(range.col), GetRowTop(range.row), GetColLeft(range.col + range.colCount),
            GetRowTop(range.row + range.rowCount)};
}

int TReport::ColAtX(int x) const { return IndexAt(ColWidths, ColCount, x, ZoomX, GetScaledGridOrigin().X); }
int TReport::RowAtY(int y) const { return IndexAt(RowHeights, RowCount, y, ZoomY, GetScaledGridOrigin().Y); }

void TReport::CellAtPoint(const lib::TIntPair& point, int& col, int& row) const
{
    col = ColAtX(point.X);
    row = RowAtY(point.Y);
}

bool TReport::RectToRange(const lib::TRect& rect, TCellRange& range) const
{
    int c0 = 0, r0 = 0, c1 = 0, r1 = 0;
    // IndexAt counts a right edge as inside, so a rectangle ending exactly on an edge does not
    // take in the next column or row.
    CellAtPoint({rect.Left, rect.Top}, c0, r0);
    CellAtPoint({rect.Right, rect.Bottom}, c1, r1);
    // Clamped to the grid; a rectangle wholly before or beyond it leaves c0 > c1 or r0 > r1 and
    // fails.
    c0 = std::max(c0, 0);
    r0 = std::max(r0, 0);
    c1 = std::min(c1, ColCount - 1);
    r1 = std::min(r1, RowCount - 1);
    if (c0 > c1 || r0 > r1) return false;
    // Braces are col, row, rowCount, colCount.
    range = {c0, r0, r1 - r0 + 1, c1 - c0 + 1};
    return true;
}

TMainCell* TReport::AreaMainCellAt(int row, int col) const
{
    TCell* cell = GetCell(row, col);
    if (!cell) return nullptr;
    if (cell->AreaMainCell) return cell->AreaMainCell;
    // Before the cell index links the areas: walk to the area's top-left cell by the edge bits.
    int left = col;
    while (left > 0 && !(GetCell(row, left)->Flags & cfLeftEdge)) --left;
    int top = row;
    while (top > 0 && !(GetCell(top, left)->Flags & cfTopEdge)) --top;
    // The cell reached at the top-left corner is taken as the area's main cell.
    return GetCell(top, left)->MainCell();
}

THeadMainCell* TReport::HeadCellAt(const lib::TIntPair& point) const
{
    for (const auto& entry : HeadCells) {
        THeadMainCell* head = entry.second->HeadMainCell();
        if (head->IsVisible() && Contains(head->GetRect(), point)) return head;
    }
    return nullptr;
}

TMainCell* TReport::HitTest(const lib::TIntPair& point, bool withHeadCells) const
{
    // Visible head cells are tested first and win over any grid cell under the point.
    if (withHeadCells)
        if (THeadMainCell* head = HeadCellAt(point)) return head;
    int col = -1, row = -1;
    CellAtPoint(point, col, row);
    return AreaMainCellAt(row, col);
}

void TReport::MergeArea(const TCellRange& range)
{
    // Clears all four edge bits of every cell and sets them only on the outer ring, so the range
    // reads as one area; a 1x1 range gets all four.
    const int lastRow = range.row + range.rowCount - 1, lastCol = range.col + range.colCount - 1;
    for (int r = range.row; r <= lastRow; ++r)
        for (int c = range.col; c <= lastCol; ++c) {
            TCell* cell = GetCell(r, c);
            if (!cell) continue;
            cell->Flags &= static_cast<std::uint8_t>(~(cfTopEdge | cfLeftEdge | cfBottomEdge | cfRightEdge));
            if (r == range.row) cell->Flags |= cfTopEdge;
            if (r == lastRow) cell->Flags |= cfBottomEdge;
            if (c == range.col) cell->Flags |= cfLeftEdge;
            if (c == lastCol) cell->Flags |= cfRightEdge;
        }
}

bool TReport::IsValidRange(const TCellRange& range)
{
    // Only lower bounds and a non-empty size; IsAreaRange adds the grid limits.
    return range.col >= 0 && range.row >= 0 && range.rowCount >= 1 && range.colCount >= 1;
}

bool TReport::IsAreaRange(const TCellRange& range) const
{
    if (!IsValidRange(range) || range.col + range.colCount > ColCount || range.row + range.rowCount > RowCount)
        return false;
    const int lastRow = range.row + range.rowCount - 1;
    const int lastCol = range.col + range.colCount - 1;
    // A range is one area when its top and bottom rows carry the matching edge flags all across
    // and its side columns all down; inner flags are not checked.
    for (int c = range.col; c <= lastCol; ++c)
        if (!(GetCell(range.row, c)->Flags & cfTopEdge) || !(GetCell(lastRow, c)->Flags & cfBottomEdge))
            return false;
    for (int r = range.row; r <= lastRow; ++r)
        if (!(GetCell(r, range.col)->Flags & cfLeftEdge) || !(GetCell(r, lastCol)->Flags & cfRightEdge))
            return false;
    return true;
}

bool TReport::RangeIsNotOneArea(const TCellRange& range) const
{
    const TMainCell* main = AreaMainCellAt(range.row, range.col);
    // Also true when no area is found at the top-left cell.
    return !main || !(main->GetCellRange() == range);
}

TCellRange TReport::ExpandRangeToAreas(const TCellRange& range) const
{
    // Grows to whole areas: from the area at the top-left to the one at the bottom-right; when
    // their joined range is not itself one area, only the first area is returned.
    const TMainCell* first = AreaMainCellAt(range.row, range.col);
    if (!first) return range;
    const TCellRange start = first->GetCellRange();
    const TMainCell* last = AreaMainCellAt(range.row + range.rowCount - 1, range.col + range.colCount - 1);
    if (!last) return start;
    const TCellRange end = last->GetCellRange();
    const TCellRange whole{start.col, start.row, end.row + end.rowCount - start.row,
                           end.col + end.colCount - start.col};
    return IsAreaRange(whole) ? whole : start;
}

bool TReport::SnapRect(const lib::TRect& rect, TCellRange& range) const
{
    // Snapping first clamps the rectangle to cells, then widens the result to whole areas.
    if (!RectToRange(rect, range)) return false;
    range = ExpandRangeToAreas(range);
    return true;
}

TCellRange TReport::UnionRanges(const TCellRange& a, const TCellRange& b)
{
    // An invalid range counts as empty; when both are, a comes back unchanged.
    const bool useA = IsValidRange(a), useB = IsValidRange(b);
    if (!useA && !useB) return a;
    if (!useA) return b;
    if (!useB) return a;
    const int col = std::min(a.col, b.col), row = std::min(a.row, b.row);
    const int right = std::max(a.col + a.colCount, b.col + b.colCount);
    const int bottom = std::max(a.row + a.rowCount, b.row + b.rowCount);
    // E.g. col 1, row 1 with 2x2 and col 2, row 0 with 1x1 give col 1, row 0, rowCount 3, colCount
    // 2.
    return {col, row, bottom - row, right - col};
}

bool TReport::IntersectRanges(TCellRange& r, const TCellRange& a, const TCellRange& b)
{
    const int col = std::max(a.col, b.col), row = std::max(a.row, b.row);
    const int right = std::min(a.col + a.colCount, b.col + b.colCount);
    const int bottom = std::min(a.row + a.rowCount, b.row + b.rowCount);
    // Ranges that only touch have no intersection, and r is cleared.
    if (right <= col || bottom <= row) {
        r = {};
        return false;
    }
    r = {col, row, bottom - row, right - col};
    return true;
}

std::vector<TMainCell*> TReport::SelectRange(const TCellRange& range, bool select)
{
    std::vector<TMainCell*> changed;
    // Clamped to the grid; only main cells whose flag actually changes are returned.
    const std::uint8_t value = select ? 1 : 0;
    for (int r = std::max(range.row, 0); r < std::min<int>(range.row + range.rowCount, RowCount); ++r)
        for (int c = std::max(range.col, 0); c < std::min<int>(range.col + range.colCount, ColCount); ++c) {
            TCell* cell = GetCell(r, c);
            if (!cell->IsMaincell()) continue;
            TMainCell* main = cell->MainCell();
            if (main->Selected == value) continue;
            main->Selected = value;
            changed.push_back(main);
        }
    return changed;
}

bool TReport::RangeHasOnlyDataCells(const TCellRange& range) const
{
    for (int r = std::max(range.row, 0); r < std::min<int>(range.row + range.rowCount, RowCount); ++r)
        for (int c = std::max(range.col, 0); c < std::min<int>(range.col + range.colCount, ColCount); ++c) {
            TCell* cell = GetCell(r, c);
            // Planar total cells are fixed cells yet still allowed.
            if (cell->IsMaincell() && cell->MainCell()->IsFixCell() && !cell->IsPlanarTotalCell())
                return false;
        }
    return true;
}

std::vector<THeadMainCell*> TReport::CollectHeadCellsInRect(const lib::TRect& rect) const
{
    std::vector<THeadMainCell*> found;
    for (const auto& entry : HeadCells) {
        THeadMainCell* head = entry.second->HeadMainCell();
        lib::TRect r = head->GetRect();
        // Each head rectangle is widened by 4 on every side, and a selected one shifted 1 right
        // and down, before the overlap test.
        r = {r.Left - 4, r.Top - 4, r.Right + 4, r.Bottom + 4};
        if (head->HeadSelected) r = {r.Left + 1, r.Top + 1, r.Right + 1, r.Bottom + 1};
        if (Meets(r, rect)) found.push_back(head);
    }
    return found;
}

THeadMainCell* TReport::FindSelectedHeadCell() const
{
    for (const auto& entry : HeadCells)
        if (THeadMainCell* head = entry.second->HeadMainCell(); head->HeadSelected) return head;
    return nullptr;
}

void TReport::AlignHeadCell(THeadMainCell& cell) const
{
    // Option 1 aligns left on Origin.X, 2 right and 3 centred against the total column width; any
    // other value leaves the cell. E.g. widths 300, cell width 100 and origin 20 give left 220 for
    // option 2 and 120 for option 3.
    if (cell.HoriAlignOption < 1 || cell.HoriAlignOption > 3) return;
    std::int64_t sum = 0;
    for (std::int32_t w : ColWidths) sum += w;
    const std::int32_t width = cell.Position.Right - cell.Position.Left;
    std::int32_t left = Origin.X;
    if (cell.HoriAlignOption == 2) left = static_cast<std::int32_t>(Origin.X + sum - width);
    if (cell.HoriAlignOption == 3) left = static_cast<std::int32_t>(Origin.X + (sum - width) / 2);
    cell.Position.Left = left;
    cell.Position.Right = left + width;
}

THeadCell& TReport::AddTitleCell(const std::string& text, int alignment, const lib::TFont* font, bool above,
                                 const lib::TIntPair& textSize)
{
    std::int64_t widths = 0, heights = 0;
    for (std::int32_t w : ColWidths) widths += w;
    for (std::int32_t h : RowHeights) heights += h;
    const std::int32_t w = textSize.X, h = textSize.Y;
    std::int32_t x = 0;
    // Alignment 0 puts the title at the origin, 1 right with a 5-unit margin, 2 centred but never
    // left of 0, any other at 0; e.g. widths 400, text 100 wide and origin 20 give 315 for 1 and
    // 170 for 2. A title above sits 30 units over the grid, else 10 below it.
    if (alignment == 0) x = Origin.X;
    if (alignment == 1) x = static_cast<std::int32_t>(widths + Origin.X - w - 5);
    if (alignment == 2) x = std::max<std::int32_t>(static_cast<std::int32_t>((widths - w) / 2 + Origin.X), 0);
    const std::int32_t y = above ? Origin.Y - h - 30 : static_cast<std::int32_t>(heights + Origin.Y + 10);

    THeadCell& cell = AddHeadCell(NewHeadCellName());
    THeadMainCell& main = *cell.HeadMainCell();
    main.Visible = 1;
    main.Kind = mkText;
    main.Text = text;
    main.Flags = 169;
    main.Layout.reset();  // made again from the flags
    main.Position = main.DesignPosition = {x, y, x + w, y + h};
    if (font) {
        main.Font = *font;
    } else {
        main.Font = lib::TFont{"楷体_GB2312", 24, lib::fsBold, 0};
    }
    return cell;
}

lib::TRect TReport::GetHeadCellRowPlace(const THeadMainCell& cell) const
{
    // Shifts the rectangle down by the grid row at its top: 0 at or before row 0, the row index
    // inside the grid, RowCount + 1 below it; e.g. a top in row 3 moves down 3.
    lib::TRect r = cell.GetRect();
    const int row = RowAtY(r.Top);
    const int shift = row >= RowCount ? RowCount + 1 : std::max(row, 0);
    r.Top += shift;
    r.Bottom += shift;
    return r;
}

// ---- cells ----

lib::TRect TMainCell::GetRect() const
{
    // A cell not attached to a report gives an empty rectangle.
    return Cell && Cell->Report ? Cell->Report->RangeToRect(GetCellRange()) : lib::TRect{};
}

bool TMainCell::IsEmptyRect() const
{
    const lib::TRect r = GetRect();
    return r.Right <= r.Left || r.Bottom <= r.Top;
}

std::pair<lib::TIntPair, lib::TIntPair> CellLineEnds(std::uint16_t code, const lib::TRect& rect)
{
    // Two end points packed in four nibbles: the high byte gives the start's edge and position,
    // the low byte the end's. Positions 0 to 3 pick 0, 1/3, 1/2 and 2/3 along the edge, higher
    // ones act as 0, and an edge above 3 gives the top-left corner. E.g. code 0x0212 runs from the
    // left edge halfway up to the top edge halfway across.
    static constexpr double kFractions[] = {0.0, 1.0 / 3.0, 0.5, 2.0 / 3.0};
    const auto point = [&rect](int edge, int position) -> lib::TIntPair {
        const double f = position < 4 ? kFractions[position] : 0.0;
        const auto along = [f](int length) { return static_cast<std::int32_t>(std::lround(f * length)); };
        const int w = rect.Right - rect.Left, h = rect.Bottom - rect.Top;
        switch (edge) {
        case 0: return {rect.Left, rect.Bottom - along(h)};   // upwards from the bottom
        case 1: return {rect.Left + along(w), rect.Top};      // rightwards from the left
        case 2: return {rect.Right, rect.Top + along(h)};     // downwards from the top
        case 3: return {rect.Right - along(w), rect.Bottom};  // leftwards from the right
        default: return {rect.Left, rect.Top};
        }
    };
    return {point(code >> 12 & 0xF, code >> 8 & 0xF), point(code >> 4 & 0xF, code & 0xF)};
}

}  // namespace qs::api
