// The unit list of the main window over the sample task's information table, and the fixed unit filters
// run through the task's query items into the matching list.
#include "shell/UnitList.h"

#include "formula/Install.h"
#include "lib/IntList.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/xbase/Index.h"
#include "platform/xbase/Table.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/TablePosition.h"
#include "share/api/task/Qbe.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "tests/support/MessageOf.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/support/api/SampleTaskFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qs::shell {
namespace {

class UnitListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::InstallScriptedUi();
        formula::Install(m_app);
        m_sample = test::LoadSampleTask(m_task, m_dir.Str() + "sample");
        m_task.RegInfo->UserId = m_sample.Units[0].UserId;
        m_task.CurrentBbq = m_sample.Periods[0];
    }
    // Writes a field of a unit's record in the current period.
    void Write(int unit, const char* field, const std::string& value)
    {
        const sample::TSampleUnit& u = m_sample.Units[static_cast<std::size_t>(unit)];
        xbase::Table& table = *m_task.XxbTable();
        ASSERT_TRUE(api::SeekRecordKey(table, m_task.CurrentBbq, u.UserId, u.Btype));
        if (std::string(field) == "OPTION")
            api::RecSetOption(table, value);
        else
            api::RecSetField(table, field, value);
        ASSERT_EQ(table.Flush(), 0);
    }
    std::vector<std::string> Shown()
    {
        TUnitList list;
        list.Load(&m_task);
        std::vector<std::string> codes;
        for (int row = 0; row < list.Count(); ++row) codes.push_back(list.CodeText(row));
        return codes;
    }
    std::string Code(int unit, bool star = false) const
    {
        return (star ? "*" : "") + m_sample.Units[static_cast<std::size_t>(unit)].UserId;
    }

    App m_app;
    test::TempDir m_dir;
    sample::TSampleTask m_sample;
    api::TTask m_task;
};

TEST_F(UnitListTest, RowsOfThePeriodInKeyOrderReadOnDemand)
{
    TUnitList list;
    list.Load(&m_task);
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(Shown(), (std::vector<std::string>{Code(0, true), Code(1), Code(2), Code(3)}));
    const TUnitRow& row = list.Row(2);
    EXPECT_EQ(row.Username, "秦淮区第二企业");
    EXPECT_EQ(row.Upid, Code(0));
    EXPECT_EQ(row.Btype, "0");
    EXPECT_EQ(list.RowOfRecNo(row.RecNo), 2);
    // A code finds its unit whatever its kind; with a kind only that kind.
    EXPECT_EQ(list.RowOfUnit(Code(0), ""), 0);
    EXPECT_EQ(list.RowOfUnit(Code(0), "0"), -1);
    EXPECT_EQ(list.RowOfUnit(Code(3), "0"), 3);
    EXPECT_EQ(list.RowOfUnit("nobody", ""), -1);
    EXPECT_EQ(FindUnitByCode(m_task, Code(0)), list.RecNo(0));
    EXPECT_EQ(FindUnitByCode(m_task, "nobody"), -1);
    EXPECT_EQ(UnitSearchKey("2024----", "12"), "2024----12                ");
    // Reading rows leaves the information table where it was.
    xbase::Table& table = *m_task.XxbTable();
    ASSERT_TRUE(api::SeekRecordKey(table, m_task.CurrentBbq, Code(1), "0"));
    const std::int64_t at = table.RecNo();
    TUnitList again;
    again.Load(&m_task);
    EXPECT_EQ(again.Row(3).Userid, Code(3));
    EXPECT_EQ(table.RecNo(), at);
    // Without a period nothing is listed.
    m_task.CurrentBbq.clear();
    list.Load(&m_task);
    EXPECT_EQ(list.Count(), 0);
}

// A period of thousands of units: the list reads its first rows only, more as they are wanted (a lookup,
// a row further down, the count), in key order without gaps or repeats, also when the table changes between
// two reads; a unit filter narrows the rows read the same way.
TEST_F(UnitListTest, ALargePeriodIsReadInPiecesAsRowsAreWanted)
{
    constexpr int kAdded = 2600;
    xbase::Table& table = *m_task.XxbTable();
    std::vector<std::string> codes;  // every code of the period, in key order
    for (const sample::TSampleUnit& u : m_sample.Units) codes.push_back(u.UserId);
    {
        xbase::BulkWrite bulk(table);
        for (int i = 0; i < kAdded; ++i) {
            codes.push_back("9" + std::to_string(100000 + i));
            api::AppendKeyRecord(&table, m_task.CurrentBbq, codes.back(), "0", "企业" + std::to_string(i), "");
        }
    }
    std::sort(codes.begin(), codes.end());
    const auto rowOf = [&](const std::string& code) {
        return static_cast<int>(std::find(codes.begin(), codes.end(), code) - codes.begin());
    };
    std::vector<std::pair<int, int>> grown;
    TUnitList list;
    list.SetGrowListener([&](int first, int last, bool done) {
        if (!done) grown.emplace_back(first, last);
    });
    list.Load(&m_task);
    const int first = list.Loaded();
    EXPECT_GT(first, 0);
    EXPECT_LT(first, static_cast<int>(codes.size()));
    EXPECT_TRUE(list.CanFetchMore());
    EXPECT_TRUE(grown.empty());  // the first rows come with the load, not as an insertion

    // A row further down: the rows up to it are read and announced.
    const std::string far = "9" + std::to_string(100000 + 2000);
    const int farRow = rowOf(far);
    EXPECT_EQ(list.Row(farRow).Userid, far);
    ASSERT_FALSE(grown.empty());
    EXPECT_EQ(grown.front().first, first);
    EXPECT_GT(list.Loaded(), farRow);
    EXPECT_TRUE(list.CanFetchMore());
    EXPECT_EQ(list.RowOfRecNo(-1), -1);

    // Meanwhile a unit is added behind what was read and the last unit read moves to another period: the
    // rest follows on without a gap.
    const int loaded = list.Loaded();
    api::AppendKeyRecord(&table, m_task.CurrentBbq, "99999999", "0", "新企业", "");
    codes.push_back("99999999");
    ASSERT_TRUE(api::SeekRecordKey(table, m_task.CurrentBbq, list.Row(loaded - 1).Userid, "0"));
    api::RecSetBbq(table, "19990101");
    ASSERT_EQ(table.Flush(), 0);
    ASSERT_EQ(list.Count(), static_cast<int>(codes.size()));
    EXPECT_FALSE(list.CanFetchMore());
    for (std::size_t i = 1; i < grown.size(); ++i) EXPECT_EQ(grown[i].first, grown[i - 1].second + 1);
    EXPECT_EQ(grown.back().second, list.Count() - 1);
    std::vector<std::string> listed;
    for (int row = 0; row < list.Count(); ++row) listed.push_back(list.Row(row).Userid);
    EXPECT_EQ(listed, codes);
    EXPECT_EQ(list.RowOfUnit(far, "0"), rowOf(far));

    // A unit filter: only the matching units, in key order; a unit outside it has no row.
    m_task.QueryRecNos->Clear();
    list.Load(&m_task);
    const int outside = list.RecNo(1);
    m_task.QueryRecNos->Add(list.RecNo(list.Count() - 2));
    m_task.QueryRecNos->Add(list.RecNo(3));
    list.Load(&m_task);
    EXPECT_EQ(list.RowOfRecNo(outside), -1);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Row(0).Userid, codes[3]);
    EXPECT_EQ(list.Row(1).Userid, codes[codes.size() - 2]);
}

// A period read whole is kept: loaded again it comes at once with every row, until anything changes the
// index — a write through the task's handle, another handle's write, a rebuild — after which it is read
// anew. A lookup of a unit reads the whole period (and keeps it).
TEST_F(UnitListTest, AWholePeriodIsKeptUntilTheIndexChanges)
{
    ForgetKeptPeriods();
    xbase::Table& table = *m_task.XxbTable();
    std::vector<std::string> whole;  // every code of the period, in key order
    for (const sample::TSampleUnit& u : m_sample.Units) whole.push_back(u.UserId);
    {
        xbase::BulkWrite bulk(table);
        for (int i = 0; i < 3000; ++i) {
            whole.push_back("8" + std::to_string(100000 + i));
            api::AppendKeyRecord(&table, m_task.CurrentBbq, whole.back(), "0", "企业", "");
        }
    }
    std::sort(whole.begin(), whole.end());
    const auto codes = [](const TUnitList& list) {
        std::vector<std::string> all;
        for (int row = 0; row < list.Count(); ++row) all.push_back(list.Row(row).Userid);
        return all;
    };
    // Whether a new list of the period comes whole at once (the period has more rows than a first piece).
    const auto kept = [&] {
        TUnitList list;
        list.Load(&m_task);
        return !list.CanFetchMore();
    };
    TUnitList list;
    list.Load(&m_task);
    ASSERT_TRUE(list.CanFetchMore());
    const std::string middle = "8101500";
    EXPECT_EQ(list.RowOfUnit(middle, "0"), std::find(whole.begin(), whole.end(), middle) - whole.begin());
    EXPECT_FALSE(list.CanFetchMore());
    ASSERT_TRUE(kept());
    TUnitList again;
    again.Load(&m_task);
    EXPECT_EQ(again.Loaded(), static_cast<int>(whole.size()));
    EXPECT_EQ(codes(again), whole);
    // Another period has its own list.
    m_task.CurrentBbq = m_sample.Periods[1];
    again.Load(&m_task);
    EXPECT_EQ(again.Count(), static_cast<int>(m_sample.Units.size()));
    m_task.CurrentBbq = m_sample.Periods[0];
    ASSERT_TRUE(kept());

    // A unit appended through the task's handle.
    api::AppendKeyRecord(&table, m_task.CurrentBbq, "00000001", "0", "新企业", "");
    ASSERT_EQ(table.Flush(), 0);
    EXPECT_FALSE(kept());
    again.Load(&m_task);
    EXPECT_EQ(again.Row(0).Userid, "00000001");
    EXPECT_EQ(again.Count(), static_cast<int>(whole.size()) + 1);
    ASSERT_TRUE(kept());

    // Another handle on the same files moves a unit to another period.
    {
        auto other = xbase::Table::Open(table.GetEngine(), table.Path());
        ASSERT_TRUE(other);
        api::TTablePosition mainTag(*other, api::kMainIndexTag);
        ASSERT_TRUE(api::SeekRecordKey(*other, m_task.CurrentBbq, "8100000", "0"));
        api::RecSetBbq(*other, "19990101");
        ASSERT_EQ(other->Flush(), 0);
    }
    std::erase(whole, "8100000");
    EXPECT_FALSE(kept());
    again.Load(&m_task);
    EXPECT_EQ(again.Count(), static_cast<int>(whole.size()) + 1);
    EXPECT_EQ(again.RowOfUnit("8100000", "0"), -1);

    // A pack renumbers the records: the kept numbers would now read other records.
    ASSERT_TRUE(kept());
    ASSERT_TRUE(api::SeekRecordKey(table, m_task.CurrentBbq, "00000001", "0"));
    ASSERT_EQ(table.Delete(), 0);
    ASSERT_EQ(table.Flush(), 0);
    ASSERT_EQ(xbase::TableIndex::Of(table)->Pack(), 0);
    again.Load(&m_task);
    EXPECT_EQ(codes(again), whole);
}

TEST_F(UnitListTest, MatchingRecordsNarrowTheListAndMarksColourRows)
{
    TUnitList list;
    list.Load(&m_task);
    m_task.QueryRecNos->Add(list.RecNo(3));
    m_task.QueryRecNos->Add(list.RecNo(1));
    EXPECT_EQ(Shown(), (std::vector<std::string>{Code(1), Code(3)}));
    m_task.QueryRecNos->Clear();
    EXPECT_EQ(Shown().size(), 4u);  // an empty matching list leaves the list whole

    Write(1, "BACKUSER", "张三");
    Write(2, "BACKUSER", "李四");
    Write(2, "BACKUPDATE", "1");
    Write(0, "BACKUSER", "王五");  // a summary unit is never selected as returned
    m_task.AddSuspectUnit(Code(3));
    list.Load(&m_task);
    EXPECT_EQ(list.Colour(1), TUnitColour::Returned);
    EXPECT_EQ(list.Colour(2), TUnitColour::ReturnedChanged);
    EXPECT_EQ(list.Colour(3), TUnitColour::Suspect);
    const auto returned = [&](const TUnitRow& r) { return IsReturnedRow(m_task, r); };
    const auto changed = [&](const TUnitRow& r) { return IsReturnedChangedRow(m_task, r); };
    EXPECT_EQ(list.RowsWhere(returned), (std::vector<int>{1, 2}));
    EXPECT_EQ(list.RowsWhere(changed), (std::vector<int>{2}));
    EXPECT_EQ(list.RowsWhere(IsBaseUnitRow), (std::vector<int>{1, 2, 3}));
    // Without the returned-data cell no unit counts as returned.
    m_task.BackUserCell.clear();
    EXPECT_TRUE(list.RowsWhere(returned).empty());
    EXPECT_EQ(list.Colour(1), TUnitColour::Normal);
}

// Each filter's condition run as the browse action runs it: which units stay shown, or the text raised
// when none does.
TEST_F(UnitListTest, FixedFiltersConditionsAndWhatStaysShown)
{
    // Unit 2 failed the audit (mark A set), unit 3 failed the plausibility audit (check flag clear).
    Write(0, "OPTION", "01");
    Write(1, "OPTION", "01");
    Write(2, "OPTION", "11");
    Write(3, "OPTION", "00");
    // The returned-data conditions are compiled formulas: here on the contact cell (the mark) and the unit
    // name cell ("1" for changed since).
    api::TMainCell& contact = *m_task.GetXxbReport()->GetCell(1, 1)->MainCell();
    api::TMainCell& unitName = *m_task.GetXxbReport()->GetCell(0, 1)->MainCell();
    m_task.BackUserCell = contact.GetName();
    m_task.BackupDateCell = unitName.GetName();
    const std::string phone = contact.GetDataCell()->GetDbFieldName();
    const std::string name = unitName.GetDataCell()->GetDbFieldName();
    for (int unit = 0; unit < 4; ++unit) Write(unit, phone.c_str(), "");
    Write(2, phone.c_str(), "张三");
    Write(2, name.c_str(), "1");
    Write(3, phone.c_str(), "李四");
    m_task.RangeCondition.AllUnits = 1;
    struct Case {
        const char* action;
        const char* suffix;
        const char* nothingFound;
        std::vector<std::string> shown;  // empty: nothing found
    };
    const Case cases[] = {
        {"aShFilter", "【未通过审核】", "报表户全部通过审核!", {Code(0, true), Code(1), Code(3)}},
        {"aListUncheckedBBH",
         "【未通过合理性审核】",
         "报表户全部通过合理性审核!",
         {Code(0, true), Code(1), Code(2)}},
        {"aListOrphanNode", "【不在树型结构中】", "报表户全部在树型结构中!", {}},
        {"aBtypeFilter", "【基层单位】", "找不到基层单位!", {Code(1), Code(2), Code(3)}},
        {"aUserlistFilter", "【不在报表户列表中】", "找不到不在报表户列表中的报表户!", {}},
        {"aInUserlistFilter",
         "【存在于报表户列表中】",
         "找不到存在于报表户列表中的报表户!",
         {Code(0, true), Code(1), Code(2), Code(3)}},
        {"aListBackData", "【退回数据】", "没有退回的数据!", {Code(2), Code(3)}},
        {"aListBackDataUpdate", "【退回已修改数据】", "没有退回已修改的数据!", {Code(2)}},
    };
    ASSERT_EQ(UnitFilters().size(), std::size(cases));
    for (const Case& c : cases) {
        const TUnitFilter* filter = FindUnitFilter(c.action);
        ASSERT_NE(filter, nullptr) << c.action;
        EXPECT_STREQ(filter->Suffix, c.suffix);
        EXPECT_STREQ(filter->NothingFound, c.nothingFound);
        m_task.ClearQbeItems();
        m_task.QueryRecNos->Clear();
        m_task.SetQbeCondition(m_task.GetXxbReport(), UnitFilterCondition(m_task, *filter));
        RunQbeQuery(m_task);
        if (c.shown.empty())
            EXPECT_EQ(m_task.QueryRecNos->Count(), 0) << c.action;
        else
            EXPECT_EQ(Shown(), c.shown) << c.action;
    }
    EXPECT_EQ(FindUnitFilter("aQuery"), nullptr);
}

TEST_F(UnitListTest, ReturnedDataFiltersNeedTheirCells)
{
    m_task.BackupDateCell.clear();
    EXPECT_EQ(test::MessageOf([&] { UnitFilterCondition(m_task, *FindUnitFilter("aListBackDataUpdate")); }),
              "任务中未设置退回修改字段");
    m_task.BackUserCell = m_task.GetXxbReport()->GetCell(1, 1)->MainCell()->GetName();
    EXPECT_NE(UnitFilterCondition(m_task, *FindUnitFilter("aListBackData")), "");  // compiled, not the text
    EXPECT_EQ(UnitFilterCondition(m_task, *FindUnitFilter("aListBackData")).find("<>\"\""), std::string::npos);
    m_task.BackUserCell.clear();
    EXPECT_EQ(test::MessageOf([&] { UnitFilterCondition(m_task, *FindUnitFilter("aListBackData")); }),
              "任务中未设置退回标记字段");
}

// The task's own returned-data cells are header cells named after their fields: the conditions reach them
// through the report's name.
TEST_F(UnitListTest, ReturnedDataFiltersReadTheHeaderCells)
{
    ASSERT_EQ(m_task.BackUserCell, "BACKUSER");
    ASSERT_EQ(m_task.BackupDateCell, "BACKUPDATE");
    for (int unit = 0; unit < 4; ++unit) {
        Write(unit, "BACKUSER", unit >= 2 ? "张三" : "");
        Write(unit, "BACKUPDATE", unit == 2 ? "1" : "");
    }
    m_task.RangeCondition.AllUnits = 1;
    const std::pair<const char*, std::vector<std::string>> cases[] = {{"aListBackData", {Code(2), Code(3)}},
                                                                      {"aListBackDataUpdate", {Code(2)}}};
    for (const auto& [action, shown] : cases) {
        m_task.ClearQbeItems();
        m_task.QueryRecNos->Clear();
        const std::string condition = UnitFilterCondition(m_task, *FindUnitFilter(action));
        ASSERT_FALSE(condition.empty()) << action;
        m_task.SetQbeCondition(m_task.GetXxbReport(), condition);
        RunQbeQuery(m_task);
        EXPECT_EQ(Shown(), shown) << action;
    }
}

// A query decided by the units' kinds alone reads the main keys instead of the records: for each set of
// items and both range flags it selects what EvaluateQbe selects record by record, only in the current
// period, and leaves the table on its record and tag. An item that needs the record keeps the
// record walk.
TEST_F(UnitListTest, KindQueriesReadTheKeysAndAgreeWithTheRecords)
{
    xbase::Table& table = *m_task.XxbTable();
    const char* kinds[] = {"0", "9", "1", ""};
    {
        xbase::BulkWrite bulk(table);
        for (int i = 0; i < 40; ++i) {
            const std::string code = "7" + std::to_string(1000 + (i * 7) % 40);
            api::AppendKeyRecord(&table, m_task.CurrentBbq, code, kinds[i % 4], "企业", "");
            api::AppendKeyRecord(&table, m_sample.Periods[1], code, "0", "企业", "");
        }
    }
    // What the record walk selects: EvaluateQbe on each record of the period (the matching list is sorted).
    const auto byRecords = [&](api::TQBECollections& items) {
        std::vector<int> recNos;
        api::TTablePosition keep(table, api::kMainIndexTag);
        const std::string period = api::PadBbq(m_task.CurrentBbq);
        for (bool found = api::SeekKey(table, period); found; found = api::SeekNextKey(table, period))
            if (m_task.EvaluateQbe(items)) recNos.push_back(static_cast<int>(table.RecNo()));
        std::sort(recNos.begin(), recNos.end());
        return recNos;
    };
    struct Case {
        std::vector<std::pair<const char*, bool>> items;  // condition, connector (true AND)
        bool byKind;
    };
    const Case cases[] = {
        {{{"BTYPE=0", true}}, true},
        {{{"CHECKQBE", true}}, true},
        {{{"BTYPE=0", true}, {"CHECKQBE", false}}, true},
        {{{"CHECKQBE", true}, {"BTYPE=0", true}}, true},
        {{{"BTYPE=0", true}, {"INUSERLIST", false}}, false},
    };
    // The walk starts from another tag and record, which it puts back.
    api::TTablePosition tree(table, api::kTreeIndexTag);
    ASSERT_TRUE(api::DbfGoRecord(table, 3) > 0);
    xbase::IndexTag* tag = xbase::TableIndex::Of(table)->Selected();
    for (const std::uint8_t allUnits : {0, 1})
        for (const Case& c : cases) {
            m_task.RangeCondition.AllUnits = allUnits;
            m_task.ClearQbeItems();
            for (const auto& [condition, connector] : c.items) {
                api::TQBEItem& item = m_task.GetQbeItems().Add();
                item.Report = m_task.GetXxbReport();
                item.SetCondition(condition);
                item.Connector = connector;
            }
            const std::string name = c.items.front().first + std::string("/") +
                                     std::to_string(c.items.size()) + " all units " + std::to_string(allUnits);
            EXPECT_EQ(api::QbeDecidedByKind(m_task, m_task.GetQbeItems()), c.byKind) << name;
            const std::vector<int> expected = byRecords(m_task.GetQbeItems());
            ASSERT_FALSE(expected.empty()) << name;
            RunQbeQuery(m_task);
            const lib::TIntList& got = *m_task.QueryRecNos;
            EXPECT_EQ(std::vector<int>(got.GetList(), got.GetList() + got.Count()), expected) << name;
            EXPECT_EQ(table.RecNo(), 3) << name;
            EXPECT_EQ(xbase::TableIndex::Of(table)->Selected(), tag) << name;
        }
    // The base units of the period: the sample's three and every fourth unit added.
    m_task.RangeCondition.AllUnits = 0;
    m_task.ClearQbeItems();
    m_task.SetQbeCondition(m_task.GetXxbReport(), "BTYPE=0");
    RunQbeQuery(m_task);
    EXPECT_EQ(m_task.QueryRecNos->Count(), 3 + 10);
}

// The matching list may hold numbers of no record of the period (another period's, none at all): they
// show no row, and a lookup of them finds none.
TEST_F(UnitListTest, MatchingNumbersOutsideThePeriodShowNoRow)
{
    TUnitList whole;
    whole.Load(&m_task);
    m_task.CurrentBbq = m_sample.Periods[1];
    TUnitList other;
    other.Load(&m_task);
    const int otherPeriod = other.RecNo(0);
    m_task.CurrentBbq = m_sample.Periods[0];
    for (const int recNo : {whole.RecNo(2), 0, -4, otherPeriod, 1000000, whole.RecNo(0)})
        m_task.QueryRecNos->Add(recNo);
    TUnitList list;
    list.Load(&m_task);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.RecNo(0), whole.RecNo(0));
    EXPECT_EQ(list.RecNo(1), whole.RecNo(2));
    for (const int recNo : {otherPeriod, 1000000, 1000001, whole.RecNo(1)})
        EXPECT_EQ(list.RowOfRecNo(recNo), -1);
    EXPECT_EQ(list.RowOfRecNo(whole.RecNo(2)), 1);
}

TEST_F(UnitListTest, AQueryWithoutItemsKeepsTheMatchingList)
{
    m_task.QueryRecNos->Add(7);
    RunQbeQuery(m_task);
    EXPECT_EQ(m_task.QueryRecNos->Count(), 1);
}

}  // namespace
}  // namespace qs::shell
