/*
 * Tests the file helpers against a fresh TempDir folder. They find files whatever the case and
 * separators of the given path, write atomically with chosen permission bits, and check and split
 * file names. They also expand relative paths, format and measure sizes with 64-bit counts, read
 * and set attribute letters, read file times as local day numbers, and make fresh temporary names.
 * ScopedEnv sets TZ or TMPDIR for one test and restores it afterwards.
 */
#include "lib/FileUtils.h"
#include "lib/FolderOps.h"

#include "platform/base/Error.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <ctime>
#include <filesystem>

namespace {

using namespace qs::lib;
using qs::test::ReadFileBytes;
using qs::test::ScopedEnv;
using qs::test::TempDir;
namespace stdfs = std::filesystem;

TEST(FileUtils, WholeFilesFoundWhateverTheirCase)
{
    TempDir dir;
    dir.WriteFile("Sub/Data.txt", "abc");
    // The path differs from the file written in case and uses a backslash, yet it still finds
    // Sub/Data.txt.
    EXPECT_EQ(LoadFileToStr(dir.Str() + "SUB\\data.TXT"), "abc");
    EXPECT_EQ(LoadFileToStr(dir.Str() + "missing.txt"), "");
    // LoadFileToStr gives empty text for a missing file. TryLoadFile gives no value, which tells a
    // missing file apart from an empty one.
    EXPECT_FALSE(TryLoadFile(dir.Str() + "missing.txt").has_value());

    SaveStrToFile("xyz", dir.Str() + "sub\\DATA.txt");  // replaces the existing file, keeps its name
    EXPECT_EQ(ReadFileBytes(dir / "Sub/Data.txt"), "xyz");
}

TEST(FileUtils, SaveToAnUncreatableFileRaisesWithItsName)
{
    TempDir dir;
    std::string name = dir.Str() + "no-such-folder/a.txt";
    try {
        SaveStrToFile("x", name);
        FAIL() << "no exception";
    } catch (const qs::Exception& e) {
        // The message is "can not create file :" followed directly by the full name, with no space
        // after the colon.
        EXPECT_EQ(e.Message(), "can not create file :" + name);
    }
    EXPECT_THROW(WriteFileAtomic(name, "x"), qs::Exception);
}

TEST(FileUtils, AtomicWriteKeepsPermissionsAndLeavesNoTemporaryFile)
{
    TempDir dir;
    auto file = dir.WriteFile("a.cfg", "old");
    ::chmod(file.c_str(), 0640);
    WriteFileAtomic(file.string(), "new");
    EXPECT_EQ(ReadFileBytes(file), "new");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // Only one entry is left in the folder, so the atomic write leaves no temporary file beside
    // the target.
    EXPECT_EQ(std::distance(stdfs::directory_iterator(dir.Path()), stdfs::directory_iterator()), 1);
}

TEST(FileUtils, AtomicWriteForTheOwnerAloneMakesTheFilePrivate)
{
    TempDir dir;
    const struct {
        const char* name;
        int oldMode;  // -1: no file yet
    } cases[] = {{"new.cfg", -1}, {"open.cfg", 0644}, {"shared.cfg", 0664}, {"private.cfg", 0600}};
    for (const auto& c : cases) {
        const auto file = dir / c.name;
        if (c.oldMode >= 0) {
            dir.WriteFile(c.name, "old");
            ::chmod(file.c_str(), static_cast<mode_t>(c.oldMode));
        }
        // OwnerOnly gives mode 0600 whatever the old mode was: no file at all, 0644,
        // group-writable 0664 or already 0600.
        WriteFileAtomic(file.string(), "pw=scrambled", FileAccess::OwnerOnly);
        EXPECT_EQ(ReadFileBytes(file), "pw=scrambled") << c.name;
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << c.name;
    }
    // The four files are the only entries, so no temporary file remains after any of the writes.
    EXPECT_EQ(std::distance(stdfs::directory_iterator(dir.Path()), stdfs::directory_iterator()), 4);
}

TEST(FileUtils, FileNames)
{
    EXPECT_TRUE(IsValidFileName("报表 1.rpf"));
    for (const char* bad : {"", "a/b", "a\\b", "c:", "a*", "a?", "\"a\"", "<a>", "a|b"})
        EXPECT_FALSE(IsValidFileName(bad)) << bad;
    // The refused characters are dropped, not replaced.
    EXPECT_EQ(CleanFileName("a/b\\c:d*e?f\"g<h>i|j"), "abcdefghij");
    EXPECT_TRUE(HasFileExt("C:\\x\\Task.PRJ", ".prj"));
    // Only the last extension counts: "task.prj.bak" ends in .bak.
    EXPECT_FALSE(HasFileExt("task.prj.bak", ".prj"));
    EXPECT_TRUE(SameDir("C:\\Tasks\\A", "c:/tasks/a/"));
    // Whole folder names are compared, not prefixes: "/t/a" is not "/t/ab". Case, separator kind
    // and a trailing separator are ignored.
    EXPECT_FALSE(SameDir("/t/a", "/t/ab"));
    EXPECT_TRUE(MatchFileMask("Report1.Rpf", "*.RPF"));
    EXPECT_TRUE(MatchFileMask("a1.dbf", "A?.DBF"));
    // "?" matches exactly one character, so "a12" does not fit "A?".
    EXPECT_FALSE(MatchFileMask("a12.dbf", "A?.DBF"));
}

TEST(FileUtils, FileTitlesAndTheTaskFile)
{
    const std::pair<const char*, const char*> titles[] = {{"c:\\data\\abc.dbf", "ABC"},
                                                          {"/t/Sub/报表.Rpf", "报表"},
                                                          {"x.y\\nm.txt", "NM"},
                                                          {"a.b", ""},
                                                          {"", ""}};
    // The title is taken after the last separator of either kind, so the dot in "x.y" is not seen
    // as the extension. It comes back upper-cased, and Chinese text is unchanged.
    for (const auto& [name, title] : titles) EXPECT_EQ(FileTitleUpper(name), title) << name;

    TempDir dir;
    EXPECT_EQ(TaskFilePath(dir.Str()), dir.Str() + "TASK.PRJ");
    dir.WriteFile("Task.prj", "x");
    // With no task file, the expected name is upper-case TASK.PRJ. Once a file exists, its own
    // spelling on disk is returned.
    EXPECT_EQ(TaskFilePath(dir.Str()), dir.Str() + "Task.prj");  // the file there, whatever its case
}

TEST(FileUtils, FullPaths)
{
    EXPECT_TRUE(IsFullPath("C:\\x"));
    EXPECT_TRUE(IsFullPath("\\\\server\\share"));
    EXPECT_TRUE(IsFullPath("/home/x"));
    EXPECT_FALSE(IsFullPath("data\\x"));
    EXPECT_FALSE(IsFullPath("..\\x"));
}

TEST(FileUtils, ExpandRelativePath)
{
    TempDir dir;
    stdfs::create_directories(dir / "prog");
    stdfs::create_directories(dir / "data");
    // The base ends in a backslash. The results use forward slashes and the case of the folders on
    // disk.
    std::string base = dir.Str() + "prog\\";
    struct Case {
        std::string path, expected;
    } cases[] = {
        {"..\\DATA\\x.txt", dir.Str() + "data/x.txt"},  // up from the base, the folder found whatever its case
        {"sub\\a.txt", dir.Str() + "prog/sub/a.txt"},
        {"\\sub\\a.txt", dir.Str() + "prog/sub/a.txt"},  // one leading separator is dropped
        {"C:\\x\\y.txt", "C:\\x\\y.txt"},                // full paths come back unchanged
        {"/abs/y.txt", "/abs/y.txt"},
        {"", dir.Str() + "prog/"},  // the base itself, with its separator
    };
    for (const Case& c : cases) EXPECT_EQ(ExpandRelativePath(base, c.path), c.expected) << c.path;
    // The root stays the root however far a path climbs.
    EXPECT_EQ(ExpandRelativePath("/a", "..\\..\\..\\nonexistent-x"), "/nonexistent-x");
}

TEST(FileUtils, SizeText)
{
    struct Case {
        long double bytes;
        const char* text;
    } cases[] = {
        {0, "小于1M"},
        {1048575, "小于1M"},
        {1048576, "1.00MB"},
        {1572864, "1.50MB"},
        {1073741823, "1024.00MB"},
        {1073741824, "1.00GB"},
        {1610612736, "1.50GB"},
        {5497558138880.0L, "5120.00GB"},
    };
    // Below 1048576 bytes the text is "小于1M". Up to 1073741823 bytes it is megabytes with two
    // decimals: 1572864/1048576 gives 1.50, and 1073741823 rounds to 1024.00MB yet stays in MB.
    // From 2^30 it is gigabytes: 5497558138880/2^30 gives 5120.00GB.
    for (const Case& c : cases) EXPECT_EQ(SizeText(c.bytes), c.text) << static_cast<double>(c.bytes);
}

TEST(FileUtils, PathSizesAre64Bit)
{
    TempDir dir;
    dir.WriteFile("a/one.bin", "123");
    dir.WriteFile("a/b/two.bin", "12345");
    // A folder's size is the sum of the files below it, at any depth: 3 + 5 = 8.
    EXPECT_EQ(GetPathSize(dir.Str() + "a"), 8u);
    EXPECT_EQ(GetPathSize(dir.Str() + "A\\B\\TWO.BIN"), 5u);
    EXPECT_EQ(GetPathSize(dir.Str() + "missing"), 0u);
    // A sparse file of 5 GiB: its size does not fit in 32 bits.
    auto big = dir / "a/big.bin";
    dir.WriteFile("a/big.bin", "");
    // 5LL << 30 is 5368709120 bytes, above 2^32. truncate extends the empty file sparsely, without
    // writing data.
    ASSERT_EQ(::truncate(big.c_str(), 5LL << 30), 0);
    EXPECT_EQ(GetPathSize(big.string()), 5ULL << 30);
    // The folder total becomes 5368709120 + 8 = 5368709128, which needs all 64 bits of the count.
    EXPECT_EQ(GetPathSize(dir.Str() + "a"), (5ULL << 30) + 8);
    EXPECT_GT(GetDiskFreeSpaceBytes(dir.Str()), 0);
    // A missing path gives 0 free space instead of raising.
    EXPECT_EQ(GetDiskFreeSpaceBytes(dir.Str() + "missing"), 0);
}

TEST(FileUtils, AttributeLetters)
{
    TempDir dir;
    auto hidden = dir.WriteFile(".hidden", "x");
    auto plain = dir.WriteFile("plain", "x");
    // Lower-case letters are accepted and read back in upper case.
    SetFileAttrLetters(hidden.string(), "hr");
    EXPECT_EQ(GetFileAttrLetters(hidden.string()), "HR");
    EXPECT_EQ(GetFileAttrLetters(plain.string()), "");
    SetFileAttrLetters(plain.string() + "/", "R");  // one trailing separator is allowed
    EXPECT_EQ(GetFileAttrLetters(plain.string()), "R");
    SetFileAttrLetters(plain.string(), "S");
    // Setting "S" clears the earlier R, and S is not read back, so each call sets the whole letter
    // set rather than adding to it.
    EXPECT_EQ(GetFileAttrLetters(plain.string()), "");
    EXPECT_EQ(GetFileAttrLetters(dir.Str() + "missing"), "");
}

TEST(FileUtils, ModifiedTimeIsLocalDateTime)
{
    // A POSIX TZ of "UTC-8" means eight hours east. tzset makes the C library take up the changed
    // variable.
    ScopedEnv tz("TZ", "UTC-8");  // eight hours east of UTC
    ::tzset();
    TempDir dir;
    auto file = dir.WriteFile("a", "x");
    // 2020-01-02 03:04:05 UTC is 11:04:05 local; 2020-01-02 is day 43832 after 1899-12-30.
    struct timespec times[2] = {{1577934245, 0}, {1577934245, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    // The expected value is 43832 + (11·3600 + 4·60 + 5)/86400 = 43832 + 39845/86400 ≈
    // 43832.46117, the local time as a day number.
    EXPECT_NEAR(GetFileModifiedTime(file.string()), 43832 + (11 * 3600 + 4 * 60 + 5) / 86400.0, 1e-9);
    // Creation time is only checked to be a plausible day number, above 40000.
    EXPECT_GT(GetFileCreationTime(file.string()), 40000);
    EXPECT_EQ(GetFileModifiedTime(dir.Str() + "missing"), 0);
    EXPECT_EQ(GetFileCreationTime(dir.Str() + "missing"), 0);
}

TEST(FileUtils, NewTempFileNameIsFreshAndInTheTemporaryFolder)
{
    TempDir dir;
    ScopedEnv tmp("TMPDIR", dir.Str() + "tmp");  // created on demand
    // The TMPDIR folder comes back with a trailing slash.
    EXPECT_EQ(GetTempDir(), dir.Str() + "tmp/");
    std::string a = NewTempFileName(".zip");
    SaveStrToFile("x", a);
    std::string b = NewTempFileName(".zip");
    // The second name differs from the first, which now exists on disk. NewTempFileName does not
    // create the file it names.
    EXPECT_NE(a, b);
    EXPECT_EQ(a.rfind(dir.Str() + "tmp/", 0), 0u);
    EXPECT_TRUE(b.ends_with(".zip"));
    EXPECT_FALSE(stdfs::exists(b));
}

}  // namespace
