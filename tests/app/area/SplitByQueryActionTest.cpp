// "按下级单位导出" from the main window on the showcase task (registered as the province): a query list of
// unit names and codes shown in the task book, filled by its own calculation, split into one package per
// city with the city's listed enterprises, read back by the independent reader.
#include "app/area/TaskArea.h"

#include "analysis/Install.h"
#include "formula/Install.h"
#include "packages/Install.h"
#include "platform/base/App.h"
#include "platform/base/Seam.h"
#include "platform/xbase/Table.h"
#include "scripts/sampletask/SampleBuild.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/LinkObj.h"
#include "share/api/report/Report.h"
#include "share/api/seams/AnalysisSeam.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/task/Task.h"
#include "share/api/task/TaskOption.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/support/packages/PackageFixture.h"
#include "winkit/Install.h"
#include "workbook/ui/Install.h"

#include <QAction>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace qs::app {
namespace {

namespace fsys = std::filesystem;

class SplitByQueryAction : public test::QtAppTest {
protected:
    SplitByQueryAction() : config("XDG_CONFIG_HOME", dir.Str() + "config"), home("QUILLSTACK_HOME", dir.Str())
    {
        scripted = &test::InstallScriptedUi();
        formula::Install(app);
        winkit::Install(app);
        workbook::ui::Install(app);
        analysis::Install(app);
        packages::Install(app);
        UseTaskBook();
        sample::MakeShowcaseTask(Folder());
    }
    ~SplitByQueryAction() override { shell::ui::TMainForm::SetTaskAreaFactory(nullptr); }
    std::string Folder() const { return dir.Str() + "Showcase.QVF/"; }

    // A query list "QL1" of the units' names ("username()") and codes ("ID()") under a header row, added
    // to the task as a user's list is; its rows are what its calculation finds.
    static api::TReport& AddList(api::TTask& task)
    {
        auto owned = sample::NewReport(task, "QL1", api::rkQueryList, 2, 2);
        sample::Text(*owned, 0, 0, "名称");
        sample::Text(*owned, 0, 1, "代码");
        const char* zbs[] = {"username()", "ID()"};
        for (int col = 0; col < 2; ++col) {
            auto zb = std::make_unique<api::TZb>();
            zb->Expression = zbs[col];
            sample::Data(*owned, 1, col, api::dtC, 30).Indicator = std::move(zb);
        }
        owned->AnalyseObj = Seam<api::IAnalysisSeam>().MakeAnalyseObj(owned->Kind, *owned);
        owned->IndexCells();
        owned->OpenDataTable();
        api::TReport& list = *owned;
        task.AddReport(api::AdoptOwned<api::TReport>(std::move(owned)));
        return list;
    }

    test::TempDir dir;
    test::ScopedEnv config;
    test::ScopedEnv home;  // system.cfg beside the "program" in the test's folder
    App app;
    test::ScriptedUi* scripted = nullptr;
};

// The independent reader's units per file, with the reader of the package tests.
class Reader : public packages::test::PackageFixture {
public:
    using PackageFixture::UnitsPerFile;
};

TEST_F(SplitByQueryAction, OnePackagePerCityWithItsListedEnterprises)
{
    shell::ui::TMainForm form("Q");
    form.OpenTask(Folder());
    api::TTask* task = form.Task();
    ASSERT_NE(task, nullptr) << testing::PrintToString(scripted->Messages());
    task->Option->UpLoadErrUserMode = 2;  // the packages go without the audit questions
    api::TReport& list = AddList(*task);
    form.ShowReport(list);
    form.UpdateActionStates();
    ASSERT_EQ(form.Area()->ActiveReport(), &list);
    ASSERT_TRUE(form.Action("aSplitData2")->isEnabled());
    // Calculated twice, as a user refreshes it: the list shows each enterprise once.
    form.Trigger("aCalc");
    form.Trigger("aCalc");
    ASSERT_EQ(list.MainTable->Table()->RecCount(), 10);

    const std::string folder = dir.Str() + "out/";
    fsys::create_directories(folder);
    scripted->AnswerText(folder);
    form.Trigger("aSplitData2");
    ASSERT_FALSE(scripted->Messages().empty());
    EXPECT_EQ(scripted->Messages().back(), "成功生成2个数据包!");
    EXPECT_TRUE(scripted->AllAnswered());

    const auto files = Reader::UnitsPerFile(folder);
    std::map<std::string, std::set<std::string>> byCity;
    for (const auto& [name, units] : files) byCity[fsys::path(name).parent_path().string()] = units;
    std::map<std::string, std::set<std::string>> expected;
    for (int i = 0; i < 10; ++i) {
        const std::string city = i < 5 ? "320100000000000" : "320500000000000";
        expected[city].insert(city.substr(0, 4) + "0000000" + std::to_string(1001 + i));
    }
    EXPECT_EQ(files.size(), 2u);
    EXPECT_EQ(byCity, expected);
    for (const auto& [name, units] : files)
        EXPECT_EQ(fsys::path(name).filename().string().rfind("QL1_", 0), 0u);
}

}  // namespace
}  // namespace qs::app
