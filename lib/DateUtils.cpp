#include "lib/DateUtils.h"

#include <cmath>
#include <ctime>

namespace qs::lib {

namespace {

// Days from 1970-01-01 to 1899-12-30 reversed: the serial day of the Unix epoch.
constexpr long kUnixEpochSerial = 25569;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's civil-calendar algorithm).
long DaysFromCivil(long y, unsigned m, unsigned d) noexcept
{
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long>(doe) - 719468;
}

void CivilFromDays(long z, int& year, int& month, int& day) noexcept
{
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(static_cast<long>(yoe) + era * 400 + (month <= 2));
}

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
    return static_cast<TDateTime>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) +
                                  kUnixEpochSerial);
}

void DecodeDate(TDateTime date, int& year, int& month, int& day) noexcept
{
    CivilFromDays(SerialDay(date) - kUnixEpochSerial, year, month, day);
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
