// The run-time submenus of related-task scripts: "结转到..." and "从关系任务中拷贝数据".
#include "shell/ui/MainWindow.h"
#include "shell/ui/MainWindowTaskCopy.h"

#include "platform/base/App.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/folder/TaskRegMgr.h"
#include "share/api/task/Task.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "units/scripts/TaskScripts.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace qs::shell::ui {
namespace {

class MainWindowTaskCopy : public test::QtAppTest {
protected:
    MainWindowTaskCopy() : config("XDG_CONFIG_HOME", dir.Str() + "config"), home("QUILLSTACK_HOME", dir.Str())
    {
        sample::MakeShowcaseTask(dir.Str() + "Showcase.QVF");
        std::filesystem::create_directories(dir.Str() + "Other.QVF");
        std::ofstream(dir.Str() + "Other.QVF/TASK.PRJ") << "x";
        api::GetRpTaskRegMgr().RegisterTask("{OTHER}", "{OTHER-MAJOR}", "1", "Other",
                                            dir.Str() + "Other.QVF/TASK.PRJ");
        test::InstallScriptedUi();
    }

    // A script between the other task and a task that is not registered, stored in the open task's folder.
    void Store(const std::string& kind, const std::string& name, bool otherRegistered)
    {
        const std::string other = otherRegistered ? "{OTHER-MAJOR}" : "{GONE}";
        const std::string line = "guid={OTHER};majorVersion=" + other + ";caption=Other;path=x\r\n";
        const std::string self = "guid={SELF};majorVersion={SELF-MAJOR};caption=Self;path=x\r\n";
        const std::string header = kind == "dest" ? self + line : line + self;
        const std::string folder =
            std::filesystem::path(form.Task()->GetTaskPath()).string() + "/_Resource/" + kind + "/";
        std::filesystem::create_directories(folder);
        std::ofstream(folder + name, std::ios::binary) << "<script>\r\n<header>\r\n"
                                                       << header << "</header>\r\n</script>\r\n";
    }

    static std::vector<std::string> Items(const QMenu& menu)
    {
        std::vector<std::string> items;
        for (const QAction* a : menu.actions())
            items.push_back(a->text().toStdString() + (a->isEnabled() ? "" : " (off)"));
        return items;
    }

    test::TempDir dir;
    test::ScopedEnv config;
    test::ScopedEnv home;
    App app;
    TMainForm form{"Q"};
};

TEST_F(MainWindowTaskCopy, SendMenuListsTargetsAndEndsAtAnUnreadableScript)
{
    QMenu menu;
    FillSendDataToMenu(form, menu);
    EXPECT_FALSE(menu.isEnabled()) << "no task open";
    form.OpenTask(dir.Str() + "Showcase.QVF");
    FillSendDataToMenu(form, menu);
    EXPECT_FALSE(menu.isEnabled()) << "no scripts";
    Store("dest", "a.script", true);
    Store("dest", "b.script", false);
    std::ofstream(std::filesystem::path(form.Task()->GetTaskPath()).string() + "/_Resource/dest/c.script")
        << "bad";
    Store("dest", "d.script", true);
    FillSendDataToMenu(form, menu);
    EXPECT_TRUE(menu.isEnabled());
    EXPECT_EQ(Items(menu), (std::vector<std::string>{"目的任务\"Other\"", "目的任务\"Other\" (off)"}));
}

TEST_F(MainWindowTaskCopy, ImportMenuOffersExistingSourcesAndDisablesUnreadableScripts)
{
    form.OpenTask(dir.Str() + "Showcase.QVF");
    Store("source", "a.script", true);
    Store("source", "b.script", false);
    const std::string bad =
        std::filesystem::path(form.Task()->GetTaskPath()).string() + "/_Resource/source/c.script";
    std::ofstream(bad) << "bad";
    QMenu menu;
    FillCopyFromTasksMenu(form, menu);
    const auto items = Items(menu);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0], "从“Other”导入数据");
    EXPECT_EQ(items[1], "从“Other”导入数据 (off)");
    EXPECT_NE(items[2].find("c.script"), std::string::npos);
    EXPECT_NE(items[2].find("(off)"), std::string::npos);
}

}  // namespace
}  // namespace qs::shell::ui
