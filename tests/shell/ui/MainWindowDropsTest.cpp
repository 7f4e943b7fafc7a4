// What reaches the main window from outside: dropped items, task packages and the instance protocol's
// commands.
#include "shell/ui/MainWindow.h"

#include "platform/base/App.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/task/Task.h"
#include "shell/StartUp.h"
#include "tests/shell/ui/ShowcaseWindow.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "transport/ui/LoadTaskWizard.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QMenu>
#include <QTableView>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace qs::shell::ui {
namespace {

class MainWindowDrops : public ShowcaseWindow {
protected:
    MainWindowDrops()
    {
        // A package lying in the task's folder must not open that task.
        std::ofstream(Folder() + "/update.QZW") << "package";
        // The load-task wizard stays on its file page after the error; here it closes at once.
        transport::ui::LoadTaskWizardRunner() = [](transport::ui::TLoadTaskWizard&) {};
    }
    ~MainWindowDrops() override
    {
        TMainForm::SetPackageLoader(nullptr);
        transport::ui::LoadTaskWizardRunner() = nullptr;
    }
};

TEST_F(MainWindowDrops, APackageGoesToThePackageLoaderNeverToItsFoldersTask)
{
    TMainForm form("Q");
    const std::string package = Folder() + "/update.QZW";
    EXPECT_TRUE(form.OpenDroppedItem(dir.Str() + "showcase.qvf/UPDATE.qzw"));  // any letter case
    EXPECT_EQ(form.Task(), nullptr);
    // The window's own loader reads it, and finds no task package in it.
    EXPECT_EQ(scripted->Messages().back(), "此文件不是一个压缩文件");
    // Named on the command line (or by another copy), with the folder to save the task in.
    TAppParam param = ParseCommandLine({package, dir.Str() + "target"}).Param;
    form.SetAppParam(param);
    form.ApplyAppParam();
    EXPECT_EQ(form.Task(), nullptr);
    EXPECT_EQ(scripted->Messages().size(), 2u);

    std::vector<std::string> loaded;
    TMainForm::SetPackageLoader([&](TMainForm&, const std::string& file, const std::string& folder) {
        loaded.push_back(file + "|" + folder);
    });
    EXPECT_TRUE(form.OpenDroppedItem(package));
    form.SetAppParam(param);
    form.ApplyAppParam();
    EXPECT_EQ(loaded, (std::vector<std::string>{package + "|", package + "|" + dir.Str() + "target"}));
    EXPECT_EQ(form.Task(), nullptr);
}

TEST_F(MainWindowDrops, FoldersOpenTheirTaskOrSayWhatIsMissing)
{
    TMainForm form("Q");
    std::filesystem::create_directories(dir.Str() + "Empty.QVF");
    EXPECT_TRUE(form.OpenDroppedItem(dir.Str() + "Empty.QVF"));
    EXPECT_EQ(form.Task(), nullptr);
    EXPECT_FALSE(scripted->Messages().empty());  // the missing task file is reported
    EXPECT_FALSE(form.OpenDroppedItem(dir.Str() + "notes.txt"));
    std::ofstream(dir.Str() + "notes.qvf") << "a file, not a folder";
    EXPECT_FALSE(form.OpenDroppedItem(dir.Str() + "notes.qvf"));
    EXPECT_TRUE(form.OpenDroppedItem(Folder()));
    EXPECT_NE(form.Task(), nullptr);
}

TEST_F(MainWindowDrops, ReopenAndMaximiseCommands)
{
    TMainForm form("Q");
    EXPECT_EQ(form.AnswerInstanceCommand("reopen", ""), "OK");  // without a task nothing happens
    EXPECT_EQ(form.Task(), nullptr);
    form.OpenTask(Folder());
    form.SelectPeriod(3);
    form.SelectUnitRow(4);
    const std::string bbq = form.Task()->CurrentBbq, unit = form.Task()->CurrentUserid;
    const api::TTask* before = form.Task();
    EXPECT_EQ(form.AnswerInstanceCommand("reopen", ""), "OK");
    ASSERT_NE(form.Task(), nullptr);
    EXPECT_NE(form.Task(), before);
    EXPECT_EQ(form.Task()->CurrentBbq, bbq);
    EXPECT_EQ(form.Task()->CurrentUserid, unit);
    EXPECT_EQ(form.AnswerInstanceCommand("maximise", ""), "OK");
    EXPECT_TRUE(form.isMaximized());
}

TEST_F(MainWindowDrops, TheActiveTasksMenuListsTheRegisteredTasksAndOpensThem)
{
    TMainForm form("Q");
    form.OpenTask(Folder());
    const std::string caption = form.Task()->Caption;
    ASSERT_TRUE(form.CloseTask(false));
    auto* active = form.findChild<QMenu*>("mActiveTasks");
    ASSERT_NE(active, nullptr);
    emit active->aboutToShow();
    ASSERT_FALSE(active->actions().isEmpty());
    QAction* first = active->actions().front();
    EXPECT_EQ(first->text().toStdString(), "&A、" + caption);
    first->trigger();
    ASSERT_NE(form.Task(), nullptr);
    EXPECT_EQ(form.Task()->Caption, caption);
}

}  // namespace
}  // namespace qs::shell::ui
