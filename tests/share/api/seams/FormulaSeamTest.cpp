/*
 * Tests the free formula functions with no formula seam installed and with a test compiler in its
 * place. With no seam, compiling, evaluating a formula text and evaluating through the report all
 * give empty strings. With the compiler installed, the silent compile turns the error-box switch
 * off only for the length of the call, and sets it back even when the compiler throws. Logical
 * results of formula texts come back as "T" or "F". Finding previous-period references and
 * brackets works on the text alone.
 */
#include "share/api/seams/FormulaSeam.h"

#include <gtest/gtest.h>

#include "platform/base/App.h"
#include "platform/base/Seam.h"
#include "share/api/report/CalcRpf.h"
#include "share/api/report/CalcSwitches.h"

namespace qs::api {
namespace {

TEST(FormulaSeam, WithoutAFormulaLanguageNothingCompilesOrHolds)
{
    App app;
    // The report is made with a null task, so the results checked below depend only on whether a
    // seam is installed.
    TcalcRpf report(nullptr);
    EXPECT_EQ(CompileFormula(report, "A1", "A1+1"), "");
    EXPECT_EQ(EvalFormulaText(report, "1=1"), "");
    EXPECT_EQ(report.EvaluateExpression("L\x01TRUE"), "");
}

TEST(FormulaSeam, SilentCompileSwitchesTheErrorBoxOffOnlyForTheCall)
{
    App app;
    bool boxDuringCall = true;
    // The compiler saves the error-box switch as it reads during the call, so the test can see its
    // value inside the call as well as after it.
    class Compiler : public TAbsentFormulaSeam {
    public:
        explicit Compiler(bool& box) : m_box(box) {}
        std::string CompileFormula(TReport&, const std::string&, const std::string& formula) override
        {
            m_box = CalcSwitches().FormulaErrorBoxFlag;
            // Throwing here checks that the silent compile sets the switch back when the compiler
            // fails.
            if (formula == "bad") throw std::runtime_error("compiler failed");
            return "N\x01" + formula;
        }
        std::string EvalCompiledText(TReport&, const std::string& compiled) override
        {
            return compiled ==
                           "N\x01"
                           "1=1"
                       ? std::string("TRUE")
                       : std::string("FALSE");
        }
        // Strips the first two characters, so "N\x01" followed by "42" evaluates to "42".
        std::string Evaluate(TReport&, const std::string& compiled) override { return compiled.substr(2); }

    private:
        bool& m_box;
    };
    InstallSeam<IFormulaSeam>(app, std::make_unique<Compiler>(boxDuringCall));
    TcalcRpf report(nullptr);

    EXPECT_EQ(CompileFormulaSilent(report, "", "A1"),
              "N\x01"
              "A1");
    EXPECT_FALSE(boxDuringCall);
    EXPECT_TRUE(CalcSwitches().FormulaErrorBoxFlag);
    // After the throw the switch is true again, just as after the successful call above.
    EXPECT_THROW(CompileFormulaSilent(report, "", "bad"), std::runtime_error);
    EXPECT_TRUE(CalcSwitches().FormulaErrorBoxFlag);

    // Logical results of formula texts read "T"/"F"; the report evaluates through the language.
    EXPECT_EQ(EvalFormulaText(report, "1=1"), "T");
    EXPECT_EQ(EvalFormulaText(report, "1=2"), "F");
    EXPECT_EQ(report.EvaluateExpression("N\x01"
                                        "42"),
              "42");
}

TEST(FormulaSeam, PrevPeriodRefsAndBrackets)
{
    // Pieces are separated by "\x01"; the three "@-n" pieces come back in the order they appear,
    // and the "@x" piece in the next check does not.
    const std::string compiled = std::string("N\x01") + "@-1A1" + "\x01+\x01" + "@-2B2" + "\x01" + "@-3C3";
    EXPECT_EQ(ExtractPrevPeriodRefs(compiled), (std::vector<std::string>{"@-1A1", "@-2B2", "@-3C3"}));
    EXPECT_TRUE(ExtractPrevPeriodRefs("N\x01"
                                      "A1\x01@x")
                    .empty());

    struct Case {
        const char* formula;
        bool bracket;
    } cases[] = {{"sum([A1:A3])", true}, {"A1=\"[x]\"", false}, {"A1=\"a\"+[B1]", true}, {"", false}};
    for (const Case& c : cases) EXPECT_EQ(HasBracketOutsideQuotes(c.formula), c.bracket) << c.formula;
}

}  // namespace
}  // namespace qs::api
