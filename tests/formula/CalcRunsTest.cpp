// The calculation runs: the stored order with and without "||", the rule that decides whether a cell is
// calculated now (summary units with auto-sum cells, SELF(), "forbidencalc", calculation conditions),
// the dependents of a changed cell, the related reports, and the whole path on the sample task: a value
// typed into a sheet and a recalculated report change its formula cells, in sheet and in table mode.
#include "formula/CalcReport.h"

#include "formula/CalcContext.h"
#include "formula/Compiler.h"
#include "formula/Install.h"
#include "lib/NumFormat.h"
#include "lib/NumberText.h"
#include "lib/RtlText.h"
#include "lib/StrUtil.h"
#include "lib/Stream.h"
#include "platform/base/Seam.h"
#include "platform/xbase/Table.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Undo.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/PeriodLists.h"
#include "tests/formula/FormulaFixture.h"
#include "tests/support/TempDir.h"
#include "tests/support/api/SampleTaskFixture.h"
#include "workbook/engine/Messenger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace qs::formula {
namespace {

// Calculating reports of the formula language: R (basic, 12 rows x 28 columns of numbers; F1 text),
// OTHER (basic), PLAN (variable-length) and the information report XXB (basic).
class CalcRuns : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui = &test::InstallScriptedUi();
        Install(app);
        api::CalcSwitches().SheetModeFlag = true;
        task.XxbName = "XXB";
        test::SetType(r, "F1", api::dtC);
    }

    // Gives the cell a written and a compiled formula; "" leaves it without one.
    void Formula(api::TReport& report, const std::string& cell, const std::string& formula)
    {
        api::TDataCell& data = *report.FindDataCell(cell);
        data.FormulaExp.Zz = formula;
        data.FormulaExp.Hz = formula.empty() ? std::string() : formula::CompileFormula(report, "", formula);
        ASSERT_EQ(data.FormulaExp.Hz.empty(), formula.empty())
            << formula << ": " << lib::JoinStrings(ui->Messages(), "; ");
    }
    // The report takes its formulas and its calculation order, as when its task opens it.
    static void Prepare(TcalcRpf& report, const std::string& order)
    {
        report.ExpCalcSequence = order;
        report.CompileCells();
        report.IndexCells();
    }
    static void Set(api::TReport& report, const std::string& cell, const std::string& value)
    {
        report.FindDataCell(cell)->SetValue(value);
    }
    static std::string Value(api::TReport& report, const std::string& cell)
    {
        return report.FindDataCell(cell)->Value;
    }
    static void FullCalc(api::TReport& report)
    {
        CalcFormulaCells(report, false);
        CalcSequenceCells(report, false, false);
    }
    static std::vector<std::string> Names(const TcalcRpf::TCalcList& list)
    {
        std::vector<std::string> names;
        for (const auto& item : list) names.push_back(item.first);
        return names;
    }

    App app;
    test::ScriptedUi* ui = nullptr;
    api::TTask task;
    TcalcRpf& r = test::AddGridReport<TcalcRpf>(task, "R", api::rkBasic, 12, 28);
    TcalcRpf& other = test::AddGridReport<TcalcRpf>(task, "OTHER", api::rkBasic, 3, 3);
    TcalcRpf& plan = test::AddGridReport<TcalcRpf>(task, "PLAN", api::rkPlanar, 2, 3);
    TcalcRpf& xxb = test::AddGridReport<TcalcRpf>(task, "XXB", api::rkBasic, 2, 3);
};

// B1 = A1 + A2 and B2 = B1 * 2, with A1 = 1 and A2 = 2: the order decides whether B2 sees the new B1.
TEST_F(CalcRuns, TheStoredOrderWithAndWithoutBars)
{
    struct Case {
        const char* order;
        std::vector<std::string> first, sequence;
        const char *b1, *b2;
    };
    const Case cases[] = {
        {"B2 B1", {"B2", "B1"}, {}, "3", "0"},  // no "||": everything is calculated first, in this order
        {"B1 B2", {"B1", "B2"}, {}, "3", "6"},
        {"B1||B2", {"B1"}, {"B2"}, "3", "6"},
        {"B2||B1", {"B2"}, {"B1"}, "3", "0"},
        {"||B2 B1", {}, {"B2", "B1"}, "3", "0"},
        {"B1 X9||B2", {"B1", "X9"}, {"B2"}, "3", "6"},  // a name of the first list without a cell is passed
        {"", {}, {"B1", "B2"}, "3", "6"},               // no order text: each formula after what it reads
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        Formula(r, "B2", "B1*2");
        Formula(r, "B1", "A1+A2");
        Prepare(r, c.order);
        EXPECT_EQ(Names(r.CalcCellList), c.first);
        EXPECT_EQ(Names(r.EvalSequence), c.sequence);
        Set(r, "A1", "1");
        Set(r, "A2", "2");
        Set(r, "B1", "");
        Set(r, "B2", "");
        FullCalc(r);
        EXPECT_EQ(Value(r, "B1"), c.b1);
        EXPECT_EQ(Value(r, "B2"), c.b2);
    }
}

TEST_F(CalcRuns, WithoutAnOrderTextEachFormulaFollowsWhatItReads)
{
    // A chain written against the data cells' order, a range and a cycle (which keeps that order).
    Formula(r, "A1", "A2+1");
    Formula(r, "A2", "SUM(A3:A4)");
    Formula(r, "A3", "B5*2");
    Formula(r, "C1", "C2+1");
    Formula(r, "C2", "C1+1");
    Prepare(r, "");
    EXPECT_TRUE(r.CalcCellList.empty());
    EXPECT_EQ(Names(r.EvalSequence), (std::vector<std::string>{"A3", "A2", "A1", "C2", "C1"}));
    Set(r, "B5", "5");
    FullCalc(r);
    EXPECT_EQ(Value(r, "A1"), "11");
}

TEST_F(CalcRuns, OnlyCrossReportCellsAndEmptyFormulas)
{
    Set(other, "A1", "4");
    Formula(r, "B1", "OTHER->A1*10");
    Formula(r, "B2", "A1+1");
    Prepare(r, "||B1 B2 B3");
    Set(r, "B3", "99");  // a cell without a formula in the order gets the empty value
    CalcSequenceCells(r, true, false);
    EXPECT_EQ(Value(r, "B1"), "40");
    EXPECT_EQ(Value(r, "B2"), "");
    EXPECT_EQ(Value(r, "B3"), "99");
    CalcSequenceCells(r, false, false);
    EXPECT_EQ(Value(r, "B2"), "1");
    EXPECT_EQ(Value(r, "B3"), "");
    // A failing formula stores the error marker and the run goes on.
    Formula(r, "B1", "1/0");
    Prepare(r, "B1 B2");
    FullCalc(r);
    EXPECT_EQ(r.FindDataCell("B1")->DisplayText, "#Err");
    EXPECT_EQ(Value(r, "B2"), "1");
}

// A1 and A2 are auto-sum numbers, A3 a plain number, F1 a text; each holds 7 before the run and has a
// formula giving another value.
TEST_F(CalcRuns, SummaryUnitsKeepTheirAutoSumCells)
{
    struct Case {
        const char* btype;
        int run;  // 0 full calculation, 1 RecalcReportCells, 2 RecalcReportCells of all types
        const char *a1, *a2, *a3, *f1;
    };
    const Case cases[] = {
        {"0", 0, "1", "2", "3", "x"}, {"9", 0, "7", "7", "3", "x"}, {"0", 1, "7", "7", "3", "7"},
        {"9", 1, "7", "7", "3", "7"}, {"9", 2, "7", "7", "3", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.btype) + " run " + std::to_string(c.run));
        task.CurrentBtype = c.btype;
        Formula(r, "A1", "1");
        Formula(r, "A2", "2");
        Formula(r, "A3", "3");
        Formula(r, "F1", "\"x\"");
        r.FindDataCell("A1")->isAutoSum = 1;
        r.FindDataCell("A2")->isAutoSum = 1;
        Prepare(r, "A1 F1||A2 A3");
        for (const char* cell : {"A1", "A2", "A3", "F1"}) Set(r, cell, "7");
        if (c.run == 0)
            FullCalc(r);
        else
            RecalcReportCells(r, c.run == 2, false);
        EXPECT_EQ(Value(r, "A1"), c.a1);
        EXPECT_EQ(Value(r, "A2"), c.a2);
        EXPECT_EQ(Value(r, "A3"), c.a3);
        EXPECT_EQ(Value(r, "F1"), c.f1);
        EXPECT_EQ(r.IsCellCalculable(*r.FindDataCell("A1")), std::string(c.btype) == "0");
    }
}

TEST_F(CalcRuns, SelfAndCalculationConditionsDecideWhatIsCalculated)
{
    Formula(r, "A1", "SELF()");
    Formula(r, "A2", "A3+1");
    Formula(r, "A4", "A3+2");
    r.FindDataCell("A4")->ConditionExp.Hz = formula::CompileFormula(r, "", "A3>5");
    Prepare(r, "A1 A2 A4");
    Set(r, "A1", "5");
    Set(r, "A3", "1");
    FullCalc(r);
    EXPECT_EQ(Value(r, "A1"), "5");  // SELF() is never calculated
    EXPECT_FALSE(r.CanCalcCell(*r.FindDataCell("A1")));
    EXPECT_EQ(Value(r, "A2"), "2");
    EXPECT_EQ(Value(r, "A4"), "");  // its condition does not hold
    Set(r, "A3", "6");
    FullCalc(r);
    EXPECT_EQ(Value(r, "A4"), "8");
}

// A formula that reads the cell it is calculated for: SELF reads the cell, also under a condition.
TEST_F(CalcRuns, TheCurrentCellIsTheCellCalculated)
{
    Formula(r, "C1", "SELF()+1");
    Formula(r, "C2", "SELF()+1");
    r.FindDataCell("C2")->ConditionExp.Hz = formula::CompileFormula(r, "", "1=1");
    Prepare(r, "C1 C2");
    Set(r, "C1", "10");
    Set(r, "C2", "20");
    FullCalc(r);
    EXPECT_EQ(Value(r, "C1"), "11");
    EXPECT_EQ(Value(r, "C2"), "21");
    EXPECT_EQ(api::CalcSwitches().CurrentCell, nullptr);
}

TEST_F(CalcRuns, ForbidenCalcLeavesOnlyEarlierPeriodFormulasOfBasicReports)
{
    struct Case {
        TcalcRpf* report;
        const char* formula;
        bool forbidden, calculated;
    };
    const Case cases[] = {
        {&r, "A2+1", false, true},    {&r, "A2+1", true, false},
        {&r, "@-1A2+1", true, true},  {&xxb, "A2+1", true, true},  // the information report is not affected
        {&plan, "A2+1", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report->Name + " " + c.formula + (c.forbidden ? " forbidden" : ""));
        task.ForbidenCalc = c.forbidden;
        Formula(*c.report, "A1", c.formula);
        Prepare(*c.report, "A1");
        Set(*c.report, "A1", "");
        CalcFormulaCells(*c.report, false);
        EXPECT_EQ(Value(*c.report, "A1") == "1", c.calculated);
        EXPECT_EQ(c.report->CalcConditionHolds(*c.report->FindDataCell("A1")), c.calculated);
    }
}

// The compiled formulas are written out, "|" standing for the item separator: SUM is function 0, RANK
// function 107.
TEST_F(CalcRuns, WhatDependsOnACell)
{
    struct Case {
        const char *name, *compiled;
        bool dependent;
    };
    const Case cases[] = {
        {"A1", "N|(|A1:A5|0|)", true},
        {"A1", "N|A10", false},
        {"A1", "N|B1|A1|+", true},
        {"A1", "N|A1", true},
        {"A1", "A1|", true},
        {"A3", "N|(|B1:A5|0|)", false},  // the first corner lies right of the name
        {"B3", "N|(|A1:C5|0|)", true},
        {"AA1", "N|(|A1:Z5|0|)", false},  // two letters come after one
        {"Z3", "N|(|A1:AB5|0|)", true},
        {"A11", "N|(|A1:A5|0|)", false},
        {"A2", "N|(|OTHER->A1:A3|0|)", false},  // a range of another report
        {"A3", "N|(|R->A1:A5|0|)", true},
        {"A3", "N|(|a1:a5|0|)", true},                   // ranges are upper-cased
        {"B3", "I|(|A1|\"A1:A5,B2:B5\"|1|107|)", true},  // the quoted range list of RANK
        {"A4", "I|(|A1|\"A1:A5,B2:B5\"|1|107|)", true},
        {"B1", "I|(|A1|\"A1:A5,B2:B5\"|1|107|)", false},
        {"A5", "I|(|C1|\"A1:A5\"|1|107|)", true},
        {"A5", "N|(|\"A1:A5\"|0|)", false},  // quotes are dropped only in a RANK formula
        {"a1", "N|B1|A1|+", false},          // the items are compared as they stand
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " in " + c.compiled);
        std::string compiled = c.compiled;
        std::replace(compiled.begin(), compiled.end(), '|', '\x01');
        r.FindDataCell("F2")->FormulaExp.Hz = compiled;
        EXPECT_EQ(r.IsDependent(c.name, "F2"), c.dependent);
    }
    EXPECT_FALSE(r.IsDependent("A1", "Z99"));  // no such cell
    // As the compiler writes them.
    Formula(r, "F2", "SUM(A1:A5)+B1");
    EXPECT_TRUE(r.IsDependent("A4", "F2"));
    EXPECT_TRUE(r.IsDependent("B1", "F2"));
    EXPECT_FALSE(r.IsDependent("B2", "F2"));
}

TEST_F(CalcRuns, AChangeRecalculatesItsDependentsInsideTheUndoOperation)
{
    Formula(r, "B1", "A1*2");
    Formula(r, "C1", "B1+1");
    Formula(r, "D1", "A2+1");
    Formula(r, "E1", "SUM(A1:A3)");
    Prepare(r, "||B1 C1 D1 E1");
    Set(r, "A1", "1");
    Set(r, "D1", "7");
    FullCalc(r);
    Set(r, "D1", "7");
    r.FindDataCell("A1")->Width = 10;
    api::BeginUndo("修改数据");
    api::UndoAddObject(r.FindCell("A1")->MainCell());
    r.FindDataCell("A1")->SetText("5");  // the model calls RecalcAfterChange
    api::EndUndo(true);
    EXPECT_EQ(Value(r, "B1"), "10");
    EXPECT_EQ(Value(r, "C1"), "11");  // the dependent of the dependent
    EXPECT_EQ(Value(r, "D1"), "7");   // does not read A1
    EXPECT_EQ(Value(r, "E1"), "5");
    // Undoing the entry puts back the recalculated cells too.
    api::GetUndoFactory().Undo();
    EXPECT_EQ(Value(r, "A1"), "1");
    EXPECT_EQ(Value(r, "B1"), "2");
    EXPECT_EQ(Value(r, "C1"), "3");
}

// A10 = SUM(A1:A10) depends on itself through its range, B2 and B1 on each other, and B1 stands twice
// in the sequence: each is calculated and the recalculation ends.
TEST_F(CalcRuns, CellsThatDependOnThemselvesEndTheRecalculation)
{
    Formula(r, "A10", "SUM(A1:A10)");
    Formula(r, "B1", "B2+1");
    Formula(r, "B2", "A1+B1");
    Prepare(r, "||A10 B1 B2 B1");
    Set(r, "A10", "100");
    Set(r, "B1", "0");
    Set(r, "A1", "1");
    r.RecalcDependents("A1");
    EXPECT_EQ(Value(r, "A10"), "101");  // once, from its value before
    EXPECT_EQ(Value(r, "B2"), "1");
    EXPECT_EQ(Value(r, "B1"), "2");
    r.RecalcAfterChange(*r.FindDataCell("A10"));  // reads itself: kept as typed
    EXPECT_EQ(Value(r, "A10"), "101");
}

TEST_F(CalcRuns, ANameOutsideTheSequenceStartsAtItsFirstItem)
{
    Formula(r, "B1", "A1+1");
    Formula(r, "B2", "B1+1");
    Formula(r, "C1", "B1*10");
    Prepare(r, "||B2 B1 C1");
    Set(r, "A1", "1");
    r.RecalcDependents("A1");
    EXPECT_EQ(Value(r, "B1"), "2");
    // B1's dependents are sought from its place in the sequence on: C1, not B2 before it.
    EXPECT_EQ(Value(r, "C1"), "20");
    EXPECT_EQ(Value(r, "B2"), "");
}

TEST_F(CalcRuns, AVariableLengthReportCalculatesWholeAfterAChange)
{
    Formula(plan, "B1", "A1*3");
    Formula(plan, "C1", "7");
    Prepare(plan, "B1||C1");
    std::map<std::string, std::string> grid;
    workbook::Messenger().OnSetGridCellText = [&](api::TReport*, api::TDataCell* cell, const std::string& text) {
        grid[cell->MainCell->GetName()] = text;
    };
    workbook::Messenger().OnGetGridCellText = [&](api::TReport*, api::TDataCell* cell, std::string& text) {
        text = grid[cell->MainCell->GetName()];
    };
    grid["A1"] = "2";
    plan.RecalcAfterChange(*plan.FindDataCell("A1"));
    EXPECT_EQ(grid["B1"], "6");
    EXPECT_EQ(grid["C1"], "7");
}

TEST_F(CalcRuns, RelatedReportsCalculateWhenTheValuesChanged)
{
    Formula(other, "A1", "R->A1*2");
    Formula(other, "A2", "A1+1");
    Prepare(other, "||A1 A2");
    r.RelationshipRps = " OTHER  PLAN NONE ";
    Formula(plan, "A1", "R->A1+1");
    Prepare(plan, "||A1");
    Set(r, "A1", "4");
    r.ValuesChanged = 1;
    CalcRelatedReports(r);
    EXPECT_EQ(r.ValuesChanged, 0);
    EXPECT_EQ(Value(other, "A1"), "8");
    EXPECT_EQ(Value(other, "A2"), "9");  // the whole report: its own cells follow the ones reading R
    r.FindDataCell("A1")->Value = "5";   // not through SetValue: the flag stays clear
    CalcRelatedReports(r);
    EXPECT_EQ(Value(other, "A1"), "8");  // nothing changed since the last run
    Set(r, "A1", "6");
    CalcRelatedReports(r);
    EXPECT_EQ(Value(other, "A1"), "12");
    EXPECT_EQ(Value(other, "A2"), "13");
}

TEST_F(CalcRuns, ReferencedReportsAreCollectedOnce)
{
    test::AddGridReport(task, "STAT", api::rkFormatCal, 2, 2);
    r.RelationshipRps = " OTHER  STAT NONE other ";
    other.RelationshipRps = "R OTHER";
    plan.RelationshipRps = "XXB";  // a variable-length report's list is not read
    xxb.RelationshipRps = "PLAN";
    EXPECT_EQ(CollectReferencedReports(task), (std::vector<std::string>{"OTHER", "R", "PLAN"}));
}

// The sample task opened with the formula language: its formulas were compiled when it opened and, with
// no stored order, each report calculates its formula cells after the cells they read.
class SampleCalc : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::InstallScriptedUi();
        Install(app);
        sample = test::LoadSampleTask(task, dir.Str() + "sample");
        Open(1, 1);
    }
    void Open(std::size_t unit, std::size_t period)
    {
        ASSERT_TRUE(test::PutSampleTaskOn(task, sample, unit, period));
    }
    api::TReport& Report(const std::string& name) { return *task.FindReport(name); }
    api::TDataCell& Cell(const std::string& report, const std::string& cell)
    {
        return *Report(report).FindDataCell(cell);
    }
    double Number(const std::string& report, const std::string& cell)
    {
        return lib::StrToDoubleDef(Cell(report, cell).Value, -1);
    }
    void Recalc(const std::string& report)
    {
        Seam<api::IFormulaSeam>().CalcFormulaCells(Report(report), true);
        Seam<api::IFormulaSeam>().CalcSequenceCells(Report(report), false, true);
    }
    std::string FieldOf(const std::string& report, const std::string& cell)
    {
        return lib::Trim(
            api::RecGetField(*Report(report).MainTable->Table(), Cell(report, cell).GetDbFieldName()));
    }

    App app;
    test::TempDir dir;
    sample::TSampleTask sample;
    api::TTask task;
};

TEST_F(SampleCalc, TypedValuesAndARecalculationChangeTheFormulaCells)
{
    ASSERT_TRUE(Cell("B1", "B3").HasCompiledFormula());
    EXPECT_FALSE(Report("B1").CanEnterCell(*Cell("B1", "B3").MainCell));  // calculated, not typed
    Cell("B1", "B1").SetText("5000");
    EXPECT_EQ(Number("B1", "B3"), 5000 - 810);  // the profit follows the income at once
    Recalc("B2");
    EXPECT_EQ(Number("B2", "B1"), (5000 - 810) * 0.25);  // the tax reads the other report
    // The summary unit keeps its summed (auto-sum) profit.
    Open(0, 1);
    const std::string summed = Cell("B1", "B3").Value;
    Cell("B1", "B1").SetText("1");
    EXPECT_EQ(Cell("B1", "B3").Value, summed);
}

TEST_F(SampleCalc, TableModeCalculatesEveryUnitIntoItsRecord)
{
    api::TSwitchGuard tableMode(api::CalcSwitches().SheetModeFlag, false);
    for (std::size_t u = 1; u < sample.Units.size(); ++u) {
        const sample::TSampleUnit& unit = sample.Units[u];
        ASSERT_TRUE(Report("XXB").SeekKey(sample.Periods[0], unit.UserId, unit.Btype));
        // The income is doubled in the table, then both reports are calculated for the unit.
        api::TReport& b1 = Report("B1");
        ASSERT_TRUE(b1.SeekKey(sample.Periods[0], unit.UserId, unit.Btype));
        const double income = lib::StrToDoubleDef(FieldOf("B1", "B1"), 0);
        const double cost = lib::StrToDoubleDef(FieldOf("B1", "B2"), 0);
        TCalcContext(b1).StoreResultByName("B1", lib::FormatNumberPlain(8, income * 2), false);
        Recalc("B1");
        Recalc("B2");
        ASSERT_TRUE(b1.SeekKey(sample.Periods[0], unit.UserId, unit.Btype));
        EXPECT_EQ(lib::StrToDoubleDef(FieldOf("B1", "B3"), 0), income * 2 - cost);
        ASSERT_TRUE(Report("B2").SeekKey(sample.Periods[0], unit.UserId, unit.Btype));
        EXPECT_EQ(lib::StrToDoubleDef(FieldOf("B2", "B1"), 0), (income * 2 - cost) * 0.25);
    }
    // The sheets were not touched.
    EXPECT_EQ(Number("B1", "B1"), sample::TSampleTask::AmountOf(1, 1));
}

// The indicator export walks the information table unit by unit; references to other reports read each
// unit's own records, wherever their tables stood before.
TEST_F(SampleCalc, IndicatorExportReadsEveryReportAtTheLinesUnit)
{
    task.LoadBbqList();
    const auto at = std::find(task.BbqList.begin(), task.BbqList.end(), sample.Periods[0]);
    ASSERT_NE(at, task.BbqList.end());
    api::TExportUnitsOptions options;
    options.FirstBbq = options.LastBbq = static_cast<int>(at - task.BbqList.begin());
    options.WithBbq = options.WithName = false;
    options.AllUnits = true;
    const std::string file = dir.Str() + "zb.txt";
    api::ExportUnitsText(file, task, options, {"XXB->B1", "B1->B1", "B1->B2", "B2->B1"});

    const std::vector<std::string> lines = lib::SplitStr(lib::ReadFileToString(file), "\r\n");
    ASSERT_EQ(lines.size(), sample.Units.size() + 2);  // the header, the units, "" after the last CR LF
    EXPECT_EQ(lines[0], "ID,XXB_B1,B1_B1,B1_B2,B2_B1");
    std::map<std::string, std::vector<std::string>> byUnit;
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        std::vector<std::string> fields = lib::SplitStr(lines[i], ",");
        ASSERT_EQ(fields.size(), 6u) << lines[i];  // five values, each followed by the separator
        byUnit[lib::Trim(fields[0])] = fields;
    }
    for (std::size_t u = 0; u < sample.Units.size(); ++u) {
        const sample::TSampleUnit& unit = sample.Units[u];
        SCOPED_TRACE(unit.UserId);
        ASSERT_TRUE(byUnit.contains(unit.UserId));
        const std::vector<std::string>& f = byUnit[unit.UserId];
        const double income = sample::TSampleTask::AmountOf(static_cast<int>(u), 0);
        const double cost = sample::TSampleTask::CostOf(static_cast<int>(u), 0);
        EXPECT_EQ(lib::StrToDoubleDef(f[2], -1), income);
        EXPECT_EQ(lib::StrToDoubleDef(f[3], -1), cost);
        EXPECT_EQ(lib::StrToDoubleDef(f[4], -1), (income - cost) * 0.25);
    }
    // The information report's name cell is the unit's own too.
    EXPECT_NE(byUnit[sample.Units[0].UserId][1], byUnit[sample.Units[1].UserId][1]);
}

}  // namespace
}  // namespace qs::formula
