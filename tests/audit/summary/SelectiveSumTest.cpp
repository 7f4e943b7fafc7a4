/*
 * Exercises the selective summary: RunSelectiveSum adds chosen base units' records over a range of
 * periods into the current unit's cells and list view table, and StoreSelectiveSumResult writes
 * that result to a named dataset. The fixture builds info and B1 records for each unit in each
 * period that has records. Its helpers turn period names into indices and units into info record
 * numbers, and take byte digests of the folder's files. Each test builds options through Option,
 * runs the summary, then reads back cell values, view rows or file digests.
 */
#include "audit/summary/SelectiveSum.h"
#include "audit/summary/Texts.h"

#include "platform/base/Seam.h"
#include "platform/encoding/Gbk.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/seams/FormulaSeam.h"
#include "tests/audit/summary/ListSummaryFixture.h"
#include "tests/support/MessageOf.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

namespace qs::audit {
namespace {

// Base units A, B and C below the summary unit S in three periods (the middle one without records):
// B1's income and PX rows per unit. S is the current unit.
class SelectiveSumTest : public test::ListSummaryFixture {
protected:
    static constexpr const char* kJan = "2026-01-";
    static constexpr const char* kFeb = "2026-02-";
    static constexpr const char* kMar = "2026-03-";

    SelectiveSumTest()
    {
        // kFeb is listed but never given records, so a range across it meets a period with nothing
        // to add.
        task.BbqList = {kJan, kFeb, kMar, kPeriod};
        for (const char* bbq : {kJan, kMar, kPeriod}) {
            UnitIn(bbq, "S", "9", "--", "");
            // A and B carry income 100 and 50 while C has none, so summing all three over one
            // period yields 150.
            UnitIn(bbq, "A", "0", "S", "100");
            UnitIn(bbq, "B", "0", "S", "50");
            UnitIn(bbq, "C", "0", "S", "");
        }
        // S is made the current unit, so every summary result lands in S's cells and view rows.
        task.CurrentUserid = "S";
        task.CurrentBtype = "9";
        task.CurrentBbq = kPeriod;
    }
    void UnitIn(const std::string& bbq, const std::string& userid, const std::string& btype,
                const std::string& upid, const std::string& income)
    {
        xbase::Table& xxb = *task.XxbTable();
        // The key record is appended and made current before its name field is set, and the flush
        // writes it out before B1's record is added the same way.
        api::DbfGoRecord(xxb, api::AppendKeyRecord(&xxb, bbq, userid, btype, "unit " + userid, upid));
        api::DbfSetFieldText(xxb, task.GetXxbReport()->DataCells[0]->GetDbFieldName(), "unit " + userid);
        ASSERT_EQ(xxb.Flush(), 0);
        xbase::Table& b1 = *task.FindReport("B1")->MainTable->Table();
        api::DbfGoRecord(b1, api::AppendKeyRecord(&b1, bbq, userid, btype, "", ""));
        api::DbfSetFieldText(b1, Income().GetDbFieldName(), income);
        ASSERT_EQ(b1.Flush(), 0);
    }
    api::TDataCell& Income() { return *task.FindReport("B1")->DataCells[0]; }
    int PeriodIndex(const char* bbq)
    {
        // Gives the period's position in BbqList, e.g. kMar gives 2; a name not in the list gives
        // the list's size.
        return static_cast<int>(std::find(task.BbqList.begin(), task.BbqList.end(), bbq) - task.BbqList.begin());
    }
    std::int64_t InfoRecord(const std::string& userid)
    {
        // A selected unit is given by the record number of its base-unit info record in kPeriod.
        EXPECT_TRUE(api::SeekRecordKey(*task.XxbTable(), kPeriod, userid, "0"));
        return task.XxbTable()->RecNo();
    }
    TSelectiveSumOption Option(const char* first, const char* last, const std::string& reports = "B1;B2;PX")
    {
        TSelectiveSumOption option;
        option.FirstPeriod = PeriodIndex(first);
        option.LastPeriod = PeriodIndex(last);
        option.Reports = reports;
        return option;
    }
    // S's rows of the PX summary view table.
    std::vector<std::string> ViewRows()
    {
        api::TRpDataset view;
        // CurrentTable is saved before the open and put back after it, so the report keeps its
        // current table for what follows.
        api::TRpDataset* current = Report().CurrentTable;
        Report().OpenDataset(view, Report().GetHzTableFileName(), false);
        Report().CurrentTable = current;
        return RowsOf(*view.Table(), "S");
    }
    // Every file of the task folder with a digest of its bytes.
    std::map<std::string, std::size_t> Digests()
    {
        std::map<std::string, std::size_t> digests;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            // Keys are paths relative to the folder, so two snapshots compare file by file; an
            // equal hash is taken as unchanged bytes.
            digests[std::filesystem::relative(entry.path(), folder).string()] =
                std::hash<std::string>{}(bytes.str());
        }
        return digests;
    }
};

TEST_F(SelectiveSumTest, SelectedUnitsAreSummedIntoTheCells)
{
    TSelectiveSumOption option = Option(kPeriod, kPeriod);
    option.OnlySelected = true;
    // Only A and B are chosen, giving 100 + 50 = 150.
    option.Units = {InfoRecord("A"), InfoRecord("B")};
    RunSelectiveSum(task, option);
    EXPECT_EQ(Income().Value, "150");
}

TEST_F(SelectiveSumTest, PeriodsWithoutRecordsAreSkippedAndEachPeriodAddsItsUnits)
{
    // January adds 150, February has no records and adds nothing, and March adds 150, for 300 in
    // all.
    RunSelectiveSum(task, Option(kJan, kMar));
    EXPECT_EQ(Income().Value, "300");
}

TEST_F(SelectiveSumTest, ConditionChoosesUnitsAndZeroSumsLeaveEmptyCellsEmpty)
{
    struct Case {
        const char* condition;
        const char* before;
        const char* after;
    } cases[] = {
        {"XXB->B1=\"unit A\"", "", "100"}, {"XXB->B1=\"nobody\"", "", ""}, {"XXB->B1=\"nobody\"", "7", "0"}};
    for (const Case& c : cases) {
        Income().Value = c.before;
        TSelectiveSumOption option = Option(kPeriod, kPeriod);
        option.Condition = c.condition;
        RunSelectiveSum(task, option);
        EXPECT_EQ(Income().Value, c.after) << c.condition << " " << c.before;
    }
    TSelectiveSumOption bad = Option(kPeriod, kPeriod);
    bad.Condition = "XXB->B1=";
    // A condition that does not parse raises a message made of kBadCondition followed by the
    // condition's text.
    EXPECT_EQ(test::MessageOf([&] { RunSelectiveSum(task, bad); }),
              std::string(texts::kBadCondition) + "XXB->B1=");
}

TEST_F(SelectiveSumTest, ReportsNotChosenAreEmptiedButTheInformationReport)
{
    api::TReport& b2 = *task.FindReport("B2");
    b2.DataCells[0]->Value = "12";
    api::TDataCell& name = *task.GetXxbReport()->DataCells[0];
    name.Value = "kept";
    // Only B1 is chosen: B2's value is cleared, while the information report's name cell keeps its
    // value.
    RunSelectiveSum(task, Option(kPeriod, kPeriod, "B1"));
    EXPECT_EQ(b2.DataCells[0]->Value, "");
    EXPECT_EQ(name.Value, "kept");
    EXPECT_EQ(Income().Value, "150");
}

// A report that reads another and comes before it in the choice calculates again, whole, once the one it
// reads holds its new values: its own cells that read the cells taking those values follow them too.
TEST_F(SelectiveSumTest, ReportsThatReadOthersCalculateWholeAfterThem)
{
    api::TReport& b1 = *task.FindReport("B1");
    api::TReport& b2 = *task.FindReport("B2");
    // B1's profit and B2's tax are calculated rather than summed; B2's last cell doubles the tax; B1 names
    // B2 among the reports that read it.
    b1.FindDataCell("B3")->isAutoSum = 0;
    b2.FindDataCell("B1")->isAutoSum = 0;
    // B4's formula text becomes B1*2 and its Hz part is emptied.
    lib::TExp& doubled = b2.FindDataCell("B4")->FormulaExp;
    doubled.Zz = "B1*2";
    doubled.Hz.clear();
    b1.RelationshipRps = "B2";
    // The sheets' mode, as the selective summary runs from the main window (the compile sets it too).
    api::TSwitchGuard sheetMode(api::CalcSwitches().SheetModeFlag, true);
    // Formulas are set up after the edit, so B2 calculates with the new B4 formula.
    Seam<api::IFormulaSeam>().InitReportFormulas(b2);
    // B2 is listed before the B1 it reads. B4 holding 75, twice the 37.5 in B2's B1, shows that B2
    // calculated again after B1 held its sums.
    RunSelectiveSum(task, Option(kPeriod, kPeriod, "B2;B1"));
    EXPECT_EQ(b1.FindDataCell("B3")->Value, "150");
    EXPECT_EQ(b2.FindDataCell("B1")->Value, "37.5");
    EXPECT_EQ(b2.FindDataCell("B4")->Value, "75");
}

// way is written to D2GatherType and subtotals to D2SubHJ.
struct ViewCase {
    const char* name;
    int way;
    bool subtotals;
    std::vector<std::string> rows;  // S's view rows
};

class SelectiveSumViews : public SelectiveSumTest, public ::testing::WithParamInterface<ViewCase> {};

TEST_P(SelectiveSumViews, ListRowsAreSummedIntoTheViewTableByTheirWay)
{
    const ViewCase& c = GetParam();
    Report().D2GatherType = static_cast<std::uint8_t>(c.way);
    Report().D2SubHJ = c.subtotals;
    Put({"A", "0", "0", "0", "0101", "5", "1.5"});
    Put({"A", "0", "0", "1", "01", "500"});  // a subtotal row: never summed
    Put({"A", "0", "1", "", "", "5", "1.5"});
    Put({"B", "0", "0", "0", "0102", "7"});
    Put({"B", "0", "0", "0", "02", "4"});
    Put({"B", "0", "1", "", "", "11"});
    RunSelectiveSum(task, Option(kPeriod, kPeriod));
    EXPECT_EQ(ViewRows(), c.rows);
    EXPECT_EQ(Rows("S"), std::vector<std::string>{});  // the stored rows are not touched
}

// In TopCodes, 0101 (5, 1.5) and 0102 (7) both fall under 01, giving 12 and 1.5, while 02 stays 4.
// Totals adds the two units' total rows, 5 and 11, to 16. A's subtotal row of 500 appears under no
// way.
INSTANTIATE_TEST_SUITE_P(
    Cases, SelectiveSumViews,
    ::testing::Values(
        ViewCase{"Totals", 0, false, {"0|||16|1.5"}},
        ViewCase{"CopiesOfOrdinaryRows", 1, false, {"0|0|0101|5|1.5", "0|0|0102|7|", "0|0|02|4|"}},
        ViewCase{"ListOfTotals", 2, false, {"0|||11|", "0|||5|1.5"}},
        ViewCase{"TopCodes", 3, false, {"0||01|12|1.5", "0||02|4|0"}},
        ViewCase{"Codes", 4, false, {"0||0101|5|1.5", "0||0102|7|0", "0||02|4|0"}},
        ViewCase{"CodesWithParents", 4, true, {"0||0101|5|1.5", "0||0102|7|0", "0||01|12|1.5", "0||02|4|0"}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(SelectiveSumTest, NothingIsStoredUntilTheResultIsSavedAndThenOnlyIntoItsDataset)
{
    Put({"A", "0", "0", "0", "0101", "5"});
    Put({"B", "0", "0", "0", "0102", "7"});
    Report().D2GatherType = 1;
    const auto isView = [](const std::string& path) {
        const std::string file = std::filesystem::path(path).filename().string();
        // File names are upper-cased before the prefix check, so view tables match whatever the
        // case of their HZ_ prefix.
        return enc::AsciiUpper(file).starts_with("HZ_");
    };
    auto before = Digests();
    RunSelectiveSum(task, Option(kPeriod, kPeriod));
    auto after = Digests();
    // View tables are left out of both snapshots: the run may rewrite them, and the test asks only
    // that no other file changed.
    std::erase_if(before, [&](const auto& e) { return isView(e.first); });
    std::erase_if(after, [&](const auto& e) { return isView(e.first); });
    EXPECT_EQ(after, before);

    StoreSelectiveSumResult(task, "Main_SS", kPeriod, "选择汇总", "0", "SS1", "REG");
    auto saved = Digests();
    // After saving, the only files allowed to differ from the first snapshot are view tables and
    // files whose path contains MAIN_SS.
    std::erase_if(saved, [&](const auto& e) {
        return isView(e.first) || enc::AsciiUpper(e.first).find("MAIN_SS") != std::string::npos;
    });
    EXPECT_EQ(saved, before);

    // The stored set, read back from the dataset's tables.
    xbase::Table& b1 = *task.FindReport("B1")->GetDataset("Main_SS", false)->Table();
    ASSERT_TRUE(api::SeekRecordKey(b1, kPeriod, "SS1", "0"));
    EXPECT_EQ(api::DbfGetFieldText(b1, Income().GetDbFieldName()), "150");
    xbase::Table& info = *task.GetXxbReport()->GetDataset("Main_SS", false)->Table();
    ASSERT_TRUE(api::SeekRecordKey(info, kPeriod, "SS1", "0"));
    EXPECT_EQ(api::RecGetUsername(info), "选择汇总");
    EXPECT_EQ(lib::Trim(api::RecGetUpid(info)), "REG");
    // With D2GatherType 1 the stored list rows are the copies of A's and B's ordinary rows.
    EXPECT_EQ(RowsOf(*Report().GetDataset("Main_SS", false)->Table(), "SS1", "0"),
              (std::vector<std::string>{"0|0|0101|5|", "0|0|0102|7|"}));

    // Saving again replaces the key's records.
    StoreSelectiveSumResult(task, "Main_SS", kPeriod, "选择汇总", "0", "SS1", "REG");
    // A second save under the same key still leaves two rows, so the key's records are replaced,
    // not appended.
    EXPECT_EQ(RowsOf(*Report().GetDataset("Main_SS", false)->Table(), "SS1", "0").size(), 2u);
}

}  // namespace
}  // namespace qs::audit
