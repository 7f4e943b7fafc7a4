// What the script editor does to a script: formula patterns over runs of cells, the type checks of
// formulas, mapping selected cells, the cell lists, the mapping texts and hand editing of the report section.
#include "units/scripts/ScriptEditing.h"
#include "units/scripts/Texts.h"
#include "units/scripts/UpdateScript.h"

#include "formula/Install.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "share/api/report/Report.h"
#include "share/api/task/Task.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/support/api/SampleTaskFixture.h"
#include "tests/units/scripts/ScriptDump.h"

#include <gtest/gtest.h>

namespace qs::units::scripts::test {
namespace {

std::string ErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "<no error>";
}

// The cell couples of a couple's source as "expr>field" texts.
std::string CellsOf(const TReportSource& source)
{
    std::string out;
    for (const TCellCouple& c : source.Cells) out += (out.empty() ? "" : " ") + c.SrcExpr + ">" + c.DestField;
    return out;
}

TEST(ExpandCellPatternTest, DollarsBecomeTheRunsNumberOutsideQuotes)
{
    struct Case {
        const char* pattern;
        int n;
        bool letters;
        const char* expected;
    } cases[] = {
        {"B$", 3, false, "B3"},
        {"$3", 2, true, "C3"},
        {"$3+$4", 25, true, "Z3+Z4"},
        {"B($-1)", 3, false, "B2"},
        {"($+1)7", 25, true, "AA7"},
        {"A($-1)B", 27, true, "AAAB"},
        {"IF(B$>0,\"$\",\"x$\")", 5, false, "IF(B5>0,\"$\",\"x$\")"},
        {"\"a\"+$", 4, false, "\"a\"+4"},
        {"B($-x)", 3, false, "B()"},  // a number that does not parse: the text up to ")" is dropped
        {"B($)", 3, false, "B(3)"},   // no sign: an ordinary "$"
        {"($-1", 3, false, "(3-1"},   // no ")": an ordinary "$"
        {"B($+10)", 3, false, "B13"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpandCellPattern(c.pattern, c.n, c.letters), c.expected) << c.pattern << " n=" << c.n;
}

TEST(SourceUseKeyTest, UnusedFieldsSortFirstThenByUses)
{
    EXPECT_EQ(SourceUseKey(0), "b00000000");
    EXPECT_EQ(SourceUseKey(1), "c00000001");
    EXPECT_EQ(SourceUseKey(26), "c0000001A");
    EXPECT_LT(SourceUseKey(0), SourceUseKey(1));
    EXPECT_LT(SourceUseKey(15), SourceUseKey(16));
}

class ScriptEditingTest : public ::testing::Test {
protected:
    ScriptEditingTest()
    {
        qs::test::InstallScriptedUi();
        formula::Install(app);
        qs::test::LoadSampleTask(source, dir.Str() + "src/");
        qs::test::LoadSampleTask(dest, dir.Str() + "dst/");
        script.SetTasks(&source, &dest);
        script.AddCouple("XXB", "XXB", "xxb", "xxb");
        b1 = script.AddCouple("B1", "B1", "basic", "basic");
        script.AddCouple("B2", "B1", "basic", "basic");
    }

    api::TReport& Src(const char* name) { return *source.FindReport(name); }

    qs::test::TempDir dir;
    App app;
    api::TTask source, dest;
    TUpdateScript script;
    TReportCouple* b1 = nullptr;
};

TEST_F(ScriptEditingTest, FormulaRunsOverAColumnOrARow)
{
    const auto items = [](std::initializer_list<const char*> fields, char type) {
        std::vector<TScriptCellItem> v;
        for (const char* f : fields) v.push_back({f, type, f});
        return v;
    };
    // Rows 3 to 5 of column C: n is the row number; "($-2)" two rows before.
    FormulaForCells(*b1, Src("B1"), "B($-2)*2", items({"C3", "C4", "C5"}, 'N'));
    EXPECT_EQ(CellsOf(*b1->Sources[0]), "BTYPE>BTYPE OPTION>OPTION SHTAG>SHTAG =B1*2>C3 =B2*2>C4 =B3*2>C5");
    // Columns C to E of row 3: n is written as the column letters (P1 has C2, D2 and E2).
    b1->AddSource("P1");
    FormulaForCells(*b1, Src("P1"), "$2", items({"C3", "D3", "E3"}, 'C'));
    EXPECT_EQ(CellsOf(*b1->FindSource("P1")), "=C2>C3 =D2>D3 =E2>E3");
    EXPECT_EQ(CellsOf(*b1->Sources[0]), "BTYPE>BTYPE OPTION>OPTION SHTAG>SHTAG =B2*2>C4 =B3*2>C5")
        << "C3 remapped from P1";
    // n grows by one per cell, also across a gap: C3 and C5 give 3 and 4.
    FormulaForCells(*b1, Src("B1"), "B($-2)", items({"C3", "C5"}, 'N'));
    EXPECT_EQ(b1->FindCellCouple("C5")->SrcExpr, "=B2");
}

TEST_F(ScriptEditingTest, FormulaRunsAreRefusedWholeAndLeaveTheCoupleAsItWas)
{
    const std::string before = Dump(script);
    struct Case {
        std::vector<TScriptCellItem> cells;
        std::string pattern;
        std::string error;
    } cases[] = {
        {{{"B3", 'N', ""}, {"C4", 'N', ""}}, "B1", texts::kOneRowOrColumn},
        {{{"B3", 'N', ""}}, "B1", texts::kTwoCellsOrMore},
        {{{"UPID", 'C', ""}, {"B3", 'N', ""}}, "B1", std::string(texts::kBadCell) + "UPID"},
        // The second cell's formula has the wrong type: the first is not set either.
        {{{"C3", 'N', ""}, {"C4", 'D', ""}}, "B($-2)", texts::kNeedDateFormula},
        {{{"C3", 'N', ""}, {"C4", 'N', ""}}, "B$+", texts::kBadFormula},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorOf([&] { FormulaForCells(*b1, Src("B1"), c.pattern, c.cells); }), c.error) << c.pattern;
        EXPECT_EQ(Dump(script), before);
    }
}

TEST_F(ScriptEditingTest, AFormulaMustSuitTheDestinationType)
{
    struct Case {
        char type;
        const char* formula;
        const char* error;  // nullptr: taken
    } cases[] = {
        {'D', "B1", texts::kNeedDateFormula},
        {'I', "B1", texts::kNeedIntegerFormula},
        {'L', "B1", texts::kNeedLogicalFormula},
        {'N', "B1>0", texts::kNeedNumberFormula},
        {'N', "B1+B2", nullptr},
        {'L', "B1>0", nullptr},
        {'C', "B1>0", nullptr},
        {'N', "B1+", texts::kBadFormula},
    };
    for (const Case& c : cases) {
        const std::string error = ErrorOf([&] { SetCellFormula(*b1, Src("B1"), c.formula, "X1", c.type); });
        const TCellCouple* mapped = b1->FindCellCouple("X1");
        if (c.error) {
            EXPECT_EQ(error, c.error) << c.type << " " << c.formula;
            EXPECT_EQ(mapped, nullptr);
        } else {
            EXPECT_EQ(error, "<no error>") << c.type << " " << c.formula;
            ASSERT_NE(mapped, nullptr);
            EXPECT_EQ(mapped->SrcExpr, std::string("=") + c.formula);
        }
        b1->UnmapDest("X1");
    }
}

TEST_F(ScriptEditingTest, SelectedCellsMapDownwardsOrOneToOne)
{
    const std::vector<TScriptCellItem> targets{
        {"D1", 'N', ""}, {"D2", 'N', ""}, {"D3", 'C', ""}, {"D4", 'N', ""}};
    const std::vector<TScriptCellItem> src{{"B1", 'N', ""}, {"B2", 'N', ""}, {"B3", 'N', ""}};
    // From D2 downwards: B1 to D2, then B2 meets D3 of type C and stops the run; D2 stays mapped.
    EXPECT_EQ(ErrorOf([&] { MapSelectedCells(*b1, "B1", src, targets, {1}); }), texts::kCellTypesDiffer);
    EXPECT_EQ(b1->FindCellCouple("D2")->SrcExpr, "B1");
    EXPECT_EQ(b1->FindCellCouple("D3"), nullptr);
    // From the last one the list ends after one pair.
    MapSelectedCells(*b1, "B2", src, targets, {3});
    EXPECT_EQ(b1->FindCellCouple("D4")->SrcExpr, "B1");
    EXPECT_EQ(b1->FindCellCouple("D4")->SrcReport, "B2");
    // Several selected: one to one, or refused when the counts differ.
    EXPECT_EQ(ErrorOf([&] { MapSelectedCells(*b1, "B1", src, targets, {0, 3}); }), texts::kCountsDiffer);
    MapSelectedCells(*b1, "B1", {src[2], src[0]}, targets, {0, 3});
    EXPECT_EQ(b1->FindCellCouple("D1")->SrcExpr, "B3");
    EXPECT_EQ(b1->FindCellCouple("D4")->SrcExpr, "B1");
    EXPECT_EQ(b1->FindCellCouple("D4")->SrcReport, "B1") << "a destination field has one source";
}

TEST_F(ScriptEditingTest, CellListsAndMappingTexts)
{
    const auto xxb = ListScriptCells(Src("XXB"), kOrderRowsFirst);
    ASSERT_FALSE(xxb.empty());
    EXPECT_EQ(xxb.front().Text, texts::kUpidItem);
    EXPECT_EQ(xxb.front().Field, "UPID");
    const auto plain = ListScriptCells(Src("B1"), kOrderRowsFirst);
    ASSERT_EQ(plain.size(), 3u);
    EXPECT_EQ(plain[0].Field, "B1");
    EXPECT_EQ(plain[0].Type, 'N');
    // By uses: B3 unused first, then B1 (once), then B2 (twice).
    b1->MapField("B1", "B2", "D1");
    b1->MapField("B1", "B2", "D2");
    b1->MapField("B1", "B1", "D3");
    const auto byUses = ListScriptCells(Src("B1"), kOrderByUses, &script);
    ASSERT_EQ(byUses.size(), 3u);
    EXPECT_EQ(byUses[0].Field + byUses[1].Field + byUses[2].Field, "B3B1B2");

    b1->MapFormula("B1", "B1+1", "D4");
    b1->MapField("B2", "B1", "D5");
    script.FindCouple("XXB")->MapField("XXB", "USERID", "USERID");
    EXPECT_EQ(DescribeMapping(*b1, "D4", "B1"), "公式:B1+1");
    EXPECT_EQ(DescribeMapping(*b1, "D3", "B1"), "B1 " + Src("B1").FindDataCellByFieldName("B1")->DetailName);
    EXPECT_EQ(DescribeMapping(*b1, "D5", "B1").rfind("B2->B1 ", 0), 0u);
    EXPECT_EQ(DescribeMapping(*script.FindCouple("XXB"), "USERID", "XXB"), texts::kUseridMapping);
    EXPECT_EQ(DescribeMapping(*b1, "D9", "B1"), "");

    const std::vector<TScriptCellItem> shown{{"D4", 'N', "D4 一个很长很长很长很长很长的表元名称"},
                                             {"D9", 'N', "D9"}};
    EXPECT_EQ(ExportCellMapping(*b1, shown, "B1"),
              "D4 一个很长很长很长很长很长的 \t<--\t公式:B1+1\r\n"
              "D9                            \r\n");
}

TEST_F(ScriptEditingTest, HandEditedSectionLoadsUpToTheDamagedCouple)
{
    b1->MapFormula("B2", "B2->B1*2", "B3");
    const std::string whole = ScriptText(script);
    const std::string section = ReportSectionOf(whole);
    EXPECT_EQ(section.rfind("destrpt=XXB;type=xxb;srcRptCount=1\r\n", 0), 0u) << section;
    // The section as it is gives the same script back.
    const std::string before = Dump(script);
    EXPECT_EQ(LoadWithReportSection(script, whole, section), whole);
    EXPECT_EQ(Dump(script), before);
    // The cell line of B1's second source emptied: refused, the couples before it stay.
    std::string damaged = section;
    const std::size_t at = damaged.find("srcrpt=B2\r\n") + std::string("srcrpt=B2\r\n").size();
    damaged.erase(at, damaged.find("\r\n", at) - at);
    EXPECT_EQ(ErrorOf([&] { LoadWithReportSection(script, whole, damaged); }), texts::kBadDefinition);
    ASSERT_EQ(script.Couples.size(), 1u);
    EXPECT_EQ(script.Couples[0]->DestReport, "XXB");
}

}  // namespace
}  // namespace qs::units::scripts::test
