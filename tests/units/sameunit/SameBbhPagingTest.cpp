/*
 * Tests for the pager over a same-unit result, which is a list of periods that each hold their
 * units at matching indexes. The tests cover page moves and the flag they return, page-size
 * clamping with the page count, and units removed from every period, after which the pager is
 * revalidated. Results come from Result, which codes each unit "P<period>-<i>", so a code shows
 * which period and index it started at.
 */
#include "units/sameunit/SameBbhPaging.h"

#include <gtest/gtest.h>

#include <string>

namespace qs::units::sameunit {
namespace {

// A result of n units over the periods, the unit at index i coded "P<period>-<i>".
TSameBbqUsers Result(int units, int periods = 2)
{
    // One entry per period, each given the same number of units, so index i names the same match
    // in every period.
    TSameBbqUsers list(static_cast<std::size_t>(periods));
    for (int p = 0; p < periods; ++p)
        for (int i = 0; i < units; ++i) {
            TUser user;
            user.Code = "P" + std::to_string(p) + "-" + std::to_string(i);
            list[static_cast<std::size_t>(p)].Users.push_back(user);
        }
    return list;
}

TEST(SameBbhPagerTest, MovesFollowTheirRulesAndReportWhetherTheFirstUnitChanged)
{
    enum Move { kFirst, kNext, kPrior, kLast };
    struct Case {
        const char* what;
        int units, size, from;
        Move move;
        int first;
        bool changed;
    } cases[] = {
        {"last page of 250 by 100", 250, 100, 0, kLast, 150, true},
        {"next from the start", 250, 100, 0, kNext, 100, true},
        {"next past the last unit stays", 250, 100, 200, kNext, 200, false},
        {"prior below 0 becomes 0", 250, 100, 50, kPrior, 0, true},
        {"prior on the first page changes nothing", 250, 100, 0, kPrior, 0, false},
        {"first", 250, 100, 200, kFirst, 0, true},
        {"page size 1: next is the next unit", 250, 1, 7, kNext, 8, true},
        {"page size 1: last is the last unit", 250, 1, 0, kLast, 249, true},
        {"fewer units than a page: last is 0", 30, 100, 0, kLast, 0, false},
        {"an empty list stays at 0", 0, 100, 0, kNext, 0, false},
    };
    // Each case places the pager at from, checks that it landed there, then makes one move. For
    // 250 units by 100, the last page starts at 250 - 100 = 150, not 200, so that page is full.
    // With 30 units, the last page is page 0 and nothing changes.
    for (const Case& c : cases) {
        const TSameBbqUsers list = Result(c.units);
        TSameBbhPager pager(&list);
        pager.SetPageSize(c.size);
        pager.MoveTo(c.from);
        // Guards the case itself: a from value that MoveTo altered would make the expected first
        // unit meaningless.
        ASSERT_EQ(pager.First(), c.from) << c.what;
        bool changed = false;
        switch (c.move) {
        case kFirst: changed = pager.FirstPage(); break;
        case kNext: changed = pager.NextPage(); break;
        case kPrior: changed = pager.PriorPage(); break;
        case kLast: changed = pager.LastPage(); break;
        }
        EXPECT_EQ(pager.First(), c.first) << c.what;
        EXPECT_EQ(changed, c.changed) << c.what;
    }
}

TEST(SameBbhPagerTest, CountsPagesRoundedUpAndClampsThePageSize)
{
    const TSameBbqUsers list = Result(250);
    TSameBbhPager pager(&list);
    // A new pager has page size 100, so 250 units round up to 3 pages.
    EXPECT_EQ(pager.PageSize(), 100);
    EXPECT_EQ(pager.Pages(), 3);
    struct Case {
        int asked, size, pages;
    } cases[] = {{1, 1, 250},   {0, 1, 250},  {999, 999, 1}, {5000, 999, 1},
                 {125, 125, 2}, {-3, 1, 250}, {100, 100, 3}};
    for (const Case& c : cases) {
        // Resetting to 100 first makes SetPageSize report a change exactly when the clamped size
        // differs from 100, so the {100, 100, 3} case expects false.
        pager.SetPageSize(100);
        EXPECT_EQ(pager.SetPageSize(c.asked), c.size != 100) << c.asked;
        EXPECT_EQ(pager.PageSize(), c.size) << c.asked;
        EXPECT_EQ(pager.Pages(), c.pages) << c.asked;
    }
    pager.SetPageSize(100);
    pager.LastPage();
    // After LastPage, the page holds indexes 150 through 249, which is 100 rows.
    const std::vector<std::size_t> rows = pager.PageUnits();
    ASSERT_EQ(rows.size(), 100u);
    EXPECT_EQ(rows.front(), 150u);
    EXPECT_EQ(rows.back(), 249u);
}

TEST(SameBbhPagerTest, RemovedUnitsLeaveEveryPeriodAndAnEmptiedLastPageFallsBackAPage)
{
    TSameBbqUsers list = Result(250, 3);
    TSameBbhPager pager(&list);
    // From 200 the page holds the last 50 units, 200 to 249.
    pager.MoveTo(200);
    std::vector<std::size_t> lastPage = pager.PageUnits();
    ASSERT_EQ(lastPage.size(), 50u);
    lastPage.push_back(lastPage.front());  // a repeat is ignored
    RemoveResultUnits(list, lastPage);
    for (const TBbqUsers& period : list) EXPECT_EQ(period.Users.size(), 200u);
    // With 200 units left, first = 200 now points past the end, so Revalidate moves it back a page
    // to 100 and reports the change.
    EXPECT_TRUE(pager.Revalidate());
    EXPECT_EQ(pager.First(), 100);

    // Units after removed ones move up, in every period alike.
    RemoveResultUnits(list, {5, 0});
    for (std::size_t p = 0; p < list.size(); ++p) {
        const std::string prefix = "P" + std::to_string(p) + "-";
        EXPECT_EQ(list[p].Users[0].Code, prefix + "1");
        EXPECT_EQ(list[p].Users[4].Code, prefix + "6");
        EXPECT_EQ(list[p].Users.size(), 198u);
    }
}

}  // namespace
}  // namespace qs::units::sameunit
