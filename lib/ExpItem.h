// Expression items (the pre-split form of a compiled formula text) and the bracketed-section extractor
// that formula and audit expansion use to keep separators inside sections out of their way.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qs::lib {

class TStringMap;

// One item of a pre-split compiled text.
struct TExpItem {
    std::int32_t kind = 0;   // 1 operator, 2 "(", 3 ")", 4 constant, 5 cell, 6 cell range, 7 earlier-period
                             // cell, 8 SUMIF, 9 COUNTIF, 10 MAXIF block
    void* cell = nullptr;    // the bound cell object (kinds 5 and 7); observed, owned by its report
    void* report = nullptr;  // the report that holds the bound cell (read without walking the cell)
    std::string text;        // the item text (an operator's one-character code)
    std::int32_t periodCount = 0;  // kind 7
    std::int32_t namePos = 0;      // kind 7: where the cell name begins inside the text

    // The items decoded once for the evaluator's number path (filled by the formula language's item
    // builder; a list built otherwise keeps them empty and is evaluated item by item).
    std::int32_t step = 0;    // what the item does on that path
    bool numberPath = false;  // first item: the whole list has its steps
    std::int64_t scaled = 0;  // a number constant: count * 10^-scaledDecimals, sign apart
    std::int32_t scaledDecimals = 0;
    bool scaledNegative = false;
    std::vector<void*> rangeCells;  // a cell range: its data cells, column by column
};

// A list of items, held in one block: evaluating a formula walks them in order.
using TExpItemList = std::vector<TExpItem>;

// Releases every item of the list and clears it.
void DisposeExpItems(TExpItemList& list);

// The 1-based position of the first Sub in S at or after the 1-based position From, ignoring the case
// of ASCII letters; 0 when S or Sub is empty, From is outside S, or there is none.
int FindTextFrom(int from, std::string_view sub, std::string_view s);

// Result is S with every outermost section from Open to its matching Close replaced by "<@n@>", n being
// Map's count at that moment; the section's inner text is written into Map under that placeholder.
// Sections nest when Open and Close differ; an Open without its Close leaves the rest of S unchanged.
void ExtractBracketed(std::string_view open, std::string_view close, std::string_view s, std::string& result,
                      TStringMap& map);

}  // namespace qs::lib
