/*
 * Exercises the check group's layout, keyboard focus, clicks and value helpers, using a
 * fixed-width measure so that every rectangle can be worked out by hand. LayoutButtons places
 * buttons in a grid when an arrangement of per-row counts is given. Otherwise it flows them across
 * or down, shrinking the font until the captions fit and returning the settled height. MoveFocus
 * maps a key to the next focused index, and the code and logical helpers map a cell's text to
 * checked buttons and back.
 */
#include "winkit/CheckGroup.h"
#include "winkit/KitRules.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using qs::ui::TPoint;
using qs::ui::TRect;
using namespace qs::winkit;

// Every character as wide as the font is high, every line as high as the font.
TPoint FixedMeasure(const std::string& text, int fontHeight)
{
    // abs is needed because the tests pass negative font heights; "乙乙" at -12 measures 24 by 12.
    return {CharLength(text) * std::abs(fontHeight), std::abs(fontHeight)};
}

std::vector<TGroupButton> ButtonsOf(const std::vector<std::string>& captions)
{
    TCheckGroup group;
    group.SetCaptions(captions);
    return group.Buttons();
}

std::vector<TRect> RectsOf(const std::vector<TGroupButton>& buttons)
{
    std::vector<TRect> rects;
    for (const TGroupButton& b : buttons) rects.push_back(b.Rect);
    return rects;
}

TEST(CheckGroupLayout, GridFollowsTheArrangementAndOneButtonRowsReachTheEdge)
{
    auto buttons = ButtonsOf({"甲", "乙乙", "丙", "丁"});
    TCheckLayoutParams p;
    // Arrangement {2, 1} asks for two buttons in the first row and one in the second; the returned
    // -12 is the font height that was kept.
    p.Arrangement = {2, 1};
    p.BoxWidth = 200;
    // Traced: "甲" spans 8 to 40, its 12-wide caption plus 20; "乙乙" starts one 96-wide column on,
    // at 104, and spans 24 plus 20; "丙" is alone in its row and stretches to 195.
    EXPECT_EQ(LayoutButtons(buttons, TRect{0, 0, 200, 100}, p, FixedMeasure), -12);
    // columns 96 wide, rows 45 high; the caption and 20 for the glyph, at most the column
    EXPECT_EQ(RectsOf(buttons),
              (std::vector<TRect>{{8, 10, 40, 25}, {104, 10, 148, 25}, {8, 55, 195, 70}, {}}));
    EXPECT_EQ(buttons[1].Row, 0);
    EXPECT_EQ(buttons[1].Col, 1);
    EXPECT_EQ(buttons[2].Row, 1);
    EXPECT_EQ(buttons[3].Row, -1);  // beyond the arrangement: no place
}

TEST(CheckGroupLayout, FlowAcrossPlacesSideBySideAndCentres)
{
    // glyph 12 + 5; widths with it 41, 29 and 53, 123 in all; one line; row gap 18, top margin 14
    const struct {
        int align;
        std::vector<TRect> rects;
    } cases[] = {
        {0, {{8, 14, 49, 26}, {69, 14, 98, 26}, {118, 14, 171, 26}}},
        {2, {{18, 14, 59, 26}, {79, 14, 108, 26}, {128, 14, 181, 26}}},
        {1, {{8, 14, 49, 26}, {72, 14, 101, 26}, {124, 14, 177, 26}}},  // keeps the wider gap (23)
    };
    // Each width is the caption plus 12 for the glyph and 5 after it, so "甲甲" is 24 + 17 = 41.
    // Align 0 starts at the margin 8 with gaps of 20, and align 2 shifts the whole row right by
    // 10.
    for (const auto& c : cases) {
        auto buttons = ButtonsOf({"甲甲", "乙", "丙丙丙"});
        TCheckLayoutParams p;
        p.Horizontal = true;
        p.HAlign = c.align;
        EXPECT_EQ(LayoutButtons(buttons, TRect{0, 0, 200, 40}, p, FixedMeasure), -12);
        EXPECT_EQ(RectsOf(buttons), c.rects) << c.align;
        EXPECT_EQ(buttons[2].Row, 0);
        EXPECT_EQ(buttons[2].Col, 2);
    }
}

TEST(CheckGroupLayout, FlowsShrinkTheFontUntilTheCaptionsFit)
{
    const std::string ten = "一二三四五六七八九十";
    const struct {
        bool horizontal;
        int width, height, font, settled;
    } cases[] = {
        {true, 200, 20, -12, -7},     // -12, -10, -8, -7: three lines, then two that fit
        {true, 200, 0, -3, -2},       // -2.5 rounds to even; then no further
        {true, 200, 0, -2, -2},       // already that small: kept
        {false, 100, 100, -12, -6},   // -12, -10, -8, -7, -6
        {false, 400, 100, -12, -12},  // fits at once
    };
    for (const auto& c : cases) {
        auto buttons = ButtonsOf({ten, ten, ten});
        TCheckLayoutParams p;
        p.Horizontal = c.horizontal;
        p.FontHeight = c.font;
        // The first button's width is ten characters plus one more for the glyph plus 5, all at
        // the settled font: at -7 that is 70 + 7 + 5 = 82.
        EXPECT_EQ(LayoutButtons(buttons, TRect{0, 0, c.width, c.height}, p, FixedMeasure), c.settled)
            << c.horizontal << " " << c.font;
        // The captions are measured in the settled font.
        EXPECT_EQ(buttons[0].Rect.Width(), 10 * std::abs(c.settled) + std::abs(c.settled) + 5);
    }
}

// With no arrangement and Horizontal false, buttons go down a column and start a new one when the
// height runs out; at height 50 the third button moves to x 57, 20 past the first column's right
// edge.
TEST(CheckGroupLayout, FlowDownFillsColumnsLeftToRight)
{
    const struct {
        int height;
        std::vector<TRect> rects;
    } cases[] = {
        {100, {{8, 14, 37, 26}, {8, 44, 37, 56}, {8, 74, 37, 86}}},  // three a column, gaps of 18
        {50, {{8, 11, 37, 23}, {8, 26, 37, 38}, {57, 11, 86, 23}}},  // two a column, gaps of 3
    };
    for (const auto& c : cases) {
        auto buttons = ButtonsOf({"甲", "乙", "丙"});
        TCheckLayoutParams p;
        LayoutButtons(buttons, TRect{0, 0, 200, c.height}, p, FixedMeasure);
        EXPECT_EQ(RectsOf(buttons), c.rects) << c.height;
        // Row and Col still report 2 and 0 for that button, whichever column it is drawn in.
        EXPECT_EQ(buttons[2].Row, 2);
        EXPECT_EQ(buttons[2].Col, 0);
    }
}

TEST(CheckGroupKeys, MovesByRowAndColumn)
{
    auto grid = ButtonsOf({"a", "b", "c"});
    TCheckLayoutParams p;
    p.Arrangement = {2, 1};
    p.BoxWidth = 200;
    LayoutButtons(grid, TRect{0, 0, 200, 100}, p, FixedMeasure);
    auto across = ButtonsOf({"a", "b", "c"});
    // Clearing the arrangement on the reused params makes the next two layouts flows.
    p.Arrangement.clear();
    p.Horizontal = true;
    LayoutButtons(across, TRect{0, 0, 200, 100}, p, FixedMeasure);
    auto down = ButtonsOf({"a", "b", "c"});
    p.Horizontal = false;
    LayoutButtons(down, TRect{0, 0, 200, 100}, p, FixedMeasure);

    const struct {
        const std::vector<TGroupButton>* buttons;
        bool arranged;
        int from;
        TGroupKey key;
        int to;
    } cases[] = {
        {&grid, true, 0, TGroupKey::Right, 1},    {&grid, true, 1, TGroupKey::Right, -1},
        {&grid, true, 1, TGroupKey::Down, 2},  // the column clamped to the new row's last
        {&grid, true, 2, TGroupKey::Down, 0},  // from the last row to the first
        {&grid, true, 0, TGroupKey::Up, 2},       {&grid, true, 2, TGroupKey::Enter, -1},
        {&grid, true, -1, TGroupKey::Enter, 0},   {&grid, true, -1, TGroupKey::Left, -1},
        {&across, false, 0, TGroupKey::Right, 1}, {&across, false, 2, TGroupKey::Left, 1},
        {&across, false, 1, TGroupKey::Down, -1}, {&down, false, 0, TGroupKey::Right, -1},
        {&down, false, 1, TGroupKey::Down, -1},   {&down, false, 1, TGroupKey::Left, -1},
    };
    // In the grid, Right from 1 finds nothing, and Down from 1 lands on 2 because row 1 has only
    // column 0. Up and Down wrap between rows, and Enter steps from -1 to 0 but gives -1 past the
    // last. In these cases the flow across moves only left and right, and the flow down gives -1
    // for every key.
    for (const auto& c : cases)
        EXPECT_EQ(MoveFocus(*c.buttons, c.arranged, c.from, c.key), c.to)
            << c.from << " " << static_cast<int>(c.key) << " arranged " << c.arranged;
}

// In radio mode, clicking a checked button does not uncheck it, so the second click returns false;
// a click also moves the focus.
TEST(CheckGroupClicks, RadioKeepsOneCheckAndACheckedRadioDoesNotChange)
{
    TCheckGroup group;
    group.SetCaptions({"a", "b", "c"});
    group.SetRadioMode(true);
    EXPECT_TRUE(group.Click(0));
    EXPECT_FALSE(group.Click(0));  // checked already: no change
    EXPECT_TRUE(group.IsChecked(0));
    EXPECT_TRUE(group.Click(2));
    EXPECT_EQ(group.FocusIndex(), 2);
    EXPECT_FALSE(group.IsChecked(0));
    EXPECT_TRUE(group.IsChecked(2));

    // Leaving radio mode keeps the check on 2; clicks now toggle, and each reports a change.
    group.SetRadioMode(false);
    EXPECT_TRUE(group.Click(0));
    EXPECT_TRUE(group.Click(2));  // unchecks in check mode
    EXPECT_TRUE(group.IsChecked(0));
    EXPECT_FALSE(group.IsChecked(2));
    group.SetCaptions({"a"});  // fewer captions: the surplus buttons and their focus go
    EXPECT_EQ(group.Count(), 1);
    EXPECT_EQ(group.FocusIndex(), -1);
}

// CodeInValue matches whole comma-separated codes, so "1" is not found in "01,11".
TEST(CheckGroupCodes, ValueTexts)
{
    EXPECT_TRUE(CodeInValue("01", "03,01"));
    EXPECT_FALSE(CodeInValue("1", "01,11"));
    EXPECT_FALSE(CodeInValue("01", ""));

    std::vector<std::string> codes;
    for (int i = 1; i <= 80; ++i) codes.push_back((i < 10 ? "0" : "") + std::to_string(i));
    const auto caption = [](const std::string& code) { return "名" + code; };
    // BuildCodeInfos caps the buttons at 51 and numbers each by its index. With only checked
    // codes, it keeps those found in the value, in list order, and skips "99", which is not in the
    // list.
    const auto all = BuildCodeInfos(codes, false, "", caption);
    ASSERT_EQ(all.size(), 51u);
    EXPECT_EQ(all[50].Code, "51");
    EXPECT_EQ(all[50].Id, 50);
    EXPECT_EQ(all[50].Caption, "名51");
    const auto only = BuildCodeInfos(codes, true, "03,01,99", caption);
    ASSERT_EQ(only.size(), 2u);
    EXPECT_EQ(only[0].Code, "01");
    EXPECT_EQ(only[1].Code, "03");

    // The user unchecks 02 and checks 04: the codes without a button (70, and the unknown 99) stay.
    std::vector<bool> checked(all.size(), false);
    checked[3] = true;
    // Only index 3, "04", is checked, so "02" goes and "04" joins; "70" and "99" have no button
    // and pass through.
    EXPECT_EQ(CodeBoxValue(codes, all, checked, "02,70,99"), "04,70,99");
    // Only the checked shown: unchecking 01 drops it and keeps 03.
    EXPECT_EQ(CodeBoxValue(codes, only, {false, true}, "03,01"), "03");
}

// Radio mode splits the pair into two captions and checks by "T"/"F" or by caption. A single box
// keeps the pair as one caption and is checked by "T" or the whole pair, but not by "是" alone.
TEST(CheckGroupCodes, LogicalValues)
{
    EXPECT_EQ(BoolCaptions("是,否", true), (std::vector<std::string>{"是", "否"}));
    EXPECT_EQ(BoolCaptions("是,否", false), (std::vector<std::string>{"是,否"}));
    const struct {
        const char* value;
        bool radio;
        std::vector<bool> checks;
    } cases[] = {
        {"T", true, {true, false}},  {"F", true, {false, true}},  {"", true, {false, false}},
        {"是", true, {true, false}}, {"否", true, {false, true}}, {"T", false, {true}},
        {"是,否", false, {true}},    {"F", false, {false}},       {"是", false, {false}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BoolChecks(c.value, "是,否", c.radio), c.checks) << c.value << c.radio;
}

}  // namespace
