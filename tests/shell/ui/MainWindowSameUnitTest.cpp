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
#include "units/ui/DatasetManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace qs::shell::ui {
namespace {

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
        std::ofstream out(file, std::ios::binary);
        for (const std::string& line : lines) out << enc::Utf8ToGbk(line) << "\r\n";
        return file;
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
    ASSERT_GT(second->first.size(), 6u);
    // One unit by name under another code, one by its code past the location code; one line ignored.
    scripted->AnswerText(WriteList(
        {"999999999999\t" + first->second + "\tx\t0", "990000" + second->first.substr(6) + "\t别名\tx\t0",
         "# " + std::next(second)->first + "\t" + std::next(second)->second + "\tx\t0"}));
    form.Trigger("aDoListUnique");
    ASSERT_TRUE(task.QueryRecNos);
    EXPECT_EQ(task.QueryRecNos->Count(), 2);
    EXPECT_NE(form.windowTitle().toStdString().find("【同户企业排查结果】"), std::string::npos)
        << form.windowTitle().toStdString();
    std::set<std::string> matched;
    xbase::Table& table = *task.XxbTable();
    for (int i = 0; i < task.QueryRecNos->Count(); ++i) {
        ASSERT_GT(api::DbfGoRecord(table, task.QueryRecNos->Get(i)), 0);
        matched.insert(api::RecGetUserid(table));
    }
    EXPECT_EQ(matched, (std::set<std::string>{first->first, second->first}));

    scripted->AnswerText(WriteList({"999999999999\t无此企业\tx\t0"}));
    form.Trigger("aDoListUnique");
    EXPECT_EQ(scripted->Messages().back(), "无同户企业");
    // A cancelled file dialog changes nothing.
    const std::size_t shown = scripted->Messages().size();
    scripted->AnswerText(std::nullopt);
    form.Trigger("aDoListUnique");
    EXPECT_EQ(scripted->Messages().size(), shown);
    EXPECT_TRUE(scripted->AllAnswered());
}

TEST_F(MainWindowSameUnit, TheDatasetManagerMakesADatasetCurrentWithItsTablesMade)
{
    TMainForm form("Q");
    form.OpenTask(dir.Str() + "Showcase.QVF");
    api::TTask& task = *form.Task();
    std::filesystem::create_directories(task.GetDataPath() + "外来");
    bool shown = false;
    test::WhenModalShown<units::ui::TfrmManageDataset>([&](units::ui::TfrmManageDataset& manager) {
        shown = true;
        manager.Tree()->setCurrentItem(manager.FindNode("外来"));
        manager.MakeCurrent();
    });
    form.Trigger("aDatasetmanage");
    EXPECT_TRUE(shown);
    EXPECT_EQ(task.GetCurrentDataset(), "外来");
    EXPECT_TRUE(std::filesystem::exists(task.GetDataPath() + "外来/" + task.GetXxbReport()->Name + ".Dbf"));
}

}  // namespace
}  // namespace qs::shell::ui
