/*
 * Converts between calendar dates and serial date values through Julian day numbers. EncodeDate
 * subtracts the Julian day of serial day 0, and DecodeDate adds it back before CivilFromJulian
 * splits the day. Every reader of a value first floors it with SerialDay, so the fractional part
 * is the time of day and a negative value belongs to the earlier day. TryMakeDate and
 * TryTextToDateTime check the day against DaysInMonthOf before encoding; EncodeDate itself checks
 * nothing. The text form writes and reads whole seconds through TimeOfDay.
 */
#include "lib/DateUtils.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "platform/xbase/Julian.h"

namespace qs::lib {

namespace {

// Floors rather than truncates: -0.25 gives day -1 at 18:00, where a cast alone would give day 0.
long SerialDay(TDateTime date) noexcept { return static_cast<long>(std::floor(date)); }

}  // namespace

// Gregorian rule: 1900 is not leap because it is divisible by 100, but 2000 is because it is
// divisible by 400.
bool IsLeapYear(int year) noexcept { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonthOf(int year, int month) noexcept
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The range check comes before indexing, so a bad month never reads outside kDays. The 0 it
    // returns makes every day fail TryMakeDate.
    if (year <= 0 || year > 9999 || month < 1 || month > 12) return 0;
    return kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

bool TryMakeDate(int year, int month, int day, TDateTime& date) noexcept
{
    if (day < 1 || day > DaysInMonthOf(year, month)) return false;
    date = EncodeDate(year, month, day);
    return true;
}

TDateTime EncodeDate(int year, int month, int day) noexcept
{
    return static_cast<TDateTime>(xbase::JulianDay(year, month, day) - xbase::kJulianDateTimeZero);
}

void DecodeDate(TDateTime date, int& year, int& month, int& day) noexcept
{
    const xbase::CivilDate civil = xbase::CivilFromJulian(SerialDay(date) + xbase::kJulianDateTimeZero);
    year = civil.year;
    month = civil.month;
    day = civil.day;
}

// Subtracting one makes Sunday 0, and the +7 keeps negative days in range: serial 0 gives ((-1 %
// 7) + 7) % 7 + 1 = 7.
int DayOfWeek(TDateTime date) noexcept
{
    // Serial day 0 (30 December 1899) was a Saturday.
    return static_cast<int>(((SerialDay(date) - 1) % 7 + 7) % 7) + 1;
}

int HourOf(TDateTime date) noexcept
{
    // Measured from the floor, so the fraction lies in [0, 1) for negative values too.
    const double fraction = date - std::floor(date);
    // A millisecond of slack so that 18:00 stored as 0.75 minus a rounding error still reads as 18.
    return static_cast<int>(std::floor(fraction * 24.0 + 1e-3 / 3600.0));
}

namespace {

TDateTime TimeOfDay(int hour, int minute, int second) noexcept
{
    // 18:00:00 gives 64800 / 86400 = 0.75.
    return (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
}

// Reads up to maxDigits digits (at least one) at pos.
bool ReadNumber(std::string_view text, std::size_t& pos, int maxDigits, int& number)
{
    int digits = 0;
    number = 0;
    // Stops at maxDigits even inside a longer run of digits. A five-digit year therefore leaves a
    // digit where the separator must be, and the text is refused.
    while (pos < text.size() && digits < maxDigits && text[pos] >= '0' && text[pos] <= '9') {
        number = number * 10 + (text[pos++] - '0');
        ++digits;
    }
    return digits > 0;
}

}  // namespace

std::string DateTimeToText(TDateTime value)
{
    // Whole seconds, rounded, so that a value made by NowLocal reads back unchanged.
    long long seconds = static_cast<long long>(std::llround((value - std::floor(value)) * 86400.0));
    TDateTime day = std::floor(value);
    // Rounding can reach a full day: a fraction of 0.999999 gives 86399.9136, which rounds to
    // 86400, so the carry moves to the next day at 00:00:00.
    if (seconds >= 86400) {
        seconds -= 86400;
        day += 1;
    }
    int year = 0, month = 0, dayOfMonth = 0;
    DecodeDate(day, year, month, dayOfMonth);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", year, month, dayOfMonth,
                  static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                  static_cast<int>(seconds % 60));
    return text;
}

bool TryTextToDateTime(std::string_view text, TDateTime& value)
{
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    std::size_t pos = 0;
    int year = 0, month = 0, day = 0;
    auto separator = [&](char a, char b) {
        if (pos >= text.size() || (text[pos] != a && text[pos] != b)) return false;
        ++pos;
        return true;
    };
    // Month and day may have one or two digits; their ranges are left to TryMakeDate.
    if (!ReadNumber(text, pos, 4, year) || !separator('-', '/') || !ReadNumber(text, pos, 2, month) ||
        !separator('-', '/') || !ReadNumber(text, pos, 2, day))
        return false;
    TDateTime date = 0;
    if (!TryMakeDate(year, month, day, date)) return false;
    int hour = 0, minute = 0, second = 0;
    // Any text after the date must be a time: a blank or 'T', then hour:minute, an optional
    // :second, and nothing after it.
    if (pos < text.size()) {
        if (!separator(' ', 'T') || !ReadNumber(text, pos, 2, hour) || !separator(':', ':') ||
            !ReadNumber(text, pos, 2, minute))
            return false;
        if (pos < text.size() && (!separator(':', ':') || !ReadNumber(text, pos, 2, second))) return false;
        // Ranges are checked here because ReadNumber limits only the number of digits; 24:00 is
        // refused.
        if (pos != text.size() || hour > 23 || minute > 59 || second > 59) return false;
    }
    value = date + TimeOfDay(hour, minute, second);
    return true;
}

TDateTime NowLocal()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // tm_year counts from 1900 and tm_mon from 0, hence the offsets below.
    localtime_r(&now, &local);
    return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
           TimeOfDay(local.tm_hour, local.tm_min, local.tm_sec);
}

}  // namespace qs::lib
