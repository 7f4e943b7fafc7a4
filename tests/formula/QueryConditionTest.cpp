// Query conditions per field type: the formulas written, and what they let pass when evaluated on the
// report's values, so that a condition that compiles but selects the wrong values is caught too.
#include "formula/QueryCondition.h"

#include "formula/CalcContext.h"
#include "formula/Compiler.h"
#include "formula/Install.h"
#include "platform/base/Error.h"
#include "share/api/report/CalcSwitches.h"
#include "tests/formula/FormulaFixture.h"

#include <gtest/gtest.h>

namespace qs::formula {
namespace {

class QueryConditions : public test::FormulaTask {
protected:
    void SetUp() override
    {
        FormulaTask::SetUp();
        Install(app);
        api::CalcSwitches().SheetModeFlag = true;
    }

    // Whether the condition lets the value of the cell pass; "" when it gives no formula.
    std::string Passes(const std::string& cell, char type, const std::string& condition,
                       const std::string& value)
    {
        const std::string formula = QueryConditionFormula(r, cell, condition, type);
        if (formula.empty()) return "";
        r.FindDataCell(cell)->Value = value;
        return TCalcContext(r).Evaluate(CompileFormulaSilent(r, "", formula));
    }

    struct Case {
        const char* condition;
        const char* value;
        const char* passes;  // "TRUE", "FALSE", or "" for no restriction
    };
    void Check(const std::string& cell, char type, const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.condition) + " on " + c.value);
            EXPECT_EQ(Passes(cell, type, c.condition, c.value), c.passes);
        }
    }
};

TEST_F(QueryConditions, IntervalListsUseEveryInterval)
{
    const struct {
        const char* condition;
        const char* formula;
    } formulas[] = {
        {"[1,5)", "((A1>=1)&(A1<5))"},
        {"[1,5),(9,~)", "((A1>=1)&(A1<5))|((A1>9))"},
        {"(~,0] [10,20] (30,~)", "((A1<=0))|((A1>=10)&(A1<=20))|((A1>30))"},
        {"[1,5),(-~,~)", ""},  // one interval takes every value
    };
    for (const auto& f : formulas)
        EXPECT_EQ(QueryConditionFormula(r, "A1", f.condition, 'N'), f.formula) << f.condition;

    Check("A1", 'N',
          {
              {"[1,5),(9,~)", "0", "FALSE"},
              {"[1,5),(9,~)", "1", "TRUE"},
              {"[1,5),(9,~)", "5", "FALSE"},
              {"[1,5),(9,~)", "9", "FALSE"},
              {"[1,5),(9,~)", "9.5", "TRUE"},
              {"(~,0] [10,20] (30,~)", "-1", "TRUE"},
              {"(~,0] [10,20] (30,~)", "15", "TRUE"},
              {"(~,0] [10,20] (30,~)", "25", "FALSE"},
              {"(~,0] [10,20] (30,~)", "31", "TRUE"},
              {">=100", "100", "TRUE"},
              {"<>100", "100", "FALSE"},
              {"=100", "99", "FALSE"},
              {"NULL", "", "TRUE"},
              {"NULL", "3", "FALSE"},
          });
    Check("B1", 'I',
          {
              {"[1,3]", "3", "TRUE"},
              {"[1,3],[7,8]", "7", "TRUE"},
              {"[1,3],[7,8]", "5", "FALSE"},
              {"1.5", "1", ""},
          });
}

TEST_F(QueryConditions, TextsLogicalsAndDates)
{
    Check("C1", 'C',
          {
              {"abc", "xabcx", "TRUE"},
              {"abc", "ab", "FALSE"},
              {"a*c", "abbc", "TRUE"},
              {"a?c", "abbc", "FALSE"},
              {"\"abc\"", "abc", "TRUE"},
              {"\"abc\"", "xabcx", "FALSE"},
              {">abc", "abd", "TRUE"},
          });
    Check("E1", 'L',
          {
              {"t", "T", "TRUE"},
              {"F", "T", "FALSE"},
              {"x", "T", ""},
          });
    Check("D1", 'D',
          {
              {"20050101", "20050101", "TRUE"},
              {">=20050101", "20041231", "FALSE"},
              {">=20050101", "20050102", "TRUE"},
              {"<20050301", "20050228", "TRUE"},
              // Only whole dates of the calendar: no padding to a day 0, no 30th of February, no dashes.
              {">=200501", "20050102", ""},
              {"20050230", "20050101", ""},
              {"2005-01-01", "20050101", ""},
              {"2005010x", "20050101", ""},
              {">=", "20050101", ""},
          });
}

// The model refuses a bad date with its message for an invalid condition and keeps the condition it had.
TEST_F(QueryConditions, ABadDateIsRefused)
{
    api::TDataCell& d1 = *r.FindDataCell("D1");
    d1.SetQueryText(">=20050101");
    try {
        d1.SetQueryText(">=200513");
        FAIL() << "a date that is no date must be refused";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "查询条件不合法！");
    }
    EXPECT_EQ(d1.QueryText, ">=20050101");
    EXPECT_EQ(d1.QueryCompiled, "R->D1>=strtodate(\"2005-01-01\")");
}

}  // namespace
}  // namespace qs::formula
