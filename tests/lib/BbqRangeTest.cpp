/*
 * Checks the period-code functions against tables of expected results: ListBbqsOfRange for the
 * periods of a range up to a given code, KindPairAllowed with ListSubBbqs for breaking one period
 * into finer ones, ParentBbq and TryParentBbq for the coarser period that holds a code, and
 * ConvertBbq between kinds. Codes are eight characters, padded with '-' where a kind uses fewer. A
 * list is therefore compared only by its first code, its last code and its length, through
 * ListShape. One test walks every day of fourteen months to check that ParentBbq and ListSubBbqs
 * agree with each other. Failure messages name the code, kinds and range so a bad table row can be
 * found.
 */
#include "lib/BbqRange.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lib/RpBbq.h"
#include "lib/Texts.h"
#include "platform/base/Error.h"

using namespace qs::lib;

namespace {

using Codes = std::vector<std::string>;

// first, last and count describe a list compactly; an empty first means an empty list.
struct ListShape {
    std::string first, last;
    std::size_t count;
};

// Reduces a list to its two ends and its length, since the tables state only these. A list with a
// wrong middle entry but the right ends and count still passes here; the validity and order checks
// in the loop cover part of that gap.
ListShape Shape(const Codes& codes)
{
    if (codes.empty()) return {"", "", 0};
    return {codes.front(), codes.back(), codes.size()};
}

// Needed by EXPECT_EQ on shapes; all three parts must match.
bool operator==(const ListShape& a, const ListShape& b)
{
    return a.first == b.first && a.last == b.last && a.count == b.count;
}

// Lets gtest print a shape in a failure message, e.g. [202401-- .. 202403--] x3.
std::ostream& operator<<(std::ostream& os, const ListShape& s)
{
    return os << "[" << s.first << " .. " << s.last << "] x" << s.count;
}

}  // namespace

// Each row gives a kind, a code of that kind, a range constant, whether the range applies to the
// kind at all (the return value), and the periods expected from the start of the range up to and
// including the code. Rows where exists is true but the shape is empty are ranges that apply but
// have not begun by the code, e.g. the second half-year asked for at June.
TEST(BbqRange, ListsOfRanges)
{
    struct Case {
        int kind;
        const char* code;
        int range;
        bool exists;
        ListShape shape;
    } cases[] = {
        {bkYear, "2024----", brThisYear, true, {"2024----", "2024----", 1}},
        {bkYear, "2024----", brPrevious, true, {"2023----", "2023----", 1}},
        {bkYear, "2024----", brThisMonth, false, {"", "", 0}},
        {bkMonth, "202403--", brThisYear, true, {"202401--", "202403--", 3}},
        {bkMonth, "202305--", brThisQuarter, true, {"202304--", "202306--", 3}},
        {bkMonth, "202402--", brPrevQuarter, true, {"202310--", "202312--", 3}},
        {bkMonth, "202408--", brFirstHalfYear, true, {"202401--", "202406--", 6}},
        {bkMonth, "202404--", brFirstHalfYear, true, {"202401--", "202404--", 4}},
        {bkMonth, "202408--", brSecondHalfYear, true, {"202407--", "202408--", 2}},
        {bkMonth, "202406--", brSecondHalfYear, true, {"", "", 0}},
        {bkMonth, "202406--", brFirstHalfMonth, false, {"", "", 0}},
        {bkQuarter, "202403--", brThisYear, true, {"202401--", "202403--", 3}},
        {bkQuarter, "202403--", brFirstHalfYear, true, {"202401--", "202402--", 2}},
        {bkQuarter, "202401--", brSecondHalfYear, false, {"", "", 0}},
        {bkQuarter, "202402--", brSecondHalfYear, false, {"", "", 0}},
        {bkQuarter, "202404--", brSecondHalfYear, true, {"202403--", "202404--", 2}},
        {bkQuarter, "202401--", brPrevQuarter, true, {"202304--", "202304--", 1}},
        {bkQuarter, "202401--", brThisMonth, false, {"", "", 0}},
        {bkHalfYear, "202402--", brThisYear, true, {"202401--", "202402--", 2}},
        {bkHalfYear, "202402--", brFirstHalfYear, true, {"202401--", "202401--", 1}},
        {bkHalfYear, "202402--", brSecondHalfYear, true, {"202402--", "202402--", 1}},
        {bkHalfYear, "202401--", brSecondHalfYear, true, {"", "", 0}},
        {bkHalfYear, "202401--", brThisQuarter, false, {"", "", 0}},
        {bkHalfMonth, "20240502", brThisYear, true, {"20240101", "20240502", 10}},
        {bkHalfMonth, "20240502", brThisMonth, true, {"20240501", "20240502", 2}},
        {bkHalfMonth, "20240502", brThisQuarter, true, {"20240401", "20240502", 4}},
        {bkHalfMonth, "20240101", brPrevQuarter, true, {"20231001", "20231202", 6}},
        {bkHalfMonth, "20240801", brFirstHalfYear, true, {"20240101", "20240602", 12}},
        {bkHalfMonth, "20240801", brSecondHalfYear, true, {"20240701", "20240801", 3}},
        {bkHalfMonth, "20240502", brFirstHalfMonth, true, {"20240501", "20240501", 1}},
        {bkHalfMonth, "20240502", brSecondHalfMonth, true, {"20240502", "20240502", 1}},
        {bkHalfMonth, "20240501", brSecondHalfMonth, true, {"", "", 0}},
        {bkTenDays, "20240702", brSecondHalfYear, true, {"20240701", "20240702", 2}},
        {bkTenDays, "20240502", brThisQuarter, true, {"20240401", "20240502", 5}},
        {bkTenDays, "20240103", brPrevQuarter, true, {"20231001", "20231203", 9}},
        {bkTenDays, "20240702", brFirstHalfMonth, false, {"", "", 0}},
        {bkFiveDays, "20240205", brFirstHalfMonth, true, {"20240201", "20240203", 3}},
        {bkFiveDays, "20240205", brSecondHalfMonth, true, {"20240204", "20240205", 2}},
        {bkFiveDays, "20240203", brSecondHalfMonth, true, {"", "", 0}},
        {bkFiveDays, "20240201", brThisQuarter, true, {"20240101", "20240201", 7}},
        {bkFiveDays, "20240801", brFirstHalfYear, true, {"20240101", "20240606", 36}},
        // Weeks in lists: five a month, four in a month of 28 days (February 2015); February 2024 has 29.
        {bkWeek, "20240502", brPrevQuarter, true, {"20240101", "20240305", 15}},
        {bkWeek, "20150502", brPrevQuarter, true, {"20150101", "20150305", 14}},
        {bkWeek, "20240203", brPrevQuarter, true, {"20231001", "20231205", 15}},
        {bkWeek, "20240302", brThisYear, true, {"20240101", "20240302", 12}},
        {bkWeek, "20240502", brThisQuarter, true, {"20240401", "20240502", 7}},
        {bkWeek, "20240802", brFirstHalfYear, true, {"20240101", "20240605", 30}},
        {bkWeek, "20240502", brFirstHalfYear, true, {"20240101", "20240502", 22}},
        {bkWeek, "20240802", brSecondHalfYear, true, {"20240701", "20240802", 7}},
        {bkWeek, "20240505", brFirstHalfMonth, true, {"20240501", "20240503", 3}},
        {bkWeek, "20240505", brSecondHalfMonth, true, {"20240503", "20240505", 3}},
        {bkWeek, "20240502", brSecondHalfMonth, true, {"", "", 0}},
        {bkDay, "20240320", brFirstHalfMonth, true, {"20240301", "20240315", 15}},
        {bkDay, "20240320", brSecondHalfMonth, true, {"20240316", "20240320", 5}},
        {bkDay, "20240310", brSecondHalfMonth, true, {"", "", 0}},
        {bkDay, "20240703", brSecondHalfYear, true, {"20240701", "20240703", 3}},
        {bkDay, "20240305", brThisYear, true, {"20240101", "20240305", 65}},
        {bkDay, "20240515", brThisQuarter, true, {"20240401", "20240515", 45}},
        {bkDay, "20240215", brPrevQuarter, true, {"20231001", "20231231", 92}},
        {bkDay, "20240815", brFirstHalfYear, true, {"20240101", "20240630", 182}},
        {bkDay, "20240301", brPrevious, true, {"20240229", "20240229", 1}},
        {bkNumbered, "00000005", brPrevious, true, {"00000004", "00000004", 1}},
        {bkNumbered, "00000005", brThisYear, false, {"", "", 0}},
        {bkYearWeek, "202405--", brPrevious, false, {"", "", 0}},
        {bkMonth, "202405--", brThisTenDays, false, {"", "", 0}},
        {bkDay, "20240505", brThisTenDays, false, {"", "", 0}},
    };
    // Traced rows: day 20240305 in this year is 31 + 29 + 5 = 65 days from 20240101. Half-month
    // 20240502 in this year is four months of two halves plus two = 10. Five-days 20240801 in the
    // first half-year is six months of six = 36, ending at 20240606. The previous of day 20240301
    // is 20240229 because 2024 is a leap year.
    for (const Case& c : cases) {
        // Seeded with one entry so the test can see that the function appends to the list rather
        // than clearing it.
        Codes list{"kept"};
        EXPECT_EQ(ListBbqsOfRange(c.kind, c.code, c.range, list), c.exists) << c.code << " range " << c.range;
        // ASSERT rather than EXPECT: if the seed was dropped, front() and erase below would run on
        // an empty vector.
        ASSERT_FALSE(list.empty());
        EXPECT_EQ(list.front(), "kept");
        // Drops the seed so only what the call appended is measured.
        list.erase(list.begin());
        EXPECT_EQ(Shape(list), c.shape) << c.code << " kind " << c.kind << " range " << c.range;
        // Every appended code must itself be a valid code of the row's kind.
        for (const std::string& code : list) EXPECT_TRUE(IsValidBbq(code, c.kind)) << code;
        // Codes are fixed-width digits with the same padding, so string order matches time order
        // and ascending order can be checked with is_sorted.
        EXPECT_TRUE(std::is_sorted(list.begin(), list.end())) << c.code << " range " << c.range;
    }
    Codes list;
    // An unparsable code throws qs::Exception, even for a range that applies to its kind, instead
    // of returning false.
    EXPECT_THROW(ListBbqsOfRange(bkMonth, "2024ab--", brThisYear, list), qs::Exception);
}

// Rows give a coarse kind, a fine kind, a coarse code, whether the pair is allowed, and the fine
// periods the code splits into. Traced: February 2024 splits into 29 days and February 2023 into
// 28. Ten-days 03 of February 2024 runs from the 21st to the 29th, 9 days, and five-days 06 runs
// from the 26th to the 29th, 4 days. Half-year 02 splits into quarters 03 and 04. Year-week to
// year-week is allowed yet yields an empty list.
TEST(BbqRange, Breakdowns)
{
    struct Case {
        int coarse, fine;
        const char* code;
        bool allowed;
        ListShape shape;
    } cases[] = {
        {bkYear, bkMonth, "2024----", true, {"202401--", "202412--", 12}},
        {bkYear, bkQuarter, "2024----", true, {"202401--", "202404--", 4}},
        {bkYear, bkHalfYear, "2024----", true, {"202401--", "202402--", 2}},
        {bkMonth, bkHalfMonth, "202403--", true, {"20240301", "20240302", 2}},
        {bkMonth, bkTenDays, "202403--", true, {"20240301", "20240303", 3}},
        {bkMonth, bkWeek, "202403--", true, {"20240301", "20240305", 5}},
        {bkMonth, bkWeek, "202402--", true, {"20240201", "20240204", 4}},
        {bkMonth, bkDay, "202402--", true, {"20240201", "20240229", 29}},
        {bkMonth, bkDay, "202302--", true, {"20230201", "20230228", 28}},
        {bkQuarter, bkMonth, "202402--", true, {"202404--", "202406--", 3}},
        {bkHalfYear, bkMonth, "202402--", true, {"202407--", "202412--", 6}},
        {bkHalfYear, bkQuarter, "202401--", true, {"202401--", "202402--", 2}},
        {bkHalfYear, bkQuarter, "202402--", true, {"202403--", "202404--", 2}},
        {bkHalfMonth, bkDay, "20240201", true, {"20240201", "20240215", 15}},
        {bkHalfMonth, bkDay, "20240202", true, {"20240216", "20240229", 14}},
        {bkTenDays, bkDay, "20240202", true, {"20240211", "20240220", 10}},
        {bkTenDays, bkDay, "20240203", true, {"20240221", "20240229", 9}},
        {bkTenDays, bkFiveDays, "20240202", true, {"20240203", "20240204", 2}},
        // Week into days by the calendar week of the month: October 2024 begins on a Tuesday.
        {bkWeek, bkDay, "20241001", true, {"20241001", "20241012", 12}},
        {bkWeek, bkDay, "20241002", true, {"20241013", "20241019", 7}},
        {bkWeek, bkDay, "20241004", true, {"20241027", "20241031", 5}},
        {bkFiveDays, bkDay, "20240206", true, {"20240226", "20240229", 4}},
        {bkFiveDays, bkDay, "20240202", true, {"20240206", "20240210", 5}},
        {bkYearWeek, bkYearWeek, "202405--", true, {"", "", 0}},
        {bkMonth, bkYear, "202405--", false, {"", "", 0}},
        {bkDay, bkDay, "20240505", false, {"", "", 0}},
    };
    for (const Case& c : cases) {
        Codes list;
        // KindPairAllowed and ListSubBbqs must agree: the list call returns the same flag the pair
        // check gives.
        EXPECT_EQ(KindPairAllowed(c.coarse, c.fine), c.allowed) << c.coarse << " -> " << c.fine;
        EXPECT_EQ(ListSubBbqs(c.coarse, c.fine, c.code, list), c.allowed) << c.coarse << " -> " << c.fine;
        // The list starts empty here, so a refused pair must leave it empty too.
        EXPECT_EQ(Shape(list), c.shape) << c.code << " " << c.coarse << " -> " << c.fine;
    }
    // Passing 11 or -1 as a kind gives false, in either position.
    EXPECT_FALSE(KindPairAllowed(11, bkMonth));
    EXPECT_FALSE(KindPairAllowed(bkYear, 11));
    EXPECT_FALSE(KindPairAllowed(-1, bkMonth));
}

// Rows map a fine code to the coarse period that holds it. The week rows count by calendar week of
// the month: 10 March 2024 is in week 02, 12 October 2024 in week 01 and 31 March 2024 in week 05.
// Ten-days 03 takes the 21st to month end (20240331 gives 03), five-days 06 takes the 26th to
// month end, and five-days 04 (the 16th to 20th) lies in ten-days 02.
TEST(BbqRange, ParentPeriods)
{
    struct Case {
        int fine, coarse;
        const char* code;
        const char* parent;
    } cases[] = {
        {bkMonth, bkQuarter, "202405--", "202402--"},    {bkMonth, bkHalfYear, "202406--", "202401--"},
        {bkMonth, bkYear, "202406--", "2024----"},       {bkQuarter, bkHalfYear, "202403--", "202402--"},
        {bkQuarter, bkHalfYear, "202402--", "202401--"}, {bkHalfYear, bkYear, "202402--", "2024----"},
        {bkHalfMonth, bkMonth, "20240502", "202405--"},  {bkWeek, bkHalfYear, "20240705", "202402--"},
        {bkDay, bkYear, "20240310", "2024----"},         {bkDay, bkHalfYear, "20240701", "202402--"},
        {bkDay, bkMonth, "20240310", "202403--"},        {bkDay, bkWeek, "20240310", "20240302"},
        {bkDay, bkWeek, "20241012", "20241001"},         {bkDay, bkWeek, "20240331", "20240305"},
        {bkDay, bkTenDays, "20240310", "20240301"},      {bkDay, bkTenDays, "20240311", "20240302"},
        {bkDay, bkTenDays, "20240331", "20240303"},      {bkDay, bkFiveDays, "20240305", "20240301"},
        {bkDay, bkFiveDays, "20240306", "20240302"},     {bkDay, bkFiveDays, "20240326", "20240306"},
        {bkDay, bkFiveDays, "20240331", "20240306"},     {bkFiveDays, bkTenDays, "20240202", "20240201"},
        {bkFiveDays, bkTenDays, "20240204", "20240202"}, {bkFiveDays, bkTenDays, "20240206", "20240203"},
    };
    for (const Case& c : cases) {
        // ParentBbq returns the code; TryParentBbq must give the same code through its out
        // parameter and report true.
        EXPECT_EQ(ParentBbq(c.fine, c.coarse, c.code), c.parent)
            << c.code << " " << c.fine << " -> " << c.coarse;
        std::string parent;
        EXPECT_TRUE(TryParentBbq(c.fine, c.coarse, c.code, parent));
        EXPECT_EQ(parent, c.parent);
    }

    // No period of the coarser kind holds these: a clear error, not an empty code that fails later.
    struct Refused {
        int fine, coarse;
        const char* code;
    } refused[] = {{bkDay, bkHalfMonth, "20240310"},
                   {bkDay, bkQuarter, "20240310"},
                   {bkYearWeek, bkYearWeek, "202405--"},
                   {bkWeek, bkDay, "20240302"}};
    for (const Refused& r : refused) {
        // Sentinel value: a refused pair must leave the out parameter as it was.
        std::string parent = "untouched";
        EXPECT_FALSE(TryParentBbq(r.fine, r.coarse, r.code, parent));
        EXPECT_EQ(parent, "untouched");
        try {
            ParentBbq(r.fine, r.coarse, r.code);
            // Reached only if ParentBbq returned normally for a refused pair.
            ADD_FAILURE() << r.code << " " << r.fine << " -> " << r.coarse;
        } catch (const qs::Exception& e) {
            // The message is exactly the incompatible-kinds text, with nothing appended.
            EXPECT_EQ(e.Message(), texts::kBbqIncompatible);
        }
    }
    // An invalid code of an allowed pair names the code, in the program's own words.
    try {
        // Month 13 fails validation, although month to quarter is an allowed pair.
        ParentBbq(bkMonth, bkQuarter, "202413--");
        ADD_FAILURE();
    } catch (const qs::Exception& e) {
        // For an invalid code the message is the invalid-code text with the code appended.
        EXPECT_EQ(e.Message(), std::string(texts::kBbqInvalid) + "202413--");
    }
}

// Every day lies in the breakdown of each coarser period that holds it.
TEST(BbqRange, BreakdownHoldsTheDay)
{
    // Runs from 1 December 2023 to 31 January 2025, one day per step. This crosses both year ends,
    // 29 February 2024 and months of 28 to 31 days.
    for (TDateTime date = EncodeDate(2023, 12, 1); date <= EncodeDate(2025, 1, 31); date += 1) {
        int y = 0, m = 0, d = 0;
        DecodeDate(date, y, m, d);
        std::string day;
        // Builds the day code, e.g. 2024, 3, 5 gives 20240305.
        ASSERT_TRUE(EncodeBbq(day, bkDay, y, m, d));
        for (int coarse : {bkMonth, bkTenDays, bkWeek, bkFiveDays}) {
            Codes days;
            // Finds the coarse period holding the day with ParentBbq, then lists that period's
            // days with ListSubBbqs. A mismatch between the two functions shows up as a missing
            // day.
            ASSERT_TRUE(ListSubBbqs(coarse, bkDay, ParentBbq(bkDay, coarse, day), days));
            // Exactly one: zero means the parent is wrong or the breakdown misses the day, and two
            // means the breakdown repeats it.
            EXPECT_EQ(std::count(days.begin(), days.end(), day), 1) << day << " in kind " << coarse;
        }
    }
}

// Rows convert a code from one kind to another. Going coarser gives the holding period (month 05
// to quarter 02). Going finer gives the first sub-period (quarter 02 to month 04, half-year 02 to
// month 07, month 02 to day 20240201). The same kind gives the code back.
TEST(BbqRange, Conversions)
{
    struct Case {
        int from, to;
        const char* code;
        const char* result;
    } cases[] = {
        {bkDay, bkTenDays, "20240331", "20240303"},
        {bkDay, bkWeek, "20240331", "20240305"},
        {bkQuarter, bkQuarter, "202401--", "202401--"},
        {bkMonth, bkQuarter, "202405--", "202402--"},
        {bkQuarter, bkMonth, "202402--", "202404--"},
        {bkHalfYear, bkMonth, "202402--", "202407--"},
        {bkYear, bkMonth, "2024----", "202401--"},
        {bkMonth, bkYear, "202405--", "2024----"},
        {bkHalfYear, bkQuarter, "202402--", "202401--"},
        {bkQuarter, bkHalfYear, "202403--", "202402--"},
        {bkMonth, bkHalfYear, "202407--", "202402--"},
        {bkTenDays, bkHalfMonth, "20240303", "20240302"},
        {bkTenDays, bkHalfMonth, "20240302", "20240301"},
        {bkDay, bkHalfMonth, "20240316", "20240302"},
        {bkHalfMonth, bkTenDays, "20240302", "20240303"},
        {bkDay, bkTenDays, "20240315", "20240302"},
        {bkHalfMonth, bkDay, "20240302", "20240302"},
        {bkDay, bkNumbered, "20240315", "------15"},
        {bkYear, bkFiveDays, "2024----", "20241201"},
        {bkDay, bkFiveDays, "20240326", "20240306"},
        {bkDay, bkFiveDays, "20240331", "20240306"},
        {bkMonth, bkDay, "202402--", "20240201"},
        // No conversion: an invalid code, or a period that cannot be built, stays as it is.
        {bkMonth, bkQuarter, "202413--", "202413--"},
        {bkYearWeek, bkMonth, "202453--", "202453--"},
    };
    for (const Case& c : cases) {
        // Pre-filled so the test shows that every call writes result, including the no-conversion
        // rows, where result receives the input code.
        std::string result = "stale";
        ConvertBbq(c.from, c.to, c.code, result);
        EXPECT_EQ(result, c.result) << c.code << " " << c.from << " -> " << c.to;
    }
    std::string result;
    // Day to year-week throws qs::Exception, unlike the rows above that leave the code unchanged.
    EXPECT_THROW(ConvertBbq(bkDay, bkYearWeek, "20240315", result), qs::Exception);
}
