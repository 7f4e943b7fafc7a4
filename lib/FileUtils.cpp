/*
 * Reads, writes and describes files for the program on Linux, taking names that may be in Windows
 * form. Many routines first turn the caller's name into a Linux path through LocalPath, which
 * resolves it with fs::Resolve and drops a trailing slash, then call POSIX or std::filesystem.
 * Writes go either straight through TFileStream (SaveStrToFile, WriteFileText) or through a staged
 * temporary file and a rename (WriteFileAtomic). File times become day counts since 1899-12-30
 * through LocalDateTime, and byte counts become short MB or GB texts in SizeText. Depending on the
 * routine, failures either raise Exception with a text from Texts.h plus the name, or come back as
 * 0 or empty.
 */
#include "lib/FileUtils.h"

#include "lib/ProgramConst.h"
#include "lib/Stream.h"
#include "lib/Texts.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>

namespace qs::lib {

namespace stdfs = std::filesystem;

namespace {

// Closes a descriptor when it goes.
struct Fd {
    // -1 means no descriptor is owned; code that closes the descriptor itself sets it back to -1
    // so the destructor does not close it a second time.
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0) ::close(fd);
    }
};

// Loops because write may accept only part of the buffer: each pass drops the bytes already
// written, and a call interrupted by a signal (EINTR) is retried. Any other error returns false,
// possibly after part of s was written.
bool WriteAll(int fd, std::string_view s)
{
    while (!s.empty()) {
        ssize_t n = ::write(fd, s.data(), s.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        s.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Joins text and name with nothing between them, so any separator must already end text.
[[noreturn]] void Raise(const char* text, const std::string& fileName)
{
    throw Exception(std::string(text) + fileName);
}

bool IsSep(char c) { return c == '/' || c == '\\'; }

// Seconds since 1970 in UTC to a local date-time value.
double LocalDateTime(std::time_t t, long nanoseconds)
{
    std::tm local{};
    // A time that localtime_r cannot convert gives 0, the same value the callers return for an
    // unreadable file.
    if (!localtime_r(&t, &local)) return 0;
    // tm_gmtoff is the offset of local time from UTC at t, so adding it makes the count read as
    // local wall-clock time; the nanoseconds add the fraction of a second.
    double seconds = static_cast<double>(t) + static_cast<double>(local.tm_gmtoff) + nanoseconds / 1e9;
    // Example: t = 86400 (one day after the epoch) with a zero offset gives 86400 / 86400 + 25569
    // = 25570.
    return seconds / 86400.0 + 25569.0;  // 1970-01-01 is day 25569 after 1899-12-30
}

constexpr std::string_view kBadFileNameChars = "/\\:*?\"<>|";

}  // namespace

std::string LocalPath(std::string_view name)
{
    std::string path = fs::Resolve(name);
    // A lone "/" stays as it is; a longer path loses one trailing slash, so "/data/x/" becomes
    // "/data/x".
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::optional<std::string> TryLoadFile(std::string_view fileName)
{
    std::string path = LocalPath(fileName);
    struct stat st {};
    // Only a missing file or a missing folder on the way counts as absent; any other stat failure,
    // such as a permission error, goes on to ReadFileToString rather than giving nullopt.
    if (::stat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) return std::nullopt;
    return ReadFileToString(path);
}

std::string LoadFileToStr(std::string_view fileName)
{
    try {
        // Both a missing file and an Exception from the read end as an empty string, so the caller
        // cannot tell them from an empty file.
        return TryLoadFile(fileName).value_or(std::string());
    } catch (const Exception&) {
        return {};
    }
}

void SaveStrToFile(std::string_view s, std::string_view fileName)
{
    std::string path = LocalPath(fileName);
    std::unique_ptr<TFileStream> file;
    try {
        file = std::make_unique<TFileStream>(path, TFileStream::Mode::Create);
    } catch (const EFOpenError&) {
        Raise(texts::kCanNotCreateFile, std::string(fileName));
    }
    file->WriteBuffer(s);
    file->Close();
}

void WriteFileText(std::string_view s, std::string_view fileName)
{
    std::error_code ec;
    // The error code keeps remove quiet: a file that is absent or cannot be removed still goes on
    // to SaveStrToFile, which then reports any failure to create.
    stdfs::remove(LocalPath(fileName), ec);
    SaveStrToFile(s, fileName);
}

void WriteFileAtomic(std::string_view fileName, std::string_view s, FileAccess access)
{
    std::string path = LocalPath(fileName);
    // The staged file sits next to the target so the rename stays on one file system; mkstemp
    // replaces the six X in tmp itself with a unique suffix.
    std::string tmp = path + ".XXXXXX";
    Fd f{::mkstemp(tmp.data())};
    if (f.fd < 0) Raise(texts::kCanNotCreateFile, std::string(fileName));
    // mkstemp makes the file private; otherwise keep the permissions of the file being replaced.
    struct stat st {};
    mode_t mode = S_IRUSR | S_IWUSR;
    // With Keep, all permission bits of the target are copied, setuid, setgid and sticky included;
    // a target stat cannot see gets 0644. OwnerOnly leaves 0600.
    if (access == FileAccess::Keep) mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    // The chain stops at the first failure: a failed fchmod skips the write, a failed write skips
    // fsync. fsync before rename makes the bytes reach the disk before the name points at them.
    bool ok = ::fchmod(f.fd, mode) == 0 && WriteAll(f.fd, s) && ::fsync(f.fd) == 0;
    // close runs even after an earlier failure, and its own failure also fails the write; the
    // field is cleared so Fd does not close it again.
    ok = ::close(f.fd) == 0 && ok;
    f.fd = -1;
    // On any failure the staged file is unlinked and the target stays as it was; this message
    // carries the resolved path, unlike the create failure above.
    if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        Raise(texts::kCanNotWriteFile, path);
    }
}

bool IsValidFileName(std::string_view name)
{
    return !name.empty() && name.find_first_of(kBadFileNameChars) == std::string_view::npos;
}

std::string CleanFileName(std::string_view name)
{
    std::string clean;
    for (char c : name)
        if (kBadFileNameChars.find(c) == std::string_view::npos) clean.push_back(c);
    return clean;
}

bool IsFullPath(std::string_view path)
{
    // ":\" or "\\" anywhere in the text counts, not just at its start.
    return path.find(":\\") != std::string_view::npos || path.find("\\\\") != std::string_view::npos ||
           (!path.empty() && path.front() == '/');
}

std::string FileTitleUpper(std::string_view fileName)
{
    const std::size_t slash = fileName.find_last_of("\\/");
    std::string_view title = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
    // Exactly four characters go whatever they are: "abc.txt" gives "ABC", "readme" gives "RE",
    // and a title shorter than four gives an empty string.
    title = title.size() >= 4 ? title.substr(0, title.size() - 4) : std::string_view();
    return enc::AsciiUpper(title);
}

std::string TaskFilePath(std::string_view folder) { return fs::Resolve(folder, TaskFileName); }

std::string ExpandRelativePath(std::string_view baseDir, std::string_view path)
{
    // A Linux full path is still looked up whatever its case; Windows forms have nothing to find here.
    if (!path.empty() && path.front() == '/') return fs::Resolve(path);
    if (IsFullPath(path)) return std::string(path);
    // The base gets "/" separators while path may still use either, which is why IsSep checks both
    // below.
    std::string base = baseDir.empty() ? GetCurrentDirWithSlash() : fs::ToSlashes(baseDir);
    if (base.size() > 1 && base.back() == '/') base.pop_back();
    // Each leading ".." step trims one part off base. Example: base "/a/b" and path "../../c": the
    // first step gives "/a", the second reaches the root "/", and "c" is resolved under "/".
    while (path.size() >= 3 && path[0] == '.' && path[1] == '.' && IsSep(path[2])) {
        path.remove_prefix(3);
        std::size_t cut = base.find_last_of('/');
        if (cut == std::string::npos) continue;  // a bare relative base cannot step further
        base.resize(cut == 0 ? 1 : cut);         // the root stays the root
    }
    if (!path.empty() && IsSep(path.front())) path.remove_prefix(1);
    // base gets its trailing slash back so base and path join as folder and name.
    if (base.empty() || base.back() != '/') base += '/';
    return fs::Resolve(base, path);
}

std::string GetCurrentDirWithSlash()
{
    std::error_code ec;
    // On failure the error code gives an empty path, which becomes "/".
    std::string dir = stdfs::current_path(ec).string();
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

std::string GetTempDir()
{
    const char* env = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset, so dir is never empty and back() always has a character to
    // read.
    std::string dir = env && *env ? env : "/tmp";
    if (dir.back() != '/') dir += '/';
    return dir;
}

std::string NewTempFileName(std::string_view ext)
{
    std::string dir = fs::CreateFolders(GetTempDir());
    // mkstemp only picks a random name: its file is closed and removed at once, and since the
    // extension is added afterwards, the name with ext is checked again with lstat.
    std::string probe = dir + "XXXXXX";
    int fd = ::mkstemp(probe.data());
    if (fd >= 0) {
        ::close(fd);
        ::unlink(probe.c_str());
        std::string name = probe + std::string(ext);
        struct stat st {};
        // A failing lstat is taken as a free name; lstat does not follow links, so a dangling
        // symlink counts as taken.
        if (::lstat(name.c_str(), &st) != 0) return name;
    }
    // When the random name is taken or mkstemp fails, numbered names are tried in order, e.g.
    // "/tmp/1.txt", "/tmp/2.txt" for ext ".txt", up to 20000.
    for (int n = 1; n <= 20000; ++n) {
        std::string name = dir + std::to_string(n) + std::string(ext);
        struct stat st {};
        if (::lstat(name.c_str(), &st) != 0) return name;
    }
    std::string text = texts::kTooManyTempFiles;
    // The message holds one "%s", replaced by the folder.
    text.replace(text.find("%s"), 2, dir);
    throw Exception(text);
}

void SetFileAttrLetters(std::string_view path, std::string_view letters)
{
    std::string p = LocalPath(path);
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return;
    // Any R or r makes the file read-only; other letters such as H or S change nothing.
    bool readOnly = letters.find_first_of("Rr") != std::string_view::npos;
    mode_t mode = st.st_mode & 07777;
    // Read-only clears the write bits of owner, group and others; otherwise only the owner's write
    // bit is set. Example: 0664 with "R" gives 0444; 0444 without it gives 0644.
    mode = readOnly ? (mode & ~static_cast<mode_t>(0222)) : (mode | S_IWUSR);
    ::chmod(p.c_str(), mode);
}

std::string GetFileAttrLetters(std::string_view path)
{
    std::string p = LocalPath(path);
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return {};
    std::string letters;
    std::string name = stdfs::path(p).filename().string();
    // A name beginning with a dot counts as hidden, except the entries "." and "..".
    if (!name.empty() && name.front() == '.' && name != "." && name != "..") letters += 'H';
    // Only the owner's write bit decides R; letters come in the order H then R.
    if ((st.st_mode & S_IWUSR) == 0) letters += 'R';
    return letters;
}

double GetFileModifiedTime(std::string_view fileName)
{
    struct stat st {};
    if (::stat(LocalPath(fileName).c_str(), &st) != 0) return 0;
    return LocalDateTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
}

double GetFileCreationTime(std::string_view fileName)
{
    struct statx stx {};
    // statx is asked for birth and modification time; stx_mask tells which the file system filled,
    // so a missing birth time falls back to the modification time.
    if (::statx(AT_FDCWD, LocalPath(fileName).c_str(), 0, STATX_BTIME | STATX_MTIME, &stx) != 0) return 0;
    const struct statx_timestamp& t = (stx.stx_mask & STATX_BTIME) ? stx.stx_btime : stx.stx_mtime;
    return LocalDateTime(static_cast<std::time_t>(t.tv_sec), static_cast<long>(t.tv_nsec));
}

std::uint64_t GetPathSize(std::string_view path)
{
    std::string p = LocalPath(path);
    std::error_code ec;
    // status follows symlinks; anything that is not a folder is sized with file_size, and an error
    // there gives 0.
    stdfs::file_status status = stdfs::status(p, ec);
    if (ec) return 0;
    if (!stdfs::is_directory(status)) {
        std::uintmax_t size = stdfs::file_size(p, ec);
        return ec ? 0 : size;
    }
    std::uint64_t total = 0;
    // skip_permission_denied passes over folders that cannot be opened; any other iteration error
    // ends the walk, keeping the total so far. Only regular files count, and a file whose size
    // cannot be read adds nothing.
    for (stdfs::recursive_directory_iterator it(p, stdfs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        std::error_code fileEc;
        if (it->is_regular_file(fileEc)) {
            std::uintmax_t size = it->file_size(fileEc);
            if (!fileEc) total += size;
        }
    }
    return total;
}

long double GetDiskFreeSpaceBytes(std::string_view root)
{
    struct statvfs vfs {};
    if (::statvfs(LocalPath(root).c_str(), &vfs) != 0) return 0;
    // f_bavail counts the blocks free to unprivileged users, in units of f_frsize.
    return static_cast<long double>(vfs.f_bavail) * static_cast<long double>(vfs.f_frsize);
}

std::string SizeText(long double bytes)
{
    // Below 1048576 bytes (1 MiB) the fixed text is returned; up to 1 GiB the value is in MiB,
    // beyond it in GiB, with two decimals. Example: 1572864 bytes gives 1.5 and "1.50MB".
    if (bytes < 1048576.0L) return texts::kLessThan1M;
    bool mega = bytes < 1073741824.0L;
    long double value = mega ? bytes / 1048576.0L : bytes / 1073741824.0L;
    // to_chars: the decimal point is "." whatever the user's locale.
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 2);
    if (ec != std::errc()) return {};
    return std::string(buf, end) + (mega ? "MB" : "GB");
}

}  // namespace qs::lib
