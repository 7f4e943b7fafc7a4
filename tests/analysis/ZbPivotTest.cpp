// The indicator pivot over the showcase task: its rows compared with SQLite over the raw tables, its
// columns' targets, and the write-back read back from the tables' bytes.
#include "analysis/ZbPivot.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

#include "analysis/Objects.h"
#include "analysis/TempzbTables.h"
#include "analysis/Texts.h"
#include "formula/CalcReport.h"
#include "formula/CalcRunPlan.h"
#include "lib/RtlText.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/xbase/Table.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/LinkObj.h"
#include "share/api/report/Report.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/TablePosition.h"
#include "share/api/task/Task.h"
#include "tests/analysis/Sql.h"
#include "tests/analysis/TempzbFixture.h"
#include "tests/support/RecordingCanvas.h"
#include "tests/support/api/RawTable.h"
#include "tests/support/api/RecordingProgress.h"

#include <gtest/gtest.h>

namespace qs::analysis {
namespace {

// Each case gives indicator texts and the texts WithPivotKeyZbs must return. ID() and Name() are
// put in front only when no given text matches them, ignoring case and spaces, and a given match
// keeps its place and spelling. For example, {"B3", "id()"} gains only "Name()" at the front, and
// an empty list yields the two key texts alone.
TEST(PivotKeyZbs, CodeAndNameLeadOnce)
{
    struct TCase {
        std::vector<std::string> given, expected;
    };
    const TCase cases[] = {
        {{"B3"}, {"ID()", "Name()", "B3"}},
        {{"ID()", "Name()", "B3"}, {"ID()", "Name()", "B3"}},
        {{" name() ", "B1->B1"}, {"ID()", " name() ", "B1->B1"}},
        {{"B3", "id()"}, {"Name()", "B3", "id()"}},
        {{}, {"ID()", "Name()"}},
    };
    for (const TCase& c : cases) {
        std::vector<TPivotZb> zbs;
        // Every given text gets the same caption "c", because only the texts are compared.
        for (const std::string& text : c.given) zbs.push_back({text, "c"});
        std::vector<std::string> texts;
        for (const TPivotZb& zb : WithPivotKeyZbs(zbs)) texts.push_back(zb.Text);
        EXPECT_EQ(texts, c.expected);
    }
}

// Stops when the bar has made the given number of steps.
class TStoppingProgress : public qs::test::TRecordingProgress {
public:
    explicit TStoppingProgress(int stopAt) : m_stopAt(stopAt) {}
    // The recording base runs first, so steps already counts this step when it is compared. From
    // the m_stopAt-th step onward, cancelled is set.
    void StepIt(int bar) override
    {
        TRecordingProgress::StepIt(bar);
        if (steps >= m_stopAt) cancelled = true;
    }

private:
    // This is the step count at which cancelled is set: 8 and 5 in the stop tests below, and 1000
    // for a run meant to finish.
    int m_stopAt;
};

// Each test starts from the fixture's task with JY's data table open and a current-period record
// for units 1 to 10, each with known C5 and C6 values. The pivot's rows and the write-back results
// therefore have numbers to check.
class ZbPivotTest : public test::TempzbFixture {
protected:
    ZbPivotTest()
    {
        jy = task.FindReport("JY");
        jy->OpenDataTable();
        // Distinct main and other incomes for every unit of the period.
        xbase::Table& t = *jy->MainTable->Table();
        // keep holds the table's position under the main index for the constructor's scope, while
        // the seeks below move the record pointer.
        api::TTablePosition keep(t, api::kMainIndexTag);
        for (int u = 1; u <= 10; ++u) {
            const std::string userid = test::Enterprise(u);
            // A unit without a record for the period and type "0" gets one appended and made
            // current. Otherwise the successful seek leaves its record current, so the writes
            // below land on the unit's record either way.
            if (!api::SeekRecordKey(t, task.CurrentBbq, userid, "0")) {
                const int rec = api::AppendKeyRecord(&t, task.CurrentBbq, userid, "0", "", "");
                api::DbfGoRecord(t, rec);
            }
            // For example, unit 3 gets C5 = 1000 + 37 * 3 = 1111 and C6 = 300 + 11 * 3 = 333, the
            // values the write-back test expects to survive.
            jy->FindDataCell("C5")->WriteValueToDataset(t, std::to_string(1000 + 37 * u));
            jy->FindDataCell("C6")->WriteValueToDataset(t, std::to_string(300 + 11 * u));
            // Each unit is flushed so that later reads of the file's bytes see its values.
            EXPECT_EQ(t.Flush(), 0);
        }
    }

    // The three columns are a plain XXB cell, a plain JY cell and an expression over two JY cells.
    // With ID() and Name() put in front, the pivot gets the five columns the tests index as 0 to
    // 4.
    std::vector<TPivotZb> Zbs() const
    {
        return {{"XXB->B3", "单位地址"}, {"JY->C5", "主营业务收入"}, {"JY->C5+JY->C6", "营业收入"}};
    }

    // The raw tables of the information report and JY copied into SQLite.
    void CopyToSql(test::Sql& sql)
    {
        // Every value is stored as text. Both tables hold the key fields and two values: xxb takes
        // B1 and B3, and jy takes C5 and C6.
        sql.Exec("CREATE TABLE xxb(bbq TEXT, userid TEXT, btype TEXT, name TEXT, addr TEXT)");
        sql.Exec("CREATE TABLE jy(bbq TEXT, userid TEXT, btype TEXT, main TEXT, other TEXT)");
        api::TReport& xxb = *task.GetXxbReport();
        const auto quote = [](const std::string& text) { return "'" + text + "'"; };
        for (api::TReport* r : {&xxb, jy}) {
            // The flush comes before the file is read, so that pending writes appear in its bytes.
            ASSERT_EQ(r->MainTable->Table()->Flush(), 0);
            // The records are read from the file's bytes rather than through xbase::Table, so the
            // expected rows do not depend on the table code the pivot itself uses.
            const app::TRawTable raw(ReadBytes(r->MainTable->Table()->Path()));
            const std::string f1 = r->FindDataCell(r == jy ? "C5" : "B1")->GetDbFieldName();
            const std::string f2 = r->FindDataCell(r == jy ? "C6" : "B3")->GetDbFieldName();
            for (const std::string& rec : raw.Records) {
                if (app::TRawTable::Deleted(rec)) continue;
                // Only the two value fields are converted from GBK to UTF-8. The key fields are
                // inserted as read.
                sql.Exec(std::string("INSERT INTO ") + (r == jy ? "jy" : "xxb") + " VALUES(" +
                         quote(raw.Text(rec, "BBQ")) + "," + quote(raw.Text(rec, "USERID")) + "," +
                         quote(raw.Text(rec, "BTYPE")) + "," + quote(enc::GbkToUtf8(raw.Text(rec, f1))) +
                         "," + quote(enc::GbkToUtf8(raw.Text(rec, f2))) + ")");
            }
        }
    }

    // This returns one string per live row, with the column texts joined by "|" in column order.
    // The list is sorted so that the order of the table's records does not matter.
    static std::vector<std::string> ListRows(TZbPivot& pivot)
    {
        std::vector<std::string> rows;
        api::TReport& r = pivot.Report();
        xbase::Table& t = *r.MainTable->Table();
        for (std::int64_t n = 1; n <= t.RecCount(); ++n) {
            t.Go(n);
            if (t.Deleted()) continue;
            std::string row;
            for (api::TDataCell* cell : TempzbColumns(r)) {
                if (!row.empty()) row += "|";
                std::string value = lib::Trim(cell->GetFieldText(t));
                // The rounding matches the CAST(ROUND(...)) in the SQL query: "1111.00" becomes
                // "1111", and an empty numeric field becomes "0".
                if (cell->IsNumeric())
                    value = std::to_string(std::lround(value.empty() ? 0.0 : std::stod(value)));
                row += value;
            }
            rows.push_back(row);
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    // Goes to the list row of the unit.
    static void GoToUnit(TZbPivot& pivot, const std::string& userid)
    {
        xbase::Table& t = *pivot.Report().MainTable->Table();
        for (std::int64_t n = 1; n <= t.RecCount(); ++n) {
            t.Go(n);
            // The scan stops on the matching row and leaves it current, so SetColumn writes into
            // that unit's row.
            if (pivot.CurrentUnitCode() == userid) return;
        }
        FAIL() << "no row of " << userid;
    }
    // col indexes the list's columns: 0 ID(), 1 Name(), 2 XXB->B3, 3 JY->C5, 4 the expression.
    // Only the list's table is written, and DataChanged must then report the pending edit.
    static void SetColumn(TZbPivot& pivot, const std::string& userid, int col, const std::string& value)
    {
        GoToUnit(pivot, userid);
        xbase::Table& t = *pivot.Report().MainTable->Table();
        TempzbColumns(pivot.Report())[static_cast<std::size_t>(col)]->WriteValueToDataset(t, value);
        ASSERT_EQ(t.Flush(), 0);
        EXPECT_TRUE(pivot.DataChanged());
    }

    // The records of a report's table as its bytes say, deleted ones left out, by key.
    static std::map<std::string, std::string> Live(api::TReport& r)
    {
        // Keys come from raw.ByKey, in the form period|unit|type that RawField builds.
        EXPECT_EQ(r.MainTable->Table()->Flush(), 0);
        const app::TRawTable raw(ReadBytes(r.MainTable->Table()->Path()));
        std::map<std::string, std::string> live;
        for (const auto& [key, record] : raw.ByKey())
            if (!app::TRawTable::Deleted(record)) live[key] = record;
        return live;
    }
    std::string RawField(api::TReport& r, const std::string& userid, const std::string& cell)
    {
        EXPECT_EQ(r.MainTable->Table()->Flush(), 0);
        const app::TRawTable raw(ReadBytes(r.MainTable->Table()->Path()));
        const auto live = Live(r);
        const auto found = live.find(task.CurrentBbq + "|" + userid + "|0");
        return found == live.end()
                   ? "<none>"
                   : enc::GbkToUtf8(raw.Text(found->second, r.FindDataCell(cell)->GetDbFieldName()));
    }

    qs::test::RecordingCanvas canvas;
    api::TReport* jy = nullptr;
};

TEST_F(ZbPivotTest, RowsAgreeWithSqlAndTheListStaysApart)
{
    // The count is taken beforehand to show the pivot adds no analysis report to the task.
    const std::size_t analysisReports = task.AnalysisReports.size();
    std::string file;
    {
        // The inner scope ends the pivot's life before the final check on its table file.
        TZbPivot pivot(task, Zbs(), canvas);
        file = pivot.TableFile();
        EXPECT_EQ(task.AnalysisReports.size(), analysisReports);
        // The list report is not findable through the task by its name.
        EXPECT_EQ(task.FindReport(pivot.Report().Name), nullptr);
        EXPECT_TRUE(pivot.Report().HeadCells.empty());
        EXPECT_EQ(pivot.Report().Origin.X, 0);
        ASSERT_NE(pivot.CodeCell(), nullptr);
        EXPECT_FALSE(pivot.DataChanged());
        EXPECT_EQ(ZbColumnCaption(*TempzbColumns(pivot.Report())[1]), texts::kPivotNameCaption);

        test::Sql sql;
        CopyToSql(sql);
        // Units without a JY record show 0 for its cells.
        const std::vector<std::string> expected = sql.Rows(
            "SELECT x.userid, x.name, x.addr, CAST(ROUND(COALESCE(j.main, 0)) AS INTEGER),"
            " CAST(ROUND(COALESCE(j.main, 0) + COALESCE(j.other, 0)) AS INTEGER) FROM xxb x LEFT JOIN jy j"
            " ON j.bbq = x.bbq AND j.userid = x.userid AND j.btype = x.btype WHERE x.bbq = '" +
            task.CurrentBbq + "' AND x.btype = '0'");
        // The fixture constructor wrote ten units, so at least ten rows are expected.
        ASSERT_GE(expected.size(), 10u);
        std::vector<std::string> sorted = expected;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(ListRows(pivot), sorted);
        EXPECT_TRUE(std::filesystem::exists(file));
    }
    // The list's table goes with the tool.
    EXPECT_FALSE(std::filesystem::exists(file));
}

// Only the two key columns carry the self formula, both in Zz and Hz. They appear once in
// FormulaCells and are the only entries of CalcCellList.
TEST_F(ZbPivotTest, TheKeyColumnsKeepTheirValuesThroughSelf)
{
    TZbPivot pivot(task, Zbs(), canvas);
    api::TReport& list = pivot.Report();
    auto* calc = dynamic_cast<formula::TcalcRpf*>(&list);
    ASSERT_NE(calc, nullptr);
    const std::vector<api::TDataCell*> cols = TempzbColumns(list);
    ASSERT_EQ(cols.size(), 5u);
    std::vector<std::string> listed;
    for (const auto& [name, cell] : calc->CalcCellList) listed.push_back(name);
    EXPECT_EQ(listed, (std::vector<std::string>{cols[0]->MainCell->GetName(), cols[1]->MainCell->GetName()}));
    for (std::size_t i = 0; i < cols.size(); ++i) {
        const bool key = i < 2;
        EXPECT_EQ(cols[i]->FormulaExp.Zz, key ? texts::kPivotSelfFormula : "") << i;
        EXPECT_EQ(cols[i]->FormulaExp.Hz == formula::kSelfFormula, key) << i;
        EXPECT_EQ(std::count(list.FormulaCells.begin(), list.FormulaCells.end(), cols[i]), key ? 1 : 0) << i;
    }
    // A whole recalculation of every row leaves the codes and names the list put there.
    const std::vector<std::string> before = ListRows(pivot);
    xbase::Table& t = *list.MainTable->Table();
    for (std::int64_t n = 1; n <= t.RecCount(); ++n) {
        t.Go(n);
        formula::RecalcReportCells(list, true, false);
    }
    ASSERT_EQ(t.Flush(), 0);
    EXPECT_EQ(ListRows(pivot), before);
    // The recalculation leaves the rows as they were, so no change is pending.
    EXPECT_FALSE(pivot.DataChanged());
}

// TargetOf resolves a column whose text names one cell to that report's data cell. It returns
// nullptr for the key columns and for an expression.
TEST_F(ZbPivotTest, ColumnsWriteIntoTheCellsTheyName)
{
    TZbPivot pivot(task, Zbs(), canvas);
    const std::vector<api::TDataCell*> cols = TempzbColumns(pivot.Report());
    ASSERT_EQ(cols.size(), 5u);
    EXPECT_EQ(pivot.TargetOf(*cols[0]), nullptr);  // ID()
    EXPECT_EQ(pivot.TargetOf(*cols[1]), nullptr);  // Name()
    EXPECT_EQ(pivot.TargetOf(*cols[2]), task.GetXxbReport()->FindDataCell("B3"));
    EXPECT_EQ(pivot.TargetOf(*cols[3]), jy->FindDataCell("C5"));
    EXPECT_EQ(pivot.TargetOf(*cols[4]), nullptr);  // an expression
}

TEST_F(ZbPivotTest, WriteBackPlainCellColumnsOnly)
{
    api::TReport& xxb = *task.GetXxbReport();
    TZbPivot pivot(task, Zbs(), canvas);
    const std::string u1 = test::Enterprise(1), u2 = test::Enterprise(2), u3 = test::Enterprise(3),
                      u4 = test::Enterprise(4), u5 = test::Enterprise(5);
    // Unit 4 has no JY record any more: it gets one. Unit 5 leaves the information report: skipped.
    {
        // Deleting unit 4's JY record makes the write-back append one. Deleting unit 5's XXB
        // record leaves its row without a target.
        xbase::Table& t = *jy->MainTable->Table();
        api::TTablePosition keep(t, api::kMainIndexTag);
        ASSERT_TRUE(api::SeekRecordKey(t, task.CurrentBbq, u4, "0"));
        ASSERT_EQ(t.Delete(), 0);
        ASSERT_EQ(t.Flush(), 0);
        xbase::Table& x = *xxb.MainTable->Table();
        api::TTablePosition keepX(x, api::kMainIndexTag);
        ASSERT_TRUE(api::SeekRecordKey(x, task.CurrentBbq, u5, "0"));
        ASSERT_EQ(x.Delete(), 0);
        ASSERT_EQ(x.Flush(), 0);
    }
    const auto xxbBefore = Live(xxb);
    const std::string name1 = RawField(xxb, u1, "B1");
    // This edits the Name() column, which is not written back: unit 1's B1 must keep name1.
    SetColumn(pivot, u1, 1, "改名不回写");
    SetColumn(pivot, u1, 2, "新地址");
    SetColumn(pivot, u2, 3, "5555");
    SetColumn(pivot, u3, 4, "1");  // an expression: shown, never written
    SetColumn(pivot, u4, 3, "4444");
    SetColumn(pivot, u5, 2, "不回写");

    // WriteBack returns a positive count and leaves no pending change.
    EXPECT_GT(pivot.WriteBack(), 0);
    EXPECT_FALSE(pivot.DataChanged());
    EXPECT_EQ(RawField(xxb, u1, "B1"), name1);
    EXPECT_EQ(RawField(xxb, u1, "B3"), "新地址");
    EXPECT_EQ(RawField(*jy, u2, "C5"), "5555.00");
    // Unit 3's edit went to the expression column only, so its C5 and C6 keep the fixture values
    // 1111 and 333.
    EXPECT_EQ(RawField(*jy, u3, "C5"), std::to_string(1000 + 37 * 3) + ".00");
    EXPECT_EQ(RawField(*jy, u3, "C6"), std::to_string(300 + 11 * 3) + ".00");
    EXPECT_EQ(RawField(*jy, u4, "C5"), "4444.00");
    // Unit 5's edit is skipped, and no XXB record is created for it.
    EXPECT_EQ(RawField(xxb, u5, "B3"), "<none>");
    // Only unit 1's staff changed in the information table.
    const auto xxbAfter = Live(xxb);
    // An equal count shows no record was added or removed. Records whose key lacks u1 must be
    // byte-equal.
    ASSERT_EQ(xxbAfter.size(), xxbBefore.size());
    for (const auto& [key, record] : xxbBefore) {
        if (key.find(u1) == std::string::npos) {
            EXPECT_EQ(xxbAfter.at(key), record) << key;
        }
    }
}

TEST_F(ZbPivotTest, AStoppedWriteBackLeavesEveryTableAsItWas)
{
    api::TReport& xxb = *task.GetXxbReport();
    TZbPivot pivot(task, Zbs(), canvas);
    {
        xbase::Table& t = *jy->MainTable->Table();
        api::TTablePosition keep(t, api::kMainIndexTag);
        // Unit 6's JY record is deleted, so the run must append one.
        ASSERT_TRUE(api::SeekRecordKey(t, task.CurrentBbq, test::Enterprise(6), "0"));
        ASSERT_EQ(t.Delete(), 0);
        ASSERT_EQ(t.Flush(), 0);
    }
    // These are twenty edits, two per unit, and the progress stops the run at its eighth step.
    for (int u = 1; u <= 10; ++u) {
        SetColumn(pivot, test::Enterprise(u), 2, "地址" + std::to_string(500 + u));
        SetColumn(pivot, test::Enterprise(u), 3, std::to_string(9000 + u));
    }
    const auto xxbBefore = Live(xxb), jyBefore = Live(*jy);
    TStoppingProgress progress(8);
    EXPECT_THROW(pivot.WriteBack(&progress), std::exception);
    // The edits remain pending, and Live shows that neither table kept part of the run.
    EXPECT_TRUE(pivot.DataChanged());
    EXPECT_EQ(Live(xxb), xxbBefore);
    EXPECT_EQ(Live(*jy), jyBefore);
    // Run through, the same values arrive.
    EXPECT_GT(pivot.WriteBack(), 0);
    EXPECT_EQ(RawField(xxb, test::Enterprise(9), "B3"), "地址509");
    EXPECT_EQ(RawField(*jy, test::Enterprise(6), "C5"), "9006.00");
}

TEST_F(ZbPivotTest, AStoppedTempzbWriteBackLeavesTheTablesByteForByte)
{
    api::TReport& xxb = *task.GetXxbReport();
    // Each row holds a unit, a name, a number and "x". The third value is what reaches XXB's B3:
    // unit 7 has 7 * 3 = 21.
    api::TReport& table = AddTable("tempzb_0", true);
    for (int u = 1; u <= 10; ++u)
        AddRow(table, {test::Enterprise(u), "新名称" + std::to_string(u), std::to_string(u * 3), "x"});
    ASSERT_EQ(xxb.MainTable->Table()->Flush(), 0);
    const std::string before = ReadBytes(xxb.MainTable->Table()->Path());
    // The stop at the fifth step must leave XXB's file unchanged down to its bytes, which were
    // read before the run.
    TStoppingProgress progress(5);
    EXPECT_THROW(WriteBackTempzb(table, &progress), std::exception);
    EXPECT_GE(progress.steps, 5);
    ASSERT_EQ(xxb.MainTable->Table()->Flush(), 0);
    EXPECT_EQ(ReadBytes(xxb.MainTable->Table()->Path()), before);
    // A limit of 1000 steps lets the same write-back run to its end.
    TStoppingProgress through(1000);
    EXPECT_GT(WriteBackTempzb(table, &through), 0);
    EXPECT_EQ(RawField(xxb, test::Enterprise(7), "B3"), "21");
}

}  // namespace
}  // namespace qs::analysis
