/*
 * String helpers that scan std::string_view by byte, with positions in UTF-8 bytes except where
 * GBK widths are asked for. Splitting, joining, tokens and tag searches work on raw bytes.
 * RightStr, PadLeftTo, MbcsCopy and the padding helpers convert to GBK through the enc functions,
 * measure or cut there on whole characters, and convert back. The quoting helpers share
 * ExtractQuoted, which FetchField also uses to read a CSV or delimited field from a TFieldCursor.
 * That cursor moves along the line and becomes unset once the line is used up.
 */
#include "lib/StrUtil.h"

#include <algorithm>

#include "lib/NumberText.h"
#include "platform/encoding/Gbk.h"

namespace qs::lib {

// An empty text gives no elements, and an empty separator gives the whole text as one element.
// Otherwise each separator ends a piece, so "a;;b" with ";" gives "a", "", "b", and a trailing
// separator adds an empty last piece.
TStringArray SplitStr(std::string_view text, std::string_view sep)
{
    TStringArray out;
    if (text.empty()) return out;
    if (sep.empty()) {
        out.emplace_back(text);
        return out;
    }
    std::size_t start = 0;
    for (std::size_t pos; (pos = text.find(sep, start)) != std::string_view::npos; start = pos + sep.size())
        out.emplace_back(text.substr(start, pos - start));
    out.emplace_back(text.substr(start));
    return out;
}

// Unlike SplitStr, a trailing separator adds no empty piece: "a;b;" with ";" appends "a" and "b",
// because FetchToken leaves rest empty after the last separator. Middle empty pieces are kept, and
// strings is appended to without being cleared.
void SplitToStrings(std::string_view text, std::string_view sep, std::vector<std::string>& strings)
{
    std::string rest(text);
    while (!rest.empty()) strings.push_back(FetchToken(rest, sep));
}

TIntarray StrToIntArray(std::string_view text, std::string_view sep)
{
    TIntarray out;
    for (const std::string& piece : SplitStr(text, sep)) out.push_back(StrToIntRound(piece, 0));
    return out;
}

TByteArray StrToByteArray(std::string_view text, std::string_view sep)
{
    TByteArray out;
    // Only the low eight bits of each integer are kept, so 300 becomes 44 and -1 becomes 255.
    for (std::int32_t v : StrToIntArray(text, sep)) out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    return out;
}

std::string StrArrayToStr(const std::vector<std::string>& values, std::string_view sep)
{
    return JoinStringsCount(values, sep, -1);
}

std::string ByteArrayToStr(const TByteArray& bytes, std::string_view sep)
{
    std::vector<std::string> texts;
    for (std::uint8_t b : bytes) texts.push_back(std::to_string(b));
    return JoinStringsCount(texts, sep, -1);
}

std::string JoinStringsCount(const std::vector<std::string>& list, std::string_view sep, int count)
{
    // A negative count joins the whole list and a larger count is clamped, so count 5 on three
    // elements joins three, and count 0 gives an empty string.
    const std::size_t n = count < 0 ? list.size() : std::min(list.size(), static_cast<std::size_t>(count));
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        if (i) out += sep;
        out += list[i];
    }
    return out;
}

std::string JoinStrings(const std::vector<std::string>& list, std::string_view sep)
{
    return JoinStringsCount(list, sep, -1);
}

// Removes the first token and its separator from s: "a,b,c" with "," returns "a" and leaves "b,c".
// When sep is empty or absent, the swap returns all of s and leaves s empty.
std::string FetchToken(std::string& s, std::string_view sep)
{
    const std::size_t pos = sep.empty() ? std::string::npos : s.find(sep);
    std::string token;
    if (pos == std::string::npos) {
        token.swap(s);
    } else {
        token = s.substr(0, pos);
        s.erase(0, pos + sep.size());
    }
    return token;
}

// Splits at the last ch: "dir/sub/file" with '/' returns "file" and leaves "dir/sub". Without ch,
// all of s is taken and s becomes empty.
std::string FetchLastToken(std::string& s, char ch)
{
    const std::size_t pos = s.rfind(ch);
    std::string token;
    if (pos == std::string::npos) {
        token.swap(s);
    } else {
        token = s.substr(pos + 1);
        s.erase(pos);
    }
    return token;
}

// Gives an empty string both when sep is missing and when sep is empty; "key=val" with "=" gives
// "key".
std::string StrBefore(std::string_view s, std::string_view sep)
{
    const std::size_t pos = s.find(sep);
    return pos == std::string_view::npos || sep.empty() ? std::string() : std::string(s.substr(0, pos));
}

std::string StrAfter(std::string_view s, std::string_view sep)
{
    const std::size_t pos = s.find(sep);
    return pos == std::string_view::npos || sep.empty() ? std::string()
                                                        : std::string(s.substr(pos + sep.size()));
}

// Without ch, before receives all of s (substr to npos) and after is empty.
void SplitAtChar(std::string_view s, std::string& before, std::string& after, char ch)
{
    const std::size_t pos = s.find(ch);
    before = s.substr(0, pos);
    after = pos == std::string_view::npos ? std::string() : std::string(s.substr(pos + 1));
}

namespace {

// The whole characters within the last `width` GBK bytes of a text.
std::string GbkTail(std::string_view s, std::size_t width)
{
    // Texts already within width GBK bytes come back unchanged. For "a" plus two double-byte
    // characters (5 bytes) and width 3, firstKept is 2 and the walk goes 0, 1, 3. The character
    // starting at 1 straddles the cut and is dropped, so only the last character (2 bytes) is
    // kept.
    const std::string gbk = enc::Utf8ToGbk(s);
    if (gbk.size() <= width) return std::string(s);
    // Walk whole characters from the start and keep those that begin inside the last width bytes.
    const std::size_t firstKept = gbk.size() - width;
    std::size_t pos = 0;
    while (pos < firstKept) pos += enc::GbkCharLength(gbk, pos);
    return enc::GbkToUtf8(std::string_view(gbk).substr(pos));
}

}  // namespace

std::string RightStr(std::string_view s, int count)
{
    // Negative counts act as 0, which gives an empty result for any non-empty text.
    return GbkTail(s, static_cast<std::size_t>(std::max(count, 0)));
}

bool StartsWith(std::string_view s, std::string_view prefix) noexcept
{
    return !prefix.empty() && s.substr(0, prefix.size()) == prefix;
}

bool EndsWith(std::string_view s, std::string_view suffix) noexcept
{
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

std::string EnsureSuffix(std::string_view s, std::string_view suffix)
{
    return EndsWith(s, suffix) ? std::string(s) : std::string(s) + std::string(suffix);
}

std::string RemoveSuffix(std::string_view s, std::string_view suffix)
{
    return std::string(EndsWith(s, suffix) ? s.substr(0, s.size() - suffix.size()) : s);
}

std::string EnsurePrefix(std::string_view s, std::string_view prefix)
{
    return StartsWith(s, prefix) ? std::string(s) : std::string(prefix) + std::string(s);
}

// An empty prefix never matches StartsWith, so the loop cannot spin on it; with repeatAll, "//a"
// minus "/" gives "a".
std::string RemovePrefix(std::string_view s, std::string_view prefix, bool repeatAll)
{
    while (StartsWith(s, prefix)) {
        s.remove_prefix(prefix.size());
        if (!repeatAll) break;
    }
    return std::string(s);
}

// sub comes first in the arguments. The result is the 1-based start of the last occurrence, so "b"
// in "abcb" gives 4.
int LastPos(std::string_view sub, std::string_view s) noexcept
{
    if (sub.empty() || s.empty()) return 0;
    const std::size_t pos = s.rfind(sub);
    return pos == std::string_view::npos ? 0 : static_cast<int>(pos) + 1;
}

namespace {

// The span between the first startTag and the first endTag after it.
bool FindBetween(std::string_view startTag, std::string_view endTag, std::string_view s, std::size_t& begin,
                 std::size_t& end)
{
    // endTag is searched only after the end of startTag, so tags "<" and ">" in "a<b>c>" give the
    // span "b".
    const std::size_t start = s.find(startTag);
    if (start == std::string_view::npos) return false;
    begin = start + startTag.size();
    end = s.find(endTag, begin);
    return end != std::string_view::npos;
}

}  // namespace

std::string GetStrBetween(std::string_view startTag, std::string_view endTag, std::string_view s)
{
    std::size_t begin, end;
    return FindBetween(startTag, endTag, s, begin, end) ? std::string(s.substr(begin, end - begin))
                                                        : std::string();
}

std::string ReplaceStrBetween(std::string_view startTag, std::string_view endTag, std::string_view newText,
                              std::string_view s)
{
    std::size_t begin, end;
    // Both tags are kept and only the text between them is replaced. When either tag is missing,
    // the result is an empty string rather than s.
    if (!FindBetween(startTag, endTag, s, begin, end)) return std::string();
    return std::string(s.substr(0, begin)) + std::string(newText) + std::string(s.substr(end));
}

// Each part is searched after the end of the previous match, so "ab", "c" match "abxc" but not
// "cab". An empty parts list gives true.
bool ContainsInOrder(std::string_view s, const std::vector<std::string>& parts)
{
    for (const std::string& part : parts) {
        if (s.empty()) return false;
        const std::size_t pos = s.find(part);
        if (pos == std::string_view::npos) return false;
        s.remove_prefix(pos + part.size());
    }
    return true;
}

bool ContainsSubStrs(std::string_view s, const std::vector<std::string>& subs, bool matchAll)
{
    // An empty list is false in both modes, unlike std::all_of on an empty range.
    if (subs.empty()) return false;
    auto contains = [s](const std::string& sub) { return s.find(sub) != std::string_view::npos; };
    return matchAll ? std::all_of(subs.begin(), subs.end(), contains)
                    : std::any_of(subs.begin(), subs.end(), contains);
}

int CountChar(std::string_view s, char ch) noexcept
{
    return static_cast<int>(std::count(s.begin(), s.end(), ch));
}

int ReplaceCharInPlace(std::string& s, char oldCh, char newCh) noexcept
{
    int n = 0;
    for (char& c : s)
        if (c == oldCh) c = newCh, ++n;
    return n;
}

std::string ReplaceCharByStr(std::string_view s, char ch, std::string_view text)
{
    return ReplaceAllStr(s, std::string_view(&ch, 1), text);
}

std::string ReplaceAllStr(std::string_view s, std::string_view find, std::string_view replacement)
{
    // An empty find returns s unchanged. Matches do not overlap and the search resumes after each
    // one, so "aaa" with "aa" replaced by "x" gives "xa".
    if (find.empty()) return std::string(s);
    std::string out;
    std::size_t start = 0;
    for (std::size_t pos; (pos = s.find(find, start)) != std::string_view::npos; start = pos + find.size()) {
        out += s.substr(start, pos - start);
        out += replacement;
    }
    out += s.substr(start);
    return out;
}

namespace {

// Bytes are compared as unsigned; UTF-8 bytes of multi-byte characters are 128 or more, so those
// characters survive whole.
std::string KeepBytesFrom(std::string_view s, unsigned char lowest)
{
    std::string out;
    for (char c : s)
        if (static_cast<unsigned char>(c) >= lowest) out += c;
    return out;
}

}  // namespace

std::string RemoveControlChars(std::string_view s) { return KeepBytesFrom(s, 32); }

std::string RemoveBlanks(std::string_view s) { return KeepBytesFrom(s, 33); }

bool IsNameStartChar(std::string_view s) noexcept
{
    if (s.empty()) return false;
    const auto c = static_cast<unsigned char>(s.front());
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 128;
}

std::string StripBlanks(std::string_view s, bool keepSpaces)
{
    return keepSpaces ? RemoveControlChars(s) : RemoveBlanks(s);
}

std::string Concat3(std::string_view a, std::string_view b, std::string_view c)
{
    std::string result;
    result.reserve(a.size() + b.size() + c.size());
    result.append(a).append(b).append(c);
    return result;
}

std::string PopTabField(std::string& s)
{
    if (s.find('\t') == std::string::npos) return {};
    return FetchToken(s, "\t");
}

void SplitByStr(std::string_view text, std::string_view sep, std::vector<std::string>& strings)
{
    for (std::string& piece : SplitStr(text, sep)) strings.push_back(std::move(piece));
}

// Removes every trailing ch, not just one: "a,,," with ',' gives "a".
std::string TrimTrailingChar(std::string_view s, char ch)
{
    while (!s.empty() && s.back() == ch) s.remove_suffix(1);
    return std::string(s);
}

// Shorter texts are padded on the left to width GBK bytes. Longer ones are cut by GbkTail to their
// last width bytes, one fewer when a double-byte character straddles the cut.
void PadLeftTo(std::string& s, int width, char fill)
{
    const auto w = static_cast<std::size_t>(std::max(width, 0));
    if (enc::GbkWidth(s) < w)
        s = enc::GbkPadLeft(s, w, fill);
    else
        s = GbkTail(s, w);
}

void PadRightTo(std::string& s, int width, char fill)
{
    s = enc::GbkPadRight(s, static_cast<std::size_t>(std::max(width, 0)), fill);
}

std::string PadRightCopy(std::string_view s, int width, char fill)
{
    return enc::GbkPadRight(s, static_cast<std::size_t>(std::max(width, 0)), fill);
}

// from is 1-based and values below 1 count as 1. A start past the GBK length or a count of 0 or
// less gives an empty string. The start is a raw GBK byte offset, and GbkCutLength sets the end.
std::string MbcsCopy(std::string_view s, int from, int count)
{
    const std::string gbk = enc::Utf8ToGbk(s);
    const std::size_t start = static_cast<std::size_t>(std::max(from, 1) - 1);
    if (start >= gbk.size() || count <= 0) return std::string();
    const std::string_view rest = std::string_view(gbk).substr(start);
    return enc::GbkToUtf8(rest.substr(0, enc::GbkCutLength(rest, static_cast<std::size_t>(count))));
}

// With no "|" in pair, true gives the whole pair and false gives an empty string.
std::string PickOfPair(bool flag, std::string_view pair)
{
    const std::size_t bar = pair.find('|');
    if (flag) return std::string(pair.substr(0, bar));
    return bar == std::string_view::npos ? std::string() : std::string(pair.substr(bar + 1));
}

// Each q inside is doubled, so a'b with ' becomes 'a''b'.
std::string QuoteStrWith(std::string_view s, char q)
{
    std::string out(1, q);
    for (char c : s) {
        out += c;
        if (c == q) out += q;
    }
    out += q;
    return out;
}

// text[0] is skipped as the opening quote. For 'a''b'c the doubled quote yields one ', the lone
// quote at 5 closes the value a'b, and end is 6.
std::string ExtractQuoted(std::string_view text, char q, std::size_t& end)
{
    std::string out;
    std::size_t i = 1;
    while (i < text.size()) {
        if (text[i] == q) {
            if (i + 1 < text.size() && text[i + 1] == q) {
                out += q;
                i += 2;
                continue;
            }
            end = i + 1;
            return out;
        }
        out += text[i++];
    }
    end = text.size();
    return out;
}

std::string DequoteStr(std::string_view s, char q)
{
    // Gives an empty string unless s begins with q, and drops anything after the closing quote.
    if (s.empty() || s[0] != q) return std::string();
    std::size_t end;
    return ExtractQuoted(s, q, end);
}

// Quotes only when s holds the delimiter or the quote character.
std::string CsvQuoteStr(std::string_view s, char delim, char q)
{
    return s.find(delim) != std::string_view::npos || s.find(q) != std::string_view::npos ? QuoteStrWith(s, q)
                                                                                          : std::string(s);
}

namespace {

std::string FetchField(TFieldCursor& cursor, char delim, char q, std::size_t limit)
{
    if (!cursor) return std::string();
    const std::string_view line = *cursor;
    const std::string_view bounded = line.substr(0, std::min(limit, line.size()));
    if (!bounded.empty() && bounded[0] == q && bounded.find(q, 1) != std::string_view::npos) {
        std::size_t end;
        std::string value = ExtractQuoted(bounded, q, end);
        // When the byte after the closing quote is the last one, the cursor stays set on an empty
        // view, so the next call returns one empty field and then unsets it.
        if (end + 1 > line.size())
            cursor.reset();
        else
            cursor = line.substr(end + 1);  // past the closing quote and the delimiter
        return value;
    }
    const std::size_t pos = bounded.find(delim);
    if (pos == std::string_view::npos) {
        cursor.reset();
        return std::string(bounded);
    }
    cursor = line.substr(pos + 1);
    return std::string(line.substr(0, pos));
}

}  // namespace

std::string FetchCsvField(TFieldCursor& cursor, char delim, char q)
{
    return FetchField(cursor, delim, q, std::string_view::npos);
}

// length bounds the search for the closing quote and the delimiter. A field with no delimiter in
// its first length bytes is cut to length and ends the line. A negative length acts as 0, giving
// an empty field and an unset cursor.
std::string FetchDelimitedField(TFieldCursor& cursor, char delim, int length)
{
    return FetchField(cursor, delim, '"', static_cast<std::size_t>(std::max(length, 0)));
}

}  // namespace qs::lib
