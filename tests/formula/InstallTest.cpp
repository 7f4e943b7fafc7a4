/*
 * Checks what Install adds to the application. Afterwards the formula and audit seams are in
 * place, and the api-level compile, cell-list, display-condition and query-condition calls work
 * through them. Query conditions are turned into formulas per field type, and bad ones are
 * refused.
 */
#include "formula/Install.h"

#include "formula/QueryCondition.h"
#include "platform/base/Seam.h"
#include "share/api/seams/AuditSeam.h"
#include "share/api/seams/FormulaSeam.h"
#include "tests/formula/FormulaFixture.h"

#include <gtest/gtest.h>

namespace qs::formula {
namespace {

class Installed : public test::FormulaTask {
protected:
    void SetUp() override
    {
        // The fixture's setup runs first, so the scripted UI and reports exist before Install.
        FormulaTask::SetUp();
        Install(app);
    }
};

TEST_F(Installed, TheModelCompilesThroughTheSeam)
{
    ASSERT_TRUE(SeamInstalled<api::IFormulaSeam>());
    EXPECT_TRUE(SeamInstalled<api::IAuditSeam>());  // until an audit subsystem installs its own
    EXPECT_EQ(test::Visible(api::CompileFormula(r, "", "A1+1")), "N|A1|1|+");
    // A silent compile of a broken formula gives an empty text and shows nothing.
    EXPECT_EQ(api::CompileFormulaSilent(r, "A1", "A1+"), "");
    EXPECT_TRUE(ui->History().empty());
    EXPECT_EQ(api::GetFormulaCellList(r, "A1+B1*a1"), ",A1,B1,a1");
    r.dispcondition = "E1 & (A1>0)";
    // CompileCells compiles dispcondition into DispConditionHz, whose type letter is L.
    r.CompileCells();
    EXPECT_EQ(test::Visible(r.DispConditionHz), "L|E1|A1|0|>|&");
}

TEST_F(Installed, QueryConditionsAreAcceptedAndInvalidOnesRefused)
{
    api::TDataCell& a1 = *r.FindDataCell("A1");
    a1.SetQueryText(">=100");
    EXPECT_EQ(a1.QueryCompiled, "R->A1>=100");
    // A condition that doesn't compile throws and keeps the previous text.
    EXPECT_THROW(a1.SetQueryText("abc"), Exception);
    EXPECT_EQ(a1.QueryText, ">=100");
}

TEST_F(Installed, QueryConditionFormulasByType)
{
    struct Case {
        const char* field;
        char type;
        const char* condition;
        const char* formula;
    };
    // NULL becomes blank(), and a bare number becomes equality. Intervals become joined bounds,
    // with "~" dropping a bound, and fully open or invalid input gives an empty text. Integers
    // refuse 1.5. Unquoted text without "*" gets wrapped in wildcards. Dates need all eight
    // digits.
    const Case cases[] = {
        {"A1", 'N', "NULL", "blank(A1)"},
        {"A1", 'N', "100", "A1 = 100"},
        {"A1", 'N', "=100", "A1 = 100"},
        {"A1", 'N', ">=100", "A1>=100"},
        {"A1", 'N', "[1,5)", "((A1>=1)&(A1<5))"},
        {"A1", 'N', "(~, 5]", "((A1<=5))"},
        {"A1", 'N', "(1,~)", "((A1>1))"},
        {"A1", 'N', "(-~,~)", ""},
        {"A1", 'N', "abc", ""},
        {"A1", 'N', "", ""},
        {"B1", 'I', "1.5", ""},
        {"B1", 'I', "2", "B1 = 2"},
        {"C1", 'C', "abc", "WildMatch(C1,\"*abc*\")"},
        {"C1", 'C', "a*c", "WildMatch(C1,\"a*c\")"},
        {"C1", 'C', "\"abc\"", "C1=\"abc\""},
        {"C1", 'C', ">abc", "C1>\"abc\""},
        {"C1", 'C', "T1=x", "C1=\"T1=x\""},
        {"D1", 'D', "20050101", "D1=strtodate(\"2005-01-01\")"},
        {"D1", 'D', ">=200501", ""},
        {"D1", 'D', ">=20050101", "D1>=strtodate(\"2005-01-01\")"},
        {"E1", 'L', "t", "E1=TRUE"},
        {"E1", 'L', "x", ""},
        {"F1", 'M', "x", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QueryConditionFormula(r, c.field, c.condition, c.type), c.formula) << c.condition;
    EXPECT_TRUE(ui->History().empty());
}

}  // namespace
}  // namespace qs::formula
