/*
 * Tests of the pack-task wizard's first two pages and its run. The task page turns down a folder
 * that is not registered or holds no task, asks whether to close the task if it is the one open,
 * and asks about a backup. The table page lists the main dataset and the unit list with their
 * tables checked. A run repairs the sample's old-version database and turns Cancel into Close. The
 * fixture builds a sample task with its own config and home folders, plus an empty "data/~main"
 * folder, which the run test later expects under "data/main".
 */
#include "shell/ui/PackTaskWizard.h"

#include "formula/Install.h"
#include "platform/base/App.h"
#include "scripts/sampletask/SampleTask.h"
#include "shell/DatabaseRepair.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>

#include <filesystem>

namespace qs::shell::ui {
namespace {

namespace stdfs = std::filesystem;

class PackTaskWizard : public test::QtAppTest {
protected:
    PackTaskWizard() : config("XDG_CONFIG_HOME", dir.Str() + "config"), home("QUILLSTACK_HOME", dir.Str())
    {
        // The scripted UI records each message box and hands out queued answers in order.
        scripted = &test::InstallScriptedUi();
        formula::Install(app);
        sample::MakeSampleTask(dir.Str() + "Tax.QVF");
        stdfs::create_directories(dir.Path() / "Tax.QVF/data/~main");
    }

    test::TempDir dir;
    test::ScopedEnv config;
    test::ScopedEnv home;
    App app;
    test::ScriptedUi* scripted = nullptr;
};

TEST_F(PackTaskWizard, ChecksOfTheTaskPageAndTheTablePage)
{
    TfrmPackTask form;
    // Preset is expected to return false and show the no-task message for a folder that is not
    // registered.
    EXPECT_FALSE(form.Preset(dir.Str() + "Tax.QVF"));  // not registered
    EXPECT_EQ(scripted->Messages().back(), kRepairNoTask);

    // The config folder exists but holds no task, so Next stays on page 0 with the bad-task
    // message.
    form.FolderEdit()->setText(QString::fromStdString(dir.Str() + "config"));
    form.NextFromTask();
    EXPECT_EQ(scripted->Messages().back(), kRepairBadTask);
    EXPECT_EQ(form.Pages()->currentIndex(), 0);

    // The open task is the one chosen: No keeps it and the page.
    form.OpenTaskFolder = [this] { return dir.Str() + "tax.qvf/"; };
    bool closed = false;
    // The assignment yields true, so the close is reported as having succeeded.
    form.CloseOpenTask = [&] { return closed = true; };
    // The typed folder differs from OpenTaskFolder in case and trailing slash, yet the wizard
    // treats it as the open task and asks to close it.
    form.FolderEdit()->setText(QString::fromStdString(dir.Str() + "Tax.QVF"));
    scripted->AnswerMessage(qs::ui::Answer::No);
    form.NextFromTask();
    EXPECT_EQ(scripted->Messages().back(), kRepairTaskOpen);
    EXPECT_FALSE(closed);
    EXPECT_EQ(form.Pages()->currentIndex(), 0);

    bool backedUp = false;
    form.BackUp = [&](const std::string&) { backedUp = true; };
    // Queued answers are used in order: first the close question, then the backup question.
    scripted->AnswerMessage(qs::ui::Answer::Yes);  // close the open task
    scripted->AnswerMessage(qs::ui::Answer::No);   // no backup
    form.NextFromTask();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(backedUp);
    ASSERT_EQ(form.Pages()->currentIndex(), 1);
    std::vector<std::string> tops;
    for (int i = 0; i < form.Tree()->topLevelItemCount(); ++i)
        tops.push_back(form.Tree()->topLevelItem(i)->text(0).toStdString());
    EXPECT_EQ(tops, (std::vector<std::string>{kRepairMainDataset, kRepairUnitList}));
    ASSERT_GT(form.Tree()->topLevelItem(0)->childCount(), 0);
    EXPECT_EQ(form.Tree()->topLevelItem(0)->child(0)->checkState(0), Qt::Checked);

    // Unchecks every table before Next; the old-version question comes next, and No keeps the page
    // and leaves the tables unchecked.
    form.CheckAll(false);
    scripted->AnswerMessage(qs::ui::Answer::No);  // the sample's old database version: keep the page
    form.NextFromReports();
    EXPECT_EQ(scripted->Messages().back(), kRepairOldVersion);
    EXPECT_EQ(form.Pages()->currentIndex(), 1);
    EXPECT_EQ(form.Tree()->topLevelItem(0)->child(0)->checkState(0), Qt::Unchecked);
}

TEST_F(PackTaskWizard, RunEndsWithTheCloseButton)
{
    TfrmPackTask form;
    form.FolderEdit()->setText(QString::fromStdString(dir.Str() + "Tax.QVF"));
    // Only one answer is queued before Next, for the backup question.
    scripted->AnswerMessage(qs::ui::Answer::No);  // no backup
    form.NextFromTask();
    ASSERT_EQ(form.Pages()->currentIndex(), 1);
    // Yes to the old-version question runs the repair; page 2 then shows the done text, and Cancel
    // reads "关闭".
    scripted->AnswerMessage(qs::ui::Answer::Yes);  // the old version: everything is repaired
    form.NextFromReports();
    EXPECT_EQ(form.Pages()->currentIndex(), 2);
    EXPECT_EQ(form.StateLine()->text().toStdString(), kRepairDone);
    EXPECT_EQ(form.CancelButton()->text().toStdString(), "关闭");
    EXPECT_TRUE(stdfs::exists(dir.Path() / "Tax.QVF/data/main/~main"));
}

}  // namespace
}  // namespace qs::shell::ui
