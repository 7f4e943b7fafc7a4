/*
 * Tests the task menu's dialogs: unregistering a task, exporting a task to a new folder, and
 * changing the open task's caption. The fixture builds the showcase task in a temporary folder,
 * with settings and the program folder kept there too. The main window registers the task when it
 * opens it, so each test starts with one registry entry once a form has opened it. RegisteredCount
 * reloads the registry before counting, so it sees what the dialogs stored rather than a stale
 * in-memory list.
 */
#include "shell/ui/TaskFolderDialogs.h"

#include "platform/base/App.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/folder/TaskRegMgr.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "shell/ui/MainWindow.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include <filesystem>

namespace qs::shell::ui {
namespace {

namespace stdfs = std::filesystem;

// The showcase task, registered (it registers when the main window opens it).
class TaskMenu : public test::QtAppTest {
protected:
    TaskMenu() : config("XDG_CONFIG_HOME", dir.Str() + "config"), home("QUILLSTACK_HOME", dir.Str())
    {
        sample::MakeShowcaseTask(Folder());
        scripted = &test::InstallScriptedUi();
    }
    std::string Folder() const { return dir.Str() + "Showcase.QVF"; }
    int RegisteredCount() const
    {
        api::TRpTaskRegMgr& registry = api::GetRpTaskRegMgr();
        registry.Reload();
        return registry.GetCount();
    }

    test::TempDir dir;
    test::ScopedEnv config;
    test::ScopedEnv home;
    App app;
    test::ScriptedUi* scripted = nullptr;
};

TEST_F(TaskMenu, TheOpenTaskCannotBeUnregisteredAnotherCan)
{
    {
        TMainForm form("Q");
        form.OpenTask(Folder());
        TUnregisterForm unregister(form.Task()->FileName);
        ASSERT_EQ(unregister.Grid()->rowCount(), 1);
        unregister.Grid()->setCurrentCell(0, 0);
        // Unregister refuses the task that the main window holds open and shows the "in use"
        // message.
        EXPECT_FALSE(unregister.Unregister());
        EXPECT_EQ(scripted->Messages().back(), "该任务正在使用，不能注销!");
        // Closing the task before leaving this scope frees it, so the second form below may
        // unregister it.
        form.CloseTask(false);
    }
    TUnregisterForm unregister("");
    unregister.Grid()->setCurrentCell(0, 0);
    // The first question answered No cancels, and the count stays 1. The second attempt answers
    // Yes to unregistering and then No to removing the data. The Data folder is checked under
    // either spelling of its name.
    scripted->AnswerMessage(qs::ui::Answer::No);
    EXPECT_FALSE(unregister.Unregister());
    EXPECT_EQ(RegisteredCount(), 1);
    scripted->AnswerMessage(qs::ui::Answer::Yes);
    scripted->AnswerMessage(qs::ui::Answer::No);  // no computer has it now: the data may go, they stay
    EXPECT_TRUE(unregister.Unregister());
    EXPECT_TRUE(stdfs::exists(dir.Path() / "Showcase.QVF" / "Data") ||
                stdfs::exists(dir.Path() / "Showcase.QVF" / "data"));
    EXPECT_EQ(scripted->Messages().back(), "注销成功！");
    EXPECT_EQ(unregister.Grid()->rowCount(), 0);
    EXPECT_EQ(RegisteredCount(), 0);
    // AllAnswered fails if any queued answer was never asked for, so this also checks how many
    // questions were asked.
    EXPECT_TRUE(scripted->AllAnswered());
}

TEST_F(TaskMenu, ExportDialog)
{
    api::TTask task;
    task.LoadFromFolder(Folder() + "/", true);
    TExportTaskForm form(task);
    // The clear option is enabled only when a new task is chosen, and OK is enabled only once a
    // target is typed.
    EXPECT_FALSE(form.ClearCheck()->isEnabled());
    form.NewButton()->setChecked(true);
    EXPECT_TRUE(form.ClearCheck()->isEnabled());
    EXPECT_FALSE(form.OkButton()->isEnabled());
    form.TargetEdit()->setText(QString::fromStdString(Folder()));
    EXPECT_TRUE(form.OkButton()->isEnabled());
    // An existing task folder is refused as a target.
    EXPECT_FALSE(form.TryAccept());
    EXPECT_EQ(scripted->Messages().back(), "不能覆盖已经存在的任务！");
    form.TargetEdit()->setText(QString::fromStdString(dir.Str() + "Copy"));
    ASSERT_TRUE(form.TryAccept());
    // A target without an extension gets ".QVF" added: "Copy" becomes Copy.QVF with its TASK.PRJ.
    EXPECT_TRUE(stdfs::exists(dir.Path() / "Copy.QVF" / "TASK.PRJ"));
    api::TTask copy;
    copy.LoadFromFolder(dir.Str() + "Copy.QVF/", true);
    EXPECT_NE(copy.RegInfo->Guid, task.RegInfo->Guid);  // a new task: a new identity
}

TEST_F(TaskMenu, ModifyingTheCaptionWritesRegistryAndTaskFile)
{
    TMainForm form("Q");
    form.OpenTask(Folder());
    scripted->AnswerText("新的任务标题");
    form.Action("aModifyTaskCaption")->trigger();
    EXPECT_EQ(form.Task()->Caption, "新的任务标题");
    EXPECT_NE(form.windowTitle().toStdString().find("新的任务标题"), std::string::npos);
    api::TRpTaskRegMgr& registry = api::GetRpTaskRegMgr();
    registry.Reload();
    api::TTaskEntry entry;
    // Entry 0 is the only registered task here.
    ASSERT_TRUE(registry.GetEntry(0, entry));
    EXPECT_EQ(entry.Caption, "新的任务标题");
    form.CloseTask(false);
    // A fresh TTask reads the folder after close, so the new caption must have been written to the
    // task file and not only held in memory.
    api::TTask again;
    again.LoadFromFolder(Folder() + "/", true);
    EXPECT_EQ(again.Caption, "新的任务标题");
}

}  // namespace
}  // namespace qs::shell::ui
