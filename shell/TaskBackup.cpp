/*
 * Packs a task folder into a backup archive, and unpacks such an archive into a new task folder or
 * into a scratch folder for a trial load. Archives are marked with kBackupComment when written,
 * and OpenPackage turns down any archive whose comment differs. An optional TProgress is driven by
 * both sides: its range comes from a byte total (the folder size when packing, the archive's
 * "size=" info when unpacking), and the archive object reports into it. Each operation deletes
 * what it created when it fails. IsCancelError separates cancels from other errors so that cancels
 * pass on unchanged.
 */
#include "shell/TaskBackup.h"

#include <cstdio>
#include <filesystem>
#include <memory>

#include "lib/FileUnZip.h"
#include "lib/FileZip.h"
#include "lib/FolderOps.h"
#include "lib/Progress.h"
#include "lib/RtlText.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "share/api/task/Task.h"
#include "shell/TaskFileRules.h"

namespace qs::shell {

namespace {

namespace stdfs = std::filesystem;

constexpr char kRestoreFailed[] = "在解压缩过程中出现错误,恢复任务失败！";

// Opens the package and checks it is a task backup.
std::unique_ptr<lib::TFileUnZip> OpenPackage(const std::string& package)
{
    std::unique_ptr<lib::TFileUnZip> unzip;
    try {
        // Any failure to open the archive is reported as "not a backup file", and the library's
        // own message is not shown.
        unzip = lib::TFileUnZip::CreateFile(package);
    } catch (const std::exception&) {
        throw Exception(package + "\r\n不是一个合法的任务备份文件!");
    }
    if (unzip->GetComment() != kBackupComment) throw Exception(package + "不是一个合法的任务备份文件！");
    return unzip;
}

void Unpack(lib::TFileUnZip& unzip, const std::string& target, lib::TProgress* progress)
{
    if (progress) {
        std::int64_t total = 0;
        const std::string info = unzip.GetInfo();
        // The total is read only from info that begins with "size="; for example "size=52428800"
        // gives 52428800, and anything else leaves 0.
        if (info.rfind("size=", 0) == 0) total = std::atoll(info.c_str() + 5);
        // The 64-bit total is clamped to a fixed ceiling so that it fits in an int.
        progress->SetRange(0, static_cast<int>(std::min<std::int64_t>(total, 2147483547)), 1);
        progress->SetTexts(0, "正在解压缩包...");
        unzip.SetProgress(progress);
    }
    unzip.ExtractAll(target);
    if (progress) progress->AddLogLine("解压缩包完毕");
}

}  // namespace

bool IsCancelError(const std::exception& error)
{
    // Matches "cancel" anywhere in the text, in any ASCII letter case; "Operation Cancelled"
    // counts.
    return enc::AsciiLower(error.what()).find("cancel") != std::string::npos;
}

std::string BackupSizeText(std::uint64_t bytes)
{
    constexpr double kMb = 1048576.0, kGb = 1073741824.0;
    // Below 1048576 bytes (1 MiB) a fixed text is returned instead of a figure.
    if (bytes < 1048576) return "小于1M";
    char text[64];
    // Sizes of 1073741824 bytes (1 GiB) and up are divided by that and labelled GB; smaller ones
    // are divided by 1048576 and labelled MB. For example 3145728 bytes gives 3.0 before
    // formatting.
    if (bytes >= static_cast<std::uint64_t>(kGb))
        std::snprintf(text, sizeof text, "%-2fGB", static_cast<double>(bytes) / kGb);
    else
        std::snprintf(text, sizeof text, "%-2fMB", static_cast<double>(bytes) / kMb);
    return text;
}

std::uint64_t FolderSize(const std::string& folder)
{
    std::uint64_t total = 0;
    std::error_code ec;
    // An error while walking the folder stops the walk, and the bytes counted so far are returned.
    for (stdfs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec)) total += it->file_size(ec);
    return total;
}

std::string BackupPackageName(const std::string& name)
{
    stdfs::path path(name);
    // Replaces any extension or adds one: "backup.zip" and "backup" both become "backup.QYC".
    path.replace_extension(".QYC");
    return path.string();
}

void BackupTaskFolder(const std::string& folder, const std::string& package, lib::TProgress* progress)
{
    // FolderExtension ignores trailing separators and letter case, so "a.qvf/" passes.
    if (FolderExtension(folder) != ".QVF") throw Exception(folder + "不是一个任务文件！");
    try {
        auto zip = lib::FileZip_old::TFileZip::CreateFile(package);
        zip->SetComment(kBackupComment);
        zip->SetProgress(progress);
        std::string dir = folder;
        while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
        zip->AddDir(dir, "", true, "");
        if (progress) {
            progress->SetTexts(0, "正在压缩文件...");
            // FolderSize walks the folder a second time to get the byte total for the range.
            progress->SetRange(0, static_cast<int>(std::min<std::uint64_t>(FolderSize(dir), 2147483547)), 1);
        }
        zip->Save();
    } catch (...) {
        lib::DeletePath(package);
        throw;
    }
}

std::string RestoreTarget(const std::string& package, const std::string& folder)
{
    // For example, package "d:/bk/sales.QYC" with folder "d:/tasks" gives "d:/tasks/sales.QVF".
    return (stdfs::path(folder) / stdfs::path(package).filename().replace_extension(".QVF")).string();
}

std::string RestoreTaskPackage(const std::string& package, const std::string& folder, lib::TProgress* progress)
{
    // The package is checked before the target, so a file that is not a backup is reported even
    // when the target already exists.
    std::unique_ptr<lib::TFileUnZip> unzip = OpenPackage(package);
    const std::string target = RestoreTarget(package, folder);
    // An existing target is never overwritten or merged into.
    if (stdfs::exists(target)) throw Exception("任务\"" + target + "\"\r\n已经存在，不能覆盖！");
    if (progress) progress->SetTexts(0, "正在解压缩备份文件...");
    try {
        stdfs::create_directories(target);
        Unpack(*unzip, target, progress);
    } catch (const std::exception& error) {
        lib::DeleteDirTree(target);
        if (IsCancelError(error)) throw;
        throw Exception(kRestoreFailed);
    }
    return target;
}

void TestBackupPackage(const std::string& package, const std::string& testFolder, lib::TProgress* progress)
{
    try {
        // Clears any earlier trial output first, so the load sees only this package.
        lib::DeleteDirTree(testFolder);
        std::unique_ptr<lib::TFileUnZip> unzip = OpenPackage(package);
        if (progress) progress->SetTexts(0, "正在测试备份包...");
        try {
            stdfs::create_directories(testFolder);
            Unpack(*unzip, testFolder, progress);
        } catch (const std::exception& error) {
            lib::DeleteDirTree(testFolder);
            if (IsCancelError(error)) throw;
            // Unlike RestoreTaskPackage, this adds the underlying reason to the message.
            throw Exception(std::string(kRestoreFailed) + error.what());
        }
        // Loading the task and opening and closing all of its report tables shows that they can be
        // read; the unpacked folder stays in place afterwards.
        api::TTask task;
        task.LoadFromFolder(testFolder + "/", true);
        task.OpenReportTables(task.Reports);
        task.CloseReportTables(task.Reports);
    } catch (const std::exception& error) {
        // The outer handler wraps every error that is not a cancel, including the inner fixed
        // message, in the test-failure text.
        if (IsCancelError(error)) throw;
        throw Exception(std::string("测试备份包失败！\r\n") + error.what());
    }
}

}  // namespace qs::shell
