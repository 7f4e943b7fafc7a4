// The number path of the pre-split items keeps numbers as counts of 10^-8: its results must be the texts
// the general path writes, for results of every size (CellValuesTest reads the stored forms of number
// fields both ways).
#include "formula/CalcContext.h"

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

}  // namespace
}  // namespace qs::formula
