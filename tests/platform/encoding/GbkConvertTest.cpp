// Conversion between GBK and UTF-8: known codes, the bytes that are not GBK, and round trips. glibc's
// iconv ("CP936") serves as an independent reference for the standard part of the code page.
#include "platform/encoding/Gbk.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>

namespace qs::enc {
namespace {

// UTF-8 of a code point of the basic plane.
std::string Utf8(char32_t c)
{
    std::string s;
    if (c < 0x80) {
        s += char(c);
    } else if (c < 0x800) {
        s += char(0xC0 | c >> 6);
        s += char(0x80 | (c & 0x3F));
    } else {
        s += char(0xE0 | c >> 12);
        s += char(0x80 | (c >> 6 & 0x3F));
        s += char(0x80 | (c & 0x3F));
    }
    return s;
}

// The stand-in character of a byte that is not GBK.
std::string Raw(unsigned char byte) { return Utf8(0xF700 + byte); }

class Iconv {
public:
    Iconv(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Iconv()
    {
        if (m_cd != reinterpret_cast<iconv_t>(-1)) iconv_close(m_cd);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool Ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // The whole input converted, or nothing when iconv refuses any of it.
    std::optional<std::string> Convert(const std::string& in)
    {
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        std::string inCopy = in;
        char out[64];
        char* inPtr = inCopy.data();
        std::size_t inLeft = inCopy.size();
        char* outPtr = out;
        std::size_t outLeft = sizeof out;
        if (iconv(m_cd, &inPtr, &inLeft, &outPtr, &outLeft) == std::size_t(-1) || inLeft != 0)
            return std::nullopt;
        if (iconv(m_cd, nullptr, nullptr, &outPtr, &outLeft) == std::size_t(-1)) return std::nullopt;
        return std::string(out, outPtr);
    }

private:
    iconv_t m_cd;
};

struct KnownCode {
    const char* gbk;
    std::string utf8;
};

TEST(GbkConvert, KnownCodesBothWays)
{
    const KnownCode cases[] = {
        {"\xD6\xD0\xCE\xC4", "中文"},
        {"\xB1\xA8\xB1\xED", "报表"},
        {"\xB0\xA1", "啊"},
        {"\x80", "€"},                 // the euro sign is a single byte
        {"\xA1\xA4", "\xC2\xB7"},      // middle dot U+00B7, as Windows maps it
        {"\xA1\xAA", "\xE2\x80\x94"},  // em dash U+2014
        {"\xA8\x44", "\xE2\x80\x95"},  // horizontal bar U+2015
        {"\x81\x41", "\xE4\xB8\x84"},  // U+4E04: trail byte 'A' belongs to the pair
        {"\xAA\xA1", Utf8(0xE000)},    // first user-defined area: AAA1-AFFE from U+E000
        {"\xAF\xFE", Utf8(0xE233)},
        {"\xF8\xA1", Utf8(0xE234)},  // second: F8A1-FEFE
        {"\xFE\xFE", Utf8(0xE4C5)},
        {"\xA1\x40", Utf8(0xE4C6)},  // third: A140-A7A0, trails 40-7E and 80-A0
        {"\xA1\x80", Utf8(0xE4C6 + 63)},
        {"\xA7\xA0", Utf8(0xE765)},
        {"a\xD6\xD0"
         "b",
         "a中b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(GbkToUtf8(c.gbk), c.utf8);
        EXPECT_EQ(Utf8ToGbk(c.utf8), c.gbk);
    }
}

TEST(GbkConvert, BytesThatAreNotGbkStandForThemselves)
{
    const KnownCode cases[] = {
        {"\xD6", Raw(0xD6)},  // lead byte cut off at the end
        {"ab\xD6", "ab" + Raw(0xD6)},
        {"\xD6\x30", Raw(0xD6) + "0"},        // trail below 0x40
        {"\xD6\x7F", Raw(0xD6) + "\x7F"},     // 0x7F is never a trail
        {"\xD6\xFF", Raw(0xD6) + Raw(0xFF)},  // nor is 0xFF
        {"\xFF", Raw(0xFF)},
        {"\xFF\xD6\xD0", Raw(0xFF) + "中"},   // 0xFF is not a lead byte
        {"\xA2\xE3", Raw(0xA2) + Raw(0xE3)},  // well-formed but unmapped pair
        {"\xFE\x50"
         "x",
         Raw(0xFE) + "Px"},                  // unmapped, with an ASCII trail
        {"\xA2\xE3\xB0", Raw(0xA2) + "惆"},  // the second byte is looked at afresh: E3B0
        {"\xD6\xD6\xD0", "种" + Raw(0xD0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.gbk)));
        EXPECT_EQ(GbkToUtf8(c.gbk), c.utf8);
        EXPECT_EQ(Utf8ToGbk(c.utf8), c.gbk);
    }
}

TEST(GbkConvert, EverySingleByteRoundTrips)
{
    for (int b = 0; b < 256; ++b) {
        const std::string bytes(1, char(b));
        const std::string utf8 = GbkToUtf8(bytes);
        const std::string expected = b < 0x80 ? bytes : b == 0x80 ? std::string("€") : Raw(b);
        EXPECT_EQ(utf8, expected) << "byte " << b;
        EXPECT_EQ(Utf8ToGbk(utf8), bytes) << "byte " << b;
    }
}

TEST(GbkConvert, EveryByteTwoByteStringRoundTripsAndMatchesTheReference)
{
    Iconv reference("UTF-8", "CP936");
    ASSERT_TRUE(reference.Ok());
    int mapped = 0;
    int userDefined = 0;
    for (int lead = 0; lead < 256; ++lead) {
        for (int trail = 0; trail < 256; ++trail) {
            const std::string bytes{char(lead), char(trail)};
            const std::string utf8 = GbkToUtf8(bytes);
            ASSERT_EQ(Utf8ToGbk(utf8), bytes) << lead << " " << trail;
            if (lead < 0x81 || lead == 0xFF) continue;
            const auto expected = reference.Convert(bytes);
            if (expected && expected->size() <= 3) {
                ++mapped;
                EXPECT_EQ(utf8, *expected) << lead << " " << trail;
            } else if (utf8.size() == 3 && utf8 >= Utf8(0xE000) && utf8 <= Utf8(0xE765)) {
                ++userDefined;
            } else {
                // Not a character: each byte that is not ASCII stands for itself.
                std::string apart = Raw(lead);
                apart += trail < 0x80    ? std::string(1, char(trail))
                         : trail == 0x80 ? std::string("€")
                                         : Raw(trail);
                EXPECT_EQ(utf8, apart) << lead << " " << trail;
            }
        }
    }
    EXPECT_EQ(mapped, 21791);
    EXPECT_EQ(userDefined, 0xE766 - 0xE000);
}

TEST(GbkConvert, EveryCharacterOfTheBasicPlaneEncodesAsTheReferenceDoes)
{
    Iconv reference("CP936", "UTF-8");
    ASSERT_TRUE(reference.Ok());
    for (char32_t c = 0x80; c <= 0xFFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const std::string utf8 = Utf8(c);
        const std::string gbk = Utf8ToGbk(utf8);
        if (c >= 0xE000 && c <= 0xE765) {
            EXPECT_EQ(GbkToUtf8(gbk), utf8) << std::hex << unsigned(c);
            continue;
        }
        if (c >= 0xF780 && c <= 0xF7FF) {
            EXPECT_EQ(gbk, std::string(1, char(c - 0xF700))) << std::hex << unsigned(c);
            continue;
        }
        const auto expected = reference.Convert(utf8);
        if (expected && GbkToUtf8(*expected) == utf8) {
            EXPECT_EQ(gbk, *expected) << std::hex << unsigned(c);
        } else {
            EXPECT_EQ(gbk, "?") << std::hex << unsigned(c);  // also where the reference only has a best fit
        }
    }
}

TEST(GbkConvert, Utf8ThatGbkCannotHold)
{
    const KnownCode cases[] = {
        {"?", "\xF0\x9F\x98\x80"},  // outside the basic plane
        {"a?b",
         "a\xE0\xB8\x81"
         "b"},                                     // U+0E01, not in the code page
        {"?", Utf8(0xF741)},                       // the stand-ins exist only for bytes 0x80-0xFF
        {"\xC3", "\xC3"},                          // invalid UTF-8 passes through: truncated sequence
        {"\xC0\x80", "\xC0\x80"},                  // overlong form
        {"\xED\xA0\x80", "\xED\xA0\x80"},          // surrogate
        {"\xF4\x90\x80\x80", "\xF4\x90\x80\x80"},  // beyond U+10FFFF
        {"\x80x", "\x80x"},                        // stray continuation byte
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.utf8));
        EXPECT_EQ(Utf8ToGbk(c.utf8), c.gbk);
    }
}

TEST(GbkConvert, RandomByteStringsRoundTrip)
{
    std::mt19937 random(936);
    std::uniform_int_distribution<int> length(0, 40);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> high(0x80, 0xFF);
    for (int round = 0; round < 20000; ++round) {
        std::string bytes(std::size_t(length(random)), '\0');
        for (char& c : bytes) c = char(round % 2 ? high(random) : byte(random));
        const std::string utf8 = GbkToUtf8(bytes);
        ASSERT_EQ(Utf8ToGbk(utf8), bytes) << testing::PrintToString(bytes);
        ASSERT_EQ(GbkWidth(utf8), bytes.size()) << testing::PrintToString(bytes);
    }
}

TEST(GbkConvert, IsAscii)
{
    EXPECT_TRUE(IsAscii(""));
    EXPECT_TRUE(IsAscii("plain text of more than eight bytes\x7F"));
    EXPECT_FALSE(IsAscii("\x80"));
    EXPECT_FALSE(IsAscii("eight by\xFF"));  // in the tail after the 8-byte words
    EXPECT_FALSE(IsAscii("sixteen bytes, \xC3\xA9 and more"));
}

}  // namespace
}  // namespace qs::enc
