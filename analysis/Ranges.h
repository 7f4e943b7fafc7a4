// Numeric ranges written as intervals, such as "[0,100)(100,~]": the group definitions of query lists
// split their records by them, and segmented dimensions of multidimensional analyses sort values into them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qs::analysis {

// One bound of a range.
struct TBlockItem {
    long double Value = 0;
    std::string Text;  // the bound as written
    bool Inclusive = false;
    bool IsPosInf = false;
    bool IsNegInf = false;
};

// One range: its bounds and the text between its brackets.
struct TdataBlock {
    TBlockItem Low;
    TBlockItem High;
    std::string Text;
};

using TdataBlocks = std::vector<TdataBlock>;

// The ranges of the text with their bound texts, values left at 0. Raises "不匹配!" preceded by the
// opening bracket for a range opened inside another or left open, "找不到任何区间信息!" without any range.
void ParseRangeTexts(std::string_view text, TdataBlocks& blocks);
// ParseRangeTexts, then every bound converted: "~" is 1e101, "-~" is -1e101, an empty text 0; a text that
// is no number raises it followed by "不是数值型!".
void ParseRanges(std::string_view text, TdataBlocks& blocks);

// Whether x lies in the range (the infinite bounds stand as ±1e101).
bool RangeContains(const TdataBlock& block, long double x);
// The index of the first range that holds x, -1 when none does.
int FindRange(const TdataBlocks& blocks, long double x);

}  // namespace qs::analysis
