#include "audit/balance/Balance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "formula/Compiler.h"
#include "formula/Install.h"
#include "lib/RtlText.h"
#include "platform/base/App.h"
#include "platform/xbase/Table.h"
#include "scripts/sampletask/SampleBuild.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/storage/DbfAccess.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/Task.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"

namespace qs::audit::balance {
namespace {

// The sample task: B1 holds income (B1), cost (B2) and profit (B3 = B1 - B2, also an audit line); B2's B4
// is SUM(B1->B1:B1->B2). Values are balanced into units of 10 000 with no decimals.
class BalanceTaskTest : public ::testing::Test {
protected:
    static constexpr const char* kPeriod = "2025----";
    static constexpr const char* kUnit = "320100000000011";

    BalanceTaskTest()
    {
        test::InstallScriptedUi();
        formula::Install(app);
        sample::MakeSampleTask(dir.Str() + "sample");
        task.LoadFromFolder(dir.Str() + "sample", true);
        task.OpenReportTables(task.Reports);
        task.CurrentBbq = kPeriod;
        task.AdjustRate = 10000;
        task.ReserveredDec = 0;
        for (const char* name : {"B1", "B2"}) Report(name).NeedAdjust = 1;
        for (const char* name : {"XXB", "B3", "P1"}) Report(name).NeedAdjust = 0;
        EXPECT_TRUE(api::SeekRecordKey(*task.XxbTable(), kPeriod, kUnit, "0"));
    }

    api::TReport& Report(const char* name) { return *task.FindReport(name); }
    // Reads or writes a cell of the unit's record in the report's table.
    std::string Get(const char* report, const char* cell)
    {
        api::TReport& r = Report(report);
        xbase::Table& t = *r.MainTable->Table();
        EXPECT_TRUE(api::SeekRecordKey(t, kPeriod, kUnit, "0"));
        return lib::Trim(api::DbfGetFieldText(t, r.FindDataCell(cell)->GetDbFieldName()));
    }
    void Put(const char* report, const char* cell, const std::string& value)
    {
        api::TReport& r = Report(report);
        xbase::Table& t = *r.MainTable->Table();
        ASSERT_TRUE(api::SeekRecordKey(t, kPeriod, kUnit, "0"));
        api::DbfSetFieldText(t, r.FindDataCell(cell)->GetDbFieldName(), value);
        ASSERT_EQ(t.Flush(), 0);
    }

    test::TempDir dir;
    App app;
    api::TTask task;
};

TEST_F(BalanceTaskTest, TableModeWritesBalancedValuesThatKeepTheFormulas)
{
    // 1.0005, 0.5005 and 0.5 round to 1, 1 and 1: the profit no longer equals income less cost. The unit
    // goes to the cost (0 stays closest to 0.5005); B2's B4 (1.501, rounded 2) follows as the sum.
    Put("B1", "B1", "10005");
    Put("B1", "B2", "5005");
    Put("B1", "B3", "5000");
    Put("B2", "B4", "15010");
    api::TSwitchGuard tableMode(api::CalcSwitches().SheetModeFlag, false);
    BalanceTask(task, true);
    EXPECT_EQ(Get("B1", "B1"), "1");
    EXPECT_EQ(Get("B1", "B2"), "0");
    EXPECT_EQ(Get("B1", "B3"), "1");
    EXPECT_EQ(Get("B2", "B4"), "1");
    for (api::TDataCell* cell : Report("B1").DataCells) EXPECT_TRUE(cell->AdjustedText.empty());
}

TEST_F(BalanceTaskTest, WithoutFormulasCellsAreOnlyRounded)
{
    Put("B1", "B1", "12345678");
    Put("B1", "B2", "25000");
    Put("B1", "B3", "");
    task.ReserveredDec = 2;
    api::TSwitchGuard tableMode(api::CalcSwitches().SheetModeFlag, false);
    BalanceTask(task, false);
    EXPECT_EQ(Get("B1", "B1"), "1234.57");
    EXPECT_EQ(Get("B1", "B2"), "2.5");
    EXPECT_EQ(Get("B1", "B3"), "");
}

TEST_F(BalanceTaskTest, EquationsComeFromSumFormulasAndLogicAuditLines)
{
    std::vector<api::TReport*> reports{&Report("B1"), &Report("B2")};
    std::vector<api::TDataCell*> data;
    std::vector<TBalanceCell> cells = CollectBalanceCells(reports, data, [](api::TDataCell&) { return "1"; });
    TBalanceSolver solver(TBalanceSettings{}, cells);
    BuildBalanceEquations(reports, cells, solver);
    std::vector<std::string> rows;
    for (const TEquation& eq : solver.Equations()) {
        std::string row = eq.Key + eq.Operator;
        for (const TEquationTerm& t : eq.Terms)
            row += (t.Minus ? " -" : " +") + cells[static_cast<std::size_t>(t.Cell)].Key;
        rows.push_back(row);
    }
    // B1's profit formula (its audit line "B3=B1-B2" says the same and adds nothing); "SUM(B1:B2)>=B3"
    // read from the right; "B1>=0" relates no sum, the plausibility line (level 0) is no logic audit, the
    // batch line and the earlier-period line are no plain sums; B2's sum formula over B1.
    const std::vector<std::string> expected{
        "B1->B3<= +B1->B1 +B1->B2",
        "B1->B3= +B1->B1 -B1->B2",
        "B2->B4= +B1->B1 +B1->B2",
    };
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, expected);
}

TEST_F(BalanceTaskTest, MagnitudeChangeDividesEveryAdjustableValue)
{
    Put("B1", "B1", "12345");
    Put("B1", "B2", "");
    MagnitudeChangeUnit(task, 100);
    EXPECT_EQ(Get("B1", "B1"), "123.45");
    EXPECT_EQ(Get("B1", "B2"), "0");  // an empty adjustable cell of an existing record becomes 0
}

// Roots: a report R of one row, A1 to F1, with sum formulas set per case.
TEST_F(BalanceTaskTest, RootsAreTheSumCellsNoOtherSumReaches)
{
    const struct {
        std::vector<std::pair<const char*, const char*>> formulas;
        std::vector<std::string> roots;
    } cases[] = {
        {{{"E1", "C1+D1"}, {"F1", "E1+B1"}}, {"F1"}},
        {{{"E1", "C1+D1"}, {"F1", "A1-B1"}}, {"E1", "F1"}},
        {{{"C1", "A1+B1"}, {"D1", "C1*2"}}, {"C1"}},             // D1 is no plain sum
        {{{"E1", "F1+A1"}, {"F1", "E1+B1"}}, {}},                // a cycle: each is the other's term
        {{{"E1", "C1+D1"}, {"F1", "E1+B1"}, {"D1", "F1"}}, {}},  // a longer cycle
    };
    for (const auto& c : cases) {
        auto r = sample::NewReport(task, "R", api::rkBasic, 1, 6);
        for (int col = 0; col < 6; ++col) sample::Data(*r, 0, col, api::dtN, 12, 2);
        r->IndexCells();
        for (const auto& [cell, text] : c.formulas) {
            api::TDataCell& data = *r->FindDataCell(cell);
            data.FormulaExp.Zz = text;
            data.FormulaExp.Hz = formula::CompileFormulaSilent(*r, "", text);
        }
        EXPECT_EQ(FindBalanceRoots(*r), c.roots) << c.formulas.front().second;
    }
}

}  // namespace
}  // namespace qs::audit::balance
