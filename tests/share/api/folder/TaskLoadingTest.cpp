// Loading a second task with its reports, finding registered tasks, counting a period's records, report
// captions and walking data cells, over the sample task.
#include "share/api/folder/TaskLoading.h"

#include <gtest/gtest.h>

#include "platform/base/App.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/folder/TaskRegMgr.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/Task.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"

namespace qs::api {
namespace {

class TaskLoadingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::InstallScriptedUi();  // any question fails the test
        // Writes the sample task folder under "sample" and keeps its description, which the tests
        // compare against.
        sample = sample::MakeSampleTask(dir.Str() + "sample");
    }

    test::TempDir dir;
    // Keeps registrations inside the temporary folder; it is built from dir, which is declared
    // before it.
    test::ScopedEnv registry{"QUILLSTACK_REGISTRY_DIR", dir.Str() + "registry"};
    App app;
    sample::TSampleTask sample;
};

TEST_F(TaskLoadingTest, LoadTaskWithReportsOpensReportsTablesAndPeriods)
{
    // The folder and its task file, given with a Windows separator, must load the same task.
    for (const std::string& folder : {dir.Str() + "sample", dir.Str() + "sample\\TASK.PRJ"}) {
        TTask task;
        LoadTaskWithReports(task, folder);
        ASSERT_EQ(task.Reports.size(), sample.Reports.size()) << folder;
        for (const TReportItem& item : task.Reports) {
            ASSERT_NE(item.Object, nullptr) << item.Name;
            // Every report comes with its current table opened.
            EXPECT_NE(item.Object->CurrentTable, nullptr) << item.Name;
        }
        EXPECT_EQ(task.BbqList, sample.Periods) << folder;
    }
}

TEST_F(TaskLoadingTest, FindRegisteredTaskComparesExactly)
{
    GetRpTaskRegMgr().RegisterTask("{A}", "1.0", "1", "甲", dir.Str() + "a/TASK.PRJ");
    GetRpTaskRegMgr().RegisterTask("{B}", "2.0", "1", "乙", dir.Str() + "b/TASK.PRJ");
    struct Case {
        const char* guid;
        const char* version;
        const char* caption;  // nullptr: not found
    } cases[] = {{"{A}", "1.0", "甲"}, {"{B}", "2.0", "乙"}, {"{a}", "1.0", nullptr}, {"{B}", "2", nullptr}};
    for (const Case& c : cases) {
        TTaskEntry entry;
        entry.Caption = "untouched";
        EXPECT_EQ(FindRegisteredTask(c.guid, c.version, entry), c.caption != nullptr) << c.guid << c.version;
        EXPECT_EQ(entry.Caption, c.caption ? c.caption : "untouched");
    }
}

TEST_F(TaskLoadingTest, DbfCountBbqRecordsJumpsThenCounts)
{
    TRpDataset data;
    data.FileNameOverride = dir.Str() + "count.dbf";
    data.FieldDefs = {{"BBQ", 'C', 8, 0, true}, {"USERID", 'C', 18, 0, true}, {"BTYPE", 'C', 1, 0, true}};
    data.TagDefs = {{kMainIndexTag, kMainIndexExpr, "", 0, false}};
    data.CreateTable();
    // The counts sit below, at and around one thousand and well past it, and the first and last
    // periods lie at the ends of the index.
    const std::pair<const char*, int> periods[] = {
        {"2023----", 1}, {"2024----", 2500}, {"2025----", 1000}, {"2026----", 999}, {"2027----", 1001}};
    for (const auto& [bbq, n] : periods)
        for (int i = 0; i < n; ++i) AppendKeyRecord(data.Table(), bbq, "U" + std::to_string(i), "0", "", "");
    // The counts run with the main index as the table's order.
    data.SetTag(kMainIndexTag);
    for (const auto& [bbq, n] : periods) EXPECT_EQ(DbfCountBbqRecords(*data.Table(), bbq), n) << bbq;
    // Periods after the last and before the first give 0.
    EXPECT_EQ(DbfCountBbqRecords(*data.Table(), "2028----"), 0);
    EXPECT_EQ(DbfCountBbqRecords(*data.Table(), "2022----"), 0);
}

TEST_F(TaskLoadingTest, DisplayNamesAndTheReportList)
{
    TTask task;
    task.LoadFromFolder(dir.Str() + "sample", true);
    TReport& b1 = *task.FindReport("B1");
    b1.DetailName = "利润表";
    b1.Alias = " ";
    // Kind 0 gives the caption, 1 the alias or the name when the alias is blank, 2 the name;
    // withTask puts the task's caption and "--" in front.
    struct Case {
        int kind;
        bool withTask;
        std::string text;
    } cases[] = {
        {0, false, "利润表"},
        {1, false, "B1"},  // a blank alias gives the name
        {2, false, "B1"},
        {0, true, task.Caption + "--利润表"},
    };
    for (const Case& c : cases) {
        std::string text;
        GetReportDisplayName(b1, c.kind, c.withTask, text);
        EXPECT_EQ(text, c.text) << c.kind << c.withTask;
    }
    std::vector<std::pair<std::string, TReport*>> list;
    ListReportsWithCaptions(task, list);
    ASSERT_EQ(list.size(), task.Reports.size());
    // B1 is the second entry of the sample's report list, shown by its caption.
    EXPECT_EQ(list[1].first, "利润表");
    EXPECT_EQ(list[1].second, &b1);
}

TEST_F(TaskLoadingTest, DataCellsByRowsAndByColumns)
{
    TTask task;
    task.LoadFromFolder(dir.Str() + "sample", true);
    TReport& xxb = *task.GetXxbReport();
    // The information report's data cells are B1..B6 and the header cells BACKUSER and BACKUPDATE; the
    // text cell A3 made a data cell tells the two orders apart.
    TMainCell& a3 = *xxb.GetCell(2, 0)->MainCell();
    // A3 becomes a data cell with an id one past the report's highest, so it sorts last by id.
    a3.Kind = mkData;
    a3.GetDataCell()->id = ++xxb.MaxCellUniqueId;
    auto names = [&](bool byRows) {
        std::vector<std::string> list;
        auto proc = [&](TDataCell& cell) { list.push_back(cell.MainCell->GetName()); };
        byRows ? ForEachDataCellByRows(xxb, proc) : ForEachDataCellByColumns(xxb, proc);
        return list;
    };
    // By rows A3 falls between rows 2 and 3; by columns it comes first, as column A precedes B.
    EXPECT_EQ(names(true),
              (std::vector<std::string>{"B1", "B2", "A3", "B3", "B4", "B5", "B6", "BACKUSER", "BACKUPDATE"}));
    EXPECT_EQ(names(false),
              (std::vector<std::string>{"A3", "B1", "B2", "B3", "B4", "B5", "B6", "BACKUSER", "BACKUPDATE"}));

    // Sorting a list of the grid's data cells gives the same orders; order 2 sorts by id.
    std::vector<TDataCell*> cells;
    for (const char* name : {"B6", "B3", "A3", "B1", "B2", "B5", "B4"})
        cells.push_back(xxb.GetCell(name[1] - '1', name[0] - 'A')->MainCell()->GetDataCell());
    auto namesOf = [](const std::vector<TDataCell*>& list) {
        std::string text;
        for (const TDataCell* cell : list) text += cell->MainCell->GetName() + " ";
        return text;
    };
    // Orders 0 and 1 match the row and column walks above.
    SortCellList(cells, 0);
    EXPECT_EQ(namesOf(cells), "B1 B2 A3 B3 B4 B5 B6 ");
    SortCellList(cells, 1);
    EXPECT_EQ(namesOf(cells), "A3 B1 B2 B3 B4 B5 B6 ");
    SortCellList(cells, 2);
    EXPECT_EQ(namesOf(cells), "B1 B2 B3 B4 B5 B6 A3 ");  // A3 has the newest id
}

}  // namespace
}  // namespace qs::api
