/*
 * Builds the task groups from the registry's entries and writes group membership back.
 * LoadFromRegistry clears m_groups and files each entry under the group named by its Group text,
 * creating the group the first time that name is met, then sorts the groups by name. AddNewGroup,
 * MoveTask, RemoveGroup and the CheckRename check work only on m_groups. SaveToRegistry copies
 * each listed task's group name back into its registry entry and writes the registry. Every name
 * lookup goes through FindGroup, which matches names without regard to case.
 */
#include "shell/TaskGroups.h"

#include <algorithm>

#include "lib/RtlText.h"
#include "platform/encoding/Gbk.h"

namespace qs::shell {

void TTaskGroups::LoadFromRegistry(const api::TRpTaskRegMgr& registry)
{
    // Reloading starts from nothing, so a group emptied since the last load is gone; entries keep
    // registry order inside their group.
    m_groups.clear();
    for (int i = 0; i < registry.GetCount(); ++i) {
        api::TTaskEntry entry;
        registry.GetEntry(i, entry);
        FindOrAddGroup(entry.Group).Tasks.push_back(entry);
    }
    // A stable sort keeps groups that compare equal in the order they were first met.
    std::stable_sort(m_groups.begin(), m_groups.end(), [](const TTaskGroup& a, const TTaskGroup& b) {
        return enc::CompareText(a.Name, b.Name) < 0;
    });
}

void TTaskGroups::SaveToRegistry(api::TRpTaskRegMgr& registry) const
{
    for (const TTaskGroup& group : m_groups) {
        for (const api::TTaskEntry& task : group.Tasks) {
            // Entries are found again by Guid and MainVersion; when GetEntryPtr gives null for the
            // resulting index, that task is skipped.
            const int index = registry.IndexOfTask(task.Guid, task.MainVersion);
            if (api::TTaskEntry* entry = registry.GetEntryPtr(index)) entry->Group = group.Name;
        }
    }
    // Written once after every entry is updated, even when no group changed.
    registry.SaveToRegistry();
}

TTaskGroup* TTaskGroups::FindGroup(std::string_view name)
{
    for (TTaskGroup& group : m_groups)
        if (enc::SameText(group.Name, name)) return &group;
    return nullptr;
}

TTaskGroup& TTaskGroups::FindOrAddGroup(std::string_view name)
{
    if (TTaskGroup* group = FindGroup(name)) return *group;
    // push_back may reallocate, so pointers or references from earlier FindGroup or FindOrAddGroup
    // calls are invalid afterwards.
    m_groups.push_back(TTaskGroup{std::string(name), {}});
    return m_groups.back();
}

TTaskGroup& TTaskGroups::AddNewGroup()
{
    std::string name = "新建任务组";
    // Example: with 新建任务组 and 新建任务组1 present, the base name is taken, n=1 gives a taken name, n=2
    // gives 新建任务组2, which is added.
    for (int n = 1; FindGroup(name); ++n) name = "新建任务组" + std::to_string(n);
    m_groups.push_back(TTaskGroup{name, {}});
    return m_groups.back();
}

std::string TTaskGroups::CheckRename(const TTaskGroup& group, std::string_view name)
{
    const std::string trimmed = lib::Trim(name);
    if (trimmed.empty()) return "任务组名称不能为空!";
    // Full-width 。；， are refused as well as the ASCII set.
    for (const char* bad : {"*", ",", "?", "/", ";", "<", ">", "。", "\\", "；", "，", "!"})
        if (trimmed.find(bad) != std::string::npos) return "任务组名称不能包含以下字符:\r\n*?,;<>/\\!";
    const TTaskGroup* other = FindGroup(trimmed);
    // Finding the group itself is no clash, so changing only the letter case of a group's own name
    // passes.
    if (other && other != &group) return "\"" + trimmed + "\"已存在!";
    return {};
}

void TTaskGroups::MoveTask(const api::TTaskEntry& task, std::string_view group)
{
    for (TTaskGroup& g : m_groups) {
        auto& tasks = g.Tasks;
        // The task is removed from every group, matched by Guid, MainVersion and FileName, so
        // duplicate listings go too; moving it into its current group puts it last.
        tasks.erase(std::remove_if(tasks.begin(), tasks.end(),
                                   [&](const api::TTaskEntry& t) {
                                       return t.Guid == task.Guid && t.MainVersion == task.MainVersion &&
                                              t.FileName == task.FileName;
                                   }),
                    tasks.end());
    }
    FindOrAddGroup(group).Tasks.push_back(task);
}

bool TTaskGroups::RemoveGroup(std::string_view name)
{
    const auto it = std::find_if(m_groups.begin(), m_groups.end(),
                                 [&](const TTaskGroup& g) { return enc::SameText(g.Name, name); });
    // An unknown name counts as removed.
    if (it == m_groups.end()) return true;
    if (!it->Tasks.empty()) return false;
    m_groups.erase(it);
    return true;
}

}  // namespace qs::shell
