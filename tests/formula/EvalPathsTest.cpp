// The pre-split items take shortcuts (numbers kept as numbers, cells read where their text lies, IF and
// comparisons without writing numbers out): over a table of formulas and cell values they must give what
// the compiled text gives, and what the items give when every cell is read the long way (an audit trace
// being kept).
#include "formula/CalcContext.h"

#include "formula/Compiler.h"
#include "formula/Install.h"
#include "share/api/report/CalcSwitches.h"
#include "tests/formula/FormulaFixture.h"

#include <gtest/gtest.h>

namespace qs::formula {
namespace {

// SetUp installs the application's functions and fills cells with edge values: empty, NULL, a
// large integer, a thousands separator, padding spaces, negative zero, leading zeros, and more
// decimals than the cell's setting.
class EvalPaths : public test::FormulaTask {
protected:
    void SetUp() override
    {
        FormulaTask::SetUp();
        Install(app);
        api::CalcSwitches().SheetModeFlag = true;
        struct Value {
            const char *cell, *text;
            int decimals;
        };
        const Value values[] = {
            {"H1", "1.50", 2},  {"H2", "-2.25", 2},  {"H3", "", 2},
            {"L1", "NULL", 2},  {"I1", "12", 0},     {"I2", "4294967040", 0},
            {"I3", "0.00", 2},  {"J1", "1.5", 2},    {"J2", "1,234.5", 2},
            {"J3", " 7 ", 0},   {"K1", "0.1", 1},    {"K2", "100000000.25", 2},
            {"M1", "-0.00", 2}, {"M2", "007.50", 2}, {"M3", "1.505", 2},
            {"N1", "0.5", 1},   {"N2", "", 1},       {"N3", "12345678901234.5", 1},
            {"O1", "-3", 0},    {"O2", "2.5", 0},
        };
        for (const Value& v : values) {
            api::TDataCell& cell = *r.FindDataCell(v.cell);
            cell.Decimals = static_cast<std::uint8_t>(v.decimals);
            cell.Value = v.text;
        }
        r.FindDataCell("C1")->Value = "abc";
        // A1 holds 2.25 in the other reports, so references across reports read a known value.
        for (api::TReport* report : {&other, &plan, &stat}) {
            api::TDataCell& cell = *report->FindDataCell("A1");
            cell.Decimals = 2;
            cell.Value = "2.25";
        }
    }
};

TEST_F(EvalPaths, ItemsGiveWhatTheTextGives)
{
    // The formulas probe division by zero and by empty cells, NULL, IF choosing an empty cell,
    // comparison tolerances, rounding near halves, text ordering, ranges and other reports.
    const char* formulas[] = {
        "H1+H2",
        "H1*H2-H3",
        "H1/H3",
        "H3/H1",
        "0/H3",
        "H1/0",
        "L1*2",
        "L1+2",
        "IF(H1>H2,H1-H2,H2-H1)",
        "IF(H1<H3,1,2)",
        "IF(H3=0,\"z\",\"y\")",
        "IF(H1>H2,H3,H1)+1",
        "IF(H1>H2,H1,H3)",
        "IF(1/0>1,1,2)",
        "IF(C1=\"abc\",H1,H2)*2",
        "-H1",
        "-H3",
        "-I2",
        "I2+1",
        "I2*1",
        "-(H1-H1)",
        "H1=1.5",
        "H1<>1.50",
        "H1=1.500001",
        "H1=1.50001",
        "H2<-2.250001",
        "H2<-2.2500001",
        "H1>1.4999999",
        "H1<=1.5",
        "H1>=H3",
        "H3<5",
        "H3<-3",
        "H3=0",
        "L1=H3",
        "J1=H1",
        "J2+1",
        "J3+1",
        "K1*3",
        "K1*3=0.3",
        "K2*10",
        "K2+K2",
        "2.50",
        "2.50+0",
        "-2.5*-1",
        "H1",
        "H3+0",
        "I3",
        "I1/7",
        "1/3*3",
        "0.1+0.2",
        "0.1+0.2=0.3",
        "SUM(H1:H3)*2",
        "ROUND(H1,0)+H2",
        "ROUND(M3,2)",
        "ROUND(M3*1,2)+0",
        "ROUND(2.675,2)*H1",
        "IF(\"啊\"<\"中\",H1,H2)",
        "IF(H1>0,IF(H2>0,1,2),3)",
        "IF(H1>0,H1/0,3)",
        "(H1+H2)*(I1-H1)/4",
        "-M1",
        "M1+0",
        "M1*H1",
        "M2+1",
        "M3*2",
        "N1+N2",
        "N3+1",
        "O1*O1",
        "O2+1",
        "SUM(H1:I3)",
        "SUM(H1:H2,K1)+1",
        "SUM(J1:J3)",
        "SUM(L1:L1)",
        "SUM(M1:O3)",
        "SUM(H3:H3)+H3",
        "IF(SUM(H1:H2)>0,SUM(H1:H3),0)",
        "OTHER->A1+H1",
        "PLAN->A1+1",
        "STAT->A1*2",
    };
    // One context is reused for every formula, so state it keeps between evaluations is exercised
    // as well.
    TCalcContext context(r);
    std::vector<std::string> trace;
    for (const char* formula : formulas) {
        SCOPED_TRACE(formula);
        const std::string compiled = CompileFormula(r, "", formula);
        // On a compilation failure, the last UI message is printed instead of the formula alone.
        ASSERT_FALSE(compiled.empty()) << ui->Messages().back();
        lib::TExpItemList items;
        BuildExpItemList(r, compiled, items);
        const std::string text = context.Evaluate(compiled);
        // Passing the type letter makes the items apply the same final conversion as the text
        // form.
        const std::string fast = context.EvaluateItems(items, compiled[0]);
        // The items give no "0" for an empty number.
        EXPECT_EQ(fast.empty() && (compiled[0] == 'N' || compiled[0] == 'I') ? "0" : fast, text);
        // Every cell read the long way.
        api::TValueGuard<std::vector<std::string>*> traced(api::CalcSwitches().AuditTrace, &trace);
        EXPECT_EQ(context.EvaluateItems(items, compiled[0]), fast);
    }
    // At least one cell read must have gone through the traced path, or the second comparison
    // proved nothing.
    EXPECT_FALSE(trace.empty());
}

}  // namespace
}  // namespace qs::formula
