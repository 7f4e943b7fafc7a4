// Calendar arithmetic on the platform's date values: days counted from 30 December 1899, the time of day
// as the fraction. Proleptic Gregorian calendar, years 1 to 9999; nothing here reads the locale or the
// time zone except NowLocal.
#pragma once

#include <string>
#include <string_view>

namespace qs::lib {

using TDateTime = double;

bool IsLeapYear(int year) noexcept;

// The month's length; 0 for year 0 or above 9999 or a month outside 1-12.
int DaysInMonthOf(int year, int month) noexcept;

// True and the date for year 1-9999, month 1-12 and day 1 to the month's length; false otherwise.
bool TryMakeDate(int year, int month, int day, TDateTime& date) noexcept;

// The date of a day that TryMakeDate accepts (no checks).
TDateTime EncodeDate(int year, int month, int day) noexcept;

// Year, month and day of the day that holds the date value.
void DecodeDate(TDateTime date, int& year, int& month, int& day) noexcept;

// Day of the week, Sunday 1 to Saturday 7.
int DayOfWeek(TDateTime date) noexcept;

// Hours of the day (0-23) of a date value.
int HourOf(TDateTime date) noexcept;

// The present local date and time (whole seconds).
TDateTime NowLocal();

// Date-time texts in the program's one fixed format, "YYYY-MM-DD hh:mm:ss" (never the user's settings).
// Reading also takes "/" between the date parts, a date without its time and a time without seconds;
// false for anything else or a day that does not exist. A value written and read back is equal to the
// original when it holds whole seconds.
std::string DateTimeToText(TDateTime value);
bool TryTextToDateTime(std::string_view text, TDateTime& value);

}  // namespace qs::lib
