// The header strip's hit tests and its sizing drag: hiding items by shrinking, re-opening them by growing.
#include "winkit/HeaderStrip.h"

#include <gtest/gtest.h>

#include <vector>

namespace qs::winkit {
namespace {

THeaderStrip Strip(int origin, const std::vector<int>& sizes)
{
    THeaderStrip strip;
    strip.SetCount(static_cast<int>(sizes.size()));
    strip.Origin = origin;
    for (std::size_t i = 0; i < sizes.size(); ++i) strip.SetItemSize(static_cast<int>(i), sizes[i]);
    return strip;
}

std::vector<int> Sizes(const THeaderStrip& strip)
{
    std::vector<int> sizes;
    for (int i = 0; i < strip.ItemCount(); ++i) sizes.push_back(strip.GetItemSize(i));
    return sizes;
}

TEST(HeaderStrip, HitTestsOfItemsAndBoundaries)
{
    // Items at 10..50, 50..50 (hidden), 50..80.
    const THeaderStrip strip = Strip(10, {40, 0, 30});
    struct Case {
        int pos, item, edge;
    } cases[] = {
        {7, -1, -1},                // before everything
        {8, -1, 0},                 // 2 pixels before the boundary before item 0
        {10, -1, 0},                // on it
        {12, 0, 0},                 // 2 after it: still the boundary, and already the item
        {13, 0, -1},                // inside
        {48, 0, 1},                 // 2 before the boundary where item 1 begins
        {50, -1, 2},                // on it: the first item from there that is not hidden
        {52, 2, 2},   {80, -1, 3},  // the boundary after the last item sizes the last item
        {83, -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(strip.ItemAt(c.pos), c.item) << c.pos;
        EXPECT_EQ(strip.EdgeAt(c.pos), c.edge) << c.pos;
    }
    EXPECT_EQ(strip.GetItemSize(7), 0);
    EXPECT_EQ(strip.TotalSize(), 70);
    EXPECT_TRUE(strip.NextIsHidden(0));
    EXPECT_FALSE(strip.NextIsHidden(1));
    EXPECT_FALSE(strip.NextIsHidden(2));
}

TEST(HeaderStrip, ShrinkingHidesAndGrowingReopens)
{
    // The boundary after a 40-pixel item dragged 60 to the left hides it and takes 20 from the one before.
    THeaderStrip strip = Strip(0, {50, 40, 30});
    strip.DragSizing(2, 90, 30, 1);
    EXPECT_EQ(Sizes(strip), (std::vector<int>{30, 0, 30}));
    // Until the release the sizes count from the drag's start: back at the start nothing changed.
    strip.DragSizing(2, 90, 90, 1);
    EXPECT_EQ(Sizes(strip), (std::vector<int>{50, 40, 30}));
    strip.DragSizing(2, 90, 30, 1);
    strip.CommitSizes();
    // Dragging the boundary after the hidden item to the right re-opens it at 40 first; the rest widens it.
    strip.DragSizing(2, 30, 90, 1);
    EXPECT_EQ(Sizes(strip), (std::vector<int>{30, 60, 30}));
    // A drag shorter than the restore size opens it that far.
    strip.DragSizing(2, 30, 55, 1);
    EXPECT_EQ(Sizes(strip), (std::vector<int>{30, 25, 30}));
}

TEST(HeaderStrip, TheOriginMovesByTheBoundaryBeforeTheFirstItemInSteps)
{
    THeaderStrip strip = Strip(20, {50});
    strip.DragSizing(0, 20, 37, 5);
    EXPECT_EQ(strip.Origin, 35);
    strip.DragSizing(0, 20, -7, 1);  // never below 0
    EXPECT_EQ(strip.Origin, 35);
    strip.DragSizing(1, 85, 97, 10);  // growing in steps of 10 pixels
    EXPECT_EQ(Sizes(strip), (std::vector<int>{55}));
}

TEST(HeaderStrip, SelectionAndHighlight)
{
    THeaderStrip strip = Strip(0, {10, 10, 10, 10});
    strip.SelAnchor = 3;
    strip.SelEnd = 1;
    EXPECT_FALSE(strip.IsItemSelected(0));
    EXPECT_TRUE(strip.IsItemSelected(1));
    EXPECT_TRUE(strip.IsItemSelected(3));
    strip.HighlightStart = 2;
    strip.HighlightCount = 1;
    EXPECT_TRUE(strip.IsHighlighted(2));
    EXPECT_FALSE(strip.IsHighlighted(3));
    strip.SetCount(4);  // the same count keeps the selection
    EXPECT_TRUE(strip.IsItemSelected(2));
    strip.SetCount(5);
    EXPECT_FALSE(strip.IsItemSelected(2));
    EXPECT_EQ(strip.GetItemSize(0), 0);
}

}  // namespace
}  // namespace qs::winkit
