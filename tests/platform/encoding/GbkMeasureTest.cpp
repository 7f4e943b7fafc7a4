// Widths, cuts and pads counted in GBK bytes, and the program's text comparison.
#include "platform/encoding/Gbk.h"
#include "platform/encoding/GbkOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace qs::enc {
namespace {

const std::string kRawFF = "\xEF\x9F\xBF";  // U+F7FF, the stand-in of the byte 0xFF

TEST(GbkMeasure, Width)
{
    const struct {
        std::string utf8;
        std::size_t width;
    } cases[] = {
        {"", 0},
        {"abc", 3},
        {"中文", 4},
        {"a中b", 4},
        {"报表2024年", 10},
        {"€", 1},                 // single byte 0x80
        {"\xC2\xB7", 2},          // middle dot A1A4
        {"\xF0\x9F\x98\x80", 1},  // becomes '?'
        {"\xC3", 1},              // invalid UTF-8 passes through byte by byte
        {kRawFF + "x", 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GbkWidth(c.utf8), c.width) << c.utf8;
        EXPECT_EQ(GbkWidth(c.utf8), Utf8ToGbk(c.utf8).size()) << c.utf8;
    }
}

TEST(GbkMeasure, CutKeepsWholeCharacters)
{
    const struct {
        std::string utf8;
        std::size_t max;
        std::string head;
    } cases[] = {
        {"中文", 3, "中"},  // the second character would be split
        {"中文", 4, "中文"}, {"中文", 10, "中文"}, {"中", 1, ""},
        {"中", 0, ""},       {"a中", 2, "a"},      {"abc", 2, "ab"},
        {"ab中", 3, "ab"},   {"€a", 1, "€"},       {kRawFF + "中", 2, kRawFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8 + " " + std::to_string(c.max));
        EXPECT_EQ(GbkCut(c.utf8, c.max), c.head);
    }
}

TEST(GbkMeasure, CutLengthOfRawGbk)
{
    const struct {
        std::string gbk;
        std::size_t max;
        std::size_t keep;
    } cases[] = {
        {"\xD6\xD0\xCE\xC4", 3, 2},
        {"\xD6\xD0\xCE\xC4", 4, 4},
        {"\xD6\xD0\xCE\xC4", 9, 4},
        {"a\xD6\xD0", 2, 1},
        {"\xD6", 1, 1},      // a lone lead byte is a character of its own
        {"\xD6\x30", 1, 1},  // so is a lead before an invalid trail
        {"\xA2\xE3", 1, 1},  // and each byte of an unmapped pair
        {"\x81\x41"
         "A",
         1, 0},  // 'A' as a trail stays with its lead
        {"", 5, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GbkCutLength(c.gbk, c.max), c.keep) << testing::PrintToString(c.gbk) << " " << c.max;
    }
}

TEST(GbkMeasure, CharLengthWalksRawGbk)
{
    // a, 中 (D6D0), lone lead D6 before '0', FF, unmapped pair A2 E3 (two characters), 0, 丂 (8140), lead at end
    const std::string gbk =
        "a\xD6\xD0\xD6"
        "0\xFF\xA2\xE3"
        "0\x81\x40\xB0";
    const std::vector<std::size_t> expected = {1, 2, 1, 1, 1, 1, 1, 1, 2, 1};
    std::vector<std::size_t> lengths;
    for (std::size_t pos = 0; pos < gbk.size(); pos += lengths.back())
        lengths.push_back(GbkCharLength(gbk, pos));
    EXPECT_EQ(lengths, expected);
}

TEST(GbkMeasure, CutsAgreeOnRawAndConvertedText)
{
    std::mt19937 random(20);
    std::uniform_int_distribution<int> byte(0x20, 0xFF);
    std::uniform_int_distribution<int> length(0, 24);
    for (int round = 0; round < 5000; ++round) {
        std::string gbk(std::size_t(length(random)), '\0');
        for (char& c : gbk) c = char(byte(random));
        const std::size_t max = std::size_t(length(random));
        const std::size_t keep = GbkCutLength(gbk, max);
        ASSERT_LE(keep, max);
        ASSERT_EQ(Utf8ToGbk(GbkCut(GbkToUtf8(gbk), max)), gbk.substr(0, keep)) << testing::PrintToString(gbk);
    }
}

TEST(GbkMeasure, PadToExactWidth)
{
    const struct {
        std::string utf8;
        std::size_t width;
        char pad;
        std::string right;
        std::string left;
    } cases[] = {
        {"中文", 3, ' ', "中 ", " 中"},  // the gap left by a cut character is padded
        {"中文", 6, ' ', "中文  ", "  中文"},
        {"ab", 4, '0', "ab00", "00ab"},
        {"abc", 2, ' ', "ab", "ab"},
        {"abc", 0, ' ', "", ""},
        {"", 2, '*', "**", "**"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8 + " " + std::to_string(c.width));
        EXPECT_EQ(GbkPadRight(c.utf8, c.width, c.pad), c.right);
        EXPECT_EQ(GbkPadLeft(c.utf8, c.width, c.pad), c.left);
        EXPECT_EQ(GbkWidth(GbkPadRight(c.utf8, c.width, c.pad)), c.width);
    }
}

TEST(GbkCompare, Order)
{
    // Each text sorts before the next one.
    const std::vector<std::string> ascending = {
        "",     "0",   "A", "a_",
        "ab",  // "_" before letters
        "ABC",  "abd", "Z",
        "丂x",   // 8140: characters outside level 1 come first (GBK order)
        "啊",    // B0A1, first of the level-1 characters (pinyin order)
        "报表",  // B1A8
        "中",    // D6D0
        "中文",
    };
    for (std::size_t i = 0; i < ascending.size(); ++i) {
        for (std::size_t j = 0; j < ascending.size(); ++j) {
            const int expected = i < j ? -1 : i > j ? 1 : 0;
            const std::string& a = ascending[i];
            const std::string& b = ascending[j];
            SCOPED_TRACE(a + " vs " + b);
            EXPECT_EQ(CompareText(a, b) < 0 ? -1 : CompareText(a, b) > 0 ? 1 : 0, expected);
            const int raw = CompareGbkText(Utf8ToGbk(a), Utf8ToGbk(b));
            EXPECT_EQ(raw < 0 ? -1 : raw > 0 ? 1 : 0, expected);
        }
    }
}

TEST(GbkCompare, IgnoresAsciiCaseOnly)
{
    EXPECT_EQ(CompareText("Report_A", "rEPORT_a"), 0);
    EXPECT_TRUE(SameText("中文Abc", "中文aBC"));
    EXPECT_FALSE(SameText("中文Abc", "中文aBD"));
    // U+4E04 (8141) and U+4E64 (8161): their trail bytes look like 'A' and 'a' but are not letters.
    EXPECT_LT(CompareText("\xE4\xB8\x84", "\xE4\xB9\xA4"), 0);
    EXPECT_LT(CompareGbkText("\x81\x41", "\x81\x61"), 0);
    EXPECT_EQ(CompareGbkText("\xD6\xD0"
                             "A",
                             "\xD6\xD0"
                             "a"),
              0);
    // Bytes that are not GBK compare as the bytes they stand for.
    EXPECT_GT(CompareText(kRawFF, "\xEF\xBF\xA5"), 0);  // 0xFF after A3A4 (U+FFE5)
}

TEST(GbkCompare, MapLookupUsesTheSameComparison)
{
    std::map<std::string, int, TextLess> map;
    map["Abc"] = 1;
    map["中文"] = 2;
    EXPECT_EQ(map.count(std::string_view("aBC")), 1U);
    EXPECT_EQ(map.count(std::string_view("中文")), 1U);
    EXPECT_EQ(map.count(std::string_view("中")), 0U);
    EXPECT_EQ(map.find(std::string_view("ABC"))->second, 1);
}

// CompareText is the unsigned byte order of the GBK form after folding ASCII letters of the UTF-8 text,
// CompareBytesGbk the same without folding; checked on texts that share long heads, include invalid UTF-8 and
// pairs whose trail byte looks like 'A'.
TEST(GbkCompare, IsByteOrderOfTheFoldedGbkForm)
{
    const std::string pieces[] = {"a",
                                  "B",
                                  "_",
                                  "Z",
                                  "1",
                                  "中",
                                  "啊",
                                  "报",
                                  "丂",
                                  "\xE4\xB8\x84",
                                  "€",
                                  "\xE4",
                                  "\xB8",
                                  "\xFF",
                                  "\xEF\x9F\xBF",
                                  "\xF0\x9F\x98\x80"};
    std::mt19937 random(7);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> count(0, 4);
    const auto byteOrder = [](const std::string& x, const std::string& y) {
        const int c = std::string_view(x).compare(y);  // char_traits<char> compares as unsigned char
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    };
    for (int round = 0; round < 20000; ++round) {
        std::string head;
        for (int k = count(random); k > 0; --k) head += pieces[pick(random)];
        std::string a = head;
        std::string b = head;
        for (int k = count(random); k > 0; --k) a += pieces[pick(random)];
        for (int k = count(random); k > 0; --k) b += pieces[pick(random)];
        const int expected = byteOrder(Utf8ToGbk(AsciiLower(a)), Utf8ToGbk(AsciiLower(b)));
        const int got = CompareText(a, b);
        ASSERT_EQ(got < 0   ? -1
                  : got > 0 ? 1
                            : 0,
                  expected)
            << testing::PrintToString(a) << " " << testing::PrintToString(b);
        // With letter case kept, the plain byte order of the GBK forms.
        const int cased = CompareBytesGbk(a, b);
        ASSERT_EQ(cased < 0   ? -1
                  : cased > 0 ? 1
                              : 0,
                  byteOrder(Utf8ToGbk(a), Utf8ToGbk(b)))
            << testing::PrintToString(a) << " " << testing::PrintToString(b);
    }
}

TEST(GbkCompare, SharedHeadEndingInsideACharacter)
{
    // "\xE4\xB8" is a cut-off character: its bytes pass through (E4 B8), after 中's D6 D0.
    EXPECT_GT(CompareText("\xE4\xB8", "中"), 0);
    EXPECT_LT(CompareText("中", "\xE4\xB8"), 0);
    EXPECT_LT(CompareText("x中", "x\xE4\xB8"), 0);
    EXPECT_LT(CompareText("x\xE4\xB8\x84", "x\xE4\xB8\xAD"), 0);  // U+4E04 is 8141, before 中 (D6D0)
}

TEST(GbkCase, AsciiLettersOnly)
{
    EXPECT_EQ(AsciiUpper("aBc_z中文"), "ABC_Z中文");
    EXPECT_EQ(AsciiLower("aBc_Z中文"), "abc_z中文");
}

}  // namespace
}  // namespace qs::enc
