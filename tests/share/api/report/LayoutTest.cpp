/*
 * Checks how a cell layout packs into one flag byte: CreateFromFlags reads alignment, text
 * direction and wrap, GetFlags writes them back in a fixed form, and Assign copies everything but
 * the print colour.
 */
#include "share/api/report/Layout.h"

#include <gtest/gtest.h>

namespace qs::api {
namespace {

TEST(Layout, FlagsReadAndWritten)
{
    struct Case {
        std::uint8_t in;
        std::uint8_t hAlign, vAlign;
        bool horizontal, wrap;
        std::uint8_t out;
    };
    // Bits 0-1 give the horizontal alignment, bits 2-3 the vertical alignment, bit 4 vertical text
    // and bit 6 wrap. Left is written back as 1 and top as 4 even when read from 0, and bit 5 is
    // added for horizontal text, so flags 0 come back as 37.
    const Case cases[] = {
        {0, TLayout::haLeft, TLayout::vaTop, true, false, 1 + 4 + 32},
        {2 + 12 + 16 + 64, TLayout::haRight, TLayout::vaMiddle, false, true, 94},
        {3 + 8, TLayout::haCenter, TLayout::vaBottom, true, false, 3 + 8 + 32},
        {1 + 4 + 32, TLayout::haLeft, TLayout::vaTop, true, false, 37},  // bit 5 is not read
    };
    for (const auto& c : cases) {
        const auto layout = TLayout::CreateFromFlags(c.in);
        EXPECT_EQ(layout->HorizontalAlign, c.hAlign) << int(c.in);
        EXPECT_EQ(layout->VerticalAlign, c.vAlign) << int(c.in);
        EXPECT_EQ(layout->HorizontalText, c.horizontal) << int(c.in);
        EXPECT_EQ(layout->Wrap, c.wrap) << int(c.in);
        EXPECT_EQ(layout->ShrinkToFit, !c.wrap) << int(c.in);
        EXPECT_EQ(layout->GetFlags(), c.out) << int(c.in);
        EXPECT_EQ(layout->BkColor, 0xFFFFFFu);
    }
}

TEST(Layout, AssignLeavesThePrintColour)
{
    auto a = TLayout::CreateFromFlags(94);
    a->BkColor = 0x123456;
    a->PrintColor = 0x00FF00;
    TLayout b;
    b.Assign(*a);
    EXPECT_EQ(b.GetFlags(), 94);
    EXPECT_EQ(b.BkColor, 0x123456u);
    EXPECT_EQ(b.PrintColor, 0xFFFFFFu);
    // Turning wrap off turns shrink-to-fit on, since the two are kept opposite.
    b.SetWrapOrAutofit(false);
    EXPECT_FALSE(b.GetWrap());
    EXPECT_TRUE(b.ShrinkToFit);
}

}  // namespace
}  // namespace qs::api
