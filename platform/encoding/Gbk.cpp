#include "platform/encoding/Gbk.h"
#include "platform/encoding/GbkOrder.h"

#include "platform/encoding/GbkTable.h"

#include <cstdint>
#include <cstring>

namespace qs::enc {
namespace {

using Byte = unsigned char;

// A byte that no valid pair consumes decodes to U+F700 + byte; U+F780..U+F7FF encode back to that byte.
constexpr char32_t kRawByteBase = 0xF700;
constexpr char32_t kEuro = 0x20AC;  // the single byte 0x80

const Byte* Bytes(std::string_view text) noexcept { return reinterpret_cast<const Byte*>(text.data()); }

constexpr Byte FoldAscii(Byte c) noexcept { return c >= 'A' && c <= 'Z' ? Byte(c + ('a' - 'A')) : c; }
constexpr Byte UpperAscii(Byte c) noexcept { return c >= 'a' && c <= 'z' ? Byte(c - ('a' - 'A')) : c; }

// One character of a GBK byte string: how many bytes it takes and what it stands for.
struct GbkChar {
    char32_t code;
    std::size_t length;
};

// The character at p[i] (i < n). A pair counts only when it is well formed and mapped; any other byte
// stands for itself, and the byte after it is looked at afresh.
GbkChar DecodeGbk(const Byte* p, std::size_t n, std::size_t i) noexcept
{
    const Byte c = p[i];
    if (c < 0x80) return {c, 1};
    if (c == 0x80) return {kEuro, 1};
    if (c != 0xFF && i + 1 < n) {
        const Byte t = p[i + 1];
        if (t >= table::kFirstTrail && t != 0x7F && t != 0xFF) {
            const char32_t code = table::kGbkToUnicode[c - table::kFirstLead][t - table::kFirstTrail];
            if (code != 0) return {code, 2};
        }
    }
    return {kRawByteBase + c, 1};
}

// The GBK form of one UTF-8 character: up to two bytes, and how many UTF-8 bytes were read.
struct GbkBytes {
    Byte byte[2];
    std::size_t count;
    std::size_t consumed;
};

bool IsContinuation(Byte c) noexcept { return (c & 0xC0) == 0x80; }

// The code point at p[i] (i < n), or length 0 when the bytes there are not valid UTF-8 (overlong forms,
// surrogates and truncated sequences included).
struct Utf8Char {
    char32_t code;
    std::size_t length;
};

Utf8Char DecodeUtf8(const Byte* p, std::size_t n, std::size_t i) noexcept
{
    const Byte c = p[i];
    const std::size_t left = n - i;
    if (c < 0x80) return {c, 1};
    if (c >= 0xC2 && c <= 0xDF) {
        if (left >= 2 && IsContinuation(p[i + 1])) return {char32_t((c & 0x1F) << 6 | (p[i + 1] & 0x3F)), 2};
        return {0, 0};
    }
    if (c >= 0xE0 && c <= 0xEF) {
        if (left < 3) return {0, 0};
        const Byte c1 = p[i + 1];
        const Byte low = c == 0xE0 ? 0xA0 : 0x80;
        const Byte high = c == 0xED ? 0x9F : 0xBF;
        if (c1 < low || c1 > high || !IsContinuation(p[i + 2])) return {0, 0};
        return {char32_t((c & 0x0F) << 12 | (c1 & 0x3F) << 6 | (p[i + 2] & 0x3F)), 3};
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (left < 4) return {0, 0};
        const Byte c1 = p[i + 1];
        const Byte low = c == 0xF0 ? 0x90 : 0x80;
        const Byte high = c == 0xF4 ? 0x8F : 0xBF;
        if (c1 < low || c1 > high || !IsContinuation(p[i + 2]) || !IsContinuation(p[i + 3])) return {0, 0};
        return {char32_t((c & 0x07) << 18 | (c1 & 0x3F) << 12 | (p[i + 2] & 0x3F) << 6 | (p[i + 3] & 0x3F)), 4};
    }
    return {0, 0};
}

// The GBK bytes of the UTF-8 character at p[i] (i < n). Bytes that are not valid UTF-8 pass through one by
// one; a character that code page 936 cannot hold becomes '?'.
GbkBytes EncodeGbk(const Byte* p, std::size_t n, std::size_t i) noexcept
{
    const Utf8Char u = DecodeUtf8(p, n, i);
    if (u.length == 0) return {{p[i], 0}, 1, 1};
    if (u.code < 0x80) return {{Byte(u.code), 0}, 1, 1};
    if (u.code > 0xFFFF) return {{'?', 0}, 1, u.length};
    if (u.code >= kRawByteBase + 0x80 && u.code <= kRawByteBase + 0xFF)
        return {{Byte(u.code - kRawByteBase), 0}, 1, u.length};
    const unsigned gbk = table::kUnicodeToGbk[table::kUnicodePage[u.code >> 8]][u.code & 0xFF];
    if (gbk == 0) return {{'?', 0}, 1, u.length};
    if (gbk < 0x100) return {{Byte(gbk), 0}, 1, u.length};
    return {{Byte(gbk >> 8), Byte(gbk & 0xFF)}, 2, u.length};
}

void AppendUtf8(std::string& out, char32_t code)
{
    // Decoded GBK never leaves the basic multilingual plane.
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        const char bytes[2] = {char(0xC0 | code >> 6), char(0x80 | (code & 0x3F))};
        out.append(bytes, 2);
    } else {
        const char bytes[3] = {char(0xE0 | code >> 12), char(0x80 | (code >> 6 & 0x3F)),
                               char(0x80 | (code & 0x3F))};
        out.append(bytes, 3);
    }
}

// End of the run of ASCII bytes that starts at i.
std::size_t AsciiRunEnd(const Byte* p, std::size_t n, std::size_t i) noexcept
{
    while (i < n && p[i] < 0x80) ++i;
    return i;
}

// How many bytes of a UTF-8 text make the longest head whose GBK form fits maxBytes; its GBK width goes
// to width.
std::size_t CutUtf8(std::string_view utf8, std::size_t maxBytes, std::size_t& width) noexcept
{
    const Byte* p = Bytes(utf8);
    const std::size_t n = utf8.size();
    std::size_t i = 0;
    width = 0;
    while (i < n) {
        if (p[i] < 0x80) {
            if (width == maxBytes) break;
            ++width;
            ++i;
            continue;
        }
        const GbkBytes g = EncodeGbk(p, n, i);
        if (width + g.count > maxBytes) break;
        width += g.count;
        i += g.consumed;
    }
    return i;
}

std::string PadTo(std::string_view utf8, std::size_t width, char pad, bool padLeft)
{
    std::size_t used = 0;
    const std::size_t keep = CutUtf8(utf8, width, used);
    std::string out;
    out.reserve(keep + width - used);
    if (padLeft) out.append(width - used, pad);
    out.append(utf8.data(), keep);
    if (!padLeft) out.append(width - used, pad);
    return out;
}

// The GBK bytes of a UTF-8 text one at a time, ASCII letters folded to lower case unless told otherwise.
class FoldedGbkStream {
public:
    explicit FoldedGbkStream(std::string_view utf8, bool fold = true) noexcept
        : m_p(Bytes(utf8)), m_n(utf8.size()), m_fold(fold)
    {
    }

    // False at the end.
    bool Next(Byte& byte) noexcept
    {
        if (m_hasPending) {
            m_hasPending = false;
            byte = m_pending;
            return true;
        }
        if (m_i >= m_n) return false;
        if (m_p[m_i] < 0x80) {
            byte = m_fold ? FoldAscii(m_p[m_i]) : m_p[m_i];
            ++m_i;
            return true;
        }
        const GbkBytes g = EncodeGbk(m_p, m_n, m_i);
        m_i += g.consumed;
        byte = g.byte[0];
        if (g.count == 2) {
            m_pending = g.byte[1];
            m_hasPending = true;
        }
        return true;
    }

private:
    const Byte* m_p;
    std::size_t m_n;
    bool m_fold;
    std::size_t m_i = 0;
    Byte m_pending = 0;
    bool m_hasPending = false;
};

// A raw GBK byte string one byte at a time, single-byte ASCII letters folded to lower case (the trail byte
// of a pair may look like a letter and is left alone).
class FoldedGbkBytes {
public:
    explicit FoldedGbkBytes(std::string_view gbk) noexcept : m_p(Bytes(gbk)), m_n(gbk.size()) {}

    bool Next(Byte& byte) noexcept
    {
        if (m_i >= m_n) return false;
        if (m_trailLeft) {
            m_trailLeft = false;
            byte = m_p[m_i++];
            return true;
        }
        const Byte c = m_p[m_i];
        if (c < 0x80) {
            byte = FoldAscii(c);
        } else {
            byte = c;
            m_trailLeft = DecodeGbk(m_p, m_n, m_i).length == 2;
        }
        ++m_i;
        return true;
    }

private:
    const Byte* m_p;
    std::size_t m_n;
    std::size_t m_i = 0;
    bool m_trailLeft = false;
};

template <typename Stream>
int CompareStreams(Stream a, Stream b) noexcept
{
    for (;;) {
        Byte x = 0;
        Byte y = 0;
        const bool hasA = a.Next(x);
        const bool hasB = b.Next(y);
        if (!hasA || !hasB) return int(hasA) - int(hasB);
        if (x != y) return x < y ? -1 : 1;
    }
}

// GBK byte order of two UTF-8 texts, ASCII letters folded to lower case when foldCase is set.
int CompareGbkOrder(std::string_view utf8a, std::string_view utf8b, bool foldCase)
{
    // Skip the bytes both texts share, back to the start of a character in both: UTF-8 converts character
    // by character, and no continuation byte starts a character of a valid sequence.
    const Byte* a = Bytes(utf8a);
    const Byte* b = Bytes(utf8b);
    const std::size_t shorter = utf8a.size() < utf8b.size() ? utf8a.size() : utf8b.size();
    std::size_t start = 0;
    while (start < shorter && a[start] == b[start]) ++start;
    while (start > 0 && ((start < utf8a.size() && IsContinuation(a[start])) ||
                         (start < utf8b.size() && IsContinuation(b[start]))))
        --start;
    return CompareStreams(FoldedGbkStream(utf8a.substr(start), foldCase),
                          FoldedGbkStream(utf8b.substr(start), foldCase));
}

}  // namespace

bool IsAscii(std::string_view text) noexcept
{
    const char* p = text.data();
    const std::size_t n = text.size();
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        if (word & 0x8080808080808080ULL) return false;
    }
    for (; i < n; ++i) {
        if (Byte(p[i]) & 0x80) return false;
    }
    return true;
}

std::string GbkToUtf8(std::string_view gbk)
{
    if (IsAscii(gbk)) return std::string(gbk);
    const Byte* p = Bytes(gbk);
    const std::size_t n = gbk.size();
    std::string out;
    out.reserve(n + n / 2);  // exact for Chinese text: two GBK bytes become three UTF-8 bytes
    std::size_t i = 0;
    while (i < n) {
        if (p[i] < 0x80) {
            const std::size_t end = AsciiRunEnd(p, n, i);
            out.append(gbk.data() + i, end - i);
            i = end;
            continue;
        }
        const GbkChar c = DecodeGbk(p, n, i);
        AppendUtf8(out, c.code);
        i += c.length;
    }
    return out;
}

std::string Utf8ToGbk(std::string_view utf8)
{
    if (IsAscii(utf8)) return std::string(utf8);
    const Byte* p = Bytes(utf8);
    const std::size_t n = utf8.size();
    std::string out;
    out.reserve(n);  // the GBK form is never longer
    std::size_t i = 0;
    while (i < n) {
        if (p[i] < 0x80) {
            const std::size_t end = AsciiRunEnd(p, n, i);
            out.append(utf8.data() + i, end - i);
            i = end;
            continue;
        }
        const GbkBytes g = EncodeGbk(p, n, i);
        out.append(reinterpret_cast<const char*>(g.byte), g.count);
        i += g.consumed;
    }
    return out;
}

std::size_t GbkWidth(std::string_view utf8)
{
    const Byte* p = Bytes(utf8);
    const std::size_t n = utf8.size();
    std::size_t width = 0;
    std::size_t i = 0;
    while (i < n) {
        if (p[i] < 0x80) {
            const std::size_t end = AsciiRunEnd(p, n, i);
            width += end - i;
            i = end;
            continue;
        }
        const GbkBytes g = EncodeGbk(p, n, i);
        width += g.count;
        i += g.consumed;
    }
    return width;
}

std::string GbkCut(std::string_view utf8, std::size_t maxBytes)
{
    std::size_t width = 0;
    return std::string(utf8.substr(0, CutUtf8(utf8, maxBytes, width)));
}

std::string GbkPadRight(std::string_view utf8, std::size_t width, char pad)
{
    return PadTo(utf8, width, pad, false);
}

std::string GbkPadLeft(std::string_view utf8, std::size_t width, char pad)
{
    return PadTo(utf8, width, pad, true);
}

std::size_t GbkCharLength(std::string_view gbk, std::size_t pos) noexcept
{
    const Byte* p = Bytes(gbk);
    return p[pos] < 0x80 ? 1 : DecodeGbk(p, gbk.size(), pos).length;
}

std::size_t GbkCutLength(std::string_view gbk, std::size_t maxBytes) noexcept
{
    const std::size_t n = gbk.size() < maxBytes ? gbk.size() : maxBytes;
    std::size_t i = 0;
    while (i < n) {
        const std::size_t length = GbkCharLength(gbk, i);
        if (i + length > n) break;
        i += length;
    }
    return i;
}

int CompareText(std::string_view utf8a, std::string_view utf8b)
{
    return CompareGbkOrder(utf8a, utf8b, true);
}

int CompareBytesGbk(std::string_view utf8a, std::string_view utf8b)
{
    return CompareGbkOrder(utf8a, utf8b, false);
}

int CompareGbkText(std::string_view gbkA, std::string_view gbkB) noexcept
{
    return CompareStreams(FoldedGbkBytes(gbkA), FoldedGbkBytes(gbkB));
}

std::string AsciiUpper(std::string_view text)
{
    std::string out(text);
    for (char& c : out) c = char(UpperAscii(Byte(c)));
    return out;
}

std::string AsciiLower(std::string_view text)
{
    std::string out(text);
    for (char& c : out) c = char(FoldAscii(Byte(c)));
    return out;
}

}  // namespace qs::enc
