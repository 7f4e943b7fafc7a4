// Numbers to texts and back: tolerant parsing with defaults, hexadecimal texts, Chinese numerals, the
// elapsed-time text, the organisation-code check character, column letters and cell names.
// Number texts never depend on the user's locale: the decimal point is ".".
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace qs::lib {

// The integer conversion every typed getter uses: leading blanks skipped, an optional sign, decimal
// digits, or hexadecimal digits after "$", "x"/"X" or "0x"/"0X" (hexadecimal up to FFFFFFFF, taken as
// the 32-bit pattern). Any other character, nothing after the sign, or an overflow makes it invalid.
bool TryStrToInt(std::string_view s, std::int32_t& value) noexcept;
// The decimal number: surrounding blanks, optional sign, digits, ".", optional exponent.
bool TryStrToFloat(std::string_view s, long double& value) noexcept;

long double StrToExtendedDef(std::string_view s, long double defaultValue) noexcept;
long double StrToDoubleDef(std::string_view s, double defaultValue) noexcept;
std::int32_t StrToIntDefault(std::string_view s, std::int32_t defaultValue) noexcept;
// The number rounded half to even; so "2.5" gives 2 and "3.5" gives 4.
std::int32_t StrToIntRound(std::string_view s, std::int32_t defaultValue) noexcept;
bool IsIntegerText(std::string_view s) noexcept;
bool IsFloatText(std::string_view s) noexcept;
// 0 when a < b, 1 when equal, 2 when a > b.
std::uint8_t CompareFloats(long double a, long double b) noexcept;

// The general decimal text of a number: at most `precision` significant digits, fixed notation unless
// the number needs more integer digits than that or is below 0.0001, then "1.5E-7" style.
std::string FloatToStrGeneral(long double value, int precision = 15);

// The value of a hexadecimal digit (either case), -1 for any other character.
int HexDigit(char c) noexcept;
// Hexadecimal texts: two upper-case digits a byte, high nibble first.
std::string StrToHex(std::string_view bytes);
// One byte a pair of digits; a character that is not a digit counts as 0; an odd last digit is ignored.
std::string HexToStr(std::string_view hex);
// 2 * count digits into out; -1 (nothing written) when outSize is too small, else the digits written.
int BufToHex(const void* buffer, int count, char* out, int outSize) noexcept;
// hexLen / 2 bytes into out; -1 when count is below that, else 1 + the bytes written.
int HexToBuf(const char* hex, int hexLen, void* out, int count) noexcept;
inline std::string BufToHexStr(const void* buffer, std::size_t count)
{
    return StrToHex(std::string_view(static_cast<const char*>(buffer), count));
}
inline std::string HexBufToStr(const char* hex, std::size_t count)
{
    return HexToStr(std::string_view(hex, count));
}

// Chinese numerals.
std::string IntToChineseDigits(std::int64_t value);
std::string NumberToChineseWords(double value);
std::string FloatToChineseWords(int decimals, double value);

// Puts the elapsed time ("1小时2分3秒") in front of text; 0 ms leaves text as it is.
void MsToDurationText(std::uint32_t ms, std::string& text);
// The clock text of a running time with every unit written: "0小时0分0秒", "1小时2分3秒". withinDay
// counts hours within a day (25 hours show as 1), as the elapsed display of long operations does.
std::string ClockDurationText(std::int64_t ms, bool withinDay = true);
// The check character of an 8-character organisation code; ' ' when the code is not valid.
char OrgCodeCheckChar(std::string_view code) noexcept;
// Column letters of a 0-based column (A, .., Z, AA, ..); "ERR" for a negative column.
std::string ColToLetters(int col);
// The name of the cell at a 0-based row and column: CellName(9, 27) is "AB10".
std::string CellName(int row, int col);
// A grid cell name, upper-cased: one or two letters (A = 0; AA = 26, ZZ = 701), then the row number from
// at most four characters after them. col and row stay -1 when the name (at least two characters) does not
// start with one or two letters; row is -1 when those characters are no row number of 1 or more. So a name
// of three letters (AAA1) has no row.
void ParseCellName(std::string_view name, int& col, int& row);
// Also takes a report path ("report->B3", the part after the last "->"); true when a row was found.
bool ParseCellRef(std::string_view ref, int& row, int& col);
// ParseCellRef as a pair: (row, column), or (-1, -1) when no cell is named.
std::pair<int, int> CellNameToPoint(std::string_view name);
std::string VersionText(const std::array<std::int32_t, 4>& version);
// Texts are UTF-8 in memory already, and no character that the system code page can hold needs a
// surrogate pair, so the exchange files' UTF-8 is the text itself.
inline std::string StrToUtf8(std::string_view s) { return std::string(s); }

}  // namespace qs::lib
