#include "lib/RpBbq.h"

#include <algorithm>
#include <cmath>

#include "lib/BbqPieces.h"
#include "lib/NumFormat.h"

namespace qs::lib {

namespace {

constexpr std::string_view kKindIdents[kBbqKindCount] = {
    "Pro_Type_year",      "Pro_Type_month",  "Pro_Type_quarter", "Pro_Type_HalfYear",
    "Pro_Type_HalfMonth", "Pro_Type_10Days", "Pro_Type_Week",    "Pro_Type_Day",
    "Pro_Type_Anny",      "Pro_Type_5Days",  "Pro_Type_YWeek",
};

bool InRange(int v, int lo, int hi) noexcept { return v >= lo && v <= hi; }

// The checks that both validators share (kinds 0-7); -1 when the kind is not one of them.
int CheckCalendarKind(const BbqPieces& p, int kind) noexcept
{
    switch (kind) {
    case bkYear: return p.yearIsNum && p.periodText == "--" && p.subText == "--";
    case bkMonth:
    case bkQuarter:
    case bkHalfYear: {
        const int maxPeriod = kind == bkMonth ? 12 : kind == bkQuarter ? 4 : 2;
        return p.yearIsNum && p.periodIsNum && p.subText == "--" && InRange(p.period, 1, maxPeriod);
    }
    case bkHalfMonth:
    case bkTenDays:
    case bkWeek: {
        const int maxSub = kind == bkHalfMonth ? 2 : kind == bkTenDays ? 3 : 5;
        return p.AllNum() && InRange(p.period, 1, 12) && InRange(p.sub, 1, maxSub);
    }
    case bkDay: {
        TDateTime d = 0;
        return p.AllNum() && TryMakeDate(p.year, p.period, p.sub, d);
    }
    default: return -1;
    }
}

// Carries a count of sub-units into the next larger unit, P sub-units to one: truncating division, and a
// remainder of 0 or below borrows one larger unit (so the sub-unit stays in 1..P).
void Carry(long long& larger, long long& smaller, long long p) noexcept
{
    larger += smaller / p;
    smaller %= p;
    if (smaller <= 0) {
        larger -= 1;
        smaller += p;
    }
}

// Weeks of a month by the calendar week of the month (numbering 1).
int WeeksOfMonthCalendar(int year, int month)
{
    return WeekOfMonth(EncodeDate(year, month, DaysInMonthOf(year, month)));
}

// Weeks of a month counted by its Wednesdays (numbering 3): five when the first Wednesday plus 28 days
// still lies in the month.
int WeeksOfMonthByWednesdays(int year, int month)
{
    const int firstWednesday = 1 + (4 - DayOfWeek(EncodeDate(year, month, 1)) + 7) % 7;
    return firstWednesday + 28 <= DaysInMonthOf(year, month) ? 5 : 4;
}

// Moves a week-of-the-month period by `steps` (forward when positive). A step back from week 1 gives the
// previous month's last week; a step forward from the month's last week (or from a week beyond it) gives
// week 1 of the next month. '' when the year leaves 1-9999.
std::string StepWeeks(long long year, long long month, long long week, long long steps,
                      int (*weeksOf)(int, int))
{
    auto inCalendar = [&] { return year >= 1 && year <= 9999; };
    if (!inCalendar()) return "";
    while (steps < 0) {
        if (-steps < week) {
            week += steps;
            break;
        }
        steps += week;
        if (--month == 0) {
            month = 12;
            --year;
        }
        if (!inCalendar()) return "";
        week = weeksOf(static_cast<int>(year), static_cast<int>(month));
    }
    while (steps > 0) {
        const int weeks = weeksOf(static_cast<int>(year), static_cast<int>(month));
        if (week >= weeks) {
            week = 1;
            --steps;
            if (++month == 13) {
                month = 1;
                ++year;
            }
            if (!inCalendar()) return "";
        } else if (steps <= weeks - week) {
            week += steps;
            steps = 0;
        } else {
            steps -= weeks - week;
            week = weeks;
        }
    }
    return BbqYearText(year) + BbqTwoDigits(month) + BbqTwoDigits(week);
}

// The shared engine of BbqBack/OffsetBbq (numbering 1 for weeks, week-of-year codes unchanged) and of
// TRpBbq.Shift (formula rules). Delta counts periods forward.
std::string ShiftCode(std::string_view code, int kind, long long delta, bool formulaRules)
{
    if (formulaRules ? !IsValidBbqEx(code, kind) : !IsValidBbq(code, kind)) return "";
    const BbqPieces p(code);
    long long year = p.year, period = p.period, sub = p.sub;
    switch (kind) {
    case bkYear:
        if (!p.yearIsNum) return "";
        year += delta;
        if (year < 0) return "";
        return BbqYearText(year) + "----";
    case bkMonth:
    case bkQuarter:
    case bkHalfYear:
        if (!p.yearIsNum || !p.periodIsNum) return "";
        period += delta;
        Carry(year, period, kind == bkMonth ? 12 : kind == bkQuarter ? 4 : 2);
        return BbqYearText(year) + BbqTwoDigits(period) + "--";
    case bkHalfMonth:
    case bkTenDays:
    case bkFiveDays:
        if (!p.AllNum()) return "";
        sub += delta;
        Carry(period, sub, kind == bkHalfMonth ? 2 : kind == bkTenDays ? 3 : 6);
        Carry(year, period, 12);
        return BbqYearText(year) + BbqTwoDigits(period) + BbqTwoDigits(sub);
    case bkWeek:
        if (!p.AllNum()) return "";
        return StepWeeks(year, period, sub, delta,
                         formulaRules ? WeeksOfMonthByWednesdays : WeeksOfMonthCalendar);
    case bkDay: {
        if (!p.AllNum()) return "";
        const TDateTime date = EncodeDate(p.year, p.period, p.sub) + static_cast<double>(delta);
        int y = 0, m = 0, d = 0;
        if (date < EncodeDate(1, 1, 1) || date > EncodeDate(9999, 12, 31)) return "";
        DecodeDate(date, y, m, d);
        return BbqYearText(y) + BbqTwoDigits(m) + BbqTwoDigits(d);
    }
    case bkNumbered: {
        // The numbered form "------05" counts each "-" as "0"; the formula engine reads the digits only.
        std::string digits(code);
        if (!formulaRules) std::replace(digits.begin(), digits.end(), '-', '0');
        const long long number = std::clamp<long long>(TextToIntDef(digits, 0) + delta, 1, 99999999);
        return ZeroPadLeft(std::to_string(number), 8);
    }
    case bkYearWeek:
        if (!formulaRules) return std::string(code);
        if (!p.yearIsNum || !p.periodIsNum) return "";
        period += delta;
        // Every year has 53 weeks in this numbering (week 53 holds its last one or two days).
        Carry(year, period, 53);
        return BbqYearText(year) + BbqTwoDigits(period) + "--";
    default: return std::string(code);
    }
}

}  // namespace

BbqPieces::BbqPieces(std::string_view code)
{
    SplitBbqParts(code, yearText, periodText, subText);
    yearIsNum = TryStrToInt(yearText, year);
    periodIsNum = TryStrToInt(periodText, period);
    subIsNum = TryStrToInt(subText, sub);
    if (!yearIsNum) year = -1;
    if (!periodIsNum) period = -1;
    if (!subIsNum) sub = -1;
}

std::string BbqYearText(long long year) { return ZeroPadLeft(std::to_string(year), 4); }
std::string BbqTwoDigits(long long value) { return ZeroPadLeft(std::to_string(value), 2); }

std::string_view BbqKindIdent(int kind) noexcept
{
    return kind >= 0 && kind < kBbqKindCount ? kKindIdents[kind] : std::string_view();
}

int WeekOfMonth(TDateTime date) noexcept
{
    // M is the Monday after the Sunday that begins the date's Sunday-to-Saturday week; the week number is
    // 1 + the Mondays of the date's own month before M.
    const long day = static_cast<long>(std::floor(date));
    const long monday = day - DayOfWeek(date) + 2;
    int y = 0, m = 0, d = 0;
    DecodeDate(date, y, m, d);
    const long first = day - (d - 1);
    const long firstMonday = first + (2 - DayOfWeek(static_cast<TDateTime>(first)) + 7) % 7;
    if (firstMonday >= monday) return 1;
    return static_cast<int>((monday - 1 - firstMonday) / 7 + 2);
}

int DaysInWeekOfMonth(int year, int month, int week) noexcept
{
    if (week == 2 || week == 3) return 7;
    const int days = DaysInMonthOf(year, month);
    if (days == 0) return -1;
    const TDateTime last = EncodeDate(year, month, days);
    const int weeks = WeekOfMonth(last);
    if (week > weeks || week < 1) return -1;
    if (week == 1) return 8 - DayOfWeek(EncodeDate(year, month, 1));
    if (week == weeks) return DayOfWeek(last);
    return 7;  // week 4 of a five-week month
}

int WeekOfYear(TDateTime date, int& dayInWeek) noexcept
{
    int y = 0, m = 0, d = 0;
    DecodeDate(date, y, m, d);
    const long days = static_cast<long>(std::floor(date)) - static_cast<long>(EncodeDate(y, 1, 1));
    dayInWeek = static_cast<int>(days % 7);
    return static_cast<int>(days / 7 + 1);
}

int WeekOfYear(TDateTime date) noexcept
{
    int dayInWeek = 0;
    return WeekOfYear(date, dayInWeek);
}

int WeeksInYear(int year) noexcept
{
    // 31 December is day 364 (365 in a leap year) counted from 1 January.
    return (IsLeapYear(year) ? 365 : 364) / 7 + 1;
}

std::string ZeroPadLeft(std::string_view s, int width)
{
    const auto w = static_cast<std::size_t>(std::max(width, 0));
    if (s.size() >= w) return std::string(s.substr(0, w));
    return std::string(w - s.size(), '0') + std::string(s);
}

void SplitBbqParts(std::string_view code, std::string& yearText, std::string& periodText, std::string& subText)
{
    auto piece = [&](std::size_t pos, std::size_t len) {
        return pos < code.size() ? std::string(code.substr(pos, len)) : std::string();
    };
    yearText = piece(0, 4);
    periodText = piece(4, 2);
    subText = piece(6, 2);
}

std::string FormatBbqDate(std::string_view code, std::string_view pattern)
{
    std::string yearText, periodText, subText;
    SplitBbqParts(code, yearText, periodText, subText);
    std::string out(pattern);
    auto replaceAll = [&out](std::string_view what, const std::string& with) {
        for (std::size_t pos = out.find(what); pos != std::string::npos;
             pos = out.find(what, pos + with.size()))
            out.replace(pos, what.size(), with);
    };
    replaceAll("YYYY", yearText);
    replaceAll("MM", periodText);
    replaceAll("DD", subText);
    return out;
}

bool IsValidBbq(std::string_view code, int kind) noexcept
{
    if (code.size() != 8 || !(code[0] == '-' || (code[0] >= '0' && code[0] <= '9'))) return false;
    const int calendar = CheckCalendarKind(BbqPieces(code), kind);
    return calendar != 0;  // kinds 8, 9, 10 and unknown kinds: the length and the first character only
}

bool IsValidBbqEx(std::string_view code, int kind) noexcept
{
    if (code.size() != 8) return false;
    const BbqPieces p(code);
    const int calendar = CheckCalendarKind(p, kind);
    if (calendar >= 0) return calendar == 1;
    if (kind == bkNumbered) return p.AllNum();
    if (kind == bkYearWeek)
        return p.yearIsNum && p.periodIsNum && p.subText == "--" && InRange(p.period, 1, WeeksInYear(p.year));
    return true;
}

bool EncodeBbq(std::string& code, int kind, int year, int period, int sub)
{
    TDateTime date = 0;
    bool ok = true;
    switch (kind) {
    case bkYear: break;
    case bkMonth: ok = InRange(period, 1, 12); break;
    case bkQuarter: ok = InRange(period, 1, 4); break;
    case bkHalfYear: ok = InRange(period, 1, 2); break;
    case bkHalfMonth: ok = InRange(period, 1, 12) && InRange(sub, 1, 2); break;
    case bkTenDays: ok = InRange(period, 1, 12) && InRange(sub, 1, 3); break;
    case bkWeek: ok = InRange(period, 1, 12) && InRange(sub, 1, 5); break;
    case bkDay: ok = TryMakeDate(year, period, sub, date); break;
    case bkNumbered: ok = InRange(sub, 1, 99); break;
    case bkFiveDays: ok = InRange(period, 1, 12) && InRange(sub, 1, 6); break;
    default: return true;  // other kinds (the week of the year among them) are not built from numbers
    }
    if (!ok) return false;
    switch (kind) {
    case bkYear: code = BbqYearText(year) + "----"; break;
    case bkMonth:
    case bkQuarter:
    case bkHalfYear: code = BbqYearText(year) + BbqTwoDigits(period) + "--"; break;
    case bkNumbered: code = "------" + BbqTwoDigits(sub); break;
    default: code = BbqYearText(year) + BbqTwoDigits(period) + BbqTwoDigits(sub); break;
    }
    return true;
}

bool DecodeBbq(std::string_view code, int kind, int& year, int& period, int& sub) noexcept
{
    if (!IsValidBbq(code, kind)) return false;
    const BbqPieces p(code);
    year = p.year;
    period = p.period;
    sub = p.sub;
    return true;
}

std::string BbqBack(std::string_view code, int kind, int n)
{
    return ShiftCode(code, kind, -static_cast<long long>(n), false);
}

std::string OffsetBbq(std::string_view code, int kind, int delta)
{
    return ShiftCode(code, kind, delta, false);
}

std::string TRpBbq::Shift(std::string_view code, int kind, int delta) const
{
    return ShiftCode(code, kind, delta, true);
}

std::string ShiftBbq(std::string_view code, int kind, int delta) { return TRpBbq().Shift(code, kind, delta); }

}  // namespace qs::lib
