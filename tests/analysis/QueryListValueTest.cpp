#include "analysis/QueryListValue.h"

#include <cmath>
#include <vector>

#include "analysis/Install.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/base/Seam.h"

#include <gtest/gtest.h>

namespace qs::analysis {
namespace {

Extended ResultOf(int kind, const std::vector<Extended>& values)
{
    auto v = MakeValue(kind);
    for (Extended x : values) v->AddValue(x);
    return v->GetResult();
}

TEST(QueryListValue, TheKindsOverTheirValues)
{
    struct Case {
        int kind;
        std::vector<Extended> values;
        Extended expected;
    };
    const std::vector<Case> cases{
        {akSum, {1, 2, 3, 4}, 10},
        {akAve, {1, 2, 3, 4}, 2.5L},
        {akCnt, {0, 0, 0}, 3},
        {akMax, {-5, -3}, -3},
        {akMax, {-7}, -7},
        {akMin, {2, 2}, 2},
        {akMin, {3, -1, 4}, -1},
        {akDave, {1, 2, 3, 4}, 1},
        {akDevsq, {1, 2, 3, 4}, 1.25L},
        {akSdevsq, {1, 2, 3, 4}, std::sqrt(1.25L)},
        {9, {4, 8, 6}, 6},  // unknown kinds show the last value
        {200, {1, 2}, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(ResultOf(c.kind, c.values), c.expected) << "kind " << c.kind;
    // Nothing added: every kind gives 0.
    for (int kind = 0; kind <= 9; ++kind) EXPECT_EQ(MakeValue(kind)->GetResult(), 0) << "kind " << kind;
}

TEST(QueryListValue, SumsKeepExtendedPrecision)
{
    // 2^53 + 1 + 1 is exact in 64 significant bits, lost in a double.
    auto sum = MakeValue(akSum);
    sum->AddValue(9007199254740992.0L);
    sum->AddValue(1);
    sum->AddValue(1);
    EXPECT_EQ(sum->GetResult(), 9007199254740994.0L);
    EXPECT_EQ(ValueText(1.0L / 3), "0.333333333333333");
    EXPECT_EQ(ValueText(12345), "12345");
}

TEST(QueryListValue, PercentOfTwoSums)
{
    TValues values;
    TValue& pcnt = values.AddKind(akPcnt);
    pcnt.AddValue(1, 4);
    pcnt.AddValue(2, 4);
    EXPECT_EQ(values.GetResultOf(0), 37.5L);
    EXPECT_THROW(pcnt.AddValue(1), Exception);

    // All denominators 0: 0 whatever the numerators.
    auto zero = MakeValue(akPcnt);
    zero->AddValue(5, 0);
    zero->AddValue(7, 0);
    EXPECT_EQ(zero->GetResult(), 0);

    // After Reset the sums start again (a reused item must not carry the earlier run).
    values.ResetAll();
    EXPECT_EQ(values.GetResultOf(0), 0);
    pcnt.AddValue(1, 2);
    EXPECT_EQ(values.GetResultOf(0), 50);
}

TEST(QueryListValue, ResetEmptiesEveryKind)
{
    TValues values;
    for (int kind = 0; kind <= 9; ++kind) values.AddKind(kind);
    for (std::size_t i = 0; i < values.Count(); ++i) values.Item(i).AddValue(-3, 1);
    EXPECT_EQ(values.GetResultOf(akMax), -3);
    values.ResetAll();
    for (std::size_t i = 0; i < values.Count(); ++i) {
        EXPECT_EQ(values.GetResultOf(i), 0) << i;
        EXPECT_FALSE(values.Item(i).HasValue) << i;
    }
    // MAX after Reset takes the next value even when it is below the earlier maximum.
    values.Item(akMax).AddValue(-9);
    EXPECT_EQ(values.GetResultOf(akMax), -9);
}

TEST(QueryListValue, RegistryOrderNamesAndTheInstalledSeam)
{
    std::vector<int> kinds;
    for (const TValueClass& c : ValueClasses()) kinds.push_back(c.Kind);
    EXPECT_EQ(kinds, (std::vector<int>{0, 2, 1, 3, 4, 5, 6, 8, 7}));
    EXPECT_EQ(FindValueClass(12).Kind, -1);

    App app;
    Install(app);
    auto acc = Seam<api::IAnalysisSeam>().MakeValueAccumulator(akMin);
    acc->Add(4);
    acc->Add(-2);
    EXPECT_EQ(acc->Result(), -2);  // the standard accumulators would have summed
}

}  // namespace
}  // namespace qs::analysis
