/*
 * Tests the drop-down text history: how a used text is pushed into the list, how the list is
 * stored as one string, and how it is read from and written to the registry under the current
 * user. PushHistory puts the text on top once, ignoring case, and trims the list to the maximum.
 * JoinHistory and SplitHistory turn the list into CRLF-ended lines and back. The registry test
 * points the registry at a temporary folder through an environment variable, so it writes no real
 * user settings.
 */
#include "winkit/TextHistory.h"

#include "platform/registry/Registry.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace qs::winkit;
using Entries = std::vector<std::string>;

// Builds t1..tN, so the test can see which end of the list is trimmed.
Entries Numbered(int count)
{
    Entries entries;
    for (int i = 1; i <= count; ++i) entries.push_back("t" + std::to_string(i));
    return entries;
}

TEST(TextHistory, UsedTextsComeFirstOnceAndTheOldestGo)
{
    const struct {
        Entries before;
        const char* text;
        int max;
        Entries after;
    } cases[] = {
        {{"a", "b"}, "c", 20, {"c", "a", "b"}},
        {{"c", "a", "b"}, "c", 20, {"c", "a", "b"}},  // the same text twice: one entry, on top
        {{"a", "Abc", "b"}, "ABC", 20, {"ABC", "a", "b"}},
        {{"a", "b", "c"}, "", 2, {"a", "b"}},  // an empty text only trims
        {{"a", "b", "c", "d", "e", "f"}, "g", 5, {"g", "a", "b", "c", "d"}},
    };
    for (const auto& c : cases) {
        Entries entries = c.before;
        PushHistory(entries, c.text, c.max);
        EXPECT_EQ(entries, c.after) << c.text;
    }
    Entries many = Numbered(25);
    PushHistory(many, "new", 20);
    ASSERT_EQ(many.size(), 20u);
    EXPECT_EQ(many.front(), "new");
    // Twenty-five entries plus "new" are cut to 20: "new" followed by t1 to t19, so t20 to t25 are
    // dropped.
    EXPECT_EQ(many.back(), "t19");
}

TEST(TextHistory, StoredFormIsOneStringOfLines)
{
    EXPECT_EQ(JoinHistory({"a=1", "公式"}), "a=1\r\n公式\r\n");
    EXPECT_EQ(JoinHistory({}), "");
    EXPECT_EQ(SplitHistory("a=1\r\n\r\n公式\r\nlast"), (Entries{"a=1", "公式", "last"}));
    EXPECT_EQ(SplitHistory(""), Entries{});
    // Only CRLF separates entries: a bare LF stays inside "one\ntwo", and empty lines are dropped.
    EXPECT_EQ(SplitHistory("one\ntwo\r\n"), (Entries{"one\ntwo"}));
}

class TextHistoryInRegistry : public ::testing::Test {
protected:
    qs::test::TempDir m_dir;
    // Declared after m_dir, so the folder exists before the variable points the registry at it.
    qs::test::ScopedEnv m_env{"QUILLSTACK_REGISTRY_DIR", m_dir.Str()};
};

TEST_F(TextHistoryInRegistry, ReadsAndWritesUnderTheCurrentUser)
{
    // Reading a missing key finds nothing and creates nothing.
    EXPECT_EQ(ReadHistory("\\Software\\TextSearch", "RegComboBox1"), Entries{});
    EXPECT_FALSE(qs::reg::TRegistry(qs::reg::Root::CurrentUser).KeyExists("Software\\TextSearch"));

    ASSERT_TRUE(WriteHistory("\\Software\\TextSearch", "RegComboBox1", {"b1", "北京"}));
    qs::reg::TRegistry user(qs::reg::Root::CurrentUser);
    // Key and value names are matched regardless of case, and the leading backslash is optional,
    // as the read on the next line also shows.
    ASSERT_TRUE(user.OpenKey("\\software\\textsearch", false));
    EXPECT_EQ(user.ReadString("regcombobox1"), "b1\r\n北京\r\n");
    EXPECT_EQ(ReadHistory("software\\TextSearch", "RegComboBox1"), (Entries{"b1", "北京"}));
    EXPECT_FALSE(qs::reg::TRegistry(qs::reg::Root::LocalMachine).KeyExists("Software\\TextSearch"));

    // A value of another type reads as no history.
    user.WriteInteger("Other", 5);
    EXPECT_EQ(ReadHistory("\\Software\\TextSearch", "Other"), Entries{});
}

}  // namespace
