// Number texts for display and calculation: rounding on the written digits, thousands separators,
// tolerant conversions, amounts in Chinese numerals and date texts. Texts never depend on the locale:
// the decimal point is always ".".
#pragma once

#include <string>
#include <string_view>

#include "lib/NumberText.h"

namespace qs::lib {

// The integer and float conversions of the whole program (lib/NumberText.h) under the names these
// callers use.
inline int TextToIntDef(std::string_view s, int def) noexcept { return StrToIntDefault(s, def); }
inline bool IsIntegerStr(std::string_view s) noexcept { return IsIntegerText(s); }
inline long double TextToFloatDef(std::string_view s, double def) noexcept { return StrToDoubleDef(s, def); }
// S is a number and holds neither "E" nor "e".
bool IsPlainFloatStr(std::string_view s) noexcept;
bool IsNumChar(char ch) noexcept;

// The number text rounded to Decimals decimals on its digits, half away from zero; an exponent form is
// expanded first. The result has exactly Decimals decimals; below 0 it is rounded to tens (-1), hundreds
// (-2), ... without a point ("1250" at -2 gives "1300").
std::string RoundDecimalText(std::string_view numText, int decimals);
// RoundDecimalText of the shortest decimal text that reads back as X: the number the user typed or sees
// is rounded, not its binary neighbour (2.675, stored just below, gives 2.68). Raises for infinities and
// NaN.
std::string RoundShortestText(double x, int decimals);
// RoundDecimalText for display and storage: Decimals above 8 count as 8; below 0 the (expanded) text is
// returned.
std::string RoundNumStr(std::string_view numText, int decimals);

// RoundNumStr of the general text of X, with "," every three integer digits when Thousands is set.
std::string FormatNumber(int decimals, bool thousands, long double x);
std::string FormatNumberPlain(int decimals, long double x);
std::string InsertThousandSeps(std::string_view numText);

// The general text of the number that Text holds, taken through a double; Text itself when it is none.
std::string NormalizeFloatText(std::string_view text);

// The amount in Chinese numerals with 元, 角 and 分; Upper chooses 壹贰叁 over 一二三. Amounts up to
// 9999 9999 9999 9999 are written; larger ones raise qs::Exception.
std::string AmountToChinese(bool upper, double x);

// Year, Sep, two-digit month, Sep, two-digit day (the year as it is).
std::string EncodeDateText(int year, int month, int day, std::string_view sep);
// Code is "YYYYMMDD" of a real date (year at least 1).
bool IsValidDateText(std::string_view code) noexcept;

}  // namespace qs::lib
