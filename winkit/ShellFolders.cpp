/*
 * Reads a folder's entries from the file system into sorted item lists, formats their sizes and
 * dates, searches them by name prefix, and builds the folder combo box's places. NormalFolder
 * gives every combo path one form, so that the exact-path match and the prefix test in
 * SelectFolderEntry compare like with like. BaseDriveItems lists its fixed places, then
 * SelectFolderEntry finds the current folder or splices in the chain of levels leading to it.
 */
#include "winkit/ShellFolders.h"

#include "platform/encoding/Gbk.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <system_error>

namespace qs::winkit {

namespace fsys = std::filesystem;

namespace {

// Gives "" for a time at or before the epoch, for a failed local conversion, and when strftime
// does not fit the 32-byte buffer and returns 0.
std::string DateText(const fsys::file_time_type& time)
{
    const auto system = std::chrono::file_clock::to_sys(time);
    const std::time_t t = std::chrono::system_clock::to_time_t(system);
    if (t <= 0) return {};
    std::tm local{};
    if (!::localtime_r(&t, &local)) return {};
    char text[32];
    return std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local) ? std::string(text) : std::string();
}

std::string Upper(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The match must end at a "/" boundary: "/home/a" is an ancestor of "/home/a/b" but not of
// "/home/ab". The root is an ancestor of every longer absolute path.
bool IsAncestor(const std::string& folder, const std::string& path)
{
    if (folder == "/") return path.size() > 1 && path[0] == '/';
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

}  // namespace

// "/a/b//" becomes "/a/b"; "///" stops at "/".
std::string NormalFolder(std::string path)
{
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::optional<std::vector<TShellItem>> ListFolder(const std::string& folder, bool showHidden)
{
    std::error_code ec;
    fsys::directory_iterator it(folder, ec);
    if (ec) return std::nullopt;
    std::vector<TShellItem> items;
    // An error while advancing ends the walk, but the items gathered so far are still returned.
    for (; it != fsys::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const fsys::directory_entry& entry = *it;
        TShellItem item;
        item.DisplayName = entry.path().filename().string();
        if (!showHidden && item.DisplayName.starts_with('.')) continue;
        item.Path = entry.path().string();
        // Per-entry errors only leave that item's size at 0 or its date at "", never dropping it.
        std::error_code e;
        item.Folder = entry.is_directory(e);
        if (!item.Folder) item.Bytes = entry.is_regular_file(e) ? entry.file_size(e) : 0;
        const auto time = entry.last_write_time(e);
        if (!e) item.ModDate = DateText(time);
        items.push_back(std::move(item));
    }
    // Folders sort before files; the sort is stable, so names that CompareText ranks equal keep
    // the directory's order.
    std::stable_sort(items.begin(), items.end(), [](const TShellItem& a, const TShellItem& b) {
        if (a.Folder != b.Folder) return a.Folder;
        return enc::CompareText(a.DisplayName, b.DisplayName) < 0;
    });
    return items;
}

std::string SizeText(const TShellItem& item)
{
    if (item.Folder) return {};
    // The size is in whole units of 1000 bytes, at least 1: 500 bytes gives "1KB", 2500 gives
    // "2KB".
    return std::to_string(std::max<std::uint64_t>(1, (item.Bytes & 0xFFFFFFFFu) / 1000)) + "KB";
}

int FindItem(const std::vector<TShellItem>& items, const std::string& text, int start, bool wrap)
{
    const int n = static_cast<int>(items.size());
    if (n == 0) return -1;
    start = std::clamp(start, 0, n - 1);
    const std::string wanted = Upper(text);
    // With wrap, k runs through n slots from start, taken modulo n: for n = 5 and start = 3 it
    // checks 3, 4, 0, 1, 2; without wrap only 3 and 4. An empty text matches at start.
    const int last = wrap ? start + n : n;
    for (int k = start; k < last; ++k) {
        const TShellItem& item = items[k % n];
        if (Upper(item.DisplayName).starts_with(wanted)) return k % n;
    }
    return -1;
}

std::vector<TDriveItem> BaseDriveItems(const std::string& desktop, const std::string& home,
                                       const std::vector<std::string>& volumes)
{
    const std::string desk = NormalFolder(desktop);
    std::vector<TDriveItem> items{{0, false, desk, fsys::path(desk).filename().string()},
                                  {1, false, "/", "/"}};
    for (const std::string& volume : volumes)
        items.push_back({2, false, NormalFolder(volume), fsys::path(NormalFolder(volume)).filename().string()});
    const std::string h = NormalFolder(home);
    items.push_back({1, false, h, fsys::path(h).filename().string()});
    // Hidden folders on the desktop are left out, and an unreadable desktop adds none.
    if (const auto folders = ListFolder(desk))
        for (const TShellItem& item : *folders)
            if (item.Folder) items.push_back({1, false, item.Path, item.DisplayName});
    return items;
}

std::vector<std::string> VolumesOf(const std::string& mountsText)
{
    std::vector<std::string> volumes;
    std::istringstream lines(mountsText);
    std::string device, point;
    std::string rest;
    // Only the first two fields of a line count; getline throws away the rest of it.
    while (lines >> device >> point) {
        std::getline(lines, rest);
        if (point.starts_with("/media/") || point.starts_with("/mnt/") || point.starts_with("/run/media/"))
            volumes.push_back(point);
    }
    return volumes;
}

int SelectFolderEntry(std::vector<TDriveItem>& items, const std::string& folderPath)
{
    const std::string folder = NormalFolder(folderPath);
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].Path == folder) return static_cast<int>(i);
    // The nearest listed ancestor (the longest path), then every missing level below it.
    int parent = -1;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (IsAncestor(items[i].Path, folder) &&
            (parent < 0 || items[i].Path.size() > items[static_cast<std::size_t>(parent)].Path.size()))
            parent = static_cast<int>(i);
    if (parent < 0) return -1;
    const std::string base = items[static_cast<std::size_t>(parent)].Path;
    // For base "/home/u" and folder "/home/u/a/b", rest is "a/b"; for the root base, only the
    // leading "/" is cut.
    std::string rest = folder.substr(base == "/" ? 1 : base.size() + 1);
    std::string path = base == "/" ? "" : base;
    int at = parent;
    int indent = items[static_cast<std::size_t>(parent)].Indent;
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string name = rest.substr(0, slash);
        rest = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
        path += "/" + name;
        // Each level goes right after the previous one, one indent deeper and flagged Inserted:
        // "/home/u/a" at indent 2, then "/home/u/a/b" at indent 3. The result is the index of the
        // deepest one.
        items.insert(items.begin() + at + 1, TDriveItem{++indent, true, path, name});
        ++at;
    }
    return at;
}

}  // namespace qs::winkit
