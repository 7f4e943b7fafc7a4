/*
 * Tests small text and layout helpers. Date text is decoded into year, month and day, and the
 * parts are joined back with a separator. A selection is replaced counting characters. A drop-down
 * is placed on the desktop, tip widths are bounded, and balloons are moved back on screen. The
 * navigator bar's button rectangles are laid out from a visibility bit mask.
 */
#include "winkit/KitRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qs::ui::TPoint;
using qs::ui::TRect;

// Only digits are read, and parts that are missing keep the caller's values. An empty text changes
// nothing.
TEST(KitRules, DateTextsKeepTheDefaultForMissingParts)
{
    struct Case {
        std::string text;
        int year, month, day;
    };
    const std::vector<Case> cases = {
        {"20240305", 2024, 3, 5},
        {"2024-3", 2024, 3, 17},  // "20243": month "3", day kept
        {"", 2020, 6, 17},
        {"1999年12月31日", 1999, 12, 31},
    };
    for (const Case& c : cases) {
        int y = 2020, m = 6, d = 17;
        qs::winkit::DecodeDateText(c.text, y, m, d);
        EXPECT_EQ(y, c.year) << c.text;
        EXPECT_EQ(m, c.month) << c.text;
        EXPECT_EQ(d, c.day) << c.text;
    }
    EXPECT_EQ(qs::winkit::JoinDateParts(2024, 3, 5, ""), "20240305");
    EXPECT_EQ(qs::winkit::JoinDateParts(2024, 11, 25, "-"), "2024-11-25");
}

// Start and length count characters, not bytes: start 1, length 1 replaces 乙, and start 3, length
// 0 appends.
TEST(KitRules, WouldBeTextReplacesTheSelectionByCharacters)
{
    EXPECT_EQ(qs::winkit::WouldBeText("甲乙丙", 1, 1, "x"), "甲x丙");
    EXPECT_EQ(qs::winkit::WouldBeText("甲乙丙", 3, 0, "丁"), "甲乙丙丁");
    EXPECT_EQ(qs::winkit::WouldBeText("abc", 0, 3, ""), "");
    EXPECT_EQ(qs::winkit::CharLength("a甲"), 2);
}

// With width and height 0 the list is 250 by 300, but never narrower than the box (300 in the
// third case). It opens above when there is less room below, as with only 48 pixels under the
// second box. It is cut to the desktop's right edge and to its top.
TEST(KitRules, DropDownsOpenBelowUnlessTheSpaceAboveIsLarger)
{
    const TRect desktop{0, 0, 1024, 768};
    struct Case {
        TRect box;
        int width, height;
        TRect expected;
    };
    const std::vector<Case> cases = {
        {{100, 100, 200, 120}, 0, 0, {100, 120, 350, 420}},    // room below
        {{100, 700, 200, 720}, 0, 0, {100, 400, 350, 700}},    // near the bottom: above
        {{100, 200, 400, 220}, 0, 500, {100, 220, 400, 720}},  // below, cut to the space there
        {{900, 100, 1000, 120}, 0, 0, {900, 120, 1024, 420}},  // cut at the right edge
        {{100, 500, 200, 520}, 0, 600, {100, 0, 350, 500}},    // above, cut to the space there
    };
    for (const Case& c : cases)
        EXPECT_EQ(qs::winkit::PlaceDropDown(c.box, desktop, c.width, c.height), c.expected) << c.box.Top;
}

// A tip is as wide as its widest line, at least 50 and at most the screen less 10 (1014). A
// balloon that would cross the edge is pulled back: 1024 - 100 = 924 and 768 - 40 = 728.
TEST(KitRules, TipWidthsAndBalloonsOnTheScreen)
{
    EXPECT_EQ(qs::winkit::TipWidth({30, 80}, 1024), 80);
    EXPECT_EQ(qs::winkit::TipWidth({7}, 1024), 50);
    EXPECT_EQ(qs::winkit::TipWidth({5000}, 1024), 1014);
    EXPECT_EQ(qs::winkit::KeepOnScreen({1000, 750}, 100, 40, 1024, 768), (TPoint{924, 728}));
    EXPECT_EQ(qs::winkit::KeepOnScreen({10, 10}, 100, 40, 1024, 768), (TPoint{10, 10}));
}

// Bits 0 to 3 and 5 are set. Each visible button is 20 by 18 and follows the previous one, button
// 4 gets an empty rectangle, and button 5 takes its place at 80.
TEST(KitRules, NavigatorBarHoldsTheVisibleButtonsSideBySide)
{
    const std::vector<TRect> places = qs::winkit::NavigatorLayout(0b101111);
    EXPECT_EQ(places[3], (TRect{60, 0, 80, 18}));
    EXPECT_EQ(places[4], TRect{});
    EXPECT_EQ(places[5], (TRect{80, 0, 100, 18}));  // the delete button right after the last-page one
}

}  // namespace
