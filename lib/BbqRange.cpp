/*
 * Works from a period code of a given kind to other codes. It lists the periods of a range that
 * ends at the code (this year, month or quarter to date, the previous period, halves of the year
 * or month), and it breaks a coarser period into finer ones. It also finds the coarser period
 * holding a code and converts a code to another kind. ListBbqsOfRange sends each kind to a helper
 * that fills a scratch list, so the caller's list grows only when the range exists for that kind.
 * The breakdown and parent routines first check the pair against kFinerKinds or kCoarserKinds by
 * kind identifier. Invalid codes raise Exception in some routines, while ConvertBbq instead
 * returns the code unchanged.
 */
#include "lib/BbqRange.h"

#include <algorithm>

#include "lib/BbqPieces.h"
#include "lib/NumberText.h"
#include "lib/RpBbq.h"
#include "lib/RtlText.h"
#include "lib/Texts.h"
#include "platform/base/Error.h"

namespace qs::lib {

namespace {

using List = std::vector<std::string>;

// Sub-periods a month for the kinds whose periods are places in the year.
int SubsPerMonth(int kind) noexcept
{
    // Kinds without a fixed count of places a month return 0; RangeOfPlaces then treats them as
    // having no month halves.
    switch (kind) {
    case bkMonth: return 1;
    case bkHalfMonth: return 2;
    case bkTenDays: return 3;
    case bkFiveDays: return 6;
    default: return 0;
    }
}

// The code of place k of year y (k may lie outside the year: the period is counted from place 1).
std::string PlaceCode(int kind, int year, int k)
{
    // With per places a month, place k is per*(m-1)+s. For example, the ten-day place 5 of a year
    // is February's second ten-day. Offsetting from place 1 lets k of 0 or less reach back into
    // the year before.
    std::string first;
    EncodeBbq(first, kind, year, 1, 1);
    return OffsetBbq(first, kind, k - 1);
}

// Does nothing when from > to. Stops early if OffsetBbq returns an empty code.
void AppendPlaces(List& list, int kind, int year, int from, int to)
{
    if (from > to) return;
    std::string code = PlaceCode(kind, year, from);
    for (int k = from; k <= to && !code.empty(); ++k) {
        list.push_back(code);
        code = OffsetBbq(code, kind, 1);
    }
}

// Weeks of a month in period lists: 01-05, or 01-04 for a month of exactly 28 days.
int ListedWeeks(int year, int month) { return DaysInMonthOf(year, month) == 28 ? 4 : 5; }

// Week codes are written directly as a four-digit year, two-digit month and two-digit week, not
// through OffsetBbq.
void AppendWeeks(List& list, int year, int month, int from, int to)
{
    for (int w = from; w <= to; ++w)
        list.push_back(BbqYearText(year) + BbqTwoDigits(month) + BbqTwoDigits(w));
}

// Empty when fromMonth > toMonth, for example months 1 to 0 for a January code.
void AppendAllWeeksOfMonths(List& list, int year, int fromMonth, int toMonth)
{
    for (int m = fromMonth; m <= toMonth; ++m) AppendWeeks(list, year, m, 1, ListedWeeks(year, m));
}

std::string DayCode(TDateTime date)
{
    int y = 0, m = 0, d = 0;
    DecodeDate(date, y, m, d);
    return BbqYearText(y) + BbqTwoDigits(m) + BbqTwoDigits(d);
}

// Both ends are included, one day at a time; the result is empty when from is after to.
void AppendDays(List& list, TDateTime from, TDateTime to)
{
    for (TDateTime d = from; d <= to; d += 1) list.push_back(DayCode(d));
}

// Year, period and sub-period of a code as numbers; the integer-conversion error for a piece that is none.
struct Numbers {
    int y = 0, m = 0, s = 0;
};

// With withSub false the sub piece is not read, so the "--" of month, quarter and half-year codes
// causes no conversion error and s stays 0.
Numbers ReadNumbers(std::string_view code, bool withSub)
{
    std::string yearText, periodText, subText;
    SplitBbqParts(code, yearText, periodText, subText);
    Numbers n;
    n.y = StrToInt(yearText);
    n.m = StrToInt(periodText);
    if (withSub) n.s = StrToInt(subText);
    return n;
}

// Returns true even when OffsetBbq yields nothing, so the previous-period range counts as
// existing, possibly with an empty list.
bool Previous(List& list, std::string_view code, int kind)
{
    const std::string previous = OffsetBbq(code, kind, -1);
    if (!previous.empty()) list.push_back(previous);
    return true;
}

// Months, half-months, ten-days and five-days: periods as places in the year.
bool RangeOfPlaces(int kind, std::string_view code, int range, List& list)
{
    // For example, ten-days "20240502" gives per = 3, k = 3*4+2 = 14, q = 2, quarter = 9 places
    // and half = 18 places.
    const int per = SubsPerMonth(kind);
    const Numbers n = ReadNumbers(code, kind != bkMonth);
    const int s = kind == bkMonth ? 1 : n.s;
    const int k = per * (n.m - 1) + s;
    const int q = (n.m + 2) / 3;
    const int quarter = 3 * per;
    const int half = 6 * per;
    // The first and second half of the month for the kinds that have them: half-month 1 | 2, five-days 1-3 | 4-6.
    const int firstHalfSubs = kind == bkHalfMonth ? 1 : kind == bkFiveDays ? 3 : 0;
    switch (range) {
    case brThisYear: AppendPlaces(list, kind, n.y, 1, k); return true;
    case brThisMonth:
        // A month's own month is just the code itself. Finer kinds list this month's places from
        // k-s+1 to k, e.g. 13 to 14.
        if (kind == bkMonth) {
            list.push_back(std::string(code));
        } else {
            AppendPlaces(list, kind, n.y, k - s + 1, k);
        }
        return true;
    case brThisQuarter:
        // Finer kinds stop at k, the code's place. The month kind lists the whole quarter instead:
        // May gives months 4 to 6.
        AppendPlaces(list, kind, n.y, quarter * (q - 1) + 1, kind == bkMonth ? quarter * q : k);
        return true;
    case brPrevious: return Previous(list, code, kind);
    // For example, ten-days in Q2 gives places 1 to 9. In Q1 the places run from -8 to 0, which
    // PlaceCode counts back into last year's fourth quarter.
    case brPrevQuarter: AppendPlaces(list, kind, n.y, quarter * (q - 2) + 1, quarter * (q - 1)); return true;
    // After June the whole first half is listed; otherwise the places run from 1 up to the code's
    // place.
    case brFirstHalfYear: AppendPlaces(list, kind, n.y, 1, n.m > 6 ? half : k); return true;
    case brSecondHalfYear:
        // A code in the first half still reports the range as existing, with nothing listed.
        if (n.m > 6) AppendPlaces(list, kind, n.y, half + 1, k);
        return true;
    case brFirstHalfMonth:
        // Months and ten-days have no month halves, so these ranges do not exist for them.
        if (firstHalfSubs == 0) return false;
        // For example, five-days with s = 5 lists subs 1 to 3; with s = 2 it lists subs 1 to 2.
        AppendPlaces(list, kind, n.y, k - s + 1, k - s + std::min(s, firstHalfSubs));
        return true;
    case brSecondHalfMonth:
        if (firstHalfSubs == 0) return false;
        // For example, five-days with s = 5 lists subs 4 to 5; with s of 3 or less it lists
        // nothing.
        if (s > firstHalfSubs) AppendPlaces(list, kind, n.y, k - s + firstHalfSubs + 1, k);
        return true;
    default: return false;
    }
}

// For quarter codes the period piece n.m is the quarter number. Both "previous" ranges give the
// quarter before the code.
bool RangeOfQuarters(std::string_view code, int range, List& list)
{
    const Numbers n = ReadNumbers(code, false);
    switch (range) {
    case brThisYear: AppendPlaces(list, bkQuarter, n.y, 1, n.m); return true;
    case brThisQuarter: list.push_back(std::string(code)); return true;
    case brPrevious:
    case brPrevQuarter: return Previous(list, code, bkQuarter);
    case brFirstHalfYear: AppendPlaces(list, bkQuarter, n.y, 1, std::min(n.m, 2)); return true;
    case brSecondHalfYear:
        // Quarters 1 and 2 have no second half-year range at all. This differs from the place
        // kinds, which return true with nothing listed.
        if (n.m <= 2) return false;
        AppendPlaces(list, bkQuarter, n.y, 3, n.m);
        return true;
    default: return false;
    }
}

// brFirstHalfYear always gives half-year 1 of the code's year. brSecondHalfYear lists the code
// only when it is half-year 2. The month ranges do not exist for half-years.
bool RangeOfHalfYears(std::string_view code, int range, List& list)
{
    const Numbers n = ReadNumbers(code, false);
    switch (range) {
    case brThisYear: AppendPlaces(list, bkHalfYear, n.y, 1, n.m); return true;
    case brPrevious: return Previous(list, code, bkHalfYear);
    case brFirstHalfYear: AppendPlaces(list, bkHalfYear, n.y, 1, 1); return true;
    case brSecondHalfYear:
        if (n.m == 2) list.push_back(std::string(code));
        return true;
    default: return false;
    }
}

// Whole months contribute ListedWeeks weeks each, 4 or 5. The code's own month contributes weeks 1
// to s.
bool RangeOfWeeks(std::string_view code, int range, List& list)
{
    const Numbers n = ReadNumbers(code, true);
    const int q = (n.m + 2) / 3;
    switch (range) {
    case brThisYear:
        AppendAllWeeksOfMonths(list, n.y, 1, n.m - 1);
        AppendWeeks(list, n.y, n.m, 1, n.s);
        return true;
    case brThisMonth: AppendWeeks(list, n.y, n.m, 1, n.s); return true;
    case brThisQuarter:
        AppendAllWeeksOfMonths(list, n.y, 3 * q - 2, n.m - 1);
        AppendWeeks(list, n.y, n.m, 1, n.s);
        return true;
    case brPrevious: return Previous(list, code, bkWeek);
    // Q1 takes October to December of last year. Otherwise it takes months 3q-5 to 3q-3, so q = 3
    // gives April to June.
    case brPrevQuarter:
        if (q == 1) {
            AppendAllWeeksOfMonths(list, n.y - 1, 10, 12);
        } else {
            AppendAllWeeksOfMonths(list, n.y, 3 * q - 5, 3 * q - 3);
        }
        return true;
    case brFirstHalfYear:
        if (n.m > 6) {
            AppendAllWeeksOfMonths(list, n.y, 1, 6);
            return true;
        }
        // Up to June, the first half-year to date is the same as this year to date.
        return RangeOfWeeks(code, brThisYear, list);
    case brSecondHalfYear:
        if (n.m > 6) {
            AppendAllWeeksOfMonths(list, n.y, 7, n.m - 1);
            AppendWeeks(list, n.y, n.m, 1, n.s);
        }
        return true;
    // Weeks 1 to min(s,3) are listed for the first half; the second half lists weeks 3 to s, which
    // is empty when s < 3.
    case brFirstHalfMonth: AppendWeeks(list, n.y, n.m, 1, std::min(n.s, 3)); return true;
    case brSecondHalfMonth: AppendWeeks(list, n.y, n.m, 3, n.s); return true;
    default: return false;
    }
}

bool RangeOfDays(std::string_view code, int range, List& list)
{
    const Numbers n = ReadNumbers(code, true);
    TDateTime today = 0;
    // The day code must be a real date. Otherwise an Exception names the code, before anything is
    // listed.
    if (!TryMakeDate(n.y, n.m, n.s, today)) throw Exception(texts::kBbqInvalid + std::string(code));
    const int q = (n.m + 2) / 3;
    switch (range) {
    case brThisYear: AppendDays(list, EncodeDate(n.y, 1, 1), today); return true;
    case brThisMonth: AppendDays(list, EncodeDate(n.y, n.m, 1), today); return true;
    case brThisQuarter: AppendDays(list, EncodeDate(n.y, 3 * q - 2, 1), today); return true;
    case brPrevious: return Previous(list, code, bkDay);
    case brPrevQuarter: {
        const TDateTime quarterStart = EncodeDate(n.y, 3 * q - 2, 1);
        int py = 0, pm = 0, pd = 0;
        // The last day of the quarter before gives its year and last month. For example, a code in
        // Q1 2024 gives 1 October to 31 December 2023.
        DecodeDate(quarterStart - 1, py, pm, pd);
        AppendDays(list, EncodeDate(py, pm - 2, 1), quarterStart - 1);
        return true;
    }
    case brFirstHalfYear:
        // After June this lists 1 January to 30 June; otherwise it lists 1 January up to the
        // code's day.
        AppendDays(list, EncodeDate(n.y, 1, 1), n.m > 6 ? EncodeDate(n.y, 6, 30) : today);
        return true;
    case brSecondHalfYear:
        if (n.m > 6) AppendDays(list, EncodeDate(n.y, 7, 1), today);
        return true;
    case brFirstHalfMonth:
        // Days 1 to min(day,15) are listed. The second half lists days 16 to the code's day, and
        // only from the 16th.
        AppendDays(list, EncodeDate(n.y, n.m, 1), EncodeDate(n.y, n.m, std::min(n.s, 15)));
        return true;
    case brSecondHalfMonth:
        if (n.s > 15) AppendDays(list, EncodeDate(n.y, n.m, 16), today);
        return true;
    default: return false;
    }
}

// The finer and the coarser kinds of each kind, as identifier lists.
constexpr std::string_view kFinerKinds[kBbqKindCount] = {
    "Pro_Type_month,Pro_Type_HalfYear,Pro_Type_quarter",
    "Pro_Type_HalfMonth,Pro_Type_10Days,Pro_Type_Week,Pro_Type_Day",
    "Pro_Type_month",
    "Pro_Type_quarter,Pro_Type_month",
    "Pro_Type_Day",
    "Pro_Type_Day,Pro_Type_5Days",
    "Pro_Type_Day",
    "",
    "",
    "Pro_Type_Day",
    "Pro_Type_YWeek",
};
// Both tables are indexed by kind value, one row per kind, so row order must follow the kind
// numbering. Each row lists the other kinds' identifiers, comma-separated.
constexpr std::string_view kCoarserKinds[kBbqKindCount] = {
    "",
    "Pro_Type_quarter,Pro_Type_HalfYear,Pro_Type_year",
    "Pro_Type_year,Pro_Type_HalfYear",
    "Pro_Type_year",
    "Pro_Type_month,Pro_Type_year,Pro_Type_HalfYear",
    "Pro_Type_month,Pro_Type_year,Pro_Type_HalfYear",
    "Pro_Type_month,Pro_Type_year,Pro_Type_HalfYear",
    "Pro_Type_month,Pro_Type_10Days,Pro_Type_Week,Pro_Type_year,Pro_Type_HalfYear,Pro_Type_5Days",
    "",
    "Pro_Type_month,Pro_Type_year,Pro_Type_HalfYear,Pro_Type_10Days",
    "Pro_Type_YWeek",
};

bool KindListed(const std::string_view (&table)[kBbqKindCount], int listOwner, int kind) noexcept
{
    if (listOwner < 0 || listOwner >= kBbqKindCount) return false;
    const std::string_view ident = BbqKindIdent(kind);
    // Membership is a plain substring search for the kind's identifier in the owner's row. A kind
    // with no identifier is never listed.
    return !ident.empty() && table[listOwner].find(ident) != std::string_view::npos;
}

// For example, prefix "2024", 1 to 4 and "--" give "202401--" to "202404--".
void AppendNumbered(List& list, const std::string& prefix, int from, int to, const char* suffix)
{
    for (int i = from; i <= to; ++i) list.push_back(prefix + BbqTwoDigits(i) + suffix);
}

// Ten-day t of a month: days 1-10, 11-20, 21 to the month's end.
int TenDayOfDay(int day) noexcept { return day <= 10 ? 1 : day <= 20 ? 2 : 3; }
// Five-day n of a month: days 5n-4 to 5n, the sixth from day 26 to the month's end.
int FiveDayOfDay(int day) noexcept { return std::min((day + 4) / 5, 6); }

}  // namespace

bool ListBbqsOfRange(int kind, std::string_view code, int rangeKind, std::vector<std::string>& list)
{
    // Codes are gathered in found and copied out only when the range exists. A false return, or an
    // Exception from the day ranges, leaves list as it was.
    List found;
    bool exists = false;
    switch (kind) {
    case bkYear:
        // A year has only two ranges: this year, which is the code itself, and the previous year.
        exists = rangeKind == brThisYear || rangeKind == brPrevious;
        if (rangeKind == brThisYear) found.push_back(std::string(code));
        if (rangeKind == brPrevious) Previous(found, code, kind);
        break;
    case bkNumbered: exists = rangeKind == brPrevious && Previous(found, code, kind); break;
    case bkMonth:
    case bkHalfMonth:
    case bkTenDays:
    case bkFiveDays: exists = RangeOfPlaces(kind, code, rangeKind, found); break;
    case bkQuarter: exists = RangeOfQuarters(code, rangeKind, found); break;
    case bkHalfYear: exists = RangeOfHalfYears(code, rangeKind, found); break;
    case bkWeek: exists = RangeOfWeeks(code, rangeKind, found); break;
    case bkDay: exists = RangeOfDays(code, rangeKind, found); break;
    default: break;  // the week of the year has no ranges
    }
    if (!exists) return false;
    list.insert(list.end(), found.begin(), found.end());
    return true;
}

bool KindPairAllowed(int coarseKind, int fineKind) noexcept
{
    return KindListed(kFinerKinds, coarseKind, fineKind);
}

// The switch key coarseKind*100+fineKind is unique per pair as long as kind values stay below 100.
// An allowed pair with no case adds nothing and still returns true.
bool ListSubBbqs(int coarseKind, int fineKind, std::string_view code, std::vector<std::string>& list)
{
    if (!KindPairAllowed(coarseKind, fineKind)) return false;
    std::string yearText, periodText, subText;
    SplitBbqParts(code, yearText, periodText, subText);
    const std::string ym = yearText + periodText;
    auto daysOfMonth = [&] {
        const int days = DaysInMonthOf(StrToInt(yearText), StrToInt(periodText));
        // A zero day count from DaysInMonthOf is reported as an invalid code.
        if (days == 0) throw Exception(texts::kBbqInvalid + std::string(code));
        return days;
    };
    switch (coarseKind * 100 + fineKind) {
    case bkYear * 100 + bkMonth: AppendNumbered(list, yearText, 1, 12, "--"); break;
    case bkYear * 100 + bkQuarter: AppendNumbered(list, yearText, 1, 4, "--"); break;
    case bkYear * 100 + bkHalfYear: AppendNumbered(list, yearText, 1, 2, "--"); break;
    case bkMonth * 100 + bkHalfMonth: AppendNumbered(list, ym, 1, 2, ""); break;
    case bkMonth * 100 + bkTenDays: AppendNumbered(list, ym, 1, 3, ""); break;
    // The last week is the WeekOfMonth of the month's last day. The count therefore follows
    // WeekOfMonth, not the 4 or 5 of ListedWeeks.
    case bkMonth * 100 + bkWeek: {
        const int days = daysOfMonth();
        AppendNumbered(list, ym, 1, WeekOfMonth(EncodeDate(StrToInt(yearText), StrToInt(periodText), days)),
                       "");
        break;
    }
    case bkMonth * 100 + bkDay: AppendNumbered(list, ym, 1, daysOfMonth(), ""); break;
    // For example, quarter 2 gives months 04 to 06; half-year 2 below gives months 07 to 12.
    case bkQuarter * 100 + bkMonth: {
        const int q = StrToInt(periodText);
        AppendNumbered(list, yearText, 3 * q - 2, 3 * q, "--");
        break;
    }
    case bkHalfYear * 100 + bkMonth: {
        const int h = StrToInt(periodText);
        AppendNumbered(list, yearText, 6 * h - 5, 6 * h, "--");
        break;
    }
    case bkHalfYear * 100 + bkQuarter:
        if (periodText == "01") {
            AppendNumbered(list, yearText, 1, 2, "--");
        } else {
            AppendNumbered(list, yearText, 3, 4, "--");
        }
        break;
    case bkHalfMonth * 100 + bkDay:
        // Only "01" is the first half (days 1 to 15). Any other sub text gives day 16 to the
        // month's end.
        if (subText == "01") {
            AppendNumbered(list, ym, 1, 15, "");
        } else {
            AppendNumbered(list, ym, 16, daysOfMonth(), "");
        }
        break;
    case bkTenDays * 100 + bkDay: {
        const int t = StrToInt(subText);
        // Because of the conditional operator, daysOfMonth, and its possible throw, is called only
        // for the third ten-day.
        AppendNumbered(list, ym,
                       t == 1   ? 1
                       : t == 2 ? 11
                                : 21,
                       t == 1   ? 10
                       : t == 2 ? 20
                                : daysOfMonth(),
                       "");
        break;
    }
    case bkTenDays * 100 + bkFiveDays: {
        const int t = StrToInt(subText);
        // Each ten-day holds two five-days: t = 1 gives 01 to 02, t = 2 gives 03 to 04, any other
        // t gives 05 to 06.
        const int first = t == 1 ? 1 : t == 2 ? 3 : 5;
        AppendNumbered(list, ym, first, first + 1, "");
        break;
    }
    case bkWeek * 100 + bkDay: {
        // The days whose calendar week of the month is this week, so that the breakdown agrees with
        // ParentBbq from a day into a week.
        const int year = StrToInt(yearText), month = StrToInt(periodText), week = StrToInt(subText);
        for (int d = 1; d <= DaysInMonthOf(year, month); ++d)
            if (WeekOfMonth(EncodeDate(year, month, d)) == week) list.push_back(ym + BbqTwoDigits(d));
        break;
    }
    case bkFiveDays * 100 + bkDay: {
        const int n = StrToInt(subText);
        // For example, n = 2 gives days 6 to 10. Five-day 6 and above run from day 26 to the
        // month's end.
        if (n >= 6) {
            AppendNumbered(list, ym, 26, daysOfMonth(), "");
        } else {
            AppendNumbered(list, ym, 5 * n - 4, 5 * n, "");
        }
        break;
    }
    default: break;  // other allowed pairs (the week of the year) have no breakdown
    }
    return true;
}

bool TryParentBbq(int fineKind, int coarseKind, std::string_view code, std::string& parent)
{
    // Returns false without touching parent when the pair is not listed or the code is not valid
    // for fineKind.
    if (!KindListed(kCoarserKinds, fineKind, coarseKind) || !IsValidBbq(code, fineKind)) return false;
    const BbqPieces p(code);
    const std::string ym = p.yearText + p.periodText;
    switch (coarseKind) {
    case bkYear: parent = p.yearText + "----"; return true;
    case bkHalfYear: {
        // Two-digit texts compare correctly as strings: quarter "03" and month "07" fall in the
        // second half.
        const bool second = fineKind == bkQuarter ? p.periodText > "02" : p.periodText > "06";
        parent = p.yearText + (second ? "02--" : "01--");
        return true;
    }
    case bkMonth: parent = ym + "--"; return true;
    case bkQuarter:
        if (fineKind != bkMonth) return false;
        // For example, month 05 gives (5+2)/3 = 2, so the parent is "202402--".
        parent = p.yearText + BbqTwoDigits((p.period + 2) / 3) + "--";
        return true;
    case bkTenDays:
        if (fineKind == bkDay) {
            parent = ym + BbqTwoDigits(TenDayOfDay(p.sub));
            return true;
        }
        if (fineKind == bkFiveDays) {
            // Five-days "01" and "02" fall in ten-day 01 and "03" and "04" in 02; any later text
            // falls in 03.
            parent = ym + (p.subText <= "02" ? "01" : p.subText <= "04" ? "02" : "03");
            return true;
        }
        return false;
    case bkWeek:
        if (fineKind != bkDay) return false;
        parent = ym + BbqTwoDigits(WeekOfMonth(EncodeDate(p.year, p.period, p.sub)));
        return true;
    case bkFiveDays:
        if (fineKind != bkDay) return false;
        parent = ym + BbqTwoDigits(FiveDayOfDay(p.sub));
        return true;
    default: return false;  // the week of the year is held by no other period
    }
}

// An invalid code throws kBbqInvalid only for a listed pair. Unlisted pairs, and listed pairs the
// switch has no rule for, throw kBbqIncompatible.
std::string ParentBbq(int fineKind, int coarseKind, std::string_view code)
{
    std::string parent;
    if (TryParentBbq(fineKind, coarseKind, code, parent)) return parent;
    if (KindListed(kCoarserKinds, fineKind, coarseKind) && !IsValidBbq(code, fineKind))
        throw Exception(texts::kBbqInvalid + std::string(code));
    throw Exception(texts::kBbqIncompatible);
}

void ConvertBbq(int fromKind, int toKind, std::string_view code, std::string& result)
{
    result = std::string(code);
    // result starts as the code. It stays that way for the same kind, an invalid code, a
    // non-numeric piece or a failed encoding.
    if (fromKind == toKind || !IsValidBbq(code, fromKind)) return;
    if (toKind == bkYearWeek) throw Exception(texts::kBbqIncompatible);
    std::string yearText, periodText, subText;
    SplitBbqParts(code, yearText, periodText, subText);
    auto number = [](const std::string& piece, int& value) {
        if (piece.find_first_not_of('-') == std::string::npos) {
            value = 1;  // a piece of dashes counts as 1
            return true;
        }
        return TryStrToInt(piece, value);
    };
    int y = 0, p = 0, s = 0;
    if (!number(yearText, y) || !number(periodText, p) || !number(subText, s)) return;
    auto ceilDiv = [](int a, int b) { return (a + b - 1) / b; };
    // The first month the code covers: quarter q starts at 3q-2 and half-year h at 6h-5. Other
    // kinds take the period piece as the month, e.g. quarter "202402--" gives month 4.
    const int firstMonth = fromKind == bkQuarter ? 3 * p - 2 : fromKind == bkHalfYear ? 6 * p - 5 : p;
    int period = 0, sub = 0;
    switch (toKind) {
    case bkYear: break;
    case bkMonth: period = firstMonth; break;
    // The period piece is taken as a month number, e.g. month 05 gives quarter 2.
    case bkQuarter: period = ceilDiv(p, 3); break;
    case bkHalfYear: period = fromKind == bkQuarter ? (p <= 2 ? 1 : 2) : (p <= 6 ? 1 : 2); break;
    case bkHalfMonth:
        period = firstMonth;
        // From ten-days, only the third ten-day maps to half-month 2. From other kinds s is a day,
        // so days up to 15 give half-month 1.
        sub = fromKind == bkTenDays ? (s == 3 ? 2 : 1) : (s <= 15 ? 1 : 2);
        break;
    case bkTenDays:
        period = firstMonth;
        // From half-month, the first half maps to ten-day 1 and the second to 3. Days give
        // ceilDiv(s,10) capped at 3: day 25 gives 3, and day 31 gives 4, capped to 3.
        sub = fromKind == bkHalfMonth ? (s == 2 ? 3 : 1) : std::min(ceilDiv(s, 10), 3);
        break;
    case bkWeek:
        period = firstMonth;
        sub = ceilDiv(s, 7);  // seven-day blocks: days 29-31 are week 5
        break;
    case bkDay:
        period = firstMonth;
        sub = s;
        break;
    case bkNumbered: sub = s; break;
    case bkFiveDays:
        // A year becomes its December. The sub is ceilDiv(s,5) capped at 6, so day 17 gives
        // five-day 4 (days 16 to 20) and day 31 gives 6.
        period = fromKind == bkYear ? 12 : firstMonth;
        sub = std::min(ceilDiv(s, 5), 6);
        break;
    default: break;
    }
    // EncodeBbq writes into a copy, so a failed encoding leaves result as the original code.
    std::string built = result;
    if (EncodeBbq(built, toKind, y, period, sub)) result = built;
}

}  // namespace qs::lib
