/*
 * Tests of the related-tasks window and its definition dialog. The grid greys an entry whose task
 * is not registered here. The dialog refuses an alias differing only in case and a task already
 * related. Edits go to a copy while the passed list stays at two entries, and ten entries is the
 * limit. The fixture registers three tasks under a config folder inside the temp folder and starts
 * the list with one registered and one unregistered entry.
 */
#include "shell/ui/RelatedTasksWindow.h"

#include "platform/base/App.h"
#include "share/api/folder/TaskRegMgr.h"
#include "share/api/task/RelTaskList.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace qs::shell::ui {
namespace {

// Registered: the open task "本任务" and two others; the list already relates "二" as "T2".
class RelatedTasks : public test::QtAppTest {
protected:
    // XDG_CONFIG_HOME points into the temp folder for the fixture's lifetime.
    RelatedTasks() : config("XDG_CONFIG_HOME", dir.Str() + "config")
    {
        scripted = &test::InstallScriptedUi();
        api::TRpTaskRegMgr& registry = api::GetRpTaskRegMgr();
        registry.RegisterTask("{G0}", "{V0}", "", "本任务", "/t/0.QVF/TASK.PRJ");
        registry.RegisterTask("{G1}", "{V1}", "", "一", "/t/1.QVF/TASK.PRJ");
        registry.RegisterTask("{G2}", "{V2}", "", "二", "/t/2.QVF/TASK.PRJ");
        registry.SaveToRegistry();
        list.Add("{G2}", "T2", "二", "{V2}");
        list.Add("{G9}", "T9", "别处的任务", "{V9}");  // not registered here
    }
    // Fills the definition dialog with alias and the registered task of that caption.
    static void Fill(TRelatedTaskDialog& dialog, const char* alias, const char* caption)
    {
        dialog.AliasEdit()->setText(QString::fromUtf8(alias));
        // Selects by the caption shown in the task box; findText gives -1 when no such task is
        // offered.
        dialog.TaskBox()->setCurrentIndex(dialog.TaskBox()->findText(QString::fromUtf8(caption)));
    }

    test::TempDir dir;
    test::ScopedEnv config;
    App app;
    api::TRelTaskList list;
    test::ScriptedUi* scripted = nullptr;
};

TEST_F(RelatedTasks, EntriesAreCheckedAndTheListChangesOnlyOnOk)
{
    // Row 0 is T2 (registered) and row 1 is T9 (not), so only row 1's task column is grey.
    TRelatedTasksForm form("本任务", list, "/t/0.QVF/TASK.PRJ");
    EXPECT_EQ(form.Grid()->item(1, 2)->foreground().color(), QColor(Qt::gray));
    EXPECT_NE(form.Grid()->item(0, 2)->foreground().color(), QColor(Qt::gray));
    form.RunDialog = [](TRelatedTaskDialog& dialog) {
        EXPECT_EQ(dialog.TaskBox()->findText(QStringLiteral("本任务")), -1);  // the open task is not offered
        Fill(dialog, "t2", "一");
        EXPECT_FALSE(dialog.TryAccept());  // an alias in another case is the same alias
        Fill(dialog, "T1", "二");
        EXPECT_FALSE(dialog.TryAccept());  // that task is related already
        Fill(dialog, "T1", "一");
        // Choosing "一" fills the GUID field with its registered GUID "{G1}".
        EXPECT_EQ(dialog.GuidEdit()->text(), QStringLiteral("{G1}"));
        return dialog.TryAccept();
    };
    form.AddEntry();
    EXPECT_EQ(
        scripted->Messages(),
        (std::vector<std::string>{"该任务别名已存在！", "该任务或该任务的派生任务已在关联任务列表中！"}));
    // The copy grows to 3, with T1 appended as row 2.
    EXPECT_EQ(form.Copy().Count(), 3);
    EXPECT_EQ(form.Grid()->item(2, 1)->text(), QStringLiteral("T1"));
    EXPECT_EQ(list.Count(), 2);  // the task's own list waits for OK

    // Deleting row 0 after Yes removes T2, so T9 moves to index 0.
    form.Grid()->setCurrentCell(0, 0);
    scripted->AnswerMessage(qs::ui::Answer::Yes);
    form.DeleteEntry();
    EXPECT_EQ(form.Copy().Count(), 2);
    EXPECT_EQ(form.Copy().GetEntry(0).Alias, "T9");
}

TEST_F(RelatedTasks, TenAtMost)
{
    // Eight more entries bring the list to ten, so Add is disabled and AddEntry opens no dialog.
    for (int i = 2; i < 10; ++i)
        list.Add("{X" + std::to_string(i) + "}", "A" + std::to_string(i), "x", "{V}");
    TRelatedTasksForm form("本任务", list, "");
    EXPECT_FALSE(form.AddButton()->isEnabled());
    form.RunDialog = [](TRelatedTaskDialog&) -> bool {
        ADD_FAILURE() << "no dialog for an eleventh entry";
        return false;
    };
    form.AddEntry();
    EXPECT_EQ(form.Copy().Count(), 10);
}

}  // namespace
}  // namespace qs::shell::ui
