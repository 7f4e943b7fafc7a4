#include "lib/FolderOps.h"

#include "platform/base/Error.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

using namespace qs::lib;
using qs::test::ReadFileBytes;
using qs::test::TempDir;
namespace stdfs = std::filesystem;

std::vector<std::string> Relative(const TempDir& dir, std::vector<std::string> paths)
{
    for (std::string& p : paths) p = p.substr(dir.Str().size());
    return paths;
}

std::vector<std::string> Sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

TEST(FolderOps, ListFilesPutsASubfolderBeforeItsEntries)
{
    TempDir dir;
    dir.WriteFile("t/a.dbf", "");
    dir.WriteFile("t/B.DBF", "");
    dir.WriteFile("t/c.txt", "");
    dir.WriteFile("t/.hidden.dbf", "");
    dir.WriteFile("t/sub/d.dbf", "");
    std::vector<std::string> list;
    ListFiles(dir.Str() + "T", list, "*.DBF", true, true, true);
    std::vector<std::string> rel = Relative(dir, list);
    EXPECT_EQ(Sorted(rel),
              (std::vector<std::string>{"t/.hidden.dbf", "t/B.DBF", "t/a.dbf", "t/sub", "t/sub/d.dbf"}));
    auto sub = std::find(rel.begin(), rel.end(), "t/sub");
    ASSERT_NE(sub, rel.end());
    EXPECT_EQ(*(sub + 1), "t/sub/d.dbf");

    list.clear();
    ListFiles(dir.Str() + "t", list, "", false, true, false);
    EXPECT_EQ(Relative(dir, list), (std::vector<std::string>{"t/sub"}));

    list.clear();
    EXPECT_TRUE(ListDir(dir.Str() + "t", "*.txt", list));
    EXPECT_EQ(Relative(dir, list), (std::vector<std::string>{"t/c.txt"}));
    EXPECT_FALSE(ListDir(dir.Str() + "missing", "", list));
}

TEST(FolderOps, FindFilesByExtension)
{
    TempDir dir;
    dir.WriteFile("t/a.dbf", "");
    dir.WriteFile("t/a.FPT", "");
    dir.WriteFile("t/a.cdx", "");
    dir.WriteFile("t/noext", "");
    dir.WriteFile("t/s/b.Dbf", "");
    std::vector<std::string> list;
    FindFiles(dir.Str() + "t", list, ".dbf\\.fpt", true);
    EXPECT_EQ(Sorted(Relative(dir, list)), (std::vector<std::string>{"t/a.FPT", "t/a.dbf", "t/s/b.Dbf"}));
    list.clear();
    FindFiles(dir.Str() + "t", list, "", false);
    EXPECT_EQ(list.size(), 4u);
}

TEST(FolderOps, ForceDirs)
{
    TempDir dir;
    EXPECT_TRUE(ForceDirs(dir.Str() + "a\\b\\"));
    EXPECT_TRUE(stdfs::is_directory(dir / "a/b"));
    EXPECT_TRUE(IsDirectory(dir.Str() + "A\\B"));
    dir.WriteFile("file", "x");
    EXPECT_FALSE(ForceDirs(dir.Str() + "file/sub"));  // a file is in the way
    try {
        ForceDirs("");
        FAIL() << "no exception";
    } catch (const qs::Exception& e) {
        EXPECT_EQ(e.Message(), "Unable to create directory");
    }
}

TEST(FolderOps, CopyDirTreeReplacesOnlyWhenAsked)
{
    TempDir dir;
    dir.WriteFile("src/a.txt", "new a");
    dir.WriteFile("src/s/b.txt", "new b");
    dir.WriteFile("dst/A.TXT", "old a");
    CopyDirTree(dir.Str() + "src", dir.Str() + "dst", 0);
    EXPECT_EQ(ReadFileBytes(dir / "dst/A.TXT"), "old a");
    EXPECT_EQ(ReadFileBytes(dir / "dst/s/b.txt"), "new b");
    EXPECT_FALSE(stdfs::exists(dir / "dst/a.txt"));  // the existing file of another case is the target
    CopyDirTree(dir.Str() + "src", dir.Str() + "dst", 1);
    EXPECT_EQ(ReadFileBytes(dir / "dst/A.TXT"), "new a");
}

TEST(FolderOps, ShellCopyAndMove)
{
    TempDir dir;
    dir.WriteFile("src/a.dbf", "a");
    dir.WriteFile("src/b.dbf", "b");
    dir.WriteFile("src/c.txt", "c");
    dir.WriteFile("src/sub/d.txt", "d");
    stdfs::create_directories(dir / "into");

    ShellCopyFiles(dir.Str() + "src\\a.dbf", dir.Str() + "into\\", false);  // into an existing folder
    EXPECT_EQ(ReadFileBytes(dir / "into/a.dbf"), "a");
    ShellCopyFiles(dir.Str() + "src\\a.dbf", dir.Str() + "new\\renamed.dbf", false);  // a new name
    EXPECT_EQ(ReadFileBytes(dir / "new/renamed.dbf"), "a");
    ShellCopyFiles(dir.Str() + "src\\*.DBF", dir.Str() + "many", false);  // every match into the folder
    EXPECT_EQ(ReadFileBytes(dir / "many/b.dbf"), "b");
    EXPECT_FALSE(stdfs::exists(dir / "many/c.txt"));
    ShellCopyFiles(dir.Str() + "src", dir.Str() + "copy", false);  // a folder's content
    EXPECT_EQ(ReadFileBytes(dir / "copy/sub/d.txt"), "d");
    ShellCopyFiles(dir.Str() + "missing", dir.Str() + "nothing", false);
    EXPECT_FALSE(stdfs::exists(dir / "nothing"));

    ShellCopyFiles(dir.Str() + "src\\sub", dir.Str() + "moved", true);
    EXPECT_FALSE(stdfs::exists(dir / "src/sub"));
    EXPECT_EQ(ReadFileBytes(dir / "moved/d.txt"), "d");
    ShellCopyFiles(dir.Str() + "src\\c.txt", dir.Str() + "copy\\C.TXT", true);  // onto an existing file
    EXPECT_FALSE(stdfs::exists(dir / "src/c.txt"));
    EXPECT_EQ(ReadFileBytes(dir / "copy/c.txt"), "c");
}

TEST(FolderOps, Deleting)
{
    TempDir dir;
    dir.WriteFile("t/a.dbf", "");
    dir.WriteFile("t/b.DBF", "");
    dir.WriteFile("t/c.txt", "");
    dir.WriteFile("t/sub/d.txt", "");
    ShellDelete(dir.Str() + "T\\*.dbf");
    EXPECT_FALSE(stdfs::exists(dir / "t/a.dbf"));
    EXPECT_FALSE(stdfs::exists(dir / "t/b.DBF"));
    EXPECT_TRUE(stdfs::exists(dir / "t/c.txt"));
    DeleteDirTree(dir.Str() + "t\\SUB\\");
    EXPECT_FALSE(stdfs::exists(dir / "t/sub"));
    EXPECT_TRUE(DeletePath(dir.Str() + "t"));
    EXPECT_FALSE(stdfs::exists(dir / "t"));
    EXPECT_FALSE(DeletePath(dir.Str() + "t"));
}

TEST(FolderOps, BackupFile)
{
    TempDir dir;
    auto file = dir.WriteFile("a.dat", "data");
    dir.WriteFile("a.dat~.bak", "stale");
    EXPECT_EQ(BackupFile(file.string()), file.string() + "~.bak");
    EXPECT_EQ(ReadFileBytes(dir / "a.dat~.bak"), "data");
    EXPECT_EQ(BackupFile(file.string(), dir.Str() + "other.bak"), dir.Str() + "other.bak");
    EXPECT_EQ(ReadFileBytes(dir / "other.bak"), "data");
    EXPECT_EQ(BackupFile(dir.Str() + "missing.dat"), "");
    EXPECT_FALSE(stdfs::exists(dir / "missing.dat~.bak"));
}

}  // namespace
