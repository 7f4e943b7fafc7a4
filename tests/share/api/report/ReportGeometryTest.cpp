#include "share/api/report/Report.h"

#include "share/api/report/CalcRpf.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "tests/share/api/report/GridFixture.h"

#include <gtest/gtest.h>

#include <tuple>

namespace qs::api {
namespace {

using test::Merge;

// 4 rows x 3 columns; widths 25, 25, 40 and heights 10, 20, 30, 40 unzoomed.
class Geometry : public ::testing::Test {
protected:
    Geometry()
    {
        report.SetGridSize(4, 3);
        report.ColWidths = {25, 25, 40};
        report.RowHeights = {10, 20, 30, 40};
    }
    THeadMainCell& Head(const std::string& name, lib::TRect position)
    {
        THeadMainCell& head = *report.AddHeadCell(name).HeadMainCell();
        head.Position = head.DesignPosition = position;
        return head;
    }
    TcalcRpf report{nullptr};
};

TEST_F(Geometry, ColumnAndRowEdgesAtZooms)
{
    struct Case {
        float zoomX, zoomY;
        lib::TIntPair origin;
        int colLeft[4];
        int rowTop[5];
    };
    const Case cases[] = {
        {1.0f, 1.0f, {0, 0}, {0, 25, 50, 90}, {0, 10, 30, 60, 100}},
        // The cumulative sum is rounded down, not each size: 37.5 -> 37, 75, 135.
        {1.5f, 1.5f, {0, 0}, {0, 37, 75, 135}, {0, 15, 45, 90, 150}},
        {1.5f, 0.5f, {10, 21}, {15, 52, 90, 150}, {10, 15, 25, 40, 60}},
        {0.25f, 2.0f, {3, 3}, {0, 6, 12, 22}, {6, 26, 66, 126, 206}},
    };
    for (const Case& c : cases) {
        report.ZoomX = c.zoomX;
        report.ZoomY = c.zoomY;
        report.Origin = c.origin;
        SCOPED_TRACE(testing::Message() << c.zoomX << "/" << c.zoomY);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(report.GetColLeft(i), c.colLeft[i]) << i;
        for (int i = 0; i < 5; ++i) EXPECT_EQ(report.GetRowTop(i), c.rowTop[i]) << i;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(report.GetColWidthPx(i), c.colLeft[i + 1] - c.colLeft[i]);
        EXPECT_EQ(report.GetGridSize(),
                  (lib::TIntPair{c.colLeft[3] - c.colLeft[0], c.rowTop[4] - c.rowTop[0]}));
        EXPECT_EQ(report.GetContentExtent(), (lib::TIntPair{c.colLeft[3], c.rowTop[4]}));
        EXPECT_EQ(report.RangeToRect({1, 1, 2, 2}),
                  (lib::TRect{c.colLeft[1], c.rowTop[1], c.colLeft[3], c.rowTop[3]}));
    }
}

TEST_F(Geometry, SizesStoredUnzoomed)
{
    report.ZoomX = 1.5f;
    report.ZoomY = 2.0f;
    report.SetColWidthPx(0, 38);  // 25.33
    report.SetColWidthPx(1, 39);  // 26
    report.SetRowHeightPx(0, 1);  // 0.5 goes up
    report.SetRowHeightPx(1, 3);  // 1.5 goes up
    report.SetColWidthPx(7, 10);  // outside the grid: nothing
    EXPECT_EQ(report.ColWidths, (std::vector<std::int32_t>{25, 26, 40}));
    EXPECT_EQ(report.RowHeights, (std::vector<std::int32_t>{1, 2, 30, 40}));
    EXPECT_EQ(report.GetZoomFactor(), 1.5f);
    report.SetScaledGridOrigin({16, 5});  // 10.67 and 2.5
    EXPECT_EQ(report.Origin, (lib::TIntPair{11, 3}));
    EXPECT_EQ(report.GetScaledGridOrigin(), (lib::TIntPair{16, 6}));
    report.SetScaledGridOriginX(-3);  // -2 (half away from zero)
    EXPECT_EQ(report.Origin.X, -2);
}

TEST_F(Geometry, PointsToCells)
{
    report.ZoomX = report.ZoomY = 1.5f;
    report.Origin = {10, 10};  // 15 zoomed; columns end at 52, 90, 150; rows at 30, 60, 105, 165
    const std::tuple<int, int> xs[] = {{0, -1}, {15, -1}, {16, 0},  {52, 0}, {53, 1},
                                       {90, 1}, {150, 2}, {151, 3}, {999, 3}};
    for (const auto& [x, col] : xs) EXPECT_EQ(report.ColAtX(x), col) << x;
    const std::tuple<int, int> ys[] = {{15, -1}, {16, 0}, {30, 0}, {31, 1}, {165, 3}, {166, 4}};
    for (const auto& [y, row] : ys) EXPECT_EQ(report.RowAtY(y), row) << y;

    TCellRange range{};
    ASSERT_TRUE(report.RectToRange({0, 0, 60, 40}, range));  // clipped at the top-left
    EXPECT_EQ(range, (TCellRange{0, 0, 2, 2}));
    ASSERT_TRUE(report.RectToRange({100, 100, 999, 999}, range));  // clipped at the bottom-right
    EXPECT_EQ(range, (TCellRange{2, 2, 2, 1}));
    EXPECT_FALSE(report.RectToRange({200, 0, 300, 100}, range));  // right of the grid
    EXPECT_FALSE(report.RectToRange({0, 0, 10, 10}, range));      // above and left of it
}

TEST_F(Geometry, AreasAndRanges)
{
    Merge(report, 1, 0, 2, 1);  // A2:B3
    const TCellRange area{0, 1, 2, 2};
    EXPECT_EQ(report.AreaMainCellAt(2, 1), report.GetCell(1, 0)->MainCell());
    EXPECT_EQ(report.AreaMainCellAt(4, 0), nullptr);
    EXPECT_EQ(report.GetCell(1, 0)->MainCell()->GetRect(), (lib::TRect{0, 10, 50, 60}));
    // A cell whose column or row has no size is hidden; a merged area needs all of its columns at 0.
    report.ColWidths[2] = 0;
    report.ColWidths[1] = 0;
    EXPECT_FALSE(report.GetCell(0, 2)->MainCell()->IsVisible());
    EXPECT_TRUE(report.GetCell(0, 2)->MainCell()->IsEmptyRect());
    EXPECT_TRUE(report.GetCell(1, 0)->MainCell()->IsVisible());
    report.ColWidths = {25, 25, 40};
    report.RowHeights[3] = 0;
    EXPECT_FALSE(report.GetCell(3, 0)->MainCell()->IsVisible());
    report.RowHeights[3] = 40;

    struct Case {
        TCellRange range;
        bool isArea, notOneArea;
        TCellRange expanded;
    };
    const Case cases[] = {
        {area, true, false, area},
        {{0, 0, 1, 1}, true, false, {0, 0, 1, 1}},
        {{1, 2, 1, 1}, false, true, area},          // inside the area: its whole area
        {{0, 0, 3, 2}, true, true, {0, 0, 3, 2}},   // A1:B3 holds whole areas
        {{1, 2, 2, 2}, false, true, {0, 1, 3, 3}},  // B3:C4 grows to A2:C4
        {{1, 1, 1, 2}, false, true, area},          // B2:C2 would give A2:C2, which cuts the area
        {{0, 2, 2, 1}, false, true, area},          // A3:A4 likewise
        {{2, 0, 4, 1}, true, true, {2, 0, 4, 1}},
        {{1, 0, 2, 1}, false, true, {1, 0, 1, 1}},  // B1:B2 cuts the area: B1 alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.range.col << "," << c.range.row << "," << c.range.rowCount << ","
                                        << c.range.colCount);
        EXPECT_EQ(report.IsAreaRange(c.range), c.isArea);
        EXPECT_EQ(report.RangeIsNotOneArea(c.range), c.notOneArea);
        EXPECT_EQ(report.ExpandRangeToAreas(c.range), c.expanded);
    }
    TCellRange snapped{};
    ASSERT_TRUE(report.SnapRect({30, 40, 35, 45}, snapped));  // inside B3
    EXPECT_EQ(snapped, area);

    // Hits: a visible header cell first, else the grid's area main cell.
    THeadMainCell& head = Head("T", {20, 20, 60, 30});
    THeadMainCell& hidden = Head("H", {0, 0, 100, 100});
    hidden.Visible = 0;
    EXPECT_EQ(report.HitTest({30, 25}, true), &head);
    EXPECT_EQ(report.HitTest({30, 25}, false), report.GetCell(1, 0)->MainCell());
    EXPECT_EQ(report.HitTest({60, 25}, true), report.GetCell(1, 2)->MainCell());  // right edge is outside
    EXPECT_EQ(report.HitTest({95, 25}, false), nullptr);
    EXPECT_EQ(report.HeadCellAt({5, 5}), nullptr);  // only the hidden one is there
}

TEST(Ranges, UnionAndIntersection)
{
    struct Case {
        TCellRange a, b, sum;
        bool meet;
        TCellRange common;
    };
    const Case cases[] = {
        {{0, 0, 2, 2}, {1, 1, 2, 2}, {0, 0, 3, 3}, true, {1, 1, 1, 1}},
        {{0, 0, 1, 1}, {3, 4, 1, 1}, {0, 0, 5, 4}, false, {}},
        {{0, 0, 2, 2}, {2, 0, 2, 2}, {0, 0, 2, 4}, false, {}},  // touching is not meeting
        {{1, 1, 0, 0}, {2, 2, 1, 1}, {2, 2, 1, 1}, false, {}},
        {{1, 1, 0, 0}, {-1, 2, 1, 1}, {1, 1, 0, 0}, false, {}},  // neither covers a cell: a
        {{0, 0, 5, 5}, {1, 2, 1, 1}, {0, 0, 5, 5}, true, {1, 2, 1, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TReport::UnionRanges(c.a, c.b), c.sum);
        TCellRange r{9, 9, 9, 9};
        EXPECT_EQ(TReport::IntersectRanges(r, c.a, c.b), c.meet);
        if (c.meet) {
            EXPECT_EQ(r, c.common);
        }
    }
    EXPECT_FALSE(TReport::IsValidRange({-1, 0, 1, 1}));
    EXPECT_FALSE(TReport::IsValidRange({0, 0, 1, 0}));
    EXPECT_TRUE(TReport::IsValidRange({0, 0, 1, 1}));
}

TEST_F(Geometry, SelectionAndDataCellRanges)
{
    Merge(report, 0, 0, 0, 1);
    for (int c = 0; c < 3; c += 2) report.GetCell(0, c)->MainCell()->MakeTextCell("h");
    const auto changed = report.SelectRange({0, 0, 2, 3}, true);
    EXPECT_EQ(changed.size(), 5u);  // A1 (merged with B1), C1, A2, B2, C2
    EXPECT_EQ(report.SelectRange({0, 0, 1, 3}, true).size(), 0u);
    EXPECT_EQ(report.SelectRange({1, 1, 5, 5}, false).size(), 2u);  // B2, C2; the range is clipped
    EXPECT_EQ(report.GetCell(1, 0)->MainCell()->Selected, 1);

    EXPECT_FALSE(report.RangeHasOnlyDataCells({0, 0, 2, 2}));
    EXPECT_TRUE(report.RangeHasOnlyDataCells({0, 1, 3, 3}));
    // A list's total cell below an auto-summed number counts as data.
    report.Kind = rkPlanar;
    TDataCell* amount = report.GetCell(1, 0)->MainCell()->GetDataCell();
    amount->DataType = dtN;
    amount->SetAutoSum(true);
    report.GetCell(2, 0)->MainCell()->MakeTextCell("");
    EXPECT_TRUE(report.RangeHasOnlyDataCells({0, 1, 2, 1}));
    report.GetCell(2, 1)->MainCell()->MakeTextCell("");
    EXPECT_FALSE(report.RangeHasOnlyDataCells({0, 1, 2, 2}));
}

TEST_F(Geometry, HeaderCells)
{
    report.Origin = {20, 30};
    THeadMainCell& title = Head("TITLE", {0, 0, 30, 20});
    // Aligned over the unzoomed columns (90 wide from x 20), the width kept.
    const std::pair<int, int> aligned[] = {{0, 0}, {1, 20}, {2, 80}, {3, 50}, {4, 50}};
    for (const auto& [option, left] : aligned) {
        title.HoriAlignOption = static_cast<std::uint8_t>(option);
        report.AlignHeadCell(title);
        EXPECT_EQ(title.Position.Left, left) << option;
        EXPECT_EQ(title.Position.Right - title.Position.Left, 30) << option;
    }
    report.ZoomX = report.ZoomY = 1.5f;  // origin (30, 45); rows end at 60, 90, 135, 195
    THeadMainCell& footer = Head("FOOT", {10, 140, 50, 150});  // 210..225 zoomed: below the grid
    THeadMainCell& note = Head("NOTE", {10, 50, 20, 55});      // top 75 lies in row 1
    EXPECT_EQ(report.GetContentExtent(), (lib::TIntPair{30 + 135, 225}));
    footer.Visible = 0;
    EXPECT_EQ(report.GetContentExtent(), (lib::TIntPair{30 + 135, 45 + 150}));
    EXPECT_EQ(report.GetHeadCellRowPlace(footer), (lib::TRect{15, 215, 75, 230}));
    EXPECT_EQ(report.GetHeadCellRowPlace(note), (lib::TRect{15, 76, 30, 84}));
    EXPECT_EQ(report.GetHeadCellRowPlace(title), title.GetRect());  // above the grid: in place

    EXPECT_EQ(report.FindSelectedHeadCell(), nullptr);
    note.HeadSelected = 1;
    EXPECT_EQ(report.FindSelectedHeadCell(), &note);
    // NOTE is (15, 75, 30, 83): grown by 4 and, selected, moved by 1 it reaches (12, 72, 35, 88).
    EXPECT_EQ(report.CollectHeadCellsInRect({34, 87, 40, 90}), std::vector<THeadMainCell*>{&note});
    EXPECT_TRUE(report.CollectHeadCellsInRect({35, 60, 40, 90}).empty());
    note.HeadSelected = 0;
    EXPECT_TRUE(report.CollectHeadCellsInRect({34, 87, 40, 90}).empty());
}

TEST_F(Geometry, TitleCells)
{
    report.Origin = {10, 20};            // columns 90 wide, rows 100 high
    report.ZoomX = report.ZoomY = 2.0f;  // placement works unzoomed
    struct Case {
        int alignment;
        bool above;
        lib::TIntPair size;
        lib::TRect position;
    };
    const Case cases[] = {
        {0, true, {40, 30}, {10, -40, 50, -10}},   // 20 - 30 - 30
        {1, false, {40, 30}, {55, 130, 95, 160}},  // 90 + 10 - 40 - 5; 100 + 20 + 10
        {2, true, {40, 30}, {35, -40, 75, -10}},   // (90 - 40) div 2 + 10
        {2, true, {200, 30}, {0, -40, 200, -10}},  // would start left of 0
        {7, false, {40, 30}, {0, 130, 40, 160}},
    };
    int n = 0;
    for (const Case& c : cases) {
        THeadCell& cell = report.AddTitleCell("标题", c.alignment, nullptr, c.above, c.size);
        THeadMainCell& main = *cell.HeadMainCell();
        EXPECT_EQ(main.Position, c.position) << c.alignment;
        EXPECT_EQ(main.DesignPosition, c.position);
        EXPECT_EQ(main.Name, "HH" + std::to_string(++n));
        EXPECT_EQ(report.FindHeadCell(main.Name), &cell);
    }
    THeadMainCell& first = *report.FindHeadCell("HH1")->HeadMainCell();
    EXPECT_EQ(first.Text, "标题");
    EXPECT_EQ(first.Kind, mkText);
    EXPECT_EQ(first.Flags, 169);
    EXPECT_EQ(first.Font, (lib::TFont{"楷体_GB2312", 24, lib::fsBold, 0}));
    EXPECT_EQ(first.Borders[0].Style, lib::psClear);
    EXPECT_TRUE(first.IsVisible());
    const lib::TFont own{"黑体", 16, 0, 0xFF};
    EXPECT_EQ(report.AddTitleCell("x", 0, &own, true, {1, 1}).HeadMainCell()->Font, own);
}

TEST(CellLines, EndPointsOnTheEdges)
{
    const lib::TRect r{10, 20, 40, 50};  // 30 x 30
    struct Case {
        std::uint16_t code;
        lib::TIntPair from, to;
    };
    const Case cases[] = {
        {0x0023, {10, 50}, {40, 40}},  // the left edge starts bottom-left; two thirds down the right edge
        {0x1030, {10, 20}, {40, 50}},  // the top edge starts top-left, the bottom edge bottom-right
        {0x1121, {20, 20}, {40, 30}},  // a third along the top to a third down the right
        {0x0233, {10, 35}, {20, 50}},  // half up the left to two thirds leftwards along the bottom
        {0x1323, {30, 20}, {40, 40}}, {0x5F00, {10, 20}, {10, 50}},  // unknown edge and position
    };
    for (const Case& c : cases) {
        const auto [from, to] = CellLineEnds(c.code, r);
        EXPECT_EQ(from, c.from) << std::hex << c.code;
        EXPECT_EQ(to, c.to) << std::hex << c.code;
    }
    // Rounded half away from zero: half of 5 is 3.
    EXPECT_EQ(CellLineEnds(0x1200, {0, 0, 5, 5}).first, (lib::TIntPair{3, 0}));
}

}  // namespace
}  // namespace qs::api
