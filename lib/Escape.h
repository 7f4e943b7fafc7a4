// The backslash escapes of the option, package and task texts, and the wildcard matcher.
#pragma once

#include <string>
#include <string_view>

namespace qs::lib {

// Tab, LF, CR and backslash as \t \n \r \\; the other bytes below 33 (the blank too) as \u and two
// upper-case hexadecimal digits; everything else as it is. The result holds no blank and no control byte.
// All four work on the GBK bytes of the text (a character whose second byte is 0x5C has it escaped), so the
// texts are the ones written on disk; characters GBK cannot hold become "?" as they would on disk.
std::string EscapeStr(std::string_view s);
std::string UnescapeStr(std::string_view s);
// UnescapeStr on GBK bytes as a file holds them, giving GBK bytes: for a reader that has the bytes
// before any conversion (GbkToUtf8 of the result is UnescapeStr of the bytes' UTF-8 form).
std::string UnescapeGbk(std::string_view gbk);
// Only backslash, CR and LF are escaped.
std::string EscapeCrLf(std::string_view s);
// An unknown escape keeps both its bytes.
std::string UnescapeCrLf(std::string_view s);

// Matches the whole of s: "*" any run, "?" one character, "[abc]" one of the listed characters,
// "\" makes the next pattern character literal. Case-sensitive; a character is a whole UTF-8 sequence.
bool MatchWildcard(std::string_view pattern, std::string_view s);

}  // namespace qs::lib
