#include "winkit/ProgressBars.h"

#include "platform/base/Error.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace qs::winkit;

TEST(ProgressBars, LongRangesAreDividedDownToTheBar)
{
    const struct {
        int max, divisor;
    } cases[] = {{0, 1}, {65535, 1}, {65536, 10}, {1000000, 100}, {2000000000, 100000}};
    for (const auto& c : cases) EXPECT_EQ(BarDivisor(c.max), c.divisor) << c.max;

    TScaledBar bar;
    EXPECT_EQ(bar.SetRange(1000000), 10000);
    int moves = 0;
    for (int i = 0; i < 250; ++i) moves += bar.StepIt() ? 1 : 0;
    EXPECT_EQ(moves, 2);           // a bar step per 100 steps of the work
    EXPECT_EQ(bar.StepBy(60), 1);  // 50 kept from the steps, and 60: one unit, 10 kept
    EXPECT_EQ(bar.StepBy(89), 0);
    EXPECT_EQ(bar.StepBy(1), 1);
    EXPECT_EQ(bar.BarPosition(123456), 1234);
}

TEST(CreepingBar, InnerBarSlowsDownInBandsAndStopsPast95)
{
    TCreepingBar bars;
    bars.Start(0);
    int steps = 0;
    while (bars.Inner().Position < 700) {
        bars.Step(false, 0);
        ++steps;
    }
    EXPECT_EQ(steps, 699);  // one position a step up to 70 %
    // The steps it takes to move one position from here on.
    const auto stepsToMove = [&bars] {
        const int from = bars.Inner().Position;
        int n = 0;
        while (bars.Inner().Position == from && n < 1000) {
            bars.Step(false, 0);
            ++n;
        }
        return n;
    };
    EXPECT_EQ(stepsToMove(), 21);
    while (bars.Inner().Position < 750) stepsToMove();
    EXPECT_EQ(stepsToMove(), 41);  // 75 % lies in two bands: the later one counts
    while (bars.Inner().Position < 900) stepsToMove();
    EXPECT_EQ(stepsToMove(), 161);
    while (bars.Inner().Position < 951) stepsToMove();
    EXPECT_EQ(stepsToMove(), 1000);  // stays
    EXPECT_EQ(bars.Inner().Position, 951);
}

TEST(CreepingBar, ShortInnerBarJumpsToTheSlowZoneOfAThousand)
{
    TCreepingBar bars;
    bars.Start(0);
    bars.SetMax(100, false);
    for (int i = 0; i < 69; ++i) bars.Step(false, 0);
    EXPECT_EQ(bars.Inner().Position, 70);
    bars.Step(false, 0);
    EXPECT_EQ(bars.Inner().Max, 1000);
    EXPECT_EQ(bars.Inner().Position, 700);
}

TEST(CreepingBar, OuterBarWrapsAndTheClockShowsEverySecond)
{
    TCreepingBar bars;
    bars.Start(5000);
    for (int i = 0; i < 99; ++i) bars.Step(true, 5000);
    EXPECT_EQ(bars.Outer().Position, 100);
    bars.Step(true, 5000);
    EXPECT_EQ(bars.Outer().Position, 1);
    EXPECT_EQ(bars.StepCount(), 0);  // outer steps are not counted

    EXPECT_FALSE(bars.Step(false, 6000));  // a second: not more
    EXPECT_TRUE(bars.Step(false, 6001));
    EXPECT_FALSE(bars.Step(false, 7001));
    EXPECT_EQ(bars.StepCount(), 3);
    EXPECT_EQ(bars.ElapsedText(5000 + 125000), "0小时2分5秒");

    // The inner bar runs up to its end, shown at every position, before it starts again.
    const int from = bars.Inner().Position;
    bars.SetMax(from + 3, false);
    std::vector<int> shown;
    bars.ResetBar(false, [&] { shown.push_back(bars.Inner().Position); });
    EXPECT_EQ(shown, (std::vector<int>{from + 1, from + 2, from + 3}));
    EXPECT_EQ(bars.Inner().Max, 100);
    EXPECT_EQ(bars.Inner().Position, 0);
}

TEST(CreepingBar, StopRequestRaisesOnceAtTheNextStep)
{
    TCreepingBar bars;
    bars.Start(0);
    bars.RequestStop();
    EXPECT_THROW(bars.Step(false, 0), qs::EAbort);
    EXPECT_NO_THROW(bars.Step(false, 0));
}

}  // namespace
