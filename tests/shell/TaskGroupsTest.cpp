/*
 * Tests how registered tasks are gathered into named groups, how group names are checked on
 * rename, and how moves are written back to the registry and survive a reload. Group names compare
 * without regard to case, and a group takes the spelling of the first task met that names it.
 */
#include "shell/TaskGroups.h"

#include "platform/base/App.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace qs::shell {
namespace {

// Three registered tasks: two in group "b", one without a group.
class TaskGroupsTest : public ::testing::Test {
protected:
    TaskGroupsTest() : config("XDG_CONFIG_HOME", dir.Str() + "config")
    {
        // Each registration lands at entry 0, so entry 0 ends as 三 and entry 2 as 一. These two
        // then get b and B, which loading must merge into one group.
        registry.RegisterTask("{G1}", "{V1}", "", "一", "/t/1.QVF/TASK.PRJ");
        registry.RegisterTask("{G2}", "{V2}", "", "二", "/t/2.QVF/TASK.PRJ");
        registry.RegisterTask("{G3}", "{V3}", "", "三", "/t/3.QVF/TASK.PRJ");
        registry.GetEntryPtr(0)->Group = "b";
        registry.GetEntryPtr(2)->Group = "B";
        groups.LoadFromRegistry(registry);
    }
    std::vector<std::string> Layout()
    {
        std::vector<std::string> out;
        for (const TTaskGroup& g : groups.Groups()) {
            std::string line = g.Name + ":";
            for (const api::TTaskEntry& t : g.Tasks) line += t.Caption;
            out.push_back(line);
        }
        return out;
    }

    test::TempDir dir;
    test::ScopedEnv config;
    App app;
    api::TRpTaskRegMgr registry;
    TTaskGroups groups;
};

TEST_F(TaskGroupsTest, GroupsComeFromTheRegistrySortedAndIgnoringCase)
{
    // The ungrouped task forms a group with an empty name, which sorts before b.
    EXPECT_EQ(Layout(), (std::vector<std::string>{":二", "b:三一"}));  // named as first met
}

TEST_F(TaskGroupsTest, NewGroupsRenamesAndRemovals)
{
    // New groups take the base name, then a numeric suffix from 1 on each clash.
    EXPECT_EQ(groups.AddNewGroup().Name, "新建任务组");
    EXPECT_EQ(groups.AddNewGroup().Name, "新建任务组1");
    TTaskGroup& b = *groups.FindGroup("b");
    struct Case {
        const char* name;
        const char* refusal;
    };
    const Case cases[] = {
        {"  ", "任务组名称不能为空!"},
        {"a,b", "任务组名称不能包含以下字符:\r\n*?,;<>/\\!"},
        {"甲。乙", "任务组名称不能包含以下字符:\r\n*?,;<>/\\!"},
        {"新建任务组", "\"新建任务组\"已存在!"},
        {"b", ""},  // its own name, in another case
        {"财务", ""},
    };
    // CheckRename returns the refusal text, or an empty string when the name may be used.
    // Full-width punctuation such as 。 is refused too, and the group's own name in another case is
    // accepted.
    for (const Case& c : cases) EXPECT_EQ(groups.CheckRename(b, c.name), c.refusal) << c.name;
    EXPECT_FALSE(groups.RemoveGroup("B"));  // it holds tasks
    EXPECT_TRUE(groups.RemoveGroup("新建任务组"));
    EXPECT_EQ(groups.FindGroup("新建任务组"), nullptr);
}

TEST_F(TaskGroupsTest, MovedTasksKeepTheirGroupInTheRegistry)
{
    api::TTaskEntry two;
    registry.GetEntry(1, two);
    groups.MoveTask(two, "b");  // joins the existing group whatever the case
    groups.AddNewGroup();       // empty: not kept
    // The group is stored on each task entry, so a group without tasks does not survive a reload.
    groups.SaveToRegistry(registry);
    api::TRpTaskRegMgr reread;
    reread.Reload();
    TTaskGroups again;
    again.LoadFromRegistry(reread);
    // After the reload only group b is left, holding all three tasks.
    ASSERT_EQ(again.Groups().size(), 1u);
    EXPECT_EQ(again.Groups()[0].Tasks.size(), 3u);
}

}  // namespace
}  // namespace qs::shell
