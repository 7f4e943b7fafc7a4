#include "audit/summary/ListSummary.h"
#include "audit/summary/Summary.h"

#include "formula/Install.h"
#include "lib/RtlText.h"
#include "lib/StrUtil.h"
#include "platform/base/App.h"
#include "platform/encoding/Gbk.h"
#include "platform/xbase/Table.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/storage/DbfAccess.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/TablePosition.h"
#include "share/api/task/Task.h"
#include "share/api/task/TaskOption.h"
#include "tests/audit/summary/ListSummaryFixture.h"
#include "tests/support/RunProgram.h"
#include "tests/support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qs::audit {
namespace {

// The unit tree of the edge cases: S above the base units A and B and the lower summary unit M.
class ListSummaryCases : public test::ListSummaryFixture {
protected:
    ListSummaryCases()
    {
        Unit("S", "9", "--");
        Unit("A", "0", "S");
        Unit("B", "0", "S");
        Unit("M", "9", "S");
    }
};

struct WayCase {
    const char* name;
    int way;
    bool subtotals = false;                  // D2SubHJ
    std::vector<std::string> specials = {};  // Specialcodelist
    std::vector<test::TRow> rows = {};       // of the lower units
    std::vector<std::string> expected = {};  // S's rows afterwards ("ISHJ|OPTION|code|quantity|amount")
};

class ListSummaryWays : public ListSummaryCases, public ::testing::WithParamInterface<WayCase> {};

TEST_P(ListSummaryWays, SummaryUnitReceivesTheRowsOfItsWay)
{
    const WayCase& c = GetParam();
    Report().D2GatherType = static_cast<std::uint8_t>(c.way);
    Report().D2SubHJ = c.subtotals;
    Report().Specialcodelist = c.specials;
    Report().FindDataCellByName("A2")->DetailName = "单位代码";  // way 2 writes each unit's code there
    Put({"S", "9", "0", "0", "0101", "999"});                    // an old row of S that the summary replaces
    Put({"S", "9", "1", "", "", "999"});
    for (const test::TRow& row : c.rows) Put(row);

    Sum("S");
    EXPECT_EQ(Rows("S"), c.expected);
}

using test::TRow;

INSTANTIATE_TEST_SUITE_P(Cases, ListSummaryWays,
                         ::testing::Values(
                             // The total rows are summed, not the ordinary rows.
                             WayCase{"TotalRowsOfThreeUnits",
                                     0,
                                     false,
                                     {},
                                     {{"A", "0", "0", "0", "0101", "100"},
                                      {"A", "0", "1", "", "", "1"},
                                      {"B", "0", "1", "", "", "2"},
                                      {"M", "9", "1", "", "", "3"}},
                                     {"0|0||6|0", "1|||6|0"}},
                             WayCase{"ListOfTotalsWithAUnitWithoutTotalRow",
                                     2,
                                     false,
                                     {},
                                     {{"A", "0", "0", "0", "0101", "5"},
                                      {"A", "0", "1", "", "", "5", "2.5"},
                                      {"B", "0", "0", "0", "0102", "7"},
                                      {"M", "9", "1", "", "", "9"}},  // no ordinary rows: no list row
                                     {"0||A|5|2.5", "0||B||", "1|||5|2.5"}},
                             WayCase{"TopCodesRollUpAndALeafTopCodeIsNotWritten",
                                     3,
                                     false,
                                     {},
                                     {{"A", "0", "0", "0", "0101", "5"},
                                      {"A", "0", "0", "0", "02", "4"},
                                      {"B", "0", "0", "0", "0102", "7"}},
                                     {"0|0|01|12|0", "1|||12|0"}},
                             WayCase{
                                 "CodesWithSubtotalsThatNeitherCountNorAreSummedAgain",
                                 4,
                                 true,
                                 {},
                                 {{"A", "0", "0", "0", "0101", "5"},
                                  {"B", "0", "0", "0", "0102", "7"},
                                  {"B", "0", "0", "0", "02", "4"},
                                  {"M", "9", "0", "1", "01", "100"},
                                  {"M", "9", "0", "0", "0101", "1"}},
                                 {"0|0|0101|6|0", "0|0|0102|7|0", "0|0|02|4|0", "0|1|01|13|0", "1|||17|0"}},
                             WayCase{"SpecialCodeKeepsItsRowOnly",
                                     4,
                                     true,
                                     {"0102"},
                                     {{"A", "0", "0", "0", "0101", "5"}, {"B", "0", "0", "0", "0102", "7"}},
                                     {"0|0|0101|5|0", "0|0|0102|7|0", "0|1|01|5|0", "1|||5|0"}},
                             WayCase{"CodesWithoutSubtotals",
                                     4,
                                     false,
                                     {},
                                     {{"A", "0", "0", "0", "0101", "5"}, {"B", "0", "0", "0", "0101", "1"}},
                                     {"0|0|0101|6|0", "1|||6|0"}}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(ListSummaryCases, CopiedTotalRowsBecomeSubtotalsAndTheTotalCountsOrdinaryRowsOnly)
{
    Report().D2GatherType = 1;
    task.Option->PlanarHjAsXiaoJi = true;
    Put({"A", "0", "0", "0", "0101", "5"});
    Put({"A", "0", "0", "1", "01", "50"});  // a subtotal row of A's own
    Put({"A", "0", "1", "", "", "5"});
    Put({"M", "9", "0", "", "0102", "7"});
    Put({"M", "9", "1", "A", "", "7"});
    Sum("S");
    EXPECT_EQ(Rows("S"), (std::vector<std::string>{"0|0|0101|5|", "0|1|01|50|", "0|A|小计|5|", "0|A|小计|7|",
                                                   "0||0102|7|", "1|A||12|0"}));
}

TEST_F(ListSummaryCases, WithoutSubtotalsAsRowsOnlyOrdinaryRowsAreCopied)
{
    Report().D2GatherType = 1;
    task.Option->PlanarHjAsXiaoJi = false;
    Put({"A", "0", "0", "0", "0101", "5"});
    Put({"A", "0", "0", "1", "01", "50"});
    Put({"A", "0", "1", "", "", "5"});
    Sum("S");
    EXPECT_EQ(Rows("S"), (std::vector<std::string>{"0|0|0101|5|", "1|A||5|0"}));
}

TEST_F(ListSummaryCases, CopyingTwiceReusesTheRowsInPlace)
{
    Report().D2GatherType = 1;
    task.Option->PlanarHjAsXiaoJi = true;
    for (const char* code : {"0101", "0102", "02"}) Put({"A", "0", "0", "0", code, "1"});
    Put({"B", "0", "0", "0", "0101", "2"});
    Sum("S");
    const std::vector<std::string> first = Rows("S");
    const std::int64_t records = Table().RecCount();
    Sum("S");
    EXPECT_EQ(Rows("S"), first);
    EXPECT_EQ(Table().RecCount(), records);
    ASSERT_EQ(first.size(), 5u);

    // One row fewer below: the row left over goes.
    xbase::Table& table = Table();
    ASSERT_TRUE(api::SeekKey(table, api::MakeRecordKey(kPeriod, "B", "0")));
    ASSERT_EQ(table.Delete(), 0);
    ASSERT_EQ(table.Flush(), 0);
    Sum("S");
    EXPECT_EQ(Rows("S").size(), 4u);
    EXPECT_EQ(Table().RecCount(), records);
}

TEST_F(ListSummaryCases, NoRowsBelowLeaveTheSummaryUnitWithoutRows)
{
    Report().D2GatherType = 1;
    Put({"S", "9", "0", "0", "0101", "3"});
    Put({"S", "9", "1", "A", "", "3"});
    Sum("S");
    EXPECT_TRUE(Rows("S").empty());
}

TEST_F(ListSummaryCases, CodeWaysWithoutTheCodeCellLeaveTheRowsAsTheyAre)
{
    for (int way : {3, 4}) {
        Report().D2GatherType = static_cast<std::uint8_t>(way);
        Report().D2HZCodeCellName = "Z9";
        Put({"S", "9", "0", "0", "0101", "3"});
        Put({"A", "0", "0", "0", "0102", "8"});
        const std::vector<std::string> before = Rows("S");
        Sum("S");
        EXPECT_EQ(Rows("S"), before) << way;
    }
}

TEST_F(ListSummaryCases, GatherFilterLeavesUnitsOut)
{
    Report().D2GatherType = 2;
    // Only units whose information record names a staff of at least 10 take part.
    api::TReport& xxb = *task.GetXxbReport();
    const std::string staff = xxb.DataCells[2]->GetDbFieldName();
    for (const auto& [unit, count] : {std::pair{"A", "12"}, std::pair{"B", "3"}}) {
        Put({unit, "0", "0", "0", "0101", "1"});
        Put({unit, "0", "1", "", "", "1"});
        xbase::Table& info = *task.XxbTable();
        ASSERT_TRUE(api::SeekRecordKey(info, kPeriod, unit, "0"));
        api::DbfSetFieldText(info, staff, count);
        ASSERT_EQ(info.Flush(), 0);
    }
    Report().FindDataCellByName("A2")->DetailName = "单位代码";
    SetGatherFilter("XXB->B3>=10");
    Sum("S");
    EXPECT_EQ(Rows("S"), (std::vector<std::string>{"0||A|1|", "1|||1|0"}));
}

TEST_F(ListSummaryCases, RecursiveSummaryWritesLowerUnitsFirst)
{
    Report().D2GatherType = 0;
    Unit("C", "0", "M");
    Put({"C", "0", "1", "", "", "4"});
    Put({"M", "9", "1", "", "", "1000"});  // stale: recomputed from C first
    Put({"A", "0", "1", "", "", "1"});
    SumUnit(task, DataReports(task), "S", true, false);
    EXPECT_EQ(Rows("M"), (std::vector<std::string>{"0|0||4|0", "1|||4|0"}));
    EXPECT_EQ(Rows("S"), (std::vector<std::string>{"0|0||5|0", "1|||5|0"}));
}

TEST_F(ListSummaryCases, SubordinateRowsAreCopiedIntoTheViewTable)
{
    Unit("C", "0", "M");
    Put({"A", "0", "0", "0", "0101", "5"});
    Put({"A", "0", "0", "1", "01", "5"});  // subtotal rows never
    Put({"A", "0", "1", "", "", "5"});
    Put({"C", "0", "0", "0", "0102", "7"});
    Put({"C", "0", "1", "", "", "7"});
    test::TempDir viewDir;
    api::TRpDataset view(Table().GetEngine());
    Report().CreateDataTable(view, viewDir.Str() + "Hz_PX.Dbf");
    xbase::Table& dest = *view.Table();
    struct Case {
        bool recursive, totalRows;
        std::vector<std::string> rows;
    } cases[] = {{true, false, {"0|0|0101|5|", "0|0|0102|7|"}},
                 {false, false, {"0|0|0101|5|"}},
                 {true, true, {"0|0||5|", "0|0||7|"}}};
    for (const Case& c : cases) {
        api::DeleteAllRecords(dest);
        CopySubordinateRows(task, kPeriod, "S", Report(), c.recursive, Table(), dest, c.totalRows);
        EXPECT_EQ(RowsOf(dest, "S"), c.rows) << c.recursive << c.totalRows;
    }
}

// A summary run again over its own rows takes over the unit's old records: the rows are those of the lower
// units' rows as they are now, the old rows left over are gone, and the table does not grow.
struct RerunCase {
    const char* name;
    int way;
    std::vector<std::string> first, withoutB;  // S's rows with B's rows, and after B lost every row
};

class ListSummaryReruns : public ListSummaryCases, public ::testing::WithParamInterface<RerunCase> {};

TEST_P(ListSummaryReruns, RowsFollowTheLowerUnitsAndTheTableDoesNotGrow)
{
    const RerunCase& c = GetParam();
    Report().D2GatherType = static_cast<std::uint8_t>(c.way);
    Report().D2SubHJ = c.way == 4;
    Report().FindDataCellByName("A2")->DetailName = "单位代码";
    Put({"S", "9", "0", "0", "0101", "999"});  // old rows of S: a row, a subtotal row and the total row
    Put({"S", "9", "0", "1", "01", "999"});
    Put({"S", "9", "1", "", "", "999"});
    for (const test::TRow& row : std::vector<test::TRow>{{"A", "0", "0", "0", "0101", "5"},
                                                         {"A", "0", "0", "0", "02", "4"},
                                                         {"A", "0", "1", "", "", "9"},
                                                         {"B", "0", "0", "0", "0102", "7"},
                                                         {"B", "0", "1", "", "", "7"}})
        Put(row);

    Sum("S");
    EXPECT_EQ(Rows("S"), c.first);
    const std::int64_t records = Table().RecCount();
    Sum("S");
    EXPECT_EQ(Rows("S"), c.first);
    EXPECT_EQ(Table().RecCount(), records);

    {
        api::TTablePosition main(Table(), api::kMainIndexTag);
        api::DeleteRecordsOfKey(Table(), kPeriod, "B", "0", nullptr);
    }
    Sum("S");
    EXPECT_EQ(Rows("S"), c.withoutB);
    EXPECT_EQ(Table().RecCount(), records);  // fewer rows: old records taken over, none appended
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListSummaryReruns,
    ::testing::Values(RerunCase{"Totals", 0, {"0|0||16|0", "1|||16|0"}, {"0|0||9|0", "1|||9|0"}},
                      RerunCase{"ListOfTotals", 2, {"0||A|9|", "0||B|7|", "1|||16|0"}, {"0||A|9|", "1|||9|0"}},
                      RerunCase{"TopCodes", 3, {"0|0|01|12|0", "1|||12|0"}, {"0|0|01|5|0", "1|||5|0"}},
                      RerunCase{"CodesWithSubtotals",
                                4,
                                {"0|0|0101|5|0", "0|0|0102|7|0", "0|0|02|4|0", "0|1|01|12|0", "1|||16|0"},
                                {"0|0|0101|5|0", "0|0|02|4|0", "0|1|01|5|0", "1|||9|0"}}),
    [](const auto& param) { return std::string(param.param.name); });

// Way 2's list rows all have the same key when no cell takes the unit's code: the table shows them in
// the lower units' order, also when a run takes over the records of an earlier one.
TEST_F(ListSummaryCases, ListRowsOfEqualKeysKeepTheLowerUnitsOrder)
{
    Report().D2GatherType = 2;
    Put({"S", "9", "0", "0", "02", "999"});  // old rows whose key order is not their record order
    Put({"S", "9", "0", "0", "01", "998"});
    for (const char* unit : {"A", "B", "M"}) {
        const std::string btype = std::string(unit) == "M" ? "9" : "0";
        Put({unit, btype, "0", "0", "0101", "1"});
    }
    Put({"M", "9", "1", "", "", "3"});  // the total rows, put in another order than the units'
    Put({"A", "0", "1", "", "", "1"});
    Put({"B", "0", "1", "", "", "2"});
    // The quantities of S's ordinary rows as the main tag orders them.
    auto quantities = [this] {
        std::vector<std::string> seen;
        xbase::Table& table = Table();
        api::TTablePosition keep(table, api::kMainIndexTag);
        const std::string key = api::MakeRecordKey(kPeriod, "S", "9") + "0";
        for (bool found = api::SeekKey(table, key); found; found = api::SeekNextKey(table, key))
            seen.push_back(lib::Trim(api::DbfGetFieldText(table, FieldOf("B2"))));
        return seen;
    };
    for (int run = 0; run < 2; ++run) {
        Sum("S");
        EXPECT_EQ(quantities(), (std::vector<std::string>{"1", "2", "3"})) << run;
    }
}

// A run over a tree reads the lists' rows of the whole period at once, a summary of one unit only its
// lower units' rows: both must write the same records. The tree mixes base and summary units below M, has
// a unit without rows (B, D), rows of equal keys in several units, every unit's rows spread over the
// table's record order, and old rows of the summary units that the run replaces before the units above
// read them.
struct TreeRunCase {
    const char* name;
    int way;
    bool subtotals = false, copyTotals = false;
    std::vector<std::string> specials = {};
};

class ListSummaryTreeRuns : public ListSummaryCases, public ::testing::WithParamInterface<TreeRunCase> {
protected:
    ListSummaryTreeRuns()
    {
        // S: A, B, M (from ListSummaryCases); M: C, D, N; N: E.
        Unit("C", "0", "M");
        Unit("D", "0", "M");
        Unit("N", "9", "M");
        Unit("E", "0", "N");
    }

    // Every record of the table in record order, as stored.
    std::vector<std::string> Records()
    {
        std::vector<std::string> records;
        xbase::Table& table = Table();
        api::TTablePosition keep(table);
        for (std::int64_t r = 1; r <= table.RecCount(); ++r) {
            EXPECT_EQ(api::DbfGoRecord(table, r), r);
            records.emplace_back(table.Record(), static_cast<std::size_t>(table.RecordLength()));
        }
        return records;
    }
};

TEST_P(ListSummaryTreeRuns, RunOverTheTreeWritesWhatUnitByUnitSummariesWrite)
{
    const TreeRunCase& c = GetParam();
    Report().D2GatherType = static_cast<std::uint8_t>(c.way);
    Report().D2SubHJ = c.subtotals;
    Report().Specialcodelist = c.specials;
    Report().FindDataCellByName("A2")->DetailName = "单位代码";
    task.Option->PlanarHjAsXiaoJi = c.copyTotals;
    // Old rows of the summary units, wrong for what is below them.
    for (const char* unit : {"S", "M", "N"}) {
        Put({unit, "9", "0", "0", "0101", "900", "1.5"});
        Put({unit, "9", "0", "1", "01", "900"});
        Put({unit, "9", "1", "", "", "900", "1.5"});
    }
    // The base units' rows, one unit after another row by row.
    const std::vector<std::vector<TRow>> rows = {{{"A", "0", "0", "0", "0101", "5", "1.25"},
                                                  {"A", "0", "0", "0", "02", "4"},
                                                  {"A", "0", "1", "", "", "9", "1.25"}},
                                                 {{"C", "0", "0", "0", "0101", "7", "2.5"},
                                                  {"C", "0", "0", "1", "01", "70"},
                                                  {"C", "0", "0", "0", "0102", "3"},
                                                  {"C", "0", "1", "", "", "10", "2.5"}},
                                                 {{"E", "0", "0", "0", "0101", "2"},
                                                  {"E", "0", "0", "0", "0301", "6", "0.75"},
                                                  {"E", "0", "1", "", "", "8", "0.75"}}};
    for (std::size_t r = 0; r < 4; ++r)
        for (const std::vector<TRow>& unit : rows)
            if (r < unit.size()) Put(unit[r]);

    for (const bool fromTop : {true, false}) {
        SCOPED_TRACE(fromTop ? "from S down" : "from N up");
        // The run over the tree: S and everything below it, or N and below it and then the units above.
        if (fromTop)
            SumUnit(task, DataReports(task), "S", true, false);
        else
            SumUnit(task, DataReports(task), "N", true, true);
        const std::vector<std::string> run = Records();
        ASSERT_FALSE(Rows("S").empty());
        // Unit by unit from below over the run's rows: each unit gets the same rows again, in place.
        for (const char* unit : {"N", "M", "S"}) Sum(unit);
        EXPECT_EQ(Records(), run);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ListSummaryTreeRuns,
                         ::testing::Values(TreeRunCase{"Totals", 0},
                                           TreeRunCase{"CopiesWithSubtotals", 1, false, true},
                                           TreeRunCase{"CopiesOfOrdinaryRows", 1},
                                           TreeRunCase{"ListOfTotals", 2},
                                           TreeRunCase{"TopCodes", 3, false, false, {"0102"}},
                                           TreeRunCase{"CodesWithSubtotals", 4, true, false, {"0301"}}),
                         [](const auto& param) { return std::string(param.param.name); });

// ---- against an independent computation ----

// Twelve lower units (ten base units, two summary units) with rows of every kind: codes at both levels, a
// code outside the group, special codes, subtotal rows of their own, units with only ordinary rows or
// only a total row, amounts with decimals and empty ones.
class ListSummaryOracle : public test::ListSummaryFixture {
protected:
    ListSummaryOracle()
    {
        Unit("S", "9", "--");
        const char* codes[] = {"01", "0101", "0102", "02", "03", "0301", "99"};
        std::uint32_t seed = 7;
        auto next = [&seed](std::uint32_t n) {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 16) % n;
        };
        for (int u = 0; u < 12; ++u) {
            const std::string unit = "U" + std::to_string(10 + u);
            const std::string btype = u % 6 == 5 ? "9" : "0";
            Unit(unit, btype, "S");
            children += (children.empty() ? "" : ",") + unit + ":" + btype;
            const int rows = u == 3 ? 0 : static_cast<int>(next(5));
            for (int r = 0; r < rows; ++r) {
                const std::string amount = next(4) == 0 ? "" : std::to_string(next(1000)) + ".25";
                Put({unit, btype, "0", next(5) == 0 ? "" : "0", codes[next(7)], std::to_string(next(50)),
                     amount});
            }
            if (next(3) == 0) Put({unit, btype, "0", "1", "01", "999"});
            if (u != 4)
                Put({unit, btype, "1", btype == "9" ? "A" : "", "", std::to_string(next(500)), "1.5"});
        }
        Report().FindDataCellByName("A2")->DetailName = "单位代码";
    }

    std::string children;
};

struct OracleCase {
    const char* name;
    int way;
    bool subtotals, copyTotals;
    std::string specials;
};

class ListSummaryOracleWays : public ListSummaryOracle, public ::testing::WithParamInterface<OracleCase> {};

TEST_P(ListSummaryOracleWays, RowsMatchTheGroupByOfTheLowerUnits)
{
    const OracleCase& c = GetParam();
    Report().D2GatherType = static_cast<std::uint8_t>(c.way);
    Report().D2SubHJ = c.subtotals;
    Report().Specialcodelist = lib::SplitStr(c.specials, ",");
    task.Option->PlanarHjAsXiaoJi = c.copyTotals;
    for (int run = 0; run < 2; ++run) {  // the second run over the first one's rows gives the same
        Sum("S");
        ASSERT_EQ(Table().Flush(), 0);
        std::string output;
        ASSERT_EQ(
            test::RunProgram(
                {"/usr/bin/python3", std::string(QS_SOURCE_DIR) + "/tests/audit/summary/tools/list_oracle.py",
                 Table().Path(), folder + "_Resource/" + test::kPlanarCodeGroup + ".COD", kPeriod, "S",
                 std::to_string(c.way), c.subtotals ? "1" : "0", c.specials, c.copyTotals ? "1" : "0",
                 FieldOf("A2"), FieldOf("B2"), FieldOf("C2"), children},
                output),
            0)
            << output;
        const std::size_t split = output.find("actual\n");
        ASSERT_NE(split, std::string::npos) << output;
        const std::string expected = output.substr(0, split);
        EXPECT_EQ("expected\n" + output.substr(split + 7), expected) << run;
        EXPECT_GT(expected.size(), std::string("expected\n").size());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ListSummaryOracleWays,
                         ::testing::Values(OracleCase{"Totals", 0, false, false, ""},
                                           OracleCase{"CopiesWithSubtotals", 1, false, true, ""},
                                           OracleCase{"CopiesOfOrdinaryRows", 1, false, false, ""},
                                           OracleCase{"ListOfTotals", 2, false, false, ""},
                                           OracleCase{"TopCodes", 3, false, false, "0102"},
                                           OracleCase{"Codes", 4, false, false, ""},
                                           OracleCase{"CodesWithSubtotals", 4, true, false, "0102,03"},
                                           OracleCase{"AboveFourAsFour", 9, true, false, "0301"}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace qs::audit
