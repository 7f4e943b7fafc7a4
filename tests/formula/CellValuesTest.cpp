// Cell values of the evaluator: stored texts as operands and results as stored texts, ranges, the
// calculation order, the open grid through the event hub, and sheet and table mode over a sample task
// with its earlier periods and conditional-row blocks.
#include "formula/CalcContext.h"

#include "formula/CalcReport.h"
#include "formula/Compiler.h"
#include "formula/Install.h"
#include "formula/NumberPath.h"
#include "lib/RtlText.h"
#include "platform/base/Error.h"
#include "platform/xbase/Field.h"
#include "platform/xbase/Table.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "tests/formula/FormulaFixture.h"
#include "tests/support/TempDir.h"
#include "tests/support/api/SampleTaskFixture.h"
#include "workbook/engine/Messenger.h"

#include <gtest/gtest.h>

namespace qs::formula {
namespace {

// Stores text in a number field right-aligned in its width, as the engine and other programs write
// numbers; -1 for a text wider than the field.
int PutStored(xbase::Field& field, const std::string& text)
{
    if (text.size() > static_cast<std::size_t>(field.Length())) return -1;
    return field.AssignRaw(std::string(static_cast<std::size_t>(field.Length()) - text.size(), ' ') + text);
}

// P1's first record with its quantity (B2) and share (E2) holding each pair of stored forms in turn
// (a form the engine refuses to hold is left out); visit(quantity, share) sees each pair.
template <class Visit>
void ForEachQuantityAndShare(api::TReport& p1, std::initializer_list<const char*> quantities,
                             std::initializer_list<const char*> shares, Visit visit)
{
    xbase::Table& t = *p1.MainTable->Table();
    ASSERT_EQ(t.Top(), 0);
    ASSERT_FALSE(t.Eof());
    xbase::Field& quantity = *t.FieldByName(p1.FindDataCell("B2")->GetDbFieldName());
    xbase::Field& share = *t.FieldByName(p1.FindDataCell("E2")->GetDbFieldName());
    for (const char* q : quantities)
        for (const char* v : shares) {
            if ((*q ? PutStored(quantity, q) : quantity.AssignNull()) != 0) continue;
            if ((*v ? PutStored(share, v) : share.AssignNull()) != 0) continue;
            visit(q, v);
        }
}

TEST(CellValuesTest, StoredTextsAsOperands)
{
    App app;
    api::TReport report(nullptr);
    TCalcContext context(report);
    struct Case {
        char type;
        int decimals;
        const char *stored, *operand;
    };
    const Case cases[] = {
        {'N', 2, "1,234.5", "1234.50"},
        {'N', 2, " 3.14159 ", "3.14"},
        {'N', 0, "2.5", "3"},
        {'N', 2, "", ""},
        {'N', 2, "NULL", "NULL"},
        {'I', 0, " 1,000 ", "1000"},
        {'L', 0, "1", "TRUE"},
        {'L', 0, "F", "FALSE"},
        {'L', 0, "t", "TRUE"},
        {'L', 0, "x", ""},
        {'D', 0, "20050102", "#2005-01-02#"},
        {'C', 0, "abc", "\"abc\""},
        {'M', 0, "memo", "\"memo\""},
        {'X', 0, "object", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.type) + " " + c.stored);
        EXPECT_EQ(context.ToOperand(c.type, c.decimals, c.stored), c.operand);
    }
    // Balanced values stay as they are stored.
    api::TSwitchGuard balanced(api::CalcSwitches().BalancedValuesFlag, true);
    EXPECT_EQ(context.ToOperand('N', 2, "3.14159"), "3.14159");
}

TEST(CellValuesTest, ResultsAsStoredTexts)
{
    struct Case {
        char type;
        int decimals;
        const char *value, *stored;
    };
    const Case cases[] = {
        {'N', 2, "3.14000000", "3.14"},
        {'N', 2, "3.10000000", "3.1"},
        {'N', 2, "2.00000000", "2"},
        {'N', 2, "2.675", "2.68"},
        {'N', 0, "7.5", "8"},
        {'N', 2, "NULL", ""},
        {'N', 2, "\x03", "\x03"},
        {'L', 0, "TRUE", "T"},
        {'L', 0, "f", "F"},
        {'L', 0, "", "F"},
        {'L', 0, "maybe", "F"},
        {'D', 0, "#2005-01-02#", "20050102"},
        {'D', 0, "2005-01-02", "20050102"},
        {'I', 0, "7.9", "7"},
        {'C', 0, "\"abc\"", "abc"},
        {'C', 0, "abc", "abc"},
        {'E', 0, "\"\"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.type) + " " + c.value);
        EXPECT_EQ(FormatCalcResult(c.type, c.decimals, c.value), c.stored);
    }
}

class ReportCells : public test::FormulaTask {
protected:
    void SetUp() override
    {
        FormulaTask::SetUp();
        api::CalcSwitches().SheetModeFlag = true;
        const char* names[] = {"A1", "A2", "A3", "B1", "B2", "B3"};
        for (int i = 0; i < 6; ++i) r.FindDataCell(names[i])->Value = std::to_string(i + 1);
    }
};

TEST_F(ReportCells, RangesExpandColumnByColumn)
{
    TCalcContext context(r);
    std::vector<std::string> list;
    ASSERT_TRUE(context.ExpandCellRange("A1:B2", list));
    EXPECT_EQ(list, (std::vector<std::string>{"1", "2", "4", "5"}));
    list.clear();
    ASSERT_TRUE(context.ExpandCellRange("B1:A3", list));
    EXPECT_TRUE(list.empty());
    ASSERT_TRUE(context.ExpandCellRange(" R -> A2 : A3 ", list));
    EXPECT_EQ(list, (std::vector<std::string>{"2", "3"}));
    EXPECT_FALSE(context.ExpandCellRange("NONE->A1:A2", list));
    // G1 is a fixed text: no operand.
    list.clear();
    ASSERT_TRUE(context.ExpandCellRange("G1:G1", list));
    EXPECT_EQ(list, std::vector<std::string>{""});
}

TEST_F(ReportCells, ResultsAreStoredByTheCellsType)
{
    TCalcContext context(r);
    context.StoreResultByName("B1", "7.90000000", false);  // an integer cell: cut, not rounded
    EXPECT_EQ(r.FindDataCell("B1")->Value, "7");
    context.StoreResultByName("OTHER->A1", "2.50000000", false);  // no decimals: rounded
    EXPECT_EQ(other.FindDataCell("A1")->Value, "3");
    context.StoreResultByName("A1", "\x03", false);
    EXPECT_EQ(r.FindDataCell("A1")->DisplayText, "#Err");
    EXPECT_THROW(context.StoreResultByName("Z99", "1", false), Exception);
}

TEST_F(ReportCells, TheCalculationOrderText)
{
    TcalcRpf report(&task);
    report.Name = "Q";
    report.SetGridSize(2, 2);
    report.ExpCalcSequence = "A1 B1 X9||A2 B2";
    report.LoadCalcSequence();
    ASSERT_EQ(report.CalcCellList.size(), 3u);
    EXPECT_EQ(report.CalcCellList[1].second, report.FindDataCell("B1"));
    EXPECT_EQ(report.CalcCellList[2].second, nullptr);  // kept without a cell
    ASSERT_EQ(report.EvalSequence.size(), 2u);
    EXPECT_EQ(report.EvalSequence[1].first, "B2");

    report.ExpCalcSequence = "A1  B1";  // two blanks: the rest is one name
    report.LoadCalcSequence();
    EXPECT_EQ(report.CalcCellList.size(), 2u);
    EXPECT_EQ(report.CalcCellList[1].first, " B1");
    EXPECT_TRUE(report.EvalSequence.empty());

    report.ExpCalcSequence = "A1||B2 Z7 A2";
    try {
        report.LoadCalcSequence();
        FAIL() << "an unknown name of the sequence must stop loading";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Q表公式求值序列有错误!请重新编辑任务");
    }
    EXPECT_EQ(report.EvalSequence.size(), 1u);  // as far as it was filled
}

// In sheet mode a variable-length report's cells are the open grid's current row, through the event hub.
TEST_F(ReportCells, PlanarCellsInSheetModeComeFromTheOpenGrid)
{
    TCalcContext context(r);
    EXPECT_EQ(context.CellValueByName("PLAN->A1"), "");  // no grid answers
    std::string written;
    workbook::Messenger().OnGetGridCellText = [](api::TReport* report, api::TDataCell*, std::string& text) {
        text = report->Name == "PLAN" ? "12.5" : "";
    };
    workbook::Messenger().OnSetGridCellText = [&](api::TReport*, api::TDataCell*, const std::string& text) {
        written = text;
    };
    EXPECT_EQ(context.CellValueByName("PLAN->A1"), "13");  // a numeric cell of 0 decimals
    context.StoreResultByName("PLAN->A1", "7.00000000", false);
    EXPECT_EQ(written, "7");
}

// The sample task with the formula language installed: reports are calculating reports over real tables.
class SampleTask : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::InstallScriptedUi();
        Install(app);
        sample = test::LoadSampleTask(task, dir.Str() + "sample");
        // The base unit 1 in the second period, in the sheets and on the information report's record.
        ASSERT_TRUE(test::PutSampleTaskOn(task, sample, 1, 1));
    }

    api::TReport& Report(const std::string& name) { return *task.FindReport(name); }
    std::string Eval(const std::string& report, const std::string& formula)
    {
        return TCalcContext(Report(report)).Evaluate(CompileFormula(Report(report), "", formula));
    }
    xbase::Table& TableOf(const std::string& name) { return *Report(name).MainTable->Table(); }

    App app;
    test::TempDir dir;
    sample::TSampleTask sample;
    api::TTask task;
};

TEST_F(SampleTask, ReportsAreCalculatingReports)
{
    EXPECT_NE(dynamic_cast<TcalcRpf*>(&Report("B1")), nullptr);
    EXPECT_TRUE(api::CalcSwitches().SheetModeFlag);  // rebuilding the cell lists switched it on
}

TEST_F(SampleTask, SheetModeAndEarlierPeriods)
{
    // Income 2100.00 of unit 1 in the second period, 2000.00 in the first; no period before that.
    EXPECT_EQ(Eval("B2", "B1->B1*2"), "4200.00000000");
    EXPECT_EQ(Eval("B1", "@-1B1+1"), "2001.00000000");
    EXPECT_EQ(Eval("B1", "@-2B1+1"), "1.00000000");
    const std::int64_t at = TableOf("B1").RecNo();
    EXPECT_EQ(Eval("B2", "@-1B1->B1+0"), "2000.00000000");
    EXPECT_EQ(TableOf("B1").RecNo(), at);  // the lookup put the table back

    // Batch mode: earlier periods from the cache filled for the report set.
    Report("B1").RegisterPrevPeriodRef("@-1B1");
    Report("B1").FillPrevPeriodBuffers(task.CurrentBbq, task.CurrentUserid, task.CurrentBtype);
    api::TSwitchGuard batch(api::CalcSwitches().BatchModeFlag, true);
    EXPECT_EQ(Eval("B1", "@-1B1+1"), "2001.00000000");
    Report("B1").PrevPeriodBuffers[0].second[0].second.Value = "7";
    EXPECT_EQ(Eval("B1", "@-1B1+1"), "8.00000000");
    EXPECT_EQ(Eval("B1", "@-1B2+1"), "1.00000000");  // not cached: no value
}

TEST_F(SampleTask, TableModeReadsAndWritesAtTheInformationRecord)
{
    const std::string shown = Report("B1").FindDataCell("B1")->Value;
    api::TSwitchGuard tableMode(api::CalcSwitches().SheetModeFlag, false);
    // Another unit on the information table; the cells in the sheets still hold unit 1.
    const sample::TSampleUnit& u2 = sample.Units[2];
    ASSERT_TRUE(Report("XXB").SeekKey(sample.Periods[0], u2.UserId, u2.Btype));
    EXPECT_EQ(Eval("B2", "B1->B1"), "3000.00");
    TCalcContext b1(Report("B1"));
    b1.StoreResultByName("B2", "12.34500000", false);
    ASSERT_EQ(TableOf("B1").Flush(), 0);
    EXPECT_EQ(Eval("B1", "B2"), "12.35");

    // A period without a record of the unit: reads are empty, a write appends a blank keyed record.
    const int xxbRec = api::AppendKeyRecord(&TableOf("XXB"), "2026----", u2.UserId, u2.Btype, "", "");
    api::DbfGoRecord(TableOf("XXB"), xxbRec);
    const std::int64_t before = TableOf("B1").RecCount();
    EXPECT_EQ(Eval("B2", "B1->B1+1"), "1.00000000");
    b1.StoreResultByName("B3", "5", false);
    ASSERT_EQ(TableOf("B1").Flush(), 0);
    EXPECT_EQ(TableOf("B1").RecCount(), before + 1);
    ASSERT_TRUE(api::SeekRecordKey(TableOf("B1"), "2026----", u2.UserId, u2.Btype));
    EXPECT_EQ(api::RecGetField(TableOf("B1"), Report("B1").FindDataCell("B3")->GetDbFieldName()).find("5") !=
                  std::string::npos,
              true);
    EXPECT_EQ(lib::Trim(api::RecGetField(TableOf("B1"), Report("B1").FindDataCell("B1")->GetDbFieldName())),
              "");
    EXPECT_EQ(Eval("B1", "B3+B1"), "5.00000000");
    // The sheets were not touched.
    EXPECT_EQ(Report("B1").FindDataCell("B1")->Value, shown);
}

// The number path reads number fields in table mode without making texts: for every form a number field
// may hold, the pre-split items give what the compiled text gives, and what they give read the long way.
TEST_F(SampleTask, TableModeItemsGiveWhatTheTextGivesForEveryStoredForm)
{
    api::TReport& b1 = Report("B1");
    xbase::Table& t = *b1.MainTable->Table();
    ASSERT_TRUE(api::SeekRecordKey(t, task.CurrentBbq, task.CurrentUserid, task.CurrentBtype));
    xbase::Field& income = *t.FieldByName(b1.FindDataCell("B1")->GetDbFieldName());
    xbase::Field& cost = *t.FieldByName(b1.FindDataCell("B2")->GetDbFieldName());
    const char* stored[] = {"12.5",   "-0.00",          "0",           "000012.50", "0.0001", "0.00001",
                            "12.345", "-7.05",          ".5",          "-.25",      "5.",     "1e3",
                            "12-3",   "99999999999.99", "123456789012"};
    const char* formulas[] = {"B1+B2",        "B1*B2-B2",  "B1/B2", "IF(B1>B2,B1-B2,B2-B1)",
                              "SUM(B1:B2)*3", "B2->B1+B1", "-B1",   "B1=B2",
                              "B1*1000000"};
    api::TSwitchGuard tableMode(api::CalcSwitches().SheetModeFlag, false);
    TCalcContext context(b1);
    std::vector<std::string> trace;
    ASSERT_EQ(income.Type(), 'N');
    for (const char* first : stored)
        for (const char* second : {"3", "-0.5", ""}) {
            if (PutStored(income, first) != 0) continue;  // a form the engine refuses to hold
            if (*second)
                ASSERT_EQ(PutStored(cost, second), 0);
            else
                ASSERT_EQ(cost.AssignNull(), 0);
            for (const char* formula : formulas) {
                SCOPED_TRACE(std::string(first) + " / " + second + ": " + formula);
                const std::string compiled = CompileFormula(b1, "", formula);
                ASSERT_FALSE(compiled.empty());
                lib::TExpItemList items;
                BuildExpItemList(b1, compiled, items);
                const std::string fast = context.EvaluateItems(items, compiled[0]);
                const std::string text = context.Evaluate(compiled);
                EXPECT_EQ(fast.empty() && compiled[0] == 'N' ? "0" : fast, text);
                api::TValueGuard<std::vector<std::string>*> traced(api::CalcSwitches().AuditTrace, &trace);
                EXPECT_EQ(context.EvaluateItems(items, compiled[0]), fast);
            }
        }
}

// A list reads a record-row report's cells on its current record: flattened with that report as the row
// source, the steps give what the text evaluation gives (EvalCompiledText, as the list writes it) for
// every stored form they take; without it, or for a basic report, the steps are as they were.
TEST_F(SampleTask, RowSourceStepsGiveTheTextOfTheCurrentRecord)
{
    api::TReport& p1 = Report("P1");
    const char* formulas[] = {"100*B2/E2",       "100*E2/B2", "E2/B2/1000", "B2-E2*3",
                              "IF(B2>E2,B2,E2)", "-E2",       "(E2+B2)/8"};
    api::TSwitchGuard tableMode(api::CalcSwitches().SheetModeFlag, false);
    TCalcContext context(p1);
    int flatValues = 0;
    ForEachQuantityAndShare(
        p1, {"3200", "-3200", "0", "-0", "7", "51200", "000012", "12.5", "1e3", ""},
        {"1", "-1", "0.05", "-0.75", "0", ".5", "12.35", "0.01", ""}, [&](const char* q, const char* v) {
            for (const char* formula : formulas) {
                SCOPED_TRACE(std::string(q) + " / " + v + ": " + formula);
                const std::string compiled = CompileFormula(p1, "", formula);
                ASSERT_FALSE(compiled.empty());
                lib::TExpItemList items;
                BuildExpItemList(p1, compiled, items);
                std::vector<TFlatOp> ops;
                std::vector<TFlatRead> reads;
                std::vector<api::TReport*> reports;
                EXPECT_FALSE(FlattenNumberSteps(items, ops, reads, reports));
                EXPECT_TRUE(ops.empty());
                ASSERT_TRUE(FlattenNumberSteps(items, ops, reads, reports, &p1));
                EXPECT_TRUE(reports.empty());
                TFlatResult result;
                if (!RunFlatSteps(ops.data(), ops.size(), reads.data(), result) || result.empty) continue;
                char buffer[32];
                std::string_view text;
                if (!StoredNumberText(result.number, 8, buffer, text)) continue;
                EXPECT_EQ(text, context.EvalCompiledText(compiled));
                ++flatValues;
            }
        });
    EXPECT_GT(flatValues, 100);

    // A basic report given as the row source keeps the basic rule: its table is brought to the key.
    api::TReport& b1 = Report("B1");
    lib::TExpItemList items;
    BuildExpItemList(b1, CompileFormula(b1, "", "B1*2"), items);
    std::vector<TFlatOp> ops;
    std::vector<TFlatRead> reads;
    std::vector<api::TReport*> reports;
    ASSERT_TRUE(FlattenNumberSteps(items, ops, reads, reports, &b1));
    EXPECT_EQ(reports, std::vector<api::TReport*>{&b1});
}

// A run's formulas held together read each field once per record and test conditions of the form
// IF(test, IF(test, 1, 0), 0) directly: every formula gives what its own steps give over the fields
// (the same outcome, number or no value, and the same refusals), ties on a bound included, since the
// tests compare as the steps do (within 0.00001 for "=", 0.000001 for "<").
TEST_F(SampleTask, FormulasOfOneRunGiveWhatTheirOwnStepsGive)
{
    api::TReport& p1 = Report("P1");
    struct Formula {
        const char* text;
        bool tested;  // a conjunction of field-and-constant comparisons
    };
    const Formula formulas[] = {
        {"IF(B2>=3200,1,0)", true},
        {"IF(3200<=B2,1,0)", true},
        {"IF(B2<3200,IF(E2>0.05,1,0),0)", true},
        {"IF(0.05<E2,IF(B2<>0,IF(E2<=12.35,1,0),0),0)", true},
        {"IF(E2=0.05,1,0)", true},
        {"IF(E2<0.0500005,1,0)", true},
        {"IF(B2>3199.999999,IF(E2=1,1,0),0)", true},
        {"IF(B2>E2,1,0)", false},  // two fields
        {"IF(B2>=3200,2,0)", false},
        {"IF(B2>=3200,1,0)*3", false},
        {"B2*3-E2", false},
        {"E2/B2", false},
        {"B2", false},
        {"B2*3", false},
        {"0.5-E2", false},
        {"E2/0", false},
        {"IF(B2>E2,B2,E2)", false},
    };
    api::TSwitchGuard tableMode(api::CalcSwitches().SheetModeFlag, false);
    TFlatFormulas run;
    std::vector<TFlatFormulas::TRange> ranges;
    std::vector<std::vector<TFlatOp>> ownOps;
    std::vector<std::vector<TFlatRead>> ownReads;
    for (const Formula& f : formulas) {
        lib::TExpItemList items;
        BuildExpItemList(p1, CompileFormula(p1, "", f.text), items);
        std::vector<api::TReport*> reports;
        ranges.push_back(run.Add(items, reports, &p1));
        ASSERT_FALSE(ranges.back().Empty()) << f.text;
        EXPECT_EQ(ranges.back().testCount > 0, f.tested) << f.text;
        ownOps.emplace_back();
        ownReads.emplace_back();
        ASSERT_TRUE(FlattenNumberSteps(items, ownOps.back(), ownReads.back(), reports, &p1));
    }
    EXPECT_EQ(run.FieldCount(), 2u);  // B2 and E2, whatever number of formulas read them
    int outcomes = 0, holds = 0;
    ForEachQuantityAndShare(
        p1, {"3200", "-3200", "0", "7", "12.5", "3199.9999995", ""},
        {"1", "0.05", "0.0500004", "-0.75", "12.35", ""}, [&](const char* q, const char* v) {
            run.NextRecord();
            for (std::size_t i = 0; i < std::size(formulas); ++i) {
                SCOPED_TRACE(std::string(q) + " / " + v + ": " + formulas[i].text);
                TFlatResult together, alone;
                const bool ran = run.Run(ranges[i], together);
                ASSERT_EQ(ran, RunFlatSteps(ownOps[i].data(), ownOps[i].size(), ownReads[i].data(), alone));
                if (!ran) continue;
                ASSERT_EQ(together.empty, alone.empty);
                if (together.empty) continue;
                EXPECT_EQ(together.number.count, alone.number.count);
                EXPECT_EQ(together.number.decimals, alone.number.decimals);
                EXPECT_EQ(together.number.negative, alone.number.negative);
                ++outcomes;
                if (formulas[i].tested && alone.number.count == 1) ++holds;
            }
        });
    EXPECT_EQ(run.TestedCount(), 7u);
    // The tests both held and failed, and the table's forms were mostly taken.
    EXPECT_GT(holds, 10);
    EXPECT_GT(outcomes, 200);
}

// The rows of the variable-length report P1 (two products per unit and period: quantities 21 and 22 for
// unit 1 in the second period, 20 and 21 in the first).
TEST_F(SampleTask, ConditionalRowBlocks)
{
    struct Case {
        const char *formula, *result;
    };
    const Case cases[] = {
        {"SUMIF(P1, B2, B2>0)", "43"},
        {"COUNTIF(P1, A2=\"水泥\")", "1"},
        {"MAXIF(P1, B2, B2>0)", "22"},
        {"SUMIF(\"@-1P1\", B2, B2>0)", "41"},
        {"SUMIF(P1, B2, B2>100)", "0"},
        {"COUNTIF(P1, B2>100)", "0"},
        {"SUMIF(\"@-5P1\", B2, B2>0)+1", "1.00000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        EXPECT_EQ(Eval("B1", c.formula), c.result);
    }
    EXPECT_EQ(TCalcContext(Report("B1")).Evaluate(CompileFormula(Report("B1"), "", "MAXIF(P1, B2, B2>100)")),
              "0");
    EXPECT_TRUE(api::CalcSwitches().SheetModeFlag);  // switched back after the rows
}

}  // namespace
}  // namespace qs::formula
