/*
 * Walks a folder tree for task folders, task packages or data packages, and keeps the list of
 * searched folders in the registry. SearchFolder reads folders depth first from an explicit stack,
 * asks Examine whether each entry is an item of the wanted kind, and reports items and progress
 * through the caller's hooks. The history is one string: PushSearchPath orders it,
 * JoinSearchHistory and SplitSearchHistory escape and unescape the separator, and
 * ReadSearchHistory and WriteSearchHistory move it to and from the registry, swallowing errors.
 */
#include "shell/TaskSearch.h"

#include "packages/FilePrefix.h"
#include "platform/encoding/Gbk.h"
#include "platform/registry/Registry.h"
#include "share/api/folder/TaskRegMgr.h"
#include "share/api/task/Task.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace qs::shell {

namespace {

namespace stdfs = std::filesystem;

constexpr const char* kHistoryKey = "\\Software\\Morvane\\Quillstack\\";
constexpr const char* kHistoryValue = "search";

// Upper-cased so extension checks ignore letter case.
std::string UpperExtension(const stdfs::path& path) { return enc::AsciiUpper(path.extension().string()); }

// The folder's "task.prj" in any letter case; empty when there is none.
std::string FindTaskFile(const stdfs::path& folder)
{
    std::error_code error;
    // Listing stops at the first error, so an unreadable folder yields no task file.
    for (stdfs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (enc::AsciiUpper(it->path().filename().string()) == "TASK.PRJ" && it->is_regular_file(error))
            return it->path().string();
    return {};
}

// The parent with a trailing "/", as TFoundItem.Folder expects.
std::string ParentOf(const stdfs::path& path) { return path.parent_path().string() + "/"; }

// The item an entry stands for, when it is one of kind.
bool Examine(const stdfs::directory_entry& entry, bool isFolder, TSearchKind kind, TFoundItem& item)
{
    const std::string ext = UpperExtension(entry.path());
    // Reset so nothing from an earlier entry carries over.
    item = TFoundItem();
    item.Caption = entry.path().stem().string();
    item.Folder = ParentOf(entry.path());
    item.File = entry.path().string();
    switch (kind) {
    case TSearchKind::Tasks: {
        // A task is a folder ending in .QVF that holds a task.prj file.
        if (!isFolder || ext != ".QVF") return false;
        item.File = FindTaskFile(entry.path());
        if (item.File.empty()) return false;
        // Active when the task registry lists this task file.
        item.Active = api::GetRpTaskRegMgr().IndexOfFileName(item.File) >= 0;
        try {
            api::TTask task;
            task.LoadTaskFileOnly(item.File);
            item.Title = task.Caption;
        } catch (const std::exception&) {
            // a damaged task file is still a task folder; it shows without its title
        }
        return true;
    }
    // A task package needs only the .QZW extension; the file is not opened.
    case TSearchKind::TaskPackages: return !isFolder && ext == ".QZW";
    case TSearchKind::DataPackages: {
        if (isFolder || ext != ".QYD") return false;
        packages::TDataPackageHeader header;
        // SearchFolder catches the exception and leaves the entry out.
        packages::ReadDataPackageHeader(item.File, header);  // a file that is no data package raises
        item.UnitName = header.UserName;
        item.UnitCode = header.UserId;
        item.PackageCaption = header.Caption;
        return true;
    }
    }
    return false;
}

}  // namespace

int SearchFolder(const std::string& folder, bool subfolders, TSearchKind kind, const TSearchHooks& hooks)
{
    int count = 0;
    bool stopped = false;
    // An explicit stack replaces recursion; the start folder is its only element at first.
    std::vector<stdfs::path> pending{stdfs::path(folder)};
    while (!pending.empty() && !stopped) {
        const stdfs::path current = pending.back();
        pending.pop_back();
        // Visiting is asked before a folder is listed, and false ends the whole search at once.
        if (hooks.Visiting && !hooks.Visiting(current.string())) break;
        std::vector<stdfs::path> below;
        std::error_code error;
        // A folder that cannot be opened, or fails partway, contributes only what was listed
        // before the error.
        for (stdfs::directory_iterator it(current, error), end; !error && it != end; it.increment(error)) {
            std::error_code statError;
            // A link is examined as what it points to, but a link to a folder is never entered or listed.
            const bool link = it->is_symlink(statError);
            const bool isFolder = it->is_directory(statError);
            if (!(link && isFolder)) {
                try {
                    TFoundItem item;
                    if (Examine(*it, isFolder, kind, item)) {
                        ++count;
                        if (hooks.Found) hooks.Found(item);
                    }
                } catch (const std::exception&) {
                    // an entry that cannot be examined is left out
                }
                // Subfolders are collected whether or not they are items, so .QVF folders are
                // searched inside too.
                if (isFolder && subfolders) below.push_back(it->path());
            }
            // KeepGoing is asked after every entry, including skipped links to folders.
            if (hooks.KeepGoing && !hooks.KeepGoing()) {
                stopped = true;
                break;
            }
        }
        // Depth first, in the order the folder listed its subfolders.
        pending.insert(pending.end(), below.rbegin(), below.rend());
    }
    return count;
}

bool FoundTaskBefore(const TFoundItem& a, const TFoundItem& b)
{
    // Active tasks (state 0) come before inactive ones (1); within a state, captions compare as
    // bytes.
    if (a.State() != b.State()) return a.State() < b.State();
    return a.Caption < b.Caption;
}

std::string SearchCountText(int count, TSearchKind kind)
{
    static constexpr const char* kNames[] = {"任务", "任务包", "数据包"};
    // kind indexes the name table by its enum value, 0 to 2.
    return "共搜索到" + std::to_string(count) + "个" + kNames[static_cast<int>(kind)] + "！";
}

void PushSearchPath(std::vector<std::string>& history, const std::string& folder)
{
    std::error_code error;
    // An empty or non-existing folder is ignored, and a failing check counts as non-existing.
    if (folder.empty() || !stdfs::is_directory(folder, error)) return;
    // Matching is by exact string, so one folder written two ways is kept twice.
    history.erase(std::remove(history.begin(), history.end(), folder), history.end());
    // Cut to 29 so the insert leaves at most 30; with 30 entries the last, oldest one drops.
    if (history.size() >= kMaxSearchPaths) history.resize(kMaxSearchPaths - 1);
    history.insert(history.begin(), folder);
}

std::string JoinSearchHistory(const std::vector<std::string>& history)
{
    std::string out;
    for (const std::string& path : history) {
        if (!out.empty()) out += '/';
        for (const char ch : path) {
            // "%" is escaped as well, so a literal "%2F" inside a path survives the round trip.
            if (ch == '%')
                out += "%25";
            else if (ch == '/')
                out += "%2F";
            else
                out += ch;
        }
    }
    return out;
}

std::vector<std::string> SplitSearchHistory(const std::string& value)
{
    std::vector<std::string> list;
    std::string path;
    const auto flush = [&] {
        // Empty pieces from doubled separators or an empty value are dropped, and pieces beyond 30
        // are ignored.
        if (!path.empty() && list.size() < kMaxSearchPaths) list.push_back(path);
        path.clear();
    };
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '/') {
            flush();
        } else if (value.compare(i, 3, "%2F") == 0) {
            path += '/';
            i += 2;
        } else if (value.compare(i, 3, "%25") == 0) {
            path += '%';
            i += 2;
        } else {
            path += value[i];
        }
    }
    flush();
    return list;
}

std::vector<std::string> ReadSearchHistory()
{
    try {
        reg::TRegistry registry(reg::Root::LocalMachine);
        // A missing key or value gives an empty history; reading never creates the key.
        if (!registry.OpenKey(kHistoryKey, false) || !registry.ValueExists(kHistoryValue)) return {};
        return SplitSearchHistory(registry.ReadString(kHistoryValue));
    } catch (const std::exception&) {
        return {};  // an unreadable history starts empty
    }
}

void WriteSearchHistory(const std::vector<std::string>& history)
{
    try {
        reg::TRegistry registry(reg::Root::LocalMachine);
        // true lets OpenKey create the key when it is missing.
        if (registry.OpenKey(kHistoryKey, true))
            registry.WriteString(kHistoryValue, JoinSearchHistory(history));
    } catch (const std::exception&) {
        // the registry cannot be written: the history stays as it was
    }
}

}  // namespace qs::shell
