// The run-time submenus of related-task scripts: "结转到..." and "从关系任务中拷贝数据".
#include "shell/ui/MainWindow.h"
#include "shell/ui/MainWindowTaskCopy.h"

#include "formula/Install.h"
#include "platform/base/App.h"
#include "platform/xbase/Table.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/folder/TaskLoading.h"
#include "share/api/folder/TaskRegMgr.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "units/scripts/TaskScripts.h"
#include "units/scripts/Texts.h"
#include "units/ui/DataCopyWizard.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace qs::shell::ui {
namespace {

// Fixture that opens nothing itself but prepares two task folders. Showcase.QVF is a full sample
// task. Other.QVF holds only a one-byte TASK.PRJ, yet it is registered under {OTHER} with major
// version {OTHER-MAJOR}. Scripts that name that pair therefore find a registered task, and scripts
// that name anything else do not.
class MainWindowTaskCopy : public test::QtAppTest {
protected:
    // The initializers call dir.Str(), so dir must stay declared before config and home; the
    // environment variables point the configuration and home folders into the temporary directory
    // before App and the form are built.
    MainWindowTaskCopy() : config("XDG_CONFIG_HOME", dir.Str() + "config"), home("QUILLSTACK_HOME", dir.Str())
    {
        sample::MakeShowcaseTask(dir.Str() + "Showcase.QVF");
        std::filesystem::create_directories(dir.Str() + "Other.QVF");
        std::ofstream(dir.Str() + "Other.QVF/TASK.PRJ") << "x";
        // This registration is what makes a script with majorVersion={OTHER-MAJOR} give an enabled
        // menu item; the task file's content is never used by these tests.
        api::GetRpTaskRegMgr().RegisterTask("{OTHER}", "{OTHER-MAJOR}", "1", "Other",
                                            dir.Str() + "Other.QVF/TASK.PRJ");
        test::InstallScriptedUi();
    }

    // A script between the other task and a task that is not registered, stored in the open task's folder.
    void Store(const std::string& kind, const std::string& name, bool otherRegistered)
    {
        // With otherRegistered false the header names {OTHER} with major version {GONE}, which no
        // registration matches, so the script's menu item comes out disabled ("(off)").
        const std::string other = otherRegistered ? "{OTHER-MAJOR}" : "{GONE}";
        const std::string line = "guid={OTHER};majorVersion=" + other + ";caption=Other;path=x\r\n";
        const std::string self = "guid={SELF};majorVersion={SELF-MAJOR};caption=Self;path=x\r\n";
        // A "dest" script lists the open task {SELF} first and Other second; any other kind, here
        // "source", lists Other first. In both folders Other is therefore the far side of the
        // copy, as the menu captions below expect.
        const std::string header = kind == "dest" ? self + line : line + self;
        // Needs a task opened in the form first, since form.Task() supplies the folder the script
        // goes under (<task>/_Resource/<kind>/).
        const std::string folder =
            std::filesystem::path(form.Task()->GetTaskPath()).string() + "/_Resource/" + kind + "/";
        std::filesystem::create_directories(folder);
        // Opened in binary mode so the "\r\n" line ends reach the file exactly as written.
        std::ofstream(folder + name, std::ios::binary) << "<script>\r\n<header>\r\n"
                                                       << header << "</header>\r\n</script>\r\n";
    }

    // Appends " (off)" to each disabled action's text, so a single vector comparison checks both
    // the captions and which items are enabled.
    static std::vector<std::string> Items(const QMenu& menu)
    {
        std::vector<std::string> items;
        for (const QAction* a : menu.actions())
            items.push_back(a->text().toStdString() + (a->isEnabled() ? "" : " (off)"));
        return items;
    }

    // Declaration order is construction order: dir first, because the later members' initializers
    // use its path.
    test::TempDir dir;
    test::ScopedEnv config;
    test::ScopedEnv home;
    App app;
    TMainForm form{"Q"};
};

// Four files are stored in order a, b, c, d, where c has no script structure at all. The expected
// menu has just two items: a enabled and b disabled for its unregistered task. Neither c nor d
// after it appears.
TEST_F(MainWindowTaskCopy, SendMenuListsTargetsAndEndsAtAnUnreadableScript)
{
    QMenu menu;
    FillSendDataToMenu(form, menu);
    // Before OpenTask there is no task, so the whole submenu is disabled rather than empty.
    EXPECT_FALSE(menu.isEnabled()) << "no task open";
    form.OpenTask(dir.Str() + "Showcase.QVF");
    FillSendDataToMenu(form, menu);
    EXPECT_FALSE(menu.isEnabled()) << "no scripts";
    Store("dest", "a.script", true);
    Store("dest", "b.script", false);
    // c.script holds only the word "bad", with no <script> or header, so it cannot be read as a
    // relation script.
    std::ofstream(std::filesystem::path(form.Task()->GetTaskPath()).string() + "/_Resource/dest/c.script")
        << "bad";
    Store("dest", "d.script", true);
    FillSendDataToMenu(form, menu);
    EXPECT_TRUE(menu.isEnabled());
    EXPECT_EQ(Items(menu), (std::vector<std::string>{"目的任务\"Other\"", "目的任务\"Other\" (off)"}));
}

// Unlike the send menu, the import menu keeps going past an unreadable script. It lists that
// script as a disabled item whose text contains the file name c.script.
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

// Copies between two sample tasks reached through the submenus, the main window refreshed afterwards.
class MainWindowTaskCopyRun : public test::QtAppTest {
protected:
    // Two identical sample tasks are made, registered and related. Members are built before this
    // body runs, so form exists but holds no task until a test opens one.
    MainWindowTaskCopyRun()
        : config("XDG_CONFIG_HOME", dir.Str() + "config"),
          home("QUILLSTACK_HOME", dir.Str()),
          scripted(test::InstallScriptedUi())
    {
        // sample keeps the description of the source task (its units and periods). The destination
        // is made the same way, so the tests use that description for both tasks.
        formula::Install(app);
        sample = sample::MakeSampleTask(srcFolder);
        sample::MakeSampleTask(dstFolder);
        for (const std::string& folder : {srcFolder, dstFolder}) {
            api::TTask t;
            t.LoadFromFolder(folder, false);
            // Registered to the summary unit, so that the main window opens the task without asking.
            t.RegInfo->UserId = sample.Units[0].UserId;
            t.RegInfo->UserName = sample.Units[0].UserName;
            t.RegInfo->SaveToFiles(t.GetTaskIniFile(), t.GetUserInfoFile());
            // Each task is registered under its own guid and major version, so relation scripts
            // between the two resolve to a registered task.
            api::GetRpTaskRegMgr().RegisterTask(t.RegInfo->Guid, t.RegInfo->MajorVersion, "1", t.Caption,
                                                t.FileName);
        }
        api::TTask source, dest;
        api::LoadTaskWithReports(source, srcFolder);
        api::LoadTaskWithReports(dest, dstFolder);
        // Writes the relation between source and destination. The tests below expect exactly one
        // enabled item from it in each task's menu: import in the destination, send in the source.
        units::scripts::DefineRelationAutomatically(source, dest, 2);
    }

    // The destination's information records of the last period lose their period, so that the task
    // shows the first period only.
    void HideLastPeriod(const std::string& folder)
    {
        api::TTask t;
        t.LoadFromFolder(folder, true);
        t.OpenReportTables(t.Reports);
        xbase::Table* xxb = t.XxbTable();
        ASSERT_NE(xxb, nullptr);
        // Records are rewritten in place, never removed, so the count taken here stays valid for
        // the whole loop; record numbers run from 1 to count.
        const std::int64_t count = xxb->RecCount();
        for (std::int64_t r = 1; r <= count; ++r) {
            // A result not above zero stops the test, since the record could not be reached.
            ASSERT_GT(api::DbfGoRecord(*xxb, r), 0);
            if (api::RecGetBbq(*xxb) != sample.Periods.back()) continue;
            // Eight spaces, the same width as a period such as "202403--", so the record keeps its
            // field size but belongs to no period.
            api::RecSetBbq(*xxb, "        ");
            ASSERT_EQ(xxb->Flush(), 0);
        }
        t.LoadBbqList();
        // With the last period hidden only the first remains. The import test's box count of 2,
        // and later 3, shows the sample has exactly two periods.
        ASSERT_EQ(t.BbqList, std::vector<std::string>{sample.Periods.front()});
    }

    // The periods of the task in the folder as its information records give them.
    static std::vector<std::string> PeriodsOf(const std::string& folder)
    {
        api::TTask t;
        t.LoadFromFolder(folder, true);
        t.LoadBbqList();
        return t.BbqList;
    }

    test::TempDir dir;
    test::ScopedEnv config;
    test::ScopedEnv home;
    App app;
    test::ScriptedUi& scripted;
    std::string srcFolder = dir.Str() + "Src.QVF";
    std::string dstFolder = dir.Str() + "Dst.QVF";
    sample::TSampleTask sample;
    TMainForm form{"Q"};
};

// Flow: the destination opens showing only the first period. The one import item is triggered, a
// Yes is queued for the confirmation, and the wizard is driven from the period page through the
// unit page to the progress page. Then the box, current period and grid are checked for the copied
// last period.
TEST_F(MainWindowTaskCopyRun, ImportFromTheMenuCopiesAndRefreshesThePeriodBoxAndTheGrid)
{
    HideLastPeriod(dstFolder);
    form.OpenTask(dstFolder);
    ASSERT_NE(form.Task(), nullptr);
    // Box index 0 is always "新增...", so a count of 2 means exactly one period is loaded.
    EXPECT_EQ(form.PeriodCombo()->count(), 2) << "\"新增...\" and the first period";
    QMenu menu;
    FillCopyFromTasksMenu(form, menu);
    ASSERT_EQ(menu.actions().size(), 1);
    ASSERT_TRUE(menu.actions()[0]->isEnabled());
    // Queued before the trigger because the question is asked from inside trigger(), and nobody
    // could answer it afterwards.
    scripted.AnswerMessage(qs::ui::Answer::Yes);  // go on with the copy between the two tasks
    bool shown = false;
    // Registered before the trigger; the callback runs while the modal wizard is showing, and the
    // test's remaining checks wait until trigger() returns.
    test::WhenModalShown<units::ui::TfrmDataCopy>([&](units::ui::TfrmDataCopy& wizard) {
        shown = true;
        ASSERT_EQ(wizard.Page(), units::ui::TfrmDataCopy::pgDefineBbq)
            << testing::PrintToString(scripted.Messages());
        wizard.LastPeriod().setChecked(true);
        wizard.NextButton().click();
        ASSERT_EQ(wizard.Page(), units::ui::TfrmDataCopy::pgDefineUser);
        wizard.StartButton().click();
        EXPECT_EQ(wizard.Page(), units::ui::TfrmDataCopy::pgProgress);
        // Every sample unit is copied for the last period, so the count equals the number of
        // units.
        EXPECT_EQ(wizard.Script().CopiedCount, static_cast<int>(sample.Units.size()));
        wizard.CancelButton().click();
    });
    menu.actions()[0]->trigger();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(scripted.AllAnswered());
    // The box gained the copied period and shows it, as the task now stands on it; the grid lists the
    // copied units.
    ASSERT_EQ(form.PeriodCombo()->count(), 3) << testing::PrintToString(scripted.Messages());
    EXPECT_EQ(form.Task()->BbqList, sample.Periods);
    EXPECT_EQ(form.Task()->CurrentBbq, sample.Periods.back());
    // Index 2 is the copied last period: index 0 is "新增..." and index 1 the first period.
    EXPECT_EQ(form.PeriodCombo()->currentIndex(), 2);
    EXPECT_EQ(form.PeriodCombo()->currentText().toStdString(),
              form.Task()->BbqToCaption(sample.Periods.back()));
    EXPECT_EQ(form.UnitGrid()->model()->rowCount(), static_cast<int>(sample.Units.size()));
}

// The send path: the source opens on the last period. With nothing selected the carry is refused;
// with one unit selected, two questions are answered and the wizard opens straight on its progress
// page with one unit copied. The destination on disk then has both periods.
TEST_F(MainWindowTaskCopyRun, CarryingTheSelectedUnitOverFromTheMenuFillsTheOtherTask)
{
    HideLastPeriod(dstFolder);
    form.OpenTask(srcFolder);
    ASSERT_NE(form.Task(), nullptr);
    // SelectPeriod counts periods only, so size()-1, here 1, picks the last period; the box index
    // would be one higher because of "新增...".
    form.SelectPeriod(static_cast<int>(sample.Periods.size()) - 1);
    ASSERT_EQ(form.Task()->CurrentBbq, sample.Periods.back());
    QMenu menu;
    FillSendDataToMenu(form, menu);
    ASSERT_EQ(menu.actions().size(), 1);
    ASSERT_TRUE(menu.actions()[0]->isEnabled());
    // Nothing selected: refused.
    form.UnitGrid()->clearSelection();
    menu.actions()[0]->trigger();
    EXPECT_EQ(scripted.Messages().back(), units::scripts::texts::kNothingToCarry);
    // One base unit that is not the task's own level: asked, then the copy runs at once.
    form.UnitGrid()->selectRow(1);
    // Two answers for two questions, in the order they are asked. AllAnswered below fails if
    // either is left over.
    scripted.AnswerMessage(qs::ui::Answer::Yes);  // not the own level
    scripted.AnswerMessage(qs::ui::Answer::Yes);  // go on
    bool shown = false;
    test::WhenModalShown<units::ui::TfrmDataCopy>([&](units::ui::TfrmDataCopy& wizard) {
        shown = true;
        EXPECT_EQ(wizard.Page(), units::ui::TfrmDataCopy::pgProgress);
        EXPECT_EQ(wizard.Script().CopiedCount, 1);
        wizard.CancelButton().click();
    });
    menu.actions()[0]->trigger();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(scripted.AllAnswered());
    // The destination's hidden period is back on disk, so the copy wrote the last period's records
    // there.
    EXPECT_EQ(PeriodsOf(dstFolder), sample.Periods);
    EXPECT_EQ(form.Task()->CurrentBbq, sample.Periods.back()) << "the open task's period stays";
}

}  // namespace
}  // namespace qs::shell::ui
