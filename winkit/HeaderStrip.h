// The model of a row or column header strip: item sizes with the sizes they had when a drag began and the
// sizes hidden items re-open at, the hit tests of items and of the boundaries between them, the selection
// and the highlight, and the sizing drag. The strip window (winkit/ui/RowColHeader.h) paints and routes the
// mouse over it; kept apart so that the drag arithmetic can be checked without a display.
#pragma once

#include <cstdint>
#include <vector>

namespace qs::winkit {

class THeaderStrip {
public:
    // Every size 0 (hidden) and, for a new count, no selection.
    void SetCount(int count);
    int ItemCount() const { return static_cast<int>(m_sizes.size()); }
    // Sizes are 16-bit; a non-zero size is also the size the item re-opens at.
    void SetItemSize(int index, int size);
    int GetItemSize(int index) const;  // 0 beyond the items
    int TotalSize() const;

    // Item coordinates: item 0 starts at Origin.
    int Origin = 0;
    int ItemStart(int index) const;
    int ItemEnd(int index) const { return ItemStart(index) + GetItemSize(index); }
    // The item whose inner part (2 pixels in from each boundary) holds pos; -1 when none.
    int ItemAt(int pos) const;
    // The item after the boundary within 2 pixels of pos (ItemCount for the boundary after the last
    // item): 1 or 2 pixels before a boundary give the item that begins there, the boundary and 2 pixels
    // after it the first item from there on that is not hidden. -1 near no boundary.
    int EdgeAt(int pos) const;

    // The selected items run from SelAnchor to SelEnd in either order; -1 none.
    int SelAnchor = -1;
    int SelEnd = -1;
    bool IsItemSelected(int index) const;
    // The highlighted items (the sheet's selected cell range); count 0 none.
    int HighlightStart = -1;
    int HighlightCount = 0;
    bool IsHighlighted(int index) const;
    // A caption is shown bold italic when the next item exists and is hidden.
    bool NextIsHidden(int index) const;

    // A sizing drag of the boundary before item sizingItem, pressed at downPos, now at pos (item
    // coordinates), in steps of step pixels: the boundary before item 0 moves Origin (never below 0);
    // others shrink the items before the boundary (hiding those shrunk below nothing, the nearest first)
    // or grow them (re-opening hidden ones at their restore sizes first). The sizes count from the sizes
    // at the start of the drag. Returns pos snapped to the step.
    int DragSizing(int sizingItem, int downPos, int pos, int step);
    // Makes the current sizes the drag-start sizes and non-zero ones the restore sizes.
    void CommitSizes();

private:
    std::vector<std::uint16_t> m_sizes;
    std::vector<std::uint16_t> m_startSizes;
    std::vector<int> m_restoreSizes;
};

}  // namespace qs::winkit
