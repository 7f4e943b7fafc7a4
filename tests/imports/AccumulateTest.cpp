/*
 * Tests the accumulation of report B1 in the sample task: the settings file, the expansion of cell
 * lists, the check that paired lists match, and the running totals and averages written back into
 * B1's table. The fixture builds and loads the sample task in a temporary folder and opens its
 * report tables. Put writes a unit's information record and its B1 record for a month, Accumulator
 * prepares a run over given months, RunAll or RunForUnits performs it, and Get reads a B1 cell
 * back. Messages the code shows are collected by the scripted UI, whose count some tests check.
 */
#include "imports/Accumulate.h"
#include "imports/Install.h"

#include "formula/Install.h"
#include "lib/RtlText.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/base/Seam.h"
#include "platform/encoding/Gbk.h"
#include "platform/xbase/Table.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/storage/DbfAccess.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/Task.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace qs::imports {
namespace {

// The sample task's report B1 (income B1, cost B2, profit B3, all N 14.2) accumulates: B1 is this term,
// B2 its running total, B3 the running average of B1. Units of our own in the months of 2005.
class AccumulateTest : public ::testing::Test {
protected:
    // Installs the scripted UI and both modules into app, then makes the sample task, loads it and
    // opens its report tables.
    AccumulateTest()
    {
        ui = &test::InstallScriptedUi();
        formula::Install(app);
        Install(app);
        sample::MakeSampleTask(dir.Str() + "sample");
        task.LoadFromFolder(dir.Str() + "sample", true);
        task.OpenReportTables(task.Reports);
    }

    api::TReport& B1() { return *task.FindReport("B1"); }
    xbase::Table& Table() { return *B1().MainTable->Table(); }
    // The cell index is the index into B1's data cells: 0 is B1, 1 is B2 and 2 is B3.
    std::string Field(int cell) { return B1().DataCells[cell]->GetDbFieldName(); }

    // A unit's record of a month: its information record and its B1 record with this term's income and,
    // when given, a stored total and average.
    void Put(const std::string& month, const std::string& userid, double income,
             std::optional<double> total = std::nullopt, std::optional<double> average = std::nullopt)
    {
        // For example, month "03" gives the period "200503--".
        const std::string period = "2005" + month + "--";
        // The unit's information record is appended and flushed before its B1 record.
        api::AppendKeyRecord(task.XxbTable(), period, userid, "0", "unit " + userid, "");
        ASSERT_EQ(task.XxbTable()->Flush(), 0);
        xbase::Table& b1 = Table();
        // AppendKeyRecord returns the new record's number, and the table is moved there before the
        // floats are set.
        api::DbfGoRecord(b1, api::AppendKeyRecord(&b1, period, userid, "0", "", ""));
        api::DbfSetFloat(b1, Field(0), income);
        if (total) api::DbfSetFloat(b1, Field(1), *total);
        if (average) api::DbfSetFloat(b1, Field(2), *average);
        ASSERT_EQ(b1.Flush(), 0);
    }
    std::optional<double> Get(const std::string& month, const std::string& userid, int cell)
    {
        // nullopt when the unit has no record in that month, so a missing record is told apart
        // from a stored 0.
        if (!api::SeekRecordKey(Table(), "2005" + month + "--", userid, "0")) return std::nullopt;
        return api::DbfGetFloat(Table(), Field(cell));
    }
    std::int64_t XxbRecNo(const std::string& month, const std::string& userid)
    {
        // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function returning void.
        EXPECT_TRUE(api::SeekRecordKey(*task.XxbTable(), "2005" + month + "--", userid, "0"));
        return task.XxbTable()->RecNo();
    }
    std::unique_ptr<api::IAccumulator> Accumulator(std::vector<std::string> months, bool averages = true)
    {
        std::vector<std::string> periods;
        for (const std::string& m : months) periods.push_back("2005" + m + "--");
        auto accum = Seam<api::IAccumSeam>().MakeAccumulator(task, B1());
        // Prepare takes four cell lists: this term's B1 summed into B2 and, when averages are
        // wanted, B1 averaged into B3. Empty strings leave the average pair out.
        accum->Prepare({"B1", "B2", averages ? "B1" : "", averages ? "B3" : ""}, periods);
        return accum;
    }

    App app;
    test::TempDir dir;
    test::ScriptedUi* ui = nullptr;
    api::TTask task;
};

// ---- settings ----

TEST_F(AccumulateTest, SettingsFileRoundTripsAndIsReadAsNamesAndValues)
{
    // The fields start as "x" so that the test sees a failed read clear them.
    api::TAccumSettings read{"x", "x", "x", "x"};
    EXPECT_FALSE(ReadAccumSettings(task, read)) << "no file yet";
    EXPECT_EQ(read.ThisTerm + read.Accumulate + read.This1Term + read.Avg, "");

    // Written in lower case as given; the values are upper-cased only when read back.
    WriteAccumSettings(task, {"b1,b2", "B4:B5", "", "C1"});
    std::ifstream in(task.GetResourcePath() + "/SDMSACCUMULATE.INI", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(lib::SplitTextLines(bytes.str()),
              (std::vector<std::string>{"THISTERM=b1,b2", "ACCUMULATE=B4:B5", "THIS1TERM=", "AVG=C1"}));
    ASSERT_TRUE(ReadAccumSettings(task, read));
    EXPECT_EQ(read.ThisTerm, "B1,B2") << "values are upper-cased on reading";
    EXPECT_EQ(read.Accumulate, "B4:B5");
    EXPECT_EQ(read.Avg, "C1");

    // Other names are ignored, a later line wins, spaces around names and values go.
    std::ofstream(task.GetResourcePath() + "/SDMSACCUMULATE.INI", std::ios::binary)
        << enc::Utf8ToGbk(" thisterm = a1 \r\n说明=任意\r\nno equals sign\r\nTHISTERM=a2=a3\r\n");
    // " thisterm = a1 " is trimmed, and the later THISTERM line replaces it. The value is split at
    // its first '=', so it keeps "A2=A3". Accumulate, absent from the file, comes back empty, not
    // the earlier "B4:B5".
    ASSERT_TRUE(ReadAccumSettings(task, read));
    EXPECT_EQ(read.ThisTerm, "A2=A3");
    EXPECT_EQ(read.Accumulate, "");
}

// ---- cell lists ----

TEST_F(AccumulateTest, CellListsExpandRangesAndRefuseOtherReports)
{
    EXPECT_EQ(ExpandAccumCells(B1(), "B1:B3"), (std::vector<std::string>{"B1", "B2", "B3"}));
    // "b1->B2" names B2 of report B1, the quotes around B3 are dropped, and the empty field ends
    // the list, so the final B1 is not taken.
    EXPECT_EQ(ExpandAccumCells(B1(), "b1->B2, \"B3\",,B1"), (std::vector<std::string>{"B2", "B3"}))
        << "an empty field ends the list";
    try {
        // B2->B1 names cell B1 of report B2, which is not the report being expanded.
        ExpandAccumCells(B1(), "B1,B2->B1");
        FAIL() << "a cell of another report was taken";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "指标定义出错！出现了非B1报表的指标！");
    }
}

TEST_F(AccumulateTest, PairCheckComparesTheExpandedCounts)
{
    struct Case {
        const char* thisCells;
        const char* sumCells;
        bool ok;
    };
    for (const Case& c : {Case{"B1:B3", "B1,B2", false}, Case{"B1:B3", "B1:B3", true},
                          Case{"B1,B2", "B2:B3", true}, Case{"B1", "A1", false}}) {
        // The number of messages before each check, so each case's own messages are counted.
        const std::size_t before = ui->Messages().size();
        EXPECT_EQ(CheckAccumPair(task, B1(), c.thisCells, c.sumCells), c.ok)
            << c.thisCells << " / " << c.sumCells;
        EXPECT_EQ(ui->Messages().size(), before + (c.ok ? 0 : 1)) << "a refusal is shown, a pass is silent";
    }
    // The first message comes from the first case, which has three cells against two.
    EXPECT_EQ(ui->Messages().at(0), "本期指标表元和累计指标表元数目不匹配！");
}

TEST_F(AccumulateTest, PrepareRefusesACellWithoutAField)
{
    auto accum = Seam<api::IAccumSeam>().MakeAccumulator(task, B1());
    EXPECT_THROW(accum->Prepare({"A1", "B2", "", ""}, {"200501--"}), Exception) << "A1 is a fixed cell";
}

// ---- running totals and averages ----

TEST_F(AccumulateTest, RunningTotalOfEveryMonthIsTheSumOfTheMonthsSoFar)
{
    // Incomes per unit and month; a missing month has no record. U3 starts in March.
    const std::map<std::string, std::map<std::string, double>> incomes{
        {"U1", {{"01", 10}, {"02", 20.5}, {"03", 30}, {"04", 5}}},
        {"U2", {{"01", 7}, {"03", 1}, {"04", 2}}},
        {"U3", {{"03", 100}, {"04", 0}}}};
    for (const auto& [unit, months] : incomes)
        for (const auto& [month, income] : months) Put(month, unit, income);
    // The months are given out of order, yet each expected total is the sum in calendar order. For
    // U1 that is 10, 30.5, 60.5 and 65.5; U2, which has no February, gets 7, 8 and 10.
    Accumulator({"03", "01", "04", "02"}, false)->RunAll();

    for (const auto& [unit, months] : incomes) {
        double sofar = 0;
        for (const auto& [month, income] : months) {
            sofar += income;
            EXPECT_DOUBLE_EQ(Get(month, unit, 1).value_or(-1), sofar) << unit << " in month " << month;
        }
    }
}

TEST_F(AccumulateTest, OneMonthBuildsOnTheStoredHistory)
{
    struct Case {
        const char* name;
        std::optional<double> febTotal, febAverage;  // nullopt: no February record
        std::optional<double> janTotal;              // nullopt: no January record
        double marchIncome;
        double total, average;  // of March afterwards
    };
    // In the first case March's total is 30 + 10 = 40. In the last, January's total gives 12 + 3 =
    // 15 while March's average stays 3, so January's stored average of 99 is not used.
    const Case cases[] = {
        {"February's total and average", 30, 5, std::nullopt, 10, 40, 6},   // (5 * 2 + 10) / 3 = 6.67
        {"average 6.9 is cut to 6", 0, 5, std::nullopt, 10.7, 10.7, 6},     // (10 + 10.7) / 3 = 6.9
        {"no history", std::nullopt, std::nullopt, std::nullopt, 8, 8, 8},  // 8 counts for every month
        {"January's total when February is missing", std::nullopt, std::nullopt, 12, 3, 15, 3},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case uses its own unit, so no case sees another's records.
        const std::string unit = "C" + std::to_string(++n);
        // A January record with income 0 that carries only a stored total and average.
        if (c.janTotal) Put("01", unit, 0, c.janTotal, 99);
        if (c.febTotal) Put("02", unit, 0, c.febTotal, c.febAverage);
        Put("03", unit, c.marchIncome);
        // Only March is run, so its results rest on the stored history and not on recomputed
        // earlier months.
        Accumulator({"03"})->RunAll();
        EXPECT_DOUBLE_EQ(Get("03", unit, 1).value_or(-1), c.total) << c.name;
        EXPECT_DOUBLE_EQ(Get("03", unit, 2).value_or(-1), c.average) << c.name;
    }
}

TEST_F(AccumulateTest, RunForUnitsCarriesTotalsAndStartsAFebruaryRunFromZero)
{
    for (const char* unit : {"S1", "S2"}) {
        // Each of S1 and S2 has January with income 50 and total 50, February 4 and March 6.
        Put("01", unit, 50, 50);
        Put("02", unit, 4);
        Put("03", unit, 6);
    }
    // S3 has a January record but is not among the units given to the run.
    Put("01", "S3", 1, 1);
    // January lies outside the run: February counts as the year's first month.
    Accumulator({"02", "03"})->RunForUnits({XxbRecNo("01", "S1"), XxbRecNo("01", "S2")});
    for (const char* unit : {"S1", "S2"}) {
        EXPECT_DOUBLE_EQ(Get("02", unit, 1).value_or(-1), 4) << unit;
        EXPECT_DOUBLE_EQ(Get("03", unit, 1).value_or(-1), 10) << unit;
        EXPECT_DOUBLE_EQ(Get("01", unit, 1).value_or(-1), 50) << "January untouched";
    }
    // A run from January reads nothing before it.
    Accumulator({"01", "02", "03"})->RunForUnits({XxbRecNo("01", "S1")});
    EXPECT_DOUBLE_EQ(Get("03", "S1", 1).value_or(-1), 60);
    EXPECT_DOUBLE_EQ(Get("03", "S2", 1).value_or(-1), 10) << "only the units given";
}

}  // namespace
}  // namespace qs::imports
