/*
 * Typed wrappers over the list-option text: each Put turns its value into text and stores it under
 * a name with WriteListOption, and each Get reads the text back with ReadListOption and converts
 * it. A rectangle or condition is first written as an inner option text of its own, which then
 * becomes the value of the outer name. The readers undo exactly the writers' encoding, so escaping
 * and separators must change in pairs.
 */
#include "lib/ShortOption.h"

#include "lib/Escape.h"
#include "lib/NumberText.h"
#include "lib/OptionText.h"
#include "lib/RtlText.h"
#include "lib/StrUtil.h"

namespace qs::lib {

void PutOpt(std::string& text, std::string_view name, std::string_view value)
{
    WriteListOption(text, name, value);
}

void PutOptInt(std::string& text, std::string_view name, std::int32_t value)
{
    PutOpt(text, name, std::to_string(value));
}

void PutOptByte(std::string& text, std::string_view name, std::uint8_t value)
{
    PutOpt(text, name, std::to_string(value));
}

void PutOptFloat(std::string& text, std::string_view name, long double value)
{
    PutOpt(text, name, FloatToStrGeneral(value));
}

void PutOptBool(std::string& text, std::string_view name, bool value)
{
    PutOpt(text, name, BoolToText(value));
}

void PutOptRect(std::string& text, std::string_view name, const TRect& rect)
{
    // The four corners go into a fresh inner text in the order l, t, r, b, and that whole text is
    // stored as one value.
    std::string inner;
    PutOptInt(inner, "l", rect.Left);
    PutOptInt(inner, "t", rect.Top);
    PutOptInt(inner, "r", rect.Right);
    PutOptInt(inner, "b", rect.Bottom);
    PutOpt(text, name, inner);
}

void PutOptExp(std::string& text, std::string_view name, const TExp& exp)
{
    std::string inner;
    PutOpt(inner, "zzexp", exp.Zz);
    // Only Hz is escaped; Zz is stored as it stands. GetOptExp unescapes only hzexp, so the two
    // routines must change together.
    PutOpt(inner, "hzexp", EscapeStr(exp.Hz));
    PutOpt(text, name, inner);
}

void PutOptLines(std::string& text, std::string_view name, const std::vector<std::string>& lines)
{
    // The lines are joined with CR LF and then escaped, so the breaks stay inside one value.
    // GetOptLines unescapes the value and cuts it again.
    PutOpt(text, name, EscapeStr(JoinStrings(lines, "\r\n")));
}

// The name comes first and the target text last here. The pieces are joined with byte 0x02 and are
// not escaped.
void PutOptList(std::string_view name, const std::vector<std::string>& list, std::string& text)
{
    PutOpt(text, name, JoinStrings(list, "\x02"));
}

std::string GetOpt(std::string_view text, std::string_view name) { return ReadListOption(text, name); }

void GetOptInt(std::string_view text, std::string_view name, std::int32_t& value, std::int32_t defaultValue)
{
    value = StrToIntDefault(GetOpt(text, name), defaultValue);
}

void GetOptByte(std::string_view text, std::string_view name, std::uint8_t& value)
{
    std::int32_t v;
    GetOptInt(text, name, v, 0);
    // Only the low 8 bits are kept: 300 gives 44 and -1 gives 255.
    value = static_cast<std::uint8_t>(v & 0xFF);
}

void GetOptBool(std::string_view text, std::string_view name, bool& value, bool defaultValue)
{
    const std::string v = GetOpt(text, name);
    // An empty value gives the default; any other text counts as true only when it is exactly
    // "true", so "True" gives false.
    value = v.empty() ? defaultValue : v == "true";
}

void GetOptRect(std::string_view text, std::string_view name, TRect& rect)
{
    const std::string inner = GetOpt(text, name);
    // Each corner is found by its name, so reading in the order l, r, t, b does not have to follow
    // the writer's order l, t, r, b.
    GetOptInt(inner, "l", rect.Left, 0);
    GetOptInt(inner, "r", rect.Right, 0);
    GetOptInt(inner, "t", rect.Top, 0);
    GetOptInt(inner, "b", rect.Bottom, 0);
}

void GetOptExp(std::string_view text, std::string_view name, TExp& exp)
{
    const std::string inner = GetOpt(text, name);
    exp.Zz = GetOpt(inner, "zzexp");
    exp.Hz = UnescapeStr(GetOpt(inner, "hzexp"));
}

void GetOptLines(std::string_view text, std::string_view name, std::vector<std::string>& lines)
{
    lines = SplitTextLines(UnescapeStr(GetOpt(text, name)));
}

void GetOptList(std::string_view name, std::vector<std::string>& list, std::string_view text)
{
    // The pieces split at 0x02 are appended, and the list is not cleared first.
    for (std::string& piece : SplitStr(GetOpt(text, name), "\x02")) list.push_back(std::move(piece));
}

}  // namespace qs::lib
