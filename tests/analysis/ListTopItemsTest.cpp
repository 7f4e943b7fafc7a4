/*
 * Tests the top-N list used by analysis, which stores items as key lists with a record number.
 * Insert keeps the items sorted ascending as they arrive. Trim then drops the rows beyond Limit on
 * the chosen side, keeping every row tied with the boundary value. The random test checks
 * insertion order against std::sort and checks Trim against a bound taken from the sorted input.
 * Key comparison runs key by key, comparing numbers numerically and texts with case.
 */
#include "analysis/ListTopItems.h"

#include <algorithm>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace qs::analysis {
namespace {

// Builds a single key; the true flag marks it as a number, so Value is compared rather than the
// empty text.
TKeys Num(double v) { return {TKey{"", v, true, nullptr}}; }

// Reads the first key's value of each item in list order, so the tests see the order that Insert
// and Trim left.
std::vector<double> Values(const TListObjCalcItems& items)
{
    std::vector<double> out;
    for (std::size_t i = 0; i < items.Count(); ++i) out.push_back(items.Item(i).Keys[0].Value);
    return out;
}

TEST(ListTopItems, TrimKeepsTiesAtTheBoundary)
{
    struct Case {
        std::vector<double> input;
        int limit;
        bool ascending;
        std::vector<double> kept;
    };
    // First case traced: descending with limit 3, the three largest are 9, 7 and 7, so the
    // boundary is 7. The third 7 ties it, so four rows stay, listed in ascending order.
    const std::vector<Case> cases{
        {{9, 7, 7, 7, 5}, 3, false, {7, 7, 7, 9}},  // top 3 descending keeps four rows
        {{9, 7, 7, 7, 5}, 1, false, {9}},          {{9, 7, 7, 7, 5}, 2, true, {5, 7, 7, 7}},
        {{1, 2, 2, 3}, 2, true, {1, 2, 2}},        {{1, 2, 3}, 5, true, {1, 2, 3}},
        {{3, 1, 2}, 0, true, {1, 2, 3}},  // no limit: nothing removed
        {{3, 1, 2}, -1, false, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        TListObjCalcItems items;
        items.Limit = c.limit;
        items.Ascending = c.ascending;
        for (std::size_t i = 0; i < c.input.size(); ++i)
            items.Insert(Num(c.input[i]), static_cast<int>(i) + 1);
        items.Trim();
        EXPECT_EQ(Values(items), c.kept) << "limit " << c.limit << (c.ascending ? " asc" : " desc");
    }
}

TEST(ListTopItems, RandomInputMatchesASortAndOrderedInputCostsOneComparison)
{
    std::mt19937 rng(46);
    for (int round = 0; round < 50; ++round) {
        std::vector<double> input(200);
        // Taking 200 values modulo 40 guarantees many ties, so the boundary rule is exercised in
        // every round.
        for (double& v : input) v = static_cast<double>(rng() % 40);
        TListObjCalcItems items;
        items.Limit = 1 + static_cast<int>(rng() % 30);
        items.Ascending = round % 2 == 0;
        for (std::size_t i = 0; i < input.size(); ++i) items.Insert(Num(input[i]), static_cast<int>(i));
        std::vector<double> sorted = input;
        std::sort(sorted.begin(), sorted.end());
        // Before Trim the list holds every insert in ascending order, whatever Ascending says.
        ASSERT_EQ(Values(items), sorted);
        items.Trim();
        // Every value on the right side of the Limit-th one stays.
        std::vector<double> expected;
        if (items.Ascending) {
            // Ascending keeps the smallest values, and the bound is the Limit-th smallest. For
            // example, Limit 3 over {1,2,2,2,5} gives bound 2 and keeps four rows.
            const double bound = sorted[static_cast<std::size_t>(items.Limit - 1)];
            for (double v : sorted)
                if (v <= bound) expected.push_back(v);
        } else {
            // Descending keeps the largest values, and the bound is the Limit-th value counted
            // from the end.
            const double bound = sorted[sorted.size() - static_cast<std::size_t>(items.Limit)];
            for (double v : sorted)
                if (v >= bound) expected.push_back(v);
        }
        EXPECT_EQ(Values(items), expected) << "round " << round;
    }

    for (bool ascendingInput : {true, false}) {
        TListObjCalcItems items;
        for (int i = 0; i < 1000; ++i) items.Insert(Num(ascendingInput ? i : -i), i);
        // For increasing keys, each insert after the first costs one comparison, which gives 999
        // for 1000 inserts.
        EXPECT_EQ(items.Comparisons, ascendingInput ? 999 : 999 * 2);  // descending input: last, then first
    }
}

TEST(ListTopItems, KeysCompareInOrderNumbersAndTexts)
{
    const TKeys a{{"北京", 0, false, nullptr}, {"", 5, true, nullptr}};
    const TKeys b{{"北京", 0, false, nullptr}, {"", 10, true, nullptr}};
    const TKeys c{{"上海", 0, false, nullptr}, {"", 1, true, nullptr}};
    EXPECT_LT(CompareKeys(a, b), 0);  // equal first keys: the second decides, as numbers
    EXPECT_LT(CompareKeys(a, c), 0);  // 北 (B1B1) before 上 (C9CF) in GBK order
    EXPECT_EQ(CompareKeys(a, a), 0);
    // Texts compare with case: "B" before "a".
    EXPECT_LT(CompareKeys({{"B", 0, false, nullptr}}, {{"a", 0, false, nullptr}}), 0);

    // Sorted ascending, the three items are a (3), b (1), c (2). Reverse makes them c, b, a, so
    // item 0 has RecNo 2 and item 2 has RecNo 3.
    TListObjCalcItems items;
    items.Insert(b, 1);
    items.Insert(c, 2);
    items.Insert(a, 3);
    items.Reverse();
    EXPECT_EQ(items.Item(0).RecNo, 2);
    EXPECT_EQ(items.Item(2).RecNo, 3);
}

}  // namespace
}  // namespace qs::analysis
