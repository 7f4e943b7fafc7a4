/*
 * Checks the formula compiler against the fixture's reports. Each case compiles a formula and
 * compares one string: either the compiled text with its separators made visible, or the messages
 * the UI recorded for that compilation. Run reads the UI history from the size it had before the
 * call, so messages from earlier cases never reach later ones. Further tests cover checks that
 * depend on the report kind, reports without a task, message captions, silent compilation, raw and
 * checked tokenization, clause extraction, period prefixes of clause names, calculated indicators
 * and normalization of cell references.
 */
#include "formula/Compiler.h"

#include "formula/FuncTable.h"
#include "share/api/report/CalcSwitches.h"
#include "tests/formula/FormulaFixture.h"

#include <gtest/gtest.h>

namespace qs::formula {
namespace {

using test::Visible;

class Compiler : public test::FormulaTask {
protected:
    // Compiles with messages on and gives the compiled text (separators visible) or the messages shown,
    // each without the caption line.
    std::string Run(api::TReport& report, const std::string& formula, const std::string& caption = "")
    {
        // The history keeps every earlier case's messages, so only entries past this size belong
        // to this compilation.
        const std::size_t before = ui->History().size();
        const std::string compiled = CompileFormula(report, caption, formula);
        std::string shown;
        for (std::size_t i = before; i < ui->History().size(); ++i) {
            const std::string& text = ui->History()[i].text;
            // Each message loses everything up to its first newline, which is the caption line.
            // Without a newline, find gives npos, and npos + 1 wraps to 0, so the whole text is
            // kept. Several messages are joined with " / ".
            shown += (shown.empty() ? "" : " / ") + text.substr(text.find('\n') + 1);
        }
        // A successful compilation must show no message; a message here fails the test and names
        // the formula.
        if (!compiled.empty()) {
            EXPECT_EQ(shown, "") << formula;
            return Visible(compiled);
        }
        // An empty result with no message, as for an empty or blank formula, becomes "<invalid>".
        // Otherwise the messages are marked with "! " so they can never equal a compiled text.
        return shown.empty() ? "<invalid>" : "! " + shown;
    }
};

struct CompileCase {
    const char* formula;
    const char* expected;  // compiled text with "|" for the separator, or "! " and the message(s)
};

TEST_F(Compiler, CompiledTextAndMessagesInTheCurrentReport)
{
    // A compiled text is a type letter followed by the items in postfix order. For example,
    // "a01+1" gives N|A1|1|+: the cell is written as A1, then the operands, then the operator. A
    // unary minus becomes "~". A call is wrapped in "(" and ")", with the function's number placed
    // just before ")".
    const CompileCase cases[] = {
        {"", "<invalid>"},
        {"   ", "<invalid>"},
        {"A1", "N|A1"},
        {"a01", "N|a01"},
        {"a01+1", "N|A1|1|+"},
        {"-A1", "N|A1|~"},
        {"A1--1", "N|A1|1|~|-"},
        {"--1", "! 公式非法：~的操作数个数或类型不对！"},
        {"3/2", "N|3|2|/"},
        {"3*2", "I|3|2|*"},
        {"3+2.0", "N|3|2.0|+"},
        {"B1*2", "I|B1|2|*"},
        {"-B1", "I|B1|~"},
        {"ROUND(A1,0)", "I|(|A1|0|35|)"},
        {"ROUND(A1,2)", "N|(|A1|2|35|)"},
        {"trunc(A1, 0)", "I|(|A1|0|36|)"},
        {"#2001-2-3#", "D|#2001-02-03#"},
        {"D1>#2001-2-3#", "L|D1|#2001-02-03#|>"},
        {"SUM(A1:A2)", "N|(|A1:A2|0|)"},
        {"sum(a01:a02)", "N|(|A1:A2|0|)"},
        {"a01:a02", "N|A01:A02"},
        {"A1:A2+1", "N|A1:A2|1|+"},
        {"SUM(A1:A3, OTHER->b02) + @-1a3 * 2", "N|(|A1:A3|OTHER->B2|0|)|@-1A3|2|*|+"},
        {"OTHER -> B2 + 1", "N|OTHER->B2|1|+"},
        {"SUM(OTHER->A1:OTHER->B2)", "N|(|OTHER->A1:OTHER->B2|0|)"},
        {"@-12OTHER->A1", "N|@-12OTHER->A1"},
        {"ABS(A1:A2)", "! 函数中非法的表元数组！"},
        {"A1:T1", "! 公式非法：表元数组A1:T1内的表元数据类型不一致！"},
        {"1+A1:A2", "! 操作数的项目类型非法！"},
        {"IF(A1>0,1,T1)", "! 公式非法：IF函数中两个侯选参数的类型不一致！"},
        {"IF(A1>0,1,2.5)", "N|(|A1|0|>|1|2.5|15|)"},
        {"IF(A1>0,NULL,2)", "I|(|A1|0|>|NULL|2|15|)"},
        {"IF(A1>0,T1,NULL)", "C|(|A1|0|>|T1|NULL|15|)"},
        {"TC(T1)", "N|(|T1|\"\"|\"\"|108|)"},
        {"TC(T1^C1,T1)", "N|(|T1|C1|^|T1|\"\"|108|)"},
        {"TXT(\"a\")", "E|(|\"a\"|\"\"|123|)"},
        {"(1,2)", "! 公式非法：(的操作数个数或类型不对！"},
        {"TODAY()", "D|(|13|)"},
        {"TODAY(1)", "! 公式非法！"},
        {"W(\"a\")", "! 公式非法：W的参数个数或参数类型不匹配！"},
        {"W(\"a\",1)", "! 公式非法：W的参数个数或参数类型不匹配！"},
        {"LEFT(C1,2)", "C|(|C1|2|8|)"},
        {"left(C1,2.5)", "! 公式非法：LEFT的参数个数或参数类型不匹配！"},
        {"C(2,1)", "I|(|2|1|24|)"},
        {"AVEIF(1,2,3,\"x\")", "N|(|1|2|3|\"x\"|47|)"},
        {"SUM()", "! 公式非法：SUM的参数个数或参数类型不匹配！"},
        {"STRCAT(C1,T1,\"x\")", "C|(|C1|T1|\"x\"|66|)"},
        {"C1^T1", "C|C1|T1|^"},
        {"C1+1", "! 公式非法：+的操作数个数或类型不对！"},
        {"A1=T1", "! 公式非法：=的操作数个数或类型不对！"},
        {"!E1 & (A1<>B1) | TRUE", "L|E1|!|A1|B1|<>|&|TRUE||"},
        {"!E1 & A1<>B1", "! 公式非法：&的操作数个数或类型不对！"},
        {"HV1*2", "N|HV1|2|*"},
        {"F1", "M|F1"},
        {"null", "*|NULL"},
        {"true", "L|TRUE"},
        {"\"Ab\"", "C|\"Ab\""},
        {"1.2.3", "! 公式中出现非法的内容：1.2.3"},
        {"PLAN", "! 公式中出现非法的内容：PLAN"},
        {"G1+1", "! 公式中出现非法的内容：G1"},
        {"SUM(1", "! 公式非法：SUM的操作数个数或类型不对！"},
        {"1)", "! 公式非法：括弧\"()\"错误！"},
        {"()", "! 公式非法：()错误！"},
        {"SUM 1", "! 公式非法：函数SUM定义有误！"},
        {",1", "! 公式非法：\",\"的位置不对！"},
        {"XXB->A1",
         "! 任务内的变长表、统计分析表表元不能参与其他报表的公式运算！ / 公式中出现非法的内容：XXB->A1"},
        {"#99-1-1#", "! 公式中日期常量的年份请用四位表示！"},
        {"#2001-2-30#", "! 公式中的日期常量非法！"},
        {"@-1A1+1", "N|@-1A1|1|+"},
        {"@-0A1", "! 向前引用表元(@)有错！"},
        {"@A1+A2+A1", "! 向前引用表元(@)有错！"},
        {"@-1PLAN", "! 向前引用表元(@)有错！"},
        {"@A1", "! 向前表元符号(@)非法！"},
        {"A1@", "! 向前表元符号(@)非法！"},
        {"A1:", "! 表元数组符号(:)非法！"},
        {"A1:OTHER->A2", "! 公式中表元数组非法！"},
        {"A1:G1", "! 公式中表元数组非法！"},
        {"A1+中", "! 在公式的第4个字符处有非法字符！ / 公式中有非法符号！"},
        {"\"中\"+文", "! 在公式的第6个字符处有非法字符！ / 公式中有非法符号！"},
        {"A1~1", "! 在公式的第3个字符处有非法字符！ / 公式中有非法符号！"},
        {"50%", "! 在公式的第3个字符处有非法字符！ / 公式中有非法符号！"},
        {"A1+\"abc", "! 公式非法，可能是\"、%或# 不匹配！ / 公式中有非法符号！"},
        {"\"50%\"", "C|\"50%\""},
        {"%TOTAL%*2", "N|A1|A2|+|2|*"},
        {"%twice%", "N|A1|A2|+|2|*"},
        {"%LOOP1%", "! 计算指标：loop1循环引用了自身！"},
        {"%NOPE%+1", "! 计算指标：NOPE并不存在！"},
        {"%EMPTY%", "! 计算指标：EMPTY并不存在！"},
        {"COUNTIF(@-1PLAN, A1>0)", "N|(COUNTIF;|@-1PLAN|;|L|A1|0|>%)%"},
        {"SUMIF(PLAN, A1, A1>0)+1", "N|(SUMIF;|PLAN|;|N|A1|;|L|A1|0|>%)%|1|+"},
        {"MAXIF(\"m@PLAN\", SUM(A1,A2), B1=\"x\")", "N|(MAXIF;|m@PLAN|;|N|(|A1|A2|0|)|;|L|B1|\"x\"|=%)%"},
        {"COUNTIF(PLAN, A1+1)", "! 公式子句 COUNTIF(PLAN, A1+1) 不正确！"},
        {"COUNTIF(PLAN, A1+)",
         "! 公式非法：+的操作数个数或类型不对！ / 公式子句 COUNTIF(PLAN, A1+) 不正确！"},
        {"COUNTIF(OTHER, A1>0)", "! 公式子句 COUNTIF(OTHER, A1>0) 不正确！"},
        {"PC(\"A1\",1)", "N|(|\"A1\"|1|117|)"},
        {"PC(\"PLAN->A1\",1)", "! 公式中出现非法的内容：PLAN->A1\r\n基本表PC函数只能从基本表取数!"},
        {"PC(\"A1+\",1)", "! 公式中出现非法的内容：A1+\r\nPC函数内表达式有误"},
    };
    // Every case runs on report r with an empty caption.
    for (const CompileCase& c : cases) EXPECT_EQ(Run(r, c.formula), c.expected) << c.formula;
}

TEST_F(Compiler, ChecksThatDependOnTheReportKind)
{
    // The caption takes part because the statistics report refuses another report's cell without
    // it but compiles the same formula with the caption given in the cases.
    struct KindCase {
        api::TReport* report;
        const char* caption;
        const char* formula;
        const char* expected;
    };
    const KindCase cases[] = {
        {&plan, "", "@-1A1", "! 变长表中不能含向前表元！"},
        {&plan, "", "PC(\"R->A1\",1)", "! 公式中出现非法的内容：R->A1\r\n变长表PC函数只能从本表取数!"},
        {&plan, "", "PC(\"R->A1+1\",1)", "! 公式中出现非法的内容：R->A1+1\r\n变长表PC函数只能从本表取数!"},
        {&stat, "", "OTHER->A1+1", "! 公式非法：统计分析表中不能含外表表元（OTHER->A1）！"},
        {&stat, "统计指标", "OTHER->A1+1", "N|OTHER->A1|1|+"},
        {&stat, "", "SUM(OTHER->A1:OTHER->A2)",
         "! 公式非法：统计分析表中不能含外表表元数组（OTHER->A1:OTHER->A2）！"},
    };
    // Each case names its own report, so the plan and statistics reports are checked against the
    // same Run helper.
    for (const KindCase& c : cases) EXPECT_EQ(Run(*c.report, c.formula, c.caption), c.expected) << c.formula;
}

TEST_F(Compiler, ReportsWithoutATaskRefuseOtherReports)
{
    // Passing nullptr leaves the report without a task, which is the condition this test is about.
    api::TcalcRpf alone(nullptr);
    alone.Name = "ALONE";
    alone.SetGridSize(2, 2);
    EXPECT_EQ(Run(alone, "A1+B2"), "N|A1|B2|+");
    // A reference through the report's own name is still refused as a reference between reports.
    EXPECT_EQ(Run(alone, "ALONE->A1+1"), "! 公式非法：单表或单表任务中不能有表间引用（ALONE->A1）！");
    // Calculated indicators come from the task, so without one the "%" is rejected as an illegal
    // first character.
    EXPECT_EQ(Run(alone, "%TOTAL%"), "! 在公式的第1个字符处有非法字符！ / 公式中有非法符号！");
}

TEST_F(Compiler, MessagesNameTheFormulaInTheirCaption)
{
    struct CaptionCase {
        const char* caption;
        const char* text;
    };
    // A caption that is a cell name is expanded with the report name R. Any other caption, blank
    // ones included, is used as it stands before the fixed suffix.
    const CaptionCase cases[] = {
        {"A1", "报表R中A1的公式分析中发现错误！\n公式非法！"},
        {"审核公式", "审核公式中发现错误！\n公式非法！"},
        {"", "中发现错误！\n公式非法！"},
        {"  ", "  中发现错误！\n公式非法！"},
    };
    for (const CaptionCase& c : cases) {
        // Two operands with no operator between them fail with the generic message, whatever the
        // caption.
        EXPECT_EQ(CompileFormula(r, c.caption, "A1 A2"), "");
        ASSERT_FALSE(ui->History().empty());
        // Only the last shown message is checked, since every case adds one more entry to the
        // history.
        const test::ScriptedUi::Shown& shown = ui->History().back();
        EXPECT_EQ(shown.text, c.text);
        EXPECT_EQ(shown.caption, "公式分析");
        EXPECT_EQ(shown.icon, ui::Icon::Error);
        EXPECT_TRUE(shown.topmost);
    }
}

TEST_F(Compiler, SilentCompilationShowsNothingAndRestoresTheSwitch)
{
    // A silent compilation still fails on "A1+", but it records the message for LastFormulaMessage
    // instead of showing it.
    EXPECT_EQ(CompileFormulaSilent(r, "A1", "A1+"), "");
    EXPECT_TRUE(ui->History().empty());
    EXPECT_EQ(LastFormulaMessage(), "公式非法：+的操作数个数或类型不对！");
    // The error-box switch is on again after the silent call.
    EXPECT_TRUE(api::CalcSwitches().FormulaErrorBoxFlag);
    EXPECT_EQ(Visible(CompileFormulaSilent(r, "", "A1+1")), "N|A1|1|+");
}

TEST_F(Compiler, RawAndCheckedTokens)
{
    // One compiler serves every case, and Clauses reports what the last Tokenize call extracted.
    TFormulaCompiler compiler(r);
    struct TokCase {
        const char* formula;
        bool checks;
        TTokenList tokens;
    };
    // With checks on, the tokens are merged: a unary minus becomes "~", a date is padded, an "@"
    // prefix or a range joins its cell, and "R -> B2" loses its spaces. With checks off, each
    // symbol stays a token of its own.
    const TokCase cases[] = {
        {"-A1", true, {"~", "A1"}},
        {"A1--1", true, {"A1", "-", "~", "1"}},
        {"A1--1", false, {"A1", "-", "-", "1"}},
        {"#2001-2-3#", true, {"#2001-02-03#"}},
        {"@-1A1+1", true, {"@-1A1", "+", "1"}},
        {"@-1A1+1", false, {"@", "-", "1", "A1", "+", "1"}},
        {"A1:A2", true, {"A1:A2"}},
        {"A1:A2", false, {"A1", ":", "A2"}},
        {"R -> B2", true, {"R->B2"}},
        {"1+SUMIF(PLAN,B1,B2>0)*2", true, {"1", "+", "4294967041.00001", "*", "2"}},
        {"a<=b<>c>=d<e>f", false, {"a", "<=", "b", "<>", "c", ">=", "d", "<", "e", ">", "f"}},
    };
    for (const TokCase& c : cases) {
        const std::optional<TTokenList> tokens = compiler.Tokenize("", c.formula, c.checks);
        ASSERT_TRUE(tokens) << c.formula;
        EXPECT_EQ(*tokens, c.tokens) << c.formula;
    }
    ASSERT_TRUE(compiler.Tokenize("", "1+SUMIF(PLAN,B1,B2>0)*2", true));
    EXPECT_EQ(compiler.Clauses(), std::vector<std::string>{"SUMIF(PLAN,B1,B2>0)"});
    // An empty or blank formula gives no token list at all.
    EXPECT_FALSE(compiler.Tokenize("", "", true));
    EXPECT_FALSE(compiler.Tokenize("", "   ", true));
    // Tokenize shows no message itself, not even for the failing inputs.
    EXPECT_TRUE(ui->History().empty());
}

TEST_F(Compiler, ClausesAreFoundWithoutWordBoundaries)
{
    // The clause search looks neither at word boundaries nor at quotes: a text holding the name is cut too.
    TFormulaCompiler compiler(r);
    // The quotes stay around the replacing token, because only the clause inside them is cut out.
    const auto tokens = compiler.Tokenize("", "C1=\"sumif(x)\"", true);
    ASSERT_TRUE(tokens);
    EXPECT_EQ(*tokens, (TTokenList{"C1", "=", "\"4294967041.00001\""}));
    EXPECT_EQ(compiler.Clauses(), std::vector<std::string>{"sumif(x)"});
    // An unclosed call stops the extraction and is tokenized as it stands.
    ASSERT_TRUE(compiler.Tokenize("", "SUMIF(PLAN", false));
    EXPECT_TRUE(compiler.Clauses().empty());
}

TEST_F(Compiler, PeriodPrefixOfClauseNames)
{
    struct PrefixCase {
        const char* name;
        int offset;
        int unit;
        const char* rest;
    };
    // An "@-N" prefix gives offset -N and no unit. A letter before "@" gives offset 0 and a unit
    // (m 1, Q 2, y 0). Surrounding quotes are dropped. An unknown letter, or nothing after "@",
    // leaves the name whole with unit -1.
    const PrefixCase cases[] = {
        {"@-12PLAN", -12, -1, "PLAN"},
        {"\"@-1PLAN\"", -1, -1, "PLAN"},
        {"m@PLAN", 0, 1, "PLAN"},
        {"Q@PLAN", 0, 2, "PLAN"},
        {"y@P", 0, 0, "P"},
        {"PLAN", 0, -1, "PLAN"},
        {"x@PLAN", 0, -1, "x@PLAN"},
        {"m@", 0, -1, "m@"},
    };
    for (const PrefixCase& c : cases) {
        const TPeriodPrefix p = ParsePeriodPrefix(c.name);
        EXPECT_EQ(p.Offset, c.offset) << c.name;
        EXPECT_EQ(p.Unit, c.unit) << c.name;
        // HasUnit must agree with a non-negative unit in every case.
        EXPECT_EQ(p.HasUnit, c.unit >= 0) << c.name;
        EXPECT_EQ(p.Rest, c.rest) << c.name;
    }
}

TEST_F(Compiler, CalculatedIndicatorsExpandAndStopOnCycles)
{
    // The expansion is parenthesized before "*2", which is why "%twice%" compiled earlier as
    // A1|A2|+|2|*.
    EXPECT_EQ(GetCalcItemExpr(task, "twice"), "(A1+A2)*2");
    // A cycle and an unknown name both give an empty expression.
    EXPECT_EQ(GetCalcItemExpr(task, "LOOP1"), "");
    EXPECT_EQ(GetCalcItemExpr(task, "NOPE"), "");
}

TEST_F(Compiler, CellReferencesInCompiledForm)
{
    // Letters are upper-cased and leading zeros of row numbers are dropped, while the report
    // prefix and the "@" offset are kept; "A0" stays as it is.
    const std::pair<const char*, const char*> cases[] = {
        {"a05", "A5"},         {"r->b010", "R->B10"}, {"@-1a05", "@-1A5"},
        {"a01:b002", "A1:B2"}, {"A0", "A0"},          {"hh01", "HH1"},
    };
    for (const auto& [ref, normal] : cases) EXPECT_EQ(NormalizeCellRef(ref), normal) << ref;
}

}  // namespace
}  // namespace qs::formula
