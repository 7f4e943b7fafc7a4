// The sample task's formulas that read other rows, periods, units and reports, calculated on the task the
// sample maker writes: each formula cell is emptied, calculated, and compared with what the maker's data
// (incomes, costs, product quantities of every unit and period) make of it.
#include "formula/Install.h"

#include "lib/IntList.h"
#include "lib/NumFormat.h"
#include "lib/RtlText.h"
#include "platform/base/Seam.h"
#include "platform/xbase/Table.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/Task.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/support/api/SampleTaskFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace qs::formula {
namespace {

using sample::TSampleTask;

// A cell's expected value: a number, or nothing (the formula finds no value).
using TExpected = std::optional<double>;

int Total(int unit, int period)
{
    return TSampleTask::QuantityOf(unit, period, 0) + TSampleTask::QuantityOf(unit, period, 1);
}
double Profit(int unit, int period)
{
    return TSampleTask::AmountOf(unit, period) - TSampleTask::CostOf(unit, period);
}

// B3's cells for a unit in a period, derived from the maker's data as the formulas describe them. In
// sheet mode the total row of P1 is the one its open sheet shows, and no sheet is open.
std::vector<std::pair<std::string, TExpected>> Basic3Expected(int u, int p, bool sheetMode)
{
    const bool earlier = p > 0;
    const auto before = [&](double value) { return earlier ? TExpected(value) : std::nullopt; };
    return {
        {"B1", sheetMode ? std::nullopt : TExpected(Total(u, p))},      // GETHJH of the current key
        {"B2", before(earlier ? Total(u, p - 1) : 0)},                  // GETHJH "@-1"
        {"B3", Total(0, p)},                                            // GETHJH of the summary unit
        {"B4", before(earlier ? TSampleTask::AmountOf(u, p - 1) : 0)},  // HIS
        {"B5", TSampleTask::AmountOf(u, 0)},                            // HIS1 at the first period
        {"B6", Profit(u, 0)},                                           // TXT at the first period
        {"B7", before(earlier ? Profit(u, p - 1) : 0)},                 // TC "@-1"
        {"B8", before(earlier ? Total(u, p - 1) : 0)},                  // TC "PRE" of the total row
        {"B9", TSampleTask::AmountOf(0, p)},                            // TC of the summary unit
        {"B10", 100 * TSampleTask::AmountOf(u, p) / TSampleTask::AmountOf(0, p)},
        {"B11", before(earlier ? TSampleTask::CostOf(u, p - 1) : 0)},  // TASK_CELL "@-1", a text
        {"B12", std::nullopt},                                         // PMN
    };
}

void ExpectValue(const std::string& text, const TExpected& expected, int decimals)
{
    if (!expected) {
        EXPECT_EQ(text, "");
        return;
    }
    ASSERT_FALSE(text.empty());
    EXPECT_NEAR(lib::StrToDoubleDef(text, NAN), *expected, decimals == 0 ? 0 : 0.0051);
}

class SampleFormulas : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::InstallScriptedUi();  // a formula that does not compile would show its message and fail
        Install(app);
        sample = test::LoadSampleTask(task, dir.Str() + "sample");
        task.LoadBbqList();
    }
    api::TReport& Report(const std::string& name) { return *task.FindReport(name); }
    xbase::Table& TableOf(const std::string& name) { return *Report(name).MainTable->Table(); }
    // A whole calculation of the report: the cells calculated first, then the evaluation sequence.
    void Calculate(const std::string& name)
    {
        Seam<api::IFormulaSeam>().CalcFormulaCells(Report(name), false);
        Seam<api::IFormulaSeam>().CalcSequenceCells(Report(name), false, false);
    }
    std::string Field(const std::string& report, const api::TDataCell& cell)
    {
        return lib::Trim(api::RecGetField(TableOf(report), cell.GetDbFieldName()));
    }
    // Empties the formula cells' fields of the table's current record.
    void ClearFormulaFields(const std::string& report)
    {
        xbase::Table& table = TableOf(report);
        for (api::TDataCell* cell : Report(report).DataCells)
            if (!cell->FormulaExp.Zz.empty()) api::RecSetField(table, cell->GetDbFieldName(), "");
        ASSERT_EQ(table.Flush(), 0);
    }

    App app;
    test::TempDir dir;
    sample::TSampleTask sample;
    api::TTask task;
};

// In table mode (batch work over the information report's records) every unit of every period. HIS and
// TASK_CELL count periods from the task's current one in both modes.
TEST_F(SampleFormulas, OtherRowsPeriodsAndUnitsInTableMode)
{
    api::TSwitchGuard tableMode(api::CalcSwitches().SheetModeFlag, false);
    for (int p = 0; p < static_cast<int>(sample.Periods.size()); ++p)
        for (int u = 0; u < static_cast<int>(sample.Units.size()); ++u) {
            const sample::TSampleUnit& unit = sample.Units[static_cast<std::size_t>(u)];
            const std::string& bbq = sample.Periods[static_cast<std::size_t>(p)];
            SCOPED_TRACE(unit.UserId + " " + bbq);
            // A batch calculation runs over the units of the task's current period.
            task.CurrentBbq = bbq;
            ASSERT_TRUE(Report("XXB").SeekKey(bbq, unit.UserId, unit.Btype));
            ASSERT_TRUE(Report("B3").SeekKey(bbq, unit.UserId, unit.Btype));
            ClearFormulaFields("B3");
            Calculate("B3");
            ASSERT_TRUE(Report("B3").SeekKey(bbq, unit.UserId, unit.Btype));
            for (const auto& [name, expected] : Basic3Expected(u, p, false)) {
                SCOPED_TRACE(name);
                const api::TDataCell& cell = *Report("B3").FindDataCell(name);
                ExpectValue(Field("B3", cell), expected, cell.Decimals);
            }
            // The profit of the first period comes as a text, as its number is written.
            EXPECT_EQ(Field("B3", *Report("B3").FindDataCell("B6")),
                      lib::FormatNumberPlain(0, Profit(u, 0)));  // whole numbers in the sample

            // Each product row of P1: the same product's earlier row, the change, the share of the total.
            lib::TIntList rows;
            api::CollectKeyRecNos(TableOf("P1"), api::MakeRecordKey(bbq, unit.UserId, unit.Btype) + "0", rows);
            ASSERT_EQ(rows.Count(), 2);
            for (int i = 0; i < rows.Count(); ++i) {
                xbase::Table& table = TableOf("P1");
                api::DbfGoRecord(table, rows.Get(i));
                ClearFormulaFields("P1");
                Calculate("P1");
                api::DbfGoRecord(table, rows.Get(i));
                const std::string product = Field("P1", *Report("P1").FindDataCell("A2"));
                const int row = product == "钢材" ? 0 : 1;
                SCOPED_TRACE(product);
                const int quantity = TSampleTask::QuantityOf(u, p, row);
                const TExpected earlier =
                    p > 0 ? TExpected(TSampleTask::QuantityOf(u, p - 1, row)) : std::nullopt;
                ExpectValue(Field("P1", *Report("P1").FindDataCell("C2")), earlier, 0);
                ExpectValue(Field("P1", *Report("P1").FindDataCell("D2")), quantity - earlier.value_or(0), 0);
                ExpectValue(Field("P1", *Report("P1").FindDataCell("E2")), 100.0 * quantity / Total(u, p), 2);
            }
        }
}

// In sheet mode (the report set shown) the cells are calculated into the report objects; the summary unit
// reads its own summary records of other periods as in table mode.
TEST_F(SampleFormulas, OtherRowsPeriodsAndUnitsInSheetMode)
{
    for (int p = 0; p < static_cast<int>(sample.Periods.size()); ++p)
        for (int u = 0; u < static_cast<int>(sample.Units.size()); ++u) {
            SCOPED_TRACE(std::to_string(u) + " " + std::to_string(p));
            ASSERT_TRUE(test::PutSampleTaskOn(task, sample, static_cast<std::size_t>(u),
                                              static_cast<std::size_t>(p)));
            api::TReport& b3 = Report("B3");
            b3.LoadCurrentRecord(0);
            for (api::TDataCell* cell : b3.DataCells) cell->SetText("");
            Calculate("B3");
            for (const auto& [name, expected] : Basic3Expected(u, p, true)) {
                SCOPED_TRACE(name);
                const api::TDataCell& cell = *b3.FindDataCell(name);
                ExpectValue(cell.Value, expected, cell.Decimals);
            }
        }
}

}  // namespace
}  // namespace qs::formula
