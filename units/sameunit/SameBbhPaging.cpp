/*
 * Counts, removes and pages through the units of a search result. Each period's list holds matched
 * units at the same index, so the latest period's size is the unit count and removal takes the
 * same indexes out of every period. The pager keeps only a list pointer and a first index and
 * recounts the units on each call, so after a removal Revalidate brings it back onto the shorter
 * list.
 */
#include "units/sameunit/SameBbhPaging.h"

#include <algorithm>

namespace qs::units::sameunit {

std::size_t ResultUnits(const TSameBbqUsers& list) { return list.empty() ? 0 : list.back().Users.size(); }

void RemoveResultUnits(TSameBbqUsers& list, std::vector<std::size_t> indexes)
{
    // Sorted and made unique so that erasing from the back never erases a shifted unit or one unit
    // twice.
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    for (TBbqUsers& period : list) {
        // From the back, so that the indexes still to go keep naming the same units.
        for (auto it = indexes.rbegin(); it != indexes.rend(); ++it)
            if (*it < period.Users.size()) period.Users.erase(period.Users.begin() + static_cast<long>(*it));
    }
}

void TSameBbhPager::SetList(const TSameBbqUsers* list)
{
    m_list = list;
    m_first = 0;
}

int TSameBbhPager::Units() const { return m_list ? static_cast<int>(ResultUnits(*m_list)) : 0; }

int TSameBbhPager::Pages() const { return (Units() + m_pageSize - 1) / m_pageSize; }

bool TSameBbhPager::SetPageSize(int size)
{
    size = std::clamp(size, kMinPageSize, kMaxPageSize);
    if (size == m_pageSize) return false;
    m_pageSize = size;
    return true;
}

bool TSameBbhPager::MoveTo(int first)
{
    const int units = Units();
    while (first > 0 && first >= units) first -= m_pageSize;
    first = std::max(first, 0);
    if (first == m_first) return false;
    m_first = first;
    return true;
}

std::vector<std::size_t> TSameBbhPager::PageUnits() const
{
    std::vector<std::size_t> rows;
    const int end = std::min(Units(), m_first + m_pageSize);
    for (int i = m_first; i < end; ++i) rows.push_back(static_cast<std::size_t>(i));
    return rows;
}

}  // namespace qs::units::sameunit
