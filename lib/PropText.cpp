#include "lib/PropText.h"

#include "lib/Escape.h"
#include "lib/NumberText.h"
#include "lib/OptionText.h"

namespace qs::lib {

namespace {

constexpr std::string_view kLineSep = "\r\n";
constexpr std::string_view kKvSep = "=";

void SetEscaped(std::string& text, std::string_view name, std::string_view value)
{
    SetOptionValue(text, name, EscapeStr(value), kLineSep, kKvSep);
}

std::string_view BoolText(bool value) { return value ? "true" : "false"; }

std::string_view TrimBlanks(std::string_view s)
{
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    return s;
}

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

void WritePropFloat(std::string& text, std::string_view name, double value)
{
    SetEscaped(text, name, FloatToStrGeneral(value, 15));
}

void WritePropStrings(std::string& text, std::string_view name, const std::vector<std::string>& strings)
{
    if (strings.empty()) return;
    std::string joined;
    for (const std::string& line : strings) {
        joined += line;
        joined += "\r\n";
    }
    SetEscaped(text, name, joined);
}

void WritePropPoint(std::string& text, std::string_view name, std::int32_t x, std::int32_t y)
{
    std::string inner;
    SetListOptionInt(inner, "x", x);
    SetListOptionInt(inner, "y", y);
    WritePropStr(text, name, inner, "");
}

void WritePropInts(std::string& text, std::string_view name, const std::vector<std::int32_t>& values)
{
    if (values.empty()) return;
    std::string joined;
    for (std::int32_t v : values) {
        joined += std::to_string(v);
        joined += ',';
    }
    WritePropStr(text, name, joined, "");
}

void WritePropExp(std::string& text, std::string_view name, const TExp& exp)
{
    std::string inner;
    SetListOption(inner, "zzexp", exp.zz);
    SetListOption(inner, "hzexp", EscapeStr(exp.hz));
    WritePropStr(text, name, inner, "");
}

std::string ReadPropStr(std::string_view text, std::string_view name, std::string_view def)
{
    std::string value;
    if (!FindOptionValue(text, name, value, kLineSep, kKvSep) || value.empty()) return std::string(def);
    return UnescapeStr(value);
}

bool ReadPropBool(std::string_view text, std::string_view name, bool def)
{
    std::string value = ReadPropStr(text, name, "");
    return value.empty() ? def : value == "true";
}

std::int32_t ReadPropInt(std::string_view text, std::string_view name)
{
    return StrToIntDefault(ReadPropStr(text, name, ""), 0);
}

std::uint8_t ReadPropByte(std::string_view text, std::string_view name)
{
    return static_cast<std::uint8_t>(ReadPropInt(text, name) & 0xFF);
}

TExp ReadPropExp(std::string_view text, std::string_view name)
{
    std::string inner = ReadPropStr(text, name, "");
    TExp exp;
    exp.zz = ReadListOption(inner, "zzexp");
    exp.hz = UnescapeStr(ReadListOption(inner, "hzexp"));
    return exp;
}

std::vector<std::int32_t> ReadPropInts(std::string_view text, std::string_view name)
{
    std::vector<std::int32_t> values;
    std::string value = ReadPropStr(text, name, "");
    if (TrimBlanks(value).empty()) return values;
    if (value.back() != ',') value += ',';
    std::size_t pos = 0;
    for (std::size_t comma; (comma = value.find(',', pos)) != std::string::npos; pos = comma + 1)
        values.push_back(StrToIntDefault(std::string_view(value).substr(pos, comma - pos), 0));
    return values;
}

}  // namespace qs::lib
