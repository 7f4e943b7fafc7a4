/*
 * Checks SplitCrLf and the text-size functions against a measure with fixed widths, so that every
 * expected size can be worked out by hand.
 */
#include "platform/ui/TextSize.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qs::ui::TPoint;

// Every character 10 pixels wide, lines 12 high.
TPoint Measure(const std::string& line)
{
    int chars = 0;
    for (char c : line)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++chars;
    return {chars * 10, 12};
}

TEST(TextSize, LinesAreSplitAtCrLfWithATrailingEmptyLine)
{
    // Only "\r\n" splits lines; a lone "\n" stays in its line. A trailing "\r\n" adds an empty
    // last line, and empty text is one empty line.
    EXPECT_EQ(qs::ui::SplitCrLf("a\r\nb\nc\r\n"), (std::vector<std::string>{"a", "b\nc", ""}));
    EXPECT_EQ(qs::ui::SplitCrLf(""), (std::vector<std::string>{""}));
}

TEST(TextSize, BlockAndWrappedSizes)
{
    struct Case {
        std::string text;
        int maxWidth;
        TPoint block, wrapped;
    };
    // The wrapped size counts 14 pixels per line. For example, 80 x's are 800 pixels wide, which
    // wraps into three lines at 350, giving a height of 3 * 14.
    const std::vector<Case> cases = {
        {"短", 350, {10, 12}, {10, 14}},
        {"甲乙丙\r\nab\r\n", 350, {30, 36}, {30, 42}},
        {std::string(80, 'x'), 350, {800, 12}, {350, 3 * 14}},
        {"xxx\r\n" + std::string(35, 'y'), 350, {350, 24}, {350, 14 + 14}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qs::ui::TextBlockSize(c.text, Measure), c.block) << c.text;
        EXPECT_EQ(qs::ui::WrappedTextSize(c.text, c.maxWidth, Measure), c.wrapped) << c.text;
    }
}

}  // namespace
