/*
 * Tests the task groups window, where top-level tree items are group names sorted with "" first
 * and the tasks sit under them as children. The fixture registers two tasks, puts only "二" in
 * group 财务, and saves the registry, so the form starts with two groups. Renaming an item renames
 * its group, moving asks for a group through a choice prompt, and accepting writes every entry
 * back.
 */
#include "shell/ui/TaskGroupsWindow.h"

#include "platform/base/App.h"
#include "share/api/folder/TaskRegMgr.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"

#include <QLabel>
#include <QTreeWidget>

namespace qs::shell::ui {
namespace {

class TaskGroupsWindow : public test::QtAppTest {
protected:
    TaskGroupsWindow() : config("XDG_CONFIG_HOME", dir.Str() + "config")
    {
        scripted = &test::InstallScriptedUi();
        api::TRpTaskRegMgr& registry = api::GetRpTaskRegMgr();
        registry.RegisterTask("{G1}", "{V1}", "", "一", "/t/1.QVF/TASK.PRJ");
        registry.RegisterTask("{G2}", "{V2}", "", "二", "/t/2.QVF/TASK.PRJ");
        registry.GetEntryPtr(0)->Group = "财务";
        registry.SaveToRegistry();
    }

    test::TempDir dir;
    test::ScopedEnv config;
    App app;
    test::ScriptedUi* scripted = nullptr;
};

TEST_F(TaskGroupsWindow, RenameRefusalsAndMovingATask)
{
    TTaskGroupsForm form;
    QTreeWidget& tree = *form.Tree();
    ASSERT_EQ(tree.topLevelItemCount(), 2);  // "" and "财务", sorted
    QTreeWidgetItem* finance = tree.topLevelItem(1);
    EXPECT_EQ(finance->text(0), QStringLiteral("财务"));
    tree.setCurrentItem(finance);
    EXPECT_EQ(form.InfoLabel()->text(), QStringLiteral("分组:财务"));

    // A name containing a forbidden character is put back to the old name, and the message lists
    // the forbidden characters.
    finance->setText(0, QStringLiteral("a*b"));  // an edit the rules refuse goes back
    EXPECT_EQ(finance->text(0), QStringLiteral("财务"));
    EXPECT_EQ(scripted->Messages().back(), "任务组名称不能包含以下字符:\r\n*?,;<>/\\!");
    finance->setText(0, QStringLiteral("统计"));

    // Task "一" (no group) moves into "统计", the second entry of the list after "(空)".
    QTreeWidgetItem* ungrouped = tree.topLevelItem(0);
    tree.setCurrentItem(ungrouped->child(0));
    // AnswerChoice(1) picks the second offered entry, which is the renamed group 统计.
    scripted->AnswerChoice(1);
    form.MoveSelected();
    EXPECT_EQ(scripted->History().back().caption, "选择任务组");
    ASSERT_NE(tree.currentItem(), nullptr);
    EXPECT_EQ(tree.currentItem()->parent()->text(0), QStringLiteral("统计"));
    form.accept();  // closing writes the registry

    api::TRpTaskRegMgr& registry = api::GetRpTaskRegMgr();
    registry.Reload();
    // Both tasks must now be in 统计: "二" through the rename and "一" through the move.
    for (int i = 0; i < registry.GetCount(); ++i) {
        api::TTaskEntry entry;
        registry.GetEntry(i, entry);
        EXPECT_EQ(entry.Group, "统计") << entry.Caption;
    }
}

}  // namespace
}  // namespace qs::shell::ui
