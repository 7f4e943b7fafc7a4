// The top records of a list analysis: only their keys and record numbers are kept while the source is
// scanned, in ascending key order, and trimmed to the limit at the end without breaking a run of ties.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qs::api {
class TDataCell;
}

namespace qs::analysis {

struct TKey {
    std::string Text;
    double Value = 0;
    bool Numeric = false;  // compares Value, else Text
    api::TDataCell* Cell = nullptr;
};
using TKeys = std::vector<TKey>;

struct TListObjCalcItem {
    TKeys Keys;
    std::int64_t RecNo = 0;
};

// Key by key, the first difference decides: numbers by value, texts by the case-sensitive GBK order.
int CompareKeys(const TKeys& a, const TKeys& b);

class TListObjCalcItems {
public:
    // Appends keys above the last item and puts keys below the first in front at one comparison each;
    // otherwise a binary search. Equal keys go before the equal item that the search meets.
    void Insert(TKeys keys, std::int64_t recNo);
    // Keeps Limit items from the top end (the first ones when Ascending, else the last ones) and the
    // items that tie with the last kept one; a Limit of 0 or less keeps all.
    void Trim();
    void Reverse();
    void Clear() { m_items.clear(); }
    std::size_t Count() const { return m_items.size(); }
    const TListObjCalcItem& Item(std::size_t i) const { return m_items.at(i); }

    int Limit = 0;
    bool Ascending = true;
    // Key comparisons of the insertions.
    std::int64_t Comparisons = 0;

private:
    int Compare(const TKeys& keys, std::size_t j);
    std::vector<TListObjCalcItem> m_items;
};

}  // namespace qs::analysis
