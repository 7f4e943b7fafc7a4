// Captions and names of report periods, and today's default period.
#include <algorithm>
#include <string>

#include "lib/BbqPieces.h"
#include "lib/NumFormat.h"
#include "lib/RpBbq.h"
#include "lib/Texts.h"

namespace qs::lib {

using namespace texts;

namespace {

// The year piece is captioned only for kinds whose code starts with a calendar year: the range
// bkYear through bkDay, plus bkFiveDays. Any other kind keeps the year text as it is.
bool UsesYear(int kind) noexcept { return (kind >= bkYear && kind <= bkDay) || kind == bkFiveDays; }

// The caption of a numeric year piece.
std::string YearCaption(const std::string& text) { return text + kCapYear; }

// The caption of a numeric period piece; the text unchanged for a kind that has none.
std::string PeriodCaption(const std::string& text, int kind)
{
    // Kinds that split a month (half-month, ten-days, week, day, five-days) have the month as
    // their period piece. They therefore share the month caption.
    switch (kind) {
    case bkMonth:
    case bkHalfMonth:
    case bkTenDays:
    case bkWeek:
    case bkDay:
    case bkFiveDays: return text + kCapMonth;
    case bkQuarter: return std::string(kCapNo) + text + kCapQuarter;
    // Only "01" is the first half-year; any other numeric text, "02" included, gets the second
    // half-year caption.
    case bkHalfYear: return text == "01" ? kCapFirstHalfYear : kCapSecondHalfYear;
    default: return text;
    }
}

// Five-day n covers days 5n-4 to 5n; the sixth runs from day 26 to the month's end.
std::string FiveDaySpan(int n)
{
    // For example, n = 3 gives "11" + kCapDaySpanTo + "15" + kCapDay. Every n of 6 or more gives
    // the to-month-end caption.
    if (n > 5) return kCapToMonthEnd;
    return std::to_string(5 * n - 4) + kCapDaySpanTo + std::to_string(5 * n) + kCapDay;
}

std::string NumberedCaption(long long number)
{
    return std::string(kCapNo) + std::to_string(number) + kCapPeriod;
}

// The caption of a numeric sub-period piece; the text unchanged for a kind that has none.
std::string SubCaption(const std::string& text, int kind)
{
    // The period piece "01" picks the first caption. The ten-days and half-month kinds give every
    // other text the last caption.
    switch (kind) {
    case bkHalfMonth: return text == "01" ? kCapFirstHalfMonth : kCapSecondHalfMonth;
    case bkTenDays: return text == "01" ? kCapTenDays[0] : text == "02" ? kCapTenDays[1] : kCapTenDays[2];
    // Week texts "01" to "04" map to the first four captions. "05", or any other number, falls
    // through to the fifth.
    case bkWeek: {
        for (int w = 1; w <= 4; ++w)
            if (text == ZeroPadLeft(std::to_string(w), 2)) return kCapWeeksOfMonth[w - 1];
        return kCapWeeksOfMonth[4];
    }
    case bkDay: return text + kCapDay;
    case bkNumbered: return NumberedCaption(TextToIntDef(text, 0));
    case bkFiveDays: return FiveDaySpan(TextToIntDef(text, 0));
    default: return text;
    }
}

std::string PieceCaption(const std::string& text, int kind, int part)
{
    // Pieces that are not integers, such as "--", come back unchanged whatever the part.
    if (!IsIntegerStr(text)) return text;
    switch (part) {
    case 1: return UsesYear(kind) ? YearCaption(text) : text;
    case 2: return PeriodCaption(text, kind);
    default: return SubCaption(text, kind);
    }
}

// The numbered period a code stands for when every "-" counts as "0"; false when it is not a number.
bool NumberedValue(std::string_view code, int& number)
{
    // For example, "-----123" becomes "00000123", which reads as 123.
    std::string digits(code);
    for (char& c : digits)
        if (c == '-') c = '0';
    return TryStrToInt(digits, number);
}

// Pads a one-character piece to two characters, so "7" becomes "07". Empty and longer texts are
// unchanged, so the four-digit year and an empty piece pass through.
std::string PadOne(const std::string& s) { return s.size() == 1 ? "0" + s : s; }

}  // namespace

std::string BbqToCaption(std::string_view code, int kind)
{
    // Only full eight-character codes are captioned. The result is empty whenever a piece the kind
    // needs is not numeric, for example "2024----" for the month kind.
    if (code.size() != 8) return "";
    const BbqPieces p(code);
    switch (kind) {
    case bkYear: return p.yearIsNum ? YearCaption(p.yearText) : "";
    case bkMonth:
    case bkQuarter:
    case bkHalfYear:
        if (!p.yearIsNum || !p.periodIsNum) return "";
        return YearCaption(p.yearText) + PeriodCaption(p.periodText, kind);
    case bkHalfMonth:
    case bkTenDays:
    case bkWeek:
    case bkDay:
    case bkFiveDays:
        if (!p.AllNum()) return "";
        return YearCaption(p.yearText) + PeriodCaption(p.periodText, kind) + SubCaption(p.subText, kind);
    case bkNumbered: {
        int number = 0;
        // The numbered kind reads the whole code as one number, not as three pieces.
        return NumberedValue(code, number) ? NumberedCaption(number) : "";
    }
    default: return "";
    }
}

// Part 0 captions the whole code strictly (empty on bad pieces). Parts 1 to 3 treat text as that
// single piece. Any other part splits the code and captions each piece, keeping non-numeric pieces
// as raw text instead of returning empty.
std::string BbqCaptionPart(std::string_view text, int kind, int part)
{
    if (part == 0) return BbqToCaption(text, kind);
    if (part >= 1 && part <= 3) return PieceCaption(std::string(text), kind, part);
    std::string yearText, periodText, subText;
    SplitBbqParts(text, yearText, periodText, subText);
    return PieceCaption(yearText, kind, 1) + PieceCaption(periodText, kind, 2) + PieceCaption(subText, kind, 3);
}

std::string BbqPartCaption(int kind, int part)
{
    struct Names {
        const char* year;
        const char* period;
        const char* sub;
    };
    // Rows are indexed by kind value, so their order must follow the kind numbering. An empty name
    // means the kind has no such piece.
    static constexpr Names kNames[kBbqKindCount] = {
        {kPartYear, "", ""},
        {kPartYear, kPartMonth, ""},
        {kPartYearShort, kPartQuarter, ""},
        {kPartYear, kPartHalfYear, ""},
        {kPartYear, kPartMonth, kPartHalfMonth},
        {kPartYear, kPartMonth, kPartTenDays},
        {kPartYear, kPartMonth, kPartWeek},
        {kPartYear, kPartMonth, kPartDay},
        {"", "", kPartPeriod},
        {kPartYear, kPartMonth, kPartFiveDays},
        {"", "", ""},
    };
    if (kind < 0 || kind >= kBbqKindCount) return "";
    const Names& n = kNames[kind];
    switch (part) {
    case 1: return n.year;
    case 2: return n.period;
    case 3: return n.sub;
    // A part outside 1 to 3 names the whole code as the three names joined.
    default: return std::string(n.year) + n.period + n.sub;
    }
}

std::string BbqKindName(int kind) { return kind >= 0 && kind < kBbqKindCount ? kBbqKindNames[kind] : ""; }

void BbqCaptionEx(std::string_view code, int kind, int part, std::string& caption)
{
    caption.clear();
    // True when code holds a single piece; the same text is then copied into all three pieces
    // below. Otherwise code must be a full eight-character code.
    const bool wholeCode = part >= 1 && part <= 3;
    if (!wholeCode && code.size() != 8) return;
    // A numbered code that parses as an integer is captioned whole and returns before the part
    // switch, so every part gets the same caption.
    if (kind == bkNumbered) {
        int number = 0;
        if (TryStrToInt(code, number)) {
            caption = NumberedCaption(number);
            return;
        }
    }
    std::string y, m, l;
    if (wholeCode) {
        y = m = l = std::string(code);
    } else {
        SplitBbqParts(code, y, m, l);
    }
    const bool yNum = IsIntegerStr(y), mNum = IsIntegerStr(m), lNum = IsIntegerStr(l);
    switch (kind) {
    case bkYear:
        if (yNum) y = YearCaption(y);
        m.clear();
        l.clear();
        break;
    case bkMonth:
    case bkQuarter:
        // Month and quarter blank any non-numeric piece. The kinds below instead keep every piece
        // as cut unless all the needed pieces are numeric.
        y = yNum ? YearCaption(y) : "";
        m = mNum ? PeriodCaption(m, kind) : "";
        l.clear();
        break;
    case bkHalfYear:
        if (yNum && mNum) {
            y = YearCaption(y);
            m = PeriodCaption(m, kind);
            l.clear();
        }
        break;
    case bkHalfMonth:
    case bkTenDays:
    case bkWeek:
    case bkDay:
    case bkFiveDays:
        if (yNum && mNum && lNum) {
            y = YearCaption(y);
            m = PeriodCaption(m, kind);
            l = SubCaption(l, kind);
        }
        break;
    case bkYearWeek:
        if (yNum && mNum) {
            y = YearCaption(y);
            m = std::string(kCapNo) + m + kCapWeek;
            l.clear();
        }
        break;
    default:
        break;  // the numbered kind with a code that is not a number, and unknown kinds: the parts as cut
    }
    // The piece is chosen only after all three are captioned; part 0 or any other part joins them.
    switch (part) {
    case 1: caption = y; break;
    case 2: caption = m; break;
    case 3: caption = l; break;
    default: caption = y + m + l; break;
    }
}

void BbqCaptionOfKind(std::string_view code, int kind, std::string& caption)
{
    BbqCaptionEx(code, kind, 0, caption);
}

void DefaultBbqParts(std::string& yearText, std::string& periodText, std::string& subText, int kind,
                     TDateTime now)
{
    // These dashes are the defaults, so a kind that sets no piece leaves it as dashes.
    yearText = "----";
    periodText = "--";
    subText = "--";
    int y = 0, m = 0, d = 0;
    DecodeDate(now, y, m, d);
    auto previousMonth = [&] {
        if (--m == 0) {
            m = 12;
            --y;
        }
    };
    auto setDate = [&](TDateTime date) {
        DecodeDate(date, y, m, d);
        yearText = std::to_string(y);
        periodText = std::to_string(m);
    };
    // The date of now without its time of day, used for the day arithmetic below.
    const TDateTime today = EncodeDate(y, m, d);
    switch (kind) {
    // The year defaults to last year until September: August 2024 gives "2024", August 2024 gives
    // "2023" only if m < 9, i.e. any month from January to August gives the previous year.
    case bkYear: yearText = std::to_string(m < 9 ? y - 1 : y); break;
    case bkMonth:
        // Up to the 20th the previous month is the default; for example, 15 January 2024 gives
        // "2023" and "12".
        if (d <= 20) previousMonth();
        yearText = std::to_string(y);
        periodText = std::to_string(m);
        break;
    case bkQuarter: {
        int q = 0;
        // Quarter-end months give their own quarter. January and February give Q4 of last year.
        // Other months give the previous quarter, e.g. May gives (5+2)/3-1 = 1.
        if (m % 3 == 0) {
            q = m / 3;
        } else if (m <= 2) {
            q = 4;
            --y;
        } else {
            q = (m + 2) / 3 - 1;
        }
        yearText = std::to_string(y);
        periodText = std::to_string(q);
        break;
    }
    case bkHalfYear: {
        int h = 1;
        // December gives this year's second half, January to May give last year's second half, and
        // June to November give this year's first half.
        if (m == 12) {
            h = 2;
        } else if (m <= 5) {
            h = 2;
            --y;
        }
        yearText = std::to_string(y);
        periodText = std::to_string(h);
        break;
    }
    case bkHalfMonth: {
        int half = 1;
        // Before the 16th this gives the previous month's second half; from the 16th it gives this
        // month's first half.
        if (d < 16) {
            previousMonth();
            half = 2;
        }
        yearText = std::to_string(y);
        periodText = std::to_string(m);
        subText = std::to_string(half);
        break;
    }
    case bkTenDays: {
        int tenDay = 3;
        // Days 21 to 31 give ten-day 2 and days 11 to 20 give ten-day 1. Days 1 to 10 give the
        // previous month's third ten-day.
        if (d > 20) {
            tenDay = 2;
        } else if (d > 10) {
            tenDay = 1;
        } else {
            previousMonth();
        }
        yearText = std::to_string(y);
        periodText = std::to_string(m);
        subText = std::to_string(tenDay);
        break;
    }
    case bkWeek: {
        // Steps back DayOfWeek(today) - 1 days. The year, month and week of the month are then
        // taken from that day, not from today.
        const TDateTime sunday = today - (DayOfWeek(today) - 1);
        setDate(sunday);
        subText = std::to_string(WeekOfMonth(sunday));
        break;
    }
    case bkDay:
        // Before 18:00 the default is yesterday. setDate decodes the chosen date into d, so
        // subText takes that day's number.
        setDate(HourOf(now) < 18 ? today - 1 : today);
        subText = std::to_string(d);
        break;
    case bkNumbered:
        yearText.clear();
        periodText.clear();
        subText = "00000001";
        break;
    case bkFiveDays:
        // The last five-day period that has ended: the one holding the day five days ago (or, early in
        // the month, the previous month's last day).
        setDate(d <= 5 ? today - d : today - 5);
        // For example, on 17 March the 12th is chosen, giving (12-1)/5+1 = 3, days 11 to 15. On 3
        // March the last day of February, say the 29th, gives 6.
        subText = std::to_string(std::min((d - 1) / 5 + 1, 6));
        break;
    default: break;  // the week of the year has no default: eight "-"
    }
    // Month and sub numbers were written without padding, so "3" becomes "03" to keep each piece
    // two characters.
    periodText = PadOne(periodText);
    subText = PadOne(subText);
}

void DefaultBbqParts(std::string& yearText, std::string& periodText, std::string& subText, int kind)
{
    DefaultBbqParts(yearText, periodText, subText, kind, NowLocal());
}

// For example, the month kind on 25 March 2024 gives "2024" + "03" + "--" = "202403--".
std::string DefaultBbq(int kind, TDateTime now)
{
    std::string yearText, periodText, subText;
    DefaultBbqParts(yearText, periodText, subText, kind, now);
    return yearText + periodText + subText;
}

std::string DefaultBbq(int kind) { return DefaultBbq(kind, NowLocal()); }

}  // namespace qs::lib
