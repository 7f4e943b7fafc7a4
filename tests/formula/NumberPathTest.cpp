// The number path of the pre-split items keeps numbers as counts of 10^-8: its results must be the texts
// the general path writes, for results of every size (CellValuesTest reads the stored forms of number
// fields both ways).
#include "formula/CalcContext.h"

#include "formula/NumberPath.h"
#include "lib/NumFormat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace qs::formula {
namespace {

TEST(NumberPath, ResultsAreWrittenAsTheLibraryWritesThem)
{
    const double values[] = {0,
                             1.5,
                             -2.25,
                             0.1 + 0.2,
                             1.0 / 3,
                             -1.0 / 3,
                             999999.999999995,
                             1000000,
                             -1234567.891,
                             64000000.0 / 3,
                             9999999999.99,
                             12345678.123456789,
                             0.000000005,
                             0.0012345678951,
                             2.675,
                             4294967040.0,
                             1e10,
                             -1e12 / 7,
                             1e-9};
    for (double x : values) EXPECT_EQ(F8(x), lib::FormatNumberPlain(8, x)) << x;
    // Products and quotients of stored two-decimal values, the common results of calculation runs.
    std::mt19937_64 random(20261213);
    std::uniform_int_distribution<std::int64_t> cents(-100000000, 100000000);
    for (int i = 0; i < 20000; ++i) {
        const double a = static_cast<double>(cents(random)) / 100, b = static_cast<double>(cents(random)) / 100;
        for (double x : {a * b, a / (b == 0 ? 1 : b), a + b, a * b / 7})
            ASSERT_EQ(F8(x), lib::FormatNumberPlain(8, x)) << a << " " << b;
    }
}

// Calculation runs write a number result into a number cell from its digits: the text must be the one the
// general path stores (the result's text rounded to the cell's decimals, trailing zeros dropped), and "-0"
// is left to the general path.
TEST(NumberPath, StoredNumberTextsAreTheGeneralPathsTexts)
{
    struct Case {
        TScaled number;
        int decimals;
    };
    const Case cases[] = {
        {{1250, 2, false}, 2},
        {{1250, 2, false}, 0},
        {{1249999999, 8, false}, 2},
        {{1250000000, 8, false}, 1},
        {{99999999, 8, true}, 2},
        {{499999, 8, true}, 2},
        {{500000, 8, true}, 2},
        {{0, 8, true}, 2},
        {{0, 0, false}, 4},
        {{7, 0, true}, 0},
        {{123456789012345, 4, false}, 4},
        {{5, 1, false}, 0},
        {{123, 3, false}, 9},
        {{100, 8, false}, 8},
        {{995, 3, false}, 2},
    };
    const auto general = [](const TScaled& s, int decimals) {
        return FormatCalcResult('N', decimals, ScaledText(s));
    };
    char buffer[32];
    std::string_view text;
    for (const Case& c : cases) {
        const std::string expected = general(c.number, c.decimals);
        SCOPED_TRACE(ScaledText(c.number) + " at " + std::to_string(c.decimals) + ": " + expected);
        const bool written = StoredNumberText(c.number, c.decimals, buffer, text);
        EXPECT_EQ(written, expected != "-0");
        if (written) {
            EXPECT_EQ(text, expected);
        }
    }
    std::mt19937_64 random(20261214);
    std::uniform_int_distribution<std::int64_t> counts(0, 999999999999999LL);
    std::uniform_int_distribution<int> decimals(0, 8);
    for (int i = 0; i < 20000; ++i) {
        const TScaled s{counts(random) >> (i % 40), decimals(random), i % 3 == 0};
        const int cellDecimals = decimals(random);
        const std::string expected = general(s, cellDecimals);
        const bool written = StoredNumberText(s, cellDecimals, buffer, text);
        ASSERT_EQ(written ? std::string(text) : "-0", expected) << ScaledText(s) << " at " << cellDecimals;
    }
}

}  // namespace
}  // namespace qs::formula
