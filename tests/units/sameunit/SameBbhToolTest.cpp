// The same-unit adjustment tool over a fixture query list: the tool report and its table (read back by the
// independent reader), the marks kept when the tool opens again, the delete touching only the same-unit
// information table, and a stopped or killed delete leaving the dataset as it was.
#include "units/sameunit/SameBbhTool.h"

#include "tests/support/api/units/SameUnitToolFixture.h"

#include "units/datasets/DatasetFolders.h"
#include "units/sameunit/Texts.h"

#include "lib/RtlText.h"
#include "platform/base/Error.h"
#include "share/api/report/Cell.h"
#include "share/api/seams/UnitSeam.h"

#include <csignal>

namespace qs::units::sameunit::test {
namespace {

namespace stdfs = std::filesystem;

using ToolTest = SameUnitToolTest;

// Writes the mark of every tool row whose code is given (all rows when codes is empty).
void SetMarks(api::TReport& tool, const std::set<std::string>& codes, const std::string& mark)
{
    xbase::Table& table = *tool.MainTable->Table();
    api::TDataCell* code = tool.FindDataCellByName("C2");
    ASSERT_NE(code, nullptr);
    for (std::int64_t n = 1; n <= table.RecCount(); ++n) {
        table.Go(n);
        if (table.Deleted() || (!codes.empty() && !codes.count(lib::Trim(code->GetFieldText(table)))))
            continue;
        api::RecSetField(table, "DELTAG", mark);
        ASSERT_EQ(table.Flush(), 0);
    }
}

TEST_F(ToolTest, TheToolIsOfferedForAQueryListOfUnitsOverASameUnitDatasetOnly)
{
    api::TReport& query = MakeList({Row(1)});
    EXPECT_TRUE(CanRunSameBbhTool(query));
    EXPECT_FALSE(CanRunSameBbhTool(*task.GetXxbReport()));  // not a query list
    query.DataCells[1]->Indicator.reset();
    query.IndexCells();
    EXPECT_FALSE(CanRunSameBbhTool(query));  // no cell shows the unit code
    auto code = std::make_unique<api::TZb>();
    code->Expression = "userid()";
    query.DataCells[1]->Indicator = std::move(code);
    query.IndexCells();
    EXPECT_TRUE(CanRunSameBbhTool(query));
    task.SetCurrentDataset("main");
    EXPECT_FALSE(CanRunSameBbhTool(query));
}

TEST_F(ToolTest, TheListIsCopiedWithAMarkColumnAndEveryRowMarked)
{
    TListRow skipped = Row(3), total = Row(3);
    skipped.Option = "1";
    total.Ishj = "1";
    api::TReport& query = MakeList({Row(1), skipped, Row(2), total, Row(1)});
    TsamebbhrpfFactory factory(query);
    factory.Build(progress);
    api::TReport& tool = factory.Report();

    EXPECT_EQ(tool.Name, "samebbh_0");
    EXPECT_EQ(tool.Alias, "剔除脏报表户");
    EXPECT_TRUE(tool.IsSameUnitReport);
    EXPECT_EQ(task.FindReport(tool.Name), nullptr);  // the task does not hold it
    ASSERT_EQ(tool.ColCount, query.ColCount + 1);
    EXPECT_EQ(tool.ColWidths[0], 80);
    EXPECT_EQ(tool.GetCellText("A1"), "是否删除");
    api::TDataCell* mark = Seam<api::IUnitSeam>().FindDelTagCell(tool);
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->MainCell->GetName(), "A2");
    EXPECT_EQ(mark->GetTypeChar(), 'L');
    EXPECT_EQ(Seam<api::IUnitSeam>().FindDelTagCell(query), nullptr);
    // The list's columns moved right; they keep the imported values through "SELF()".
    EXPECT_EQ(tool.GetCellText("C1"), "代码");
    for (const char* name : {"B2", "C2"}) {
        api::TDataCell* cell = tool.FindDataCellByName(name);
        ASSERT_NE(cell, nullptr) << name;
        EXPECT_EQ(cell->FormulaExp.Zz, "SELF()") << name;
        EXPECT_FALSE(cell->FormulaExp.Hz.empty()) << name;
    }
    EXPECT_TRUE(mark->FormulaExp.Zz.empty());
    EXPECT_EQ(tool.ExpCalcSequence, "||B2 C2 ");
    EXPECT_EQ(factory.FieldMap(),
              (std::vector<std::string>{"BBQ=BBQ", "USERID=USERID", "BTYPE=BTYPE", "SHTAG=SHTAG", "ISHJ=ISHJ",
                                        "OPTION=OPTION", "B2=A2", "C2=B2"}));

    // The table in "tempsamebbh": skipped and total rows left out, every row marked.
    const std::string u1 = sample.Units[1].UserId, u2 = sample.Units[2].UserId;
    EXPECT_EQ(ToolRows(), (std::multiset<std::string>{u1 + ":True", u2 + ":True", u1 + ":True"}));
    EXPECT_TRUE(stdfs::exists(task.Folder() + "tempsamebbh/samebbh_0.Dbf"));
}

TEST_F(ToolTest, DeletingTakesTheMarkedUnitsOutOfTheSameUnitInformationTableOnly)
{
    // Unit 1 twice, the summary unit's code (only base units go), unit 2 unmarked below; unit 3 not listed.
    api::TReport& query = MakeList({Row(1), Row(0), Row(2), Row(1)});
    TsamebbhrpfFactory factory(query);
    factory.Build(progress);
    SetMarks(factory.Report(), {sample.Units[2].UserId}, "F");
    const auto linked = FolderBytes(Folder("main"));
    const auto before = datasets::test::ReadDataset(Folder("同户1"));
    ASSERT_EQ(before.at("XXB").count(Key(1, 1)), 1u);

    const TSameBbhDeleteCounts counts = factory.DeleteMarkedUnits(progress);
    EXPECT_EQ(counts.Rows, 3);
    EXPECT_EQ(counts.Units, 2);

    auto expected = before;
    for (std::size_t period : {0, 1}) expected["XXB"].erase(Key(period, 1));
    EXPECT_EQ(datasets::test::ReadDataset(Folder("同户1")), expected);
    EXPECT_EQ(FolderBytes(Folder("main")), linked);
    EXPECT_EQ(ToolRows(), (std::multiset<std::string>{sample.Units[2].UserId + ":False"}));
    // The task reads the dataset again: unit 1 is gone from its information table.
    EXPECT_FALSE(api::SeekRecordKey(*task.XxbTable(), sample.Periods[1], sample.Units[1].UserId, "0"));
    EXPECT_TRUE(api::SeekRecordKey(*task.XxbTable(), sample.Periods[1], sample.Units[2].UserId, "0"));
}

TEST_F(ToolTest, TheMarksStayForTheNextRunUntilTheDataAreMadeAgain)
{
    api::TReport& query = MakeList({Row(1), Row(2)});
    {
        TsamebbhrpfFactory factory(query);
        factory.Build(progress);
        SetMarks(factory.Report(), {}, "F");
    }
    const auto dataset = FolderBytes(Folder("同户1"));
    TsamebbhrpfFactory again(query);
    again.Build(progress);
    const std::string u1 = sample.Units[1].UserId, u2 = sample.Units[2].UserId;
    EXPECT_EQ(ToolRows(), (std::multiset<std::string>{u1 + ":False", u2 + ":False"}));
    // Nothing marked: nothing is deleted, not a byte of the dataset changes.
    const TSameBbhDeleteCounts counts = again.DeleteMarkedUnits(progress);
    EXPECT_EQ(counts.Rows + counts.Units, 0);
    EXPECT_EQ(FolderBytes(Folder("同户1")), dataset);
    EXPECT_EQ(ToolRows(), (std::multiset<std::string>{u1 + ":False", u2 + ":False"}));

    again.RebuildTable(progress);
    EXPECT_EQ(ToolRows(), (std::multiset<std::string>{u1 + ":True", u2 + ":True"}));
}

TEST_F(ToolTest, AStoppedOrKilledDeleteLeavesTheDatasetAsItWas)
{
    api::TReport& query = MakeList({Row(1), Row(2)});
    TsamebbhrpfFactory factory(query);
    factory.Build(progress);
    const auto dataset = FolderBytes(Folder("同户1"));
    const auto rows = ToolRows();

    progress->cancelAtStep = progress->steps + 3;  // among the deletions
    EXPECT_THROW(factory.DeleteMarkedUnits(progress), lib::ECancelException);
    EXPECT_EQ(FolderBytes(Folder("同户1")), dataset);
    EXPECT_EQ(ToolRows(), rows);
    for (const auto& entry : stdfs::directory_iterator(task.GetDataPath()))
        EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
    progress->cancelAtStep = 0;

    const auto before = datasets::test::ReadDataset(Folder("同户1"));
    auto after = before;
    for (std::size_t unit : {1, 2})
        for (std::size_t period : {0, 1}) after["XXB"].erase(Key(period, unit));
    for (int step = 0; step < 3; ++step) {
        datasets::TDatasetReplacement::StepHook() = [step](int at) {
            if (at == step) ::raise(SIGKILL);
        };
        EXPECT_EQ(datasets::test::RunChild([&] { factory.DeleteMarkedUnits(nullptr); }, {}, false), -1);
        datasets::TDatasetReplacement::StepHook() = nullptr;
        datasets::RecoverDatasetFolders(task.GetDataPath());
        const auto now = datasets::test::ReadDataset(Folder("同户1"));
        EXPECT_TRUE(now == before || now == after) << "killed at commit step " << step;
        // Until the new folder is in place the old one comes back.
        EXPECT_EQ(now == after, step == 2) << "killed at commit step " << step;
        EXPECT_EQ(ToolRows(), rows);  // the rows go only once the dataset holds the change
    }
}

}  // namespace
}  // namespace qs::units::sameunit::test
