// Cutting texts at separators and joining them back, tokens, prefixes and suffixes, replacing, padding
// and quoting. Texts are UTF-8; separators are ASCII, so byte scanning never splits a character. Widths
// and cuts counted in bytes are GBK bytes on whole characters, as the files count them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qs::lib {

using TStringArray = std::vector<std::string>;
using TIntarray = std::vector<std::int32_t>;
using TByteArray = std::vector<std::uint8_t>;

// Splitting and joining.
TStringArray SplitStr(std::string_view text, std::string_view sep);  // "a;b;" gives three elements
void SplitToStrings(std::string_view text, std::string_view sep, std::vector<std::string>& strings);
TIntarray StrToIntArray(std::string_view text, std::string_view sep);
TByteArray StrToByteArray(std::string_view text, std::string_view sep);
std::string StrArrayToStr(const std::vector<std::string>& values, std::string_view sep);
std::string ByteArrayToStr(const TByteArray& bytes, std::string_view sep);
std::string JoinStringsCount(const std::vector<std::string>& list, std::string_view sep, int count);
std::string JoinStrings(const std::vector<std::string>& list, std::string_view sep);

// Tokens, prefixes and suffixes.
std::string FetchToken(std::string& s, std::string_view sep);
std::string FetchLastToken(std::string& s, char ch);
// The text before the first tab (the rest stays in s); '' and s untouched when s holds no tab.
std::string PopTabField(std::string& s);
// a + b + c in one allocation.
std::string Concat3(std::string_view a, std::string_view b, std::string_view c);
// Appends every piece between separators, a trailing empty piece too; nothing for an empty text.
void SplitByStr(std::string_view text, std::string_view sep, std::vector<std::string>& strings);
std::string StrBefore(std::string_view s, std::string_view sep);
std::string StrAfter(std::string_view s, std::string_view sep);
void SplitAtChar(std::string_view s, std::string& before, std::string& after, char ch);
std::string RightStr(std::string_view s, int count);                    // the last count GBK bytes
bool StartsWith(std::string_view s, std::string_view prefix) noexcept;  // false for an empty prefix
bool EndsWith(std::string_view s, std::string_view suffix) noexcept;    // true for an empty suffix
std::string EnsureSuffix(std::string_view s, std::string_view suffix);
std::string RemoveSuffix(std::string_view s, std::string_view suffix);
std::string EnsurePrefix(std::string_view s, std::string_view prefix);
std::string RemovePrefix(std::string_view s, std::string_view prefix, bool repeatAll);
int LastPos(std::string_view sub, std::string_view s) noexcept;  // 1-based, 0 when absent
std::string GetStrBetween(std::string_view startTag, std::string_view endTag, std::string_view s);
std::string ReplaceStrBetween(std::string_view startTag, std::string_view endTag, std::string_view newText,
                              std::string_view s);
bool ContainsInOrder(std::string_view s, const std::vector<std::string>& parts);
bool ContainsSubStrs(std::string_view s, const std::vector<std::string>& subs, bool matchAll);

// Replacing, counting and cleaning.
int CountChar(std::string_view s, char ch) noexcept;
int ReplaceCharInPlace(std::string& s, char oldCh, char newCh) noexcept;
std::string ReplaceCharByStr(std::string_view s, char ch, std::string_view text);
std::string ReplaceAllStr(std::string_view s, std::string_view find, std::string_view replacement);
std::string RemoveControlChars(std::string_view s);
// Without every byte up to 32 (control bytes and blanks).
std::string RemoveBlanks(std::string_view s);
// Without the bytes below 32, and without blanks too unless keepSpaces.
std::string StripBlanks(std::string_view s, bool keepSpaces);
std::string TrimTrailingChar(std::string_view s, char ch);
// The first byte of s can begin a name: a letter A-Z in either case, "_", or a byte of 128 or more (the
// first byte of a Chinese character); false for an empty s.
bool IsNameStartChar(std::string_view s) noexcept;
// Widths in GBK bytes. PadLeftTo keeps the last width bytes of a longer text.
void PadLeftTo(std::string& s, int width, char fill);
void PadRightTo(std::string& s, int width, char fill);
std::string PadRightCopy(std::string_view s, int width, char fill);
// count GBK bytes from the 1-based GBK byte position from, never ending inside a character.
std::string MbcsCopy(std::string_view s, int from, int count);
inline std::string IfThenStr(bool flag, std::string_view a, std::string_view b)
{
    return std::string(flag ? a : b);
}
// The part of pair before its first "|" when flag is true, after it otherwise.
std::string PickOfPair(bool flag, std::string_view pair);
inline std::string BoolToText(bool flag) { return PickOfPair(flag, "true|false"); }

// Quoting and delimited fields.
std::string QuoteStrWith(std::string_view s, char q);
std::string DequoteStr(std::string_view s, char q);
std::string CsvQuoteStr(std::string_view s, char delim, char q);
// Reads the quoted string that starts at text[0] (which is q) up to the first single q; doubled q's
// stand for one. `end` receives the index after the closing q (text.size() when there is none).
std::string ExtractQuoted(std::string_view text, char q, std::size_t& end);
// The cursor of a delimited line: unset (nullopt) once the line is used up.
using TFieldCursor = std::optional<std::string_view>;
std::string FetchCsvField(TFieldCursor& cursor, char delim, char q);
std::string FetchDelimitedField(TFieldCursor& cursor, char delim, int length);

}  // namespace qs::lib
