/*
 * Keeps the in-memory list of registered tasks in step with one registry key that holds a subkey
 * per task. GetRpTaskRegMgr makes the single manager and calls Reload, which reads the subkeys in
 * numeric order of their suffix and drops later entries of a file already listed. RegisterTask,
 * DeleteEntry and CheckVersionConflict change only the list, so SaveToRegistry must follow them to
 * make a change last; it rewrites the whole key as Task1..TaskN in list order. UnregisterTask
 * edits the registry directly.
 */
#include "share/api/folder/TaskRegMgr.h"

#include "lib/ProgramConst.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "platform/registry/Registry.h"
#include "share/api/Texts.h"

#include <algorithm>

namespace qs::api {

namespace {

constexpr std::string_view kTaskPrefix = "Task";

std::string TaskListPath() { return "\\" + std::string(lib::TaskListKey); }

// Subkeys sort by what follows their first "Task", right-aligned in 8 places, so that Task2 comes
// before Task10.
std::string SortKey(const std::string& name)
{
    // Worked example: "Task2" leaves "2", padded to seven spaces and "2", while "Task10" gives six
    // spaces and "10"; a space sorts below every digit. A name without "Task" is padded whole, and
    // a suffix of 8 or more characters compares unpadded.
    std::size_t at = name.find(kTaskPrefix);
    std::string rest = at == std::string::npos ? name : name.substr(at + kTaskPrefix.size());
    if (rest.size() < 8) rest.insert(0, 8 - rest.size(), ' ');
    return rest;
}

std::string ReadValue(const reg::TRegistry& r, std::string_view name)
{
    // A value whose type is not string reads as an empty string rather than raising.
    return r.GetDataType(name) == reg::DataType::String ? r.ReadString(name) : std::string();
}

// The folder of a file name, with its trailing separator.
std::string FolderOf(std::string_view fileName)
{
    std::size_t cut = fileName.find_last_of("/\\");
    return cut == std::string_view::npos ? std::string() : std::string(fileName.substr(0, cut + 1));
}

bool SameVersion(const TTaskEntry& e, std::string_view guid, std::string_view mainVersion)
{
    return e.Guid == guid && e.MainVersion == mainVersion;
}

}  // namespace

void TRpTaskRegMgr::Reload()
{
    m_entries.clear();
    LoadFromRegistry();
    RemoveDuplicateFiles();
}

void TRpTaskRegMgr::LoadFromRegistry()
{
    m_entries.clear();
    try {
        reg::TRegistry r(reg::Root::LocalMachine);
        if (!r.OpenKey(TaskListPath(), true)) return;
        std::vector<std::string> names = r.GetKeyNames();
        // stable_sort keeps the registry's enumeration order among names whose keys compare equal.
        std::stable_sort(names.begin(), names.end(),
                         [](const std::string& a, const std::string& b) { return SortKey(a) < SortKey(b); });
        for (const std::string& name : names) {
            // Each subkey is opened by its absolute path on the same object, since all names were
            // read beforehand; a subkey that cannot be opened is skipped.
            if (!r.OpenKey(TaskListPath() + "\\" + name, false)) continue;
            auto entry = std::make_unique<TTaskEntry>();
            entry->FileName = ReadValue(r, "FileName");
            // The first entry of a file name, compared ignoring case, wins; later subkeys naming
            // the same file are not added.
            if (IndexOfFileName(entry->FileName) >= 0) continue;
            entry->Caption = ReadValue(r, "Caption");
            entry->Guid = ReadValue(r, "Guid");
            entry->MainVersion = ReadValue(r, "MainVersion");
            entry->SecondVersion = ReadValue(r, "SecondVersion");
            entry->Group = ReadValue(r, "Group");
            m_entries.push_back(std::move(entry));
        }
    } catch (const Exception&) {
        // An unreadable registry lists what was read so far.
    }
}

void TRpTaskRegMgr::RemoveDuplicateFiles()
{
    bool removed = false;
    // Walks from the end down to index 1, so erasing position i never shifts an index still to be
    // visited; index 0 is always the first of its file.
    for (int i = GetCount() - 1; i > 0; --i) {
        int first = IndexOfFileName(m_entries[static_cast<std::size_t>(i)]->FileName);
        if (first >= 0 && first < i) {
            m_entries.erase(m_entries.begin() + i);
            removed = true;
        }
    }
    // The registry is rewritten only when an entry was erased.
    if (removed) SaveToRegistry();
}

bool TRpTaskRegMgr::GetEntry(int index, TTaskEntry& entry) const
{
    if (index < 0 || index >= GetCount()) return false;
    entry = *m_entries[static_cast<std::size_t>(index)];
    return true;
}

TTaskEntry* TRpTaskRegMgr::GetEntryPtr(int index)
{
    if (index < 0 || index >= GetCount()) return nullptr;
    return m_entries[static_cast<std::size_t>(index)].get();
}

int TRpTaskRegMgr::IndexOfFileName(std::string_view fileName) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (enc::SameText(m_entries[static_cast<std::size_t>(i)]->FileName, fileName)) return i;
    return -1;
}

int TRpTaskRegMgr::IndexOfTask(std::string_view guid, std::string_view mainVersion) const
{
    for (int i = 0; i < GetCount(); ++i) {
        const TTaskEntry& e = *m_entries[static_cast<std::size_t>(i)];
        if (mainVersion.empty()) {
            // An empty mainVersion matches on Guid alone, but only for an entry whose upper-cased
            // file name ends with lib::TaskFileName.
            if (e.Guid == guid && enc::AsciiUpper(e.FileName).ends_with(lib::TaskFileName)) return i;
        } else if (SameVersion(e, guid, mainVersion)) {
            return i;
        }
    }
    return -1;
}

bool TRpTaskRegMgr::FindTask(std::string_view guid, std::string_view mainVersion, TTaskEntry* entry) const
{
    for (const auto& e : m_entries) {
        // Unlike IndexOfTask, an empty mainVersion here matches only entries whose MainVersion is
        // also empty.
        if (!SameVersion(*e, guid, mainVersion)) continue;
        if (entry) *entry = *e;
        return true;
    }
    return false;
}

int TRpTaskRegMgr::IndexOfEntry(const TTaskEntry& entry) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (SameVersion(*m_entries[static_cast<std::size_t>(i)], entry.Guid, entry.MainVersion)) return i;
    return -1;
}

void TRpTaskRegMgr::GetCaptions(std::vector<std::string>& strings) const
{
    for (const auto& e : m_entries) strings.push_back(e->Caption);
}

void TRpTaskRegMgr::CheckVersionConflict(std::string_view guid, std::string_view mainVersion,
                                         std::string_view fileName)
{
    int i = IndexOfTask(guid, mainVersion);
    if (i < 0) return;
    const TTaskEntry& e = *m_entries[static_cast<std::size_t>(i)];
    // An entry whose file is gone, or which names the same file ignoring case, is no conflict; it
    // is erased so the caller can register afresh.
    if (fs::FileExists(e.FileName) && !enc::SameText(e.FileName, fileName))
        throw Exception(std::string(texts::kTaskVersionExists) + FolderOf(e.FileName));
    m_entries.erase(m_entries.begin() + i);
}

void TRpTaskRegMgr::RegisterTask(std::string_view guid, std::string_view mainVersion,
                                 std::string_view secondVersion, std::string_view caption,
                                 std::string_view fileName)
{
    std::string group;
    // An existing entry for this file is dropped first, and only its Group passes to the new
    // entry.
    int same = IndexOfFileName(fileName);
    if (same >= 0) {
        group = m_entries[static_cast<std::size_t>(same)]->Group;
        m_entries.erase(m_entries.begin() + same);
    }
    // Runs after that removal, so the file's own old entry cannot count as a conflict; when it
    // raises, nothing is inserted.
    CheckVersionConflict(guid, mainVersion, fileName);
    auto entry =
        std::make_unique<TTaskEntry>(TTaskEntry{std::string(caption), std::string(fileName), std::string(guid),
                                                std::string(mainVersion), std::string(secondVersion), group});
    // Inserted at the front, so the next SaveToRegistry writes it as Task1.
    m_entries.insert(m_entries.begin(), std::move(entry));
}

void TRpTaskRegMgr::UnregisterTask(const TTaskEntry& entry)
{
    try {
        reg::TRegistry r(reg::Root::LocalMachine);
        if (!r.OpenKey(TaskListPath(), true)) return;
        for (const std::string& name : r.GetKeyNames()) {
            std::string path = TaskListPath() + "\\" + name;
            // A separate object per subkey leaves r open on the list key while its names are
            // walked.
            reg::TRegistry sub(reg::Root::LocalMachine);
            if (!sub.OpenKey(path, false)) continue;
            if (ReadValue(sub, "Guid") != entry.Guid || ReadValue(sub, "MainVersion") != entry.MainVersion)
                continue;
            // The subkey is closed before it is deleted by its full path, and only the first match
            // is deleted.
            sub.CloseKey();
            sub.DeleteKey(path);
            break;
        }
    } catch (const Exception&) {
        // After a registry error the in-memory list is left unchanged as well.
        return;
    }
    int i = IndexOfEntry(entry);
    if (i >= 0) m_entries.erase(m_entries.begin() + i);
}

void TRpTaskRegMgr::DeleteEntry(int index)
{
    if (index >= 0 && index < GetCount()) m_entries.erase(m_entries.begin() + index);
}

void TRpTaskRegMgr::SaveToRegistry()
{
    try {
        // One change of the registry: a failure half-way leaves the old list whole.
        reg::Transaction transaction;
        reg::TRegistry r(reg::Root::LocalMachine);
        // With its subkeys: numbers above the new count must not come back at the next load.
        r.DeleteKey(TaskListPath(), true);
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            const TTaskEntry& e = *m_entries[i];
            // Numbers come from list position plus one; an entry whose subkey cannot be opened is
            // skipped and its number stays unused.
            if (!r.OpenKey(TaskListPath() + "\\" + std::string(kTaskPrefix) + std::to_string(i + 1), true))
                continue;
            r.WriteString("Caption", e.Caption);
            r.WriteString("FileName", e.FileName);
            r.WriteString("Guid", e.Guid);
            r.WriteString("MainVersion", e.MainVersion);
            r.WriteString("SecondVersion", e.SecondVersion);
            r.WriteString("Group", e.Group);
        }
        transaction.Commit();
    } catch (const Exception&) {
        // Passed over: the registry keeps what could be written.
    }
}

TRpTaskRegMgr& GetRpTaskRegMgr()
{
    App& app = App::Instance();
    // Later calls return the installed manager without reloading; only the first call reads the
    // registry.
    if (TRpTaskRegMgr* mgr = app.Find<TRpTaskRegMgr>()) return *mgr;
    TRpTaskRegMgr& mgr = app.Install(std::make_unique<TRpTaskRegMgr>());
    mgr.Reload();
    return mgr;
}

}  // namespace qs::api
