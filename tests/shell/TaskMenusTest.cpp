/*
 * Tests how the task menus number and arrange registered tasks. Captions get an accelerator letter
 * from A to Z, then two letters. The active list draws the most recent task apart, first and bold,
 * when tasks carry groups.
 */
#include "shell/TaskMenus.h"

#include "platform/base/App.h"
#include "share/api/folder/TaskRegMgr.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace qs::shell {
namespace {

class TaskMenusTest : public ::testing::Test {
protected:
    TaskMenusTest() : config("XDG_CONFIG_HOME", dir.Str() + "config") {}
    // Registers tasks so that the first of the list ends first in the registry.
    void Register(const std::vector<std::pair<std::string, std::string>>& tasks)
    {
        // Walks the list backwards because each registration lands at entry 0; this is also why
        // Group is set on entry 0 right after registering.
        for (auto it = tasks.rbegin(); it != tasks.rend(); ++it) {
            const std::string& caption = it->first;
            registry.RegisterTask("{" + caption + "}", "{V}", "", caption, "/t/" + caption + ".QVF/TASK.PRJ");
            registry.GetEntryPtr(0)->Group = it->second;
        }
    }
    static std::vector<std::string> Lines(const std::vector<TTaskMenuItem>& items)
    {
        std::vector<std::string> out;
        for (const TTaskMenuItem& i : items)
            out.push_back(i.Group + "/" + i.Caption + (i.Bold ? " bold" : ""));
        return out;
    }

    test::TempDir dir;
    test::ScopedEnv config;
    App app;
    api::TRpTaskRegMgr registry;
};

TEST_F(TaskMenusTest, NumbersRunFromAToZThenTwoLetters)
{
    EXPECT_EQ(NumberedTaskCaption(0, "甲"), "&A、甲");
    EXPECT_EQ(NumberedTaskCaption(25, "甲"), "&Z、甲");
    // Index 26 runs past Z and continues as AA, then AB.
    EXPECT_EQ(NumberedTaskCaption(26, "甲"), "&AA、甲");
    EXPECT_EQ(NumberedTaskCaption(27, "甲"), "&AB、甲");
}

TEST_F(TaskMenusTest, TheMostRecentTaskComesFirstWhenItHasAGroupAndEachFileOnce)
{
    Register({{"c", "g2"}, {"a", ""}, {"b", "g1"}, {"d", "g2"}});
    // Entry 0, task c, is pulled to an ungrouped bold line at the top, and the others follow by
    // group. The letters follow the menu order, so d in g2 gets D.
    EXPECT_EQ(Lines(ActiveTaskItems(registry)),
              (std::vector<std::string>{"/&A、c bold", "/&B、a", "g1/&C、b", "g2/&D、d"}));
}

TEST_F(TaskMenusTest, WithoutAGroupTheFirstTaskStaysInItsPlace)
{
    Register({{"a", ""}, {"b", "g1"}});
    EXPECT_EQ(Lines(ActiveTaskItems(registry)), (std::vector<std::string>{"/&A、a", "g1/&B、b"}));
    // One group only: the first task is not drawn apart.
    api::TRpTaskRegMgr one;
    one.RegisterTask("{x}", "{V}", "", "x", "/t/x.QVF/TASK.PRJ");
    one.GetEntryPtr(0)->Group = "g";
    EXPECT_EQ(Lines(ActiveTaskItems(one)), (std::vector<std::string>{"/&A、x"}));
}

TEST_F(TaskMenusTest, OtherTasksKeepTheirRegistryNumbers)
{
    Register({{"a", ""}, {"b", ""}, {"c", ""}});
    // The task whose file is given is left out, but the others keep their registry letters, so c
    // stays C.
    EXPECT_EQ(Lines(OtherTaskItems(registry, "/t/b.QVF/TASK.PRJ")),
              (std::vector<std::string>{"/&A、a", "/&C、c"}));
}

}  // namespace
}  // namespace qs::shell
