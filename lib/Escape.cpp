#include "lib/Escape.h"

#include "lib/NumberText.h"
#include "platform/encoding/Gbk.h"

namespace qs::lib {

namespace {

// The byte that a one-letter escape stands for, or -1.
int SimpleEscape(char letter, bool withTab) noexcept
{
    switch (letter) {
    case '\\': return '\\';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return withTab ? '\t' : -1;
    default: return -1;
    }
}

std::string Unescape(std::string_view s, bool full)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A backslash as the last byte has nothing to escape and is copied as is.
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        // Without full, \t is not recognised, so it falls to the unknown-escape path and keeps
        // both bytes.
        const int simple = SimpleEscape(s[i + 1], full);
        if (simple >= 0) {
            out += static_cast<char>(simple);
            ++i;
            continue;
        }
        if (full && s[i + 1] == 'u' && i + 3 < s.size()) {
            const int hi = HexDigit(s[i + 2]), lo = HexDigit(s[i + 3]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 3;
                continue;
            }
        }
        out += s[i];  // an unknown escape keeps both its bytes
        // s[i + 1] exists, because the loop's first check already passed a final backslash through
        // unchanged.
        out += s[++i];
    }
    return out;
}

std::size_t CharLen(std::string_view s, std::size_t pos) noexcept
{
    const auto c = static_cast<unsigned char>(s[pos]);
    // The lead byte gives the sequence length; a byte from 0x80 to 0xBF, met on its own, counts as
    // one.
    std::size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    // The length is clipped at the end of s and cut short at the first byte that is not a
    // continuation byte. The result is therefore at least 1 and never runs past s: 0xE4 followed
    // by 'a' gives 1.
    if (pos + n > s.size()) n = s.size() - pos;
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[pos + k]) & 0xC0) != 0x80) return k;
    return n;
}

bool MatchFrom(std::string_view p, std::string_view s)
{
    std::size_t i = 0, j = 0;
    while (i < p.size()) {
        if (p[i] == '*') {
            while (i < p.size() && (p[i] == '*' || p[i] == '?')) ++i;
            if (i == p.size()) return true;
            std::string literal;
            std::size_t k = i;
            // Collects the literal text up to the next wildcard or bracket, dropping escape
            // backslashes, so the text can be searched for it directly.
            while (k < p.size() && p[k] != '*' && p[k] != '?' && p[k] != '[') {
                if (p[k] == '\\' && k + 1 < p.size()) ++k;
                const std::size_t n = CharLen(p, k);
                literal += p.substr(k, n);
                k += n;
            }
            const std::string_view rest = s.substr(j);
            if (!literal.empty()) {
                // Each occurrence of the literal is tried in turn with the rest of the pattern
                // after it. For '*.txt' on 'a.b.txt', '.txt' is found at 3, and the empty
                // remaining pattern then matches the empty remaining text.
                for (std::size_t at = rest.find(literal); at != std::string_view::npos;
                     at = rest.find(literal, at + 1))
                    if (MatchFrom(p.substr(k), rest.substr(at + literal.size()))) return true;
                return false;
            }
            // When a bracket follows the star there is no literal to search for, so every
            // character start of the rest is tried.
            for (std::size_t at = 0; at < rest.size(); at += CharLen(rest, at))
                if (MatchFrom(p.substr(i), rest.substr(at))) return true;
            return false;
        }
        if (j >= s.size()) return false;
        const std::size_t sLen = CharLen(s, j);
        const std::string_view sChar = s.substr(j, sLen);
        if (p[i] == '?') {
            ++i;
        } else if (p[i] == '[') {
            bool found = false;
            ++i;
            // Each listed character is compared as a whole sequence, with no ranges or negation.
            // The loop runs to the bracket even after a hit so that i moves past the whole set.
            while (i < p.size() && p[i] != ']') {
                const std::size_t n = CharLen(p, i);
                found = found || p.substr(i, n) == sChar;
                i += n;
            }
            // An unclosed set takes the rest of the pattern.
            if (i < p.size()) ++i;  // the closing bracket
            if (!found) return false;
        } else {
            if (p[i] == '\\' && i + 1 < p.size()) ++i;
            const std::size_t n = CharLen(p, i);
            if (p.substr(i, n) != sChar) return false;
            i += n;
        }
        j += sLen;
    }
    // The pattern is used up, so it is a match only if the text is used up too.
    return j == s.size();
}

// The escapes are defined on the GBK bytes that the files hold: a double-byte character whose second
// byte is a backslash (0x5C) has that byte escaped like any other backslash, so that other
// installations read our texts back, and we theirs.
template <class F>
std::string OnGbkBytes(std::string_view utf8, F&& f)
{
    if (!enc::IsAscii(utf8)) return enc::GbkToUtf8(f(enc::Utf8ToGbk(utf8)));
    // An ASCII text is its own GBK form, but what it unescapes to need not be ASCII ("\uB3\uA1").
    std::string out = f(utf8);
    return enc::IsAscii(out) ? out : enc::GbkToUtf8(out);
}

std::string EscapeBytes(std::string_view s)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size());
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\\': out += "\\\\"; break;
        default:
            if (c > 32) {
                out += ch;
            } else {
                out += "\\u";
                out += kHex[c >> 4];
                out += kHex[c & 15];
            }
        }
    }
    return out;
}

std::string EscapeCrLfBytes(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        // Blanks and tabs are left alone; Unescape without full reads this form back.
        if (c == '\\')
            out += "\\\\";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

}  // namespace

std::string EscapeStr(std::string_view s) { return OnGbkBytes(s, EscapeBytes); }

std::string UnescapeStr(std::string_view s)
{
    return OnGbkBytes(s, [](std::string_view gbk) { return Unescape(gbk, true); });
}

// No encoding conversion: GBK bytes in, GBK bytes out.
std::string UnescapeGbk(std::string_view gbk) { return Unescape(gbk, true); }

std::string EscapeCrLf(std::string_view s) { return OnGbkBytes(s, EscapeCrLfBytes); }

std::string UnescapeCrLf(std::string_view s)
{
    return OnGbkBytes(s, [](std::string_view gbk) { return Unescape(gbk, false); });
}

bool MatchWildcard(std::string_view pattern, std::string_view s) { return MatchFrom(pattern, s); }

}  // namespace qs::lib
