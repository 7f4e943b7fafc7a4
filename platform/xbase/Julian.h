// Julian day numbers, as T fields and date keys store dates.
#pragma once

#include <cstdint>

namespace qs::xbase {

inline constexpr std::int64_t kJulian20000101 = 2451545;
// TDateTime day 0 (1899-12-30) as a Julian day number.
inline constexpr std::int64_t kJulianDateTimeZero = 2415019;

// Proleptic Gregorian calendar date to Julian day number.
constexpr std::int64_t JulianDay(int year, int month, int day)
{
    std::int64_t a = (14 - month) / 12;
    std::int64_t y = year + 4800 - a;
    std::int64_t m = month + 12 * a - 3;
    return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

struct CivilDate {
    int year;
    int month;
    int day;
};

constexpr CivilDate CivilFromJulian(std::int64_t jd)
{
    std::int64_t a = jd + 32044;
    std::int64_t b = (4 * a + 3) / 146097;
    std::int64_t c = a - 146097 * b / 4;
    std::int64_t d = (4 * c + 3) / 1461;
    std::int64_t e = c - 1461 * d / 4;
    std::int64_t m = (5 * e + 2) / 153;
    return {static_cast<int>(100 * b + d - 4800 + m / 10), static_cast<int>(m + 3 - 12 * (m / 10)),
            static_cast<int>(e - (153 * m + 2) / 5 + 1)};
}

// Whether year, month and day name a real date (years 1 to 9999).
constexpr bool ValidDate(int year, int month, int day)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

static_assert(JulianDay(2000, 1, 1) == kJulian20000101);
static_assert(JulianDay(1899, 12, 30) == kJulianDateTimeZero);

}  // namespace qs::xbase
