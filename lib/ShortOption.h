// Short option texts: name=value pairs separated by ";", in which most model objects keep their
// options. Rectangles and conditions nest a short option text of their own as one quoted value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lib/Records.h"

namespace qs::lib {

void PutOpt(std::string& text, std::string_view name, std::string_view value);
void PutOptInt(std::string& text, std::string_view name, std::int32_t value);
void PutOptByte(std::string& text, std::string_view name, std::uint8_t value);
void PutOptFloat(std::string& text, std::string_view name, long double value);
void PutOptBool(std::string& text, std::string_view name, bool value);
void PutOptRect(std::string& text, std::string_view name, const TRect& rect);  // "l", "t", "r", "b"
void PutOptExp(std::string& text, std::string_view name, const TExp& exp);     // "zzexp", escaped "hzexp"
void PutOptLines(std::string& text, std::string_view name, const std::vector<std::string>& lines);
void PutOptList(std::string_view name, const std::vector<std::string>& list,
                std::string& text);  // joined by byte 2

std::string GetOpt(std::string_view text, std::string_view name);  // "" when absent
inline std::string GetOptStr(std::string_view text, std::string_view name) { return GetOpt(text, name); }
void GetOptInt(std::string_view text, std::string_view name, std::int32_t& value, std::int32_t defaultValue);
void GetOptByte(std::string_view text, std::string_view name, std::uint8_t& value);
// Only "true" itself is true; the default when the value is absent or empty.
void GetOptBool(std::string_view text, std::string_view name, bool& value, bool defaultValue);
void GetOptRect(std::string_view text, std::string_view name, TRect& rect);
void GetOptExp(std::string_view text, std::string_view name, TExp& exp);
void GetOptLines(std::string_view text, std::string_view name, std::vector<std::string>& lines);
void GetOptList(std::string_view name, std::vector<std::string>& list, std::string_view text);

}  // namespace qs::lib
