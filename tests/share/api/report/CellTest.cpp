/*
 * Exercises the grid cells of a calculation report. Only the top-left cell of a merged block owns
 * a main cell, and header cells always carry one. The tests also cover main-cell defaults, the
 * switch to text cells, copying a cell together with its data cell, and storing link, colour,
 * alignment and display-condition settings in the property text. Finally they check header
 * rectangles under zoom and the expansion of %name% macros. Most tests build a TcalcRpf with no
 * task; the header-condition test uses a subclass whose evaluator answers TRUE only for the
 * compiled text yes.
 */
#include "share/api/report/Cell.h"

#include "share/api/report/CalcRpf.h"
#include "share/api/report/DataCell.h"

#include "tests/share/api/report/GridFixture.h"

#include <gtest/gtest.h>

namespace qs::api {
namespace {

// A report whose evaluation answers from a table, standing in for the calculation engine.
class EvaluatingReport : public TcalcRpf {
public:
    using TcalcRpf::TcalcRpf;
    std::string EvaluateExpression(const std::string& compiled) override
    {
        // Only the exact compiled text yes counts as true, so the tests switch visibility by
        // editing Hz.
        return compiled == "yes" ? "TRUE" : "FALSE";
    }
};

using test::Merge;

TEST(Cells, MainCellsOnlyForTopLeftCells)
{
    TcalcRpf report(nullptr);
    report.SetGridSize(4, 4);
    // The merged block starts at row 1, column 1 and covers 2 rows and 3 columns, as the range
    // read back below shows.
    Merge(report, 1, 1, 2, 3);
    EXPECT_NE(report.GetCell(1, 1)->MainCell(), nullptr);
    EXPECT_EQ(report.GetCell(1, 2)->MainCell(), nullptr);
    EXPECT_EQ(report.GetCell(2, 1)->MainCell(), nullptr);
    EXPECT_TRUE(report.IsMainCellAt(0, 0));
    EXPECT_FALSE(report.IsMainCellAt(2, 3));
    // Coordinates outside the grid answer false instead of failing.
    EXPECT_FALSE(report.IsMainCellAt(9, 9));
    EXPECT_EQ(report.GetCell(1, 1)->MainCell(), report.GetCell(1, 1)->MainCell());  // made once

    const auto range = report.GetCell(1, 1)->MainCell()->GetCellRange();
    EXPECT_EQ(range.col, 1);
    EXPECT_EQ(range.row, 1);
    EXPECT_EQ(range.rowCount, 2);
    EXPECT_EQ(range.colCount, 3);
    // The right column and bottom row are exclusive ends: column 1 plus 3 columns gives 4, and row
    // 1 plus 2 rows gives 3.
    EXPECT_EQ(report.GetCell(1, 1)->MainCell()->GetRightCol(), 4);  // runs to the grid's end
    EXPECT_EQ(report.GetCell(1, 1)->MainCell()->GetBottomRow(), 3);
    EXPECT_EQ(report.GetCell(0, 0)->MainCell()->GetCellRange().colCount, 1);
    // A name is the column letter followed by the 1-based row, so row 2, column 0 is A3.
    EXPECT_EQ(report.GetCell(2, 0)->MainCell()->GetName(), "A3");
}

TEST(Cells, HeaderCellsAlwaysHaveAHeaderMainCell)
{
    TcalcRpf report(nullptr);
    THeadCell& head = report.AddHeadCell("HH1");
    EXPECT_TRUE(head.IsMaincell());
    // Header cells start with all flag bits set, while grid main cells start at 15, as the next
    // test shows.
    EXPECT_EQ(head.Flags, 255);
    ASSERT_NE(head.HeadMainCell(), nullptr);
    EXPECT_EQ(head.LinkedMaincell(), head.MainCell());
    EXPECT_EQ(head.MainCell()->GetName(), "HH1");
    // Header lookup by name ignores case.
    EXPECT_EQ(report.FindHeadCell("hh1"), &head);
}

TEST(Cells, MainCellDefaultsAndTextCells)
{
    TcalcRpf report(nullptr);
    report.SetGridSize(1, 1);
    TMainCell* main = report.GetCell(0, 0)->MainCell();
    EXPECT_EQ(main->Flags, 15);
    EXPECT_EQ(main->Font.Name, "宋体");
    EXPECT_EQ(main->Font.Size, 12);
    EXPECT_EQ(main->Work1, -1);
    // The layout's flags equal those of a layout built from the same value 15, so Flags and the
    // layout start out in step.
    EXPECT_EQ(main->GetLayout().GetFlags(), TLayout::CreateFromFlags(15)->GetFlags());
    ASSERT_TRUE(main->IsDataCell());
    ASSERT_NE(main->GetDataCell(), nullptr);
    main->MakeTextCell("合计");
    // Turning a cell into a text cell drops its data cell, and later GetDataCell calls return null
    // instead of making a new one.
    EXPECT_EQ(main->DataCell, nullptr);
    EXPECT_EQ(main->GetDataCell(), nullptr);
    EXPECT_EQ(main->Kind, mkText);
    main->MakeTextCell("other");  // already a text cell: nothing changes
    EXPECT_EQ(main->Text, "合计");
}

TEST(Cells, AssignCopiesContentAndDataCell)
{
    TcalcRpf report(nullptr);
    report.SetGridSize(1, 2);
    TMainCell* a = report.GetCell(0, 0)->MainCell();
    // This call is made for its effect: it makes sure a data cell exists, so the copy below has
    // one to duplicate.
    a->GetDataCell();
    a->Flags = 94;
    a->Lines.push_back({0x1234, {0, 1, 0}});
    a->Labels.push_back({"项目", 0.25, 0.75});
    TCell* target = report.GetCell(0, 1);
    target->Assign(*report.GetCell(0, 0));
    TMainCell* b = target->MainCell();
    EXPECT_EQ(b->Flags, 94);
    // The copied layout follows the copied Flags value 94, not the target's default of 15.
    EXPECT_EQ(b->GetLayout().GetFlags(), 94);
    EXPECT_EQ(b->Lines, a->Lines);
    EXPECT_EQ(b->Labels, a->Labels);
    ASSERT_NE(b->DataCell, nullptr);
    // The data cell is duplicated into a separate object whose back pointer names the new main
    // cell, not the source.
    EXPECT_NE(b->DataCell.get(), a->DataCell.get());
    EXPECT_EQ(b->DataCell->MainCell, b);
}

TEST(CellProps, LinkColoursAndReadingRules)
{
    TcalcRpf report(nullptr);
    report.SetGridSize(1, 1);
    TMainCell* main = report.GetCell(0, 0)->MainCell();
    main->Kind = mkFixed;
    // LoadProps on a fixed cell is what provides the Link object that the settings below write
    // into.
    main->LoadProps();
    main->Link->SetLinkText("PLANAR1 more words");
    main->Link->NeedHj = 0;
    main->Link->PrintRowcount = 12;
    main->GetLayout().PrintColor = 0x0000FF;
    main->GetLayout().BkColor = 0x8000000F;
    main->SaveProps();

    TcalcRpf other(nullptr);
    other.SetGridSize(1, 1);
    TMainCell* read = other.GetCell(0, 0)->MainCell();
    read->Kind = mkFixed;
    // Only the property text is carried over, so everything read back comes from what SaveProps
    // wrote.
    read->Props = main->Props;
    read->LoadProps();
    ASSERT_NE(read->Link, nullptr);
    EXPECT_EQ(read->Link->LinkText, "PLANAR1 more words");
    // The linked report name is the first space-separated word of the link text.
    EXPECT_EQ(read->Link->LinkedReport, "PLANAR1");
    EXPECT_EQ(read->Link->NeedHj, 0);
    EXPECT_EQ(read->Link->PrintRowcount, 12);
    EXPECT_EQ(read->GetLayout().PrintColor, 0x0000FFu);
    EXPECT_EQ(read->GetLayout().BkColor, 0x8000000Fu);

    // Zero, non-numeric and negative row counts all read as 0, and NeedHj=yes reads as 1.
    for (const char* rows : {"0", "abc", "-3"}) {
        read->Props =
            std::string("LinkedPlanar=P;LinkedPlanar_PrintRowcount=") + rows + ";LinkedPlanar_NeedHj=yes";
        read->LoadProps();
        EXPECT_EQ(read->Link->PrintRowcount, 0) << rows;
        EXPECT_EQ(read->Link->NeedHj, 1);
    }
    // TRUE gives SortByKeyCell 1, and bkColor=none reads as white, 0xFFFFFF.
    read->Props = "LinkedPlanar_SortByKeyCell=TRUE;bkColor=none";
    read->LoadProps();
    EXPECT_EQ(read->Link->SortByKeyCell, 1);
    EXPECT_EQ(read->GetLayout().BkColor, 0xFFFFFFu);

    // A text cell cannot carry a link: no link keys are written.
    read->Kind = mkText;
    read->Text = "标题";
    read->Props.clear();
    read->SaveProps();
    // A text cell still writes its other keys, such as Pc=, so its property text is not left
    // empty.
    EXPECT_EQ(read->Props.find("LinkedPlanar"), std::string::npos);
    EXPECT_NE(read->Props.find("Pc="), std::string::npos);
}

TEST(CellProps, HeaderCellAlignmentConditionAndVisibility)
{
    EvaluatingReport report(nullptr);
    THeadMainCell* head = report.AddHeadCell("HH1").HeadMainCell();
    head->HoriAlignOption = 3;
    head->DisplayCondition = {"A1>0", "yes"};
    head->SaveProps();
    // rfind from position 0 checks that the property text starts with the alignment key, written
    // by name rather than by number.
    EXPECT_EQ(head->Props.rfind("HoriAlignOption=alignCenter", 0), 0u);

    THeadMainCell* other = report.AddHeadCell("HH2").HeadMainCell();
    other->Props = head->Props;
    other->LoadProps();
    EXPECT_EQ(other->HoriAlignOption, 3);
    EXPECT_EQ(other->DisplayCondition, head->DisplayCondition);
    // Visibility evaluates the compiled condition Hz: yes gives TRUE and no gives FALSE, while an
    // empty condition counts as visible.
    EXPECT_TRUE(other->IsVisible());
    other->DisplayCondition.Hz = "no";
    EXPECT_FALSE(other->IsVisible());
    other->DisplayCondition.Hz.clear();
    EXPECT_TRUE(other->IsVisible());
    // Visible=0 hides the cell even when there is no condition.
    other->Visible = 0;
    EXPECT_FALSE(other->IsVisible());

    other->Props = "HoriAlignOption=alignMiddle";
    other->LoadProps();
    // An alignment name that is not known reads back as 0.
    EXPECT_EQ(other->HoriAlignOption, 0);
}

TEST(Cells, HeaderRectangleFollowsTheZoom)
{
    TcalcRpf report(nullptr);
    THeadMainCell* head = report.AddHeadCell("HH1").HeadMainCell();
    head->Position = {10, 5, 31, 15};
    report.ZoomX = 1.5f;
    report.ZoomY = 0.5f;
    // Left 10 * 1.5 = 15, top 5 * 0.5 = 2.5 gives 3, right 31 * 1.5 = 46.5 gives 47, and bottom 15
    // * 0.5 = 7.5 gives 8.
    EXPECT_EQ(head->GetRect(), (lib::TRect{15, 3, 47, 8}));  // 2.5 and 7.5 and 46.5 round away from zero
}

TEST(CellMacros, Expansion)
{
    // Known names resolve to text. Any other name returns \x01, which makes the expander keep the
    // %name% as it was typed.
    const auto resolve = [](const std::string& name) -> std::string {
        if (name == "dwmc") return "某公司";
        if (name == "n") return "%n%";  // inserted text is not scanned again
        return "\x01";
    };
    struct Case {
        const char* text;
        const char* result;
    };
    // A percent sign with no closing partner, as in 100% or 50% off, is copied unchanged.
    const Case cases[] = {
        {"单位:%dwmc%", "单位:某公司"},       {"%unknown%x%dwmc%", "%unknown%x某公司"},
        {"%n%%dwmc%", "%n%某公司"},           {"100%", "100%"},
        {"%dwmc% 50% off", "某公司 50% off"},
    };
    for (const auto& c : cases) EXPECT_EQ(ExpandMacroText(c.text, resolve, nullptr), c.result) << c.text;

    const std::string caption = "2024年上半年";
    // With a caption, the caption replaces everything from %T1% onwards and the text before it is
    // lower-cased: "ABC " becomes "abc ".
    EXPECT_EQ(ExpandMacroText("ABC %T1%年%T2%月", resolve, &caption), "abc 2024年上半年");
    EXPECT_EQ(ExpandMacroText("ABC", resolve, &caption), "ABC");  // no macro: not lower-cased
}

}  // namespace
}  // namespace qs::api
