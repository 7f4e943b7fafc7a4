// The arithmetic of a report sheet's view: the zoom table and the fit factor, the scroll ranges and the
// snapping of scroll steps to row and column boundaries, bringing a rectangle into view, and the places of
// the drop and object buttons in a cell. Pixel values are the report's zoomed pixels.
#pragma once

#include "lib/Records.h"

#include <vector>

namespace qs::api {
class TReport;
}

namespace qs::workbook {

inline constexpr int kZoomIndexCount = 10;
// 1 to 9: 0.25, 0.5, 0.75, 0.9, 1.0, 1.2, 1.5, 2.0, 4.0; 0 (fit) and others are not in the table: 1.0.
float ZoomTableFactor(int index);

// The factor that fits content into the available area: width only for list reports, else the smaller
// of the two ratios. A direction without content (or without room) does not count; 1.0 when neither
// counts; never below the table's smallest factor, so that a tiny window still leaves readable cells.
float FitFactorOf(int contentWidth, int contentHeight, int availableWidth, int availableHeight, bool widthOnly);

// The scroll range of a content size: 1.2 times it, rounded.
int ScrollRangeOf(int contentSize);

// How a scroll bar was moved.
enum class ScrollAction { LineBack, LineForward, PageBack, PageForward, Thumb, Top, Bottom };

// The boundaries a direction snaps to: the left (top) edge of every scrollable column (row), then the
// right (bottom) edge of the last, in scroll coordinates (the frozen part's extent taken off), ascending.
std::vector<int> ScrollBoundaries(const api::TReport& report, bool horizontal);

// The new scroll position for an action: line steps go to the next or previous boundary, and beyond the
// grid at most 61 pixels (a step back from beyond the grid stops at its edge when that is nearer); a
// thumb position snaps to the boundary in the direction of the move (1 pixel beyond the grid); page steps
// move by the client size (list reports scroll their records instead and never come here), not below 0.
// Not clamped to the range: the sheet clamps.
int ScrollTarget(const std::vector<int>& boundaries, ScrollAction action, int current, int thumb, int page,
                 int contentSize);

// The scroll position that brings [first, last) into a view of size client at scroll: unchanged when it is
// in view or larger than the view.
int EnsureVisiblePos(int scroll, int client, int first, int last);

// The drop button of a cell: a square of the smallest of textHeight * 1.2 (rounded), the cell's width and
// height, at the cell's right edge, centred vertically.
lib::TRect DropButtonRect(const lib::TRect& cell, int textHeight);
// The object button of an embedded-object cell: the cell shrunk by 2, cut to 24 x 24 at its top-left.
lib::TRect OleButtonRect(const lib::TRect& cell);

// The view origin of a report whose frozen rows and columns are shown apart: the left edge of the first
// unfrozen column and the top edge of the first unfrozen row (0, 0 without frozen ones).
lib::TIntPair FrozenOrigin(const api::TReport& report);

// Auto-scroll while dragging a band: -20, 0 or +20 along one axis for the mouse at pos in a client of that
// size when the content is larger.
int AutoScrollStep(int pos, int client, int contentRange, bool vertical);

}  // namespace qs::workbook
