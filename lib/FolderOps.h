// Walking folders, creating them, copying and deleting files and whole trees, backup copies.
//
// Paths are Linux paths or Windows-style names, found through platform/fs whatever their case. Walks list
// every entry (hidden ones included) except "." and "..", in the file system's order, as full paths with
// "/" separators; folders are listed without a trailing separator.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qs::lib {

// Walks dir: a subfolder is added when addDirs and walked when recurse (its entries follow it); a file
// is added when addFiles and mask is empty or MatchFileMask accepts its name.
void ListFiles(std::string_view dir, std::vector<std::string>& list, std::string_view mask, bool addFiles,
               bool addDirs, bool recurse);

// The files and subfolders of one folder that match mask (empty = all); false when the folder cannot be
// read.
bool ListDir(std::string_view dir, std::string_view mask, std::vector<std::string>& strings);

// Walks every entry of folder (a separator added when missing) in name order: adds folder + name (with
// fullPath) or the bare name when accept(folder, name) holds; with recurse, walks each subfolder likewise.
void ListDirFiltered(std::string_view folder, std::vector<std::string>& strings, bool fullPath,
                     const std::function<bool(const std::string& folder, const std::string& name)>& accept,
                     bool recurse);
// The names, without folder and extension, of the code-table files ("*.COD") directly in folder, in name
// order.
void ListCodeFileNames(std::string_view folder, std::vector<std::string>& strings);
// folder (ending with a separator) itself when no folder of that name exists; otherwise the first of
// folder + prefix + "1", "2", ... that does not exist.
std::string UniqueSubfolderName(std::string_view folder, std::string_view prefix);
// folder (a separator added when missing) + base + the smallest n from 1 for which no folder of that path
// exists, whatever its case.
std::string MakeUniqueFolderName(std::string_view folder, std::string_view base);

// The files whose upper-cased extension (with its dot) is in exts (all files when exts is empty).
void FindFilesByExt(std::string_view dir, std::vector<std::string>& list,
                    const std::vector<std::string>& exts, bool recurse);
// extText: extensions separated by "\" (".DBF\.FPT").
void FindFiles(std::string_view dir, std::vector<std::string>& list, std::string_view extText, bool recurse);

// The wildcard mask ("*", "?") against the name, ignoring case.
bool MatchFileMask(std::string_view name, std::string_view mask);
// The name's extension (with its dot) equals ext ignoring case.
bool HasFileExt(std::string_view fileName, std::string_view ext);
// The same folder, ignoring case and a trailing separator.
bool SameDir(std::string_view dirA, std::string_view dirB);

// Creates every missing folder of the path; false when one cannot be made. An empty path raises
// "Unable to create directory".
bool ForceDirs(std::string_view dir);
bool IsDirectory(std::string_view path);

// Copies every file of srcDir into dstDir (created when missing), and every subfolder likewise. An
// existing target file is replaced only when overwrite is 1. A file that cannot be copied is skipped.
void CopyDirTree(std::string_view srcDir, std::string_view dstDir, int overwrite);

// Copies (or moves) a file or folder; src may end in a wildcard name, then every match is copied into
// the folder dst. A file goes into dst when dst is an existing folder, else it becomes dst; a folder's
// content is copied into dst. Existing targets are replaced, missing folders made. Nothing happens when
// src does not exist; failures are not reported, but a move keeps every source whose copy did not
// complete.
void ShellCopyFiles(std::string_view src, std::string_view dst, bool move);

// Deletes a file or a folder with everything in it; the last part may be a wildcard name. Errors are
// ignored.
void ShellDelete(std::string_view path);
void DeleteDirTree(std::string_view dir);
// The same, true when everything named is gone.
bool DeletePath(std::string_view path);

// When the file exists: backupName (empty: fileName + "~.bak") is replaced by a copy of the file and its
// name returned; otherwise nothing is done and the result is empty.
std::string BackupFile(std::string_view fileName, std::string_view backupName = {});

// A folder of this run alone in the temporary folder (a fresh name, readable by its owner only), removed
// with everything in it when the object goes, whatever happened meanwhile. Raises "无法创建目录:" + the
// temporary folder when none can be made.
class TPrivateTempFolder {
public:
    TPrivateTempFolder();
    ~TPrivateTempFolder();
    TPrivateTempFolder(const TPrivateTempFolder&) = delete;
    TPrivateTempFolder& operator=(const TPrivateTempFolder&) = delete;
    // Ends with "/".
    const std::string& Path() const noexcept { return m_path; }

private:
    std::string m_path;
};

}  // namespace qs::lib
