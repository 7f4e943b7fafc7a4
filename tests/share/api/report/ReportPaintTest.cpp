/*
 * Tests how report cells and header cells are painted, using a canvas that records each drawing
 * call. The fixture builds a 3 x 3 grid: row 0 holds the headings "a" to "c", and rows 1-2 hold
 * character data cells. Each test paints one cell, a range of cells or a rectangle, then checks
 * the recorded brush, textout and rectangle calls for their order, rectangles, pens and fonts.
 * IndexCells runs after the cells are set up and again after the grid is changed, before anything
 * is painted.
 */
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/task/Task.h"

#include "GridFixture.h"
#include "tests/support/RecordingCanvas.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qs::api {
namespace {

using test::RecordingCanvas;

// 3 rows x 3 columns of 25 x 20 pixels: row 0 fixed headings, rows 1-2 data cells.
class ReportPaint : public ::testing::Test {
protected:
    ReportPaint()
    {
        report.SetGridSize(3, 3);
        for (int c = 0; c < 3; ++c) {
            report.SetColWidthPx(c, 25);
            // Column c gets the one-letter text 'a' + c, so column 0 shows "a" and column 2 shows
            // "c".
            At(0, c).MakeTextCell(std::string(1, static_cast<char>('a' + c)));
        }
        for (int r = 0; r < 3; ++r) report.SetRowHeightPx(r, 20);
        for (int r = 1; r < 3; ++r)
            for (int c = 0; c < 3; ++c) At(r, c).GetDataCell()->DataType = dtC;
        report.IndexCells();
    }
    // Gives the main cell of the grid cell at row r, column c, which is the object that paints
    // itself and carries font, borders and data.
    TMainCell& At(int r, int c) { return *report.GetCell(r, c)->MainCell(); }
    // The texts painted, in order.
    static std::vector<std::string> Texts(const RecordingCanvas& canvas)
    {
        std::vector<std::string> texts;
        for (const auto& call : canvas.Calls())
            if (call.op == "textout" && !call.text.empty()) texts.push_back(call.text);
        return texts;
    }
    static std::vector<RecordingCanvas::Call> CallsOf(const RecordingCanvas& canvas, const std::string& op)
    {
        std::vector<RecordingCanvas::Call> calls;
        for (const auto& call : canvas.Calls())
            if (call.op == op) calls.push_back(call);
        return calls;
    }
    TTask task;
    TReport report{&task};
};

TEST_F(ReportPaint, BackgroundStartsRightOfADrawnLeftBorderAndTheFontFollowsTheZoom)
{
    // A solid left border of width 1 moves the fill's left edge one pixel right of the cell
    // rectangle, as the checks below expect.
    At(0, 1).Borders[0] = {0, 1, lib::psSolid};
    At(0, 1).Font.Size = 9;
    // The font height follows from 9 points times 96/72, which is 12 pixels, then times the 1.5
    // zoom, which gives 18.
    report.ZoomX = report.ZoomY = 1.5F;
    RecordingCanvas canvas;
    At(0, 1).Paint(canvas);
    const auto fills = CallsOf(canvas, "brush");
    ASSERT_FALSE(fills.empty());
    const lib::TRect rect = At(0, 1).GetRect();
    EXPECT_EQ(fills[0].rect.Left, rect.Left + 1);
    EXPECT_EQ(fills[0].rect.Right, rect.Right);
    const auto texts = CallsOf(canvas, "textout");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "b");
    EXPECT_EQ(texts[0].font.Height, 18);  // 9 points at 96 dpi, times 1.5

    // A left border drawn with pen style 5 draws nothing, and the fill starts at the edge.
    At(0, 1).Borders[0] = {0, 1, lib::psClear};
    RecordingCanvas plain;
    At(0, 1).Paint(plain);
    EXPECT_EQ(CallsOf(plain, "brush").at(0).rect.Left, rect.Left);
}

TEST_F(ReportPaint, SelectedCellsAreHighlightedExceptTheCurrentOne)
{
    report.SetSelection({0, 1, 1, 2}, false);  // A2:B2, A2 current
    ASSERT_TRUE(At(1, 1).Selected);
    for (const bool multi : {false, true}) {
        task.MultiSelection = multi;
        RecordingCanvas current, other;
        At(1, 0).Paint(current);
        At(1, 1).Paint(other);
        // The current cell of the selection gets no highlight. Every other selected cell gets one
        // NotXor rectangle, whose brush color depends on whether the task allows multiple
        // selection.
        EXPECT_TRUE(CallsOf(current, "rectangle").empty());
        const auto highlight = CallsOf(other, "rectangle");
        ASSERT_EQ(highlight.size(), 1u);
        EXPECT_EQ(highlight[0].pen.Mode, ui::TPenMode::NotXor);
        EXPECT_EQ(highlight[0].brush.Color, multi ? 0xCEB2ADu : ui::clBlack) << multi;
    }
}

TEST_F(ReportPaint, CellsOfARowBandPaintColumnByColumn)
{
    // B1 spans rows 0-1 and A2 lies in row 1: they share a band, so A2 paints before B1.
    test::Merge(report, 0, 1, 1, 1);
    // A2 and C3 get values so they paint texts; the order checks below locate them by the texts
    // "x" and "z".
    At(1, 0).GetDataCell()->SetValue("x");
    report.GetCell(2, 2)->MainCell()->GetDataCell()->SetValue("z");
    report.IndexCells();
    RecordingCanvas canvas;
    report.PaintCells(canvas, {0, 0, 3, 3});
    const auto texts = Texts(canvas);
    // A text that was not painted gets the index texts.size(), because find returns end.
    const auto pos = [&texts](const std::string& t) {
        return std::find(texts.begin(), texts.end(), t) - texts.begin();
    };
    EXPECT_LT(pos("a"), pos("x"));
    EXPECT_LT(pos("x"), pos("b"));
    EXPECT_LT(pos("b"), pos("c"));
    EXPECT_LT(pos("c"), pos("z"));
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "b"), 1);  // a merged cell paints once
}

TEST_F(ReportPaint, ListKindsPaintTheTemplateRowWithoutBackground)
{
    // In the planar list kind the template row paints no background. The basic kind paints one
    // brush per cell, three in all.
    report.Kind = rkPlanar;
    RecordingCanvas canvas;
    report.PaintCells(canvas, {0, 1, 1, 3});  // the template row
    EXPECT_TRUE(CallsOf(canvas, "brush").empty());
    RecordingCanvas basic;
    report.Kind = rkBasic;
    report.PaintCells(basic, {0, 1, 1, 3});
    EXPECT_EQ(CallsOf(basic, "brush").size(), 3u);
}

TEST_F(ReportPaint, SummaryUnitsNameTheirLowerUnitsInVariableLengthHeadings)
{
    report.Kind = rkPlanar;
    // With gather type 2 and business type "9", each heading above a data cell that has a detail
    // name is painted as that name with the lower-unit prefix. Column C has no detail name and
    // keeps "c". With business type "0" the plain headings come back.
    report.D2GatherType = 2;
    At(1, 0).GetDataCell()->DetailName = "单位代码";
    At(1, 1).GetDataCell()->DetailName = "单位名称";
    task.CurrentBtype = "9";
    RecordingCanvas canvas;
    report.PaintCells(canvas, {0, 0, 1, 3});
    EXPECT_EQ(Texts(canvas), (std::vector<std::string>{"下级单位代码", "下级单位名称", "c"}));
    task.CurrentBtype = "0";
    RecordingCanvas plain;
    report.PaintCells(plain, {0, 0, 1, 3});
    EXPECT_EQ(Texts(plain), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(ReportPaint, PaintRectKeepsToTheVisibleRangeAndPaintsHeaderCellsOverTheGrid)
{
    THeadCell& title = report.AddHeadCell("T1");
    THeadMainCell& head = *title.HeadMainCell();
    head.MakeTextCell("title");
    head.Position = {0, 0, 40, 15};
    RecordingCanvas canvas;
    // Only columns B-C are painted, and header cells are painted after the grid cells. Passing
    // false leaves header cells out.
    report.PaintRect(canvas, {0, 0, 75, 60}, true, {1, 0, 3, 2});  // columns B-C visible
    EXPECT_EQ(Texts(canvas), (std::vector<std::string>{"b", "c", "title"}));
    RecordingCanvas gridOnly;
    report.PaintRect(gridOnly, {0, 0, 75, 20}, false, {0, 0, 3, 3});
    EXPECT_EQ(Texts(gridOnly), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(ReportPaint, HeaderCellsFitTheirTexts)
{
    THeadMainCell& head = *report.AddHeadCell("T1").HeadMainCell();
    head.MakeTextCell("abcd");
    head.Font.Size = 12;  // 16 pixels high: 8 per character, 32 for the text, 35 with the tenth more
    head.Position = {10, 0, 110, 20};
    RecordingCanvas canvas;
    struct Case {
        std::uint8_t align;
        lib::TRect fitted;
    };
    // The fitted text is 35 pixels wide. Left keeps Left 10 and ends at 45, right keeps Right 110
    // and starts at 75, and center spans 42-78 around the middle at 60.
    for (const Case& c : {Case{TLayout::haLeft, {10, 0, 45, 20}}, Case{TLayout::haRight, {75, 0, 110, 20}},
                          Case{TLayout::haCenter, {42, 0, 78, 20}}}) {
        head.GetLayout().HorizontalAlign = c.align;
        report.ZoomX = report.ZoomY = 1.0F;
        EXPECT_EQ(report.FitHeadCellToText(head, canvas, head.Text), c.fitted) << int(c.align);
    }
    // At zoom 2 every edge and size doubles: Left 20, the width 70 and the height 40.
    report.ZoomX = report.ZoomY = 2.0F;
    head.GetLayout().HorizontalAlign = TLayout::haLeft;
    EXPECT_EQ(report.FitHeadCellToText(head, canvas, head.Text), (lib::TRect{20, 0, 90, 40}));

    // The width stored is the unzoomed 35, even though the zoom is still 2.
    report.FitHeadCellWidths(canvas);
    EXPECT_EQ(head.Position.Right - head.Position.Left, 35);
}

TEST_F(ReportPaint, CellTextAtAPointAndTheHeadCellFrame)
{
    RecordingCanvas canvas;
    lib::TIntPair point{5, 7};
    // The text is drawn at the point passed in, and the point comes back moved by 12 along each
    // axis.
    report.DrawCellTextAt(canvas, At(0, 2), point);
    EXPECT_EQ(point, (lib::TIntPair{17, 19}));
    ASSERT_EQ(Texts(canvas), std::vector<std::string>{"c"});
    EXPECT_EQ(CallsOf(canvas, "textout")[0].from, (ui::TPoint{5, 7}));

    THeadMainCell& head = *report.AddHeadCell("T1").HeadMainCell();
    head.Position = {10, 10, 30, 20};
    RecordingCanvas frame;
    TReport::DrawHeadCellFrame(head, frame);
    const auto rects = CallsOf(frame, "rectangle");
    ASSERT_EQ(rects.size(), 1u);
    // The frame reaches 2 pixels beyond the left and top edges and 4 beyond the right and bottom,
    // so {10,10,30,20} becomes {8,8,34,24}.
    EXPECT_EQ(rects[0].rect, (ui::TRect{8, 8, 34, 24}));
    EXPECT_EQ(rects[0].pen.Mode, ui::TPenMode::NotXor);
}

}  // namespace
}  // namespace qs::api
