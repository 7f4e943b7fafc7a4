// Groups of the registered tasks: a task's group is the "Group" text of its registry entry, so a group
// lives only while a task belongs to it. Names compare without regard to case.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "share/api/folder/TaskRegMgr.h"

namespace qs::shell {

struct TTaskGroup {
    std::string Name;
    std::vector<api::TTaskEntry> Tasks;
};

class TTaskGroups {
public:
    // The groups of the registry's entries in registry order, sorted by name.
    void LoadFromRegistry(const api::TRpTaskRegMgr& registry);
    // Every entry gets its group's name; then the registry is written.
    void SaveToRegistry(api::TRpTaskRegMgr& registry) const;

    std::vector<TTaskGroup>& Groups() { return m_groups; }
    TTaskGroup* FindGroup(std::string_view name);
    TTaskGroup& FindOrAddGroup(std::string_view name);
    // "新建任务组", or the first of "新建任务组1", "新建任务组2", ... that does not exist; added.
    TTaskGroup& AddNewGroup();
    // The refusal of a new name for group (empty: accepted).
    std::string CheckRename(const TTaskGroup& group, std::string_view name);
    // The entry leaves its group and joins the group of that name (found or created).
    void MoveTask(const api::TTaskEntry& task, std::string_view group);
    // An empty group goes; a group holding tasks stays (false).
    bool RemoveGroup(std::string_view name);

private:
    std::vector<TTaskGroup> m_groups;
};

}  // namespace qs::shell
