// The resource trees ("资源管理"): under the tasks root, groups hold one node per task and year; under the
// documents root, groups (which may hold groups) hold one node per file. Kept beside the program in
// "DataManager1.Dat"; the older flat "DataManager.Dat" is converted once. No Qt here.
//
// "DataManager1.Dat" (no header, 32-bit little-endian integers, texts as GBK bytes and one zero byte):
//   tasks root, documents root: each a group list
//   group list: the number of groups, then each group
//   group: its sub-groups as a group list, its name, the number of its nodes, then each node
//   node: its name, then its path
// "DataManager.Dat": per root the number of groups, then each group: name, node count, nodes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qs::shell {

struct TResNode {
    std::string Name;  // tasks: a year; documents: a description
    std::string Path;  // tasks: a task folder; documents: a file
};

struct TResGroup {
    std::string Name;
    TResGroup* Parent = nullptr;  // nullptr for a root
    std::vector<std::unique_ptr<TResGroup>> Groups;
    std::vector<TResNode> Nodes;

    TResGroup& AddGroup(const std::string& name);
    void Clear();
    // Whether group is this one or lies below it.
    bool Contains(const TResGroup& group) const;
};

enum TResRootKind : int { kTasksRoot = 0, kDocumentsRoot = 1 };

class TDataManager {
public:
    TDataManager();
    TResGroup& Root(int kind) { return kind == kTasksRoot ? m_tasks : m_documents; }
    const TResGroup& Root(int kind) const { return kind == kTasksRoot ? m_tasks : m_documents; }

    // Appends the groups of the file to the roots. Counts and lengths are checked against the file; a
    // damaged file raises qs::Exception and leaves the roots as they were.
    void LoadFromFile(const std::string& fileName);
    // Written under a staging name and renamed over the file when complete.
    void SaveToFile(const std::string& fileName) const;
    // The older file: each old group becomes a group of the same name with the same nodes.
    void LoadLegacyFile(const std::string& fileName);

    // Start-up in the program folder: the older file converted when the new one is missing, then the new
    // file loaded when it exists. Unreadable files leave the tree empty.
    void LoadFromFolder(const std::string& folder);
    void SaveToFolder(const std::string& folder) const;

private:
    TResGroup m_tasks;
    TResGroup m_documents;
};

inline constexpr const char* kResourceFile = "DataManager1.Dat";
inline constexpr const char* kLegacyResourceFile = "DataManager.Dat";

// The name of a new group among siblings: the base word ("任务" in the tasks root, "组" in documents)
// followed by one more than the highest number that follows it in a sibling's name, or the base word alone.
std::string NewGroupName(const TResGroup& parent, int rootKind);

// A task node's task file: the path without a trailing separator, then "TASK.PRJ" for a ".QVF" folder,
// else "TASK.TSK".
std::string TaskNodeFile(const std::string& path);

// The period tree below a task node: first-level items by month, quarter or half-year, second-level items
// for half-months, ten-day spans, weeks, days and five-day spans. A first-level item without children
// carries "yyyymm--", a second-level item its own period. Raises "报表期的年份不同" for a period that does not begin with the year.
struct TPeriodItem {
    std::string Caption;
    std::string Period;  // empty: no period object
    std::vector<TPeriodItem> Children;
};
std::vector<TPeriodItem> BuildPeriodNodes(const std::string& year, const std::vector<std::string>& periods,
                                          int periodType);

// The task's report-period type read from its definition; nullopt when the task cannot be read.
std::optional<int> TaskPeriodType(const std::string& taskFile);
// The periods of the task's information table in the main dataset that begin with year, each once, in the
// order of its main index. Raises when the task cannot be read.
std::vector<std::string> TaskYearPeriods(const std::string& taskFile, const std::string& year);

// The period text of an opened node padded with "-" to 8 characters.
std::string PadPeriod(const std::string& period);

// "没有找到\"" + caption + "\"的数据!".
std::string NoPeriodDataText(const std::string& caption);

// The node dialog's checks: first page an empty task, second page an empty description or file. Empty
// when the values pass.
std::string CheckTaskNode(const std::string& taskFolder);
std::string CheckDocumentNode(const std::string& description, const std::string& file);

}  // namespace qs::shell
