// A unit's records across the reports of the sample task: its subordinates, code and upper-unit changes,
// deleting and copying its records.
#include "share/api/task/UnitRecords.h"

#include <gtest/gtest.h>

#include "lib/IntList.h"
#include "lib/RpBbq.h"
#include "lib/RtlText.h"
#include "platform/base/App.h"
#include "platform/base/Seam.h"
#include "platform/xbase/Table.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/KeepCurrentTable.h"
#include "share/api/report/Report.h"
#include "share/api/seams/UnitSeam.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"

namespace qs::api {
namespace {

// Receives every user-log line that the code under test writes through the unit seam and appends
// it to the fixture's `log` vector. Tests can then assert the exact lines logged, or that none
// were logged.
class LogRecorder : public TAbsentUnitSeam {
public:
    explicit LogRecorder(std::vector<std::string>& lines) : m_lines(lines) {}
    void AddUpdateUserLog(const std::string& text) override { m_lines.push_back(text); }

private:
    // A reference, not a copy: the vector belongs to the fixture that installs this seam.
    std::vector<std::string>& m_lines;
};

class UnitRecordsTest : public ::testing::Test {
protected:
    // The order matters. The scripted UI and the logging seam go in before the task exists.
    // `MakeSampleTask` writes the sample task into the temp folder, and only then can
    // `LoadFromFolder` read it. The report tables must be open before any `TableOf` call, and the
    // period list must be loaded before the first sample period becomes current.
    void SetUp() override
    {
        ui = &test::InstallScriptedUi();
        InstallSeam<IUnitSeam>(app, std::make_unique<LogRecorder>(log));
        sample = sample::MakeSampleTask(dir.Str() + "sample");
        task.LoadFromFolder(dir.Str() + "sample", true);
        task.OpenReportTables(task.Reports);
        task.LoadBbqList();
        task.CurrentBbq = sample.Periods[0];
    }
    // The user id of the `unit`-th sample unit. In these tests unit 0 is the summary unit, units 1
    // to 3 sit under it, and unit 1 is a base unit.
    const std::string& Code(int unit) const { return sample.Units[static_cast<std::size_t>(unit)].UserId; }
    // Dereferences `FindReport` without a check, so `report` must name a report of the sample
    // task.
    xbase::Table& TableOf(const char* report) { return *task.FindReport(report)->CurrentTable->Table(); }
    // Counts the records of the report's current table whose key, built from period, user id and
    // kind, matches. For example, the P1 report holds three rows for one unit.
    int Count(const char* report, const std::string& bbq, const std::string& userid, const std::string& btype)
    {
        lib::TIntList rows;
        CollectKeyRecNos(TableOf(report), MakeRecordKey(bbq, userid, btype), rows);
        return rows.Count();
    }
    // Moves the XXB table onto each listed record number in turn and reads its user id. Afterwards
    // XXB stays positioned on the last listed record.
    std::vector<std::string> UseridsOf(const lib::TIntList& list)
    {
        std::vector<std::string> ids;
        for (int i = 0; i < list.Count(); ++i) {
            DbfGoRecord(TableOf("XXB"), list.Get(i));
            ids.push_back(RecGetUserid(TableOf("XXB")));
        }
        return ids;
    }

    App app;
    test::ScriptedUi* ui = nullptr;
    std::vector<std::string> log;
    test::TempDir dir;
    sample::TSampleTask sample;
    TTask task;
};

// For the second period, the subordinate list of unit 0 is units 1, 2, 3 in that order. The tree
// list has the same units followed by unit 0 itself.
TEST_F(UnitRecordsTest, SubordinatesAndTheUnitTree)
{
    lib::TIntList subs;
    CollectSubUnitRecords(subs, task, sample.Periods[1], true, Code(0));
    EXPECT_EQ(UseridsOf(subs), (std::vector<std::string>{Code(1), Code(2), Code(3)}));
    lib::TIntList tree;
    CollectUnitTreeRecords(tree, task, sample.Periods[1], true, Code(0));
    EXPECT_EQ(UseridsOf(tree), (std::vector<std::string>{Code(1), Code(2), Code(3), Code(0)}));
    lib::TIntList none;
    CollectUnitTreeRecords(none, task, sample.Periods[1], true, Code(1));  // a base unit: nothing under it
    EXPECT_EQ(none.Count(), 0);

    EXPECT_TRUE(XxbContainsRecord(task, sample.Periods[0], Code(2), "0"));
    EXPECT_FALSE(XxbContainsRecord(task, sample.Periods[0], Code(2), "9"));
    std::vector<std::int32_t> recNos;
    for (int i = 0; i < tree.Count(); ++i) recNos.push_back(tree.Get(i));
    // The numbers are reversed before sorting, so the strictly rising keys checked below must come
    // from `SortRecNosByKey`, not from the order the collection returned.
    std::reverse(recNos.begin(), recNos.end());
    SortRecNosByKey(TableOf("XXB"), recNos);
    for (std::size_t i = 1; i < recNos.size(); ++i)
        EXPECT_LT(GetRecordKeyAt(TableOf("XXB"), recNos[i - 1]), GetRecordKeyAt(TableOf("XXB"), recNos[i]));
}

// Giving unit 0 the new code with kind "9" must move its records in every period: one record under
// the new code in each of XXB, B1 and B2, none under the old code, and three in P1. A successful
// change logs nothing.
TEST_F(UnitRecordsTest, ChangingACodeMovesEveryReportAndTheSubordinates)
{
    const std::string newTop = "320100000000099";
    ChangeUnitCode(task, true, "", Code(0), "9", "", newTop, "");
    for (const std::string& bbq : sample.Periods) {
        for (const char* report : {"XXB", "B1", "B2"}) {
            EXPECT_EQ(Count(report, bbq, newTop, "9"), 1) << report << bbq;
            EXPECT_EQ(Count(report, bbq, Code(0), "9"), 0) << report << bbq;
        }
        EXPECT_EQ(Count("P1", bbq, newTop, "9"), 3) << bbq;  // every row of the list report and its totals
        lib::TIntList subs;
        CollectSubUnitRecords(subs, task, bbq, false, newTop);
        EXPECT_EQ(subs.Count(), 3) << bbq;  // the subordinates follow their summary unit
    }
    EXPECT_TRUE(log.empty());

    // A code that exists already: nothing changes, and the information report's line is logged.
    EXPECT_FALSE(ChangeUnitCodeInPeriod(task, sample.Periods[0], Code(0), Code(1), "0", Code(0), Code(2), ""));
    // The refused change left unit 1's B1 record under its old code.
    EXPECT_EQ(Count("B1", sample.Periods[0], Code(1), "0"), 1);
    ASSERT_EQ(log.size(), 1u);
    // The logged line is the period's caption, then a fixed word, the code that already exists,
    // and fixed text.
    EXPECT_EQ(log[0], lib::BbqToCaption(sample.Periods[0], task.BbqType) + "中" + Code(2) + "已存在");
    // A unit that is not there.
    log.clear();
    // Neither the unit nor its code exists. Exactly one line is logged, naming the missing code
    // after the period caption.
    EXPECT_FALSE(ChangeUnitCodeInPeriod(task, sample.Periods[0], "X", "NOSUCH", "0", "Y", "NOSUCH", ""));
    EXPECT_EQ(log,
              std::vector<std::string>{lib::BbqToCaption(sample.Periods[0], task.BbqType) + "找不到NOSUCH"});
}

// A change of upper code alone rewrites only the information record of the unit. Reparenting under
// "--" gives the base units the registered unit as their upper code.
TEST_F(UnitRecordsTest, UpperUnitsAndReparenting)
{
    // Only the upper code of a base unit: its information record alone.
    EXPECT_TRUE(ChangeUnitCodeInPeriod(task, sample.Periods[0], Code(0), Code(1), "0", "NEWUP", Code(1), ""));
    // The upper code is read back from the XXB record of unit 1 in the first period. It is trimmed
    // because the stored field is padded.
    ASSERT_TRUE(SeekRecordKey(TableOf("XXB"), sample.Periods[0], Code(1), "0"));
    EXPECT_EQ(lib::Trim(RecGetUpid(TableOf("XXB"))), "NEWUP");

    // `ReparentUnits` takes the upper code from the registration, so the registered id must be set
    // before the call.
    task.RegInfo->UserId = "REG";
    ReparentUnits(task, sample.Periods[1], Code(0), "--", "");
    for (int unit = 1; unit <= 3; ++unit) {
        ASSERT_TRUE(SeekRecordKey(TableOf("XXB"), sample.Periods[1], Code(unit), "0"));
        EXPECT_EQ(lib::Trim(RecGetUpid(TableOf("XXB"))),
                  "REG");  // base units under "--" get the registered unit
    }
}

// Deleting unit 2's first-period records clears them from every report passed in, while the same
// unit's second-period records stay.
TEST_F(UnitRecordsTest, DeletingAndCopyingAUnitsRecords)
{
    std::vector<TReport*> reports;
    // Every report item of the task goes into the list, so all four checked reports are covered by
    // the one call.
    for (TReportItem& item : task.Reports) reports.push_back(item.Object.get());
    DeleteUnitRecords(task, reports, sample.Periods[0], Code(2), "0");
    for (const char* report : {"XXB", "B1", "B2", "P1"}) {
        EXPECT_EQ(Count(report, sample.Periods[0], Code(2), "0"), 0) << report;
        EXPECT_GT(Count(report, sample.Periods[1], Code(2), "0"), 0) << report;  // the other period stays
    }

    // Copying the information table's current unit into another dataset's table of the report.
    TReport& b1 = *task.FindReport("B1");
    TRpDataset* other = nullptr;
    {
        // The block confines the keep to `GetDataset`. Afterwards the seek on `TableOf("B1")`
        // below relies on B1's own table being current again.
        TKeepCurrentTable keep(b1);  // opening another dataset's table makes it current
        other = b1.GetDataset("Other", true);
    }
    ASSERT_NE(other, nullptr);
    // `CopyUnitRecordToDataset` copies the unit that the XXB table is positioned on, so the seek
    // selects unit 3 of the second period first.
    ASSERT_TRUE(SeekRecordKey(TableOf("XXB"), sample.Periods[1], Code(3), "0"));
    CopyUnitRecordToDataset(b1, *other);
    CopyUnitRecordToDataset(b1, *other);  // again: replaced, not added
    lib::TIntList rows;
    CollectKeyRecNos(*other->Table(), MakeRecordKey(sample.Periods[1], Code(3), "0"), rows);
    EXPECT_EQ(rows.Count(), 1);
    // A unit without records in the report loses its records in the dataset too.
    ASSERT_TRUE(SeekRecordKey(TableOf("B1"), sample.Periods[1], Code(3), "0"));
    // With B1's records for unit 3 deleted, the next copy must also delete that unit's records in
    // the other dataset.
    DeleteRecordsOfKey(TableOf("B1"), sample.Periods[1], Code(3), "0", nullptr);
    CopyUnitRecordToDataset(b1, *other);
    rows.Clear();
    CollectKeyRecNos(*other->Table(), MakeRecordKey(sample.Periods[1], Code(3), "0"), rows);
    EXPECT_EQ(rows.Count(), 0);
}

// `GetTaxTablesOfMask` returns only the tax tables that exist on the report. In these cases a '1'
// as the first character selects 地税, and a '1' as the second selects 国税. 国税 comes first when both
// are selected, and any other character selects nothing.
TEST_F(UnitRecordsTest, TaxTablesKindsAndMessages)
{
    TReport& b1 = *task.FindReport("B1");
    EXPECT_TRUE(GetTaxTablesOfMask(b1, "111").empty());  // no tax-authority tables made
    b1.LocalTaxTable = std::make_unique<TRpDataset>();
    b1.NationalTaxTable = std::make_unique<TRpDataset>();
    struct Case {
        const char* mask;
        std::vector<std::string> names;
    } cases[] = {{"1", {"地税"}}, {"010", {"国税"}}, {"111", {"国税", "地税"}}, {"0", {}}, {"9110", {"国税"}}};
    for (const Case& c : cases) {
        std::vector<std::string> names;
        for (const auto& entry : GetTaxTablesOfMask(b1, c.mask)) names.push_back(entry.first);
        EXPECT_EQ(names, c.names) << c.mask;
    }

    task.TaskTag = "SDDQ1";
    task.RegInfo->RegisterType = 0;
    task.RegInfo->UserId = "000000";
    // With the tag "SDDQ1", the flags read as an SD task of the DQ-or-JT kind, not a TJ one.
    // Register type 0 counts as a summary registration, and the registered user id is passed
    // through unchanged.
    const TTaskKindFlags flags = GetTaskKindFlags(task);
    EXPECT_TRUE(flags.IsSd);
    EXPECT_TRUE(flags.IsSdDqOrJt);
    EXPECT_FALSE(flags.IsTj);
    EXPECT_TRUE(flags.SummaryRegistered);
    EXPECT_EQ(flags.RegisteredUserId, "000000");

    // A blank reason (one space) gets the default second line. Any other reason follows the fixed
    // first line after a blank line. Both calls show a message with the same caption.
    ShowCodeAuditMessage(task, " ");
    ShowCodeAuditMessage(task, "长度不对");
    ASSERT_EQ(ui->History().size(), 2u);
    EXPECT_EQ(ui->History()[0].caption, "代码审核");
    EXPECT_EQ(ui->History()[0].text, "单位代码未通过审核！\r\n\r\n请重新输入正确的代码！");
    EXPECT_EQ(ui->History()[1].text, "单位代码未通过审核！\r\n\r\n长度不对");
}

}  // namespace
}  // namespace qs::api
