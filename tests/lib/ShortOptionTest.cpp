/*
 * Exercises the name=value option text helpers. Values are joined by semicolons, and nested
 * records such as rectangles and condition pairs are stored as quoted inner option strings. Each
 * Put is checked by reading it back with the matching Get.
 */
#include "lib/ShortOption.h"

#include <gtest/gtest.h>

namespace qs::lib {
namespace {

TEST(ShortOption, NestedRectangleAndCondition)
{
    std::string text;
    PutOptRect(text, "CellRect", {1, 2, 3, 4});
    EXPECT_EQ(text, "CellRect=\"l=1;t=2;r=3;b=4\"");
    PutOptExp(text, "Cond", {"A1 > 0", "Nc1 \x01>"});
    EXPECT_EQ(text, "CellRect=\"l=1;t=2;r=3;b=4\";Cond=\"zzexp=A1 > 0;hzexp=Nc1\\u20\\u01>\"");
    TRect rect;
    GetOptRect(text, "CellRect", rect);
    EXPECT_EQ(rect, (TRect{1, 2, 3, 4}));
    TExp exp;
    GetOptExp(text, "Cond", exp);
    EXPECT_EQ(exp.Zz, "A1 > 0");
    EXPECT_EQ(exp.Hz, "Nc1 \x01>");
    // A missing name resets the rectangle to its default instead of keeping the earlier value.
    GetOptRect(text, "Missing", rect);
    EXPECT_EQ(rect, TRect{});
}

TEST(ShortOption, TypedValues)
{
    std::string text;
    PutOptInt(text, "i", -5);
    PutOptByte(text, "b", 200);
    PutOptFloat(text, "f", 2.5L);
    PutOptBool(text, "t", true);
    PutOpt(text, "u", "TRUE");
    PutOpt(text, "i", "7");  // replaced in place
    EXPECT_EQ(text, "i=7;b=200;f=2.5;t=true;u=TRUE");
    std::int32_t i;
    GetOptInt(text, "i", i, 0);
    EXPECT_EQ(i, 7);
    GetOptInt(text, "none", i, 9);
    EXPECT_EQ(i, 9);
    std::uint8_t b;
    GetOptByte(text, "b", b);
    EXPECT_EQ(b, 200);
    bool flag = true;
    GetOptBool(text, "u", flag, true);
    EXPECT_FALSE(flag);  // only "true" counts
    GetOptBool(text, "none", flag, true);
    EXPECT_TRUE(flag);
    // Names match regardless of case, so F finds the value stored under f.
    EXPECT_EQ(GetOptStr(text, "F"), "2.5");
}

TEST(ShortOption, LinesAndLists)
{
    std::string text;
    PutOptLines(text, "memo", {"a b", "c;d"});
    // The lines become one quoted value with CR LF escaped; the semicolon stays raw because it is
    // inside quotes.
    EXPECT_EQ(text, "memo=\"a\\u20b\\r\\nc;d\"");
    std::vector<std::string> lines;
    GetOptLines(text, "memo", lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"a b", "c;d"}));
    // The list helpers take the name first and the text last, and reading appends to the vector
    // rather than clearing it.
    PutOptList("list", {"x", "y=1"}, text);
    std::vector<std::string> list{"keep"};
    GetOptList("list", list, text);
    EXPECT_EQ(list, (std::vector<std::string>{"keep", "x", "y=1"}));
}

}  // namespace
}  // namespace qs::lib
