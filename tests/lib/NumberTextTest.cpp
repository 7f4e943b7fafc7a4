/*
 * Tests the text and number helpers: parsing of decimal and integer text, general float
 * formatting, hex conversion, Chinese numerals, duration text, OrgCodeCheckChar and cell names. A
 * fast path for plain decimals is checked against std::from_chars over fixed and random inputs.
 * Most tests are tables of input and expected result, and each failure message names its input.
 */
#include "lib/NumberText.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace qs::lib {
namespace {

TEST(NumberText, Parsing)
{
    // StrToIntRound sends halves to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives
    // -2. Empty text gives the default.
    EXPECT_EQ(StrToIntRound("2.5", 9), 2);
    EXPECT_EQ(StrToIntRound("3.5", 9), 4);
    EXPECT_EQ(StrToIntRound("12.7", 9), 13);
    EXPECT_EQ(StrToIntRound("", 9), 9);
    EXPECT_EQ(StrToIntRound("-2.5", 9), -2);
    struct Case {
        const char* text;
        bool isFloat;
        long double value;
    };
    // IsFloatText allows blanks around the number, a sign, a point with digits on one side only,
    // and an exponent that has digits. It refuses hex, commas, inf and inner blanks. For accepted
    // text, StrToExtendedDef must give the exact value.
    const Case cases[] = {
        {" 1.5 ", true, 1.5L}, {"-.5", true, -0.5L},
        {"5.", true, 5.0L},    {"1e3", true, 1000.0L},
        {"1E-2", true, 0.01L}, {"+2", true, 2.0L},
        {"", false, 0},        {".", false, 0},
        {"1e", false, 0},      {"1,5", false, 0},
        {"inf", false, 0},     {"0x10", false, 0},
        {"1 2", false, 0},     {"-", false, 0},
        {"1.2.3", false, 0},   {"12345678901234567890.25", true, 12345678901234567890.25L},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsFloatText(c.text), c.isFloat) << c.text;
        if (c.isFloat) {
            EXPECT_EQ(StrToExtendedDef(c.text, -99), c.value) << c.text;
        }
    }
    // Beyond the range of a long double only with an exponent.
    EXPECT_TRUE(IsFloatText(std::string(400, '9')));
    // An exponent that overflows is refused.
    EXPECT_FALSE(IsFloatText("1e99999"));
    EXPECT_FALSE(IsIntegerText(""));
    EXPECT_FALSE(IsIntegerText("-"));
    // IsIntegerText accepts a signed hex form, and a lone "$" gives StrToIntDefault's default.
    EXPECT_TRUE(IsIntegerText("-0x7fffffff"));
    EXPECT_EQ(StrToIntDefault("$", 4), 4);
    // CompareFloats returns 0, 1 or 2 for less, equal and greater.
    EXPECT_EQ(CompareFloats(1, 2), 0);
    EXPECT_EQ(CompareFloats(2, 2), 1);
    EXPECT_EQ(CompareFloats(3, 2), 2);
}

// Plain decimals take a short way; it must give the very value the library parser gives.
TEST(NumberText, PlainDecimalsParseAsTheLibraryParserDoes)
{
    std::vector<std::string> texts{"0",
                                   "-0",
                                   "0.1",
                                   ".5",
                                   "5.",
                                   "123.45",
                                   "1.005",
                                   "-2.675",
                                   "  42  ",
                                   "+7.25",
                                   "0.000001",
                                   "9999999999999999999",
                                   "1234567890.123456789",
                                   "0000000000000000001.5",
                                   "18446744073709551615",
                                   "3.14159265358979323846",
                                   "1e5"};
    // A fixed seed gives the same random texts on every run.
    std::mt19937_64 random(37);
    for (int i = 0; i < 30000; ++i) {
        // Shifting a 64-bit random number right by 0 to 63 bits spreads the lengths from 1 to 20
        // digits. A point is inserted at a random place, or left out when point equals the length.
        std::string digits = std::to_string(random() >> (random() % 64));
        const std::size_t point = random() % (digits.size() + 1);
        if (point < digits.size()) digits.insert(point, ".");
        texts.push_back((random() % 4 == 0 ? "-" : "") + digits);
    }
    for (const std::string& text : texts) {
        long double quick = 0;
        ASSERT_TRUE(TryStrToFloat(text, quick)) << text;
        // The text is brought into the form from_chars accepts: blanks trimmed, sign removed and
        // applied afterwards, and a zero put before a leading point.
        std::string plain = text;
        while (!plain.empty() && plain.back() == ' ') plain.pop_back();
        plain.erase(0, plain.find_first_not_of(' '));
        const bool negative = !plain.empty() && plain[0] == '-';
        if (!plain.empty() && (plain[0] == '-' || plain[0] == '+')) plain.erase(0, 1);
        if (plain[0] == '.') plain.insert(plain.begin(), '0');
        long double library = 0;
        const auto result = std::from_chars(plain.data(), plain.data() + plain.size(), library);
        ASSERT_EQ(result.ptr, plain.data() + plain.size()) << text;
        if (negative) library = -library;
        ASSERT_EQ(quick, library) << text;
        // Signs are compared on their own because -0 equals 0 under ==, and "-0" must give
        // negative zero.
        ASSERT_EQ(std::signbit(quick), std::signbit(library)) << text;
    }
}

TEST(NumberText, GeneralText)
{
    struct Case {
        long double value;
        const char* text;
    };
    // FloatToStrGeneral keeps at most 15 significant digits. It switches to the E form below
    // 0.0001 and from 1E15 up, so 999999999999999 still prints whole.
    const Case cases[] = {
        {0, "0"},
        {12.05L, "12.05"},
        {-5, "-5"},
        {0.1L, "0.1"},
        {0.0001L, "0.0001"},
        {0.00001L, "1E-5"},
        {1.5e-7L, "1.5E-7"},
        {999999999999999.0L, "999999999999999"},
        {1e15L, "1E15"},
        {123456789012345678.0L, "1.23456789012346E17"},
        {1.0L / 3, "0.333333333333333"},
    };
    for (const Case& c : cases) EXPECT_EQ(FloatToStrGeneral(c.value), c.text);
}

TEST(NumberText, Hex)
{
    // HexToStr reads pairs of hex digits in either case and drops an odd last digit. A pair that
    // is not hex gives byte 0.
    EXPECT_EQ(HexToStr("4a"), "J");
    EXPECT_EQ(HexToStr("4A"), "J");
    EXPECT_EQ(HexToStr("4A5"), "J");
    EXPECT_EQ(HexToStr("zz"), std::string(1, '\0'));
    EXPECT_EQ(StrToHex("\x01\xab"), "01AB");
    char out[8] = {};
    // BufToHex returns -1 when the output has no room for two characters per byte; otherwise it
    // returns the characters written.
    EXPECT_EQ(BufToHex("\xff\x10", 2, out, 3), -1);
    EXPECT_EQ(BufToHex("\xff\x10", 2, out, 4), 4);
    EXPECT_EQ(std::string(out, 4), "FF10");
    unsigned char bytes[2] = {};
    // HexToBuf returns -1 when the buffer is shorter than the bytes in the text; with room for
    // both bytes it fills them and returns 3.
    EXPECT_EQ(HexToBuf("FF10", 4, bytes, 1), -1);
    EXPECT_EQ(HexToBuf("FF10", 4, bytes, 2), 3);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0x10);
}

TEST(NumberText, ChineseNumerals)
{
    struct Case {
        double value;
        const char* words;
    };
    // Ten is written 一十, a run of zeros is one 零, negatives take 负, and decimals follow 点 digit by
    // digit. Magnitudes of 1e15 come out as 零.
    const Case cases[] = {
        {0, "零"},
        {10, "一十"},
        {100, "一百"},
        {101, "一百零一"},
        {1001, "一千零一"},
        {10000, "一万"},
        {100000000, "一亿"},
        {-5, "负五"},
        {12.05, "一十二点零五"},
        {100010, "一十万零一十"},
        {1e15, "零"},
        {-1e15, "零"},
        {120000000, "一亿二千万"},
    };
    for (const Case& c : cases) EXPECT_EQ(NumberToChineseWords(c.value), c.words) << c.value;
    // IntToChineseDigits names each digit in turn with no units.
    EXPECT_EQ(IntToChineseDigits(100), "一零零");
    EXPECT_EQ(IntToChineseDigits(-12), "负一二");
    // FloatToChineseWords cuts rather than rounds: 3.25 to one decimal is 三点二, and 5 to two
    // decimals shows 五点零.
    EXPECT_EQ(FloatToChineseWords(2, 5), "五点零");
    EXPECT_EQ(FloatToChineseWords(1, 3.25), "三点二");
    EXPECT_EQ(FloatToChineseWords(0, 3.25), "三");
}

TEST(NumberText, DurationCodesAndCellNames)
{
    // MsToDurationText puts its text in front of what s already holds and counts whole seconds
    // only, so 59999 ms is 59 seconds. Zero units are left out, and under a second it adds
    // nothing.
    std::string s = "!";
    MsToDurationText(59999, s);
    EXPECT_EQ(s, "59秒!");
    s.clear();
    MsToDurationText((3600 + 120 + 3) * 1000, s);
    EXPECT_EQ(s, "1小时2分3秒");
    s.clear();
    MsToDurationText(3600 * 1000, s);
    EXPECT_EQ(s, "1小时");
    s = "x";
    MsToDurationText(999, s);
    EXPECT_EQ(s, "x");
    // 12345678: 1*3+2*7+3*9+4*10+5*5+6*8+7*4+8*2 = 201, 201 mod 11 = 3, check digit 8.
    EXPECT_EQ(OrgCodeCheckChar("12345678"), '8');
    // 00000000: sum 0 gives "0"; D2600000: 13*3+2*7+6*9 = 107, 107 mod 11 = 8, check digit 3.
    EXPECT_EQ(OrgCodeCheckChar("00000000"), '0');
    EXPECT_EQ(OrgCodeCheckChar("D2600000"), '3');
    // Text that is not eight characters long, or that holds a character such as '-', gives a
    // blank.
    EXPECT_EQ(OrgCodeCheckChar("123456789"), ' ');
    EXPECT_EQ(OrgCodeCheckChar("1234567-"), ' ');
    // Columns count from 0 through A..Z, AA..ZZ, AAA and so on; a negative column gives "ERR".
    EXPECT_EQ(ColToLetters(0), "A");
    EXPECT_EQ(ColToLetters(25), "Z");
    EXPECT_EQ(ColToLetters(26), "AA");
    EXPECT_EQ(ColToLetters(701), "ZZ");
    EXPECT_EQ(ColToLetters(702), "AAA");
    EXPECT_EQ(ColToLetters(-1), "ERR");
    // CellName takes row then column, both counted from 0, and writes the row one-based.
    EXPECT_EQ(CellName(9, 27), "AB10");
    EXPECT_EQ(VersionText({1, 2, 3, 4}), "1.2.3.4");
}

TEST(NumberText, ParseCellRefTable)
{
    struct Case {
        const char* ref;
        bool found;
        int row, col;
    };
    // A reference is an optional prefix ending in "->", one or two column letters and a one-based
    // row. On failure the row is -1, and the column keeps what the letters gave, or is -1 when
    // there were none.
    const Case cases[] = {
        {"A1", true, 0, 0},          {"a1", true, 0, 0},       {"Z9", true, 8, 25},
        {"AA3", true, 2, 26},        {"AB10", true, 9, 27},    {"ZZ1", true, 0, 701},
        {"Report1->B3", true, 2, 1}, {"r->aa10", true, 9, 26}, {"->C4", true, 3, 2},
        {"A12345", true, 1233, 0},  // the row is read from at most four characters
        {"AAA1", false, -1, 26},    // three letters: the third is no digit
        {"A0", false, -1, 0},        {"B", false, -1, -1},     {"3B", false, -1, -1},
        {"A-1", false, -1, 0},       {"A 1", false, -1, 0},    {"A$1", false, -1, 0},
        {"", false, -1, -1},         {"R->", false, -1, -1},
    };
    for (const Case& c : cases) {
        // Row and column start at 7, so each case shows that both are written on every path.
        int row = 7, col = 7;
        EXPECT_EQ(ParseCellRef(c.ref, row, col), c.found) << c.ref;
        EXPECT_EQ(row, c.row) << c.ref;
        EXPECT_EQ(col, c.col) << c.ref;
    }
    EXPECT_EQ(CellNameToPoint("r->AB10"), std::make_pair(9, 27));
    EXPECT_EQ(CellNameToPoint("AAA1"), std::make_pair(-1, -1));  // no row, and the column is dropped too
    // Names and parsing agree over the whole two-letter range.
    for (int col = 0; col <= 701; ++col) {
        int r = -1, c = -1;
        // Row 41 appears as 42 in the name, and every column up to ZZ must survive the round trip.
        ASSERT_TRUE(ParseCellRef(CellName(41, col), r, c));
        ASSERT_EQ(c, col);
        ASSERT_EQ(r, 41);
    }
}

}  // namespace
}  // namespace qs::lib
