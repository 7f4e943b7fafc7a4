#include "lib/DateUtils.h"

#include <cmath>
#include <ctime>

#include "platform/xbase/Julian.h"

namespace qs::lib {

namespace {

long SerialDay(TDateTime date) noexcept { return static_cast<long>(std::floor(date)); }

}  // namespace

bool IsLeapYear(int year) noexcept { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonthOf(int year, int month) noexcept
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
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

int DayOfWeek(TDateTime date) noexcept
{
    // Serial day 0 (30 December 1899) was a Saturday.
    return static_cast<int>(((SerialDay(date) - 1) % 7 + 7) % 7) + 1;
}

int HourOf(TDateTime date) noexcept
{
    const double fraction = date - std::floor(date);
    // A millisecond of slack so that 18:00 stored as 0.75 minus a rounding error still reads as 18.
    return static_cast<int>(std::floor(fraction * 24.0 + 1e-3 / 3600.0));
}

TDateTime NowLocal()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
           (local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec) / 86400.0;
}

}  // namespace qs::lib
