/*
 * Tests the number-to-text helpers: rounding decimal text half away from zero, formatting with and
 * without thousands separators, text-to-number conversions, amounts in Chinese words, and
 * eight-digit date codes. Cases such as 2.675, 1.005 and values above 2^53 would round differently
 * through a binary double. Their expected results therefore show that rounding works on the
 * written digits.
 */
#include "lib/NumFormat.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/base/Error.h"

using namespace qs::lib;

TEST(NumFormat, RoundNumStrOnTheDigits)
{
    // A negative count of decimals keeps the digits as written, and results stop at 8 decimals, as
    // the two 12-decimal cases show. A carry can add a digit: 9.995 becomes 10.00.
    struct Case {
        const char* text;
        int decimals;
        const char* expected;
    } cases[] = {
        // Half away from zero on the written digits: no binary error can tip these.
        {"0.125", 2, "0.13"},
        {"2.675", 2, "2.68"},
        {"-0.005", 2, "-0.01"},
        {"9.995", 2, "10.00"},
        {"99.96", 1, "100.0"},
        {"-1.999", 2, "-2.00"},
        {".995", 2, "1.00"},
        {"1.24", 1, "1.2"},
        // Padding and the limits of Decimals.
        {"7", 3, "7.000"},
        {"1.2", 2, "1.20"},
        {"1.25", 2, "1.25"},
        {"123.456", 12, "123.45600000"},
        {"0.123456789", 12, "0.12345679"},
        {"1.23456", -1, "1.23456"},
        // No decimals.
        {"-2.5", 0, "-3"},
        {"1.5", 0, "2"},
        {"1.4", 0, "1"},
        {"0.5", 0, "1"},
        {"9.5", 0, "10"},
        {"-9.5", 0, "-10"},
        {"5", 0, "5"},
        {"12.", 0, "12"},
        // Above 2^53 every digit counts: no trip through a double.
        {"9007199254740993.5", 0, "9007199254740994"},
        {"12345678901234567890.5", 0, "12345678901234567891"},
        {"99999999999999999999.9", 0, "100000000000000000000"},
        {"-9007199254740993.5", 0, "-9007199254740994"},
        // Exponent forms are expanded first.
        {"1.5E-5", -1, "0.000015"},
        {"2E-5", -1, "0.00002"},
        {"1.25E16", -1, "12500000000000000"},
        {"1.25E16", 0, "12500000000000000"},
        {"12.5E-1", -1, "1.25"},
        {"1.2345E2", -1, "123.45"},
        {"-1.5E-5", 5, "-0.00002"},
        {"1.5E-5", 6, "0.000015"},
        {"1.25e+16", 1, "12500000000000000.0"},
    };
    // Each failure message names the text and the decimals.
    for (const Case& c : cases)
        EXPECT_EQ(RoundNumStr(c.text, c.decimals), c.expected) << c.text << " to " << c.decimals;
}

// Any number of decimals, also below 0 (tens, hundreds, ...); from a double through its shortest text.
TEST(NumFormat, RoundDecimalTextAndTheShortestText)
{
    // Unlike RoundNumStr, RoundDecimalText takes a negative count as places left of the point. -2
    // rounds to hundreds, so 1250 becomes 1300 and 49 becomes 0. A zero result carries no sign.
    struct Case {
        const char* text;
        int decimals;
        const char* expected;
    } cases[] = {
        {"1.123456789012", 10, "1.1234567890"},
        {"1250", -2, "1300"},
        {"1249.99", -2, "1200"},
        {"-1250", -2, "-1300"},
        {"950", -2, "1000"},
        {"-950.5", -3, "-1000"},
        {"49", -2, "0"},
        {"-49", -2, "0"},
        {"12", -5, "0"},
        {"1.5E3", -3, "2000"},
        {"5", -1, "10"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RoundDecimalText(c.text, c.decimals), c.expected) << c.text << " to " << c.decimals;

    struct Shortest {
        double x;
        int decimals;
        std::string expected;
    };
    // RoundShortestText rounds the shortest text that reads back as the double. The double nearest
    // 2.675 lies below it, yet its shortest text is "2.675", which rounds to 2.68. 1e308 to -308
    // keeps its single digit and 308 zeros.
    const Shortest shortest[] = {
        {2.675, 2, "2.68"},
        {1.005, 2, "1.01"},
        {1.015, 2, "1.02"},
        {0.285, 2, "0.29"},
        {-1.2345, 3, "-1.235"},
        {1.0049999, 2, "1.00"},
        {0.1 + 0.2, 16, "0.3000000000000000"},  // 0.30000000000000004
        {1e20, 0, "100000000000000000000"},
        {5e-324, 2, "0.00"},
        {1e308, -308, "1" + std::string(308, '0')},
    };
    for (const Shortest& c : shortest)
        EXPECT_EQ(RoundShortestText(c.x, c.decimals), c.expected) << c.x << " to " << c.decimals;
    // Infinity has no decimal text and throws.
    EXPECT_THROW(RoundShortestText(std::numeric_limits<double>::infinity(), 2), qs::Exception);
}

TEST(NumFormat, FormatNumber)
{
    // FormatNumber rounds a long double with optional comma groups; 12 decimals yield 8 digits
    // after the point, like RoundNumStr's limit.
    struct Case {
        int decimals;
        bool thousands;
        long double x;
        const char* expected;
    } cases[] = {
        {2, true, 1234567.891L, "1,234,567.89"},
        {0, true, -1234, "-1,234"},
        {0, true, -123, "-123"},
        {12, false, 1.123456789123L, "1.12345679"},
        {2, false, 1e20L, "100000000000000000000.00"},
        {2, true, 1e20L, "100,000,000,000,000,000,000.00"},
        // The general text has 15 digits, so the double nearest 2.675 still rounds up.
        {2, false, 2.675, "2.68"},
        {3, false, -0.0005L, "-0.001"},
        {2, false, 1.5e-5L, "0.00"},
        {0, false, 0, "0"},
        {2, false, 0, "0.00"},
    };
    // The long double is narrowed only for the failure message.
    for (const Case& c : cases)
        EXPECT_EQ(FormatNumber(c.decimals, c.thousands, c.x), c.expected) << static_cast<double>(c.x);
    // FormatNumberPlain takes no separator flag. 0.05 to one decimal rounds half away from zero to
    // 0.1, and 1234567.5 is padded to two decimals with no commas.
    EXPECT_EQ(FormatNumberPlain(1, 0.05L), "0.1");
    EXPECT_EQ(FormatNumberPlain(2, 1234567.5L), "1234567.50");
}

TEST(NumFormat, ThousandsAndConversions)
{
    // InsertThousandSeps groups only the integer digits in threes. It keeps a leading sign outside
    // the groups and leaves the fraction, and empty text, as they are.
    struct Case {
        const char* text;
        const char* expected;
    } seps[] = {
        {"1234567.891", "1,234,567.891"},
        {"-123", "-123"},
        {"-1234", "-1,234"},
        {"+123456", "+123,456"},
        {"123", "123"},
        {"", ""},
        {"1234.5678", "1,234.5678"},
        {"-123456.5", "-123,456.5"},
    };
    for (const Case& c : seps) EXPECT_EQ(InsertThousandSeps(c.text), c.expected) << c.text;

    // NormalizeFloatText rewrites text that reads as one number in its plain shortest form,
    // trimming blanks; anything else comes back unchanged.
    EXPECT_EQ(NormalizeFloatText("1.50"), "1.5");
    EXPECT_EQ(NormalizeFloatText("1e3"), "1000");
    EXPECT_EQ(NormalizeFloatText(" 2 "), "2");
    EXPECT_EQ(NormalizeFloatText("0.1"), "0.1");
    EXPECT_EQ(NormalizeFloatText("abc"), "abc");
    EXPECT_EQ(NormalizeFloatText("1.5.2"), "1.5.2");

    // TextToIntDef accepts integer text only, so "1.5" gives the default 7.
    EXPECT_EQ(TextToIntDef("12", 0), 12);
    EXPECT_EQ(TextToIntDef("1.5", 7), 7);
    EXPECT_FALSE(IsIntegerStr(""));
    EXPECT_TRUE(IsIntegerStr("-42"));
    EXPECT_EQ(TextToFloatDef("1.5", 0), 1.5L);
    EXPECT_EQ(TextToFloatDef("", 2), 2.0L);
    EXPECT_TRUE(IsPlainFloatStr("1.5"));
    EXPECT_FALSE(IsPlainFloatStr("1e5"));
    EXPECT_FALSE(IsPlainFloatStr("abc"));
    // IsNumChar admits digits and the point but not a sign.
    EXPECT_TRUE(IsNumChar('.'));
    EXPECT_TRUE(IsNumChar('7'));
    EXPECT_FALSE(IsNumChar('-'));
}

TEST(NumFormat, AmountToChinese)
{
    // Amounts are spelled with capital or ordinary digits and the units 元, 角 and 分. A run of zeros
    // inside or between groups becomes a single 零, and a negative amount starts with 负--.
    struct Case {
        bool upper;
        double x;
        const char* expected;
    } cases[] = {
        {true, 1234.56, "壹仟贰佰叁拾肆元伍角陆分"},
        {true, 1e8 + 1, "壹亿零壹元"},
        {true, 10.05, "壹拾元伍分"},
        {true, 0.5, "伍角"},
        {true, -3, "负--叁元"},
        {false, 20, "二十元"},
        {true, 0, "零元"},
        // Amounts that round to 0.00 keep only the sign.
        {true, 0.001, ""},
        {true, -0.001, "负--"},
        // Zeros inside and between groups.
        {true, 100010, "壹拾万零壹拾元"},
        {true, 10000, "壹万元"},
        {true, 100000000, "壹亿元"},
        {true, 1001, "壹仟零壹元"},
        {true, 1010, "壹仟零壹拾元"},
        {true, 1100, "壹仟壹佰元"},
        {true, 10000010, "壹仟万零壹拾元"},
        {true, 100010000, "壹亿零壹万元"},
        {true, 123456789012.34, "壹仟贰佰叁拾肆亿伍仟陆佰柒拾捌万玖仟零壹拾贰元叁角肆分"},
        {false, 305.07, "三百零五元七分"},
        // Two decimals of the amount as written, halves away from zero, also where the nearest double
        // lies below the half (2.675, 0.995, 1.005).
        {true, 0.125, "壹角叁分"},
        {true, 2.675, "贰元陆角捌分"},
        {true, 0.995, "壹元"},
        {true, 1.005, "壹元壹分"},
        {true, 2.674999, "贰元陆角柒分"},
        // Beyond twelve digits the 亿 group carries 万.
        {true, 1e12 + 1, "壹万亿零壹元"},
        {true, 2e15, "贰仟万亿元"},
    };
    // Each failure prints the amount.
    for (const Case& c : cases) EXPECT_EQ(AmountToChinese(c.upper, c.x), c.expected) << c.x;
    // 1e16 is beyond the amounts handled, as are infinities and NaN; each throws.
    EXPECT_THROW(AmountToChinese(true, 1e16), qs::Exception);
    EXPECT_THROW(AmountToChinese(true, -std::numeric_limits<double>::infinity()), qs::Exception);
    EXPECT_THROW(AmountToChinese(true, std::numeric_limits<double>::quiet_NaN()), qs::Exception);
}

TEST(NumFormat, DateTexts)
{
    // Month and day are padded to two digits and joined by the given separator. The year is not
    // padded, so 987 stays three digits.
    EXPECT_EQ(EncodeDateText(2024, 3, 5, "-"), "2024-03-05");
    EXPECT_EQ(EncodeDateText(987, 12, 31, ""), "9871231");
    struct Case {
        const char* code;
        bool valid;
    } cases[] = {{"20240229", true},  {"20230229", false}, {"00000101", false}, {"2024013", false},
                 {"2024ab01", false}, {"20241231", true},  {"20241301", false}, {"20240431", false}};
    // A valid code is exactly eight digits forming a real date. 2024 has 29 February and 2023 does
    // not; year 0000, month 13 and 31 April are refused, as are seven characters or letters.
    for (const Case& c : cases) EXPECT_EQ(IsValidDateText(c.code), c.valid) << c.code;
}
