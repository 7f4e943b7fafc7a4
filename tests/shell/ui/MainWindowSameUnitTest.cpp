// The same-unit actions of the main window on the showcase task.
#include "shell/ui/MainWindow.h"

#include "lib/IntList.h"
#include "platform/base/App.h"
#include "platform/encoding/Gbk.h"
#include "platform/xbase/Table.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/Report.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/Task.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "units/UnitTree.h"
#include "units/ui/DatasetManager.h"
#include "units/ui/DuplicateCodesWindow.h"
#include "units/ui/RpTree.h"

#include <gtest/gtest.h>

#include <QTreeWidgetItemIterator>

#include <filesystem>
#include <fstream>
#include <set>

namespace qs::shell::ui {
namespace {

// The setup matches the dataset tests: a per-test folder, redirected config and home, and the
// showcase task. Here the scripted UI is kept so tests can queue answers and read its messages.
class MainWindowSameUnit : public test::QtAppTest {
protected:
    MainWindowSameUnit() : config("XDG_CONFIG_HOME", dir.Str() + "config"), home("QUILLSTACK_HOME", dir.Str())
    {
        sample::MakeShowcaseTask(dir.Str() + "Showcase.QVF");
        scripted = &test::InstallScriptedUi();
    }

    // code -> name of the base units of the current period.
    static std::map<std::string, std::string> BaseUnits(api::TTask& task)
    {
        // This seeks the padded period key and walks every record with that key, keeping only
        // btype "0". The map is ordered by code, so begin() is the lowest code.
        std::map<std::string, std::string> units;
        xbase::Table& table = *task.XxbTable();
        const std::string bbq = api::PadBbq(task.CurrentBbq);
        for (bool found = api::SeekKey(table, bbq); found; found = api::SeekNextKey(table, bbq))
            if (api::RecGetBtype(table) == "0") units[api::RecGetUserid(table)] = api::RecGetUsername(table);
        return units;
    }

    std::string WriteList(const std::vector<std::string>& lines)
    {
        const std::string file = dir.Str() + "list.txt";
        // The file is opened in binary mode so the explicit "\r\n" line ends reach the file
        // unchanged; each line is written in GBK.
        std::ofstream out(file, std::ios::binary);
        for (const std::string& line : lines) out << enc::Utf8ToGbk(line) << "\r\n";
        return file;
    }

    // The codes of the nodes the unit tree holds.
    static std::set<std::string> TreeCodes(TMainForm& form)
    {
        std::set<std::string> codes;
        // Items for which NodeOf returns null are skipped; only nodes the tree maps to a unit
        // contribute a code.
        for (QTreeWidgetItemIterator it(form.UnitTree()); *it; ++it)
            if (const units::TUnitNode* node = form.UnitTree()->NodeOf(*it)) codes.insert(node->Code);
        return codes;
    }

    test::TempDir dir;
    test::ScopedEnv config;
    test::ScopedEnv home;
    App app;
    test::ScriptedUi* scripted = nullptr;
};

TEST_F(MainWindowSameUnit, TheUnitsOfAnotherAuthoritysListBecomeTheUnitFilter)
{
    TMainForm form("Q");
    form.OpenTask(dir.Str() + "Showcase.QVF");
    api::TTask& task = *form.Task();
    const std::map<std::string, std::string> units = BaseUnits(task);
    ASSERT_GE(units.size(), 3u);
    auto first = units.begin(), second = std::next(first);
    // The second code needs more than six characters, because the list line keeps only its tail
    // after the six-character location code.
    ASSERT_GT(second->first.size(), 6u);
    // One unit by name under another code, one by its code past the location code; one line ignored.
    scripted->AnswerText(WriteList(
        {"999999999999\t" + first->second + "\tx\t0", "990000" + second->first.substr(6) + "\t别名\tx\t0",
         "# " + std::next(second)->first + "\t" + std::next(second)->second + "\tx\t0"}));
    // The list file's path is the queued text answer. The action reads the file, and the matched
    // units become the window's filter.
    form.Trigger("aDoListUnique");
    ASSERT_TRUE(task.QueryRecNos);
    EXPECT_EQ(task.QueryRecNos->Count(), 2);
    EXPECT_NE(form.windowTitle().toStdString().find("【同户企业排查结果】"), std::string::npos)
        << form.windowTitle().toStdString();
    std::set<std::string> matched;
    xbase::Table& table = *task.XxbTable();
    for (int i = 0; i < task.QueryRecNos->Count(); ++i) {
        // A positive result means the record number was reached, so the current record's user id
        // can be read.
        ASSERT_GT(api::DbfGoRecord(table, task.QueryRecNos->Get(i)), 0);
        matched.insert(api::RecGetUserid(table));
    }
    EXPECT_EQ(matched, (std::set<std::string>{first->first, second->first}));

    scripted->AnswerText(WriteList({"999999999999\t无此企业\tx\t0"}));
    form.Trigger("aDoListUnique");
    EXPECT_EQ(scripted->Messages().back(), "无同户企业");
    // A cancelled file dialog changes nothing.
    const std::size_t shown = scripted->Messages().size();
    // A nullopt answer stands for a cancelled file dialog. The unchanged message count shows the
    // action returns without any report.
    scripted->AnswerText(std::nullopt);
    form.Trigger("aDoListUnique");
    EXPECT_EQ(scripted->Messages().size(), shown);
    // Every queued answer must have been used, so no prompt went unasked.
    EXPECT_TRUE(scripted->AllAnswered());
}

TEST_F(MainWindowSameUnit, TheDatasetManagerMakesADatasetCurrentWithItsTablesMade)
{
    TMainForm form("Q");
    form.OpenTask(dir.Str() + "Showcase.QVF");
    api::TTask& task = *form.Task();
    std::filesystem::create_directories(task.GetDataPath() + "外来");
    bool shown = false;
    // The handler runs while the manager is shown modally: it selects "外来" and makes it current
    // before the dialog ends.
    test::WhenModalShown<units::ui::TfrmManageDataset>([&](units::ui::TfrmManageDataset& manager) {
        shown = true;
        manager.Tree()->setCurrentItem(manager.FindNode("外来"));
        manager.MakeCurrent();
    });
    form.Trigger("aDatasetmanage");
    EXPECT_TRUE(shown);
    EXPECT_EQ(task.GetCurrentDataset(), "外来");
    // Making a dataset current creates its tables, here the unit-information report's .Dbf file
    // inside the dataset's folder.
    EXPECT_TRUE(std::filesystem::exists(task.GetDataPath() + "外来/" + task.GetXxbReport()->Name + ".Dbf"));
}

TEST_F(MainWindowSameUnit, DeletingADuplicateCodeBuildsTheTreeAgainWithoutIt)
{
    TMainForm form("Q");
    form.OpenTask(dir.Str() + "Showcase.QVF");
    api::TTask& task = *form.Task();
    task.TaskTag = "SD01";
    const std::map<std::string, std::string> units = BaseUnits(task);
    const auto& [code, name] = *units.begin();
    ASSERT_GT(code.size(), 6u);
    // The same enterprise under another location code, added after it: the earlier unit stays.
    xbase::Table& xxb = *task.XxbTable();
    // The twin takes the same name and parent as the existing unit. Flush must return 0 before the
    // window reads the table again.
    ASSERT_TRUE(api::SeekRecordKey(xxb, task.CurrentBbq, code, "0"));
    const std::string upid = api::RecGetUpid(xxb);
    const std::string twin = "990000" + code.substr(6);
    api::AppendKeyRecord(&xxb, task.CurrentBbq, twin, "0", name, upid);
    ASSERT_EQ(xxb.Flush(), 0);
    // The window re-reads the unit records so the appended twin is visible before the tree is
    // built.
    form.RefreshUnitRecords();
    // Making the twin the current unit ensures the tree shows it, so its later absence proves it
    // was removed.
    task.CurrentUserid = twin;
    task.CurrentBtype = "0";
    task.CurrentUpid = upid;
    ASSERT_TRUE(form.ShowUnitTree());
    ASSERT_TRUE(TreeCodes(form).count(twin));

    bool shown = false;
    test::WhenModalShown<units::ui::TFrmListUniqueQYID2>([&](units::ui::TFrmListUniqueQYID2& list) {
        shown = true;
        // The Yes is queued before DeleteChecked so that its confirmation prompt finds an answer.
        scripted->AnswerMessage(qs::ui::Answer::Yes);
        list.DeleteChecked();
        list.accept();
    });
    form.Trigger("alistuniqueqyid");
    EXPECT_TRUE(shown);
    // The message reports one deletion and no modifications, which means only the twin was
    // removed.
    EXPECT_EQ(scripted->Messages().back(), "共删除1户,修改0户!");
    EXPECT_FALSE(api::SeekRecordKey(xxb, task.CurrentBbq, twin, "0"));
    // The window reads the units again from the first one, and the tree is built again without the twin.
    EXPECT_NE(task.CurrentUserid, twin);
    EXPECT_FALSE(task.CurrentUserid.empty());
    ASSERT_TRUE(form.TreeShown());
    const std::set<std::string> codes = TreeCodes(form);
    EXPECT_FALSE(codes.count(twin));
    EXPECT_TRUE(codes.count(task.CurrentUserid));
}

}  // namespace
}  // namespace qs::shell::ui
