// The tree calculator's functions where they differ from the text evaluator, the operators over typed
// values, and the functions whose result is undefined (null, never the value of an earlier evaluation).
#include "formula/tree/Funcimpl.h"
#include "tests/formula/tree/TreeFixture.h"
#include "tests/support/MessageOf.h"

#include <cmath>

namespace qs::formula::tree {
namespace {

struct TCase {
    const char* formula;
    std::string result;  // "none": the calculator gives no value (the evaluation raised)
};

class TreeFunctions : public TreeTask {
protected:
    void Check(std::initializer_list<TCase> cases)
    {
        for (const TCase& c : cases) EXPECT_EQ(Calc(c.formula), c.result) << c.formula;
    }
};

TEST_F(TreeFunctions, OperatorsOverTypedValues)
{
    Set("A1", "6");
    Set("A2", "0");
    Set("A3", "0.00000001");
    Set("B2", "1.00001");
    Set("B3", "1.00009");
    Set("C1", "abc");
    Check({
        {"A1/A2", "NULL"},  // the text evaluator gives the error marker
        {"A1/A3", "NULL"},
        {"A1/4", "1.5"},
        {"A1+A2*2-1", "5"},
        {"-A1", "-6"},
        {"B2=B3", "T"},  // within 1e-4
        {"B2<B3", "F"},
        {"A1>=6.00005", "T"},
        {"C1=\"abc\"", "T"},
        {"C1<\"abd\"", "T"},
        {"(A1>5)&(A2>5)", "F"},
        {"(A1>5)|(A2>5)", "T"},
        {"C1^\"d\"", "abcd"},
    });
}

// Texts order by the bytes of their GBK form, letter case significant, as in the text evaluator.
TEST_F(TreeFunctions, TextsOrderByTheirGbkBytes)
{
    Set("C1", "中");
    Check({
        {"\"啊\"<\"中\"", "T"},
        {"C1<\"啊\"", "F"},
        {"C1>\"啊\"", "T"},
        {"C1>=\"啊\"", "T"},
        {"C1<=\"啊\"", "F"},
        {"\"报表\"<C1", "T"},
        {"\"丂\"<\"啊\"", "T"},
        {"\"B\"<\"a\"", "T"},
        {"\"abc\"<\"ABC\"", "F"},
        {"C1<\"中文\"", "T"},
    });
}

// ROUND judges halves on the decimal digits as written.
TEST_F(TreeFunctions, RoundTiesOnTheWrittenDigits)
{
    Check({
        {"ROUND(2.675,2)", "2.68"},
        {"ROUND(1.005,2)", "1.01"},
        {"ROUND(1.015,2)", "1.02"},
        {"ROUND(0.285,2)", "0.29"},
        {"ROUND(-1.2345,3)", "-1.235"},
        {"ROUND(1.0049999,2)", "1"},
        {"ROUND(1250,-2)", "1300"},
    });
}

TEST_F(TreeFunctions, NumbersWhereTheTreeDiffers)
{
    Check({
        {"ROUND(2.5,0)", "3"},
        {"ROUND(-2.5,0)", "-3"},
        {"ROUND(1.005,2)", "1.01"},
        {"ROUND(0.00001,0)", "0"},
        {"TRUNC(2.789,2)", "2.78"},
        {"VAR(1,2,3)", lib::FloatToStrGeneral(2.0L / 3)},
        {"STDEV(1,2,3)", lib::FloatToStrGeneral(std::sqrt(2.0L / 3))},
        {"C(5,2)", "10"},
        {"FACT(5)", "120"},
        {"FACT(1)", "1"},
        {"MOD(-7,3)", "-1"},
        {"MOD(7,0)", "none"},
        {"EVEN(3)", "4"},
        {"EVEN(-3)", "-4"},
        {"ODD(0)", "1"},
        {"ODD(2)", "3"},
        {"INT(-2.7)", "-2"},
        {"SIGN(-0.5)", "-1"},
        {"ASIN(1)", "none"},
        {"DEGREES(1)", "none"},
        {"SQRT(-1)", "none"},
        {"LOG(2,8)", "3"},
        {"RMBDX(1234.5)", "壹仟贰佰叁拾肆元伍角整"},
        {"RMBDX(1000)", "壹仟元整"},
        {"RMBDX(0)", "零元整"},
        {"RMBDX(-5)", "零元整"},
        {"VALUE(\"12.5\")", "12.5"},
        {"VALUE(\"x\")", "NULL"},
        {"AVEDEV(1,2,3)", "NULL"},  // undefined here
    });
}

TEST_F(TreeFunctions, TextsWhereTheTreeDiffers)
{
    Check({
        {"FIND(\"b\",\"abc\")", "1"},
        {"FIND(\"x\",\"abc\")", "-1"},
        {"SEARCH(\"ABC\",\"b\")", "2"},  // 1-based, the second text searched in the first
        {"SEARCH(\"ABC\",\"x\")", "0"},
        {"MID(\"abcdef\",1,2)", "bc"},
        {"REPLACE(\"abcdef\",\"XY\",2,3)", "aXYef"},  // 1-based
        {"REPLACE(\"abc\",\"XY\",9,1)", "abcXY"},
        {"LEFT(\"中文字\",3)", "中"},
        {"RIGHT(\"abc\",5)", "abc"},
        {"LEN(\" 中文 \")", "6"},  // not trimmed, bytes
        {"REPT(\"ab\",3)", "ababab"},
        {"REPT(\"ab\",101)", "none"},
        {"FORMAT(\"%5.3O\",8)", "  010"},
        {"FORMAT(\"第%U号\",203)", "第二零三号"},
        {"FORMAT(\"%.2f\",3.14159)", "3.14"},
        {"FORMAT(\"%X\",255)", "FF"},
        {"FORMAT(\"%d\",2.5)", "2"},   // halves to even
        {"FORMAT(\"%d%\",2)", "%d%"},  // a failing format gives itself
        {"IN(\"b\",\"a b c\")", "T"},
        {"IN(\"d\",\"a b c\")", "F"},
        {"IN(\"\",\"a b c\")", "T"},
        {"CODE(\"\")", "32"},
        {"WILDMATCH(\"abc\",\"a*\")", "T"},
        {"WILDMATCH(\"ABC\",\"a*\")", "F"},  // letter case counts here
    });
}

TEST_F(TreeFunctions, DatesWhereTheTreeDiffers)
{
    Check({
        {"WEEKDAY(#2024-06-02#)", "1"},  // Sunday
        {"WEEKDAY(#2024-06-08#)", "7"},
        {"DATE(2001,2,28)", "#2001-02-28#"},
        {"DATE(2001,2,30)", "none"},  // the calendar is checked
        {"STRTODATE(\"2005-03-15\")", "#2005-03-15#"},
        {"STRTODATE(\"2005-02-30\")", "none"},
        {"DATETOSTR(#2005-03-05#)", "2005-03-05"},
        {"DAYS(#2005-01-01#,#2005-01-01#)", "1"},
        {"DAYS(#2005-01-01#,#2005-01-03#)", "3"},
        {"DAYS(#2005-01-03#,#2005-01-01#)", "-3"},
        {"JIDU(#2005-07-15#)", "3"},
        {"JDY(\"12\")", "4"},
        {"DXDATE(#2005-12-25#)", "二零零五年一二月二五日"},
        {"YEAR(#2005-12-25#)", "2005"},
        {"WOFM(#2024-06-02#)", "1"},  // a Sunday belongs to the week of the Monday after it
        {"WOFM(#2024-06-03#)", "1"},
        {"WOFM(#2024-06-10#)", "2"},
        {"WOFM(#1899-12-30#)", "NULL"},  // the zero date
        {"WOFM(#1899-12-31#)", "5"},
    });
}

TEST_F(TreeFunctions, AnUndefinedResultLeavesNoStaleValue)
{
    // The same tree evaluated twice: a value computed first must not survive into a result that the
    // second evaluation leaves undefined.
    Set("A1", "1");
    std::unique_ptr<TNode> root = Parsed("IF(A1>0, 5, AVEDEV(1,2))");
    EXPECT_EQ(Shown(GetExpCalculator().Calc(*Provider(), root.get())), "5");
    Set("A1", "-1");
    EXPECT_EQ(Shown(GetExpCalculator().Calc(*Provider(), root.get())), "NULL");
    for (int id : {51, 53, 61, 99, 80, 127, 134}) {
        TValue value;
        value.SetDataType('N').SetNumber(7);
        Provider()->GetFunction(id)(*Provider(), {}, value);
        EXPECT_TRUE(value.IsNull()) << id;
    }
}

TEST_F(TreeFunctions, FunctionsTheTreeDoesNotCalculateSayWhich)
{
    for (const auto& [id, name] : {std::pair{19, "ASIN"}, {21, "ASINH"}, {22, "DEGREES"}, {23, "RADIANS"}}) {
        TValue value;
        EXPECT_EQ(test::MessageOf([&] { Provider()->GetFunction(id)(*Provider(), {}, value); }),
                  std::string("Not surported function:") + name);
    }
}

TEST_F(TreeFunctions, DecimalRoundingJudgesOnTheFifteenDigitText)
{
    const std::pair<long double, long double> cases[] = {
        {0, 0}, {2.5L, 3}, {-2.5L, -3}, {2.4999L, 2}, {100.49999999999999L, 101}, {2.9999999999999996L, 3},
    };
    for (const auto& [x, rounded] : cases) EXPECT_EQ(DecimalRound(x), rounded) << static_cast<double>(x);
}

}  // namespace
}  // namespace qs::formula::tree
