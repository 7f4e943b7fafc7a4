// Built-in functions on dates. A date value is "#yyyy-mm-dd#"; date arguments also come as "yyyymmdd"
// texts (TODAY writes that form), which are read alike.
#include "formula/BuiltinsCommon.h"
#include "lib/DateUtils.h"
#include "lib/NumberText.h"
#include "lib/RpBbq.h"
#include "lib/RtlText.h"

#include <ctime>

namespace qs::formula::builtins {

namespace {

// Month and day are written with two digits.
std::string Pad2(std::int64_t v) { return (v >= 0 && v < 10 ? "0" : "") + std::to_string(v); }

// A date argument's value as "yyyy-mm-dd": without the "#" around it, dashes put in when it has none.
std::string DateText(std::string v)
{
    if (v.starts_with('#')) v = v.size() < 2 ? std::string() : v.substr(1, v.size() - 2);
    if (v.find('-') == std::string::npos) {
        if (v.size() >= 6) v.insert(6, 1, '-');
        if (v.size() >= 4) v.insert(4, 1, '-');
    }
    return v;
}

// The digits at pos (at most len of them) as a number; anything else in them fails.
int DatePart(std::string_view text, std::size_t pos, std::size_t len)
{
    if (pos >= text.size()) Fail();
    const std::string_view digits = text.substr(pos, len);
    std::int32_t value = 0;
    if (digits.find_first_not_of("0123456789") != std::string_view::npos || !lib::TryStrToInt(digits, value))
        Fail();
    return value;
}

struct TDateParts {
    int year = 0, month = 0, day = 0;
};

// Year, month and day of a date text (not checked against the calendar); a part that is no number fails.
TDateParts ReadDate(const std::string& value)
{
    const std::string text = DateText(value);
    return {DatePart(text, 0, 4), DatePart(text, 5, 2), DatePart(text, 8, 2)};
}

lib::TDateTime CalendarDate(const TDateParts& d)
{
    lib::TDateTime date = 0;
    if (!lib::TryMakeDate(d.year, d.month, d.day, date)) Fail();
    return date;
}

// The local date: the day a user sees on the clock, also between midnight and the hour at which UTC
// reaches it.
std::string Today(TArgs&)
{
    int year = 0, month = 0, day = 0;
    lib::DecodeDate(lib::NowLocal(), year, month, day);
    return "#" + std::to_string(year) + Pad2(month) + Pad2(day) + "#";
}

std::string Now(TArgs&)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return Quote(std::to_string(local.tm_hour) + ":" + std::to_string(local.tm_min) + ":" +
                 std::to_string(local.tm_sec));
}

std::string Date(TArgs& a)
{
    const std::int64_t year = a.Integer();
    const std::int64_t month = a.Integer();
    const std::int64_t day = a.Integer();
    return "#" + std::to_string(year) + "-" + Pad2(month) + "-" + Pad2(day) + "#";
}

// "yyyymmdd", or three runs of digits in the order year, month, day (day, month, year when the first is
// below 32).
std::string TextToDate(const std::string& value)
{
    const std::string t = lib::Trim(value);
    std::int32_t whole = 0;
    if (t.size() == 8 && lib::TryStrToInt(t, whole) && whole != 0)
        return "#" + t.substr(0, 4) + "-" + t.substr(4, 2) + "-" + t.substr(6, 2) + "#";
    int numbers[3] = {};
    std::size_t pos = 0;
    for (int& n : numbers) {
        pos = t.find_first_of("0123456789", pos);
        if (pos == std::string::npos) Fail();
        const std::size_t end = std::min(t.find_first_not_of("0123456789", pos), t.size());
        n = DatePart(t, pos, end - pos);
        pos = end;
    }
    if (numbers[0] < 32) std::swap(numbers[0], numbers[2]);
    return "#" + std::to_string(numbers[0]) + "-" + Pad2(numbers[1]) + "-" + Pad2(numbers[2]) + "#";
}

std::string StrToDate(TArgs& a) { return TextToDate(a.Value()); }

std::string DateToStr(TArgs& a) { return Quote(DateText(a.Value())); }

std::string Days(TArgs& a)
{
    const lib::TDateTime from = CalendarDate(ReadDate(a.Value()));
    const lib::TDateTime to = CalendarDate(ReadDate(a.Value()));
    const auto e = static_cast<std::int64_t>(to - from);
    return IntegerText(e == 0 ? 1 : e > 0 ? e + 1 : e - 1);
}

// YEAR, MONTH, DAY, JIDU and WEEKDAY: no value for an empty date.
template <int (*Part)(const TDateParts&)>
std::string DatePartFunction(TArgs& a)
{
    const std::string v = a.Value();
    if (v.empty()) return "NULL";
    return IntegerText(Part(ReadDate(v)));
}

int YearOf(const TDateParts& d) { return d.year; }
int MonthOf(const TDateParts& d) { return d.month; }
int DayOf(const TDateParts& d) { return d.day; }
int QuarterOf(const TDateParts& d) { return (d.month - 1) / 3 + 1; }
// Monday 1 to Sunday 7.
int WeekdayOf(const TDateParts& d) { return (lib::DayOfWeek(CalendarDate(d)) + 5) % 7 + 1; }

constexpr const char* kDigitWords[] = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九"};

std::string DxDate(TArgs& a)
{
    const std::string raw = a.Raw();
    if (IsErrorMarker(raw) || raw == "NULL") return raw;
    const std::string v = a.Host().Value(raw);
    if (IsErrorMarker(v)) return v;
    if (v.empty()) Fail();
    const std::string text = DateText(v);
    const TDateParts d = ReadDate(v);
    std::string out;
    for (char c : text.substr(0, 4)) out += kDigitWords[c - '0'];  // ReadDate took these as digits
    out += "年";
    if (d.month > 9) out += "十";
    if (d.month != 10) out += kDigitWords[d.month % 10];
    out += "月";
    if (d.day > 9) {
        if (d.day >= 20) out += kDigitWords[d.day / 10 % 10];
        out += "十";
    }
    if (d.day % 10 != 0 || d.day < 10) out += kDigitWords[d.day % 10];
    out += "日";
    return Quote(out);
}

std::string WeekOfMonth(TArgs& a)
{
    const std::string v = lib::Trim(a.Value());
    if (!v.starts_with('#')) Fail();
    const TDateParts d = ReadDate(v);
    if (d.year == 0 && d.month == 0 && d.day == 0) return "NULL";
    // The zero date (day 0, 1899-12-30) is no date.
    const lib::TDateTime date = CalendarDate(d);
    if (date == 0) return "NULL";
    return IntegerText(lib::WeekOfMonth(date));
}

std::string AsDate(TArgs& a)
{
    const std::string v = a.ValueNotError();
    if (IsNoValue(v)) return "NULL";
    std::string date = TextToDate(v);
    if (date.size() < 5) Fail();
    return date;
}

std::string IsQuarterStart(TArgs& a)
{
    const std::string m = lib::Trim(a.Value());
    for (const char* first : {"01", "04", "07", "10", "1", "4", "7"})
        if (m == first) return "TRUE";
    return "FALSE";
}

std::string QuarterOfMonth(TArgs& a)
{
    std::int32_t month = 0;
    if (!lib::TryStrToInt(lib::Trim(a.Value()), month)) Fail();
    return Quote(IntegerText((month - 1) / 3 + 1));
}

constexpr TBuiltinEntry kEntries[] = {
    {13, &Guarded<Today>},
    {37, &Guarded<Date>},
    {38, &Guarded<StrToDate>},
    {39, &Guarded<DateToStr>},
    {40, &Guarded<Now>},
    {41, &Guarded<Days>},
    {42, &Guarded<DatePartFunction<YearOf>>},
    {43, &Guarded<DatePartFunction<MonthOf>>},
    {44, &Guarded<DatePartFunction<DayOf>>},
    {45, &Guarded<DatePartFunction<WeekdayOf>>},
    {46, &Guarded<DxDate>},
    {82, &Guarded<DatePartFunction<QuarterOf>>},
    {95, &Guarded<AsDate>},
    {113, &Guarded<IsQuarterStart>},
    {114, &Guarded<QuarterOfMonth>},
    {129, &Guarded<WeekOfMonth>},
};

}  // namespace

std::span<const TBuiltinEntry> DateBuiltins() { return kEntries; }

}  // namespace qs::formula::builtins
