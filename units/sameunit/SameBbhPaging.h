// The confirmation of a search result page by page: one list (exact or suspected) seen through a window of
// at most a page size of units, and units taken out of the list in every period at once.
#pragma once

#include "units/sameunit/SameBbhCalc.h"

#include <cstddef>
#include <vector>

namespace qs::units::sameunit {

// The units of a result: those of its latest period (every period holds as many).
std::size_t ResultUnits(const TSameBbqUsers& list);
// Takes the units at those indexes (any order, repeats ignored) out of every period's list; the units after
// them move up.
void RemoveResultUnits(TSameBbqUsers& list, std::vector<std::size_t> indexes);

class TSameBbhPager {
public:
    static constexpr int kMinPageSize = 1;
    static constexpr int kMaxPageSize = 999;
    static constexpr int kDefaultPageSize = 100;

    explicit TSameBbhPager(const TSameBbqUsers* list = nullptr) : m_list(list) {}

    // Another list, seen from its first unit.
    void SetList(const TSameBbqUsers* list);
    int Units() const;
    // The units divided by the page size, rounded up.
    int Pages() const;
    int First() const { return m_first; }
    int PageSize() const { return m_pageSize; }
    // Clamped to 1..999; true when the size changed.
    bool SetPageSize(int size);

    // Each move answers whether the first unit changed (an unchanged one changes nothing on screen).
    bool FirstPage() { return MoveTo(0); }
    bool NextPage() { return MoveTo(m_first + m_pageSize); }
    bool PriorPage() { return MoveTo(m_first - m_pageSize); }
    bool LastPage() { return MoveTo(Units() - m_pageSize); }
    // A first unit past the last unit goes back by the page size until it names a unit (or is 0); below 0
    // it is 0.
    bool MoveTo(int first);
    // Brings the first unit back onto a unit after units were taken out; true when it moved.
    bool Revalidate() { return MoveTo(m_first); }

    // The indexes of the units the page shows.
    std::vector<std::size_t> PageUnits() const;

private:
    const TSameBbqUsers* m_list;
    int m_first = 0;
    int m_pageSize = kDefaultPageSize;
};

}  // namespace qs::units::sameunit
