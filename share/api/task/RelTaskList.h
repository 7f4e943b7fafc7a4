// Related tasks: the other tasks whose data a task's formulas read, each known by its Guid and
// MajorVersion, the alias the formulas use for it and a caption. The list belongs to the task and travels
// in the binary task stream and in the task's undo snapshot.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qs::lib {
class TStream;
}

namespace qs::api {

struct TRelTaskinfo {
    std::string Guid;
    std::string Alias;
    std::string Caption;
    std::string MajorVersion;
};

class TRelTaskList {
public:
    TRelTaskList() = default;
    TRelTaskList(const TRelTaskList&) = delete;
    TRelTaskList& operator=(const TRelTaskList&) = delete;

    TRelTaskinfo* Add(std::string_view guid, std::string_view alias, std::string_view caption,
                      std::string_view majorVersion);
    // Clear, then a copy of every entry of source in its order.
    void Assign(const TRelTaskList& source);
    void Clear() { m_entries.clear(); }
    int Count() const { return static_cast<int>(m_entries.size()); }
    // index must be within 0..Count-1 (std::out_of_range otherwise).
    void Delete(int index);
    TRelTaskinfo GetEntry(int index) const { return *m_entries.at(static_cast<std::size_t>(index)); }
    TRelTaskinfo* GetEntryPtr(int index) { return m_entries.at(static_cast<std::size_t>(index)).get(); }

    // Both equal, exactly; -1 when none.
    int IndexOfTask(std::string_view guid, std::string_view majorVersion) const;
    // The alias without regard to case; -1 when none.
    int IndexOfAlias(std::string_view alias) const;
    TRelTaskinfo* FindAlias(std::string_view alias);

    // The count (32-bit little-endian), then per entry the NUL-terminated Guid, Alias and
    // Caption + TAB + MajorVersion.
    void SaveToStream(lib::TStream& stream) const;
    // Appends the entries read (the list is not cleared). A count that is negative or larger than the rest
    // of the stream can hold raises the stream read error, with nothing appended.
    void LoadFromStream(lib::TStream& stream);

private:
    std::vector<std::unique_ptr<TRelTaskinfo>> m_entries;
};

// The related-task dialog refuses more entries once the list holds this many.
inline constexpr int kMaxRelTasks = 10;

// Why the dialog must refuse entry (an empty field, an alias or a task version that another entry of the
// list has; the entry at ignoreIndex is the one being edited, -1 for a new one); empty when it is fine.
std::string RelTaskEntryError(const TRelTaskList& list, const TRelTaskinfo& entry, int ignoreIndex);

// The task file of a related task: the alias is looked up in the list, then the task in the task
// registry by its Guid (its registered "TASK.PRJ"). Empty when either is missing.
std::string FindRelatedTaskFile(const TRelTaskList& list, std::string_view alias);

}  // namespace qs::api
