#include "winkit/CodeSegments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace qs::winkit;

TEST(CodeSegments, TextsAreCutIntoTheFields)
{
    const struct {
        const char* text;
        std::vector<std::string> fields;
    } cases[] = {
        {"123456789", {"1234", "56", "789"}},
        {"12345", {"1234", "5", ""}},
        {"1234567890", {"1234", "56", "789"}},   // beyond the last field: not kept
        {"甲乙丙丁戊", {"甲乙丙丁", "戊", ""}},  // characters, not bytes
        {"", {"", "", ""}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitIntoFields(c.text, {4, 2, 3}), c.fields) << c.text;
}

TEST(CodeSegments, FocusMovesAcrossTheFields)
{
    EXPECT_EQ(FieldAfterTyping(0, 4, 4, 3), 1);  // full: on to the next
    EXPECT_EQ(FieldAfterTyping(0, 3, 4, 3), 0);
    EXPECT_EQ(FieldAfterTyping(2, 3, 3, 3), 2);  // the last field keeps the focus
    EXPECT_EQ(FieldAfterTyping(0, 9, 0, 3), 0);  // no limit: never full

    const struct {
        TFieldKey key;
        int field, selStart, selEnd, length, to;
    } cases[] = {
        {TFieldKey::Backspace, 1, 0, 0, 2, 0},  {TFieldKey::Backspace, 1, 1, 1, 2, -1},
        {TFieldKey::Backspace, 0, 0, 0, 2, -1}, {TFieldKey::Left, 2, 0, 0, 3, 1},
        {TFieldKey::Right, 0, 4, 4, 4, 1},      {TFieldKey::Right, 0, 2, 2, 4, -1},
        {TFieldKey::Right, 2, 3, 3, 3, -1},     {TFieldKey::Right, 0, 0, 4, 4, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FieldAfterKey(c.key, c.field, c.selStart, c.selEnd, c.length, 3), c.to)
            << static_cast<int>(c.key) << " " << c.field << " " << c.selStart;
}

TEST(CodeSegments, PickedCodes)
{
    EXPECT_EQ(PickedCode("1101 工业企业", 4, true), "1101");
    EXPECT_EQ(PickedCode("110123 工业", 4, true), "1101");
    EXPECT_EQ(PickedCode("110123 工业", 0, true), "110123");  // no limit: the code whole
    EXPECT_EQ(PickedCode("11 甲", 0, false), "11 甲");        // a tree item gives its whole text
    EXPECT_EQ(PickedCode("甲乙丙", 2, false), "甲乙");

    EXPECT_EQ(ListTextWidth({}, 60, 80), 180);
    EXPECT_EQ(ListTextWidth({"abcde"}, 60, 10), 130);         // 5 of 10 characters: 30
    EXPECT_EQ(ListTextWidth({"你好你好你好"}, 60, 10), 172);  // 12 bytes: 72
}

}  // namespace
