/*
 * Checks the aggregate name table, where an unknown name falls back to index 0. Also checks the
 * group method number kept in option text, where bad or missing text reads as 0, and the removal
 * of one enclosing character at each end, multi-byte quotes included.
 */
#include "share/api/report/GroupDef.h"

#include <gtest/gtest.h>

namespace qs::api {
namespace {

TEST(GroupMethods, NamesAndOptionText)
{
    EXPECT_EQ(AggregateIndex("求和"), 0);
    EXPECT_EQ(AggregateIndex("标准差"), 7);
    EXPECT_EQ(AggregateIndex("百分比"), 8);
    EXPECT_EQ(AggregateIndex("中位数"), 0);
    EXPECT_STREQ(AggregateName(3), "最大值");
    std::string text = "x=1";
    WriteGroupMethod(6, text);
    EXPECT_EQ(ReadGroupMethod(text), 6);
    for (const char* t : {"method=9", "method=-1", "method=abc", ""}) EXPECT_EQ(ReadGroupMethod(t), 0) << t;
}

TEST(StripOuterChars, WholeCharacters)
{
    EXPECT_EQ(StripOuterChars("[ab]"), "ab");
    EXPECT_EQ(StripOuterChars("“中文”"), "中文");
    EXPECT_EQ(StripOuterChars("ab"), "");
    EXPECT_EQ(StripOuterChars("(x)"), "x");
}

}  // namespace
}  // namespace qs::api
