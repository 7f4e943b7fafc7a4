/*
 * Lists, finds, copies, moves and deletes files and folders, taking names that may be in Windows
 * form. Names are turned into Linux paths with LocalPath or fs::Resolve, then walked with
 * std::filesystem iterators whose error codes end a walk quietly instead of raising. A wildcard in
 * the last part of a name is expanded by Targets through ListDir and MatchFileMask, which compares
 * upper-cased names; ShellCopyFiles and DeletePath then act on each match. CopyTree, declared
 * early for CopyInto and defined after ForceDirs, copies folders recursively. TPrivateTempFolder
 * creates a fresh temporary folder and removes it with all its content when destroyed.
 */
#include "lib/FolderOps.h"

#include "lib/Escape.h"
#include "lib/FileUtils.h"
#include "lib/StrUtil.h"
#include "lib/Texts.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "platform/fs/Texts.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace qs::lib {

namespace stdfs = std::filesystem;

namespace {

std::string Child(const std::string& folder, const std::string& name)
{
    // Avoids "//name" at the root: "/" and "x" give "/x", "/a" and "x" give "/a/x".
    return folder == "/" ? "/" + name : folder + "/" + name;
}

bool HasWildcard(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

// The last part of a path and the folder before it (fs::ToSlashes form).
void SplitLast(std::string_view path, std::string& folder, std::string& name)
{
    std::string p = fs::ToSlashes(path);
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    std::size_t cut = p.find_last_of('/');
    if (cut == std::string::npos) {
        folder.clear();
        name = p;
    } else {
        folder = p.substr(0, cut + 1);
        name = p.substr(cut + 1);
    }
}

// The existing paths that a name stands for: the path itself, or every match of a wildcard last part.
std::vector<std::string> Targets(std::string_view path)
{
    std::vector<std::string> found;
    std::string folder, name;
    SplitLast(path, folder, name);
    if (!HasWildcard(name)) {
        std::string p = LocalPath(path);
        std::error_code ec;
        // Without a wildcard the path counts if anything exists there, a dangling symlink
        // included, since symlink_status does not follow links.
        if (stdfs::exists(stdfs::symlink_status(p, ec))) found.push_back(p);
        return found;
    }
    // The mask is matched inside the folder, "." when the name had none; found receives full paths
    // of the matches.
    ListDir(folder.empty() ? "." : folder, name, found);
    return found;
}

bool CopyFileReplacing(const std::string& from, const std::string& to)
{
    std::error_code ec;
    // overwrite_existing replaces a file at to; any error, a missing source included, gives false.
    stdfs::copy_file(from, to, stdfs::copy_options::overwrite_existing, ec);
    return !ec;
}

// Whether every file was copied (or left alone on purpose: an existing target without overwrite 1).
bool CopyTree(std::string_view srcDir, std::string_view dstDir, int overwrite);

bool CopyInto(const std::string& src, const std::string& target)
{
    std::error_code ec;
    // A folder is copied into target with overwrite 1, replacing files already there; a file first
    // gets its parent folders created.
    if (stdfs::is_directory(src, ec)) return CopyTree(src, target, 1);
    stdfs::path parent = stdfs::path(target).parent_path();
    if (!parent.empty()) stdfs::create_directories(parent, ec);
    return CopyFileReplacing(src, target);
}

}  // namespace

void ListFiles(std::string_view dir, std::vector<std::string>& list, std::string_view mask, bool addFiles,
               bool addDirs, bool recurse)
{
    std::string folder = LocalPath(dir);
    std::error_code ec;
    for (stdfs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        std::string full = Child(folder, name);
        std::error_code typeEc;
        // Folders are never matched against the mask, and recursion enters every subfolder whether
        // or not addDirs lists it; an unreadable folder adds nothing.
        if (it->is_directory(typeEc)) {
            if (addDirs) list.push_back(full);
            if (recurse) ListFiles(full, list, mask, addFiles, addDirs, recurse);
        } else if (addFiles && (mask.empty() || MatchFileMask(name, mask))) {
            list.push_back(full);
        }
    }
}

bool ListDir(std::string_view dir, std::string_view mask, std::vector<std::string>& strings)
{
    std::string folder = LocalPath(dir);
    // The system's own masks: "*" and "*.*" stand for every name.
    bool all = mask.empty() || mask == "*" || mask == "*.*";
    std::error_code ec;
    stdfs::directory_iterator it(folder, ec), end;
    // Only a failure to open the folder returns false; an error later in the walk stops it but
    // still returns true.
    if (ec) return false;
    for (; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (all || MatchFileMask(name, mask)) strings.push_back(Child(folder, name));
    }
    return true;
}

void ListDirFiltered(std::string_view folder, std::vector<std::string>& strings, bool fullPath,
                     const std::function<bool(const std::string& folder, const std::string& name)>& accept,
                     bool recurse)
{
    std::string dir(folder);
    // dir always ends in a separator, "\" unless it already had one, so accept and the full paths
    // see dir + name: "c:\x" and entry "y" give "c:\x\y".
    if (dir.empty() || (dir.back() != '\\' && dir.back() != '/')) dir += '\\';
    const std::string local = LocalPath(dir);
    std::vector<std::pair<std::string, bool>> entries;  // name, is a folder
    std::error_code ec;
    for (stdfs::directory_iterator it(local, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeEc;
        entries.emplace_back(it->path().filename().string(), it->is_directory(typeEc));
    }
    // Pairs compare the name first, so entries come sorted by name whatever order the file system
    // gave.
    std::sort(entries.begin(), entries.end());
    for (const auto& [name, isFolder] : entries) {
        if (accept(dir, name)) strings.push_back(fullPath ? dir + name : name);
        // A folder is recursed into even when accept rejected it.
        if (recurse && isFolder) ListDirFiltered(dir + name, strings, fullPath, accept, recurse);
    }
}

void ListCodeFileNames(std::string_view folder, std::vector<std::string>& strings)
{
    std::vector<std::string> files;
    // The mask ignores case, so both x.cod and X.COD match; results are sorted by full path and
    // cut to the name without its extension.
    ListFiles(folder, files, "*.COD", true, false, false);
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) strings.push_back(stdfs::path(file).stem().string());
}

std::string UniqueSubfolderName(std::string_view folder, std::string_view prefix)
{
    std::string name(folder);
    // Starts with folder itself; while that exists, tries folder + prefix + 1, then + 2, and so
    // on: "/t/a" taken with prefix "_" gives "/t/a_1" if free.
    for (long long n = 1; fs::FolderExists(name); ++n)
        name = std::string(folder) + std::string(prefix) + std::to_string(n);
    return name;
}

std::string MakeUniqueFolderName(std::string_view folder, std::string_view base)
{
    std::string stem(folder);
    if (stem.empty() || (stem.back() != '/' && stem.back() != '\\')) stem += '/';
    stem += base;
    // Numbering starts at 1 and the bare base is never returned: folder "/t" and base "job" give
    // "/t/job1" first.
    for (long long n = 1;; ++n) {
        std::string name = stem + std::to_string(n);
        if (!fs::FolderExists(name)) return name;
    }
}

void FindFilesByExt(std::string_view dir, std::vector<std::string>& list,
                    const std::vector<std::string>& exts, bool recurse)
{
    std::string folder = LocalPath(dir);
    std::error_code ec;
    for (stdfs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string full = Child(folder, it->path().filename().string());
        std::error_code typeEc;
        if (it->is_directory(typeEc)) {
            if (recurse) FindFilesByExt(full, list, exts, recurse);
            continue;
        }
        // extension() includes the dot, so exts must hold dotted upper-case texts such as ".TXT";
        // a file without an extension gives "" and is taken only when exts is empty.
        std::string ext = enc::AsciiUpper(it->path().extension().string());
        if (exts.empty() || std::find(exts.begin(), exts.end(), ext) != exts.end()) list.push_back(full);
    }
}

void FindFiles(std::string_view dir, std::vector<std::string>& list, std::string_view extText, bool recurse)
{
    std::vector<std::string> exts;
    // extText is split at "\", e.g. ".txt\.cod" gives ".TXT" and ".COD"; empty parts are skipped,
    // so a text of only separators means every file.
    for (std::string& ext : SplitStr(extText, "\\"))
        if (!ext.empty()) exts.push_back(enc::AsciiUpper(ext));
    FindFilesByExt(dir, list, exts, recurse);
}

bool MatchFileMask(std::string_view name, std::string_view mask)
{
    // Both sides are upper-cased, so matching ignores ASCII case.
    return MatchWildcard(enc::AsciiUpper(mask), enc::AsciiUpper(name));
}

bool HasFileExt(std::string_view fileName, std::string_view ext)
{
    std::string name = stdfs::path(fs::ToSlashes(fileName)).filename().string();
    std::size_t dot = name.find_last_of('.');
    // Only the last dot of the last part counts; a name without a dot compares an empty text with
    // ext.
    return enc::SameText(dot == std::string::npos ? std::string_view{} : std::string_view(name).substr(dot),
                         ext);
}

bool SameDir(std::string_view dirA, std::string_view dirB)
{
    auto norm = [](std::string_view d) {
        std::string s = fs::ToSlashes(d);
        if (s.empty() || s.back() != '/') s += '/';
        return s;
    };
    // Both get "/" separators and one trailing "/" before enc::SameText compares them, so "a\b"
    // and "A/B/" can match.
    return enc::SameText(norm(dirA), norm(dirB));
}

bool ForceDirs(std::string_view dir)
{
    // An empty name raises, while a failure inside fs::CreateFolders becomes false.
    if (dir.empty()) throw Exception(fs::kUnableToCreateDirectory);
    try {
        fs::CreateFolders(dir);
        return true;
    } catch (const Exception&) {
        return false;
    }
}

bool IsDirectory(std::string_view path) { return fs::FolderExists(path); }

namespace {

bool CopyTree(std::string_view srcDir, std::string_view dstDir, int overwrite)
{
    // The destination is created first; if that fails nothing is copied.
    if (!ForceDirs(dstDir)) return false;
    std::string src = LocalPath(srcDir);
    std::string dst = LocalPath(dstDir);
    bool complete = true;
    std::error_code ec;
    for (stdfs::directory_iterator it(src, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        // Resolving finds an existing entry whatever its case; a result ending in "/" is an
        // existing folder.
        std::string target = fs::Resolve(dst + "/", name);
        std::error_code typeEc;
        if (it->is_directory(typeEc)) {
            // complete is combined after the call, so a subfolder is still copied after an earlier
            // failure.
            complete = CopyTree(Child(src, name), target, overwrite) && complete;
        } else if (target.back() == '/') {
            complete = false;  // a folder of that name is in the way
        } else {
            std::error_code existsEc;
            // With overwrite other than 1, an existing file is left as it is and still counts as
            // copied.
            if (overwrite != 1 && stdfs::exists(target, existsEc)) continue;
            complete = CopyFileReplacing(Child(src, name), target) && complete;
        }
    }
    // An error while walking also marks the copy incomplete.
    return complete && !ec;
}

}  // namespace

void CopyDirTree(std::string_view srcDir, std::string_view dstDir, int overwrite)
{
    CopyTree(srcDir, dstDir, overwrite);
}

void ShellCopyFiles(std::string_view src, std::string_view dst, bool move)
{
    std::vector<std::string> sources = Targets(src);
    if (sources.empty()) return;
    std::string folder, name;
    SplitLast(src, folder, name);
    // With a wildcard, every match goes into dst under its own name.
    bool many = HasWildcard(name);
    std::string target = LocalPath(dst);
    std::error_code ec;
    for (const std::string& from : sources) {
        std::string to = target;
        // A single file sent to an existing folder also lands inside it under its own name;
        // otherwise dst is the new name itself.
        if (many || (!stdfs::is_directory(from, ec) && stdfs::is_directory(target, ec)))
            to = LocalPath(fs::Resolve(target + "/", stdfs::path(from).filename().string()));
        // A move first tries a rename when nothing is at the target; if the rename fails, for
        // example across file systems, it falls back to copy and delete.
        if (move && !stdfs::exists(to, ec)) {
            stdfs::path parent = stdfs::path(to).parent_path();
            if (!parent.empty()) stdfs::create_directories(parent, ec);
            std::error_code renameEc;
            stdfs::rename(from, to, renameEc);
            if (!renameEc) continue;
        }
        // A move gives up its source only once the copy is complete.
        if (CopyInto(from, to) && move) {
            std::error_code removeEc;
            stdfs::remove_all(from, removeEc);
        }
    }
}

bool DeletePath(std::string_view path)
{
    std::vector<std::string> targets = Targets(path);
    // ok is false when nothing matched or any removal failed; every match is still tried.
    bool ok = !targets.empty();
    for (const std::string& p : targets) {
        std::error_code ec;
        stdfs::remove_all(p, ec);
        if (ec) ok = false;
    }
    return ok;
}

void ShellDelete(std::string_view path) { DeletePath(path); }

void DeleteDirTree(std::string_view dir) { DeletePath(dir); }

std::string BackupFile(std::string_view fileName, std::string_view backupName)
{
    if (!fs::FileExists(fileName)) return {};
    std::string from = LocalPath(fileName);
    // The default backup appends "~.bak" to the full name: "/d/a.txt" gives "/d/a.txt~.bak".
    std::string to = backupName.empty() ? from + "~.bak" : LocalPath(backupName);
    std::error_code ec;
    // The old backup is removed first because copy_file without options fails on an existing
    // target; the name is returned whether or not the copy succeeded.
    stdfs::remove(to, ec);
    stdfs::copy_file(from, to, ec);
    return to;
}

TPrivateTempFolder::TPrivateTempFolder()
{
    std::string pattern = GetTempDir() + "qs.XXXXXX";
    // mkdtemp replaces the six X and creates the folder with owner-only access.
    if (!::mkdtemp(pattern.data())) throw Exception(std::string(texts::kCannotCreateFolder) + GetTempDir());
    // m_path ends with "/", the same form as GetTempDir.
    m_path = pattern + "/";
}

TPrivateTempFolder::~TPrivateTempFolder()
{
    std::error_code ec;
    // Errors are ignored so the destructor never throws.
    stdfs::remove_all(m_path, ec);
}

}  // namespace qs::lib
