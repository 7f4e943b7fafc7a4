/*
 * Tests the helpers behind saving an Excel file into a document store. They cover a bounded back
 * history, the indented entries of the group combo and file-extension replacement. They also cover
 * the checks made before a save, and FinishStoreSave, which creates the resource folder and adds
 * one entry per new name to the chosen group.
 */
#include "winkit/ExcelSave.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace qs::winkit {
namespace {

// After 25 pushes, the 21 kept are "5" to "25". Pops return the newest first, so the last pop is
// "5". Only an immediate repeat is dropped: a, a, b, a keeps a, b, a.
TEST(ExcelSave, BackHistoryKeepsTheLast21AndNoRepeats)
{
    TBackHistory<std::string> history;
    for (int i = 1; i <= 25; ++i) history.Push(std::to_string(i));
    EXPECT_EQ(history.Size(), 21u);
    int back = 0;
    std::string last;
    while (!history.Empty()) {
        last = history.Pop();
        ++back;
    }
    EXPECT_EQ(back, 21);
    EXPECT_EQ(last, "5");
    history.Push("a");
    history.Push("a");
    history.Push("b");
    history.Push("a");
    EXPECT_EQ(history.Size(), 3u);  // only a repeat of the last entry is left out
}

// The combo lists the root at indent 0 and its direct groups at indent 1. Below its top group b it
// then lists the chain to the chosen group, at indents 2 and 3. With the root chosen there is no
// chain, which leaves 3 entries.
TEST(ExcelSave, GroupComboShowsTheChainUnderItsTopGroup)
{
    TStoreGroup root("其他文档");
    TStoreGroup& a = root.AddGroup("甲");
    TStoreGroup& b = root.AddGroup("乙");
    TStoreGroup& child = b.AddGroup("乙一");
    TStoreGroup& grandchild = child.AddGroup("乙一一");
    const auto entries = GroupComboEntries(root, &grandchild);
    ASSERT_EQ(entries.size(), 5u);
    const std::vector<std::pair<IStoreGroup*, int>> expected = {
        {&root, 0}, {&a, 1}, {&b, 1}, {&child, 2}, {&grandchild, 3}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(entries[i].Group, expected[i].first) << i;
        EXPECT_EQ(entries[i].Indent, expected[i].second) << i;
    }
    EXPECT_EQ(GroupComboEntries(root, &root).size(), 3u);
}

// Only the file name's own extension is replaced, so the dot in "a.b/" is not taken as one. A save
// into the root or into no group warns. An empty name closes. An existing name, matched without
// regard to case, asks before overwriting.
TEST(ExcelSave, StoreSaveChecksAndTheAddedEntry)
{
    EXPECT_EQ(ReplaceFileExt("报表.xls", ".XlS"), "报表.XlS");
    EXPECT_EQ(ReplaceFileExt("a.b/报表", ".xls"), "a.b/报表.xls");
    EXPECT_EQ(ReplaceFileExt("报表", ".xls"), "报表.xls");

    test::TempDir dir;
    TStoreGroup root("其他文档");
    TStoreGroup& group = root.AddGroup("月报");
    EXPECT_EQ(CheckStoreSave(&root, "a.xls"), TStoreSaveCheck::WarnRoot);
    EXPECT_EQ(CheckStoreSave(nullptr, "a.xls"), TStoreSaveCheck::WarnRoot);
    EXPECT_EQ(CheckStoreSave(&group, ""), TStoreSaveCheck::Close);

    // Nothing named: the folder is made, no entry added.
    const std::string folder = FinishStoreSave(group, dir.Str(), "");
    EXPECT_EQ(folder, dir.Str() + "_Resource/Excel文档");
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(group.NodeCount(), 0);

    // The entry is stored with the extension spelled ".XlS", matching the first ReplaceFileExt
    // case, and its path lies in the returned folder.
    FinishStoreSave(group, dir.Str(), "一月.xls");
    ASSERT_EQ(group.NodeCount(), 1);
    EXPECT_EQ(group.NodeName(0), "一月.XlS");
    EXPECT_EQ(group.NodePath(0), folder + "/一月.XlS");
    EXPECT_EQ(CheckStoreSave(&group, "一月.XLS"), TStoreSaveCheck::AskOverwrite);  // ignoring case
    FinishStoreSave(group, dir.Str(), "一月.xls");
    EXPECT_EQ(group.NodeCount(), 1);  // an existing entry is not added again
}

}  // namespace
}  // namespace qs::winkit
