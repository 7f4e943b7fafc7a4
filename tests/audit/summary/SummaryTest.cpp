#include "audit/summary/Install.h"
#include "audit/summary/Summary.h"

#include "formula/Install.h"
#include "lib/RtlText.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/base/Seam.h"
#include "platform/xbase/Table.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/seams/SummarySeam.h"
#include "share/api/storage/DbfAccess.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/UserList.h"
#include "share/api/task/Task.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace qs::audit {
namespace {

// The sample task, with units of our own in a period of their own: B1's three amounts (income, cost,
// profit) are auto-sum cells and B1 takes part in summary; B2 does not; the staff count of the
// information report (an integer cell) is named "户数", which makes it the unit count cell.
class SummaryTest : public ::testing::Test {
protected:
    static constexpr const char* kPeriod = "2026----";

    SummaryTest()
    {
        ui = &test::InstallScriptedUi();
        formula::Install(app);
        sample::MakeSampleTask(dir.Str() + "sample");
        task.LoadFromFolder(dir.Str() + "sample", true);
        task.OpenReportTables(task.Reports);
        task.CurrentBbq = kPeriod;
        Report("B1").IsAutoSum = 1;
        Report("XXB").DataCells[2]->DetailName = " 户数 ";
    }

    api::TReport& Report(const char* name) { return *task.FindReport(name); }
    xbase::Table& Table(const char* name) { return *Report(name).MainTable->Table(); }
    std::string Field(const char* report, int cell)
    {
        return Report(report).DataCells[cell]->GetDbFieldName();
    }

    // A unit's information record and, when income is given, its B1 record with the income.
    void Put(const std::string& userid, const std::string& btype, const std::string& upid,
             std::optional<std::string> income = std::nullopt)
    {
        api::AppendKeyRecord(task.XxbTable(), kPeriod, userid, btype, "unit " + userid, upid);
        ASSERT_EQ(task.XxbTable()->Flush(), 0);
        if (!income) return;
        xbase::Table& b1 = Table("B1");
        const int recNo = api::AppendKeyRecord(&b1, kPeriod, userid, btype, "", "");
        api::DbfGoRecord(b1, recNo);
        api::DbfSetFieldText(b1, Field("B1", 0), *income);
        ASSERT_EQ(b1.Flush(), 0);
    }
    // The unit list learns a unit.
    void List(const std::string& userid, const std::string& btype, const std::string& upid)
    {
        api::TUserList& units = task.GetUserList();
        units.AppendStart();
        units.SetUserId(userid);
        units.SetUserName("listed " + userid);
        units.SetBtype(btype);
        units.SetUpid(upid);
        units.Post();
    }
    // The text of a field of the unit's record in the report; nullopt without a record.
    std::optional<std::string> Value(const char* report, const std::string& userid, const std::string& field,
                                     const std::string& btype = "9")
    {
        xbase::Table& table = Table(report);
        if (!api::SeekRecordKey(table, kPeriod, userid, btype)) return std::nullopt;
        return api::DbfGetFieldText(table, field);
    }
    std::optional<std::string> Income(const std::string& userid)
    {
        return Value("B1", userid, Field("B1", 0));
    }
    std::optional<std::string> Count(const std::string& userid)
    {
        return Value("XXB", userid, Field("XXB", 2));
    }
    bool Sum(const std::string& userid, bool recursive, bool upward)
    {
        return SumUnit(task, DataReports(task), userid, recursive, upward);
    }

    App app;
    test::TempDir dir;
    test::ScriptedUi* ui = nullptr;
    api::TTask task;
};

// ---- totals ----

struct TotalCase {
    const char* name;
    std::vector<std::string> incomes;  // of the base units below the summary unit, "" for an empty field
    std::string total;                 // the summary unit's field afterwards, "" for empty (null)
};

class SummaryTotals : public SummaryTest, public ::testing::WithParamInterface<TotalCase> {};

TEST_P(SummaryTotals, SummaryUnitGetsTheTotalOfItsBaseUnits)
{
    const TotalCase& c = GetParam();
    Put("S", "9", "--", "999");  // an old total that the summary replaces
    for (std::size_t i = 0; i < c.incomes.size(); ++i) Put("A" + std::to_string(i), "0", "S", c.incomes[i]);
    EXPECT_FALSE(Sum("S", false, false));
    EXPECT_EQ(Income("S"), c.total);
    EXPECT_EQ(Count("S"), std::to_string(c.incomes.size()));
}

INSTANTIATE_TEST_SUITE_P(Cases, SummaryTotals,
                         ::testing::Values(TotalCase{"Decimals", {"1.5", "", "0"}, "1.5"},
                                           TotalCase{"CancellingOut", {"1", "-1", "0"}, ""},
                                           TotalCase{"NoChildren", {}, ""},
                                           TotalCase{"Several", {"100.25", "200.5", "3"}, "303.75"}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(SummaryTest, ReportsNotMarkedForSummaryKeepTheirDataAndMissingRecordsAreAppended)
{
    Put("S", "9", "--");  // no B1 record yet
    Put("A", "0", "S", "10");
    Put("B", "0", "S", "20");
    const std::string tax = Field("B2", 0);
    for (const char* unit : {"A", "B", "S"}) {
        xbase::Table& b2 = Table("B2");
        api::DbfGoRecord(b2, api::AppendKeyRecord(&b2, kPeriod, unit, unit[0] == 'S' ? "9" : "0", "", ""));
        api::DbfSetFieldText(b2, tax, "7");
        ASSERT_EQ(b2.Flush(), 0);
    }
    Report("XXB").IsAutoSum = 0;  // the information report is summed all the same

    Sum("S", false, false);
    EXPECT_EQ(Income("S"), "30");
    EXPECT_EQ(Value("B2", "S", tax), "7");
    EXPECT_EQ(Count("S"), "2");
}

TEST_F(SummaryTest, UnitCountCellHoldsTheCountEvenWhenItIsSummedItself)
{
    Report("XXB").DataCells[2]->SetAutoSum(true);
    Put("S", "9", "--");
    for (const char* unit : {"A", "B", "C"}) {
        Put(unit, "0", "S");
        xbase::Table& xxb = *task.XxbTable();
        api::DbfSetFieldText(xxb, Field("XXB", 2), "50");  // the staff of each unit
        ASSERT_EQ(xxb.Flush(), 0);
    }
    Sum("S", false, false);
    EXPECT_EQ(Count("S"), "3");
}

// ---- the tree ----

// T at the top; M below it with A and B; C directly below T. M holds stale totals.
class SummaryTreeTest : public SummaryTest {
protected:
    SummaryTreeTest()
    {
        Put("T", "9", "--", "0");
        Put("M", "9", "T", "1000");
        Put("A", "0", "M", "1");
        Put("B", "0", "M", "2");
        Put("C", "0", "T", "4");
    }
};

TEST_F(SummaryTreeTest, RecursiveSummaryWorksBottomUpAndCountsBaseUnits)
{
    Sum("T", true, false);
    EXPECT_EQ(Income("M"), "3");
    EXPECT_EQ(Income("T"), "7");
    EXPECT_EQ(Count("M"), "2");
    EXPECT_EQ(Count("T"), "3");
}

TEST_F(SummaryTreeTest, WithoutRecursionLowerSummaryUnitsCountAsTheyAreStored)
{
    Sum("T", false, false);
    EXPECT_EQ(Income("M"), "1000");
    EXPECT_EQ(Income("T"), "1004");
    EXPECT_EQ(Count("T"), "2");
}

TEST_F(SummaryTreeTest, UpwardSumsTheUpperUnitsAfterTheNamedOne)
{
    Sum("M", false, true);
    EXPECT_EQ(Income("M"), "3");
    EXPECT_EQ(Income("T"), "7");
    // Without upward only the named unit is summed.
    Put("D", "0", "M", "10");
    Sum("M", false, false);
    EXPECT_EQ(Income("M"), "13");
    EXPECT_EQ(Income("T"), "7");
}

TEST_F(SummaryTest, NoSummaryRecordWithoutUpwardDoesNothing)
{
    Put("A", "0", "S", "5");
    List("S", "9", "--");
    EXPECT_FALSE(Sum("S", false, false));
    EXPECT_EQ(Income("S"), std::nullopt);
    EXPECT_EQ(Count("S"), std::nullopt);
}

TEST_F(SummaryTest, UpwardCreatesMissingSummaryRecordsFromTheUnitList)
{
    Put("A", "0", "S", "5");
    Put("B", "0", "S", "6");
    List("S", "9", "U");
    List("U", "9", "--");
    EXPECT_TRUE(Sum("S", false, true));
    EXPECT_EQ(Income("S"), "11");
    EXPECT_EQ(Income("U"), "11");
    xbase::Table& xxb = *task.XxbTable();
    ASSERT_TRUE(api::SeekRecordKey(xxb, kPeriod, "S", "9"));
    EXPECT_EQ(api::RecGetUsername(xxb), "listed S");
    EXPECT_EQ(lib::Trim(api::RecGetUpid(xxb)), "U");
    EXPECT_EQ(Count("U"), "1");
}

// ---- cycles ----

struct CycleCase {
    const char* name;
    bool recursive, upward;
};

class SummaryCycles : public SummaryTest, public ::testing::WithParamInterface<CycleCase> {};

TEST_P(SummaryCycles, UnitMetTwiceIsRefusedBeforeAnythingIsSummed)
{
    const CycleCase& c = GetParam();
    Put("P", "9", "Q", "100");
    Put("Q", "9", "P", "200");
    Put("A", "0", "P", "1");
    try {
        Sum("P", c.recursive, c.upward);
        FAIL() << "no cycle reported";
    } catch (const EAbort&) {
        FAIL() << "aborted";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "报表户上下级关系循环P(unit P)!");
    }
    if (!c.recursive) {
        EXPECT_EQ(Income("P"), "100");  // refused while the chain was built
        EXPECT_EQ(Income("Q"), "200");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SummaryCycles,
                         ::testing::Values(CycleCase{"UpperUnits", false, true},
                                           CycleCase{"LowerUnits", true, false}),
                         [](const auto& param) { return std::string(param.param.name); });

// ---- records made before a summary ----

TEST_F(SummaryTest, PrepareLowerSummaryRecordsCreatesTheRecordsOfReportingSummaryUnits)
{
    // The unit list: T > M > N, with A below N reporting; T > E, with nobody reporting below E.
    List("T", "9", "--");
    List("M", "9", "T");
    List("N", "9", "M");
    List("A", "0", "N");
    List("E", "9", "T");
    Put("T", "9", "--");
    Put("A", "0", "N", "3");
    EXPECT_EQ(PrepareLowerSummaryRecords(task, "T"), (std::vector<std::string>{"N", "M"}));
    xbase::Table& xxb = *task.XxbTable();
    ASSERT_TRUE(api::SeekRecordKey(xxb, kPeriod, "N", "9"));
    EXPECT_EQ(lib::Trim(api::RecGetUpid(xxb)), "M");
    EXPECT_EQ(lib::Trim(api::RecGetOption(xxb)), "0");
    EXPECT_FALSE(api::SeekRecordKey(xxb, kPeriod, "E", "9"));
    // Made once: a second run finds them.
    EXPECT_TRUE(PrepareLowerSummaryRecords(task, "T").empty());
    Sum("T", true, false);
    EXPECT_EQ(Income("T"), "3");
    EXPECT_EQ(Count("T"), "1");
}

TEST_F(SummaryTest, AttachOrphanRecordsGivesBlankUpperCodesTheUnit)
{
    Put("R", "9", "");
    Put("A", "0", "", "1");
    Put("B", "0", "", "2");
    Put("C", "0", "X", "4");
    EXPECT_EQ(AttachOrphanRecords(task, "R"), 2);
    xbase::Table& xxb = *task.XxbTable();
    for (const char* unit : {"A", "B"}) {
        ASSERT_TRUE(api::SeekRecordKey(xxb, kPeriod, unit, "0"));
        EXPECT_EQ(lib::Trim(api::RecGetUpid(xxb)), "R");
    }
    ASSERT_TRUE(api::SeekRecordKey(xxb, kPeriod, "R", "9"));
    EXPECT_EQ(lib::Trim(api::RecGetUpid(xxb)), "");  // never its own upper unit
    Sum("R", false, false);
    EXPECT_EQ(Income("R"), "3");
    EXPECT_EQ(AttachOrphanRecords(task, ""), 0);
}

// ---- the formulas after a summary, the seam ----

TEST_F(SummaryTest, TopUnitCalculatesItsFormulasOverTheNewTotals)
{
    Put("S", "9", "--", "0");
    Put("A", "0", "S", "10");
    Put("B", "0", "S", "30");
    xbase::Table& b1 = Table("B1");
    for (const char* unit : {"A", "B"}) {
        ASSERT_TRUE(api::SeekRecordKey(b1, kPeriod, unit, "0"));
        api::DbfSetFieldText(b1, Field("B1", 1), "4");  // cost
        ASSERT_EQ(b1.Flush(), 0);
    }
    Sum("S", false, false);
    EXPECT_EQ(Income("S"), "40");
    EXPECT_EQ(Value("B1", "S", Field("B1", 1)), "8");
    // B2's income plus cost is a formula over B1, not a summed cell: it follows the new totals.
    EXPECT_EQ(Value("B2", "S", Field("B2", 3)), "48");
}

TEST_F(SummaryTest, InstalledSeamSumsOverTheTaskDataReports)
{
    EXPECT_FALSE(Seam<api::ISummarySeam>().SumUnit(task, "S", false, false));  // absent: nothing
    InstallSummary(app);
    EXPECT_TRUE(SeamInstalled<api::ISummarySeam>());
    Put("S", "9", "--");
    Put("A", "0", "S", "2.5");
    Seam<api::ISummarySeam>().SumUnit(task, "S", false, false);
    EXPECT_EQ(Income("S"), "2.5");
}

// ---- the confirmation ----

TEST_F(SummaryTest, SummaryNoticeAlwaysSumsUpwardAndAsksForTheLowerUnits)
{
    struct Case {
        int answer;
        bool accepted, recursive;
    };
    for (const Case& c : {Case{1, true, false}, Case{1 | ui::kChoiceCheck1, true, true},
                          Case{2, false, false}, Case{ui::kChoiceClosed, false, false}}) {
        ui->AnswerChoice(c.answer);
        bool upward = false, recursive = !c.recursive;
        EXPECT_EQ(ShowSummaryNotice("您需要重新汇总\"南京\"吗？", upward, recursive), c.accepted) << c.answer;
        EXPECT_TRUE(upward);
        EXPECT_EQ(recursive, c.recursive) << c.answer;
    }
    const test::ScriptedUi::Shown& shown = ui->History().back();
    EXPECT_EQ(shown.caption, "汇总确认");
    EXPECT_EQ(shown.items, (std::vector<std::string>{"确定", "取消", "重新汇总所有下级单位"}));
}

}  // namespace
}  // namespace qs::audit
