/*
 * Checks the line splitting, trimming and strict integer parsing helpers, including the exact
 * message StrToInt throws for text that is not a whole integer.
 */
#include "lib/RtlText.h"

#include "platform/base/Error.h"

#include <gtest/gtest.h>

namespace qs::lib {
namespace {

TEST(RtlText, SplitTextLinesLikeAStringList)
{
    using L = std::vector<std::string>;
    EXPECT_EQ(SplitTextLines(""), L{});
    EXPECT_EQ(SplitTextLines("a\r\nb\r\n"), (L{"a", "b"}));
    EXPECT_EQ(SplitTextLines("a\nb\rc"), (L{"a", "b", "c"}));
    EXPECT_EQ(SplitTextLines("\r\n\r\nx"), (L{"", "", "x"}));
    // A lone CR and a CR LF each end a line, so "a\r\r\n" gives "a" and one empty line, while a
    // final break adds no empty last line.
    EXPECT_EQ(SplitTextLines("a\r\r\n"), (L{"a", ""}));
}

TEST(RtlText, TrimAndStrictIntegers)
{
    EXPECT_EQ(Trim(" \t a b\t\r "), "a b");
    EXPECT_EQ(Trim("\t\t"), "");
    EXPECT_EQ(StrToInt(" 12"), 12);
    // A leading $ reads the rest as hexadecimal, so $1F is 31.
    EXPECT_EQ(StrToInt("$1F"), 31);
    try {
        StrToInt("1x");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "'1x' is not a valid integer value");
    }
    EXPECT_THROW(StrToInt(""), Exception);
}

}  // namespace
}  // namespace qs::lib
