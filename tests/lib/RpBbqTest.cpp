/*
 * Tests the period-code helpers: calendar functions on TDateTime day numbers, and eight-character
 * codes made of a four-character year, a two-character period and a two-character sub-period, with
 * unused parts filled with '-'. For each kind, tables of cases run through validation, encoding,
 * decoding, shifting, captions and the default code for a moment, and the failure messages name
 * the code, kind and delta. A walking test steps through 2019 to 2025 one period at a time. It
 * checks that each year holds the expected number of periods and that every step can be undone.
 */
#include "lib/RpBbq.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qs::lib;

namespace {

// Day gives midnight of a date. At adds the hour and minute as a fraction of the 1440 minutes in a
// day, so 12:00 adds 0.5.
TDateTime Day(int y, int m, int d) { return EncodeDate(y, m, d); }
TDateTime At(int y, int m, int d, int hour, int minute)
{
    return EncodeDate(y, m, d) + (hour * 60 + minute) / 1440.0;
}

// An empty expected string means the shift is refused.
struct ShiftCase {
    const char* code;
    int kind, delta;
    const char* expected;
};

}  // namespace

TEST(BbqCalendar, DatesAndWeekdays)
{
    // Day numbers count 30 December 1899 as 0, so 1 January 1900 is 2.
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
    EXPECT_EQ(EncodeDate(2024, 3, 5), 45356.0);
    // DayOfWeek numbers Sunday as 1 through Saturday as 7.
    EXPECT_EQ(DayOfWeek(Day(1899, 12, 30)), 7);  // a Saturday
    EXPECT_EQ(DayOfWeek(Day(2024, 3, 31)), 1);   // a Sunday
    EXPECT_EQ(DayOfWeek(Day(1, 1, 1)), 2);       // a Monday in the proleptic calendar
    int y = 0, m = 0, d = 0;
    // The 0.99 fraction of a day does not move the decoded date.
    DecodeDate(Day(2000, 2, 29) + 0.99, y, m, d);
    EXPECT_EQ((std::vector<int>{y, m, d}), (std::vector<int>{2000, 2, 29}));
    DecodeDate(Day(1, 1, 1), y, m, d);
    EXPECT_EQ((std::vector<int>{y, m, d}), (std::vector<int>{1, 1, 1}));

    // DaysInMonthOf follows the leap-year rule, so 1900 gives 28 and 2000 gives 29. It gives 0 for
    // year 0 or 10000 and for month 0 or 13.
    struct Case {
        int year, month, days;
    } cases[] = {{2024, 2, 29},  {2023, 2, 28}, {1900, 2, 28}, {2000, 2, 29}, {2024, 4, 30},
                 {2024, 12, 31}, {0, 1, 0},     {10000, 1, 0}, {2024, 0, 0},  {2024, 13, 0}};
    for (const Case& c : cases) EXPECT_EQ(DaysInMonthOf(c.year, c.month), c.days) << c.year << "-" << c.month;

    // The -1 shows that TryMakeDate leaves date untouched whenever it refuses.
    TDateTime date = -1;
    EXPECT_FALSE(TryMakeDate(2023, 2, 29, date));
    EXPECT_FALSE(TryMakeDate(2024, 4, 31, date));
    EXPECT_FALSE(TryMakeDate(0, 1, 1, date));
    EXPECT_FALSE(TryMakeDate(2024, 1, 0, date));
    EXPECT_EQ(date, -1);
    EXPECT_TRUE(TryMakeDate(2024, 2, 29, date));
    EXPECT_EQ(date, Day(2024, 3, 1) - 1);
}

// Week numbering 1: a week runs from Sunday to Saturday, but a Sunday only opens a new week when a Monday
// of the month lies before the Monday after it.
TEST(BbqCalendar, WeekOfMonthTable)
{
    struct Case {
        int y, m, d, week;
    } cases[] = {
        // March 2024 begins on a Friday: week 1 runs to Saturday the 9th, Sunday the 31st opens week 5.
        {2024, 3, 1, 1},
        {2024, 3, 3, 1},
        {2024, 3, 9, 1},
        {2024, 3, 10, 2},
        {2024, 3, 16, 2},
        {2024, 3, 17, 3},
        {2024, 3, 24, 4},
        {2024, 3, 30, 4},
        {2024, 3, 31, 5},
        // October 2024, 31 days beginning on a Tuesday: weeks 1-12, 13-19, 20-26, 27-31.
        {2024, 10, 1, 1},
        {2024, 10, 12, 1},
        {2024, 10, 13, 2},
        {2024, 10, 19, 2},
        {2024, 10, 20, 3},
        {2024, 10, 26, 3},
        {2024, 10, 27, 4},
        {2024, 10, 31, 4},
        // January 2024 begins on a Monday; February 2024 (leap) on a Thursday; December 2023 ends on a Sunday.
        {2024, 1, 1, 1},
        {2024, 1, 6, 1},
        {2024, 1, 7, 2},
        {2024, 1, 8, 2},
        {2024, 1, 31, 5},
        {2024, 2, 29, 4},
        {2023, 12, 31, 5},
        // February 2015: 28 days from a Sunday.
        {2015, 2, 1, 1},
        {2015, 2, 28, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WeekOfMonth(Day(c.y, c.m, c.d)), c.week) << c.y << "-" << c.m << "-" << c.d;
}

// In every month of 1999 to 2030, the week starts at 1, rises by exactly one and only on a Sunday,
// and ends at 4 or 5.
TEST(BbqCalendar, WeekOfMonthGrowsOnlyOnSundays)
{
    for (int year = 1999; year <= 2030; ++year) {
        for (int month = 1; month <= 12; ++month) {
            int previous = 1;
            EXPECT_EQ(WeekOfMonth(Day(year, month, 1)), 1);
            for (int day = 2; day <= DaysInMonthOf(year, month); ++day) {
                const TDateTime date = Day(year, month, day);
                const int week = WeekOfMonth(date);
                if (week != previous) {
                    EXPECT_EQ(week, previous + 1) << year << "-" << month << "-" << day;
                    EXPECT_EQ(DayOfWeek(date), 1) << year << "-" << month << "-" << day;
                }
                previous = week;
            }
            EXPECT_TRUE(previous == 4 || previous == 5) << year << "-" << month;
        }
    }
}

// The result is -1 for a week number outside the month's weeks.
TEST(BbqCalendar, DaysInWeekOfMonth)
{
    struct Case {
        int y, m, week, days;
    } cases[] = {
        // March 2024: 1st a Friday (6), five weeks, the 31st a Sunday (1).
        {2024, 3, 0, -1},
        {2024, 3, 1, 2},
        {2024, 3, 2, 7},
        {2024, 3, 3, 7},
        {2024, 3, 4, 7},
        {2024, 3, 5, 1},
        {2024, 3, 6, -1},
        // February 2024: 1st a Thursday (5), four weeks, the 29th a Thursday.
        {2024, 2, 1, 3},
        {2024, 2, 4, 5},
        {2024, 2, 5, -1},
        // Weeks 2 and 3 always have seven days, even of a month that does not exist.
        {2024, 13, 2, 7},
        {2024, 13, 1, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DaysInWeekOfMonth(c.y, c.m, c.week), c.days) << c.y << "-" << c.m << " week " << c.week;
}

// WeekOfYear also reports the day's index within its week, counting from 0. Monday 1 January 2024
// is day 0 of week 1, and Monday 30 December 2024 starts week 53.
TEST(BbqCalendar, WeekOfYear)
{
    struct Case {
        int y, m, d, week, dayInWeek;
    } cases[] = {
        {2024, 1, 1, 1, 0},    {2024, 1, 7, 1, 6},    {2024, 1, 8, 2, 0},    {2024, 12, 29, 52, 6},
        {2024, 12, 30, 53, 0}, {2024, 12, 31, 53, 1}, {2023, 12, 31, 53, 0}, {2023, 12, 30, 52, 6},
    };
    for (const Case& c : cases) {
        int dayInWeek = -1;
        EXPECT_EQ(WeekOfYear(Day(c.y, c.m, c.d), dayInWeek), c.week) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(dayInWeek, c.dayInWeek);
    }
    // WeeksInYear gives 53 for each year tried, leap or not.
    for (int year : {1900, 2000, 2023, 2024, 9999}) EXPECT_EQ(WeeksInYear(year), 53) << year;
}

// ZeroPadLeft pads to the width with leading zeros or cuts the text to its first width characters.
// SplitBbqParts leaves a piece empty when the code is too short.
TEST(BbqCodes, PiecesPaddingAndPatterns)
{
    EXPECT_EQ(ZeroPadLeft("5", 2), "05");
    EXPECT_EQ(ZeroPadLeft("12345", 4), "1234");
    EXPECT_EQ(ZeroPadLeft("", 2), "00");
    std::string y, p, s;
    SplitBbqParts("202403--", y, p, s);
    EXPECT_EQ(y + "|" + p + "|" + s, "2024|03|--");
    SplitBbqParts("20", y, p, s);
    EXPECT_EQ(y + "|" + p + "|" + s, "20||");
    EXPECT_EQ(FormatBbqDate("20240305", "YYYY-MM-DD"), "2024-03-05");
    // Every occurrence of MM in the pattern is replaced, not only the first.
    EXPECT_EQ(FormatBbqDate("20240305", "DD.MM.YYYY MM"), "05.03.2024 03");
    EXPECT_EQ(BbqKindIdent(bkHalfMonth), "Pro_Type_HalfMonth");
    EXPECT_EQ(BbqKindIdent(11), "");
}

// IsValidBbq and IsValidBbqEx are checked side by side on each code. Kind 11, outside the known
// kinds, passes both.
TEST(BbqCodes, Validation)
{
    struct Case {
        const char* code;
        int kind;
        bool valid, validEx;
    } cases[] = {
        {"2024----", bkYear, true, true},
        {"2024---", bkYear, false, false},
        {"2024 ---", bkYear, false, false},
        {"abcd----", bkYear, false, false},
        {"202412--", bkMonth, true, true},
        {"202413--", bkMonth, false, false},
        {"202400--", bkMonth, false, false},
        {"20241201", bkMonth, false, false},
        {"202404--", bkQuarter, true, true},
        {"202405--", bkQuarter, false, false},
        {"202402--", bkHalfYear, true, true},
        {"202403--", bkHalfYear, false, false},
        {"20241202", bkHalfMonth, true, true},
        {"20241203", bkHalfMonth, false, false},
        {"20240103", bkTenDays, true, true},
        {"20240104", bkTenDays, false, false},
        {"20240105", bkWeek, true, true},
        {"20240106", bkWeek, false, false},
        {"20240229", bkDay, true, true},
        {"20230229", bkDay, false, false},
        {"19000229", bkDay, false, false},
        {"20000229", bkDay, true, true},
        {"00000101", bkDay, false, false},
        // 30 February: only the kinds that look at nothing but the length take it.
        {"20240230", bkHalfMonth, false, false},
        {"20240230", bkDay, false, false},
        {"20240230", bkNumbered, true, true},
        {"20240230", bkFiveDays, true, true},
        // Numbered periods: the short form passes the first check only.
        {"00000005", bkNumbered, true, true},
        {"------05", bkNumbered, true, false},
        {"a0000005", bkNumbered, false, false},
        // The integer conversion reads "x000" as hexadecimal, so only the first check refuses this one.
        {"x0000005", bkNumbered, false, true},
        // Five-day periods: the second check takes any eight characters.
        {"2024abcd", bkFiveDays, true, true},
        {"abcdefgh", bkFiveDays, false, true},
        // Weeks of the year: 1 to 53 in every year, only for the second check.
        {"202453--", bkYearWeek, true, true},
        {"202353--", bkYearWeek, true, true},
        {"202454--", bkYearWeek, true, false},
        {"202400--", bkYearWeek, true, false},
        {"20245301", bkYearWeek, true, false},
        {"12345678", 11, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsValidBbq(c.code, c.kind), c.valid) << c.code << " kind " << c.kind;
        EXPECT_EQ(IsValidBbqEx(c.code, c.kind), c.validEx) << c.code << " kind " << c.kind;
    }
}

// A code is written only on success and stays untouched otherwise. The year is padded to four
// digits and cut to its first four, so 987 becomes 0987 and 12345 becomes 1234.
TEST(BbqCodes, Encode)
{
    struct Case {
        int kind, year, period, sub;
        const char* code;  // nullptr: refused
    } cases[] = {
        {bkYear, 2024, 0, 0, "2024----"},      {bkYear, 12345, 0, 0, "1234----"},
        {bkMonth, 2024, 3, 0, "202403--"},     {bkMonth, 2024, 13, 0, nullptr},
        {bkQuarter, 2024, 4, 0, "202404--"},   {bkQuarter, 2024, 5, 0, nullptr},
        {bkHalfYear, 2024, 2, 0, "202402--"},  {bkHalfYear, 2024, 0, 0, nullptr},
        {bkHalfMonth, 2024, 3, 2, "20240302"}, {bkHalfMonth, 2024, 3, 3, nullptr},
        {bkTenDays, 2024, 3, 3, "20240303"},   {bkTenDays, 2024, 3, 4, nullptr},
        {bkWeek, 2024, 3, 5, "20240305"},      {bkWeek, 2024, 3, 6, nullptr},
        {bkDay, 2024, 2, 29, "20240229"},      {bkDay, 2023, 2, 29, nullptr},
        {bkNumbered, 0, 0, 5, "------05"},     {bkNumbered, 0, 0, 100, nullptr},
        {bkFiveDays, 2024, 3, 6, "20240306"},  {bkFiveDays, 2024, 3, 7, nullptr},
        {bkDay, 987, 1, 2, "09870102"},
    };
    for (const Case& c : cases) {
        std::string code = "untouched";
        EXPECT_EQ(EncodeBbq(code, c.kind, c.year, c.period, c.sub), c.code != nullptr) << c.kind;
        EXPECT_EQ(code, c.code ? c.code : "untouched") << c.kind;
    }
    // The week of the year is not built from numbers: the code stays as it was and the answer is true.
    std::string code = "keep";
    EXPECT_TRUE(EncodeBbq(code, bkYearWeek, 2024, 5, 0));
    EXPECT_EQ(code, "keep");
}

// A piece the kind does not use comes back as -1. A refused code leaves all three outputs as they
// were, as the 7s show.
TEST(BbqCodes, Decode)
{
    int y = 0, p = 0, s = 0;
    ASSERT_TRUE(DecodeBbq("202403--", bkMonth, y, p, s));
    EXPECT_EQ((std::vector<int>{y, p, s}), (std::vector<int>{2024, 3, -1}));
    ASSERT_TRUE(DecodeBbq("------05", bkNumbered, y, p, s));
    EXPECT_EQ((std::vector<int>{y, p, s}), (std::vector<int>{-1, -1, 5}));
    ASSERT_TRUE(DecodeBbq("20240229", bkDay, y, p, s));
    EXPECT_EQ((std::vector<int>{y, p, s}), (std::vector<int>{2024, 2, 29}));
    y = p = s = 7;
    EXPECT_FALSE(DecodeBbq("20240230", bkDay, y, p, s));
    EXPECT_EQ((std::vector<int>{y, p, s}), (std::vector<int>{7, 7, 7}));
}

// Months, quarters and other fixed periods roll over the year: 202401 moved back 13 months is
// 202212. Years may reach 0000 but go no lower, and days cannot go before 1 January of year 1.
TEST(BbqShift, OffsetTable)
{
    const ShiftCase cases[] = {
        {"2024----", bkYear, -24, "2000----"},
        {"0001----", bkYear, -1, "0000----"},
        {"0000----", bkYear, -1, ""},
        {"202401--", bkMonth, -1, "202312--"},
        {"202412--", bkMonth, 1, "202501--"},
        {"202401--", bkMonth, -13, "202212--"},
        {"202401--", bkMonth, -14, "202211--"},
        {"202412--", bkMonth, -12, "202312--"},
        {"202403--", bkMonth, 0, "202403--"},
        {"202412--", bkMonth, 25, "202701--"},
        {"202401--", bkQuarter, -1, "202304--"},
        {"202404--", bkQuarter, 1, "202501--"},
        {"202401--", bkQuarter, -5, "202204--"},
        {"202401--", bkHalfYear, -1, "202302--"},
        {"202402--", bkHalfYear, 1, "202501--"},
        {"20240101", bkHalfMonth, -1, "20231202"},
        {"20241202", bkHalfMonth, 1, "20250101"},
        {"20240101", bkHalfMonth, -24, "20230101"},
        {"20240303", bkTenDays, 1, "20240401"},
        {"20240101", bkTenDays, -1, "20231203"},
        {"20241203", bkTenDays, 1, "20250101"},
        {"20240203", bkTenDays, -3, "20240103"},
        {"20240106", bkFiveDays, 1, "20240201"},
        {"20240101", bkFiveDays, -1, "20231206"},
        {"20240101", bkFiveDays, -12, "20231101"},
        {"20240229", bkDay, 1, "20240301"},
        {"20240301", bkDay, -1, "20240229"},
        {"20230301", bkDay, -1, "20230228"},
        {"20231231", bkDay, 1, "20240101"},
        {"20240101", bkDay, -365, "20230101"},
        {"00010101", bkDay, -1, ""},
        // Weeks by the calendar week of the month: February 2024 has 4, March 2024 5, December 2023 5.
        {"20240204", bkWeek, 1, "20240301"},
        {"20240301", bkWeek, -1, "20240204"},
        {"20240304", bkWeek, 1, "20240305"},
        {"20240305", bkWeek, 1, "20240401"},
        {"20240101", bkWeek, -1, "20231205"},
        {"20231205", bkWeek, 1, "20240101"},
        {"20240302", bkWeek, -6, "20240105"},
        {"20240101", bkWeek, 9, "20240301"},
        // A week 5 in a four-week month moves on to the next month instead of counting on to week 6.
        {"20240205", bkWeek, 1, "20240301"},
        // Numbered periods: never below the first; the short form counts "-" as "0".
        {"00000001", bkNumbered, -5, "00000001"},
        {"------05", bkNumbered, 1, "00000006"},
        {"00000009", bkNumbered, 3, "00000012"},
        {"99999999", bkNumbered, 1, "99999999"},
        // The week of the year stays where it is.
        {"202405--", bkYearWeek, 3, "202405--"},
        // Invalid codes.
        {"202413--", bkMonth, 1, ""},
        {"2024", bkYear, 1, ""},
    };
    for (const ShiftCase& c : cases) {
        EXPECT_EQ(OffsetBbq(c.code, c.kind, c.delta), c.expected)
            << c.code << " kind " << c.kind << " by " << c.delta;
        // BbqBack moves backwards by its count, so with the negated delta it must give the same
        // code as OffsetBbq.
        EXPECT_EQ(BbqBack(c.code, c.kind, -c.delta), c.expected)
            << c.code << " kind " << c.kind << " back " << -c.delta;
    }
}

// Walking one period at a time through several years visits every period once, in order, and the step
// back undoes the step forward.
TEST(BbqShift, StepsWalkTheCalendar)
{
    struct Walk {
        int kind;
        int perYear;  // periods in each year (0: by the calendar)
    } walks[] = {{bkMonth, 12},   {bkQuarter, 4},   {bkHalfYear, 2}, {bkHalfMonth, 24},
                 {bkTenDays, 36}, {bkFiveDays, 72}, {bkWeek, 0},     {bkDay, 0}};
    for (const Walk& w : walks) {
        std::string code;
        // Month, quarter and half-year have no sub-period, so it is 0 there. The other kinds start
        // from sub-period 1.
        ASSERT_TRUE(EncodeBbq(code, w.kind, 2019, 1,
                              w.kind == bkMonth || w.kind == bkQuarter || w.kind == bkHalfYear ? 0 : 1));
        for (int year = 2019; year <= 2025; ++year) {
            int expected = w.perYear;
            // Day counts follow the leap-year rule, and the other fixed kinds keep perYear.
            if (w.kind == bkDay) expected = IsLeapYear(year) ? 366 : 365;
            if (w.kind == bkWeek) {
                expected = 0;
                // Weeks are counted within months, so the year's total is the sum of each month's
                // last-day week number.
                for (int m = 1; m <= 12; ++m) expected += WeekOfMonth(Day(year, m, DaysInMonthOf(year, m)));
            }
            int count = 0;
            // Counting runs while the code's year piece matches this year. The first code of the
            // next year carries over into the next pass.
            while (code.substr(0, 4) == std::to_string(year)) {
                ASSERT_TRUE(IsValidBbq(code, w.kind)) << code;
                const std::string next = OffsetBbq(code, w.kind, 1);
                // Each step forward must be undone exactly by one step back.
                ASSERT_EQ(OffsetBbq(next, w.kind, -1), code) << w.kind;
                if (w.kind == bkDay) {
                    int y = 0, m = 0, d = 0, ny = 0, nm = 0, nd = 0;
                    DecodeBbq(code, w.kind, y, m, d);
                    DecodeBbq(next, w.kind, ny, nm, nd);
                    // For days, each step must also be exactly one day in date arithmetic.
                    EXPECT_EQ(EncodeDate(y, m, d) + 1, EncodeDate(ny, nm, nd)) << code;
                }
                code = next;
                ++count;
            }
            EXPECT_EQ(count, expected) << "kind " << w.kind << " year " << year;
        }
        // One long jump equals the single steps.
        std::string start;
        EncodeBbq(start, w.kind, 2019, 1, w.kind <= bkHalfYear ? 0 : 1);
        std::string stepped = start;
        for (int i = 0; i < 100; ++i) stepped = OffsetBbq(stepped, w.kind, 1);
        // A jump of 100 must equal 100 single steps, and BbqBack by 100 must return to the start.
        EXPECT_EQ(OffsetBbq(start, w.kind, 100), stepped) << "kind " << w.kind;
        EXPECT_EQ(BbqBack(stepped, w.kind, 100), start) << "kind " << w.kind;
    }
}

// ShiftBbq and the Shift member of a fresh TRpBbq must agree on every case. The table's comments
// mark where their rules for weeks, numbered periods and weeks of the year differ from OffsetBbq.
TEST(BbqShift, FormulaShiftTable)
{
    const ShiftCase cases[] = {
        {"2024----", bkYear, -1, "2023----"},
        {"202401--", bkMonth, -1, "202312--"},
        {"20240101", bkHalfMonth, -1, "20231202"},
        {"20240229", bkDay, 1, "20240301"},
        // Weeks counted by Wednesdays: March 2024 (first Wednesday the 6th) has four weeks, January 2024
        // (first Wednesday the 3rd) five.
        {"20240304", bkWeek, 1, "20240401"},
        {"20240305", bkWeek, 1, "20240401"},
        {"20240201", bkWeek, -1, "20240105"},
        {"20240104", bkWeek, 1, "20240105"},
        {"20240105", bkWeek, 1, "20240201"},
        {"20240103", bkWeek, 1, "20240104"},
        // Numbered periods: the eight digits only, between 1 and 99999999.
        {"00000005", bkNumbered, 3, "00000008"},
        {"00000001", bkNumbered, -5, "00000001"},
        {"99999998", bkNumbered, 5, "99999999"},
        {"------05", bkNumbered, 1, ""},
        // Weeks of the year, 53 to every year.
        {"202402--", bkYearWeek, -3, "202352--"},
        {"202452--", bkYearWeek, 3, "202502--"},
        {"202453--", bkYearWeek, 1, "202501--"},
        {"202401--", bkYearWeek, -1, "202353--"},
        {"202454--", bkYearWeek, 1, ""},
        {"202400--", bkYearWeek, 1, ""},
        // Five-day codes pass any check but still need numeric pieces.
        {"20240106", bkFiveDays, 1, "20240201"},
        {"2024ab06", bkFiveDays, 1, ""},
    };
    for (const ShiftCase& c : cases) {
        EXPECT_EQ(ShiftBbq(c.code, c.kind, c.delta), c.expected)
            << c.code << " kind " << c.kind << " by " << c.delta;
        EXPECT_EQ(TRpBbq().Shift(c.code, c.kind, c.delta), c.expected);
    }
    // Where the two week counts disagree: the calendar count gives March 2024 a fifth week.
    EXPECT_EQ(OffsetBbq("20240304", bkWeek, 1), "20240305");
    // OffsetBbq leaves a week-of-year code where it is, whereas ShiftBbq moves it to 202352--.
    EXPECT_EQ(OffsetBbq("202402--", bkYearWeek, -3), "202402--");
}

// BbqToCaption gives empty text when a piece is not a number or the kind has no caption.
// BbqCaptionOfKind overwrites its output, as "stale" shows. It captions the pieces it can,
// otherwise falls back to a raw piece or the whole code. A seven-character code gives empty text
// from both.
TEST(BbqCaption, Captions)
{
    struct Case {
        const char* code;
        int kind;
        const char* caption;    // BbqToCaption
        const char* captionEx;  // BbqCaptionOfKind
    } cases[] = {
        {"2024----", bkYear, "2024年", "2024年"},
        {"202403--", bkMonth, "2024年03月", "2024年03月"},
        {"202401--", bkQuarter, "2024年第01季度", "2024年第01季度"},
        {"202401--", bkHalfYear, "2024年上半年", "2024年上半年"},
        {"202402--", bkHalfYear, "2024年下半年", "2024年下半年"},
        {"20240301", bkHalfMonth, "2024年03月上半月", "2024年03月上半月"},
        {"20240302", bkHalfMonth, "2024年03月下半月", "2024年03月下半月"},
        {"20240301", bkTenDays, "2024年03月上旬", "2024年03月上旬"},
        {"20240302", bkTenDays, "2024年03月中旬", "2024年03月中旬"},
        {"20240303", bkTenDays, "2024年03月下旬", "2024年03月下旬"},
        {"20240302", bkWeek, "2024年03月第二周", "2024年03月第二周"},
        {"20240304", bkWeek, "2024年03月第四周", "2024年03月第四周"},
        {"20240305", bkWeek, "2024年03月第五周", "2024年03月第五周"},
        {"20240305", bkDay, "2024年03月05日", "2024年03月05日"},
        {"00000005", bkNumbered, "第5期", "第5期"},
        {"------05", bkNumbered, "第5期", "------05"},
        {"20240301", bkFiveDays, "2024年03月1日-5日", "2024年03月1日-5日"},
        {"20240302", bkFiveDays, "2024年03月6日-10日", "2024年03月6日-10日"},
        {"20240306", bkFiveDays, "2024年03月26日-月末", "2024年03月26日-月末"},
        {"202405--", bkYearWeek, "", "2024年第05周"},
        {"202453--", bkYearWeek, "", "2024年第53周"},
        // Pieces that are not numbers.
        {"2024ab--", bkMonth, "", "2024年"},
        {"abcd03--", bkQuarter, "", "第03季度"},
        {"2024ab--", bkHalfYear, "", "2024ab--"},
        {"2024ab01", bkTenDays, "", "2024ab01"},
        {"abcd----", bkYear, "", "abcd"},
        {"abcdefgh", bkNumbered, "", "abcdefgh"},
        {"2024ab--", bkYearWeek, "", "2024ab--"},
        {"2024030", bkMonth, "", ""},
        {"20240301", 11, "", "20240301"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BbqToCaption(c.code, c.kind), c.caption) << c.code << " kind " << c.kind;
        std::string caption = "stale";
        BbqCaptionOfKind(c.code, c.kind, caption);
        EXPECT_EQ(caption, c.captionEx) << c.code << " kind " << c.kind;
    }
}

// Parts 1 to 3 caption a single piece. A piece the kind has no caption for, or that is not a
// number, comes back unchanged. With parts 0, 4 and 9, the text is captioned as a whole code, as
// the last three cases show.
TEST(BbqCaption, PiecesAndNames)
{
    struct PieceCase {
        const char* text;
        int kind, part;
        const char* caption;
    } pieces[] = {
        {"2024", bkMonth, 1, "2024年"},
        {"2024", bkNumbered, 1, "2024"},
        {"2024", bkYearWeek, 1, "2024"},
        {"03", bkMonth, 2, "03月"},
        {"03", bkQuarter, 2, "第03季度"},
        {"01", bkHalfYear, 2, "上半年"},
        {"02", bkHalfYear, 2, "下半年"},
        {"02", bkWeek, 3, "第二周"},
        {"05", bkDay, 3, "05日"},
        {"05", bkNumbered, 3, "第5期"},
        {"02", bkFiveDays, 3, "6日-10日"},
        {"01", bkHalfMonth, 3, "上半月"},
        {"03", bkYear, 2, "03"},
        {"ab", bkMonth, 1, "ab"},
        {"--", bkMonth, 3, "--"},
        {"202403--", bkMonth, 0, "2024年03月"},
        {"202403--", bkMonth, 9, "2024年03月--"},
        {"20240302", bkTenDays, 4, "2024年03月中旬"},
    };
    for (const PieceCase& c : pieces)
        EXPECT_EQ(BbqCaptionPart(c.text, c.kind, c.part), c.caption)
            << c.text << " kind " << c.kind << " part " << c.part;

    // BbqCaptionEx adds the part's unit to whatever text it is given, so a whole code passed as
    // part 1 becomes 20240302年.
    struct ExCase {
        const char* code;
        int kind, part;
        const char* caption;
    } exCases[] = {
        {"2024", bkMonth, 1, "2024年"},
        {"03", bkQuarter, 2, "第03季度"},
        {"02", bkTenDays, 3, "中旬"},
        {"2024", bkTenDays, 1, "2024年"},
        {"20240302", bkTenDays, 1, "20240302年"},
        {"05", bkYearWeek, 2, "第05周"},
        {"202405--", bkYearWeek, 2, "202405--"},
        {"00000012", bkNumbered, 1, "第12期"},
        {"2024", bkFiveDays, 2, "2024月"},
    };
    for (const ExCase& c : exCases) {
        std::string caption;
        BbqCaptionEx(c.code, c.kind, c.part, caption);
        EXPECT_EQ(caption, c.caption) << c.code << " kind " << c.kind << " part " << c.part;
    }

    // BbqPartCaption gives the unit name of a part. Part 0 gives a caption for the whole kind,
    // which is empty for the week of the year.
    EXPECT_EQ(BbqPartCaption(bkQuarter, 1), "年");
    EXPECT_EQ(BbqPartCaption(bkQuarter, 2), "季度");
    EXPECT_EQ(BbqPartCaption(bkFiveDays, 3), "5日");
    EXPECT_EQ(BbqPartCaption(bkNumbered, 3), "期");
    EXPECT_EQ(BbqPartCaption(bkWeek, 0), "年份月份周");
    EXPECT_EQ(BbqPartCaption(bkYearWeek, 0), "");
    const char* names[] = {"年报", "月报", "季报",   "半年报", "半月报", "旬报",
                           "周报", "日报", "任意报", "五日报", "年周报"};
    for (int kind = 0; kind < kBbqKindCount; ++kind) EXPECT_EQ(BbqKindName(kind), names[kind]);
    EXPECT_EQ(BbqKindName(11), "");
    EXPECT_EQ(BbqKindName(-1), "");
}

// Pairs of cases fix each cut-over, and before it the previous period is given. The year changes
// on 1 September, the month on the 21st, and the half-month on the 16th. The ten-day period
// changes on the 11th and the 21st, the half-year on 1 June, and the day at 18:00.
TEST(BbqDefault, Table)
{
    struct Case {
        int kind;
        TDateTime now;
        const char* code;
    } cases[] = {
        {bkYear, At(2024, 8, 31, 12, 0), "2023----"},
        {bkYear, At(2024, 9, 1, 0, 0), "2024----"},
        {bkMonth, At(2024, 3, 20, 23, 59), "202402--"},
        {bkMonth, At(2024, 3, 21, 0, 0), "202403--"},
        {bkMonth, At(2024, 1, 10, 9, 0), "202312--"},
        {bkQuarter, At(2024, 3, 5, 9, 0), "202401--"},
        {bkQuarter, At(2024, 1, 15, 9, 0), "202304--"},
        {bkQuarter, At(2024, 2, 29, 9, 0), "202304--"},
        {bkQuarter, At(2024, 5, 10, 9, 0), "202401--"},
        {bkQuarter, At(2024, 8, 1, 9, 0), "202402--"},
        {bkQuarter, At(2024, 11, 30, 9, 0), "202403--"},
        {bkQuarter, At(2024, 12, 31, 9, 0), "202404--"},
        {bkHalfYear, At(2024, 6, 1, 9, 0), "202401--"},
        {bkHalfYear, At(2024, 12, 1, 9, 0), "202402--"},
        {bkHalfYear, At(2024, 7, 15, 9, 0), "202401--"},
        {bkHalfYear, At(2024, 5, 31, 9, 0), "202302--"},
        {bkHalfMonth, At(2024, 3, 16, 9, 0), "20240301"},
        {bkHalfMonth, At(2024, 3, 15, 9, 0), "20240202"},
        {bkHalfMonth, At(2024, 1, 1, 9, 0), "20231202"},
        {bkTenDays, At(2024, 3, 21, 9, 0), "20240302"},
        {bkTenDays, At(2024, 3, 20, 9, 0), "20240301"},
        {bkTenDays, At(2024, 3, 11, 9, 0), "20240301"},
        {bkTenDays, At(2024, 3, 10, 9, 0), "20240203"},
        {bkTenDays, At(2024, 1, 5, 9, 0), "20231203"},
        // The Sunday on or before today, and its calendar week of the month.
        {bkWeek, At(2024, 3, 16, 9, 0), "20240302"},
        {bkWeek, At(2024, 3, 10, 9, 0), "20240302"},
        {bkWeek, At(2024, 3, 2, 9, 0), "20240204"},
        {bkWeek, At(2024, 3, 31, 9, 0), "20240305"},
        {bkDay, At(2024, 3, 1, 17, 59), "20240229"},
        {bkDay, At(2024, 3, 1, 18, 0), "20240301"},
        {bkDay, At(2024, 1, 1, 10, 0), "20231231"},
        {bkNumbered, At(2024, 3, 1, 9, 0), "00000001"},
        // The last five-day period that has ended.
        {bkFiveDays, At(2024, 3, 12, 9, 0), "20240302"},
        {bkFiveDays, At(2024, 3, 11, 9, 0), "20240302"},
        {bkFiveDays, At(2024, 3, 10, 9, 0), "20240301"},
        {bkFiveDays, At(2024, 3, 5, 9, 0), "20240206"},
        {bkFiveDays, At(2024, 3, 6, 9, 0), "20240301"},
        {bkFiveDays, At(2024, 3, 31, 9, 0), "20240306"},
        {bkFiveDays, At(2024, 1, 3, 9, 0), "20231206"},
        {bkYearWeek, At(2024, 3, 1, 9, 0), "--------"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DefaultBbq(c.kind, c.now), c.code) << "kind " << c.kind << " at " << c.now;
        // The week-of-year default is all dashes, so it is left out of the validity check.
        if (c.kind != bkYearWeek) {
            EXPECT_TRUE(IsValidBbq(c.code, c.kind)) << c.code;
        }
    }
    std::string y, p, s;
    // DefaultBbqParts splits the default code into year, period and sub-period. For numbered
    // periods, the whole code goes into the last piece.
    DefaultBbqParts(y, p, s, bkNumbered, At(2024, 3, 1, 9, 0));
    EXPECT_EQ(y + "|" + p + "|" + s, "||00000001");
    DefaultBbqParts(y, p, s, bkMonth, At(2024, 3, 1, 9, 0));
    EXPECT_EQ(y + "|" + p + "|" + s, "2024|02|--");
    // The clock-reading overload gives a valid period of today.
    EXPECT_TRUE(IsValidBbq(DefaultBbq(bkDay), bkDay));
}
