// The folders and files that the kit's file view and folder combo box show, read from the Linux file
// system: a folder's items (folders first, then files, each group by name), their size and date texts,
// the incremental search of the list, and the places of the folder combo box (the desktop, the
// computer's root and mounted volumes, the home folder, the desktop's folders) with the chain down to
// the current folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qs::winkit {

struct TShellItem {
    std::string DisplayName;
    std::string Path;  // absolute
    bool Folder = false;
    std::uint64_t Bytes = 0;
    std::string ModDate;  // "yyyy-mm-dd hh:nn" local time; "" when unknown
};

// The items of an existing folder, or nothing when it cannot be read. Hidden items (names beginning
// with ".") only with showHidden.
std::optional<std::vector<TShellItem>> ListFolder(const std::string& folder, bool showHidden = false);

// "%dKB" of the size in units of 1000 bytes, at least 1; "" for a folder.
std::string SizeText(const TShellItem& item);

// The first item from start on (then from the top up to start when wrap) whose name begins with text,
// ignoring case; -1 when none does.
int FindItem(const std::vector<TShellItem>& items, const std::string& text, int start, bool wrap);

struct TDriveItem {
    int Indent = 0;
    bool Inserted = false;  // added on the way to the current folder
    std::string Path;       // without a trailing "/" except the root
    std::string DisplayName;
};

// The fixed entries: the desktop (0), the computer (1) with its mounted volumes (2), the home folder
// (1), then the desktop's folders (1).
std::vector<TDriveItem> BaseDriveItems(const std::string& desktop, const std::string& home,
                                       const std::vector<std::string>& volumes);
// The mount points of removable and extra volumes listed in a mounts table ("/proc/mounts" lines).
std::vector<std::string> VolumesOf(const std::string& mountsText);

// Selects folder in items: an entry with that path, or the folder inserted with its missing ancestors
// after the nearest listed ancestor (each one level deeper). The index of its entry, -1 when no listed
// entry is an ancestor.
int SelectFolderEntry(std::vector<TDriveItem>& items, const std::string& folder);

// The path without a trailing "/" (the root stays "/").
std::string NormalFolder(std::string path);

}  // namespace qs::winkit
