// Cell ranges, cell arrays, mapping definitions, cell lookups and reference values, over a small report
// built here and the sample task.
#include "share/api/task/CellArrays.h"

#include <gtest/gtest.h>

#include "platform/base/App.h"
#include "platform/base/Seam.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/Texts.h"
#include "share/api/report/CalcRpf.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/task/Task.h"
#include "tests/support/MessageOf.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"

namespace qs::api {
namespace {

// Every formula compiles to "N" and itself; evaluating gives "value of " and the compiled text.
class EchoFormulas : public TAbsentFormulaSeam {
public:
    std::string CompileFormula(TReport&, const std::string&, const std::string& formula) override
    {
        return formula.find("bad") == std::string::npos ? "N" + formula : "";
    }
    std::string EvalCompiledText(TReport&, const std::string& compiled) override
    {
        return "value of " + compiled;
    }
    std::string TotalRowValue(TReport&, TDataCell& cell) override
    {
        return "total of " + cell.MainCell->GetName();
    }
};

class CellArraysTest : public ::testing::Test {
protected:
    // Installs the scripted UI and the echoing formula seam into app before the report is built,
    // so every formula call in these tests goes through EchoFormulas.
    CellArraysTest()
    {
        test::InstallScriptedUi();
        InstallSeam<IFormulaSeam>(app, std::make_unique<EchoFormulas>());
        // A 2 x 2 report "R": A1:B1 one merged title, A2 and B2 number cells.
        report.Name = "R";
        report.SetGridSize(2, 2);
        // A1 gets top, left and bottom edges and B1 top, bottom and right, so the two form one
        // area whose main cell is A1; B1 then never appears as a cell of its own in listings.
        report.GetCell(0, 0)->Flags = cfTopEdge | cfLeftEdge | cfBottomEdge;
        report.GetCell(0, 1)->Flags = cfTopEdge | cfBottomEdge | cfRightEdge;
        TMainCell& title = *report.GetCell(0, 0)->MainCell();
        title.Kind = mkText;
        title.Text = "标题";
        // Each number cell takes the next value of MaxCellUniqueId as its id, so A2 and B2 get
        // distinct ids.
        for (int col = 0; col < 2; ++col) {
            TDataCell& cell = *report.GetCell(1, col)->MainCell()->GetDataCell();
            cell.DataType = dtN;
            cell.Width = 12;
            cell.id = ++report.MaxCellUniqueId;
        }
        // Runs only after every cell of the grid is set.
        report.IndexCells();
    }

    // Keeps the order of the list, so comparisons check order as well as membership.
    static std::vector<std::string> Names(const TCellNames& list)
    {
        std::vector<std::string> names;
        for (const auto& entry : list) names.push_back(entry.first);
        return names;
    }

    App app;
    // A report with a null task, standing alone.
    TcalcRpf report{nullptr};
};

TEST_F(CellArraysTest, RangesListOnlyMainCells)
{
    struct Case {
        const char* text;
        std::vector<std::string> names;
    } cases[] = {
        {"A1:B2", {"A1", "A2", "B2"}},  // B1 lies in A1's area
        {"B2:A1", {"A1", "A2", "B2"}}, {"A2", {"A2"}}, {"A1:Z99", {"A1", "A2", "B2"}},  // clipped to the grid
        {"->A2:->B2", {"A2", "B2"}},
    };
    // Listings go column by column: A1, then A2, then B2. This holds whatever corner comes first,
    // as "B2:A1" shows.
    for (const Case& c : cases) {
        TCellNames list;
        ExpandCellRange(report, c.text, list);
        EXPECT_EQ(Names(list), c.names) << c.text;
        // Each listed name comes with a cell pointer.
        for (const auto& entry : list) EXPECT_NE(entry.second, nullptr);
    }
    TCellNames list;
    // A list keeps the order of its items: B2 comes first, then the cells of A1:A2 in range order.
    ExpandCellList(report, "B2,A1:A2", list);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"B2", "A1", "A2"}));
    // A report prefix on only one end gives kInvalidCellArray; with the unknown report X on both
    // ends it gives kInvalidCell instead.
    EXPECT_EQ(test::MessageOf([&] { ExpandCellRange(report, "X->A1:A2", list); }), texts::kInvalidCellArray);
    EXPECT_EQ(test::MessageOf([&] { ExpandCellRange(report, "X->A1:X->A2", list); }), texts::kInvalidCell);
    EXPECT_TRUE(IsCellRangeValid(report, "A1:B2"));
    // The validity check rejects a range past the grid, while ExpandCellRange clips one.
    EXPECT_FALSE(IsCellRangeValid(report, "A1:C9"));

    // "B2" maps to (1, 1), counted from zero; text that does not start with the column letters
    // gives (-1, -1).
    EXPECT_EQ(CellRefToPoint("R->B2"), std::pair(1, 1));
    EXPECT_EQ(CellRefToPoint("2B"), std::pair(-1, -1));
    EXPECT_EQ(ReportPartOfRef("R->B2"), "R");
    EXPECT_EQ(ReportPartOfRef("B2"), "");
    // Each coordinate is taken as the smaller and the larger of the two corners: {3, 1} and {1, 4}
    // give {1, 1, 3, 4}.
    const TCellRange range = NormalizeRange({3, 1}, {1, 4});
    EXPECT_EQ(range, (TCellRange{1, 1, 3, 4}));
    EXPECT_EQ(RangeToCellRect(range), (lib::TRect{1, 1, 5, 4}));
    // Converting the range to a rect and back gives the same range.
    EXPECT_EQ(CellRectToRange(RangeToCellRect(range)), range);
}

TEST_F(CellArraysTest, ArraysMultiplyAFormula)
{
    std::vector<std::string> texts;
    // B1 lies in A1's area, so B1:B2 holds only B2: shorter than the first array.
    EXPECT_ANY_THROW(ExpandCellArrayTexts(report, "[A1,A2]+[B1:B2]", texts));
    texts.clear();
    // Arrays are substituted index by index: text 1 takes the first item of each array (A2, B2),
    // and text 2 takes the second (B2, A2).
    EXPECT_TRUE(ExpandCellArrayTexts(report, "[A2,B2]*2>=[B2,A2]", texts));
    EXPECT_EQ(texts, (std::vector<std::string>{"A2*2>=B2", "B2*2>=A2"}));
    texts.clear();
    // A formula without brackets yields one empty text and still returns true; an empty formula
    // returns false.
    EXPECT_TRUE(ExpandCellArrayTexts(report, "A2>0", texts));
    EXPECT_EQ(texts, std::vector<std::string>{""});
    EXPECT_FALSE(ExpandCellArrayTexts(report, "", texts));

    std::vector<std::string> formulas;
    EXPECT_TRUE(ExpandCellArrayFormula(report, "[A1,A2]+[A2,B2]", formulas));
    EXPECT_EQ(formulas, (std::vector<std::string>{"A1+A2", "A2+B2"}));
    // Sizes 2 and 1 raise kCellArraySizesDiffer.
    EXPECT_EQ(test::MessageOf([&] { ExpandCellArrayFormula(report, "[A1,A2]+[B1]", formulas); }),
              texts::kCellArraySizesDiffer);
    formulas.clear();
    // An invalid range lets the arrays differ: the smaller count is taken.
    EXPECT_TRUE(ExpandCellArrayFormula(report, "[A1,A2]+[B2:C9]", formulas));
    EXPECT_EQ(formulas, std::vector<std::string>{"A1+B2"});
    formulas.clear();
    EXPECT_TRUE(ExpandCellArrayFormula(report, "A2>0", formulas));
    formulas.clear();
    // EchoFormulas compiles any formula containing "bad" to an empty text, and the expansion then
    // returns false.
    EXPECT_FALSE(ExpandCellArrayFormula(report, "bad", formulas));
    int open = 0, close = 0;
    // Positions count from one: '[' is the 2nd character of "x[a]y" and ']' is the 4th.
    EXPECT_TRUE(FindBracketPair("x[a]y", open, close));
    EXPECT_EQ(std::pair(open, close), std::pair(2, 4));
    // A ']' before the '[' is not a pair.
    EXPECT_FALSE(FindBracketPair("x]a[", open, close));
}

TEST_F(CellArraysTest, FindingAndDescribingCells)
{
    TMainCell& a2 = *report.GetCell(1, 0)->MainCell();
    a2.GetDataCell()->SetValue("1");
    struct Case {
        const char* text;
        bool exact, matches;
    } cases[] = {{"1.0", true, true}, {"1e0", true, false}, {"1", false, true}, {"2", false, false}};
    for (const Case& c : cases) EXPECT_EQ(CellMatchesText(a2, c.text, c.exact), c.matches) << c.text;
    TMainCell& title = *report.GetCell(0, 0)->MainCell();
    // A non-exact search finds part of the title text, and an exact one needs the whole text.
    EXPECT_TRUE(CellMatchesText(title, "标", false));
    EXPECT_FALSE(CellMatchesText(title, "标", true));

    // Direction 2 reaches the title over A2.
    EXPECT_EQ(GetCellCaptionAlong(report, *a2.GetDataCell(), 2), "标题");
    EXPECT_EQ(GetCellCaptionAlong(report, *a2.GetDataCell(), 0), "A2");  // nothing fixed on the left
    // Both outputs start at -7 to show they are written; the first data cell is A2, at row 1,
    // column 0, past the title row.
    int row = -7, col = -7;
    FindFirstDataPosition(report, row, col);
    EXPECT_EQ(std::pair(row, col), std::pair(1, 0));

    // Only B2 has a formula, so one line is listed: two spaces, the cell name, ":=" and the
    // formula.
    report.GetCell(1, 1)->MainCell()->GetDataCell()->FormulaExp.Zz = "A2*2";
    std::vector<std::string> formulas;
    ListCellFormulas(report, formulas);
    EXPECT_EQ(formulas, std::vector<std::string>{"  B2:=A2*2"});

    std::vector<std::string> names;
    ListTaskReportNames(report, names);
    EXPECT_EQ(names, std::vector<std::string>{"R"});
    // The caption prefers DetailName, then Alias, over the name.
    report.Alias = "简称";
    EXPECT_EQ(GetReportCaption(report), "简称");
    report.DetailName = "详细";
    EXPECT_EQ(GetReportCaption(report), "详细");
}

TEST_F(CellArraysTest, SearchingWalksForwardWithoutWrapping)
{
    report.GetCell(1, 0)->MainCell()->GetDataCell()->SetValue("1");
    report.GetCell(1, 1)->MainCell()->GetDataCell()->SetValue("10");
    TCell* first = FindNextCell(report, report.GetCell(0, 0), "1", false, true, false);
    ASSERT_EQ(first, report.GetCell(1, 0));
    // The search starts after the given cell, and a non-exact "1" also finds B2's "10".
    EXPECT_EQ(FindNextCell(report, first, "1", false, true, false), report.GetCell(1, 1));
    EXPECT_EQ(FindNextCell(report, report.GetCell(1, 1), "1", false, true, false), nullptr);  // no wrap
    // With the last flag set, "10.00" still finds B2, whose value is "10".
    EXPECT_EQ(FindNextCell(report, report.GetCell(0, 0), "10.00", false, true, true), report.GetCell(1, 1));

    // Returns the first data cell the predicate accepts, or nullptr if none does.
    EXPECT_EQ(FindDataCell(report, [](TDataCell& c) { return c.GetValue() == "10"; }),
              report.GetCell(1, 1)->MainCell()->GetDataCell());
    EXPECT_EQ(FindDataCell(report, [](TDataCell&) { return false; }), nullptr);
}

TEST_F(CellArraysTest, BordersReachTheNeighboursThatDrawThem)
{
    const lib::TBorderLine red{0x0000FF, 2, 0};
    const std::array<lib::TBorderLine, 4> borders{red, red, red, red};
    TMainCell& a2 = *report.GetCell(1, 0)->MainCell();
    TMainCell& b2 = *report.GetCell(1, 1)->MainCell();
    // The mask picks sides: 4 is the right side, index 2 of Borders, and A2's right side is
    // written as B2's left, Borders[0].
    SetCellBorders(a2, borders, 4);
    EXPECT_NE(a2.Borders[2], red);  // not the grid's last column: the neighbour draws the side
    EXPECT_EQ(b2.Borders[0], red);
    SetCellBorders(b2, borders, 4 | 8);
    EXPECT_EQ(b2.Borders[2], red);  // the last column and row draw their own sides
    EXPECT_EQ(b2.Borders[3], red);
    // The title's bottom is the top of both cells below its area.
    SetCellBorders(*report.GetCell(0, 0)->MainCell(), borders, 8);
    EXPECT_EQ(a2.Borders[1], red);
    EXPECT_EQ(b2.Borders[1], red);
}

TEST_F(CellArraysTest, HeaderCellsBelowALineMove)
{
    THeadCell& above = report.AddTitleCell("上", 0, nullptr, true, {40, 10});
    THeadCell& below = report.AddTitleCell("下", 0, nullptr, false, {40, 10});
    // Positions are taken before the zoom changes.
    const lib::TRect a = above.HeadMainCell()->Position, b = below.HeadMainCell()->Position;
    report.ZoomY = 2.0f;
    ShiftHeadCells(report, a.Bottom, 9, true);  // 9 zoomed pixels are 5 stored ones (4.5 rounded away)
    // A cell above the line stays put.
    EXPECT_EQ(above.HeadMainCell()->Position.Top, a.Top);
    EXPECT_EQ(below.HeadMainCell()->Position.Top, b.Top + 5);
    // With the flag false the -5 is taken in stored pixels, so the lower cell returns to exactly
    // where it started.
    ShiftHeadCells(report, a.Bottom, -5, false);
    EXPECT_EQ(below.HeadMainCell()->Position.Top, b.Top);
}

TEST_F(CellArraysTest, SelectionsAndBalanceRoots)
{
    // An empty selection never counts as all selected.
    EXPECT_FALSE(AllSelectedIn(report, {"A2"}));  // nothing selected
    report.GetCell(1, 0)->MainCell()->Selected = 1;
    EXPECT_FALSE(HasMultipleSelection(report));
    // "a2" matches A2, so root names match without regard to case.
    report.BalanceRoots = {"a2"};
    report.DelayBalanceRoots = {"A2", "B2"};
    EXPECT_TRUE(AllSelectedAreBalanceRoots(report));
    report.GetCell(1, 1)->MainCell()->Selected = 1;
    EXPECT_TRUE(HasMultipleSelection(report));
    // B2 is selected but is not in BalanceRoots.
    EXPECT_FALSE(AllSelectedAreBalanceRoots(report));
    EXPECT_TRUE(AllSelectedAreDelayRoots(report));
    report.BalanceRoots = {"A2"};
    // A null entry in the report list is passed over; of A2 and B2, only A2, which is also in
    // BalanceRoots, stays a delay root.
    PruneDelayRoots({&report, nullptr});
    EXPECT_EQ(report.DelayBalanceRoots, std::vector<std::string>{"A2"});
}

TEST_F(CellArraysTest, MappingsAndReferenceValuesOnTheSampleTask)
{
    test::TempDir dir;
    sample::MakeSampleTask(dir.Str() + "sample");
    TTask task;
    task.LoadFromFolder(dir.Str() + "sample", true);
    // A calculated item named "利润" whose compiled text is "Ncompiled".
    task.CalcItems.push_back({"利润", 0, "B1->B3", "Ncompiled", ""});

    struct Case {
        const char* def;
        bool numericOnly;
        std::string message;  // empty: valid
    } cases[] = {
        {"B1=B1,B2:B3", true, ""},
        {"b1 = B1", false, ""},
        {"=B1", false, texts::kMappingNoReport},
        {"XX=B1", false, texts::kMappingNoReport},
        {"B1=A1", false, std::string("B1=A1") + texts::kMappingInvalidCell + "A1"},  // a fixed cell
        {"B2=B2", true, std::string("B2=B2") + texts::kMappingInvalidCell + "B2"},   // a text cell
        {"B1=B1,X->A1:A2,B2", false,
         std::string(texts::kMappingItemPrefix) + "B2X->A1:A2" + texts::kMappingInvalid},
    };
    for (const Case& c : cases) {
        // MessageOf gives "(no error)" when nothing is thrown, and the Msg form returns an empty
        // text in that case, so one case table drives both checks.
        EXPECT_EQ(test::MessageOf([&] { CheckCellMapping(task, c.def, c.numericOnly); }),
                  c.message.empty() ? "(no error)" : c.message)
            << c.def;
        EXPECT_EQ(CheckCellMappingMsg(task, c.def, c.numericOnly), c.message) << c.def;
    }

    TReport* b1 = task.FindReport("B1");
    // Only a name between percent signs that matches a calculated item counts; an empty name does
    // not.
    EXPECT_TRUE(IsCalcItemRef(task, "%利润%"));
    EXPECT_FALSE(IsCalcItemRef(task, "%其他%"));
    EXPECT_FALSE(IsCalcItemRef(task, "%%"));
    b1->DataCells[0]->SetValue("12.5");
    // An item reference evaluates the item's compiled text through the formula seam.
    EXPECT_EQ(GetRefValueText(task, "%利润%", nullptr), "value of Ncompiled");
    EXPECT_EQ(GetRefValueText(task, "B1->B1", nullptr), "12.5");
    // A bare cell name resolves in the report passed in.
    EXPECT_EQ(GetRefValueText(task, "B1", b1), "12.5");
    EXPECT_EQ(GetRefValueText(task, "%其他%", b1), "value of N%其他%");  // no item: a formula on the report
    // A fixed cell of the variable-length report stands for the total row in its column.
    EXPECT_EQ(GetRefValueText(task, "P1->B1", nullptr), "total of B2");
}

}  // namespace
}  // namespace qs::api
