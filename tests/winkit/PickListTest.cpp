/*
 * Tests the plain helpers behind pick lists and flat combo boxes: type-ahead search text, prefix
 * and exact item lookup, drop-down height and placement, cycling through items, and when the flat
 * border and the item hint show. Each test runs a table of inputs through one helper and compares
 * every result.
 */
#include "winkit/FlatControls.h"
#include "winkit/PickList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace qs::winkit;
using Items = std::vector<std::string>;

// A key more than 2000 ms after the previous one starts the text again, while exactly 2000 ms
// (2500 to 4500) still appends; Reset empties it, and a control character leaves it as it was.
TEST(IncrementalSearch, CollectsTypedCharactersUntilAPauseOrTheLimit)
{
    // Keys typed at the given times; the search text after each.
    const struct {
        const char* ch;  // nullptr: Backspace or Escape
        std::int64_t at;
        const char* text;
    } keys[] = {
        {"b", 1000, "b"},    {"e", 2500, "be"},  {"i", 4500, "bei"},    // 2000 ms apart still counts
        {"j", 6501, "j"},                                               // more than 2000 ms: starts again
        {nullptr, 6600, ""}, {"北", 6700, "北"}, {"\x01", 6800, "北"},  // control characters are not kept
    };
    TIncrementalSearch search;
    for (const auto& k : keys) {
        if (k.ch)
            search.Type(k.ch, k.at);
        else
            search.Reset();
        EXPECT_EQ(search.Text(), k.text) << k.at;
    }

    // At most 32 characters, counted as characters, not bytes.
    TIncrementalSearch full;
    std::string expected;
    // Forty keys 1 ms apart, the first 20 of them multibyte: 32 characters are kept, so 20 of them
    // and 12 of 'a'.
    for (int i = 0; i < 40; ++i) full.Type(i < 20 ? "甲" : "a", 100 + i);
    for (int i = 0; i < 20; ++i) expected += "甲";
    EXPECT_EQ(full.Text(), expected + std::string(12, 'a'));
}

TEST(IncrementalSearch, FindsTheFirstItemBeginningWithTheText)
{
    // Prefix lookup ignores ASCII case and returns the first match ("b" finds "Beijing" at 1
    // before "beta"); an empty prefix finds nothing, and FindItem needs the exact, case-sensitive
    // text.
    const Items items = {"北京", "Beijing", "beta", "上海"};
    const struct {
        const char* prefix;
        int index;
    } cases[] = {{"北", 0}, {"b", 1}, {"BET", 2}, {"上海", 3}, {"上海市", -1}, {"", -1}};
    for (const auto& c : cases) EXPECT_EQ(FindItemByPrefix(items, c.prefix), c.index) << c.prefix;
    EXPECT_EQ(FindItem(items, "beta"), 2);
    EXPECT_EQ(FindItem(items, "Beta"), -1);
    EXPECT_EQ(FindItem(items, ""), -1);
}

TEST(PickLists, HeightsPlacesAndCycles)
{
    // The cases fit the count, capped by the second argument when it is not zero, times the item
    // height plus the border: 3*15+2=47, 5*15+2=77, 0*11+4=4, 8*10+0=80.
    EXPECT_EQ(PickListHeight(3, 5, 15, 2), 47);
    EXPECT_EQ(PickListHeight(8, 5, 15, 2), 77);
    EXPECT_EQ(PickListHeight(0, 5, 11, 4), 4);  // an empty list of the enhanced grid
    EXPECT_EQ(PickListHeight(8, 0, 10, 0), 80);

    const qs::ui::TRect anchor{10, 500, 110, 520};
    const struct {
        int height, screenBottom, top;
    } places[] = {{100, 700, 520}, {180, 700, 520}, {200, 700, 300}, {600, 700, 0}};
    for (const auto& p : places) EXPECT_EQ(DropDownTop(anchor, p.height, p.screenBottom), p.top) << p.height;

    const Items items = {"是", "否", "未知"};
    const struct {
        int selected;
        const char* value;
        int next;
    } cycles[] = {{-1, "是", 1}, {-1, "未知", 0}, {-1, "x", 0}, {0, "未知", 1}, {2, "", 0}};
    for (const auto& c : cycles) EXPECT_EQ(NextCycledItem(items, c.selected, c.value), c.next) << c.selected;
    EXPECT_EQ(NextCycledItem({}, -1, ""), -1);
}

TEST(FlatCombo, BorderWidthAndHint)
{
    const struct {
        TFlatBorderState state;
        bool shows;
    } cases[] = {
        {{false, false, false, false, true}, false},
        {{true, false, false, false, false}, true},
        {{false, false, true, false, true}, true},
        {{false, false, true, false, false}, false},  // over an inactive program
        {{false, true, true, false, false}, true},
        {{false, false, false, true, true}, true},
        {{false, true, false, false, true}, false},  // neither hovered nor focused
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(FlatShowsBorder(cases[i].state), cases[i].shows) << i;
    // The drop-down is as wide as the wider of the two.
    EXPECT_EQ(EffectiveDropDownWidth(50, 120), 120);
    EXPECT_EQ(EffectiveDropDownWidth(300, 120), 300);
    // With these numbers the hint shows once the first value passes 120-20=100.
    EXPECT_TRUE(ShowsItemHint(101, 120, 20));
    EXPECT_FALSE(ShowsItemHint(100, 120, 20));
}

}  // namespace
