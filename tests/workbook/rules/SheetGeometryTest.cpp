// The view arithmetic of a sheet: zoom table and fit, scroll snapping, bringing cells into view, buttons.
#include "workbook/rules/SheetGeometry.h"

#include "platform/base/App.h"
#include "share/api/report/CalcRpf.h"
#include "share/api/task/Task.h"

#include <gtest/gtest.h>

#include <vector>

namespace qs::workbook {
namespace {

TEST(Zoom, TheTableAndTheFit)
{
    const float expected[] = {1.0F, 0.25F, 0.5F, 0.75F, 0.9F, 1.0F, 1.2F, 1.5F, 2.0F, 4.0F};
    for (int i = 1; i < kZoomIndexCount; ++i) EXPECT_FLOAT_EQ(ZoomTableFactor(i), expected[i]) << i;
    EXPECT_FLOAT_EQ(ZoomTableFactor(10), 1.0F);
    EXPECT_FLOAT_EQ(ZoomTableFactor(-1), 1.0F);

    struct FitCase {
        int cw, ch, aw, ah;
        bool widthOnly;
        float factor;
    } fits[] = {
        {400, 200, 800, 800, false, 2.0F},  // the smaller ratio
        {400, 800, 800, 400, false, 0.5F},
        {400, 800, 800, 400, true, 2.0F},    // list reports fit the width alone
        {0, 0, 800, 600, false, 1.0F},       // nothing to fit
        {0, 300, 800, 600, false, 2.0F},     // a direction without content does not count
        {400, 300, 0, 0, false, 1.0F},       // no room at all
        {4000, 3000, 10, 10, false, 0.25F},  // never below the smallest zoom
    };
    for (const FitCase& f : fits)
        EXPECT_FLOAT_EQ(FitFactorOf(f.cw, f.ch, f.aw, f.ah, f.widthOnly), f.factor)
            << f.cw << "x" << f.ch << " in " << f.aw << "x" << f.ah;
}

TEST(Scroll, RangesAreAFifthLargerThanTheContent)
{
    EXPECT_EQ(ScrollRangeOf(500), 600);
    EXPECT_EQ(ScrollRangeOf(0), 0);
    EXPECT_EQ(ScrollRangeOf(333), 400);  // 399.6 rounded
}

TEST(Scroll, StepsSnapToBoundaries)
{
    // Columns from 30 (the grid origin) at 100, 150 and 200 pixels: boundaries 30, 130, 280, 480.
    const std::vector<int> b = {30, 130, 280, 480};
    using A = ScrollAction;
    struct StepCase {
        A action;
        int current, thumb, expected;
    } cases[] = {
        {A::LineForward, 130, 0, 280},  // from a boundary to the next
        {A::LineForward, 200, 0, 280},  // from inside a column to its end
        {A::LineBack, 280, 0, 130},
        {A::LineBack, 200, 0, 130},
        {A::LineForward, 0, 0, 30},  // before the grid: to its first column
        {A::LineBack, 20, 0, 0},
        {A::LineForward, 480, 0, 541},  // beyond the last column: 61 pixels
        {A::LineForward, 600, 0, 661},
        {A::LineBack, 500, 0, 480},  // back from beyond: the grid's edge when nearer
        {A::LineBack, 700, 0, 639},  // else 61 pixels
        {A::Thumb, 130, 200, 280},   // forward: the boundary at or after the thumb
        {A::Thumb, 280, 140, 130},   // back: the boundary at or before it
        {A::Thumb, 30, 280, 280},    // exactly on a boundary stays there
        {A::Thumb, 130, 130, 130},   // an unmoved thumb does nothing
        {A::Thumb, 30, 900, 901},    // beyond the grid: one pixel
        {A::PageForward, 100, 0, 400},
        {A::PageBack, 100, 0, 0},  // not below 0
        {A::Top, 250, 0, 0},
        {A::Bottom, 250, 0, 777},
    };
    for (const StepCase& c : cases)
        EXPECT_EQ(ScrollTarget(b, c.action, c.current, c.thumb, 300, 777), c.expected)
            << static_cast<int>(c.action) << " from " << c.current << " thumb " << c.thumb;
}

TEST(Scroll, BoundariesFollowTheZoomAndLeaveFrozenColumnsOut)
{
    App app;
    api::TTask task;
    api::TcalcRpf report(&task);
    report.SetGridSize(3, 4);
    report.ColWidths = {100, 50, 50, 80};
    report.RowHeights = {20, 30, 40};
    report.Origin = {10, 5};
    EXPECT_EQ(ScrollBoundaries(report, true), (std::vector<int>{10, 110, 160, 210, 290}));
    EXPECT_EQ(ScrollBoundaries(report, false), (std::vector<int>{5, 25, 55, 95}));
    report.ZoomX = report.ZoomY = 2.0F;
    EXPECT_EQ(ScrollBoundaries(report, true), (std::vector<int>{20, 220, 320, 420, 580}));
    report.ZoomX = report.ZoomY = 1.0F;
    report.FixRowCol = {1, 2};  // one frozen column, two frozen rows
    EXPECT_EQ(FrozenOrigin(report), (lib::TIntPair{110, 55}));
    EXPECT_EQ(ScrollBoundaries(report, true), (std::vector<int>{0, 50, 100, 180}));
    EXPECT_EQ(ScrollBoundaries(report, false), (std::vector<int>{0, 40}));
}

TEST(View, EnsureVisibleScrollsOnlyWhatFits)
{
    struct Case {
        int scroll, client, first, last, expected;
    } cases[] = {
        {0, 200, 50, 100, 0},     // in view
        {100, 200, 50, 100, 50},  // left of the view: its left edge
        {0, 200, 250, 300, 100},  // right of it: its right edge at the client's
        {0, 200, 250, 500, 0},    // larger than the view: no scroll
    };
    for (const Case& c : cases) EXPECT_EQ(EnsureVisiblePos(c.scroll, c.client, c.first, c.last), c.expected);
}

TEST(View, ButtonsInACell)
{
    // Text 15 high: a side of 18, at the right edge, centred.
    EXPECT_EQ(DropButtonRect({10, 10, 110, 40}, 15), (lib::TRect{92, 16, 110, 34}));
    // A cell lower than the text's button keeps the side to its height.
    EXPECT_EQ(DropButtonRect({0, 0, 100, 12}, 15), (lib::TRect{88, 0, 100, 12}));
    EXPECT_EQ(OleButtonRect({0, 0, 100, 100}), (lib::TRect{2, 2, 26, 26}));
    EXPECT_EQ(OleButtonRect({0, 0, 20, 10}), (lib::TRect{2, 2, 18, 8}));
}

TEST(View, AutoScrollAtTheEdges)
{
    EXPECT_EQ(AutoScrollStep(400, 400, 800, false), 20);
    EXPECT_EQ(AutoScrollStep(399, 400, 800, true), 20);  // the bottom edge counts one pixel early
    EXPECT_EQ(AutoScrollStep(0, 400, 800, false), -20);
    EXPECT_EQ(AutoScrollStep(200, 400, 800, false), 0);
    EXPECT_EQ(AutoScrollStep(400, 400, 300, false), 0);  // content that fits does not scroll
}

}  // namespace
}  // namespace qs::workbook
