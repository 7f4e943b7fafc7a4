/*
 * Keeps a list of key sets with their record numbers, sorted in ascending key order. CompareKeys
 * orders two key sets. Insert places each new set by that order and counts its comparisons. Trim
 * cuts the list to its limit from the chosen end without splitting a run of ties, and Reverse
 * flips the order afterwards.
 */
#include "analysis/ListTopItems.h"

#include <algorithm>

#include "platform/encoding/GbkOrder.h"

namespace qs::analysis {

int CompareKeys(const TKeys& a, const TKeys& b)
{
    // Only the common prefix is compared, so key sets of different lengths that agree on it count
    // as equal; whether a key is numeric is taken from a.
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        int c = 0;
        if (a[i].Numeric)
            c = a[i].Value < b[i].Value ? -1 : a[i].Value > b[i].Value ? 1 : 0;
        else
            c = enc::CompareBytesGbk(a[i].Text, b[i].Text);
        if (c != 0) return c < 0 ? -1 : 1;
    }
    return 0;
}

int TListObjCalcItems::Compare(const TKeys& keys, std::size_t j)
{
    ++Comparisons;
    return CompareKeys(keys, m_items[j].Keys);
}

void TListObjCalcItems::Insert(TKeys keys, std::int64_t recNo)
{
    TListObjCalcItem item{std::move(keys), recNo};
    if (m_items.empty() || Compare(item.Keys, m_items.size() - 1) > 0) {
        m_items.push_back(std::move(item));
        return;
    }
    if (Compare(item.Keys, 0) < 0) {
        m_items.insert(m_items.begin(), std::move(item));
        return;
    }
    // Here the keys lie between the first and the last item. Example: with items 1, 3, 5 and keys
    // 4, mid 1 gives lo 1, mid 1 again gives lo 2, and 4 goes in before 5.
    std::size_t lo = 0, hi = m_items.size() - 1;
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        const int c = Compare(item.Keys, mid);
        if (c == 0) {
            lo = mid;
            break;
        }
        if (c < 0)
            hi = std::min(mid, hi - 1);
        else
            lo = std::max(mid, lo + 1);
    }
    m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(lo), std::move(item));
}

void TListObjCalcItems::Trim()
{
    if (Limit <= 0 || m_items.size() <= static_cast<std::size_t>(Limit)) return;
    const std::size_t limit = static_cast<std::size_t>(Limit);
    if (Ascending) {
        // Example: ascending with Limit 2 and keys 1, 2, 2, 2, 3, keep grows from 2 to 4, so all
        // three 2s stay.
        std::size_t keep = limit;
        while (keep < m_items.size() && CompareKeys(m_items[keep].Keys, m_items[keep - 1].Keys) == 0) ++keep;
        m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(keep), m_items.end());
    } else {
        std::size_t first = m_items.size() - limit;
        while (first > 0 && CompareKeys(m_items[first - 1].Keys, m_items[first].Keys) == 0) --first;
        m_items.erase(m_items.begin(), m_items.begin() + static_cast<std::ptrdiff_t>(first));
    }
}

void TListObjCalcItems::Reverse() { std::reverse(m_items.begin(), m_items.end()); }

}  // namespace qs::analysis
