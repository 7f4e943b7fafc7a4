#include "lib/Escape.h"

#include <gtest/gtest.h>

#include "platform/encoding/Gbk.h"

namespace qs::lib {
namespace {

TEST(Escape, EscapeStrCases)
{
    struct Case {
        std::string plain;
        std::string escaped;
    };
    const Case cases[] = {
        {"a b", "a\\u20b"},
        {"\x1f", "\\u1F"},
        {"\t\r\n\\", "\\t\\r\\n\\\\"},
        {std::string("\0", 1), "\\u00"},
        {enc::GbkToUtf8("\x7f\xff~!"), enc::GbkToUtf8("\x7f\xff~!")},
        {"税 务", "税\\u20务"},
        // 乗 and 誠 end with the byte 0x5C in GBK: that byte is escaped as a backslash, so the text
        // written reads "乗\" and "乗n" does not come back as 乗 and a line feed.
        {"乗", "乗\\"},
        {"乗n", "乗\\n"},
        {"誠\t", "誠\\\\t"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EscapeStr(c.plain), c.escaped);
        EXPECT_EQ(UnescapeStr(c.escaped), c.plain);
    }
}

TEST(Escape, EscapeStrRoundTripsEveryByte)
{
    std::string bytes;
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
    const std::string all = enc::GbkToUtf8(bytes);
    const std::string escaped = EscapeStr(all);
    for (char c : enc::Utf8ToGbk(escaped)) EXPECT_GT(static_cast<unsigned char>(c), 32u);
    EXPECT_EQ(UnescapeStr(escaped), all);
    EXPECT_EQ(UnescapeCrLf(EscapeCrLf(all)), all);
}

TEST(Escape, UnknownAndCutEscapes)
{
    struct Case {
        const char* in;
        const char* unescapeStr;
        const char* unescapeCrLf;
    };
    const Case cases[] = {
        {"a\\qb", "a\\qb", "a\\qb"},  // an unknown escape keeps its two bytes in both schemes
        {"end\\", "end\\", "end\\"}, {"\\u4", "\\u4", "\\u4"}, {"\\u4a", "J", "\\u4a"},
        {"\\uzz", "\\uzz", "\\uzz"}, {"\\t", "\t", "\\t"},     {"\\\\n", "\\n", "\\n"},
        {"\\r\\n", "\r\n", "\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UnescapeStr(c.in), c.unescapeStr) << c.in;
        EXPECT_EQ(UnescapeCrLf(c.in), c.unescapeCrLf) << c.in;
    }
    EXPECT_EQ(EscapeCrLf("a\\b\r\n\t"), "a\\\\b\\r\\n\t");
    EXPECT_EQ(UnescapeCrLf(EscapeCrLf("a\\b\r\n\t")), "a\\b\r\n\t");
    EXPECT_EQ(EscapeCrLf("乗"), "乗\\");
    EXPECT_EQ(UnescapeCrLf("乗\\n"), "乗n");
}

// A u escape stands for a GBK byte whatever the rest of the text holds: "\uB3\uA1" is 场 (B3A1) in an
// ASCII text as much as beside a Chinese character.
TEST(Escape, ByteEscapesUnescapeToTheSameTextWithOrWithoutChinese)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"\\uB3\\uA1", "场"},           {"\\ub3\\ua1x", "场x"}, {"中\\uB3\\uA1", "中场"},
        {"a\\uB3\\uA1\\u20b", "a场 b"}, {"\\u80", "€"},         {"\\uFF", "\xEF\x9F\xBF"},  // 0xFF alone
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UnescapeStr(c.in), c.out) << c.in;
        EXPECT_EQ(UnescapeStr(EscapeStr(c.out)), c.out) << c.in;
    }
}

// UnescapeGbk works on the bytes a file holds and gives bytes: converted, they are what UnescapeStr gives
// for the same bytes read as text, also where a GBK character ends in 0x5C or a lead byte stands alone.
TEST(Escape, UnescapeGbkIsUnescapeStrOnTheFilesBytes)
{
    struct Case {
        const char* gbk;   // the bytes as written
        const char* want;  // the UTF-8 text they stand for
    };
    const Case cases[] = {
        {"a\\u20b\\t", "a b\t"},
        {"\x81\x5C\x5C", "乗"},         // the character's own 0x5C, escaped
        {"\x81\x5C\x5Cn", "乗n"},       // and a letter after it
        {"\xD5\x5C\x5C\x5Ct", "誠\t"},  // its 0x5C escaped, then an escaped tab
        {"\\uB3\\uA1", "场"},
        {"ab\xB0", "ab\xEF\x9E\xB0"},   // a lead byte cut off at the end stays that byte
        {"\xB0\\n", "\xEF\x9E\xB0\n"},  // a lead byte before an escape does not take its backslash
        {"end\\", "end\\"},
        {"a\\qb", "a\\qb"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(enc::GbkToUtf8(UnescapeGbk(c.gbk)), c.want) << c.gbk;
        EXPECT_EQ(enc::GbkToUtf8(UnescapeGbk(c.gbk)), UnescapeStr(enc::GbkToUtf8(c.gbk))) << c.gbk;
    }
}

TEST(Escape, MatchWildcard)
{
    struct Case {
        const char* pattern;
        const char* text;
        bool match;
    };
    const Case cases[] = {
        {"", "", true},
        {"", "a", false},
        {"*?", "", true},
        {"*", "abc", true},
        {"a*c", "abbbc", true},
        {"a*c", "abcd", false},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"*.DBF", "X.DBF", true},
        {"*.DBF", "X.DBFX", false},
        {"*AB", "ABAB", true},
        {"[xy]z", "yz", true},
        {"[xy]z", "az", false},
        {"*[xy]", "aax", true},
        {"a\\*", "a*", true},
        {"a\\*", "ab", false},
        {"税?", "税务", true},
        {"?", "税", true},
        {"[税务]", "务", true},
        {"a*b*c", "axxbyyc", true},
        {"a*b*c", "axxbyy", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchWildcard(c.pattern, c.text), c.match) << c.pattern << " " << c.text;
}

}  // namespace
}  // namespace qs::lib
