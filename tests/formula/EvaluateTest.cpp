// The text evaluator: the operators over every kind of operand, compiled texts read in postfix order with
// the IF rule and the final conversion, and the pre-split items against the text form.
#include "formula/CalcContext.h"

#include "formula/Compiler.h"
#include "formula/FuncTable.h"
#include "lib/NumFormat.h"
#include "lib/NumberText.h"
#include "platform/base/Error.h"
#include "share/api/report/CalcSwitches.h"
#include "tests/formula/FormulaFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <map>

namespace qs::formula {
namespace {

constexpr char kErr[] = "\x03";

// Cells: A1 = 5.00 (a number), E1 empty, T1 = "abc" (a text); every other name is no cell.
class Cells : public IOperandResolver {
public:
    std::string CellOperand(const std::string& ref) override
    {
        static const std::map<std::string, std::string> cells{{"A1", "5.00"}, {"E1", ""}, {"T1", "\"abc\""}};
        const auto it = cells.find(ref);
        if (it == cells.end()) throw Exception("no cell " + ref);
        return it->second;
    }
    std::string EarlierPeriodValue(const std::string& ref, bool) override { throw Exception("no " + ref); }
};

// What an operator gives; "raise" where the operand resolution raises (the evaluator then fails the
// formula).
std::string Apply(const std::string& op, const std::string& l, const std::string& r)
{
    Cells cells;
    try {
        if (op == "~" || op == "!") return ApplyUnary(cells, op[0], r);
        const char code = op == "<=" ? 'L' : op == ">=" ? 'G' : op == "<>" ? 'N' : op[0];
        return ApplyBinary(cells, code, l, r);
    } catch (const Exception&) {
        return "raise";
    }
}

TEST(EvaluateTest, OperatorsOverEveryKindOfOperand)
{
    struct Case {
        const char *op, *l, *r, *result;
    };
    const Case cases[] = {
        // Arithmetic: 8 decimals; empty and NULL count 0, except that NULL makes * and / give NULL.
        {"+", "3", "-2", "1.00000000"},
        {"+", "NULL", "5", "5.00000000"},
        {"+", "", "A1", "5.00000000"},
        {"+", "E1", "3", "3.00000000"},
        {"+", "T1", "1", kErr},
        {"+", "\"ab\"", "1", "raise"},
        {"+", "TRUE", "1", "raise"},
        {"+", "#2024-01-31#", "1", "raise"},
        {"+", "1e308", "1e308", kErr},
        {"-", "A1", "3", "2.00000000"},
        {"-", "0.1", "0.3", "-0.20000000"},
        {"*", "NULL", "5", "NULL"},
        {"*", "", "5", "0.00000000"},
        {"*", "A1", "-2", "-10.00000000"},
        {"*", "T1", "1", kErr},
        {"/", "1", "0", kErr},
        {"/", "0", "0", "0.00000000"},
        {"/", "1", "E1", "NULL"},
        {"/", "1", "", "NULL"},
        {"/", "NULL", "5", "NULL"},
        {"/", "A1", "2", "2.50000000"},
        {"/", "2", "3", "0.66666667"},
        {"/", "1", "T1", kErr},
        {"/", "1", "0.0000001", "10000000.00000000"},
        {"~", "", "3", "-3.00000000"},
        {"~", "", "E1", "0.00000000"},
        {"~", "", "T1", kErr},
        // Concatenation of plain values.
        {"^", "\"ab\"", "A1", "\"ab5.00\""},
        {"^", "3", "NULL", "\"3\""},
        {"^", "T1", "E1", "\"abc\""},
        {"^", "#2024-01-31#", "\"x\"", "\"#2024-01-31#x\""},
        // Logic: any value other than TRUE/FALSE is true, no value false; the right side is not read
        // when the left decides.
        {"&", "TRUE", "E1", "FALSE"},
        {"&", "TRUE", "T1", "TRUE"},
        {"&", "NULL", "TRUE", "FALSE"},
        {"&", "FALSE", "Z9", "FALSE"},
        {"&", "TRUE", "Z9", "raise"},
        {"|", "FALSE", "T1", "TRUE"},
        {"|", "NULL", "E1", "FALSE"},
        {"|", "TRUE", "Z9", "TRUE"},
        {"!", "", "E1", "TRUE"},
        {"!", "", "TRUE", "FALSE"},
        {"!", "", "NULL", "TRUE"},
        {"!", "", "T1", "FALSE"},
        // Equality: case matters, tolerance 0.00001, an empty value equals 0, "" and NULL.
        {"=", "\"abc\"", "\"ABC\"", "FALSE"},
        {"=", "1", "1.000001", "TRUE"},
        {"=", "1", "1.0001", "FALSE"},
        {"=", "E1", "0", "TRUE"},
        {"=", "E1", "\"\"", "TRUE"},
        {"=", "E1", "NULL", "TRUE"},
        {"=", "A1", "5", "TRUE"},
        {"=", "T1", "\"abc\"", "TRUE"},
        {"=", "NULL", "\"\"", "TRUE"},
        {"=", "3", "\"3\"", "FALSE"},
        {"=", "#2024-01-31#", "#2024-01-31#", "TRUE"},
        {"=", "Z9", "1", "raise"},
        {"<>", "\"abc\"", "\"ABC\"", "TRUE"},
        {"<>", "E1", "NULL", "FALSE"},
        // Order: numbers by value with tolerance 0.000001 for "<", exactly for ">"; texts by bytes.
        {"<", "1", "1.0000001", "FALSE"},
        {">", "1.0000001", "1", "TRUE"},
        {"<", "10", "9", "FALSE"},
        {"<", "A1", "10", "TRUE"},
        {"<", "E1", "5", "TRUE"},
        {"<", "E1", "\"a\"", "TRUE"},
        {"<", "E1", "-3", "FALSE"},
        {"<", "-1", "E1", "TRUE"},
        {"<", "5", "E1", "FALSE"},
        {"<", "NULL", "5", "TRUE"},
        {"<", "NULL", "\"a\"", "TRUE"},
        {"<", "\"abc\"", "\"abd\"", "TRUE"},
        {"<", "E1", "NULL", "FALSE"},
        {">", "E1", "-3", "TRUE"},
        {">", "5", "E1", "TRUE"},
        {">", "\"b\"", "\"a\"", "TRUE"},
        {">=", "1", "1.0000001", "TRUE"},
        {">=", "E1", "5", "FALSE"},
        {"<=", "1.0000001", "1", "FALSE"},
        {"<=", "1", "1", "TRUE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.l) + " " + c.op + " " + c.r);
        EXPECT_EQ(Apply(c.op, c.l, c.r), c.result);
    }
}

// Texts order by the bytes of their GBK form with letter case significant, as the stored files do: in
// UTF-8 中 (E4B8AD) would come before 啊 (E5958A), in GBK 啊 (B0A1) comes before 中 (D6D0).
TEST(EvaluateTest, TextsOrderByTheirGbkBytes)
{
    struct Case {
        const char *l, *op, *r, *result;
    };
    const Case cases[] = {
        {"啊", "<", "中", "TRUE"},   {"中", "<", "啊", "FALSE"},  {"中", ">", "啊", "TRUE"},
        {"啊", ">", "中", "FALSE"},  {"啊", "<=", "中", "TRUE"},  {"中", "<=", "啊", "FALSE"},
        {"中", ">=", "啊", "TRUE"},  {"啊", ">=", "中", "FALSE"}, {"报表", "<", "中文", "TRUE"},
        {"丂", "<", "啊", "TRUE"},   {"z", "<", "丂", "TRUE"},    {"a中", "<", "a啊", "FALSE"},
        {"中", "<", "中文", "TRUE"}, {"B", "<", "a", "TRUE"},     {"abc", "<", "ABC", "FALSE"},
        {"ABC", "<", "abc", "TRUE"}, {"中", "<>", "啊", "TRUE"},  {"中", "=", "中", "TRUE"},
        {"€", "<", "丂", "TRUE"},  // the single byte 0x80 before the pair 8140
    };
    for (const Case& c : cases) {
        const std::string l = std::string("\"") + c.l + "\"";
        const std::string r = std::string("\"") + c.r + "\"";
        SCOPED_TRACE(l + " " + c.op + " " + r);
        EXPECT_EQ(Apply(c.op, l, r), c.result);
    }
}

// Results are written from their count of 10^-8 where that count is certain: the texts must be those
// of the library's rounding of the 15 significant digits, also next to halves and at the range's edges.
TEST(EvaluateTest, NumberTextsAreTheLibrarysRounding)
{
    std::vector<double> values = {0,           1,      -1,         0.5,          2.675,           1.005,
                                  -0.5e-8,     0.5e-8, 0.49999e-8, 12345.678905, 999999.99999999, 1e6,
                                  -999999.995, 1e-9,   -1e-12,     1.0 / 3,      2.0 / 3};
    std::uint64_t seed = 12345;
    auto next = [&] {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(seed >> 11) / static_cast<double>(1ULL << 53);
    };
    for (int i = 0; i < 20000; ++i) {
        const double scale = std::pow(10.0, static_cast<int>(next() * 14) - 7);
        const double x = (next() - 0.5) * scale;
        values.push_back(x);
        // Next to a half of the last decimal, where the two roundings could part.
        values.push_back(std::floor(x * 1e8) / 1e8 + 0.5e-8);
        values.push_back(std::round(x * 100) / 100 * (next() * 3));
    }
    for (double x : values) {
        SCOPED_TRACE(x);
        ASSERT_EQ(F8(x), lib::FormatNumberPlain(8, x));
        double back = 0;
        ASSERT_TRUE(ReadNumber(F8(x), back));
        long double reference = 0;
        ASSERT_TRUE(lib::TryStrToFloat(F8(x), reference));
        ASSERT_EQ(back, static_cast<double>(reference));
        // The count kept on the stack is read as the text would be.
        Cells cells;
        ASSERT_EQ(ApplyBinary(cells, '+', "0", F8(x)), F8(back));
    }
}

// A compiled text of type letter and items.
std::string Compiled(char type, std::initializer_list<std::string> items)
{
    std::string text(1, type);
    for (const std::string& item : items) text += kItemSeparator + item;
    return text;
}

class EvaluateReport : public test::FormulaTask {
protected:
    void SetUp() override
    {
        FormulaTask::SetUp();
        api::CalcSwitches().SheetModeFlag = true;
        Set("A1", "5");
        r.FindDataCell("A1")->Decimals = 2;
        Set("T1", "abc");
    }
    void Set(const std::string& cell, const std::string& value) { r.FindDataCell(cell)->Value = value; }

    // Both forms of a compiled text: read as text, and split into items first.
    std::string Text(const std::string& compiled) { return TCalcContext(r).Evaluate(compiled); }
    std::string Items(const std::string& compiled)
    {
        lib::TExpItemList items;
        BuildExpItemList(r, compiled, items);
        return TCalcContext(r).EvaluateItems(items, compiled.empty() ? ' ' : compiled[0]);
    }
};

TEST_F(EvaluateReport, CompiledTextsAndTheirItems)
{
    struct Case {
        std::string compiled, text, items;
    };
    const Case cases[] = {
        {"", kErr, "NULL"},
        {"N", "0", ""},
        {Compiled('N', {"A1", "1", "+"}), "6.00000000", "6.00000000"},
        {Compiled('N', {"1", "0", "/"}), kErr, kErr},
        {Compiled('*', {"0", "0", "/"}), "0.00000000", "0.00000000"},
        // Dividing by an empty cell gives NULL; as a number result that is 0 in the text form, empty in
        // the items.
        {Compiled('*', {"1", "E1", "/"}), "NULL", "NULL"},
        {Compiled('N', {"1", "E1", "/"}), "0", ""},
        {Compiled('*', {"NULL", "5", "*"}), "NULL", "NULL"},
        {Compiled('*', {"NULL", "5", "+"}), "5.00000000", "5.00000000"},
        {Compiled('N', {"A1", "-2", "*"}), "-10.00000000", "-10.00000000"},
        {Compiled('N', {"A1", "~"}), "-5.00000000", "-5.00000000"},
        {Compiled('L', {"A1", "4", ">"}), "TRUE", "TRUE"},
        {Compiled('L', {"A1", "5", ">="}), "TRUE", "TRUE"},
        {Compiled('L', {"A1", "5", "<="}), "TRUE", "TRUE"},
        {Compiled('L', {"A1", "5", "<>"}), "FALSE", "FALSE"},
        {Compiled('C', {"T1", "\"!\"", "^"}), "\"abc!\"", "\"abc!\""},
        // A failure inside an IF call gives NULL and the IF goes on (NULL > 0 is false).
        {Compiled('N', {"(", "1", "0", "/", "0", ">", "1", "2", "15", ")"}), "2", "2"},
        {Compiled('N', {"1", "0", "/", "1", "+"}), kErr, kErr},
        // Pushing the error marker fails the formula, IF or not.
        {Compiled('N', {"(", "T1", "~", "1", "2", "15", ")"}), kErr, kErr},
        // A reference to a cell that does not exist fails the formula; an unbound item reads no value.
        {Compiled('N', {"Z99", "1", "+"}), kErr, "1.00000000"},
        // Final conversion by the type letter.
        {Compiled('C', {"5"}), "\"\"", "\"\""},
        {Compiled('C', {"A1"}), "\"5.00\"", "\"5.00\""},
        {Compiled('M', {"\"x\""}), "\"x\"", "NULL"},
        {Compiled('D', {"#2024-01-31#"}), "#2024-01-31#", "#2024-01-31#"},
        {Compiled('D', {"\"2024-01-31\""}), "#2024-01-31#", "#2024-01-31#"},
        {Compiled('L', {"E1"}), "", ""},
        {Compiled('I', {"E1"}), "0", ""},
        {Compiled('G', {"5"}), "NULL", "NULL"},
        {Compiled('*', {"A1"}), "A1", "5.00"},
        // An id without an implementation in this evaluator gives NULL.
        {Compiled('*', {"(", "1", "17", ")"}), "NULL", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(test::Visible(c.compiled));
        EXPECT_EQ(Text(c.compiled), c.text);
        EXPECT_EQ(Items(c.compiled), c.items);
    }
}

// What the function table says of a function is what a formula on the sheet gets: a value, or NULL.
TEST_F(EvaluateReport, FunctionsMarkedAsNotComputedGiveNull)
{
    const char* formulas[] = {"COS(0)",  "SINH(1)", "FACT(3)",        "DEGREES(1)",   "SVAL()",  "SIN(0)",
                              "ABS(-2)", "SQRT(4)", "LEFT(\"ab\",1)", "ROUND(2.5,0)", "INT(2.5)"};
    for (const char* formula : formulas) {
        const std::string text(formula);
        const TFuncLookup function = FindFunction(text.substr(0, text.find('(')));
        ASSERT_GE(function.Id, 0) << formula;
        // The items keep NULL apart from a computed 0 (the text form reads NULL as 0 for a number).
        const std::string value = Items(CompileFormulaSilent(r, "", formula));
        const bool computed = !value.empty() && value != "NULL" && value != "\"\"";
        EXPECT_EQ(computed, IsComputedInCells(function.Id)) << formula << " = " << value;
    }
}

// The IF rule finds the end of an IF call by its text "15", separator, ")": a failure anywhere before
// it becomes NULL, also outside the call, and the end of HIS (id 115) looks the same. The items find an
// IF by an item "15" right before ")" anywhere in the formula.
TEST_F(EvaluateReport, TheIfRuleGoesByTheTextOfTheCall)
{
    const std::string before = Compiled('N', {"1", "0", "/", "(", "TRUE", "1", "2", "15", ")", "+"});
    EXPECT_EQ(Text(before), "1.00000000");
    EXPECT_EQ(Items(before), "1.00000000");
    const std::string after = Compiled('N', {"(", "TRUE", "1", "2", "15", ")", "1", "0", "/", "+"});
    EXPECT_EQ(Text(after), kErr);
    EXPECT_EQ(Items(after), "1.00000000");
    const std::string his = Compiled('N', {"1", "0", "/", "(", "A1", "115", ")", "+"});
    EXPECT_EQ(Text(his), "0.00000000");
    EXPECT_EQ(Items(his), kErr);
}

TEST_F(EvaluateReport, ItemsBindCellsAndSplitOperators)
{
    lib::TExpItemList items;
    const std::string compiled =
        Compiled('L', {"A1", "@-1A1", "<=", "B1:B3", "<>", "R->A1", ">=", "-1.5", "-"});
    BuildExpItemList(r, compiled, items);
    ASSERT_EQ(items.size(), 9u);
    EXPECT_EQ(items[0].kind, 5);
    EXPECT_EQ(items[0].cell, r.FindDataCell("A1"));
    EXPECT_EQ(items[1].kind, 7);
    EXPECT_EQ(items[1].periodCount, 1);
    EXPECT_EQ(items[1].namePos, 3);
    EXPECT_EQ(items[1].cell, r.FindDataCell("A1"));
    EXPECT_EQ(items[2].text, "L");
    EXPECT_EQ(items[3].kind, 6);
    EXPECT_EQ(items[4].text, "N");
    EXPECT_EQ(items[5].cell, r.FindDataCell("A1"));
    EXPECT_EQ(items[6].text, "G");
    EXPECT_EQ(items[7].kind, 4);
    EXPECT_EQ(items[8].kind, 1);
    // The compiler's text evaluates through items as it does as text.
    const std::string sum = CompileFormula(r, "", "IF(A1>4, A1*2, 0)+1");
    EXPECT_EQ(Text(sum), "11.00000000");
    EXPECT_EQ(Items(sum), "11.00000000");
}

TEST_F(EvaluateReport, TheCurrentCellEndsWithTheOutermostEvaluation)
{
    api::CalcSwitches().CurrentCell = r.FindDataCell("A1");
    TCalcContext context(r);
    EXPECT_EQ(context.CurrentCell(), r.FindDataCell("A1"));
    context.Evaluate(Compiled('N', {"1"}));
    EXPECT_EQ(context.CurrentCell(), nullptr);
}

}  // namespace
}  // namespace qs::formula
