/*
 * Turns interval text into ranges in two steps. ParseRangeTexts removes the blanks, pairs each
 * opening bracket with the next closing one and splits the body at its first comma into low and
 * high bound texts. ParseRanges then gives every bound a value through ConvertBound. RangeContains
 * and FindRange test a number against those values, each bound's Inclusive flag choosing between a
 * strict and a non-strict comparison.
 */
#include "analysis/Ranges.h"

#include "analysis/Texts.h"
#include "lib/NumberText.h"
#include "lib/StrUtil.h"
#include "platform/base/Error.h"

namespace qs::analysis {

namespace {

// Any finite number tested against a "~" bound compares inside it, so "(100,~]" holds 1e50.
constexpr long double kInfinity = 1e101L;

// Both infinity flags are cleared first, so an item parsed again keeps no flag from an earlier
// text.
void ConvertBound(TBlockItem& item)
{
    item.IsPosInf = false;
    item.IsNegInf = false;
    if (item.Text == "~") {
        item.Value = kInfinity;
        item.IsPosInf = true;
    } else if (item.Text == "-~") {
        item.Value = -kInfinity;
        item.IsNegInf = true;
    } else if (item.Text.empty()) {
        item.Value = 0;
    } else if (!lib::TryStrToFloat(item.Text, item.Value)) {
        throw Exception(item.Text + texts::kRangeNotNumber);
    }
}

}  // namespace

void ParseRangeTexts(std::string_view text, TdataBlocks& blocks)
{
    const std::string clean = lib::RemoveBlanks(text);

    blocks.clear();
    std::size_t open = std::string::npos;  // position of the open range's bracket
    for (std::size_t i = 0; i < clean.size(); ++i) {
        const char c = clean[i];
        if (c == '(' || c == '[') {
            // A second opening bracket before the first one closes raises at once, so "[0,(1]"
            // fails on "(".
            if (open != std::string::npos) throw Exception(std::string(1, c) + texts::kRangeUnmatched);
            open = i;
        } else if ((c == ')' || c == ']') && open != std::string::npos) {
            TdataBlock block;
            block.Text = clean.substr(open + 1, i - open - 1);
            const std::size_t comma = block.Text.find(',');
            block.Low.Text = block.Text.substr(0, comma);
            // Without a comma both bounds take the whole body, so "[5]" is the single point 5,
            // with both ends inclusive.
            block.High.Text = comma == std::string::npos ? block.Low.Text : block.Text.substr(comma + 1);
            block.Low.Inclusive = clean[open] == '[';
            block.High.Inclusive = c == ']';
            blocks.push_back(std::move(block));
            open = std::string::npos;
        }
    }
    if (open != std::string::npos) throw Exception(std::string(1, clean[open]) + texts::kRangeUnmatched);
    if (blocks.empty()) throw Exception(texts::kRangeNone);
}

void ParseRanges(std::string_view text, TdataBlocks& blocks)
{
    ParseRangeTexts(text, blocks);
    for (TdataBlock& block : blocks) {
        ConvertBound(block.Low);
        ConvertBound(block.High);
    }
}

bool RangeContains(const TdataBlock& block, long double x)
{
    // For "[0,100)(100,~]" the value 100 fails belowHigh in the first range and aboveLow in the
    // second, so FindRange returns -1.
    const bool aboveLow = block.Low.Inclusive ? x >= block.Low.Value : x > block.Low.Value;
    const bool belowHigh = block.High.Inclusive ? x <= block.High.Value : x < block.High.Value;
    return aboveLow && belowHigh;
}

int FindRange(const TdataBlocks& blocks, long double x)
{
    // Ranges are tried in text order, so where ranges overlap the earlier one wins.
    for (std::size_t i = 0; i < blocks.size(); ++i)
        if (RangeContains(blocks[i], x)) return static_cast<int>(i);
    return -1;
}

}  // namespace qs::analysis
