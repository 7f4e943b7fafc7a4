/*
 * Implements THeaderStrip with three size vectors that always have the same length: the current
 * sizes, the sizes at the start of the drag, and the restore sizes. SetCount sets all three
 * together. The hit tests walk the sizes linearly from Origin. DragSizing recomputes the sizes
 * from the drag-start sizes on every mouse move, so moving the mouse back undoes the change.
 * CommitSizes must run when the drag ends to make the result the base for the next drag.
 */
#include "winkit/HeaderStrip.h"

#include <algorithm>

namespace qs::winkit {

namespace {

constexpr int kEdgeSlack = 2;

// Out-of-range sizes are clamped rather than wrapped: 70000 becomes 65535 and -5 becomes 0.
std::uint16_t Clamp16(int v) { return static_cast<std::uint16_t>(std::clamp(v, 0, 0xFFFF)); }

// Pos mod step, never negative, so that a drag left of the strip still snaps downwards.
int Rest(int pos, int step) { return ((pos % step) + step) % step; }

}  // namespace

void THeaderStrip::SetCount(int count)
{
    count = std::max(count, 0);
    // The selection is dropped only when the count changes, but every size is reset either way.
    if (count != ItemCount()) SelAnchor = SelEnd = -1;
    m_sizes.assign(static_cast<std::size_t>(count), 0);
    m_startSizes.assign(static_cast<std::size_t>(count), 0);
    m_restoreSizes.assign(static_cast<std::size_t>(count), 0);
}

void THeaderStrip::SetItemSize(int index, int size)
{
    if (index < 0 || index >= ItemCount()) return;
    const auto i = static_cast<std::size_t>(index);
    m_sizes[i] = m_startSizes[i] = Clamp16(size);
    // A zero size leaves the restore size alone, so a hidden item keeps the width it re-opens at.
    if (m_sizes[i] != 0) m_restoreSizes[i] = m_sizes[i];
}

int THeaderStrip::GetItemSize(int index) const
{
    return index >= 0 && index < ItemCount() ? m_sizes[static_cast<std::size_t>(index)] : 0;
}

int THeaderStrip::TotalSize() const
{
    int total = 0;
    for (std::uint16_t s : m_sizes) total += s;
    return total;
}

int THeaderStrip::ItemStart(int index) const
{
    int start = Origin;
    for (int i = 0; i < std::min(index, ItemCount()); ++i) start += m_sizes[static_cast<std::size_t>(i)];
    return start;
}

int THeaderStrip::ItemAt(int pos) const
{
    int start = Origin;
    for (int i = 0; i < ItemCount(); ++i) {
        const int end = start + m_sizes[static_cast<std::size_t>(i)];
        // For an item of size 10 starting at 0, only positions 2 to 8 hit it. Items narrower than
        // 4 pixels and hidden items are never hit.
        if (pos >= start + kEdgeSlack && pos <= end - kEdgeSlack) return i;
        start = end;
    }
    return -1;
}

int THeaderStrip::EdgeAt(int pos) const
{
    int boundary = Origin;
    for (int k = 0; k <= ItemCount(); ++k) {
        // With a boundary at 50, positions 48 and 49 give item k, and positions 50 to 52 give the
        // first item from k on that is not hidden.
        if (pos >= boundary - kEdgeSlack && pos < boundary) return k;
        if (pos >= boundary && pos <= boundary + kEdgeSlack) {
            int item = k;
            while (item < ItemCount() && m_sizes[static_cast<std::size_t>(item)] == 0) ++item;
            return item;
        }
        if (k < ItemCount()) boundary += m_sizes[static_cast<std::size_t>(k)];
    }
    return -1;
}

bool THeaderStrip::IsItemSelected(int index) const
{
    if (SelAnchor < 0 || SelEnd < 0) return false;
    return index >= std::min(SelAnchor, SelEnd) && index <= std::max(SelAnchor, SelEnd);
}

bool THeaderStrip::IsHighlighted(int index) const
{
    return HighlightCount > 0 && index >= HighlightStart && index < HighlightStart + HighlightCount;
}

bool THeaderStrip::NextIsHidden(int index) const
{
    return index + 1 < ItemCount() && GetItemSize(index + 1) == 0;
}

int THeaderStrip::DragSizing(int sizingItem, int downPos, int pos, int step)
{
    step = std::max(step, 1);
    if (sizingItem == 0) {
        // A snapped position below 0 is returned but leaves Origin where it was.
        pos -= Rest(pos, step);
        if (pos >= 0) Origin = pos;
        return pos;
    }
    if (sizingItem < 0 || sizingItem > ItemCount()) return pos;
    const int rest = Rest(pos, step);
    // Starting again from the drag-start sizes on each call keeps repeated mouse moves from adding
    // up.
    for (int i = 0; i < sizingItem; ++i)
        m_sizes[static_cast<std::size_t>(i)] = m_startSizes[static_cast<std::size_t>(i)];
    pos -= rest;
    if (pos < downPos) {
        int shrink = downPos - pos;
        // Example: start sizes [30, 20], sizingItem 2, shrink 25: item 1 becomes 0, leaving 5 to
        // shrink, so item 0 becomes 25.
        for (int i = sizingItem - 1; i >= 0 && shrink > 0; --i) {
            const int start = m_startSizes[static_cast<std::size_t>(i)];
            if (start >= shrink) {
                m_sizes[static_cast<std::size_t>(i)] = Clamp16(start - shrink);
                break;
            }
            m_sizes[static_cast<std::size_t>(i)] = 0;
            shrink -= start;
        }
    } else {
        int grow = pos - downPos;
        const auto last = static_cast<std::size_t>(sizingItem - 1);
        if (m_sizes[last] == 0) {
            // Hidden items re-open from the nearest backwards. With hidden restore sizes [30, 40]
            // and grow 50, the nearer item gets 40 and the other gets the remaining 10.
            for (int i = sizingItem - 1; i >= 0 && m_sizes[static_cast<std::size_t>(i)] == 0; --i) {
                const int restore = m_restoreSizes[static_cast<std::size_t>(i)];
                if (grow < restore) {
                    m_sizes[static_cast<std::size_t>(i)] = Clamp16(grow);
                    grow = 0;
                    break;
                }
                m_sizes[static_cast<std::size_t>(i)] = Clamp16(restore);
                grow -= restore;
                if (restore == 0) break;  // nothing to re-open it at: the rest goes to the item itself
            }
        }
        // Whatever growth is left goes to the item just before the boundary.
        m_sizes[last] = Clamp16(m_sizes[last] + grow);
    }
    return pos;
}

void THeaderStrip::CommitSizes()
{
    for (std::size_t i = 0; i < m_sizes.size(); ++i) {
        m_startSizes[i] = m_sizes[i];
        // Hidden items keep their earlier restore size.
        if (m_sizes[i] != 0) m_restoreSizes[i] = m_sizes[i];
    }
}

}  // namespace qs::winkit
