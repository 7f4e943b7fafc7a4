/*
 * Turns Windows-style names into Linux paths. Resolve splits the name into parts and cancels ".."
 * against earlier parts or steps the base up. It then tries the exact spelling with one lstat, and
 * only when that fails does it walk part by part, swapping each missing part for a case-folded
 * entry of its folder until one has none. The Safe* functions check the name before calling
 * Resolve and throw with control bytes escaped. The existence checks and CreateFolders resolve
 * first and then ask the file system.
 */
#include "platform/fs/Path.h"

#include "platform/base/Error.h"
#include "platform/fs/Texts.h"

#include <dirent.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace qs::fs {

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameNameFolded(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    return true;
}

// The parts of a name, split at either separator, without empty and "." parts. ".." parts are kept.
std::vector<std::string_view> SplitParts(std::string_view name)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // The loop runs to i == size so that the last part is flushed without a trailing separator.
    // For example, "a\\.\b/" gives ["a", "b"].
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i < name.size() && !IsSeparator(name[i])) continue;
        std::string_view part = name.substr(start, i - start);
        if (!part.empty() && part != ".") parts.push_back(part);
        start = i + 1;
    }
    return parts;
}

// True when something (even a dangling link) of exactly that name is there.
bool Present(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

bool IsFolderPath(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The entry of `folder` whose name equals `part` ignoring ASCII case; the first in byte order when
// several do.
std::optional<std::string> FindEntryFolded(const std::string& folder, std::string_view part)
{
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.empty() ? "." : folder.c_str()), &::closedir);
    if (!dir) return std::nullopt;
    std::optional<std::string> best;
    while (const dirent* entry = ::readdir(dir.get())) {
        std::string_view entryName = entry->d_name;
        // The strict "<" keeps the earlier entry on a tie, so several case variants yield the
        // first in byte order.
        if (SameNameFolded(entryName, part) && (!best || entryName < *best)) best = std::string(entryName);
    }
    return best;
}

// `prefix` (empty or ending with "/") one folder up, by its text alone.
void StepUp(std::string& prefix)
{
    // The root stays the root. An empty prefix, "./" or a run of "../" grows by one "../", so ""
    // becomes "../" and "../" becomes "../../".
    if (prefix == "/") return;
    if (prefix.empty() || prefix.ends_with("../") || prefix == "./") {
        prefix = (prefix == "./" ? "" : prefix) + "../";
        return;
    }
    // The search starts before the trailing "/", so "/t/a/" loses "a/" and becomes "/t/", and "a/"
    // finds no slash and becomes "".
    std::size_t slash = prefix.find_last_of('/', prefix.size() - 2);
    prefix.erase(slash == std::string::npos ? 0 : slash + 1);
}

}  // namespace

std::string ToSlashes(std::string_view name)
{
    std::string out(name);
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

std::string Resolve(std::string_view base, std::string_view name)
{
    std::string prefix(base);
    if (!prefix.empty() && prefix.back() != '/') prefix += '/';

    std::vector<std::string_view> parts;
    // A ".." first removes the part before it and climbs above the base only when none is left.
    // For example, Resolve("/t/", "x\\..\\..\\y") gives "/y".
    for (std::string_view part : SplitParts(name)) {
        if (part != "..")
            parts.push_back(part);
        else if (!parts.empty())
            parts.pop_back();
        else
            StepUp(prefix);
    }
    const bool namesFolder = name.empty() || IsSeparator(name.back());

    // Most names are spelt as on disk: one look settles them.
    std::string exact = prefix;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) exact += '/';
        exact += parts[i];
    }
    std::string result;
    // A result with no prefix and no parts stands for the current folder, so "." is what gets
    // tested.
    bool found = Present(exact.empty() ? std::string(".") : exact);
    if (found) {
        result = std::move(exact);
    } else {
        result = prefix;
        found = true;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            if (i > 0) result += '/';
            std::string candidate = result + std::string(parts[i]);
            // An exactly spelt part is kept before any folder scan, so it wins over its case
            // variants. Once a part is missing, the remaining parts are appended as given without
            // lookups.
            if (found && !Present(candidate)) {
                std::optional<std::string> entry = FindEntryFolded(result, parts[i]);
                if (entry) {
                    candidate = result + *entry;
                } else {
                    found = false;  // nothing below a missing part can exist
                }
            }
            result = std::move(candidate);
        }
    }

    // An empty base with no parts left returns "./", so no result is ever empty.
    if (result.empty()) return "./";
    // A path that was not found cannot be stat'ed as a folder, so there only a trailing separator
    // in the name adds the "/".
    if (result.back() != '/' && (namesFolder || (found && IsFolderPath(result)))) result += '/';
    return result;
}

std::string Resolve(std::string_view path)
{
    if (!path.empty() && IsSeparator(path.front())) return Resolve("/", path);
    return Resolve("", path);
}

bool IsSafeName(std::string_view name)
{
    if (name.empty() || IsSeparator(name.front())) return false;
    if (name.find('\0') != std::string_view::npos) return false;
    // Any ASCII letter followed by ':' counts as a drive, with or without a separator after it:
    // "c:x" is refused too.
    const bool driveLetter = name.size() >= 2 && name[1] == ':' &&
                             ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
    if (driveLetter) return false;
    for (std::string_view part : SplitParts(name))
        if (part == "..") return false;
    return true;
}

namespace {

// The message that refuses the name, control bytes shown as "\xNN", so that a CR or a NUL cannot cut the text.
std::string UnsafeNameMessage(std::string_view name)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string shown(kUnsafeName);
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes below 0x20 and DEL appear as "\x" plus two upper-case hex digits. For example, a
        // CR is shown as "\x0D".
        if (byte >= 0x20 && byte != 0x7F) {
            shown += c;
        } else {
            shown += "\\x";
            shown += kDigits[byte >> 4];
            shown += kDigits[byte & 15];
        }
    }
    return shown;
}

}  // namespace

std::string SafeJoin(std::string_view base, std::string_view name)
{
    if (!IsSafeName(name)) throw Exception(UnsafeNameMessage(name));
    return Resolve(base, name);
}

bool IsSafeFileName(std::string_view name)
{
    // "." would resolve to the folder itself rather than an entry of it.
    if (name == "." || !IsSafeName(name)) return false;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (IsSeparator(c) || byte < 0x20 || byte == 0x7F) return false;
    }
    return true;
}

std::string SafeFileName(std::string_view name)
{
    if (!IsSafeFileName(name)) throw Exception(UnsafeNameMessage(name));
    return std::string(name);
}

std::string SafeJoinName(std::string_view folder, std::string_view name)
{
    // SafeFileName throws before Resolve runs, so a refused name never touches the disk.
    return Resolve(folder, SafeFileName(name));
}

bool Exists(std::string_view path) { return !path.empty() && Present(Resolve(path)); }

bool FileExists(std::string_view path)
{
    if (path.empty()) return false;
    std::string p = Resolve(path);
    struct stat st;
    // Resolve never returns an empty string, so back() is valid. A path resolved with a trailing
    // "/" is treated as a folder and answers false.
    return p.back() != '/' && ::stat(p.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool FolderExists(std::string_view path) { return !path.empty() && IsFolderPath(Resolve(path)); }

namespace {

std::string MakeFolders(std::string folder)
{
    // create_directories also succeeds without creating anything when the folders exist. The
    // IsFolderPath check afterwards catches a file standing at that name.
    if (folder.back() != '/') folder += '/';
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec || !IsFolderPath(folder)) throw Exception(std::string(kUnableToCreateDirectory) + ": " + folder);
    return folder;
}

}  // namespace

std::string CreateFolders(std::string_view path)
{
    // Without this check the empty path would resolve to "./" and succeed.
    if (path.empty()) throw Exception(kUnableToCreateDirectory);
    return MakeFolders(Resolve(path));
}

std::string CreateFolders(std::string_view base, std::string_view name)
{
    // Unlike the one-argument form, an empty base and name are not refused here; they resolve to
    // "./".
    return MakeFolders(Resolve(base, name));
}

}  // namespace qs::fs
