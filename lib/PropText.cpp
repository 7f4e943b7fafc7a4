/*
 * Writes and reads escaped name=value properties in CR LF option texts. Most writers skip a value
 * equal to its default, and the Int, Float and BoolText writers always write. Nested values such
 * as points and expressions are built as short option texts and then stored escaped. The readers
 * undo the escaping and fall back to a default for a missing or empty value.
 */
#include "lib/PropText.h"

#include "lib/Escape.h"
#include "lib/IntList.h"
#include "lib/NumberText.h"
#include "lib/OptionText.h"
#include "lib/RtlText.h"
#include "lib/ShortOption.h"

namespace qs::lib {

namespace {

constexpr std::string_view kLineSep = "\r\n";
constexpr std::string_view kKvSep = "=";

void SetEscaped(std::string& text, std::string_view name, std::string_view value)
{
    SetOptionValue(text, name, EscapeStr(value), kLineSep, kKvSep);
}

std::string_view BoolText(bool value) { return value ? "true" : "false"; }

}  // namespace

void WritePropStr(std::string& text, std::string_view name, std::string_view value, std::string_view def)
{
    if (value != def) SetEscaped(text, name, value);
}

void WritePropBoolText(std::string& text, std::string_view name, bool value)
{
    SetEscaped(text, name, BoolText(value));
}

void WritePropBool(std::string& text, std::string_view name, bool value, bool def)
{
    if (value != def) WritePropBoolText(text, name, value);
}

void WritePropInt(std::string& text, std::string_view name, std::int32_t value)
{
    SetEscaped(text, name, std::to_string(value));
}

// The value is formatted with 15 significant digits requested from FloatToStrGeneral.
void WritePropFloat(std::string& text, std::string_view name, double value)
{
    SetEscaped(text, name, FloatToStrGeneral(value, 15));
}

void WritePropStrings(std::string& text, std::string_view name, const std::vector<std::string>& strings)
{
    if (strings.empty()) return;
    std::string joined;
    // Every line, including the last, ends in CR LF, so {"a", "b"} is stored as the escaped form
    // of "a\r\nb\r\n".
    for (const std::string& line : strings) {
        joined += line;
        joined += "\r\n";
    }
    SetEscaped(text, name, joined);
}

void WritePropPoint(std::string& text, std::string_view name, const TIntPair& point)
{
    std::string inner;
    PutOptInt(inner, "x", point.X);
    PutOptInt(inner, "y", point.Y);
    // The inner text holds both x and y, so it is never empty and is always written.
    WritePropStr(text, name, inner, "");
}

void WritePropIntList(std::string& text, std::string_view name, const TIntList& list)
{
    if (list.Count() > 0) WritePropStr(text, name, IntListToStr(list, ","), "");
}

void WritePropExp(std::string& text, std::string_view name, const TExp& exp)
{
    std::string inner;
    PutOpt(inner, "zzexp", exp.Zz);
    // Only hz is escaped inside the inner text, and then WritePropStr escapes the whole inner text
    // again. ReadPropExp undoes this in reverse order.
    PutOpt(inner, "hzexp", EscapeStr(exp.Hz));
    WritePropStr(text, name, inner, "");
}

std::string ReadPropStr(std::string_view text, std::string_view name, std::string_view def)
{
    std::string value;
    // A missing key and an empty value both give def.
    if (!FindOptionValue(text, name, value, kLineSep, kKvSep) || value.empty()) return std::string(def);
    return UnescapeStr(value);
}

bool ReadPropBool(std::string_view text, std::string_view name, bool def)
{
    std::string value = ReadPropStr(text, name, "");
    // Only the exact text "true" reads as true, and any other non-empty text reads as false.
    return value.empty() ? def : value == "true";
}

std::int32_t ReadPropInt(std::string_view text, std::string_view name)
{
    return StrToIntDefault(ReadPropStr(text, name, ""), 0);
}

std::uint8_t ReadPropByte(std::string_view text, std::string_view name)
{
    // Only the low 8 bits are kept, so a stored 300 reads as 44.
    return static_cast<std::uint8_t>(ReadPropInt(text, name) & 0xFF);
}

TExp ReadPropExp(std::string_view text, std::string_view name)
{
    std::string inner = ReadPropStr(text, name, "");
    TExp exp;
    exp.Zz = GetOpt(inner, "zzexp");
    exp.Hz = UnescapeStr(GetOpt(inner, "hzexp"));
    return exp;
}

void ReadPropIntList(std::string_view text, std::string_view name, TIntList& list)
{
    std::string value = ReadPropStr(text, name, "");
    // Entries are appended to list without clearing it, and a blank value (by Trim) adds nothing.
    if (Trim(value).empty()) return;
    // The trailing comma ends the last item, so "1,2,3" becomes "1,2,3," and yields 1, 2 and 3.
    // The empty item in "1,,2" is parsed with 0 as the fallback.
    if (value.back() != ',') value += ',';
    std::size_t pos = 0;
    for (std::size_t comma; (comma = value.find(',', pos)) != std::string::npos; pos = comma + 1)
        list.Add(StrToIntDefault(std::string_view(value).substr(pos, comma - pos), 0));
}

}  // namespace qs::lib
