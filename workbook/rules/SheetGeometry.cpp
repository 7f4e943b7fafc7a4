/*
 * Computes the pixel geometry of a report sheet's view: zoom factors from a fixed table or a fit
 * ratio, scroll ranges, and scroll targets. ScrollBoundaries reads column or row edges from the
 * report and shifts them by FrozenOrigin into scroll coordinates. ScrollTarget then snaps line and
 * thumb moves to those boundaries through Snap, with a per-action limit once the position lies
 * outside the grid. The other functions are pure calculations for keeping a span visible, placing
 * cell buttons and stepping auto-scroll, and no state is shared between calls.
 */
#include "workbook/rules/SheetGeometry.h"

#include "share/api/report/Report.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace qs::workbook {

namespace {

// Index 0 holds 1.0 but ZoomTableFactor never reads it. Entries 1 to 9 ascend, so kZoomTable[1] is
// the smallest factor and serves as FitFactorOf's floor.
constexpr std::array<float, kZoomIndexCount> kZoomTable = {1.0F, 0.25F, 0.5F, 0.75F, 0.9F,
                                                           1.0F, 1.2F,  1.5F, 2.0F,  4.0F};
// These cap how far a line step (60) or a thumb snap (1) may land past the position when it lies
// outside the boundaries.
constexpr int kLineLimit = 60;
constexpr int kThumbLimit = 1;
// Auto-scroll step in pixels, returned with a sign by AutoScrollStep.
constexpr int kAutoScroll = 20;

}  // namespace

float ZoomTableFactor(int index)
{
    // Index 0 and anything out of range give 1.0. For example, index 10 or -1 gives 1.0, while
    // index 3 gives 0.75.
    if (index < 1 || index >= kZoomIndexCount) return 1.0F;
    return kZoomTable[static_cast<std::size_t>(index)];
}

float FitFactorOf(int contentWidth, int contentHeight, int availableWidth, int availableHeight, bool widthOnly)
{
    // The value max() means no direction has counted yet. It survives only if both consider calls
    // return early.
    float factor = std::numeric_limits<float>::max();
    const auto consider = [&factor](int content, int available) {
        if (content <= 0 || available <= 0) return;
        factor = std::min(factor, static_cast<float>(available) / static_cast<float>(content));
    };
    consider(contentWidth, availableWidth);
    if (!widthOnly) consider(contentHeight, availableHeight);
    if (factor == std::numeric_limits<float>::max()) return 1.0F;
    // Content 2000x1000 in 500x800 gives min(0.25, 0.8) = 0.25. Content 4000 wide in 500 gives
    // 0.125, which is raised to 0.25.
    return std::max(factor, kZoomTable[1]);
}

// Computed in double before rounding, so 1000 gives 1200 and 3 gives 3.6, rounded to 4.
int ScrollRangeOf(int contentSize) { return static_cast<int>(std::lround(contentSize * 1.2)); }

std::vector<int> ScrollBoundaries(const api::TReport& report, bool horizontal)
{
    const api::TCellRange range = report.GetScrollRange();
    const lib::TIntPair origin = FrozenOrigin(report);
    std::vector<int> bounds;
    const int first = horizontal ? range.col : range.row;
    const int count = horizontal ? range.colCount : range.rowCount;
    const int shift = horizontal ? origin.X : origin.Y;
    // With no scrollable rows or columns the list is empty, and Snap then just moves by its limit.
    if (count <= 0) return bounds;
    // The inclusive bound yields count + 1 edges: the leading edge of each scrollable column or
    // row plus the far edge of the last. For example, col 2 with count 3 reads the edges of 2, 3,
    // 4 and 5.
    for (int i = first; i <= first + count; ++i)
        bounds.push_back((horizontal ? report.GetColLeft(i) : report.GetRowTop(i)) - shift);
    return bounds;
}

namespace {

// The boundary at or after p (forward) or at or before p (back), limited beyond the grid.
int Snap(const std::vector<int>& bounds, int p, bool forward, int limit)
{
    // Without boundaries, a forward move adds the limit, and a back move subtracts it but stops at
    // 0.
    if (bounds.empty()) return forward ? p + limit : std::max(0, p - limit);
    // Only a point outside the boundaries is capped by the limit. Inside the grid the nearest
    // boundary wins, whatever its distance.
    const bool outside = p < bounds.front() || p > bounds.back();
    int found;
    if (forward) {
        const auto it = std::lower_bound(bounds.begin(), bounds.end(), p);
        // When no boundary lies at or after p, int max stands in, so the min picks p + limit.
        found = it == bounds.end() ? std::numeric_limits<int>::max() : *it;
        return outside ? std::min(found, p + limit) : found;
    }
    const auto it = std::upper_bound(bounds.begin(), bounds.end(), p);
    // When no boundary lies at or before p, 0 is used. With bounds starting at 100 and p = 80
    // back, the result is max(0, 80 - 60) = 20.
    found = it == bounds.begin() ? 0 : *std::prev(it);
    return outside ? std::max(found, p - limit) : found;
}

}  // namespace

int ScrollTarget(const std::vector<int>& boundaries, ScrollAction action, int current, int thumb, int page,
                 int contentSize)
{
    switch (action) {
    // Starting from current - 1 makes a position already on a boundary move to the previous one.
    // With bounds {0,30,60}, current 30 gives Snap(29) back, which is 0.
    case ScrollAction::LineBack: return Snap(boundaries, current - 1, false, kLineLimit);
    // With the same bounds, current 30 gives 60. Current 60 gives 61, which is outside the grid
    // and finds no boundary, so the result is 61 + 60 = 121.
    case ScrollAction::LineForward: return Snap(boundaries, current + 1, true, kLineLimit);
    case ScrollAction::PageBack: return std::max(0, current - page);
    case ScrollAction::PageForward: return std::max(0, current + page);
    case ScrollAction::Thumb:
        if (thumb == current) return current;
        // Snaps in the direction of the move. Outside the grid the thumb limit keeps the result
        // within 1 pixel of the thumb.
        return Snap(boundaries, thumb, thumb > current, kThumbLimit);
    case ScrollAction::Top: return 0;
    case ScrollAction::Bottom: return contentSize;
    }
    // Reached only for a value outside the enumerators, in which case the position is kept.
    return current;
}

int EnsureVisiblePos(int scroll, int client, int first, int last)
{
    // A span larger than the client cannot fit, so the scroll is left as it is rather than chasing
    // one edge.
    if (last - first > client) return scroll;
    if (first < scroll) return first;
    // With scroll 0, client 100 and span [150,180), the result is 80, which puts last at the
    // view's far edge.
    if (last > scroll + client) return last - client;
    return scroll;
}

lib::TRect DropButtonRect(const lib::TRect& cell, int textHeight)
{
    const int width = cell.Right - cell.Left;
    const int height = cell.Bottom - cell.Top;
    // A textHeight of 15 gives 18. In a 40x12 cell the side is then 12.
    const int side = std::min({static_cast<int>(std::lround(textHeight * 1.2)), width, height});
    // Integer division centres the square, so an odd leftover pixel ends up below it.
    const int top = cell.Top + (height - side) / 2;
    return {cell.Right - side, top, cell.Right, top + side};
}

lib::TRect OleButtonRect(const lib::TRect& cell)
{
    lib::TRect r{cell.Left + 2, cell.Top + 2, cell.Right - 2, cell.Bottom - 2};
    // The 24-pixel cap is applied after the 2-pixel inset, so a cell smaller than 28 pixels keeps
    // its whole inset rectangle.
    r.Right = std::min(r.Right, r.Left + 24);
    r.Bottom = std::min(r.Bottom, r.Top + 24);
    return r;
}

lib::TIntPair FrozenOrigin(const api::TReport& report)
{
    // Without fixed rows or columns the origin is (0,0), which leaves the boundaries unshifted.
    if (!report.HasFixedRowsCols()) return {};
    // FixRowCol.X is used as a column index for the left edge, and FixRowCol.Y as a row index for
    // the top edge.
    return {report.GetColLeft(report.FixRowCol.X), report.GetRowTop(report.FixRowCol.Y)};
}

int AutoScrollStep(int pos, int client, int contentRange, bool vertical)
{
    if (contentRange <= client) return 0;
    // The vertical far edge is one pixel nearer than the horizontal one. A pos at or past it
    // scrolls forward, and a pos below 1 scrolls back.
    const int farEdge = vertical ? client - 1 : client;
    if (pos >= farEdge) return kAutoScroll;
    if (pos < 1) return -kAutoScroll;
    return 0;
}

}  // namespace qs::workbook
