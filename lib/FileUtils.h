// Whole files, paths, attributes, times and sizes.
//
// Every path given to these routines may be a Linux path or a Windows-style name ("\" separators, any
// letter case): it is found through platform/fs. Paths returned use "/"; folders end with "/".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qs::lib {

// The Linux path of a name (found whatever its case), without a trailing separator.
std::string LocalPath(std::string_view name);

// The bytes of a file; nullopt when it does not exist. A file that exists but cannot be read raises.
std::optional<std::string> TryLoadFile(std::string_view fileName);

// The whole file; empty when it cannot be read.
std::string LoadFileToStr(std::string_view fileName);
inline std::string ReadFileText(std::string_view fileName) { return LoadFileToStr(fileName); }

// Creates or truncates the file and writes s; raises "can not create file :" + name when it cannot.
void SaveStrToFile(std::string_view s, std::string_view fileName);

// Deletes the file first (a read-only one too), then SaveStrToFile.
void WriteFileText(std::string_view s, std::string_view fileName);

// Who may read a file that WriteFileAtomic writes: as many as could read the file it replaces (a new file
// 0644), or its owner alone (0600, from the moment the staged file exists: for settings holding passwords).
enum class FileAccess { Keep, OwnerOnly };

// Replaces the file with s through a temporary file in the same folder and a rename, so that a failure
// leaves the old file whole. Raises "can not create file :" + name when it cannot.
void WriteFileAtomic(std::string_view fileName, std::string_view s, FileAccess access = FileAccess::Keep);

// Not empty and none of / \ : * ? " < > | in it; CleanFileName removes those nine characters.
bool IsValidFileName(std::string_view name);
std::string CleanFileName(std::string_view name);

// A full path: it holds ":\" or "\\" (Windows forms) or begins with "/".
bool IsFullPath(std::string_view path);
// The file name without its folder ("\" or "/") and without its last four characters (a dot and a
// three-letter extension), in upper case: "c:\data\abc.dbf" gives "ABC".
std::string FileTitleUpper(std::string_view fileName);
// The task file "TASK.PRJ" in folder: the existing file whatever the case of its name, else that name.
std::string TaskFilePath(std::string_view folder);

// A relative path taken from baseDir (the current folder when empty): leading "..\" (or "../") steps go
// up from the base, one leading separator is dropped. A Windows full path comes back unchanged, a Linux
// one is found whatever its case (fs::Resolve).
std::string ExpandRelativePath(std::string_view baseDir, std::string_view path);

std::string GetCurrentDirWithSlash();

// The temporary folder ($TMPDIR, else /tmp), ending with "/".
std::string GetTempDir();

// The full name of a file in the temporary folder that does not exist yet, with the extension ext (with
// its dot). The folder is created when missing. Raises "%s下的临时文件过多！" when no free name is found.
std::string NewTempFileName(std::string_view ext);

// Attribute letters: "R" is a file without write permission; "H" a name beginning with "." (hidden on
// Linux). Setting them changes only the write permission: a Linux file cannot be hidden or made a
// system file without renaming it, so H and S are accepted and ignored.
void SetFileAttrLetters(std::string_view path, std::string_view letters);
std::string GetFileAttrLetters(std::string_view path);

// Times as local date-time values (days since 1899-12-30); 0 when the file cannot be read. The creation
// time is the birth time where the file system keeps one, else the modification time.
double GetFileModifiedTime(std::string_view fileName);
double GetFileCreationTime(std::string_view fileName);

// A file's size, or the sum of the sizes of all files below a folder; 0 when unreadable.
std::uint64_t GetPathSize(std::string_view path);

// Free bytes on the file system that holds root (what an unprivileged user may still use); 0 on failure.
long double GetDiskFreeSpaceBytes(std::string_view root);

// "小于1M" below 1 MiB, else megabytes "1.50MB" below 1 GiB, else gigabytes "1.50GB".
std::string SizeText(long double bytes);

}  // namespace qs::lib
