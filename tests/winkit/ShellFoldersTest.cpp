/*
 * Tests the file list of a folder, the incremental search over its items, and the folder combo's
 * entries. ListFolder answers an empty result for a missing folder. It lists folders before files,
 * each group by name regardless of case, and leaves out dot-files unless asked to include them.
 * SizeText gives folders no size and shows files in units of 1000 bytes, with at least 1KB.
 * BaseDriveItems builds the combo from the desktop, the root, the mounted volumes and the home
 * folder, and SelectFolderEntry inserts the missing links of a path's chain.
 */
#include "winkit/ShellFolders.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace qs::winkit {
namespace {

// Reduces the items to their display names so whole orderings can be compared.
std::vector<std::string> NamesOf(const std::vector<TShellItem>& items)
{
    std::vector<std::string> names;
    for (const TShellItem& item : items) names.push_back(item.DisplayName);
    return names;
}

TEST(ShellFolders, FoldersFirstThenFilesByNameWithSizes)
{
    test::TempDir dir;
    dir.WriteFile("b.xls", std::string(1500, 'x'));
    dir.WriteFile("A.txt", "");
    dir.WriteFile(".hidden", "h");
    dir.WriteFile("报表.xls", std::string(999, 'x'));
    std::filesystem::create_directory(dir.Path() / "zeta");
    std::filesystem::create_directory(dir.Path() / "Alpha");
    const auto items = ListFolder(dir.Path().string());
    ASSERT_TRUE(items);
    EXPECT_EQ(NamesOf(*items), (std::vector<std::string>{"Alpha", "zeta", "A.txt", "b.xls", "报表.xls"}));
    const std::vector<std::string> sizes = {SizeText((*items)[0]), SizeText((*items)[2]),
                                            SizeText((*items)[3]), SizeText((*items)[4])};
    // 2,500,000 bytes reads as 2500KB, so one unit is 1000 bytes: 1500 bytes shows 1KB, and both 0
    // and 999 are raised to 1KB.
    EXPECT_EQ(sizes, (std::vector<std::string>{"", "1KB", "1KB", "1KB"}));  // at least 1; folders none
    EXPECT_FALSE((*items)[2].ModDate.empty());
    // The count of 6 includes .hidden, which the default listing leaves out.
    EXPECT_EQ(ListFolder(dir.Path().string(), true)->size(), 6u);
    EXPECT_FALSE(ListFolder((dir.Path() / "missing").string()));
    TShellItem big;
    big.Bytes = 2'500'000;
    EXPECT_EQ(SizeText(big), "2500KB");
}

TEST(ShellFolders, IncrementalSearchVisitsEachItemOnce)
{
    std::vector<TShellItem> items(4);
    const char* names[] = {"alpha", "Beta", "gamma", "bravo"};
    for (int i = 0; i < 4; ++i) items[i].DisplayName = names[i];
    const struct {
        const char* text;
        int start;
        bool wrap;
        int found;
    } cases[] = {
        {"b", 0, false, 1}, {"B", 2, false, 3}, {"be", 2, false, -1}, {"be", 2, true, 1},
        {"x", 1, true, -1}, {"br", 3, true, 3}, {"A", 0, true, 0},
    };
    // The match is a prefix that ignores case, starting at the start item itself. "B" from item 2
    // finds bravo at 3, while "be" from 2 finds Beta only when the search wraps. "x" with wrap
    // visits every item once and answers -1.
    for (const auto& c : cases)
        EXPECT_EQ(FindItem(items, c.text, c.start, c.wrap), c.found) << c.text << c.start;
    EXPECT_EQ(FindItem({}, "a", 0, true), -1);
}

TEST(ShellFolders, FolderComboListsPlacesAndTheChainToTheFolder)
{
    test::TempDir dir;
    std::filesystem::create_directories(dir.Path() / "Desktop" / "工作");
    std::filesystem::create_directories(dir.Path() / "home" / "a" / "b");
    const std::string desktop = (dir.Path() / "Desktop").string() + "/";
    const std::string home = (dir.Path() / "home").string();
    // The proc line is not kept, so the volumes contribute only / and the stick.
    auto items = BaseDriveItems(desktop, home,
                                VolumesOf("/dev/sda1 / ext4 rw 0 0\n"
                                          "/dev/sdb1 /media/u/STICK vfat rw 0 0\n"
                                          "proc /proc proc rw 0 0\n"));
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].Path, NormalFolder(desktop));
    EXPECT_EQ(items[1].Path, "/");
    EXPECT_EQ(items[2].Path, "/media/u/STICK");
    EXPECT_EQ(items[2].Indent, 2);
    EXPECT_EQ(items[3].Path, home);
    EXPECT_EQ(items[4].DisplayName, "工作");

    // A trailing slash still matches the existing home entry, so nothing is inserted.
    EXPECT_EQ(SelectFolderEntry(items, home + "/"), 3);  // listed already
    // home/a and home/a/b are missing, so both are inserted after home at indents 2 and 3, and the
    // answer is the deepest one.
    const int at = SelectFolderEntry(items, home + "/a/b");
    ASSERT_EQ(at, 5);
    EXPECT_EQ(items[4].Path, home + "/a");
    EXPECT_EQ(items[4].Indent, 2);
    EXPECT_TRUE(items[4].Inserted);
    EXPECT_EQ(items[5].Indent, 3);
    EXPECT_EQ(items[6].DisplayName, "工作");  // the entries after it follow
    // A relative path cannot be placed in the chain, so the answer is -1.
    EXPECT_EQ(SelectFolderEntry(items, "relative/path"), -1);
}

}  // namespace
}  // namespace qs::winkit
