/*
 * Converts between the model's border lines and the dialog's side records, maps style words to and
 * from the dialog's line-style indices, picks the side a click in the preview hits, and decides
 * whether a main cell's right or bottom side may be set. TBorderDef copies the four sides of the
 * linked main cell when it is built. The dialog then edits Sides and Changed, and Lines and
 * ChangedSides hand them back for storing.
 */
#include "workbook/rules/CellBorders.h"

#include "platform/base/Error.h"
#include "share/api/report/Cell.h"
#include "share/api/report/Report.h"

#include <cstdlib>

namespace qs::workbook {

namespace {

// A neighbour position is whole when it lies outside the grid or is the origin of its area.
bool IsWholeAt(const api::TReport& report, int row, int col)
{
    if (row >= report.RowCount || col >= report.ColCount) return true;
    const api::TCell* cell = report.GetCell(row, col);
    return !cell || cell->IsMaincell();
}

}  // namespace

// Width goes into byte 0 and pen style into byte 1, and the double-line byte stays 0. For example,
// width 2 with pen style 1 gives the word 0x0102.
TBorderSide SideOfLine(const lib::TBorderLine& line)
{
    return {static_cast<std::uint32_t>(line.Color),
            static_cast<std::uint32_t>(line.Width) | static_cast<std::uint32_t>(line.Style) << 8};
}

// Only bytes 0 and 1 of the style word travel back, so a double-line flag set in the dialog does
// not reach the line.
lib::TBorderLine LineOfSide(const TBorderSide& side)
{
    return {static_cast<std::int32_t>(side.Color), static_cast<std::uint8_t>(side.Width()),
            static_cast<std::uint8_t>(side.PenStyle())};
}

TBorderDef::TBorderDef(api::TCell* cell) : Cell(cell)
{
    // A null cell, or one with no linked main cell, leaves all four sides zeroed and Changed all
    // false.
    api::TMainCell* main = cell ? cell->LinkedMaincell() : nullptr;
    if (!main) return;
    for (int i = 0; i < kSideCount; ++i) Sides[i] = SideOfLine(main->Borders[i]);
}

int TBorderDef::ChangedSides() const
{
    int mask = 0;
    for (int i = 0; i < kSideCount; ++i)
        if (Changed[i]) mask |= 1 << i;
    return mask;
}

std::array<lib::TBorderLine, 4> TBorderDef::Lines() const
{
    std::array<lib::TBorderLine, 4> lines;
    for (int i = 0; i < kSideCount; ++i) lines[i] = LineOfSide(Sides[i]);
    return lines;
}

int StyleIndexOf(std::uint32_t style)
{
    const TBorderSide side{0, style};
    int index;
    if (side.IsDouble() || side.PenStyle() == lib::psInsideFrame)
        index = 8;
    else if (side.Width() == 3)
        index = 7;
    else if (side.Width() == 2)
        index = 6;
    else
        index = side.PenStyle();
    // Only a pen style above 9 gets here, since the other branches give 6, 7 or 8.
    if (index > 9) Abort();
    return index;
}

std::uint32_t StyleWithIndex(std::uint32_t style, int index)
{
    // at() throws std::out_of_range for an index outside 0..9.
    const TLineStyle& entry = kLineStyles.at(static_cast<std::size_t>(index));
    return (style & 0xFFFF0000u) | static_cast<std::uint32_t>(entry.Width) |
           static_cast<std::uint32_t>(entry.PenStyle) << 8;
}

int PickBorderSide(const lib::TRect& inner, lib::TIntPair p)
{
    const bool inside = p.X >= inner.Left && p.X <= inner.Right && p.Y >= inner.Top && p.Y <= inner.Bottom;
    if (!inside) {
        // Left is tested before top, so a point both left of and above the rectangle picks side 0.
        // With inner 10..50, point (20,5) gives 1 and (60,5) gives 2.
        if (p.X <= inner.Left) return 0;
        if (p.X >= inner.Right) return 2;
        if (p.Y <= inner.Top) return 1;
        return 3;
    }
    const int distance[kSideCount] = {std::abs(p.X - inner.Left), std::abs(p.Y - inner.Top),
                                      std::abs(p.X - inner.Right), std::abs(p.Y - inner.Bottom)};
    int best = 0;
    // The test uses <=, so a later side wins a tie. At the centre (30,30) of inner 10..50 all
    // distances are 20, and side 3 is picked.
    for (int side = 1; side < kSideCount; ++side)
        if (distance[side] <= distance[best]) best = side;
    return best;
}

bool CanSetCellBorderSide(api::TMainCell& mainCell, int side)
{
    if (side == 0 || side == 1) return true;
    const api::TReport* report = mainCell.Cell ? mainCell.Cell->Report : nullptr;
    if (!report) return false;
    const api::TCellRange area = mainCell.GetCellRange();
    const int right = area.col + area.colCount;
    const int bottom = area.row + area.rowCount;
    if (side == 2) {
        // right is the first column past the area. If it lies off the grid there is no neighbour
        // to hand the side to.
        if (right >= report->ColCount) return true;
        return IsWholeAt(*report, area.row, right) && IsWholeAt(*report, bottom, right);
    }
    if (side == 3) {
        if (bottom >= report->RowCount) return true;
        return IsWholeAt(*report, bottom, area.col) && IsWholeAt(*report, bottom, right);
    }
    return false;
}

}  // namespace qs::workbook
