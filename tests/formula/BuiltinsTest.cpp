/*
 * Tests the built-in formula functions by calling them through the test host, which looks each
 * name up in the function table, joins the operand texts with the item separator and runs the
 * implementation found for the name's id. The fixture fills the host's cells and ranges so
 * operands such as N1 or X1:X2 resolve as references. Each case compares the returned text exactly
 * with the expected one, so the number format, the error marker and "NULL" all count. The cases
 * cover rounding, numeric functions, text functions counted in GBK bytes, FORMAT, dates, TODAY and
 * NOW under a shifted time zone, and which function ids have an implementation.
 */
#include "formula/Builtins.h"

#include "tests/formula/BuiltinHost.h"
#include "tests/formula/FormulaFixture.h"
#include "tests/support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <ctime>
#include <regex>

namespace qs::formula {
namespace {

using test::TTestBuiltinHost;

// Cases that should fail expect this marker, the same text a cell holding an error (ERR) gives
// back.
const std::string E = kErrorMarker;

// Wraps a text with Quote, so the builtin receives a text constant rather than a name to resolve
// through the host's cells.
std::string Q(const std::string& t) { return Quote(t); }

// One call: the function name as the function table knows it, the operand texts in source order,
// and the exact text expected back.
struct BuiltinCase {
    std::string name;
    std::vector<std::string> args;
    std::string result;
};

// Cells: N1 = 2.5, T1 = the text abc (no number), CV = the text abc as stored (for SEARCH), EMPTY no value,
// ERR the error marker. Range X1:X2 holds the texts x and y.
class BuiltinsTest : public test::FormulaTask {
protected:
    // The base fixture's SetUp runs first. The host's maps are then replaced, so every test starts
    // from the same cells and range. Texts are stored already quoted, EMPTY as an empty operand,
    // and ERR as the error marker.
    void SetUp() override
    {
        FormulaTask::SetUp();
        host.cells = {{"N1", "2.5"}, {"T1", "\"abc\""}, {"CV", "\"abc\""}, {"EMPTY", ""}, {"ERR", E}};
        host.ranges = {{"X1:X2", {"\"x\"", "\"y\""}}};
    }

    // The trace joins the arguments with ", " only to label a failing case; host.Call does its own
    // joining with the item separator. The comparison is exact string equality, so "4" and
    // "4.00000000" are different results.
    void Check(const std::vector<BuiltinCase>& cases)
    {
        for (const BuiltinCase& c : cases) {
            std::string args;
            for (const std::string& a : c.args) args += (args.empty() ? "" : ", ") + a;
            SCOPED_TRACE(c.name + "(" + args + ")");
            EXPECT_EQ(host.Call(c.name, c.args), c.result);
        }
    }

    // The base fixture's r and task are built before this derived member. The reference and
    // pointer the host keeps therefore stay valid for the whole test.
    TTestBuiltinHost host{r, &task};
};

// Ties are judged on the decimal digits the user sees: each of these lies just below its half as a
// binary double (2.675 is 2.67499999999999982236431605997495353221893310546875).
TEST_F(BuiltinsTest, RoundTiesOnTheWrittenDigits)
{
    // Beyond the ties, these show that halves go away from zero on both signs (-0.5 gives -1). A
    // negative digit count rounds to tens or hundreds (1250 at -2 gives 1300). The result keeps
    // exactly the requested decimals (1E-5 at 4 gives 0.0000).
    Check({
        {"ROUND", {"2.675", "2"}, "2.68"},
        {"ROUND", {"1.005", "2"}, "1.01"},
        {"ROUND", {"1.015", "2"}, "1.02"},
        {"ROUND", {"0.285", "2"}, "0.29"},
        {"ROUND", {"-1.2345", "3"}, "-1.235"},
        {"ROUND", {"-2.675", "2"}, "-2.68"},
        {"ROUND", {"8.345", "2"}, "8.35"},
        {"ROUND", {"1.0049999", "2"}, "1.00"},  // below the half stays below
        {"ROUND", {"0.5", "0"}, "1"},
        {"ROUND", {"-0.5", "0"}, "-1"},
        {"ROUND", {"-0.4", "0"}, "0"},
        {"ROUND", {"-0.004", "2"}, "0.00"},
        {"ROUND", {"1250", "-2"}, "1300"},
        {"ROUND", {"-1250", "-2"}, "-1300"},
        {"ROUND", {"950", "-2"}, "1000"},
        {"ROUND", {"49", "-2"}, "0"},
        {"ROUND", {"1E-5", "4"}, "0.0000"},
        {"ROUND", {"5E-5", "4"}, "0.0001"},
        {"ROUND", {"123456789.125", "2"}, "123456789.13"},
        {"ROUND", {"N1", "0"}, "3"},  // a cell's value
    });
}

// Results differ in form by function: POWER, SQRT, LOG, ABS and TRUNC give eight decimals, while
// INT, EVEN, SIGN and MOD give whole numbers. Domain errors and overflow give the error marker.
// MOD(-7,3) is -1, taking the sign of the dividend. RANGE clamps its first operand into the other
// two: 5 in 1..3 gives 3, 0 gives 1.
TEST_F(BuiltinsTest, Numbers)
{
    Check({
        {"POWER", {"2", "10"}, "1024.00000000"},
        {"POWER", {"2", "0"}, "1.00000000"},
        {"POWER", {"-2", "3"}, "-8.00000000"},
        {"POWER", {"-8", "0.5"}, E},
        {"POWER", {"0", "-1"}, E},
        {"POWER", {"10", "400"}, E},  // overflow
        {"SQRT", {"16"}, "4.00000000"},
        {"SQRT", {"-1"}, E},
        {"SQRT", {"T1"}, E},  // not a number
        {"LOG", {"10", "1000"}, "3.00000000"},
        {"LOG", {"1", "5"}, E},
        {"LOG", {"10", "0"}, E},
        {"LOG", {"-2", "4"}, E},
        {"LN", {"1"}, "0.00000000"},
        {"LN", {"0"}, E},
        {"SIN", {"0"}, "0.00000000"},
        {"TAN", {"0"}, "0.00000000"},
        {"EXP", {"0"}, "1.00000000"},
        {"EXP", {"1000"}, E},
        {"INT", {"-2.7"}, "-2"},
        {"INT", {"2.7"}, "2"},
        {"EVEN", {"2.1"}, "4"},
        {"EVEN", {"-3"}, "-4"},
        {"EVEN", {"0"}, "0"},
        {"EVEN", {"1.0000001"}, "2"},
        {"ODD", {"0"}, "1"},
        {"ODD", {"2"}, "3"},
        {"ODD", {"2.5"}, "3"},
        {"MOD", {"7", "0"}, E},
        {"MOD", {"-7", "3"}, "-1"},
        {"MOD", {"7.5", "2"}, "0"},
        {"MOD", {"7", "-1"}, "0"},
        {"PI", {}, "3.1415926"},
        {"SIGN", {"-0.5"}, "-1"},
        {"SIGN", {"0"}, "0"},
        {"SIGN", {"N1"}, "1"},
        {"ROUND", {"1.25", "1"}, "1.3"},
        {"ROUND", {"-2.5", "0"}, "-3"},
        {"ROUND", {"1234", "-2"}, "1200"},
        {"ROUND", {"2.5", "10"}, "2.50000000"},
        {"ROUND", {"2.345", "2"}, "2.35"},
        {"TRUNC", {"2.349", "2"}, "2.34000000"},
        {"TRUNC", {"-2.349", "2"}, "-2.34000000"},
        {"TRUNC", {"2.3", "1"}, "2.30000000"},
        {"ABS", {"-2.5"}, "2.50000000"},
        {"RANGE", {"5", "1", "3"}, "3.00000000"},
        {"RANGE", {"0", "1", "3"}, "1.00000000"},
        {"RANGE", {"2", "1", "3"}, "2.00000000"},
        {"VALUE", {Q("1,234.5")}, "1234.50000000"},
        {"VALUE", {Q("abc")}, E},
        {"ASNUM", {Q("12.50")}, "12.50"},
        {"ASNUM", {"NULL"}, "NULL"},
        {"ASNUM", {"EMPTY"}, "NULL"},
        {"ASNUM", {Q("0.000001")}, E},
        {"ASNUM", {"T1"}, E},
        {"ASNUM", {"ERR"}, E},
        {"ASINT", {Q("-7.9")}, "-7"},
        {"ASINT", {"NULL"}, "NULL"},
        {"STR", {"2.5"}, Q("3")},
        {"STR", {"T1"}, "NULL"},
        {"RMBDX", {"12.34"}, Q("壹拾贰元叁角肆分整")},
        {"RMBDX", {"1005"}, Q("壹仟零伍元整")},
        {"RMBDX", {"0.5"}, Q("伍角整")},
        {"RMBDX", {"0.05"}, Q("零伍分整")},
        {"RMBDX", {"0"}, Q("零元整")},
        {"RMBDX", {"100000000"}, Q("壹亿元整")},
        {"RMBDX", {"100010"}, Q("壹拾万零壹拾元整")},
        {"RMBDX", {"1e17"}, E},
        {"RMBDX", {"-12.34"}, Q("负壹拾贰元叁角肆分整")},
        {"RMBDX", {"-0.005"}, Q("零元整")},
        {"RMBDX", {"5.99999"}, E},
        {"NUMUPPER", {"1234.5"}, Q("一千二百三十四点五")},
        {"NUMUPPER", {"100"}, Q("一百")},
        {"NUMUPPER", {"20.05"}, Q("二十点零五")},
        {"NUMUPPER", {"-1234.5"}, Q("负一千二百三十四点五")},
        {"NUMUPPER", {"0.5"}, Q("点五")},
    });
}

// Twenty draws, each required to be "0." followed by exactly eight digits. A draw of 1, or one
// printed with fewer digits, fails.
TEST_F(BuiltinsTest, RandIsAnEightDecimalFractionBelowOne)
{
    for (int i = 0; i < 20; ++i) {
        const std::string x = host.Call("RAND", {});
        EXPECT_TRUE(std::regex_match(x, std::regex(R"(0\.\d{8})"))) << x;
    }
}

// Lengths and positions count bytes, with a Chinese character taking two, and positions start at 0
// (FIND of c in abc is 2; MID from 1 for 2 is bc). LEFT of 中文abc at 3 bytes keeps only 中, because
// the third byte would be half of 文. CHAR(321) gives the A that CODE reports as 65, that is 321 −
// 256. REPT accepts up to 100 repeats; at 100 the result is 200 bytes plus the two of the quotes.
TEST_F(BuiltinsTest, TextsCountGbkBytesAndNeverKeepHalfACharacter)
{
    Check({
        {"LEFT", {Q("abcdef"), "2"}, Q("ab")},
        {"LEFT", {Q("中文abc"), "3"}, Q("中")},
        {"LEFT", {Q("中文"), "4"}, Q("中文")},
        {"LEFT", {Q("abc"), "-1"}, Q("")},
        {"LEFT", {Q("abc"), "T1"}, E},
        {"RIGHT", {Q("abcdef"), "2"}, Q("ef")},
        {"RIGHT", {Q("abc"), "10"}, Q("abc")},
        {"RIGHT", {Q("a中"), "1"}, Q("")},
        {"RIGHT", {Q("a中"), "2"}, Q("中")},
        {"MID", {Q("abcdef"), "1", "2"}, Q("bc")},
        {"MID", {Q("中文字"), "2", "2"}, Q("文")},
        {"MID", {Q("中文字"), "1", "2"}, Q("")},
        {"FIND", {Q("c"), Q("abc")}, "2"},
        {"FIND", {Q("x"), Q("abc")}, "-1"},
        {"FIND", {Q(""), Q("abc")}, "-1"},
        {"FIND", {Q("文"), Q("中文")}, "2"},
        {"FIND", {Q("@"), Q("丂@")}, "2"},  // the trail byte of 丂 is "@": not a match
        {"SEARCH", {Q("C"), Q("abc")}, "2"},
        {"SEARCH", {Q("c"), "CV"}, "-1"},  // a cell's value is read as stored
        {"CHAR", {"7"}, Q(" ")},
        {"CHAR", {"321"}, Q("A")},
        {"CHAR", {"128"}, Q("€")},
        {"CODE", {Q("A")}, "65"},
        {"CODE", {Q("中")}, "214"},
        {"CODE", {Q("")}, E},
        {"CLEAN", {Q("a\tb\r\n")}, Q("ab")},
        {"TRIM", {Q("  a b \t")}, Q("a b")},
        {"STRCAT", {Q("x"), "N1", Q("y")}, Q("x2.5y")},
        {"STRCAT", {"X1:X2"}, Q("xy")},
        {"STRCAT", {"Y1:Y2"}, E},
        {"STRCAT", {Q("时间:"), Q("1")}, Q("时间:1")},
        {"LEN", {Q("  中a  ")}, "3"},
        {"LEN", {"EMPTY"}, "0"},
        {"LOWER", {Q("AbC中")}, Q("abc中")},
        {"UPPER", {Q("AbC中")}, Q("ABC中")},
        {"REPLACE", {Q("abcdef"), Q("XY"), "1", "2"}, Q("aXYdef")},
        {"REPLACE", {Q("中文字"), Q("X"), "2", "2"}, Q("中X字")},
        {"REPLACE", {Q("中文"), Q("X"), "1", "1"}, Q("X文")},
        {"REPLACE", {"ERR", Q("X"), "1", "1"}, E},
        {"SUBSTITUTE", {Q("a-b-c"), Q("-"), Q("+")}, Q("a+b+c")},
        {"SUBSTITUTE", {Q("aA"), Q("a"), Q("x")}, Q("xA")},
        {"REPT", {Q("ab"), "3"}, Q("ababab")},
        {"REPT", {Q("ab"), "0"}, Q("")},
        {"REPT", {Q("ab"), "101"}, E},
        {"SAME", {Q("abc"), Q("ABC")}, "TRUE"},
        {"SAME", {Q("a"), Q("b")}, "FALSE"},
        {"SAME", {"ERR", Q("b")}, E},
        {"WILDMATCH", {Q("abc"), Q("A*")}, "TRUE"},
        {"WILDMATCH", {Q("abc"), Q("a?")}, "FALSE"},
        {"MT", {Q("abc"), Q("?b?")}, "TRUE"},
        {"ASSTR", {Q("abc")}, Q("abc")},
        {"ASSTR", {"5"}, Q("5")},
        {"ASSTR", {"EMPTY"}, Q("")},
        {"IN", {Q("b"), Q("a b c")}, "TRUE"},
        {"IN", {Q("ab"), Q("a b c")}, "FALSE"},
        {"IN", {Q(""), Q("a b c")}, "TRUE"},
        {"IN", {Q("a"), Q("")}, "FALSE"},
        {"ASBOOL", {"TRUE"}, "TRUE"},
        {"ASBOOL", {"NULL"}, "NULL"},
        {"ASBOOL", {"5"}, E},
    });
    // The limit itself still repeats.
    EXPECT_EQ(host.Call("REPT", {Q("ab"), "100"}).size(), 2u + 200u);
}

// %d rounds its value (2.5 gives 3). %n adds thousands separators with two decimals, and %m adds
// the currency sign as well. Conversions outside the handled set, more than one conversion, a lone
// % or an oversized width all give NULL rather than output.
TEST_F(BuiltinsTest, FormatInterpretsTheFormatWithoutPassingItToPrintf)
{
    Check({
        {"FORMAT", {Q("%5.2f"), "3.14159"}, Q(" 3.14")},
        {"FORMAT", {Q("%d"), "2.5"}, Q("3")},
        {"FORMAT", {Q("%.3d"), "5"}, Q("005")},
        {"FORMAT", {Q("共%d户"), "12"}, Q("共12户")},
        {"FORMAT", {Q("%-6.1f|"), "2"}, Q("2.0   |")},
        {"FORMAT", {Q("%.3e"), "1234.5"}, Q("1.23E+003")},
        {"FORMAT", {Q("%n"), "1234567.891"}, Q("1,234,567.89")},
        {"FORMAT", {Q("%m"), "1234.5"}, Q("¥1,234.50")},
        {"FORMAT", {Q("%g"), "0.5"}, Q("0.5")},
        {"FORMAT", {Q("100%%"), "1"}, Q("100%")},
        {"FORMAT", {Q("abc"), "1"}, Q("abc")},
        // The whole-number test looks past digits and "." only: "-" makes %d meet a floating-point value.
        {"FORMAT", {Q("%-5d"), "3"}, "NULL"},
        {"FORMAT", {Q("%s"), "1"}, "NULL"},
        {"FORMAT", {Q("%s%s%s%n"), "1"}, "NULL"},
        {"FORMAT", {Q("%f %f"), "1"}, "NULL"},
        {"FORMAT", {Q("%x"), "1"}, "NULL"},
        {"FORMAT", {Q("%"), "1"}, "NULL"},
        {"FORMAT", {Q("%99999999d"), "1"}, "NULL"},
        {"FORMAT", {Q("%d"), "T1"}, E},
    });
}

// Dates are written between # in dashed or eight-digit form, and DATE drops the fraction of a day.
// DAYS counts both ends, so the same day gives 1 and Jan 1 to Mar 1 2005 gives 31 + 28 + 1 = 60.
// WEEKDAY puts Monday at 1 and Sunday at 7. An empty operand gives NULL for YEAR but the error
// marker for DXDATE.
TEST_F(BuiltinsTest, Dates)
{
    Check({
        {"DATE", {"2005", "1", "2"}, "#2005-01-02#"},
        {"DATE", {"2005", "12", "31.4"}, "#2005-12-31#"},
        {"STRTODATE", {Q("15/3/2005")}, "#2005-03-15#"},
        {"STRTODATE", {Q("20050315")}, "#2005-03-15#"},
        {"STRTODATE", {Q("2005年3月5日")}, "#2005-03-05#"},
        {"STRTODATE", {Q("2005")}, E},
        {"DATETOSTR", {"#2005-01-02#"}, Q("2005-01-02")},
        {"DATETOSTR", {"#20050102#"}, Q("2005-01-02")},
        {"DAYS", {"#2005-01-01#", "#2005-01-01#"}, "1"},
        {"DAYS", {"#2005-01-01#", "#2005-01-03#"}, "3"},
        {"DAYS", {"#2005-01-03#", "#2005-01-01#"}, "-3"},
        {"DAYS", {"#20050101#", "#20050301#"}, "60"},
        {"DAYS", {"#2005-02-30#", "#2005-03-01#"}, E},
        {"YEAR", {"#2005-01-02#"}, "2005"},
        {"MONTH", {"#2005-01-02#"}, "1"},
        {"DAY", {"#2005-01-02#"}, "2"},
        {"YEAR", {"EMPTY"}, "NULL"},
        {"YEAR", {Q("ab")}, E},
        {"JIDU", {"#2005-08-01#"}, "3"},
        {"JIDU", {"EMPTY"}, "NULL"},
        {"WEEKDAY", {"#2005-01-02#"}, "7"},
        {"WEEKDAY", {"#2005-01-03#"}, "1"},
        {"WEEKDAY", {"#2005-02-30#"}, E},
        {"WEEKDAY", {"EMPTY"}, "NULL"},
        {"DXDATE", {"#2005-01-02#"}, Q("二零零五年一月二日")},
        {"DXDATE", {"#2005-12-25#"}, Q("二零零五年十二月二十五日")},
        {"DXDATE", {"#2005-10-10#"}, Q("二零零五年十月十日")},
        {"DXDATE", {"#2005-11-30#"}, Q("二零零五年十一月三十日")},
        {"DXDATE", {"NULL"}, "NULL"},
        {"DXDATE", {"ERR"}, E},
        {"DXDATE", {"EMPTY"}, E},
        {"DXDATE", {"#2005--1-02#"}, E},
        {"MONTH", {"#2005- 1-02#"}, E},
        {"WOFM", {"#2005-01-02#"}, "1"},
        {"WOFM", {"#2005-01-10#"}, "2"},
        {"WOFM", {Q("2005-01-10")}, E},
        {"WOFM", {"#0000-00-00#"}, "NULL"},
        {"WOFM", {"#1899-12-30#"}, "NULL"},  // the zero date
        {"WOFM", {"#18991230#"}, "NULL"},
        {"WOFM", {"#1899-12-31#"}, "5"},
        {"ASDATE", {Q("2005/3/15")}, "#2005-03-15#"},
        {"ASDATE", {"#2005-03-15#"}, "#2005-03-15#"},
        {"ASDATE", {"NULL"}, "NULL"},
        {"ASDATE", {Q("x")}, E},
        {"ASDATE", {"ERR"}, E},
        {"JSY", {Q("04")}, "TRUE"},
        {"JSY", {Q(" 7 ")}, "TRUE"},
        {"JSY", {Q("5")}, "FALSE"},
        {"JDY", {Q("11")}, Q("4")},
        {"JDY", {Q("x")}, E},
    });
}

TEST_F(BuiltinsTest, TodayIsTheLocalDateInItsOwnForm)
{
    // Fourteen hours ahead of UTC: for most of every day the local date differs from the UTC date.
    char expected[16];
    // today and clock are filled inside the scope below, so both calls run while TZ is overridden.
    std::string today, clock;
    {
        // A POSIX zone fourteen hours east of UTC; in this notation the offset's sign is inverted,
        // so -14 means ahead.
        test::ScopedEnv tz("TZ", "<+14>-14");
        // The C library reads TZ again only on tzset, so without this call TODAY could still use
        // the old zone.
        tzset();
        // The expected date is computed without the library's local-time conversion: UTC now plus
        // fourteen hours, broken down with gmtime.
        const std::time_t now = std::time(nullptr) + 14 * 3600;
        std::tm ahead{};
        gmtime_r(&now, &ahead);
        // TODAY is expected in the compact #YYYYMMDD# form, unlike DATE's dashed result.
        std::strftime(expected, sizeof expected, "#%Y%m%d#", &ahead);
        today = host.Call("TODAY", {});
        clock = host.Call("NOW", {});
    }
    // ScopedEnv has restored TZ when its scope closed; tzset makes the library pick that zone up
    // again for later tests.
    tzset();
    EXPECT_EQ(today, expected);
    // NOW gives a quoted time whose fields may have one or two digits each.
    EXPECT_TRUE(std::regex_match(clock, std::regex(R"("\d{1,2}:\d{1,2}:\d{1,2}")"))) << clock;
}

TEST_F(BuiltinsTest, EveryFunctionOnNumbersTextsDatesUnitsAndReportsIsFound)
{
    // Each id listed here must map to a real implementation.
    const int ids[] = {4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  16,  18,  25,  27,  28,
                       29,  30,  31,  33,  34,  35,  36,  37,  38,  39,  40,  41,  42,  43,  44,
                       45,  46,  62,  63,  64,  65,  66,  67,  68,  69,  70,  71,  72,  73,  74,
                       75,  76,  79,  82,  83,  84,  85,  86,  87,  88,  89,  91,  93,  94,  95,
                       96,  97,  98,  100, 103, 104, 105, 106, 109, 110, 111, 112, 113, 114, 118,
                       119, 120, 121, 124, 125, 126, 127, 128, 129, 130, 131, 150};
    // Ids without an implementation share this one function. Comparing against it separates real
    // implementations from the placeholder, which a null check alone would miss.
    const TBuiltinFn noValue = FindBuiltin(17);  // COS: none in this evaluator
    ASSERT_NE(noValue, nullptr);
    for (int id : ids) {
        EXPECT_NE(FindBuiltin(id), nullptr) << id;
        EXPECT_NE(FindBuiltin(id), noValue) << id;
    }
}

TEST_F(BuiltinsTest, IdsWithoutAnImplementationGiveNoValue)
{
    // Each name must be found in the function table, or host.Call would throw; the call must then
    // give NULL whatever the operand.
    for (const char* name : {"COS", "ASIN", "C", "FACT", "AVEIF", "SUMIF", "COUNTIF", "MAXIF", "DSUM", "PCELL",
                             "PAGES", "PNODE", "SVAL", "SCRIPTEXP", "LEIJI", "PMC", "IDCARD", "IDCHECK", "W"})
        EXPECT_EQ(host.Call(name, {"1"}), "NULL") << name;
    // Ids outside the table give a null function pointer, unlike the placeholder returned for the
    // names above.
    EXPECT_EQ(FindBuiltin(-1), nullptr);
    EXPECT_EQ(FindBuiltin(153), nullptr);
}

}  // namespace
}  // namespace qs::formula
