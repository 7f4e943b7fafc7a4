// Calculation runs in table mode take prepared steps that read and write the table fields themselves:
// over a table of formulas and stored forms of values they must store exactly the bytes the general
// evaluator stores (every cell read the long way), and a plan must follow the formulas, conditions and
// tables it was prepared from.
#include "formula/CalcReport.h"

#include "formula/CalcContext.h"
#include "formula/CalcRunPlan.h"
#include "formula/Compiler.h"
#include "formula/Install.h"
#include "lib/NumberText.h"
#include "platform/base/App.h"
#include "platform/fs/Path.h"
#include "platform/xbase/Field.h"
#include "platform/xbase/Table.h"
#include "scripts/sampletask/SampleBuild.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/Task.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qs::formula {
namespace {

constexpr int kCols = 6;
constexpr const char* kBbq = "2024----";

// DATA's formulas, in rows 3 to 6, each cell's decimals by its column (2, 0, 4, 2, 0, 4).
const char* const kFormulas[] = {
    "A1+B1",
    "A1*B1-C1*D1",
    "A1/B1",
    "A1/A2",
    "IF(A1>B1,A1-B1,B1-A1)",
    "SUM(A1:F1)",
    "SUM(A1:B2)*3",
    "REF->A1*A1",
    "-A1",
    "IF(A1=B1,1,0)",
    "A1*1000000",
    "A1*A1*A1*A1",
    "A2",
    "A3+1",
    "0.005+C1",
    "C1*0.001",
    "D1/3",
    "E1-E1",
    "-(E1-E1)",
    "B1*C1",
    "REF->B1+REF->C1",
    "SUM(A1:A2,B1)",
    "IF(E1<0,E1,0)",
    "F1*F1/7",
};
constexpr int kFormulaCount = static_cast<int>(std::size(kFormulas));
constexpr int kFirstList = 4;

// Stored forms of DATA's inputs (A1 to F2, decimals 2, 2, 4, 0, 2, 2) and REF's A1 to C1; "" is NULL.
const char* const kForms[] = {"12.5",        "",          "0",           "-0.00", "0.005", "2.675",
                              "-1234567.89", "000012.50", "99999999.99", "1.25",  "-7.05", ".5",
                              "3",           "-0.01",     "0.0049"};
constexpr int kFormCount = static_cast<int>(std::size(kForms));

int DecimalsOf(int col) { return col % 3 == 0 ? 2 : col % 3 == 1 ? 0 : 4; }
std::string CellName(int k) { return lib::CellName(k / kCols, k % kCols); }
std::string UnitId(int u) { return "3202" + std::to_string(100 + u); }

class CalcRunPlanTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::InstallScriptedUi();
        Install(app);
        const std::string folder = dir.Str();
        WriteDefinition(folder);
        task.LoadFromFolder(folder, true);
        task.OpenReportTables(task.Reports);
        data = dynamic_cast<TcalcRpf*>(task.FindReport("DATA"));
        ASSERT_NE(data, nullptr);
        ASSERT_EQ(data->CalcCellList.size(), std::size_t(kFirstList));
        ASSERT_EQ(data->EvalSequence.size(), std::size_t(kFormulaCount - kFirstList));
        for (int u = 0; u < kUnits; ++u) {
            api::AppendKeyRecord(&Table("XXB"), kBbq, UnitId(u), "0", "unit", "");
            api::AppendKeyRecord(&Table("REF"), kBbq, UnitId(u), "0", "", "");
            api::AppendKeyRecord(&Table("DATA"), kBbq, UnitId(u), "0", "", "");
        }
    }

    void WriteDefinition(const std::string& folder)
    {
        api::TTask t;
        t.FileName = folder + "TASK.PRJ";
        t.Version = 2.0;
        t.Name = "PLANTEST";
        t.XxbName = "XXB";
        t.UserNameCell = "A1";
        for (const char* name : {"XXB", "REF", "DATA"}) t.Reports.push_back(api::TReportItem{name});
        auto xxb = sample::NewReport(t, "XXB", api::rkBasic, 1, 1);
        sample::Data(*xxb, 0, 0, api::dtC, 40);
        auto ref = sample::NewReport(t, "REF", api::rkBasic, 1, 3);
        for (int c = 0; c < 3; ++c) sample::Data(*ref, 0, c, api::dtN, 12, 2);
        auto d = sample::NewReport(t, "DATA", api::rkBasic, 2 + kFormulaCount / kCols, kCols);
        std::string order;
        for (int k = 0; k < 2 * kCols + kFormulaCount; ++k) {
            api::TDataCell& cell = sample::Data(*d, k / kCols, k % kCols, api::dtN, 14, DecimalsOf(k % kCols));
            if (k < 2 * kCols) continue;
            cell.FormulaExp.Zz = kFormulas[k - 2 * kCols];
            // The first formulas are calculated first, the rest in the evaluation sequence.
            order += (k == 2 * kCols ? "" : k == 2 * kCols + kFirstList ? "||" : " ") + CellName(k);
        }
        d->ExpCalcSequence = order;
        fs::CreateFolders(folder, "_Reports");
        for (auto* r : {xxb.get(), ref.get(), d.get()}) {
            r->IndexCells();
            r->SaveToFile(folder + "_Reports/" + r->Name + ".RPF");
        }
        t.SaveToFile(t.FileName);
    }

    xbase::Table& Table(const std::string& report) { return *task.FindReport(report)->MainTable->Table(); }
    xbase::Field& Field(const std::string& report, const std::string& cell)
    {
        return *Table(report).FieldByName(task.FindReport(report)->FindDataCell(cell)->GetDbFieldName());
    }

    // Puts unit u on the information record, its inputs in their stored forms (right-aligned as the engine
    // writes numbers, or NULL) and every formula cell NULL.
    void PutUnit(int u)
    {
        current = u;
        ASSERT_EQ(api::DbfGoRecord(Table("XXB"), u + 1), u + 1);
        const auto put = [&](const std::string& report, const std::string& cell, const char* form) {
            xbase::Field& field = Field(report, cell);
            const std::string text = form;
            if (text.empty()) return field.AssignNull();
            return field.AssignRaw(std::string(std::size_t(field.Length()) - text.size(), ' ') + text);
        };
        ASSERT_TRUE(api::SeekRecordKey(Table("DATA"), kBbq, UnitId(u), "0"));
        for (int k = 0; k < 2 * kCols; ++k)
            ASSERT_EQ(put("DATA", CellName(k), kForms[(u * 5 + k * 3) % kFormCount]), 0);
        ClearResults();
        ASSERT_TRUE(api::SeekRecordKey(Table("REF"), kBbq, UnitId(u), "0"));
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(put("REF", lib::CellName(0, c), kForms[(u * 7 + c) % kFormCount]), 0);
    }
    void ClearResults()
    {
        ASSERT_TRUE(api::SeekRecordKey(Table("DATA"), kBbq, UnitId(current), "0"));
        for (int i = 0; i < kFormulaCount; ++i)
            ASSERT_EQ(Field("DATA", CellName(2 * kCols + i)).AssignNull(), 0);
    }
    // What the formula cells of DATA hold at the unit's record: their bytes, "NULL" for a NULL field.
    std::vector<std::string> Results(int u)
    {
        std::vector<std::string> list;
        EXPECT_TRUE(api::SeekRecordKey(Table("DATA"), kBbq, UnitId(u), "0"));
        for (int i = 0; i < kFormulaCount; ++i) {
            const xbase::Field& field = Field("DATA", CellName(2 * kCols + i));
            list.push_back(field.IsNull() ? "NULL" : std::string(field.Raw()));
        }
        return list;
    }
    // The calculation of DATA for unit u as the runs do it, and as the general evaluator does it.
    std::vector<std::string> Calc(int u)
    {
        EXPECT_EQ(api::DbfGoRecord(Table("XXB"), u + 1), u + 1);
        CalcFormulaCells(*data, false);
        CalcSequenceCells(*data, false, false);
        return Results(u);
    }
    std::vector<std::string> CalcTheLongWay(int u)
    {
        std::vector<std::string> trace;
        api::TValueGuard<std::vector<std::string>*> traced(api::CalcSwitches().AuditTrace, &trace);
        return Calc(u);
    }

    static constexpr int kUnits = 9;
    App app;
    test::TempDir dir;
    api::TTask task;
    TcalcRpf* data = nullptr;
    int current = 0;
};

TEST_F(CalcRunPlanTest, PreparedStepsStoreWhatTheGeneralEvaluatorStores)
{
    api::TSwitchGuard tableMode(api::CalcSwitches().SheetModeFlag, false);
    for (int u = 0; u < kUnits; ++u) {
        PutUnit(u);
        const std::vector<std::string> fast = Calc(u);
        ClearResults();
        const std::vector<std::string> slow = CalcTheLongWay(u);
        for (int i = 0; i < kFormulaCount; ++i)
            EXPECT_EQ(fast[std::size_t(i)], slow[std::size_t(i)]) << "unit " << u << ": " << kFormulas[i];
    }
    // The runs had steps prepared for the formulas of numbers.
    EXPECT_GT(data->RunPlanOf(data->CalcCellList).FlatSteps(), 0u);
    EXPECT_GT(data->RunPlanOf(data->EvalSequence).FlatSteps(), std::size_t(kFormulaCount / 2));
}

TEST_F(CalcRunPlanTest, APlanFollowsFormulasConditionsAndTables)
{
    api::TSwitchGuard tableMode(api::CalcSwitches().SheetModeFlag, false);
    PutUnit(1);
    const std::vector<std::string> first = Calc(1);
    // A3 compiled again (A1 - B1 instead of A1 + B1, with B1 not 0), B3 under a condition that fails.
    api::TDataCell& a3 = *data->FindDataCell("A3");
    a3.FormulaExp.Zz = "A1-B1";
    a3.FormulaExp.Hz = CompileFormula(*data, "", a3.FormulaExp.Zz);
    a3.BuildFormulaItems(a3.FormulaExp.Zz, a3.FormulaExp.Hz);
    data->FindDataCell("B3")->ConditionExp.Hz = CompileFormula(*data, "", "A1>1000000000");
    PutUnit(1);
    const std::vector<std::string> changed = Calc(1);
    ClearResults();
    EXPECT_EQ(changed, CalcTheLongWay(1));
    EXPECT_NE(changed[0], first[0]);
    EXPECT_EQ(changed[1], "NULL");
    // The tables opened again: the steps read and write the new tables' fields.
    task.CloseReportTables(task.Reports);
    task.OpenReportTables(task.Reports);
    PutUnit(2);
    const std::vector<std::string> reopened = Calc(2);
    ClearResults();
    EXPECT_EQ(reopened, CalcTheLongWay(2));
    EXPECT_GT(data->RunPlanOf(data->EvalSequence).FlatSteps(), std::size_t(kFormulaCount / 2));
}

}  // namespace
}  // namespace qs::formula
