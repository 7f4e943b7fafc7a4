#include "units/datasets/ExportData.h"

#include "tests/support/api/units/DatasetFixture.h"
#include "units/datasets/SameBbhFactory.h"
#include "units/datasets/Texts.h"

#include "platform/ui/UserInteraction.h"
#include "share/api/report/DataCell.h"
#include "share/api/task/RegisterInfo.h"

#include <fstream>
#include <optional>

namespace qs::units::datasets::test {
namespace {

namespace stdfs = std::filesystem;

// Puts the rows of the key in a table, or takes the key away when there are none.
void PutRows(TDatasetRows& rows, const std::string& table, const std::string& key,
             const std::multiset<std::string>& set)
{
    if (set.empty())
        rows[table].erase(key);
    else
        rows[table][key] = set;
    if (rows[table].empty()) rows.erase(table);
}

const std::multiset<std::string>& RowsOf(const TDatasetRows& rows, const std::string& table,
                                         const std::string& key)
{
    static const std::multiset<std::string> none;
    const auto t = rows.find(table);
    if (t == rows.end()) return none;
    const auto k = t->second.find(key);
    return k == t->second.end() ? none : k->second;
}

class ExportDataTest : public DatasetTest {
protected:
    // The target holds the units of both periods, a changed name, a unit of its own and an extra row of the
    // variable-length report.
    void MakeExistingTarget(const std::string& name)
    {
        CopyDataset(task, selected, name, ooOverwrite);
        PutOn(1, 0);
        CopyDataset(task, selected, name, ooOverwrite);
        PutOn(0, 0);
        SetName(name, sample.Periods[0], 1, "改过的名称");
        AddRecord(name, "XXB", sample.Periods[0], "OWN", "0", "自有", sample.Units[0].UserId);
        AddRecord(name, "P1", sample.Periods[0], sample.Units[1].UserId, "0");
    }

    // What a copy of the first period's units leaves in the target: copied[u] says whether unit u's records
    // were written (a unit the target lacked always is).
    TDatasetRows Expected(const TDatasetRows& before, const TDatasetRows& source,
                          const std::vector<bool>& copied) const
    {
        TDatasetRows expected = before;
        for (std::size_t u = 0; u < sample.Units.size(); ++u) {
            const std::string key = Key(0, u);
            if (!RowsOf(before, "XXB", key).empty() && !copied[u]) continue;
            for (const std::string& report : sample.Reports) {
                const auto& rows = RowsOf(source, report, key);
                // Fixed reports without a source record keep the target's; rows of a variable-length
                // report are replaced, never mixed.
                if (!rows.empty() || report == "P1") PutRows(expected, report, key, rows);
            }
        }
        return expected;
    }
};

TEST_F(ExportDataTest, TheOverwriteOptionsOnANewAndAnExistingTarget)
{
    using Answers = std::vector<std::optional<int>>;
    constexpr int kOverwrite = 1, kIgnore = 2, kDontAsk = qs::ui::kChoiceCheck1;
    struct Case {
        const char* what;
        std::uint8_t option;
        bool existing;
        Answers answers;
        std::vector<bool> copied;  // per unit: summary, then the three base units
    } cases[] = {
        {"new, overwrite", ooOverwrite, false, {}, {true, true, true, true}},
        {"new, ask", ooAsk, false, {}, {true, true, true, true}},
        {"new, skip", ooSkip, false, {}, {true, true, true, true}},
        {"new, replace", ooReplace, false, {}, {true, true, true, true}},
        {"existing, overwrite", ooOverwrite, true, {}, {true, true, true, true}},
        {"existing, ask: overwrite all", ooAsk, true, {kOverwrite | kDontAsk}, {true, true, true, true}},
        {"existing, ask: ignore all", ooAsk, true, {kIgnore | kDontAsk}, {false, false, false, false}},
        {"existing, ask: closed, then one by one",
         ooAsk,
         true,
         {std::nullopt, kOverwrite, kIgnore, kOverwrite},
         {false, true, false, true}},
        {"existing, skip", ooSkip, true, {}, {false, false, false, false}},
        {"existing, replace", ooReplace, true, {}, {true, true, true, true}},
    };
    const TDatasetRows source = ReadDataset(Folder("main"));
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "目标" + std::to_string(++n);
        if (c.existing) MakeExistingTarget(name);
        const TDatasetRows before = c.existing ? ReadDataset(Folder(name)) : TDatasetRows{};
        const std::size_t shown = scripted->History().size();
        for (const auto& a : c.answers) scripted->AnswerChoice(a);
        CopyDataset(task, selected, name, c.option);
        EXPECT_TRUE(scripted->AllAnswered());
        ASSERT_EQ(scripted->History().size() - shown, c.answers.size());
        if (!c.answers.empty()) {
            const auto& asked = scripted->History()[shown];
            EXPECT_EQ(asked.caption, "请确定");
            EXPECT_EQ(asked.text, "用户：\"南京汇总单位\"的数据存在，是否覆盖此用户的数据？");
        }
        const TDatasetRows expected =
            Expected(c.option == ooReplace ? TDatasetRows{} : before, source, c.copied);
        EXPECT_EQ(ReadDataset(Folder(name)), expected);
        for (const std::string& report : sample.Reports)
            EXPECT_TRUE(stdfs::exists(Folder(name) + "/" + report + ".Dbf")) << report;
        const std::string info = Folder(name) + "/Userinfo.ini";
        EXPECT_EQ(api::ReadNameValue(info, "SameBBH"), "false");
        EXPECT_EQ(api::ReadNameValue(info, "UserId"), task.RegInfo->UserId);
    }
}

TEST_F(ExportDataTest, RefusalsLeaveTheTargetAlone)
{
    // One selected base unit: only a summary unit takes its subordinates along.
    PutOn(0, 1);
    selected.Add(static_cast<std::int32_t>(task.XxbTable()->RecNo()));
    EXPECT_THROW(
        {
            try {
                CopyDataset(task, selected, "ds", ooOverwrite);
            } catch (const Exception& e) {
                EXPECT_STREQ(e.what(), "只能拷贝汇总节点的数据集！");
                throw;
            }
        },
        Exception);
    EXPECT_FALSE(DatasetExists(task, "ds"));
    // The current dataset is the source: a copy into it under any spelling is refused.
    selected.Clear();
    PutOn(0, 0);
    for (std::uint8_t option : {ooOverwrite, ooReplace})
        EXPECT_THROW(CopyDataset(task, selected, "MAIN", option), Exception);
    EXPECT_EQ(ReadDataset(Folder("main")).at("XXB").size(), 2 * sample.Units.size());
}

TEST_F(ExportDataTest, ACopyWithSelectedUnitsCopiesThoseOnly)
{
    PutOn(1, 1);
    for (std::size_t u : {1u, 3u, 1u}) {  // a unit selected twice is copied once into the new dataset
        ASSERT_TRUE(api::SeekRecordKey(*task.XxbTable(), sample.Periods[1], sample.Units[u].UserId, "0"));
        selected.Add(static_cast<std::int32_t>(task.XxbTable()->RecNo()));
    }
    CopyDataset(task, selected, "ds", ooOverwrite);
    const TDatasetRows rows = ReadDataset(Folder("ds"));
    EXPECT_EQ(rows.at("XXB").size(), 2u);
    const TDatasetRows source = ReadDataset(Folder("main"));
    for (const std::string& report : sample.Reports)
        for (std::size_t u : {1u, 3u})
            EXPECT_EQ(RowsOf(rows, report, Key(1, u)), RowsOf(source, report, Key(1, u))) << report << " " << u;
}

// Enough units in one period that the copy finds their records by walking each table once, with the edges
// of that walk: units without a record in a report, records marked deleted (left behind), several rows
// per unit in the variable-length report, and a target that holds stale records of some units.
TEST_F(ExportDataTest, ACopyOfManyUnitsEqualsTheSourceUnitByUnit)
{
    constexpr int kExtra = 70;
    const std::string period = sample.Periods[0];
    const std::string product = task.FindReport("P1")->DataCells[0]->GetDbFieldName();
    const auto code = [](int i) { return "W" + std::to_string(1000 + i); };
    {
        auto xxb = OpenTable("main", "XXB"), b1 = OpenTable("main", "B1"), b2 = OpenTable("main", "B2");
        auto p1 = OpenTable("main", "P1");
        for (int i = 0; i < kExtra; ++i) {
            api::AppendKeyRecord(xxb->Table(), period, code(i), "0", "单位" + std::to_string(i),
                                 sample.Units[0].UserId);
            if (i % 5 != 0) api::AppendKeyRecord(b1->Table(), period, code(i), "0", "", "");
            api::AppendKeyRecord(b2->Table(), period, code(i), "0", "", "");
            for (int row = 0; row < i % 3; ++row) {
                api::AppendKeyRecord(p1->Table(), period, code(i), "0", "", "");
                api::RecSetField(*p1->Table(), product, "产品" + std::to_string(i) + "-" + std::to_string(row));
                ASSERT_EQ(p1->Table()->Flush(), 0);
            }
        }
        // Every seventh unit loses its B2 record and the first of its rows.
        for (int i = 0; i < kExtra; i += 7) {
            ASSERT_TRUE(api::SeekRecordKey(*b2->Table(), period, code(i), "0"));
            ASSERT_EQ(b2->Table()->Delete(), 0);
            ASSERT_EQ(b2->Table()->Flush(), 0);
            if (api::SeekRecordKey(*p1->Table(), period, code(i), "0")) {
                ASSERT_EQ(p1->Table()->Delete(), 0);
                ASSERT_EQ(p1->Table()->Flush(), 0);
            }
        }
        for (auto* t : {xxb.get(), b1.get(), b2.get(), p1.get()}) ASSERT_EQ(t->Table()->Flush(), 0);
    }
    const TDatasetRows source = ReadDataset(Folder("main"));
    // The keys the copy takes: every unit of the first period (all lie under the summary unit).
    std::vector<std::string> keys;
    for (const auto& [key, rows] : source.at("XXB"))
        if (key.rfind(period + "|", 0) == 0) keys.push_back(key);
    ASSERT_EQ(keys.size(), sample.Units.size() + kExtra);

    struct Case {
        const char* what;
        std::uint8_t option;
        bool existing;
        bool copied;  // whether the units the target had are written
    } cases[] = {
        {"new", ooOverwrite, false, true},
        {"existing, overwrite", ooOverwrite, true, true},
        {"existing, skip", ooSkip, true, false},
        {"existing, replace", ooReplace, true, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "多户" + std::to_string(++n);
        if (c.existing) {
            // The target has every fourth extra unit, with another name, a row of its own and no B1 record.
            CreateDatasetTables(task, name);
            for (int i = 0; i < kExtra; i += 4) {
                AddRecord(name, "XXB", period, code(i), "0", "旧名称", sample.Units[0].UserId);
                AddRecord(name, "P1", period, code(i), "0");
            }
        }
        const TDatasetRows before = c.existing ? ReadDataset(Folder(name)) : TDatasetRows{};
        CopyDataset(task, selected, name, c.option);
        TDatasetRows expected = c.option == ooReplace ? TDatasetRows{} : before;
        for (const std::string& key : keys) {
            if (!RowsOf(expected, "XXB", key).empty() && !c.copied) continue;
            for (const std::string& report : sample.Reports) {
                const auto& rows = RowsOf(source, report, key);
                if (!rows.empty() || report == "P1") PutRows(expected, report, key, rows);
            }
        }
        EXPECT_EQ(ReadDataset(Folder(name)), expected);
    }
}

// Merging: the union of the sources by unit key, a later source's unit overwriting (after the question) an
// earlier one's.
TEST_F(ExportDataTest, MergeIsTheUnionByKeyUnderTheOverwriteRule)
{
    CopyDataset(task, selected, "A", ooOverwrite);  // first period
    PutOn(1, 0);
    CopyDataset(task, selected, "B", ooOverwrite);  // second period
    PutOn(0, 0);
    CopyDataset(task, selected, "B", ooOverwrite);
    SetName("A", sample.Periods[0], 2, "A的名称");
    SetName("B", sample.Periods[0], 2, "B的名称");
    const TDatasetRows a = ReadDataset(Folder("A")), b = ReadDataset(Folder("B"));

    scripted->AnswerChoice(1 | qs::ui::kChoiceCheck1);
    MergeDatasets(task, selected, {"A", "b", "M"}, "m");
    EXPECT_TRUE(scripted->AllAnswered());
    TDatasetRows expected = a;
    for (const auto& [table, keys] : b)
        for (const auto& [key, rows] : keys) expected[table][key] = rows;
    EXPECT_EQ(ReadDataset(Folder("M")), expected);
    EXPECT_FALSE(stdfs::exists(Folder("M") + "/Userinfo.ini")) << "a merge writes no description";
}

TEST_F(ExportDataTest, MergeOfSelectedUnitsFindsThemInEachSourceByKey)
{
    // In "A" the second period comes first, so its record numbers belong to other units than in "main".
    PutOn(1, 0);
    CopyDataset(task, selected, "A", ooOverwrite);
    PutOn(0, 0);
    CopyDataset(task, selected, "A", ooOverwrite);
    SetName("A", sample.Periods[0], 1, "A里的名称");
    for (std::size_t u : {1u, 2u}) {
        ASSERT_TRUE(api::SeekRecordKey(*task.XxbTable(), sample.Periods[0], sample.Units[u].UserId, "0"));
        selected.Add(static_cast<std::int32_t>(task.XxbTable()->RecNo()));
    }
    MergeDataset(task, selected, "A", "M");
    const TDatasetRows a = ReadDataset(Folder("A"));
    TDatasetRows expected;
    for (const std::string& report : sample.Reports)
        for (std::size_t u : {1u, 2u}) PutRows(expected, report, Key(0, u), RowsOf(a, report, Key(0, u)));
    EXPECT_EQ(ReadDataset(Folder("M")), expected);
}

TEST_F(ExportDataTest, MergeFromASameUnitDatasetTakesItsUnitsAndTheLinkedDatasetsData)
{
    // "L" holds both periods and is the linked dataset of the same-unit dataset "S".
    CopyDataset(task, selected, "L", ooOverwrite);
    PutOn(1, 0);
    CopyDataset(task, selected, "L", ooOverwrite);
    PutOn(0, 0);
    stdfs::create_directories(task.GetDataPath() + "S");
    std::ofstream(task.GetDataPath() + "S/Userinfo.ini") << "LinkedDataset=L\r\n";
    BuildSameBbhDataset(task, "S", {sample.Periods[1]});
    SetName("L", sample.Periods[1], 1, "只在L里");
    MergeDataset(task, selected, "S", "M");
    const TDatasetRows s = ReadDataset(Folder("S")), l = ReadDataset(Folder("L"));
    TDatasetRows expected;
    expected["XXB"] = s.at("XXB");
    for (const std::string& report : sample.Reports) {
        if (report == "XXB") continue;
        for (std::size_t u = 0; u < sample.Units.size(); ++u)
            PutRows(expected, report, Key(1, u), RowsOf(l, report, Key(1, u)));
    }
    EXPECT_EQ(ReadDataset(Folder("M")), expected);
}

TEST_F(ExportDataTest, ThePeriodCopyListsTheInformationRecordsWrittenOnce)
{
    std::vector<api::TReport*> reports;
    for (const std::string& name : sample.Reports) reports.push_back(task.FindReport(name));
    const std::string target = task.GetDataPath() + "Main_PH";
    lib::TIntList recNos;
    CopyPeriodData(sample.Periods[1], target, recNos, reports, task);
    EXPECT_EQ(recNos.Count(), static_cast<int>(sample.Units.size()));
    const TDatasetRows source = ReadDataset(Folder("main"));
    TDatasetRows expected;
    for (const std::string& report : sample.Reports)
        for (std::size_t u = 0; u < sample.Units.size(); ++u)
            PutRows(expected, report, Key(1, u), RowsOf(source, report, Key(1, u)));
    EXPECT_EQ(ReadDataset(target), expected);

    // Again: the existing units are asked about once ("以后不再询问"), and no record number twice.
    scripted->AnswerChoice(1 | qs::ui::kChoiceCheck1);
    CopyPeriodData(sample.Periods[1], target, recNos, reports, task);
    EXPECT_TRUE(scripted->AllAnswered());
    EXPECT_EQ(recNos.Count(), static_cast<int>(sample.Units.size()));
    EXPECT_EQ(ReadDataset(target), expected);
}

}  // namespace
}  // namespace qs::units::datasets::test
