// The periods of a table, the indicator text export, the balance data files and the small helpers.
#include "share/api/task/PeriodLists.h"

#include <gtest/gtest.h>

#include "lib/StrUtil.h"
#include "lib/Stream.h"
#include "platform/base/App.h"
#include "platform/base/Seam.h"
#include "platform/encoding/Gbk.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/Texts.h"
#include "share/api/report/CalcRpf.h"
#include "share/api/report/DataCell.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/Task.h"
#include "tests/support/MessageOf.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"

namespace qs::api {
namespace {

// The period kind passed to CollectTableBbqs; 0 takes the yearly periods, as the cases show.
constexpr int kYear = 0;

class PeriodListsTest : public ::testing::Test {
protected:
    // A report data table holding one record of each period given.
    TRpDataset& Table(const std::vector<std::string>& bbqs)
    {
        // Each table gets its own file, numbered from the count of tables made so far (t1.dbf,
        // t2.dbf, ...), so the cases never share a file.
        auto& data = *tables.emplace_back(std::make_unique<TRpDataset>());
        data.FileNameOverride = dir.Str() + "t" + std::to_string(tables.size()) + ".dbf";
        data.FieldDefs = {{"BBQ", 'C', 8, 0, true}, {"USERID", 'C', 18, 0, true}, {"BTYPE", 'C', 1, 0, true}};
        data.TagDefs = {{kMainIndexTag, kMainIndexExpr, "", 0, false}};
        data.CreateTable();
        // The user ids U1, U2, ... differ, so a period given twice still makes two records.
        int n = 0;
        for (const std::string& bbq : bbqs)
            AppendKeyRecord(data.Table(), bbq, "U" + std::to_string(++n), "0", "", "");
        data.SetTag(kMainIndexTag);
        return data;
    }

    App app;
    test::TempDir dir;
    std::vector<std::unique_ptr<TRpDataset>> tables;
};

TEST_F(PeriodListsTest, PeriodsOfATable)
{
    struct Case {
        std::vector<std::string> records;
        std::vector<std::string> periods;
    } cases[] = {
        {{"2006----", "2003----", "2004----", "2004----"}, {"2003----", "2004----", "2006----"}},
        {{"2010----"}, {"2010----"}},
        {{"abc", "        ", "201301--"}, {}},  // no valid yearly period: nothing, no error
        {{"x", "2003----", "2005----", "zz"}, {"2003----", "2005----"}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        TRpDataset& data = Table(c.records);
        std::vector<std::string> list;
        CollectTableBbqs(kYear, *data.Table(), list, false);
        EXPECT_EQ(list, c.periods) << c.records.size();
    }
    // A table without a BBQ field raises kNoBbqField.
    TRpDataset noBbq;
    noBbq.FileNameOverride = dir.Str() + "nobbq.dbf";
    noBbq.FieldDefs = {{"USERID", 'C', 18, 0, true}};
    noBbq.CreateTable();
    std::vector<std::string> list;
    EXPECT_EQ(test::MessageOf([&] { CollectTableBbqs(kYear, *noBbq.Table(), list, false); }),
              texts::kNoBbqField);
}

TEST_F(PeriodListsTest, ExportingIndicatorsOfUnits)
{
    test::InstallScriptedUi();
    sample::TSampleTask sample = sample::MakeSampleTask(dir.Str() + "sample");
    TTask task;
    task.LoadFromFolder(dir.Str() + "sample", true);
    task.OpenReportTables(task.Reports);
    task.LoadBbqList();
    ASSERT_EQ(task.BbqList.size(), 2u);

    // Period index 1 only, with no period or name columns: a header "ID", then one line per unit
    // of Btype "0", each ending with the separator.
    TExportUnitsOptions idOnly;
    idOnly.FirstBbq = 1;
    idOnly.LastBbq = 1;
    idOnly.WithBbq = idOnly.WithName = false;
    ExportUnitsText(dir.Str() + "ids.txt", task, idOnly, {});
    std::string expected = "ID\r\n";
    for (const sample::TSampleUnit& u : sample.Units)
        if (u.Btype == "0") expected += u.UserId + ",\r\n";
    // The export is written in GBK, so it is converted back before comparing.
    EXPECT_EQ(enc::GbkToUtf8(lib::ReadFileToString(dir.Str() + "ids.txt")), expected);

    TExportUnitsOptions all;
    all.FirstBbq = 0;
    all.LastBbq = 0;
    all.Separator = ';';
    // AllUnits lists every unit, not only Btype "0"; the extra cell "XXB->B3" gets the column
    // header "XXB_B3".
    all.AllUnits = true;
    ExportUnitsText(dir.Str() + "all.txt", task, all, {"XXB->B3"});
    const std::vector<std::string> lines =
        lib::SplitStr(enc::GbkToUtf8(lib::ReadFileToString(dir.Str() + "all.txt")), "\r\n");
    ASSERT_EQ(lines.size(),
              sample.Units.size() + 2);  // the header, the units, the empty text after the last CR LF
    EXPECT_EQ(lines[0], "BBQ;ID;NAME;XXB_B3");
    EXPECT_EQ(lines[1].substr(0, 5), "2024;");
    // Data lines end with the separator as well.
    EXPECT_EQ(lines[1].back(), ';');
}

TEST_F(PeriodListsTest, BalanceValuesRoundTrip)
{
    test::InstallScriptedUi();
    sample::MakeSampleTask(dir.Str() + "sample");
    TTask task;
    task.LoadFromFolder(dir.Str() + "sample", true);
    // The path is the task's data/main folder, then period, user id and Btype joined, then ".bdf":
    // "200401--", "10010" and "0" give "200401--100100.bdf".
    EXPECT_EQ(BalanceFileName(task, "200401--", "10010", "0"),
              dir.Str() + "sample/data/main/200401--100100.bdf");

    TReport& b1 = *task.FindReport("B1");
    TReport& b2 = *task.FindReport("B2");
    b1.DataCells[0]->SetValue("1200.5");
    b1.DataCells[1]->SetValue("300");
    b2.DataCells[1]->SetValue("甲,乙\\n\r\n\"引\"");  // a separator, a backslash sequence, a line break, quotes
    lib::TMemoryStream stream;
    SaveBalanceValues({&b1, &b2}, stream);
    const std::string head = b1.DataCells[0]->GetValue() + "," + b1.DataCells[1]->GetValue() + ",";
    // Values are written comma-separated in report order, then cell order, so the stream starts
    // with B1's two values.
    EXPECT_EQ(stream.Bytes().substr(0, head.size()), head);

    // B2 is cleared and both Modified flags are reset, so the load must restore the text and set
    // the flags itself.
    ClearBalanceValues(b2);
    stream.SetPosition(0);
    b1.Modified = b2.Modified = 0;
    LoadBalanceValues({&b1, &b2}, stream);
    EXPECT_EQ(b1.DataCells[0]->AdjustedText, b1.DataCells[0]->GetValue());
    // A comma, a backslash sequence, CR LF and quotes all survive the round trip unchanged.
    EXPECT_EQ(b2.DataCells[1]->AdjustedText, "甲,乙\\n\r\n\"引\"");
    EXPECT_EQ(b1.Modified, 1);
    EXPECT_EQ(b2.Modified, 1);
    ClearBalanceValues(b2);
    EXPECT_EQ(b2.DataCells[1]->AdjustedText, "");
}

TEST(PeriodListHelpers, TextsAndEvaluation)
{
    struct Minutes {
        const char* in;
        const char* out;
    } minutes[] = {{"125", "2.05"}, {"59.5", "1"}, {"60", "1"}, {"0", "0"}, {"abc", "NULL"}, {"", "NULL"}};
    for (const Minutes& m : minutes) EXPECT_EQ(SecondsToMinutesText(m.in), m.out) << m.in;

    struct Cut {
        const char* in;
        char ch;
        const char* cut;
        const char* dropped;
    } cuts[] = {
        {"a.b.c", '.', "a.b", "a.b.c"}, {"abc", '.', "", "abc"}, {"abC", 'c', "", "ab"}, {"ab", ' ', "", "a"}};
    for (const Cut& c : cuts) {
        std::string s = c.in;
        CutAtLastChar(s, c.ch);
        EXPECT_EQ(s, c.cut) << c.in;
        s = c.in;
        DropLastCharIf(s, c.ch);
        EXPECT_EQ(s, c.dropped) << c.in;
    }

    App app;
    class Answers : public TAbsentFormulaSeam {
    public:
        // Evaluate returns its input, so EvalIsTrue sees the text itself; only "TRUE" in capitals
        // counts as true.
        std::string Evaluate(TReport&, const std::string& compiled) override { return compiled; }
    };
    InstallSeam<IFormulaSeam>(app, std::make_unique<Answers>());
    TcalcRpf report(nullptr);
    EXPECT_TRUE(EvalIsTrue(report, "TRUE"));
    EXPECT_FALSE(EvalIsTrue(report, "true"));
    EXPECT_FALSE(EvalIsTrue(report, "NULL"));
}

}  // namespace
}  // namespace qs::api
