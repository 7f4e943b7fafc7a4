// Records of units for a new period on the sample task, the rows a variable-length report carries over
// from the period before, and which codes a code-display option offers.
#include <gtest/gtest.h>

#include <algorithm>

#include "lib/IntList.h"
#include "lib/RtlText.h"
#include "platform/base/App.h"
#include "platform/xbase/Table.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/storage/Code.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "share/api/task/UnitRecords.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"

namespace qs::api {
namespace {

// Period key for the new period that the tests add records to.
constexpr char kNewBbq[] = "2026----";

class UnitPeriodsTest : public ::testing::Test {
protected:
    // The sample task is generated in the temporary folder, loaded with its tables opened, and set
    // to its second period; reports holds pointers owned by task.Reports.
    void SetUp() override
    {
        ui = &test::InstallScriptedUi();
        sample = sample::MakeSampleTask(dir.Str() + "sample");
        task.LoadFromFolder(dir.Str() + "sample", true);
        task.OpenReportTables(task.Reports);
        task.LoadBbqList();
        task.CurrentBbq = sample.Periods[1];
        for (TReportItem& item : task.Reports) reports.push_back(item.Object.get());
    }
    xbase::Table& TableOf(const char* report) { return *task.FindReport(report)->CurrentTable->Table(); }
    // Counts the records of one report whose key is (period, unit, btype), via the record numbers
    // CollectKeyRecNos collects.
    int Count(const char* report, const std::string& bbq, const std::string& userid, const std::string& btype)
    {
        lib::TIntList rows;
        CollectKeyRecNos(TableOf(report), MakeRecordKey(bbq, userid, btype), rows);
        return rows.Count();
    }
    const sample::TSampleUnit& Unit(int i) const { return sample.Units[static_cast<std::size_t>(i)]; }

    App app;
    test::ScriptedUi* ui = nullptr;
    test::TempDir dir;
    sample::TSampleTask sample;
    TTask task;
    std::vector<TReport*> reports;
};

TEST_F(UnitPeriodsTest, EveryUnitOfTheListGetsItsRecordsInTheNewPeriod)
{
    // With RegisterType 0 the call asks first; the scripted answer No is expected to leave the new
    // period empty.
    task.RegInfo->RegisterType = 0;
    ui->AnswerMessage(ui::Answer::No);
    AddUnitsToPeriod(task, reports, sample.Periods[1], kNewBbq);
    EXPECT_EQ(Count("XXB", kNewBbq, Unit(0).UserId, Unit(0).Btype), 0);  // declined: nothing written

    ui->AnswerMessage(ui::Answer::Yes);
    // After Yes, every sample unit is expected to have exactly one record in each of XXB, B1 and
    // B2 for kNewBbq.
    AddUnitsToPeriod(task, reports, sample.Periods[1], kNewBbq);
    for (const sample::TSampleUnit& unit : sample.Units) {
        SCOPED_TRACE(unit.UserId);
        for (const char* report : {"XXB", "B1", "B2"})
            EXPECT_EQ(Count(report, kNewBbq, unit.UserId, unit.Btype), 1);
        // The information record is a copy of the earlier period's, name and upper unit included.
        ASSERT_TRUE(SeekRecordKey(TableOf("XXB"), kNewBbq, unit.UserId, unit.Btype));
        EXPECT_EQ(RecGetUsername(TableOf("XXB")), unit.UserName);
        EXPECT_EQ(lib::Trim(RecGetUpid(TableOf("XXB"))), unit.Upid);
    }
    // The earlier period keeps its records.
    EXPECT_EQ(Count("XXB", sample.Periods[1], Unit(1).UserId, Unit(1).Btype), 1);
}

TEST_F(UnitPeriodsTest, AUnitMissingFromTheSourcePeriodStartsBlankFromTheUnitList)
{
    task.RegInfo->RegisterType = 0;
    ui->AnswerMessage(ui::Answer::Yes);
    // Here the source is 2023, for which unit 2 has no record, yet its new record still gets its
    // name and upper unit.
    AddUnitsToPeriod(task, reports, "2023----", kNewBbq);
    const sample::TSampleUnit& unit = Unit(2);
    ASSERT_TRUE(SeekRecordKey(TableOf("XXB"), kNewBbq, unit.UserId, unit.Btype));
    EXPECT_EQ(RecGetUsername(TableOf("XXB")), unit.UserName);
    EXPECT_EQ(lib::Trim(RecGetUpid(TableOf("XXB"))), unit.Upid);
}

TEST_F(UnitPeriodsTest, ABaseUnitTaskAddsOnlyItsOwnUnitWithoutAsking)
{
    // A base unit's own task: its information table holds its unit alone.
    xbase::Table& xxb = TableOf("XXB");
    const sample::TSampleUnit& own = Unit(1);
    // Every record of units other than Unit(1) is deleted and the table flushed, so XXB holds that
    // unit alone.
    for (std::int64_t rec = 1; rec <= xxb.RecCount(); ++rec) {
        DbfGoRecord(xxb, rec);
        if (RecGetUserid(xxb) != own.UserId) {
            ASSERT_EQ(xxb.Delete(), 0);
        }
    }
    ASSERT_EQ(xxb.Flush(), 0);
    // With RegisterType 1 no scripted answer is queued; AllAnswered checks that nothing is left
    // outstanding.
    task.RegInfo->RegisterType = 1;
    AddUnitsToPeriod(task, reports, sample.Periods[1], kNewBbq);
    EXPECT_TRUE(ui->AllAnswered());
    // The own unit's record is expected under btype "0", not the sample's Btype; Unit(2) gets
    // nothing.
    EXPECT_EQ(Count("B1", kNewBbq, own.UserId, "0"), 1);
    EXPECT_EQ(Count("B1", kNewBbq, Unit(2).UserId, Unit(2).Btype), 0);
}

TEST_F(UnitPeriodsTest, RowsOfThePeriodBeforeAreCarriedWithOnlyTheirTexts)
{
    TReport& p1 = *task.FindReport("P1");
    const sample::TSampleUnit& unit = Unit(1);
    // AutoCopyPrior is still unset, so no rows are written.
    CarryPlanarRows(p1, kNewBbq, unit.UserId, unit.Btype);
    EXPECT_EQ(Count("P1", kNewBbq, unit.UserId, unit.Btype), 0);  // the report does not ask for it

    p1.AutoCopyPrior = 1;
    // The period 2023 has no rows, so the 2024 count stays at its existing two rows and totals
    // record.
    CarryPlanarRows(p1, "2024----", unit.UserId, unit.Btype);        // the period before has no rows
    EXPECT_EQ(Count("P1", "2024----", unit.UserId, unit.Btype), 3);  // its two rows and its totals record
    // Btype "9" is a summary unit, and nothing may be carried for it.
    CarryPlanarRows(p1, "2025----", unit.UserId, "9");               // never for a summary unit
    CarryPlanarRows(p1, "2025----", unit.UserId, unit.Btype);
    lib::TIntList rows;
    xbase::Table& table = TableOf("P1");
    CollectKeyRecNos(table, MakeRecordKey("2025----", unit.UserId, unit.Btype), rows);
    // 5 = the 3 records 2025 already had + the 2 rows carried from 2024; the totals record is not
    // carried.
    ASSERT_EQ(rows.Count(), 5);  // its own two rows and totals record, and the two rows carried from 2024
    std::vector<std::string> names, quantities;
    for (int i = 0; i < rows.Count(); ++i) {
        DbfGoRecord(table, rows.Get(i));
        // DataCells[0] holds the item name and DataCells[1] the quantity of each row.
        names.push_back(lib::Trim(RecGetField(table, p1.DataCells[0]->GetDbFieldName())));
        quantities.push_back(lib::Trim(RecGetField(table, p1.DataCells[1]->GetDbFieldName())));
    }
    EXPECT_EQ(std::count(names.begin(), names.end(), "钢材"), 2);
    EXPECT_EQ(std::count(quantities.begin(), quantities.end(), ""), 2);  // numbers start empty
}

TEST(CodeDispOption, WhichCodesAreOffered)
{
    TCode code;
    // The first string gives level lengths 2, 2 and 3, so codes of length 2, 4 and 7 are levels 1,
    // 2 and 3.
    code.LoadFromStrings({"2\t2\t3\t", "01", "0101", "0101001", "0101002", "0102", "02", "0201"}, "T", false);
    struct Case {
        std::uint8_t mode, level;
        std::string offered;
    } cases[] = {
        {0, 0, "01 0101 0101001 0101002 0102 02 0201"},
        {2, 0, "0101001 0101002 0102 0201"},
        {1, 2, "01 0101 0102 02 0201"},
        {1, 1, "01 02"},
        {1, 0, "01 0101 0101001 0101002 0102 02 0201"},  // no level: every code
        {1, 5, "01 0101 0101001 0101002 0102 02 0201"},  // more levels than the group has
    };
    for (const Case& c : cases) {
        TCodeDispOption option;
        option.Mode = c.mode;
        option.Level = c.level;
        std::string offered;
        for (int i = 0; i < code.GetCount(); ++i)
            if (CodePassesDispOption(code, code.GetCode(i), option))
                offered += (offered.empty() ? "" : " ") + code.GetCode(i);
        EXPECT_EQ(offered, c.offered) << int(c.mode) << "/" << int(c.level);
    }
}

}  // namespace
}  // namespace qs::api
