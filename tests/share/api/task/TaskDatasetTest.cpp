// Saving the unit that the reports show into another dataset folder, over the sample task folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "lib/IntList.h"
#include "lib/NumFormat.h"
#include "lib/RtlText.h"
#include "platform/base/App.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/Texts.h"
#include "share/api/folder/TaskFolder.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/Task.h"
#include "tests/share/api/folder/TaskFolderFixture.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"

namespace qs::api {
namespace {

namespace stdfs = std::filesystem;

class TaskDatasetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui = &test::InstallScriptedUi();
        sample = sample::MakeSampleTask(dir.Str() + "sample");
        task.LoadFromFolder(dir.Str() + "sample", true);
        task.CurrentBbq = sample.Periods[1];
        task.CurrentUserid = sample.Units[1].UserId;
        task.CurrentBtype = sample.Units[1].Btype;
        for (const char* name : {"XXB", "B1", "P1"}) {
            TReport& r = *task.FindReport(name);
            r.OpenDataTable();
            r.LoadCurrentRecord(0);
        }
    }

    // The records of the saved unit in a table of the dataset folder, with the field asked for.
    std::vector<std::string> Saved(const std::string& report, const std::string& field)
    {
        TRpDataset table;
        table.OpenFile(dir.Str() + "sample/data/Main_SS/" + report + ".dbf");
        table.SetTag("MainIndex");
        xbase::Table& t = *table.Table();
        lib::TIntList rows;
        CollectKeyRecNos(t, MakeRecordKey("2030----", "SS01", "0"), rows);
        std::vector<std::string> values;
        for (int i = 0; i < rows.Count(); ++i) {
            DbfGoRecord(t, rows.Get(i));
            values.push_back(lib::Trim(RecGetField(t, field)));
        }
        return values;
    }

    void Save(bool ask)
    {
        SaveUnitToDataset(task, "Main_SS", "2030----", ask, "选择汇总", "0", "SS01", "ROOT");
    }

    App app;
    test::ScriptedUi* ui = nullptr;
    test::TempDir dir;
    sample::TSampleTask sample;
    TTask task;
};

TEST_F(TaskDatasetTest, TheShownUnitBecomesARecordOfTheDataset)
{
    Save(true);  // nothing there yet: nothing to ask
    TReport& b1 = *task.FindReport("B1");
    const std::string amountField = b1.DataCells[0]->GetDbFieldName();
    const std::vector<std::string> amounts = Saved("B1", amountField);
    ASSERT_EQ(amounts.size(), 1u);
    EXPECT_EQ(lib::StrToDoubleDef(amounts[0], -1), sample::TSampleTask::AmountOf(1, 1));
    EXPECT_EQ(Saved("XXB", "USERNAME"), (std::vector<std::string>{"选择汇总"}));
    EXPECT_EQ(Saved("XXB", "UPID"), (std::vector<std::string>{"ROOT"}));
    // The variable-length report's rows of the unit, under the new key.
    lib::TIntList shown;
    CollectKeyRecNos(*task.FindReport("P1")->MainTable->Table(), task.FindReport("P1")->GetCurrentKey(), shown);
    EXPECT_EQ(Saved("P1", "USERID"),
              std::vector<std::string>(static_cast<std::size_t>(shown.Count()), "SS01"));
    // The reports keep their own tables as current.
    EXPECT_EQ(b1.CurrentTable, b1.MainTable.get());
    EXPECT_TRUE(ui->Messages().empty());

    // Saved again after a change: refused once at the information report, no record is overwritten,
    // but the variable-length rows are replaced (not doubled).
    b1.DataCells[0]->Value = "123";
    ui->AnswerMessage(ui::Answer::No);
    Save(true);
    ASSERT_EQ(ui->Messages().size(), 1u);
    EXPECT_EQ(ui->Messages()[0], "选择汇总" + std::string(texts::kUnitExistsOverwrite));
    EXPECT_EQ(lib::StrToDoubleDef(Saved("B1", amountField).at(0), -1), sample::TSampleTask::AmountOf(1, 1));
    EXPECT_EQ(Saved("P1", "USERID").size(), static_cast<std::size_t>(shown.Count()));

    ui->AnswerMessage(ui::Answer::Yes);
    Save(true);
    EXPECT_EQ(lib::StrToDoubleDef(Saved("B1", amountField).at(0), -1), 123);
    Save(false);  // without asking
    EXPECT_EQ(ui->Messages().size(), 2u);
    EXPECT_EQ(Saved("B1", amountField).size(), 1u);
}

TEST_F(TaskDatasetTest, ADatasetNameCannotLeaveTheDataFolder)
{
    const auto before = test::FolderSnapshot(dir.Path());
    EXPECT_THROW(SaveUnitToDataset(task, "..\\..\\out", "2030----", false, "x", "0", "SS01", ""),
                 qs::Exception);
    EXPECT_EQ(test::FolderSnapshot(dir.Path()), before);
}

}  // namespace
}  // namespace qs::api
