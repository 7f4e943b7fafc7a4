/*
 * Builds the numbered menu items of the task submenus from the task registry: ActiveTaskItems
 * groups them through TTaskGroups, while OtherTaskItems lists them flat.
 */
#include "shell/TaskMenus.h"

#include "lib/NumberText.h"
#include "share/api/folder/TaskRegMgr.h"
#include "shell/TaskGroups.h"

#include <algorithm>

namespace qs::shell {

std::string NumberedTaskCaption(int number, const std::string& caption)
{
    // ColToLetters turns the number into letters, and the leading & marks the first letter as the
    // item's access key.
    return "&" + lib::ColToLetters(number) + "、" + caption;
}

std::vector<TTaskMenuItem> ActiveTaskItems(const api::TRpTaskRegMgr& registry)
{
    std::vector<TTaskMenuItem> items;
    TTaskGroups groups;
    groups.LoadFromRegistry(registry);
    const auto listed = [&](const std::string& file) {
        return std::any_of(items.begin(), items.end(),
                           [&](const TTaskMenuItem& i) { return i.FileName == file; });
    };
    int number = 0;
    api::TTaskEntry first;
    // The first entry goes on top only when it has a group. It is bold only when there is more
    // than one group, and listed then keeps its file out of the grouped items.
    if (registry.GetEntry(0, first) && !first.Group.empty())
        items.push_back(
            {NumberedTaskCaption(number++, first.Caption), first.FileName, "", groups.Groups().size() > 1});
    for (const TTaskGroup& group : groups.Groups())
        for (const api::TTaskEntry& task : group.Tasks)
            if (!listed(task.FileName))
                items.push_back({NumberedTaskCaption(number++, task.Caption), task.FileName, group.Name, false});
    return items;
}

std::vector<TTaskMenuItem> OtherTaskItems(const api::TRpTaskRegMgr& registry, const std::string& openFile)
{
    std::vector<TTaskMenuItem> items;
    for (int index = 0; index < registry.GetCount(); ++index) {
        api::TTaskEntry entry;
        if (registry.GetEntry(index, entry) && entry.FileName != openFile)
            items.push_back({NumberedTaskCaption(index, entry.Caption), entry.FileName, "", false});
    }
    return items;
}

}  // namespace qs::shell
