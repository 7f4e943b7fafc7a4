// The task's services over the information table of the sample task, through the real table engine: the
// period list, fetching an earlier period, the marks of OPTION, suspect units with the analysis and
// change marks, field writers, returned data and the query evaluation over unit records.
#include <gtest/gtest.h>

#include "lib/IntList.h"
#include "lib/NumFormat.h"
#include "lib/RpBbq.h"
#include "platform/base/App.h"
#include "platform/xbase/Table.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/Qbe.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"

namespace qs::api {
namespace {

class TaskMarksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::InstallScriptedUi();
        m_sample = sample::MakeSampleTask(m_dir.Str() + "sample");
        m_task.LoadFromFolder(m_dir.Str() + "sample", true);
        m_xxb = m_task.GetXxbReport();
        ASSERT_NE(m_xxb, nullptr);
        m_xxb->OpenDataTable();
    }

    xbase::Table& Table() { return *m_task.XxbTable(); }
    const std::string& Unit(int u) const { return m_sample.Units[static_cast<std::size_t>(u)].UserId; }
    // The task's current unit and the information table on its record.
    void At(int period, int unit)
    {
        const sample::TSampleUnit& u = m_sample.Units[static_cast<std::size_t>(unit)];
        m_task.CurrentBbq = m_sample.Periods[static_cast<std::size_t>(period)];
        m_task.CurrentUserid = u.UserId;
        m_task.CurrentUpid = u.Upid;
        m_task.CurrentBtype = u.Btype;
        ASSERT_TRUE(m_xxb->LocateCurrentRecord());
    }
    // A field of a unit's record as the file holds it (the table is opened anew).
    std::string OnDisk(int period, int unit, const std::string& field)
    {
        m_xxb->MainTable.reset();
        m_xxb->OpenDataTable();
        const sample::TSampleUnit& u = m_sample.Units[static_cast<std::size_t>(unit)];
        EXPECT_TRUE(
            SeekRecordKey(Table(), m_sample.Periods[static_cast<std::size_t>(period)], u.UserId, u.Btype));
        return RecGetField(Table(), field);
    }
    void WriteOption(const std::string& option)
    {
        RecSetOption(Table(), option);
        ASSERT_EQ(Table().Flush(), 0);
    }

    App m_app;
    test::TempDir m_dir;
    sample::TSampleTask m_sample;
    TTask m_task;
    TReport* m_xxb = nullptr;
};

TEST_F(TaskMarksTest, PeriodListAndEarlierPeriod)
{
    m_task.LoadBbqList();
    EXPECT_EQ(m_task.BbqList, m_sample.Periods);
    // A gap in the periods and records whose period is no valid one.
    const int gap = AppendKeyRecord(&Table(), "2027----", Unit(1), "0", "", Unit(0));
    AppendKeyRecord(&Table(), "2026", Unit(1), "0", "", Unit(0));
    AppendKeyRecord(&Table(), "", Unit(2), "0", "", Unit(0));
    m_task.LoadBbqList();
    EXPECT_EQ(m_task.BbqList, (std::vector<std::string>{"2024----", "2025----", "2027----"}));
    DbfGoRecord(Table(), gap);
    EXPECT_EQ(Table().Delete(), 0);
    ASSERT_EQ(Table().Flush(), 0);
    m_task.LoadBbqList();
    EXPECT_EQ(m_task.BbqList, m_sample.Periods);

    At(1, 2);
    m_xxb->DataCells[0]->Value.clear();
    EXPECT_TRUE(m_task.LoadFromPreviousPeriod());
    EXPECT_EQ(RecGetBbq(Table()), m_sample.Periods[0]);  // left on the record found
    EXPECT_EQ(RecGetUserid(Table()), Unit(2));
    EXPECT_EQ(m_xxb->DataCells[0]->Value, m_sample.Units[2].UserName);
    EXPECT_EQ(m_xxb->Modified, 1);

    // No earlier record: the first period, a period not in the list, a unit without records.
    struct Case {
        std::string bbq, userid;
    };
    for (const Case& c :
         {Case{m_sample.Periods[0], Unit(2)}, Case{"2030----", Unit(2)}, Case{m_sample.Periods[1], "999"}}) {
        At(1, 3);
        const std::int64_t recNo = Table().RecNo();
        m_task.CurrentBbq = c.bbq;
        m_task.CurrentUserid = c.userid;
        EXPECT_FALSE(m_task.LoadFromPreviousPeriod()) << c.bbq << " " << c.userid;
        EXPECT_EQ(Table().RecNo(), recNo);
    }
}

TEST(TaskPeriodList, WithoutRecordsThePreferredOrTodaysPeriod)
{
    App app;
    TTask task;
    task.PerfectBBQ = "2023----";
    task.LoadBbqList();
    EXPECT_EQ(task.BbqList, std::vector<std::string>{"2023----"});
    task.BbqType = lib::bkMonth;  // not a monthly period
    task.LoadBbqList();
    EXPECT_EQ(task.BbqList, std::vector<std::string>{lib::DefaultBbq(lib::bkMonth)});
}

TEST_F(TaskMarksTest, MarksOfTheOptionField)
{
    struct Case {
        const char* before;
        bool markA;  // else mark B
        bool flag;
        const char* after;
    };
    const Case cases[] = {
        {"", true, true, "1"},       {" 1", true, true, "11"},  {"0 0", true, true, "100"},
        {"1", true, false, "0"},     {"", false, true, "01"},   {"1", false, false, "10"},
        {"1234", false, true, "11"}, {"10", false, true, "11"},
    };
    for (const Case& c : cases) {
        At(0, 1);
        WriteOption(c.before);
        if (c.markA)
            m_task.SetMarkA(c.flag);
        else
            m_task.SetXxbRecordFlag(c.flag);
        EXPECT_EQ(OnDisk(0, 1, "OPTION"), c.after) << c.before;
    }

    const std::pair<const char*, bool> markB[] = {
        {"", true}, {"1", true}, {" 1 ", true}, {"10", false}, {"11", true}};
    for (const auto& [option, set] : markB) {
        At(0, 1);
        WriteOption(option);
        EXPECT_EQ(m_task.IsXxbRecordFlagSet(), set) << option;
    }

    // The positioned forms read and write the current unit's record wherever the table stands.
    At(0, 3);
    WriteOption("1");
    At(0, 1);
    WriteOption("0");
    m_task.CurrentUserid = Unit(3);
    m_task.CurrentBtype = "0";
    EXPECT_FALSE(m_task.IsMarkASet());
    EXPECT_TRUE(m_task.IsMarkASet(true));
    EXPECT_EQ(RecGetUserid(Table()), Unit(3));
    m_task.SetXxbRecordFlag(false, true);
    EXPECT_EQ(OnDisk(0, 3, "OPTION"), "10");
    m_task.CurrentUserid = "999";
    EXPECT_FALSE(m_task.IsMarkASet(true));
}

TEST_F(TaskMarksTest, SuspectUnitsWithTheirAnalysisAndChangeMarks)
{
    const std::string field = m_task.GetSuspectField();
    EXPECT_EQ(field, "B4");
    EXPECT_EQ(m_task.GetSmarkField(), "B5");
    EXPECT_EQ(m_task.GetQmarkField(), "B6");

    At(0, 2);
    m_task.SetSmark(true);
    EXPECT_TRUE(m_task.IsSmarkSet());
    EXPECT_TRUE(m_task.IsQmarkSet());  // a changed analysis mark sets the change mark
    m_task.SetQmark(false);
    m_task.SetSuspect(true, field);
    EXPECT_TRUE(m_task.IsSuspectUnit(Unit(2)));
    EXPECT_FALSE(m_task.IsSmarkSet());  // a suspect unit leaves the analysis
    EXPECT_TRUE(m_task.IsQmarkSet());
    EXPECT_EQ(OnDisk(0, 2, field), "01");

    m_task.SuspectUnits.clear();
    m_task.LoadSuspectUnits();
    EXPECT_EQ(m_task.SuspectUnits, std::vector<std::string>{Unit(2)});
    m_task.SetCurrentBbq(m_sample.Periods[1]);
    EXPECT_TRUE(m_task.SuspectUnits.empty());

    lib::TIntList recNos;
    m_task.FindXxbRecNos(recNos, PadBbq(m_sample.Periods[1]));
    ASSERT_EQ(recNos.Count(), 4);
    At(0, 3);
    const std::int64_t recNo = Table().RecNo();
    m_task.SetSuspectForRecords(recNos, true);
    EXPECT_EQ(Table().RecNo(), recNo);
    EXPECT_EQ(m_task.SuspectUnits.size(), 4u);

    // Unmarking clears the field and returns the unit to the analysis; an unchanged mark tells nobody.
    int told = 0;
    m_task.OnSuspectChanged = [&](bool) { ++told; };
    At(1, 1);
    m_task.SetSuspect(false, field);
    m_task.SetSuspect(false, field);
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(m_task.IsSuspectUnit(Unit(1)));
    EXPECT_EQ(OnDisk(1, 1, field), "");
}

TEST_F(TaskMarksTest, FieldWritersAndReturnedData)
{
    TReport& b1 = *m_task.FindReport("B1");
    TReport& p1 = *m_task.FindReport("P1");
    b1.OpenDataTable();
    p1.OpenDataTable();
    At(0, 1);
    ASSERT_TRUE(b1.LocateCurrentRecord());
    m_task.SetRecordFields(b1, {"B1", "NOPE"}, {"42", "x"});
    m_task.SetRecordFields(b1, {"B2"}, {"1", "2"});  // names and values do not pair: nothing
    b1.MainTable.reset();
    b1.OpenDataTable();
    ASSERT_TRUE(b1.LocateCurrentRecord());
    EXPECT_EQ(lib::StrToDoubleDef(RecGetField(*b1.MainTable->Table(), "B1"), -1), 42);
    EXPECT_EQ(lib::StrToDoubleDef(RecGetField(*b1.MainTable->Table(), "B2"), -1), 800);  // as it was

    EXPECT_EQ(m_task.BackUserCell, "BACKUSER");
    EXPECT_EQ(m_task.GetBackUserCondition(), "XXB->BACKUSER<>\"\"");
    EXPECT_EQ(m_task.GetBackUpdateCondition(), "(XXB->BACKUSER<>\"\") & (XXB->BACKUPDATE= \"1\" )");
    lib::TIntList all;
    m_task.FindXxbRecNos(all, "");
    ASSERT_EQ(all.Count(), 8);
    m_task.SetRecordFieldForRecords(all, *m_xxb, "BACKUSER", "张三");
    m_task.SetRecordFieldsForRecords(all, *m_xxb, {"BACKUPDATE"}, {"20250105"});
    std::string user, date;
    m_task.CurrentBbq = m_sample.Periods[1];
    EXPECT_TRUE(m_task.GetBackInfo(Unit(1), user, date));
    EXPECT_EQ(user, "张三");
    EXPECT_EQ(date, "20250105");
    EXPECT_FALSE(m_task.GetBackInfo(Unit(0), user, date));  // only base units are returned
    m_task.ClearBackData();
    EXPECT_TRUE(m_task.GetBackInfo(Unit(1), user, date));
    EXPECT_EQ(user + date, "");
    EXPECT_EQ(OnDisk(1, 2, "BACKUSER"), "");
    EXPECT_EQ(OnDisk(0, 2, "BACKUSER"), "张三");  // another period keeps its returned data
}

TEST_F(TaskMarksTest, QueryEvaluationOverUnitRecords)
{
    m_task.RegInfo->UserId = Unit(0);
    TQBECollections items(&m_task);
    // Expected result per unit (summary unit first) for each set of items, without and with all units.
    struct Case {
        std::vector<std::pair<std::string, bool>> items;  // condition, connector
        std::vector<bool> expected;
        bool allUnits;
    };
    const Case cases[] = {
        {{}, {false, true, true, true}, false},
        {{}, {true, true, true, true}, true},
        {{{"BTYPE=0", true}}, {false, true, true, true}, true},
        {{{"INUSERLIST", true}}, {true, true, true, true}, true},
        {{{"USERLIST", true}}, {false, false, false, false}, true},
        {{{"CheckTag", true}}, {true, true, false, true}, true},
        {{{"WCheckTag", true}}, {true, true, true, false}, true},
        {{{"CheckTag", true}, {"WCheckTag", true}}, {true, true, false, false}, true},
        {{{"USERLIST", true}, {"WCheckTag", false}}, {true, true, true, false}, true},
        {{{"UPIDEXIST", true}}, {false, false, false, false}, true},
        {{{"some text", true}, {"CHECKQBE", true}}, {true, true, true, true}, true},
    };
    // Unit 2 is excluded (mark A) and unit 3's check flag is clear (mark B).
    At(0, 0);
    WriteOption("01");
    At(0, 1);
    WriteOption("");
    At(0, 2);
    WriteOption("11");
    At(0, 3);
    WriteOption("00");
    for (const Case& c : cases) {
        items.Clear();
        for (const auto& [condition, connector] : c.items) {
            TQBEItem& item = items.Add();
            item.SetCondition(condition);
            item.Connector = connector;
        }
        m_task.RangeCondition.AllUnits = c.allUnits ? 1 : 0;
        for (int u = 0; u < 4; ++u) {
            At(0, u);
            EXPECT_EQ(m_task.EvaluateQbe(items), c.expected[static_cast<std::size_t>(u)])
                << (c.items.empty() ? "" : c.items[0].first) << " unit " << u << " all " << c.allUnits;
        }
    }
    // An upper unit without a summary record in the period.
    m_task.RegInfo->UserId = "other";
    items.Clear();
    items.Add().SetCondition("UPIDEXIST");
    At(0, 0);
    EXPECT_TRUE(m_task.EvaluateQbe(items));
}

TEST_F(TaskMarksTest, CurrentUnitFromTheInformationRecord)
{
    At(1, 3);
    m_task.CurrentBbq.clear();
    m_task.CurrentUserid.clear();
    m_task.CurrentUpid.clear();
    m_task.CurrentBtype.clear();
    m_task.LoadCurrentUnit();
    EXPECT_EQ(m_task.CurrentBbq, m_sample.Periods[1]);
    EXPECT_EQ(m_task.CurrentUserid, Unit(3));
    EXPECT_EQ(m_task.CurrentUpid, Unit(0));
    EXPECT_EQ(m_task.CurrentBtype, "0");
    EXPECT_EQ(m_task.ResolveSystemVariable(nullptr, "DWMC"), m_sample.Units[3].UserName);  // from the record
}

}  // namespace
}  // namespace qs::api
