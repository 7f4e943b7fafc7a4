// Units that came and went between periods, over the sample task: the added and missing sets against
// another period and against the unit list equal the set differences an independent reader computes from
// the DBF files (a unit whose kind changed counts on both sides); upper names with their fallbacks; the
// three-way questions of inserting and deleting, what an insertion copies and what a deletion keeps.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "platform/base/App.h"
#include "platform/xbase/Table.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/Report.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/support/api/SampleTaskFixture.h"
#include "tests/units/UnitsTestRead.h"
#include "units/Texts.h"
#include "units/UnitChanges.h"

namespace qs::units {
namespace {

// "BBQ|USERID|BTYPE" -> the record line of the independent reader.
using TRecords = std::map<std::string, std::string>;
using TKeys = std::set<std::string>;  // "USERID/BTYPE"

// Exists only in the current period, as a base unit.
constexpr char kNewUnit[] = "320100000000099";
// Exists only in the earlier period, under kLostUpper.
constexpr char kOldUnit[] = "320100000000077";
// An upper code that names no record and no list entry, so an upper name must fall back.
constexpr char kLostUpper[] = "999999";

class UnitChangesTest : public ::testing::Test {
protected:
    // CurrentBbq is set to the later period before the edits that define the changes. Unit 2 is
    // removed and re-added with kind "9", so its code appears as "/0" earlier and "/9" now.
    UnitChangesTest()
    {
        scripted = &qs::test::InstallScriptedUi();
        sample = qs::test::LoadSampleTask(task, dir.Str() + "task");
        task.LoadBbqList();
        task.CurrentBbq = Period(1);
        // The current period lost unit 3, gained a new unit (with a record in B1 too), and unit 2 became a
        // summary unit; the earlier period holds a unit whose upper unit exists nowhere.
        Remove("XXB", Period(1), Unit(3), "0");
        Add("XXB", Period(1), kNewUnit, "0", "新企业", Unit(0));
        Add("B1", Period(1), kNewUnit, "0", "", "");
        Remove("XXB", Period(1), Unit(2), "0");
        Add("XXB", Period(1), Unit(2), "9", "秦淮区第二企业", Unit(0));
        Add("XXB", Period(0), kOldUnit, "0", "旧企业", kLostUpper);
    }

    std::string Period(std::size_t i) const { return sample.Periods[i]; }
    std::string Unit(std::size_t i) const { return sample.Units[i].UserId; }
    xbase::Table& TableOf(const std::string& report)
    {
        return *task.FindReport(report)->CurrentTable->Table();
    }
    void Add(const std::string& report, const std::string& bbq, const std::string& id,
             const std::string& kind, const std::string& name, const std::string& upid)
    {
        api::AppendKeyRecord(&TableOf(report), bbq, id, kind, name, upid);
        // A failed ASSERT here returns only from this helper; the test goes on.
        ASSERT_EQ(TableOf(report).Flush(), 0);
    }
    void Remove(const std::string& report, const std::string& bbq, const std::string& id,
                const std::string& kind)
    {
        api::DeleteRecordsOfKey(TableOf(report), bbq, id, kind, nullptr);
        ASSERT_EQ(TableOf(report).Flush(), 0);
    }

    // The live records of a report table, read by dbfread.
    TRecords Read(const std::string& report)
    {
        TRecords records;
        const std::string folder = std::filesystem::path(TableOf(report).Path()).parent_path().string();
        for (const auto& [key, lines] : qs::test::ReadDatasetFolder(folder)) {
            if (key.rfind(report + " ", 0) != 0) continue;
            EXPECT_EQ(lines.size(), 1u) << "doubled key " << key;
            records[key.substr(report.size() + 1)] = *lines.begin();
        }
        return records;
    }
    // Turns the keys of one period into "USERID/BTYPE". With bbq "P1", the key "P1|3201|0" gives
    // "3201/0".
    static TKeys KeysOfPeriod(const TRecords& records, const std::string& bbq)
    {
        TKeys keys;
        for (const auto& [key, line] : records)
            if (key.rfind(bbq + "|", 0) == 0) {
                const std::string rest = key.substr(bbq.size() + 1);
                keys.insert(rest.substr(0, rest.find('|')) + "/" + rest.substr(rest.find('|') + 1));
            }
        return keys;
    }
    // Codes and kinds of the unit-list file, read without the task's own list code.
    TKeys ListKeys()
    {
        TKeys keys;
        for (const auto& unit : qs::test::ReadUnitListFile(task.GetUserListFileName()))
            keys.insert(unit[0] + "/" + unit[1]);
        return keys;
    }
    // Set difference: the keys of `a` that are not in `b`.
    static TKeys Minus(const TKeys& a, const TKeys& b)
    {
        TKeys out;
        for (const std::string& k : a)
            if (!b.count(k)) out.insert(k);
        return out;
    }
    // "USERID/BTYPE" of the rows on one side: added when `added` is true, missing otherwise.
    static TKeys RowKeys(const std::vector<TUnitChangeRow>& rows, bool added)
    {
        TKeys keys;
        for (const TUnitChangeRow& r : rows)
            if (r.Added == added) keys.insert(r.UserId + "/" + r.Btype);
        return keys;
    }
    // Returns nullptr when no row has that code and kind. Callers dereference it only for rows the
    // fixture creates.
    const TUnitChangeRow* FindRow(const TUnitChanges& changes, const std::string& id, const std::string& kind)
    {
        for (const TUnitChangeRow& r : changes.Rows())
            if (r.UserId == id && r.Btype == kind) return &r;
        return nullptr;
    }

    qs::test::TempDir dir;
    App app;
    api::TTask task;
    sample::TSampleTask sample;
    qs::test::ScriptedUi* scripted = nullptr;
};

TEST_F(UnitChangesTest, SetsEqualTheDifferencesOfTheFilesForEveryDisplayAndComparison)
{
    const TRecords xxb = Read("XXB");
    const TKeys current = KeysOfPeriod(xxb, Period(1));
    const TKeys other = KeysOfPeriod(xxb, Period(0));
    const TKeys listed = ListKeys();
    // Unit 2's change of kind must exist, or the next checks would prove nothing about it.
    ASSERT_TRUE(current.count(Unit(2) + "/9") && other.count(Unit(2) + "/0")) << "fixture: kind changed";
    struct TCase {
        std::string compare;
        TChangeDisplay display;
        TKeys added, missing;
        std::string count;
    };
    // Against the earlier period, unit 2 counts on both sides. Added are the new unit and unit 2
    // "/9"; missing are unit 3, unit 2 "/0" and kOldUnit, giving counts 2 and 3. Against the list,
    // kOldUnit is in neither the current period nor the list, so only two are missing.
    const TKeys addedP = Minus(current, other), missingP = Minus(other, current);
    const TKeys addedL = Minus(current, listed), missingL = Minus(listed, current);
    const std::vector<TCase> cases = {
        {Period(0), TChangeDisplay::All, addedP, missingP, "增加户：2  减少户：3"},
        {Period(0), TChangeDisplay::AddedOnly, addedP, {}, "增加户：2"},
        {Period(0), TChangeDisplay::MissingOnly, {}, missingP, "减少户：3"},
        {"", TChangeDisplay::All, addedL, missingL, "增加户：2  减少户：2"},
        {"", TChangeDisplay::MissingOnly, {}, missingL, "减少户：2"},
    };
    TUnitChanges changes(task);
    for (const TCase& c : cases) {
        changes.Refresh(c.compare, c.display);
        EXPECT_EQ(RowKeys(changes.Rows(), true), c.added) << c.compare;
        EXPECT_EQ(RowKeys(changes.Rows(), false), c.missing) << c.compare;
        EXPECT_EQ(changes.CountText(), c.count) << c.compare;
        // Rows must be in non-decreasing code order for every display.
        for (std::size_t i = 1; i < changes.Rows().size(); ++i)
            EXPECT_LE(changes.Rows()[i - 1].UserId, changes.Rows()[i].UserId) << "ordered by code";
    }
}

// The new unit and unit 3 take their upper unit's name from the records. kOldUnit's upper code
// matches nothing, so the code itself is shown. Once the registered unit carries that code, its
// registered name is used after a fresh Refresh.
TEST_F(UnitChangesTest, UpperNamesFallBackToTheRegisteredNameOrTheCode)
{
    TUnitChanges changes(task);
    changes.Refresh(Period(0), TChangeDisplay::All);
    ASSERT_NE(FindRow(changes, kNewUnit, "0"), nullptr);
    EXPECT_EQ(FindRow(changes, kNewUnit, "0")->UpName, sample.Units[0].UserName);
    EXPECT_EQ(FindRow(changes, Unit(3), "0")->UpName, sample.Units[0].UserName);
    EXPECT_EQ(FindRow(changes, kOldUnit, "0")->UpName, kLostUpper);

    task.RegInfo = std::make_unique<api::TRegisterInfo>();
    task.RegInfo->UserId = kLostUpper;
    task.RegInfo->UserName = "注册单位";
    changes.Refresh(Period(0), TChangeDisplay::All);
    EXPECT_EQ(FindRow(changes, kOldUnit, "0")->UpName, "注册单位");
}

// `inserted` is what InsertMissing returns (-1 when cancelled). `message` is the last message
// expected, "" to skip that check.
struct TInsertCase {
    bool select;
    ui::Answer answer;
    int inserted;
    std::string message;
};
class UnitChangesInsertTest : public UnitChangesTest, public ::testing::WithParamInterface<TInsertCase> {};

// The selection holds a missing row (unit 3) and an added row (new unit). With the scripted
// answers, Yes inserts the one selected missing unit, No inserts all three missing ones, and
// Cancel inserts none. Without a selection no question is answered and all three are inserted.
TEST_P(UnitChangesInsertTest, AsksThreeWaysAndCopiesTheSourceRecord)
{
    const TInsertCase& c = GetParam();
    const TRecords before = Read("XXB");
    TUnitChanges changes(task);
    changes.Refresh(Period(0), TChangeDisplay::All);
    std::vector<TUnitChangeRow> selected;
    if (c.select) {
        selected = {*FindRow(changes, Unit(3), "0"), *FindRow(changes, kNewUnit, "0")};
        scripted->AnswerMessage(c.answer);
    }
    EXPECT_EQ(changes.InsertMissing(selected), c.inserted);
    EXPECT_TRUE(scripted->AllAnswered());
    if (c.select) {
        // The first message shown must be the insert question, asked only when rows were selected.
        EXPECT_EQ(scripted->History().front().text, texts::kInsertQuestion);
    }
    if (!c.message.empty()) {
        EXPECT_EQ(scripted->Messages().back(), c.message);
    }
    const TRecords xxb = Read("XXB");
    const std::string key = Period(1) + "|" + Unit(3) + "|0";
    EXPECT_EQ(xxb.count(key), c.inserted > 0 ? 1u : 0u);
    if (c.inserted > 0) {
        // Every field but the period comes from the earlier period's record.
        std::string copied = before.at(Period(0) + "|" + Unit(3) + "|0");
        // The earlier record's first occurrence of the period text is replaced by the current
        // period, which is all the copy may differ in.
        copied.replace(copied.find(Period(0)), Period(0).size(), Period(1));
        EXPECT_EQ(xxb.at(key), copied);
    }
    EXPECT_EQ(xxb.count(Period(1) + "|" + kOldUnit + "|0"), c.inserted == 3 ? 1u : 0u);
    // The added unit's own record stays single, so an insertion never duplicates it.
    EXPECT_EQ(xxb.count(Period(1) + "|" + kNewUnit + "|0"), 1u) << "an added unit is never inserted";
    // B1 kept unit 3's record of the current period; the reader refuses a doubled key.
    EXPECT_EQ(Read("B1").count(key), 1u);
    EXPECT_EQ(Read("B1").count(Period(1) + "|" + kOldUnit + "|0"), c.inserted == 3 ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Answers, UnitChangesInsertTest,
                         ::testing::Values(TInsertCase{true, ui::Answer::Cancel, -1, ""},
                                           TInsertCase{true, ui::Answer::Yes, 1, "成功增加1户"},
                                           TInsertCase{true, ui::Answer::No, 3, "成功插入3户"},
                                           TInsertCase{false, ui::Answer::Ok, 3, "成功插入3户"}));

// The selection holds an added row and a missing row. Yes deletes only the selected added one, and
// the new unit's B1 record stays. No then deletes every remaining added unit, which leaves only
// unit 2 "/9". An empty selection deletes nothing and reports it.
TEST_F(UnitChangesTest, DeletingRemovesOnlyTheInformationRecords)
{
    TUnitChanges changes(task);
    changes.Refresh(Period(0), TChangeDisplay::All);
    const std::vector<TUnitChangeRow> selected = {*FindRow(changes, kNewUnit, "0"),
                                                  *FindRow(changes, Unit(3), "0")};
    scripted->AnswerMessage(ui::Answer::Yes);
    EXPECT_EQ(changes.DeleteAdded(selected), 1);
    EXPECT_EQ(scripted->Messages().back(), "成功删除1户");
    TRecords xxb = Read("XXB");
    EXPECT_EQ(xxb.count(Period(1) + "|" + kNewUnit + "|0"), 0u);
    EXPECT_EQ(xxb.count(Period(1) + "|" + Unit(2) + "|9"), 1u);
    EXPECT_EQ(Read("B1").count(Period(1) + "|" + kNewUnit + "|0"), 1u);

    scripted->AnswerMessage(ui::Answer::No);
    EXPECT_EQ(changes.DeleteAdded(selected), 1);
    EXPECT_EQ(Read("XXB").count(Period(1) + "|" + Unit(2) + "|9"), 0u);
    EXPECT_EQ(changes.DeleteAdded({}), 0);
    EXPECT_EQ(scripted->Messages().back(), texts::kNothingToDelete);
}

// The dataset tables and the list object are released before the list file is removed. Refresh
// against the list ("" as the comparison) must throw an Exception with the no-list text. The inner
// catch checks that text and rethrows, so EXPECT_THROW still sees it.
TEST_F(UnitChangesTest, ComparingWithAMissingListIsRefused)
{
    task.CloseDatasetTables();
    task.UserList.reset();
    std::filesystem::remove(task.GetUserListFileName());
    TUnitChanges changes(task);
    EXPECT_FALSE(changes.HasUnitList());
    EXPECT_THROW(
        {
            try {
                changes.Refresh("", TChangeDisplay::All);
            } catch (const Exception& e) {
                EXPECT_STREQ(e.what(), texts::kNoUnitListToCompare);
                throw;
            }
        },
        Exception);
}

// The result starts with the header framed by 61-star lines ending in CRLF, and each group starts
// with a 61-dash line followed by the upper code. Unit 0's group must appear exactly once. Within
// the lost code's group, kOldUnit is padded by five spaces before a tab and its name. The
// missing-only display shows no added word.
TEST_F(UnitChangesTest, ResultTextGroupsRowsUnderTheirUpperCode)
{
    TUnitChanges changes(task);
    changes.Refresh(Period(0), TChangeDisplay::MissingOnly);
    const std::string text = changes.ResultText();
    const std::string dashes(61, '-');
    const std::string stars(61, '*');
    EXPECT_EQ(text.rfind(stars + "\r\n" + texts::kResultHeader + "\r\n" + stars + "\r\n", 0), 0u);
    // Two groups: the sample's summary unit (two missing units) and the lost upper code (one).
    std::size_t groups = 0;
    for (std::size_t at = text.find(dashes + "\r\n" + Unit(0)); at != std::string::npos;
         at = text.find(dashes + "\r\n" + Unit(0), at + 1))
        ++groups;
    EXPECT_EQ(groups, 1u);
    const std::size_t lost = text.find(dashes + "\r\n" + kLostUpper);
    ASSERT_NE(lost, std::string::npos);
    EXPECT_NE(text.find(std::string(kOldUnit) + "     \t旧企业", lost), std::string::npos);
    EXPECT_NE(text.find("\t基层户\t减少\r\n"), std::string::npos);
    EXPECT_EQ(text.find("增加"), std::string::npos);
}

}  // namespace
}  // namespace qs::units
