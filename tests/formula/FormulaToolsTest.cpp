/*
 * Tests the formula text helpers on the shared FormulaTask reports. The helpers shift cell
 * references and calculation orders, replace or list cell names, expand ranges, read compiled
 * items, split sums, comparisons, balance relations and percentages, and build period keys and the
 * list of referenced reports. Most tests walk a table of input formulas and expected texts, and
 * each failure is tagged with its input. Where a helper may raise an error box, a TSwitchGuard
 * turns FormulaErrorBoxFlag off. Elsewhere the scripted UI's history shows which messages
 * appeared.
 */
#include "formula/FormulaTools.h"

#include "formula/Compiler.h"
#include "share/api/report/CalcSwitches.h"
#include "tests/formula/FormulaFixture.h"

#include <gtest/gtest.h>

namespace qs::formula {
namespace {

// Halves go away from zero (2.5 to 3, -2.5 to -3). Values a hair off an integer land on it, and
// 1e15 + 0.5 checks that a large half still rounds up.
TEST(RoundHalfAway, HalvesGoAwayFromZero)
{
    const std::pair<long double, std::int64_t> cases[] = {
        {2.5L, 3},         {-2.5L, -3},
        {2.4999999L, 2},   {1.999999999L, 2},
        {3.000000001L, 3}, {-3.000000001L, -3},
        {0.0L, 0},         {0.5L, 1},
        {-0.4L, 0},        {1e15L + 0.5L, 1000000000000001LL},
    };
    // The input is streamed as a double so that a failing case prints it.
    for (const auto& [x, expected] : cases) EXPECT_EQ(RoundHalfAway(x), expected) << static_cast<double>(x);
}

// Adds report BIG (10 rows x 5 columns) to the fixture's task, which gives row shifts room beyond
// R's three rows.
class Tools : public test::FormulaTask {
protected:
    api::TReport& big = test::AddGridReport(task, "BIG", api::rkBasic, 10, 5);
};

TEST_F(Tools, ShiftCellReferences)
{
    struct Case {
        const char* formula;
        bool byRow;
        int delta, pos;
        const char* expected;
    };
    // First case: with pos 2, A3 (row 3) lies past the position and moves by 1 to A4, while A2
    // stays. The result is written token by token, each followed by a space. References into
    // another report, inside SUMIF and inside quotes keep their rows. A formula with an unclosed
    // quote comes back unchanged.
    const Case cases[] = {
        {"A3+A2*2", true, 1, 2, "A4 + A2 * 2 "},
        {"A5+a03", true, -1, 2, "A4 + A3 "},
        {"C1+a1", false, 2, 1, "E1 + A1 "},
        {"@-1A3+OTHER->A3", true, 1, 0, "@ - 1 A4 + OTHER->A3 "},
        {"A3+SUMIF(PLAN,A3,A3>0)", true, 1, 0, "A4 + SUMIF(PLAN,A3,A3>0) "},
        {"A3+\"A3\"", true, 1, 0, "A4 + \"A3\" "},
        {"A3+\"open", true, 1, 0, "A3+\"open"},
    };
    // Turns the error box off so that the unclosed-quote case fails without a message.
    api::TSwitchGuard quiet(api::CalcSwitches().FormulaErrorBoxFlag, false);
    for (const Case& c : cases)
        EXPECT_EQ(ShiftFormulaCellRefs(big, "", c.formula, c.byRow, c.delta, c.pos), c.expected) << c.formula;
}

TEST_F(Tools, ShiftCalculationOrder)
{
    // The text is the before-list, "||", then the after-list. At position 100 nothing moves. At
    // position 2 with delta 2, C3 and a4 become C5 and A6, upper-cased. Shifting by column moves
    // C3 to B3.
    EXPECT_EQ(ShiftCalcSequence({"A1", "B2"}, {"C3"}, 100, 1, true), "A1 B2 ||C3");
    EXPECT_EQ(ShiftCalcSequence({}, {}, 0, 1, true), "||");
    EXPECT_EQ(ShiftCalcSequence({}, {"C3", "a4"}, 2, 2, true), "||C5 A6");
    EXPECT_EQ(ShiftCalcSequence({"C3"}, {}, 1, -1, false), "B3 ||");
}

TEST_F(Tools, ReplaceAndListCellNames)
{
    // Marks every name handed to the replacer so the output shows which ones were passed.
    const auto bracket = [](const std::string& name, api::TReport&) { return "[" + name + "]"; };
    struct Case {
        const char* formula;
        bool withRanges;
        const char* expected;
    };
    // Names are passed as written (a01). Other-report cells are left alone, unary minus becomes
    // "~", and %TOTAL% is expanded in parentheses with its own cells replaced. Ranges go through
    // whole only when withRanges is set. SUMIF arguments are untouched, dates get two-digit month
    // and day, and "A1:" yields an empty text.
    const Case cases[] = {
        {"a01+OTHER->B1*-2+%TOTAL%", false, "[a01]+OTHER->B1*~2+([A1]+[A2])"},
        {"SUM(A1:A2)+@-1A1", false, "SUM(A1:A2)+@-1A1"},
        {"SUM(A1:A2)", true, "SUM([A1:A2])"},
        {"SUMIF(PLAN,A1,A1>0)+A1", false, "SUMIF(PLAN,A1,A1>0)+[A1]"},
        {"D1>#2001-2-3#", false, "[D1]>#2001-02-03#"},
        {"A1+", false, "[A1]+"},
        {"A1:", false, ""},
    };
    api::TSwitchGuard quiet(api::CalcSwitches().FormulaErrorBoxFlag, false);
    for (const Case& c : cases)
        EXPECT_EQ(ReplaceFormulaCellNames(r, c.formula, bracket, c.withRanges), c.expected) << c.formula;
    // The list starts with a comma and keeps A1 and a1 both. Other-report and range cells are not
    // listed.
    EXPECT_EQ(GetFormulaCellList(r, "A1+A2*a1+OTHER->A1+SUM(B1:B2)"), ",A1,A2,a1");
}

TEST(FormulaText, Placeholders)
{
    // The value goes in as a quoted string. An empty value or NULL becomes NULL, an already quoted
    // value is kept, and a value of "SVAL()" is not expanded again.
    const std::tuple<const char*, const char*, const char*> sval[] = {
        {"IF(SVAL()>0,1,0)", "5", "IF(\"5\">0,1,0)"},    {"IF(SVAL()>0,1,0)", "", "IF(NULL>0,1,0)"},
        {"IF(sval( )>0,1,0)", "NULL", "IF(NULL>0,1,0)"}, {"SVAL()+SVAL()", "\"x\"", "\"x\"+\"x\""},
        {"SVAL()=1", "SVAL()", "\"SVAL()\"=1"},          {"1+SVAL", "2", "1+\"2\""},
    };
    for (const auto& [formula, value, expected] : sval)
        EXPECT_EQ(ReplaceSval(formula, value), expected) << formula;
    // The doubled \x02 mark takes the number as digits or, with false, as column letters (27 gives
    // AB).
    EXPECT_EQ(ReplaceNumberMark("A\x02\x02+B\x02\x02", 12, true), "A12+B12");
    // The literal is split so that "1" is not read as part of the \x02 hex escape.
    EXPECT_EQ(ReplaceNumberMark("\x02\x02"
                                "1",
                                27, false),
              "AB1");
    EXPECT_TRUE(HasPrevPeriodRef("A1+@-1A1"));
    EXPECT_FALSE(HasPrevPeriodRef("A1-1"));
    // Only a name starting with a letter, inside brackets and outside quotes, counts.
    const std::pair<const char*, bool> brackets[] = {
        {"SUM([A])", true}, {"[1]", false}, {"[ x]", false}, {"\"[a]\"", false}, {"A1[", false},
    };
    for (const auto& [text, expected] : brackets) EXPECT_EQ(HasBracketName(text), expected) << text;
}

TEST_F(Tools, ExpandRanges)
{
    std::vector<std::string> list;
    EXPECT_TRUE(ExpandRangeCells(r, "B2:a1", list));
    EXPECT_EQ(list, (std::vector<std::string>{"A1", "B1", "A2", "B2"}));
    list.clear();
    // Positions outside the grid hold no main cell.
    EXPECT_TRUE(ExpandRangeCells(r, "OTHER->E2:OTHER->F9", list, true));
    EXPECT_EQ(list, (std::vector<std::string>{"OTHER->E2", "OTHER->E3"}));
    list = {"A1"};
    // Items already in the list are not added twice: A1 was there, and A2 comes only once.
    EXPECT_TRUE(ExpandRangeList(r, "A1:A2,A2:B2", list));
    EXPECT_EQ(list, (std::vector<std::string>{"A1", "A2", "B2"}));
    // B2 alone is not a range, so the call fails and leaves the list empty.
    EXPECT_FALSE(ExpandRangeList(r, "A1:A2,B2", list));
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(ExpandRangeCells(r, "A1:XX", list));
    // Guards back() below against an empty history.
    ASSERT_FALSE(ui->History().empty());
    EXPECT_EQ(ui->History().back().text, "中发现错误！\n表元数组A1:XX内起止表元非法！");
    EXPECT_FALSE(ExpandRangeCells(r, "NOPE->A1:NOPE->A2", list));
}

TEST_F(Tools, ExpandRangeToFullNames)
{
    std::vector<std::string> list;
    EXPECT_TRUE(ExpandRangeFullNames(r, "E1:H1", list));  // G1 is a fixed cell: the row stops there
    EXPECT_EQ(list, (std::vector<std::string>{"R->E1", "R->F1"}));
    list.clear();
    // Report names are upper-cased, and swapped columns are put in order.
    EXPECT_TRUE(ExpandRangeFullNames(r, "other->b1:other->a2", list));
    EXPECT_EQ(list, (std::vector<std::string>{"OTHER->A1", "OTHER->B1", "OTHER->A2", "OTHER->B2"}));
    // Swapped rows, corners in two reports, and A9 past R's three rows all fail.
    EXPECT_FALSE(ExpandRangeFullNames(r, "A2:A1", list));
    EXPECT_FALSE(ExpandRangeFullNames(r, "A1:OTHER->A2", list));
    EXPECT_FALSE(ExpandRangeFullNames(r, "A1:A9", list));
}

TEST(CompiledItems, ReadOneByOne)
{
    // Items are split by \x01 after the leading type letter. The literal is split so that A1 is
    // not read into a hex escape.
    const std::string compiled =
        "N\x01(\x01"
        "A1\x01"
        "0\x01)";
    // Starts at the separator after the type letter.
    std::size_t pos = 1;
    std::vector<std::string> items;
    while (pos < compiled.size()) items.push_back(NextCompiledItem(compiled, pos));
    EXPECT_EQ(items, (std::vector<std::string>{"(", "A1", "0", ")"}));
    // Past the end, the reader returns an empty text.
    EXPECT_EQ(NextCompiledItem(compiled, pos), "");
}

TEST_F(Tools, DecomposeSums)
{
    struct Case {
        const char* formula;
        bool ok;
        std::vector<std::string> cells;
    };
    // Only sums of cells pass, with a minus carried onto the cell. SUM over a range expands to its
    // cells. Products, nested functions, MAX and prior-period references fail.
    const Case cases[] = {
        {"A1+B1-E2", true, {"A1", "B1", "-E2"}},
        {"A1*2", false, {}},
        {"SUM(A1:A2)+B1", true, {"A1", "A2", "B1"}},
        {"A1-(B1+E2)", true, {"A1", "B1", "-E2"}},
        {"-A1+OTHER->A1", true, {"-A1", "OTHER->A1"}},
        {"SUM(OTHER->A1:OTHER->A2)", true, {"OTHER->A1", "OTHER->A2"}},
        {"SUM(A1,ROUND(B1,0))", false, {}},
        {"MAX(A1,B1)", false, {}},
        {"@-1A1+A2", false, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> list;
        EXPECT_EQ(DecomposeSumFormula(r, CompileFormulaSilent(r, "", c.formula), list), c.ok) << c.formula;
        if (c.ok) {
            EXPECT_EQ(list, c.cells) << c.formula;
        }
    }
    std::vector<std::string> list;
    EXPECT_FALSE(DecomposeSumFormula(r, "", list));
}

TEST_F(Tools, SplitComparisons)
{
    TComparisonSides sides;
    EXPECT_TRUE(SplitComparison(r, "A1+A2>=B1", sides));
    EXPECT_EQ(sides.LeftText, "A1+A2");
    EXPECT_EQ(test::Visible(sides.LeftCompiled), "N|A1|A2|+");
    EXPECT_EQ(sides.RightText, "B1");
    EXPECT_EQ(test::Visible(sides.RightCompiled), "I|B1");
    EXPECT_TRUE(SplitComparison(r, "OTHER->A1>B1", sides));
    EXPECT_EQ(sides.LeftText, "OTHER->A1");
    EXPECT_TRUE(SplitComparison(r, "A1=2", sides));
    // "<>" is found as ">": the left side "A1<" does not compile.
    EXPECT_FALSE(SplitComparison(r, "A1<>B1", sides));
    EXPECT_EQ(sides.LeftText, "A1<");
    EXPECT_FALSE(SplitComparison(r, "A1+B1", sides));
    // None of the failures above raised a message.
    EXPECT_TRUE(ui->History().empty());
}

TEST_F(Tools, BalanceRelations)
{
    struct Case {
        const char* formula;
        bool ok;
        const char* target;
        std::vector<std::string> list;
        const char* source;
        const char* op;
    };
    // The target is the lone cell, and the other side's cells get full names. When the target
    // stands on the right, the operator flips (<= becomes >=). A constant side, sums on both
    // sides, or a product fail.
    const Case cases[] = {
        {"A1=B1+E2", true, "R->A1", {"R->B1", "R->E2"}, "B1+E2", "="},
        {"B1+E2<=A1", true, "R->A1", {"R->B1", "R->E2"}, "B1+E2", ">="},
        {"A1>=B1-E2", true, "R->A1", {"R->B1", "-R->E2"}, "B1-E2", ">="},
        {"A1=B1", true, "R->A1", {"R->B1"}, "B1", "="},
        {"OTHER->A1<E2", true, "OTHER->A1", {"R->E2"}, "E2", "<"},
        {"A1=0", false, "", {}, "", ""},
        {"A1+A2=B1+E2", false, "", {}, "", ""},
        {"A1=B1*2", false, "", {}, "", ""},
    };
    for (const Case& c : cases) {
        TBalanceRelation rel;
        ASSERT_EQ(DeriveBalanceRelation(r, c.formula, rel), c.ok) << c.formula;
        if (!c.ok) continue;
        EXPECT_EQ(rel.Target, c.target) << c.formula;
        EXPECT_EQ(rel.List, c.list) << c.formula;
        EXPECT_EQ(rel.Source, c.source) << c.formula;
        EXPECT_EQ(rel.Operator, c.op) << c.formula;
    }
    // The relation that a cell's own formula already states is no relation to balance.
    r.FindDataCell("A1")->FormulaExp.Hz = CompileFormulaSilent(r, "", "E2+B1");
    TBalanceRelation rel;
    EXPECT_FALSE(DeriveBalanceRelation(r, "A1=B1+E2", rel));
    // E3 is a different cell set from the formula E2+B1, so this relation still counts.
    EXPECT_TRUE(DeriveBalanceRelation(r, "A1=B1+E3", rel));
}

TEST_F(Tools, SplitPercentages)
{
    std::string num, den;
    double factor = 0;
    EXPECT_TRUE(SplitPercentFormula("A1/B1*100", num, den, factor));
    EXPECT_EQ(num, "A1");
    EXPECT_EQ(den, "B1");
    EXPECT_EQ(factor, 100.0);
    // A "/" inside quotes is skipped, and the factor is 1 without *100.
    EXPECT_TRUE(SplitPercentFormula("(A1+\"/\")/SUM(B1*2,C1)", num, den, factor));
    EXPECT_EQ(num, "(A1+\"/\")");
    EXPECT_EQ(den, "SUM(B1*2,C1)");
    EXPECT_EQ(factor, 1.0);
    EXPECT_TRUE(SplitPercentFormula("A1/B1*10", num, den, factor));
    // A factor other than 100 stays part of the denominator.
    EXPECT_EQ(den, "B1*10");
    EXPECT_TRUE(ui->History().empty());
    api::TSwitchGuard quiet(api::CalcSwitches().FormulaErrorBoxFlag, false);
    EXPECT_FALSE(SplitPercentFormula("A1*100", num, den, factor));
    EXPECT_FALSE(SplitPercentFormula("A1/", num, den, factor));
    // Each refused formula showed one message box.
    ASSERT_EQ(ui->History().size(), 2u);
    EXPECT_EQ(ui->History()[0].caption, "统计指标");
    EXPECT_EQ(ui->History()[0].text,
              "求百分比的指标不符合要求，允许的模式为：\r\nExp1 / Exp2   或则   Exp1 / Exp2 * 100");
}

TEST(FormulaText, PeriodKeysAndStringSets)
{
    EXPECT_EQ(BbqToPeriodKey("200308--", 1, 2), "200303--");
    EXPECT_EQ(BbqToPeriodKey("200312--", 4, 2), "200304--");
    EXPECT_EQ(BbqToPeriodKey("200308--", 2, 2), "200308--");
    EXPECT_EQ(BbqToPeriodKey("200308--", 1, 0), "2003----");
    EXPECT_EQ(BbqToPeriodKey("200308--", 1, 3), "200308--");
    EXPECT_EQ(BbqToPeriodKey("20030815", 5, 7), "20030815");
    EXPECT_EQ(BbqToPeriodKey("200308-", 1, 0), "");
    EXPECT_EQ(BbqToPeriodKey("200308--", 1, 10), "");
    // The comparison ignores case and counts duplicates.
    EXPECT_TRUE(SameStringSet({"a1", "B1"}, {"b1", "A1"}));
    EXPECT_FALSE(SameStringSet({"a1", "B1"}, {"b1", "A2"}));
    EXPECT_FALSE(SameStringSet({"a1"}, {"a1", "a1"}));
}

TEST_F(Tools, ReferencedReportsOfTheTask)
{
    r.RelationshipRps = "OTHER PLAN";
    other.RelationshipRps = " PLAN  STAT ";
    // Names are split on spaces, extra spaces are ignored, and PLAN, named twice, is listed once.
    EXPECT_EQ(ListTaskReferencedReports(task), (std::vector<std::string>{"OTHER", "PLAN", "STAT"}));
}

}  // namespace
}  // namespace qs::formula
