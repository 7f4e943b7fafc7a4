// Task backup packages (".QYC"): a whole task folder packed into one archive, and unpacked again into a
// new task folder. No partial output survives a failure or a cancel.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace qs::lib {
class TProgress;
}

namespace qs::shell {

inline constexpr const char* kBackupComment = "quill task backup package.";

// An error that only says the user cancelled (its text holds "cancel" in any case): nothing to report.
bool IsCancelError(const std::exception& error);

// "小于1M", "%-2fMB", "%-2fGB".
std::string BackupSizeText(std::uint64_t bytes);
// The bytes of every file below folder.
std::uint64_t FolderSize(const std::string& folder);
// The package name for a chosen name: its extension is ".QYC".
std::string BackupPackageName(const std::string& name);

// Packs the task folder (a ".QVF" folder) into package; on any error the package is deleted and the
// error raised ("cancel" when the user cancelled).
void BackupTaskFolder(const std::string& folder, const std::string& package, lib::TProgress* progress);
// The folder a package is restored into: folder + the package's name with ".QVF".
std::string RestoreTarget(const std::string& package, const std::string& folder);
// Checks the package and unpacks it into RestoreTarget (which must not exist); on an error in the unpacking
// the target is deleted and "在解压缩过程中出现错误,恢复任务失败！" raised unless cancelled. Returns the
// target.
std::string RestoreTaskPackage(const std::string& package, const std::string& folder, lib::TProgress* progress);
// Unpacks the package into testFolder (replacing it) and loads the task found there with its report
// tables; raises "测试备份包失败！\r\n" + the reason.
void TestBackupPackage(const std::string& package, const std::string& testFolder, lib::TProgress* progress);

}  // namespace qs::shell
