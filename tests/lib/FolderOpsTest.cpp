/*
 * Checks the folder helpers against a fresh TempDir each time: listing with masks and filters,
 * lookup of extensions and code files, unique names, creating, copying, moving, deleting and
 * backing up. Every result is compared with what std::filesystem sees on disk. The paths passed in
 * often differ from the disk in letter case, use "\" separators or end in a separator, and each
 * test expects them to reach the existing entries anyway.
 */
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

// Cuts the TempDir prefix off each path, which must start with dir.Str(); that prefix ends in a
// separator, so "<dir>/t/a.dbf" becomes "t/a.dbf".
std::vector<std::string> Relative(const TempDir& dir, std::vector<std::string> paths)
{
    for (std::string& p : paths) p = p.substr(dir.Str().size());
    return paths;
}

// Sorting makes the comparison independent of the file system's listing order.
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
    // The folder is asked for as "T" and the mask as "*.DBF", yet the results use the names on
    // disk ("t/..."); with these flags the hidden file, the subfolder and the subfolder's content
    // are all listed, and c.txt is not.
    ListFiles(dir.Str() + "T", list, "*.DBF", true, true, true);
    std::vector<std::string> rel = Relative(dir, list);
    EXPECT_EQ(Sorted(rel),
              (std::vector<std::string>{"t/.hidden.dbf", "t/B.DBF", "t/a.dbf", "t/sub", "t/sub/d.dbf"}));
    // Apart from sorting, the subfolder's own entry must come directly before its first entry.
    auto sub = std::find(rel.begin(), rel.end(), "t/sub");
    ASSERT_NE(sub, rel.end());
    EXPECT_EQ(*(sub + 1), "t/sub/d.dbf");

    list.clear();
    // With an empty mask and these flags, only the subfolder is listed and none of the files.
    ListFiles(dir.Str() + "t", list, "", false, true, false);
    EXPECT_EQ(Relative(dir, list), (std::vector<std::string>{"t/sub"}));

    list.clear();
    EXPECT_TRUE(ListDir(dir.Str() + "t", "*.txt", list));
    EXPECT_EQ(Relative(dir, list), (std::vector<std::string>{"t/c.txt"}));
    // A missing folder makes ListDir return false.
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
    // The extensions are separated by "\" and match in any case; a.cdx and the file without an
    // extension stay out, and the subfolder s is searched.
    FindFiles(dir.Str() + "t", list, ".dbf\\.fpt", true);
    EXPECT_EQ(Sorted(Relative(dir, list)), (std::vector<std::string>{"t/a.FPT", "t/a.dbf", "t/s/b.Dbf"}));
    list.clear();
    FindFiles(dir.Str() + "t", list, "", false);
    // With false, only the four files of t itself are counted; neither s nor its b.Dbf is counted.
    EXPECT_EQ(list.size(), 4u);
}

TEST(FolderOps, ListDirFilteredAsksForEveryEntry)
{
    TempDir dir;
    dir.WriteFile("b.txt", "");
    dir.WriteFile("a.dbf", "");
    dir.WriteFile("sub/c.dbf", "");
    dir.WriteFile("sub/deeper/d.dbf", "");
    // The filter gets the folder ending in its separator, since folder + name has to name the
    // entry for IsDirectory; it keeps .dbf files and every folder and drops b.txt.
    auto dbfOrFolder = [](const std::string& folder, const std::string& name) {
        return HasFileExt(name, ".dbf") || IsDirectory(folder + name);
    };
    struct Case {
        bool fullPath, recurse;
        std::vector<std::string> expected;
    } cases[] = {
        {false, false, {"a.dbf", "sub"}},
        {false, true, {"a.dbf", "sub", "c.dbf", "deeper", "d.dbf"}},
        {true, true, {"a.dbf", "sub", "sub\\c.dbf", "sub\\deeper", "sub\\deeper\\d.dbf"}},
    };
    // Drops the trailing separator from the TempDir path, because ListDirFiltered adds one itself.
    const std::string root = dir.Str().substr(0, dir.Str().size() - 1);  // the separator is added
    for (const Case& c : cases) {
        std::vector<std::string> list;
        ListDirFiltered(root, list, c.fullPath, dbfOrFolder, c.recurse);
        if (c.fullPath)
            for (std::string& p : list) p = p.substr(root.size() + 1);
        EXPECT_EQ(list, c.expected) << c.fullPath << c.recurse;
    }
}

TEST(FolderOps, CodeFileNamesAndUniqueSubfolders)
{
    TempDir dir;
    dir.WriteFile("res/行业.COD", "");
    dir.WriteFile("res/area.cod", "");
    dir.WriteFile("res/note.txt", "");
    dir.WriteFile("res/sub/deep.COD", "");  // not in the folder itself
    std::vector<std::string> names{"kept"};
    // Names are appended after "kept"; only .cod files in any case count, without their extension,
    // and deep.COD in the subfolder is left out.
    ListCodeFileNames(dir.Str() + "res", names);
    EXPECT_EQ(names, (std::vector<std::string>{"kept", "area", "行业"}));

    // A folder that does not exist yet is returned unchanged; for an existing one, the prefix and
    // the first free number from 1 are appended (bak1, then bak3 once bak1 and bak2 exist).
    EXPECT_EQ(UniqueSubfolderName(dir.Str() + "new/", "bak"), dir.Str() + "new/");
    EXPECT_EQ(UniqueSubfolderName(dir.Str() + "res/", "bak"), dir.Str() + "res/bak1");
    stdfs::create_directories(dir / "res/bak1");
    stdfs::create_directories(dir / "res/bak2");
    EXPECT_EQ(UniqueSubfolderName(dir.Str() + "res/", "bak"), dir.Str() + "res/bak3");
}

TEST(FolderOps, ForceDirs)
{
    TempDir dir;
    // Nested folders are made from a "\"-separated path with a trailing separator.
    EXPECT_TRUE(ForceDirs(dir.Str() + "a\\b\\"));
    EXPECT_TRUE(stdfs::is_directory(dir / "a/b"));
    EXPECT_TRUE(IsDirectory(dir.Str() + "A\\B"));
    dir.WriteFile("file", "x");
    // ForceDirs returns false here, yet an empty path throws a qs::Exception with the message
    // checked below.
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
    // With 0, a file already present under any case (A.TXT for a.txt) is kept as it is, and only
    // missing files such as s/b.txt are copied.
    CopyDirTree(dir.Str() + "src", dir.Str() + "dst", 0);
    EXPECT_EQ(ReadFileBytes(dir / "dst/A.TXT"), "old a");
    EXPECT_EQ(ReadFileBytes(dir / "dst/s/b.txt"), "new b");
    EXPECT_FALSE(stdfs::exists(dir / "dst/a.txt"));  // the existing file of another case is the target
    // With 1 the content is replaced, but the existing name A.TXT stays.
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
    // A missing source copies nothing and does not create the target.
    ShellCopyFiles(dir.Str() + "missing", dir.Str() + "nothing", false);
    EXPECT_FALSE(stdfs::exists(dir / "nothing"));

    ShellCopyFiles(dir.Str() + "src\\sub", dir.Str() + "moved", true);
    EXPECT_FALSE(stdfs::exists(dir / "src/sub"));
    EXPECT_EQ(ReadFileBytes(dir / "moved/d.txt"), "d");
    // C.TXT resolves to the copy/c.txt made above; its content is replaced, its lower-case name
    // kept, and the source is removed.
    ShellCopyFiles(dir.Str() + "src\\c.txt", dir.Str() + "copy\\C.TXT", true);  // onto an existing file
    EXPECT_FALSE(stdfs::exists(dir / "src/c.txt"));
    EXPECT_EQ(ReadFileBytes(dir / "copy/c.txt"), "c");
}

// A move whose copy fails keeps its source: a file whose target folder cannot be made, a folder one of
// whose files has a folder in its way.
TEST(FolderOps, FailedMoveKeepsTheSource)
{
    TempDir dir;
    dir.WriteFile("src/a.dbf", "a");
    dir.WriteFile("src/sub/d.txt", "d");
    dir.WriteFile("src/sub/e.txt", "e");
    dir.WriteFile("blocker", "a file where a folder should be");
    // moved/d.txt is a folder, so copying d.txt fails while e.txt copies, and the whole source
    // folder stays in place.
    dir.WriteFile("moved/d.txt/inside", "a folder where a file should be");

    ShellCopyFiles(dir.Str() + "src\\a.dbf", dir.Str() + "blocker\\a.dbf", true);
    EXPECT_EQ(ReadFileBytes(dir / "src/a.dbf"), "a");
    ShellCopyFiles(dir.Str() + "src\\sub", dir.Str() + "moved", true);
    EXPECT_EQ(ReadFileBytes(dir / "src/sub/d.txt"), "d");
    EXPECT_EQ(ReadFileBytes(dir / "src/sub/e.txt"), "e");
    EXPECT_EQ(ReadFileBytes(dir / "moved/e.txt"), "e");  // what could be copied was
}

TEST(FolderOps, Deleting)
{
    TempDir dir;
    dir.WriteFile("t/a.dbf", "");
    dir.WriteFile("t/b.DBF", "");
    dir.WriteFile("t/c.txt", "");
    dir.WriteFile("t/sub/d.txt", "");
    // The mask and the folder match in any case, removing both a.dbf and b.DBF but not c.txt.
    ShellDelete(dir.Str() + "T\\*.dbf");
    EXPECT_FALSE(stdfs::exists(dir / "t/a.dbf"));
    EXPECT_FALSE(stdfs::exists(dir / "t/b.DBF"));
    EXPECT_TRUE(stdfs::exists(dir / "t/c.txt"));
    DeleteDirTree(dir.Str() + "t\\SUB\\");
    EXPECT_FALSE(stdfs::exists(dir / "t/sub"));
    // DeletePath reports true for an existing folder with content and false once it is gone.
    EXPECT_TRUE(DeletePath(dir.Str() + "t"));
    EXPECT_FALSE(stdfs::exists(dir / "t"));
    EXPECT_FALSE(DeletePath(dir.Str() + "t"));
}

TEST(FolderOps, BackupFile)
{
    TempDir dir;
    auto file = dir.WriteFile("a.dat", "data");
    dir.WriteFile("a.dat~.bak", "stale");
    // The default backup name appends "~.bak", replaces the stale backup, and the backup's path is
    // returned.
    EXPECT_EQ(BackupFile(file.string()), file.string() + "~.bak");
    EXPECT_EQ(ReadFileBytes(dir / "a.dat~.bak"), "data");
    EXPECT_EQ(BackupFile(file.string(), dir.Str() + "other.bak"), dir.Str() + "other.bak");
    EXPECT_EQ(ReadFileBytes(dir / "other.bak"), "data");
    // A missing source gives an empty result and creates no backup.
    EXPECT_EQ(BackupFile(dir.Str() + "missing.dat"), "");
    EXPECT_FALSE(stdfs::exists(dir / "missing.dat~.bak"));
}

}  // namespace
