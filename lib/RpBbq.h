// Report periods: the 8-character period codes of the eleven period kinds, their validation, building,
// splitting, shifting and captions, the week numberings they rest on, and today's default period.
//
// A code has three pieces: the year (characters 1-4), the period (5-6) and the sub-period (7-8); a piece
// a kind does not use is filled with "-". Every routine is a pure function; "today" is an argument of
// the default-period routines (the overloads without it read the local clock).
#pragma once

#include <string>
#include <string_view>

#include "lib/DateUtils.h"

namespace qs::lib {

// The period kinds (a task's BbqType).
enum TBbqKind : int {
    bkYear = 0,       // year + "----"
    bkMonth = 1,      // year + month + "--"
    bkQuarter = 2,    // year + quarter + "--"
    bkHalfYear = 3,   // year + half + "--"
    bkHalfMonth = 4,  // year + month + half (01 days 1-15, 02 the rest)
    bkTenDays = 5,    // year + month + ten-day (01, 02, 03 from day 21)
    bkWeek = 6,       // year + month + week of the month (01-05)
    bkDay = 7,        // year + month + day
    bkNumbered = 8,   // the period number in eight digits (or "------" + two digits)
    bkFiveDays = 9,   // year + month + five-day (01-05 days 5n-4..5n, 06 day 26 to the month's end)
    bkYearWeek = 10,  // year + week of the year (01-53) + "--"
};
inline constexpr int kBbqKindCount = 11;

// The kind's identifier in the kind-pair tables ("Pro_Type_year" ...); '' for an unknown kind.
std::string_view BbqKindIdent(int kind) noexcept;

// Four week numberings exist side by side; each routine uses the one its callers rely on.
//  1. WeekOfMonth: with M the Monday after the Sunday that begins the date's Sunday-to-Saturday week, 1 +
//     the Mondays of the date's own month before M; a month has 4 or 5 weeks. Offsets, default periods,
//     the parent week of a day and the weeks and days of a month's breakdown use it.
//  2. DaysInWeekOfMonth: 7 for weeks 2 and 3; week 1 the days up to the first Saturday, the last week
//     the weekday of the month's last day, week 4 of five 7; -1 for a week the month lacks.
//  3. Seven-day blocks (days 7n-6..7n) for conversions from days, and the formula shift's count of five
//     weeks for a month whose first Wednesday plus 28 days still lies in it.
//  4. Period lists of ranges: weeks 01-05 in every month, 01-04 in a month of exactly 28 days.
int WeekOfMonth(TDateTime date) noexcept;
int DaysInWeekOfMonth(int year, int month, int week) noexcept;
// Week of the year: (days since 1 January) div 7 + 1; dayInWeek gets the remainder.
int WeekOfYear(TDateTime date) noexcept;
int WeekOfYear(TDateTime date, int& dayInWeek) noexcept;
// WeekOfYear of 31 December (53 in every year).
int WeeksInYear(int year) noexcept;

// S padded on the left with "0" to Width characters; a longer S is cut to its first Width characters.
std::string ZeroPadLeft(std::string_view s, int width);
void SplitBbqParts(std::string_view code, std::string& yearText, std::string& periodText, std::string& subText);
// Pattern with "YYYY", then "MM", then "DD" replaced by the code's pieces.
std::string FormatBbqDate(std::string_view code, std::string_view pattern);

bool IsValidBbq(std::string_view code, int kind) noexcept;
// The stricter check that also knows the week of the year; used by ShiftBbq and the script importers.
bool IsValidBbqEx(std::string_view code, int kind) noexcept;
// Builds a code from numbers; false, and Code untouched, when a number is out of range for the kind.
bool EncodeBbq(std::string& code, int kind, int year, int period, int sub);
// False when IsValidBbq fails; pieces that are not numbers give -1.
bool DecodeBbq(std::string_view code, int kind, int& year, int& period, int& sub) noexcept;

// The period N periods before Code (N may be negative); '' for an invalid code.
std::string BbqBack(std::string_view code, int kind, int n);
// The period Delta periods after Code.
std::string OffsetBbq(std::string_view code, int kind, int delta);
// The shift of the formula engine's references to earlier periods (Delta negative for earlier ones).
std::string ShiftBbq(std::string_view code, int kind, int delta);

// Carrier of the formula engine's shift; keeps no state.
class TRpBbq {
public:
    std::string Shift(std::string_view code, int kind, int delta) const;
};

// The display text of a period; '' when Code is not 8 characters or a piece it needs is not a number.
std::string BbqToCaption(std::string_view code, int kind);
// part 0: BbqToCaption; 1, 2, 3: Text is that one piece and the piece's caption is returned; any other
// value: the three piece captions of Text joined.
std::string BbqCaptionPart(std::string_view text, int kind, int part);
// The name of a piece for headers (part 1 year, 2 period, 3 sub-period, other: the three joined).
std::string BbqPartCaption(int kind, int part);
std::string BbqKindName(int kind);

// The caption routine that also knows the week of the year. part 0 the whole caption, 1 the year part,
// 2 the middle part, 3 the last part (for part 1-3 the text is one piece).
void BbqCaptionEx(std::string_view code, int kind, int part, std::string& caption);
void BbqCaptionOfKind(std::string_view code, int kind, std::string& caption);

// The period a user most likely reports at the moment Now.
void DefaultBbqParts(std::string& yearText, std::string& periodText, std::string& subText, int kind,
                     TDateTime now);
void DefaultBbqParts(std::string& yearText, std::string& periodText, std::string& subText, int kind);
std::string DefaultBbq(int kind, TDateTime now);
std::string DefaultBbq(int kind);

}  // namespace qs::lib
