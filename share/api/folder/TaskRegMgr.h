// The task registry: the tasks known to this installation, one entry per task file, kept in memory by
// the one TRpTaskRegMgr and mirrored under HKEY_LOCAL_MACHINE "SOFTWARE\Morvane\Quillstack\TaskLists",
// one subkey per entry named "Task" and its position from 1 (the most recently registered is Task1).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qs::api {

struct TTaskEntry {
    std::string Caption;
    std::string FileName;  // full path of the task file, as a rule the folder's "TASK.PRJ"
    std::string Guid;
    std::string MainVersion;
    std::string SecondVersion;
    std::string Group;  // the task group the shell shows it in; empty for none
};

class TRpTaskRegMgr {
public:
    TRpTaskRegMgr() = default;
    TRpTaskRegMgr(const TRpTaskRegMgr&) = delete;
    TRpTaskRegMgr& operator=(const TRpTaskRegMgr&) = delete;

    // Empties the list, loads it from the registry and drops entries of a file listed before.
    void Reload();

    int GetCount() const { return static_cast<int>(m_entries.size()); }
    // Copies entry index; false (and entry untouched) when index is not within 0..Count-1.
    bool GetEntry(int index, TTaskEntry& entry) const;
    // The entry itself, for changing Group in place; nullptr when index is out of range.
    TTaskEntry* GetEntryPtr(int index);

    // The first entry of that task file (ignoring case); -1 when none.
    int IndexOfFileName(std::string_view fileName) const;
    // With an empty mainVersion the first entry of guid whose file is a "TASK.PRJ"; otherwise the first
    // with both equal. Exact comparisons; -1 when none.
    int IndexOfTask(std::string_view guid, std::string_view mainVersion) const;
    // The first entry with both equal; copied to *entry when given.
    bool FindTask(std::string_view guid, std::string_view mainVersion, TTaskEntry* entry = nullptr) const;
    int IndexOfEntry(const TTaskEntry& entry) const;
    // Appends every caption in list order.
    void GetCaptions(std::vector<std::string>& strings) const;

    // Raises "已经存在该版本任务:" + the folder of the other file when that task version is registered for
    // another task file that still exists; otherwise drops the entry of that version (when there is one).
    void CheckVersionConflict(std::string_view guid, std::string_view mainVersion, std::string_view fileName);
    // Puts the task first, keeping the group of an entry of the same file. The caller then saves.
    void RegisterTask(std::string_view guid, std::string_view mainVersion, std::string_view secondVersion,
                      std::string_view caption, std::string_view fileName);
    // Deletes the first subkey of that Guid and MainVersion from the registry and its entry from the list.
    void UnregisterTask(const TTaskEntry& entry);
    // Removes entry index (nothing when out of range). The caller then saves.
    void DeleteEntry(int index);

    // Rewrites the registry key from the list: Task1..TaskN, nothing else left under it.
    void SaveToRegistry();

private:
    void LoadFromRegistry();
    void RemoveDuplicateFiles();

    std::vector<std::unique_ptr<TTaskEntry>> m_entries;
};

// The program's task registry, made and loaded on first use; owned by the App object.
TRpTaskRegMgr& GetRpTaskRegMgr();

}  // namespace qs::api
