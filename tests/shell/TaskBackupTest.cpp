/*
 * Tests backing up and restoring task folders. BackupTaskFolder writes a zip package from a task
 * folder. RestoreTaskPackage unpacks it into a new folder named after the package with .QVF.
 * TestBackupPackage unpacks it into a given test folder. The fixture builds the sample task as
 * Tax.QVF. Contents reads a whole tree, so a restore can be compared file by file and byte by
 * byte. The error cases check both the message and that nothing is left on disk.
 */
#include "shell/TaskBackup.h"

#include "lib/FileZip.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "tests/support/MessageOf.h"
#include "tests/support/TempDir.h"
#include "tests/support/api/SampleTaskFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace qs::shell {
namespace {

namespace stdfs = std::filesystem;

// Every file below folder with its bytes, by relative path.
std::map<std::string, std::string> Contents(const stdfs::path& folder)
{
    std::map<std::string, std::string> files;
    // Only regular files are collected, keyed by their path relative to the folder. Two folders
    // compare equal only with the same files and the same bytes.
    for (const auto& entry : stdfs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files[stdfs::relative(entry.path(), folder).string()] =
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
}

class TaskBackup : public ::testing::Test {
protected:
    TaskBackup()
    {
        sample::MakeSampleTask(Task());
        stdfs::create_directories(dir.Path() / "restore");
    }
    std::string Task() const { return dir.Str() + "Tax.QVF"; }
    std::string Package() const { return dir.Str() + "Tax.QYC"; }

    App app;
    test::TempDir dir;
};

TEST_F(TaskBackup, RestoredFolderHoldsEveryFileOfTheTask)
{
    BackupTaskFolder(Task(), Package(), nullptr);
    {
        std::ifstream in(Package(), std::ios::binary);
        // One byte more than the magic is read. The package must start with kZipFileMagic,
        // followed by a zero byte.
        std::string magic(lib::kZipFileMagic.size() + 1, '\0');
        in.read(magic.data(), static_cast<std::streamsize>(magic.size()));
        EXPECT_EQ(magic, std::string(lib::kZipFileMagic) + '\0');
    }
    const std::string target = RestoreTaskPackage(Package(), dir.Str() + "restore", nullptr);
    // The restore folder is named after the package: Tax.QYC becomes Tax.QVF.
    EXPECT_EQ(target, (dir.Path() / "restore" / "Tax.QVF").string());
    EXPECT_EQ(Contents(target), Contents(Task()));

    // Never over an existing task folder.
    EXPECT_EQ(test::MessageOf([&] { RestoreTaskPackage(Package(), dir.Str() + "restore", nullptr); }),
              "任务\"" + target + "\"\r\n已经存在，不能覆盖！");

    TestBackupPackage(Package(), dir.Str() + "testbakpkg.qvf", nullptr);
    // Either spelling of the task file is accepted in the test folder.
    EXPECT_TRUE(stdfs::exists(dir.Path() / "testbakpkg.qvf" / "Task.prj") ||
                stdfs::exists(dir.Path() / "testbakpkg.qvf" / "TASK.PRJ"));
}

TEST_F(TaskBackup, OtherArchivesAndDamagedPackagesAreRefusedWithoutATrace)
{
    {
        // This is a valid zip with a different comment. It is refused with a different message
        // from the plain-text file below.
        auto zip = lib::FileZip_old::TFileZip::CreateFile(dir.Str() + "Other.QYC");
        zip->SetComment("some other package.");
        zip->Save();
    }
    EXPECT_EQ(
        test::MessageOf([&] { RestoreTaskPackage(dir.Str() + "Other.QYC", dir.Str() + "restore", nullptr); }),
        dir.Str() + "Other.QYC不是一个合法的任务备份文件！");
    std::ofstream(dir.Str() + "Text.QYC") << "plain text";
    EXPECT_EQ(
        test::MessageOf([&] { RestoreTaskPackage(dir.Str() + "Text.QYC", dir.Str() + "restore", nullptr); }),
        dir.Str() + "Text.QYC\r\n不是一个合法的任务备份文件!");

    // A package cut short: the half-restored folder goes.
    BackupTaskFolder(Task(), Package(), nullptr);
    const auto size = stdfs::file_size(Package());
    // Halving the package breaks the unpacking. The restore must fail and remove the folder it had
    // started.
    stdfs::resize_file(Package(), size / 2);
    EXPECT_EQ(test::MessageOf([&] { RestoreTaskPackage(Package(), dir.Str() + "restore", nullptr); }),
              "在解压缩过程中出现错误,恢复任务失败！");
    EXPECT_FALSE(stdfs::exists(dir.Path() / "restore" / "Tax.QVF"));
    EXPECT_NE(test::MessageOf([&] {
                  TestBackupPackage(Package(), dir.Str() + "testbakpkg.qvf", nullptr);
              }).find("测试备份包失败！"),
              std::string::npos);
}

TEST_F(TaskBackup, OnlyTaskFoldersAreBackedUp)
{
    stdfs::create_directories(dir.Path() / "Plain");
    // A folder without a task file is refused before any package file is written.
    EXPECT_EQ(test::MessageOf([&] { BackupTaskFolder(dir.Str() + "Plain", Package(), nullptr); }),
              dir.Str() + "Plain不是一个任务文件！");
    EXPECT_FALSE(stdfs::exists(Package()));
}

TEST(TaskBackupTexts, SizesAndNames)
{
    // Sizes below 1048576 bytes read as less than 1M. Larger sizes are divided by 1048576 or
    // 1073741824 and shown with six decimals.
    EXPECT_EQ(BackupSizeText(1048575), "小于1M");
    EXPECT_EQ(BackupSizeText(3 * 1048576), "3.000000MB");
    EXPECT_EQ(BackupSizeText(1073741824ULL * 2), "2.000000GB");
    // Any extension is replaced by .QYC, and a name without one gains it.
    EXPECT_EQ(BackupPackageName("/b/Tax.zip"), "/b/Tax.QYC");
    EXPECT_EQ(BackupPackageName("/b/Tax"), "/b/Tax.QYC");
    EXPECT_EQ(RestoreTarget("/p/Month.QYC", "/r"), "/r/Month.QVF");
}

}  // namespace
}  // namespace qs::shell
