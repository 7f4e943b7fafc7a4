// Cell drawing on the recording canvas, whose fixed-pitch font (ASCII 6 pixels wide, other characters
// 12, lines 12 high at the default height) makes every place computable by hand.
#include "lib/CanvasUtils.h"
#include "tests/support/RecordingCanvas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qs::lib {
namespace {

using test::RecordingCanvas;
using ui::TPoint;
using ui::TRect;

// One drawn text and the point it was drawn at, so a whole drawing result compares in one
// EXPECT_EQ.
struct Placed {
    std::string text;
    TPoint at;
    bool operator==(const Placed&) const = default;
};

// gtest uses this to print Placed values in failure messages.
void PrintTo(const Placed& p, std::ostream* os)
{
    *os << '"' << p.text << "\" at (" << p.at.X << ", " << p.at.Y << ")";
}

// Collects textout calls in call order, so expectations also check the drawing order.
std::vector<Placed> TextsOf(const RecordingCanvas& canvas)
{
    std::vector<Placed> placed;
    for (const auto& c : canvas.All("textout")) placed.push_back({c.text, c.from});
    return placed;
}

// Builds a layout with wrapping off and text horizontal by default, as most tests use.
TTextLayout Layout(std::uint8_t h, std::uint8_t v, bool wrap = false, bool horizontal = true)
{
    TTextLayout layout;
    layout.HorizontalAlign = h;
    layout.VerticalAlign = v;
    layout.WordWrap = wrap;
    layout.HorizontalText = horizontal;
    return layout;
}

// The first row's a has swapped corners ({10,10,0,0}) and gives the same result as {0,0,10,10}
// would.
TEST(CanvasGeometry, IntersectionNormalisesCornersAndReportsEmptiness)
{
    struct Case {
        TRect a, b, expected;
        bool nonEmpty;
    };
    for (const Case& c : {Case{{10, 10, 0, 0}, {5, 5, 20, 20}, {5, 5, 10, 10}, true},
                          Case{{0, 0, 10, 10}, {10, 0, 20, 10}, {10, 0, 10, 10}, true},  // touching edges
                          Case{{0, 0, 10, 10}, {11, 0, 20, 10}, {11, 0, 10, 10}, false},
                          Case{{0, 20, 10, 30}, {0, 0, 10, 10}, {0, 20, 10, 10}, false}}) {
        TRect dest;
        // Touching edges give a zero-width rectangle that still counts as non-empty. When the
        // rectangles miss, dest still gets the larger near edges and the smaller far edges (left
        // 11, right 10) and the result is false.
        EXPECT_EQ(IntersectRects(dest, c.a, c.b), c.nonEmpty);
        EXPECT_EQ(dest, c.expected);
    }
}

TEST(CanvasGeometry, ClampAndCoordinateConversions)
{
    EXPECT_EQ(ClampInt(-3, 0, 10), 0);
    EXPECT_EQ(ClampInt(13, 0, 10), 10);
    EXPECT_EQ(ClampInt(7, 0, 10), 7);
    RecordingCanvas canvas;
    canvas.Scale = 3;
    // With Scale 3, logical to device multiplies each coordinate by 3, and the reverse divides by
    // 3.
    EXPECT_EQ(LogRectToDevice(canvas, MakeRect(1, 2, 3, 4)), MakeRect(3, 6, 9, 12));
    EXPECT_EQ(DeviceRectToLog(canvas, MakeRect(3, 6, 9, 12)), MakeRect(1, 2, 3, 4));
    EXPECT_EQ(DevicePointToLog(canvas, MakePoint(30, 60)), MakePoint(10, 20));
}

TEST(CanvasText, CharactersAreCountedByTheCodePage)
{
    struct Case {
        std::string text;
        int count;
    };
    // U+F781 is how a lone GBK lead byte 0x81 lives in memory: it counts as one character.
    for (const Case& c :
         {Case{"", 0}, Case{"abc", 3}, Case{"报表", 2}, Case{"a报b表", 4}, Case{"报\xEF\x9E\x81", 2}}) {
        // "a报b表" counts 4: ASCII and CJK characters count one each, not by byte.
        EXPECT_EQ(CharCount(c.text), c.count) << c.text;
    }
}

TEST(CanvasText, BlockSizeIsTheWidestLineByTheLineHeightTimesLines)
{
    RecordingCanvas canvas;
    // The widest line is 报表数 at 3 x 12 = 36, and three lines at 12 give 36; the CRLF and the lone
    // LF both end a line.
    EXPECT_EQ(TextBlockSize(canvas, "ab\r\n报表数\nc"), MakePoint(36, 36));
}

TEST(CanvasText, WrapCutsByWidthWithoutSplittingCharacters)
{
    struct Case {
        std::string line;
        int width;
        std::vector<std::string> pieces;
    };
    for (const Case& c :
         {Case{"报表数据abc", 40, {"报表数", "据abc"}}, Case{"报表数据abc", 36, {"报表数", "据abc"}},
          Case{"报表数据abc", 35, {"报表", "数据a", "bc"}}, Case{"abcdefg", 20, {"abc", "def", "g"}},
          Case{"报表", 5, {"报", "表"}},  // a character wider than the cell still gets a piece
          Case{"", 40, {""}}}) {
        RecordingCanvas canvas;
        // Pieces take characters while their width stays within the cell. At 36 the three 12-wide
        // characters fit exactly, but at 35 only two do. "abcdefg" in 20 splits every 3 characters
        // (18, since 4 would be 24). An empty line gives one empty piece.
        EXPECT_EQ(WrapLineByWidth(canvas, c.line, c.width), c.pieces) << c.line << " in " << c.width;
    }
}

TEST(CanvasText, HorizontalAlignmentOffsets)
{
    // Rectangle 100 x 40 at (100, 50); "ab" is 12 wide, a line 12 high.
    struct Case {
        std::uint8_t h, v;
        TPoint at;
    };
    for (const Case& c : {Case{TTextLayout::haLeft, TTextLayout::vaTop, {101, 52}},
                          Case{TTextLayout::haRight, TTextLayout::vaTop, {187, 52}},
                          Case{TTextLayout::haCenter, TTextLayout::vaTop, {144, 52}},
                          Case{TTextLayout::haLeft, TTextLayout::vaMiddle, {101, 64}},
                          Case{TTextLayout::haLeft, TTextLayout::vaBottom, {101, 78}}}) {
        RecordingCanvas canvas;
        // Traced against the rectangle: left 100 + 1 = 101, right 200 - 1 - 12 = 187, centre 150 -
        // 6 = 144, top 50 + 2 = 52, middle 50 + (40 - 12) / 2 = 64, bottom 90 - 12 = 78.
        DrawLayoutText(canvas, {100, 50, 200, 90}, "ab", Layout(c.h, c.v));
        EXPECT_EQ(TextsOf(canvas), (std::vector<Placed>{{"ab", c.at}})) << int(c.h) << "/" << int(c.v);
        EXPECT_EQ(canvas.All("textout")[0].rect, (TRect{100, 50, 200, 90}));  // clipped to the cell
    }
}

TEST(CanvasText, CentringRoundsHalfToEvenAndMiddleTruncatesTowardsZero)
{
    RecordingCanvas canvas;
    // Width 101: 50.5 - 6 = 44.5 goes to 44. Height 11 with three wrapped lines: (11 - 36) / 2 = -12.
    DrawLayoutText(canvas, {0, 0, 101, 11}, "ab\ncd\nef",
                   Layout(TTextLayout::haCenter, TTextLayout::vaMiddle, true));
    // Later lines follow the first by the 12-pixel line height, even above the cell's top.
    EXPECT_EQ(TextsOf(canvas), (std::vector<Placed>{{"ab", {44, -12}}, {"cd", {44, 0}}, {"ef", {44, 12}}}));
}

TEST(CanvasText, BottomAlignmentStacksUpwardsAndEmptyLinesKeepTheirPlace)
{
    RecordingCanvas canvas;
    DrawLayoutText(canvas, {0, 0, 100, 60}, "甲\n\n乙",
                   Layout(TTextLayout::haLeft, TTextLayout::vaBottom, true));
    // 60 - 3 x 12 = 24 puts 甲 at 24; the empty line takes 36 without a textout, and 乙 lands at 48.
    EXPECT_EQ(TextsOf(canvas), (std::vector<Placed>{{"甲", {1, 24}}, {"乙", {1, 48}}}));
}

TEST(CanvasText, WrappedChineseTextRunsDownTheCell)
{
    RecordingCanvas canvas;
    DrawLayoutText(canvas, {10, 0, 51, 100}, "报表数据abc\nx",
                   Layout(TTextLayout::haLeft, TTextLayout::vaTop, true));
    // The cell is 41 wide: 报表数 is 36, and adding 据 would make 48. x is 10 + 1, and lines step by
    // 12 from 2.
    EXPECT_EQ(TextsOf(canvas),
              (std::vector<Placed>{{"报表数", {11, 2}}, {"据abc", {11, 14}}, {"x", {11, 26}}}));
}

TEST(CanvasText, WithoutWrapTheFontShrinksUntilTheTextFits)
{
    struct Case {
        std::string text;
        TRect rect;
        int height;  // the font height the text is drawn with
    };
    for (const Case& c : {Case{"a\nb\nc", {0, 0, 100, 13}, 4},    // three lines one line high
                          Case{"报表报表", {0, 0, 30, 100}, 7},   // 4 x 7 = 28 fits into 30
                          Case{"ab", {0, 0, 100, 40}, 12},        // fits: unchanged
                          Case{"a\nb\nc", {0, 0, 100, 0}, 1}}) {  // never fits: stops at the smallest font
        RecordingCanvas canvas;
        // A font height of 5 would give 15 for three lines, and 8 would give 32 for four CJK
        // characters, so 4 and 7 are the largest that fit.
        DrawLayoutText(canvas, c.rect, c.text, Layout(TTextLayout::haLeft, TTextLayout::vaTop));
        ASSERT_FALSE(canvas.All("textout").empty()) << c.text;
        for (const auto& call : canvas.All("textout")) {
            EXPECT_EQ(call.font.Height, c.height) << c.text;
            // Text is drawn over a clear brush so the cell's fill shows behind it.
            EXPECT_EQ(call.brush.Style, ui::bsClear);
        }
        EXPECT_EQ(canvas.GetFont().Height, 12) << "the caller's font comes back";
        // The caller's solid brush is restored too.
        EXPECT_EQ(canvas.GetBrush().Style, ui::bsSolid);
    }
}

TEST(CanvasText, WrappedTextIsNeverShrunk)
{
    RecordingCanvas canvas;
    DrawLayoutText(canvas, {0, 0, 100, 13}, "a\nb\nc", Layout(TTextLayout::haLeft, TTextLayout::vaTop, true));
    // Three lines need 36 pixels and overflow the 13-pixel cell, yet wrapped text keeps the
    // 12-pixel font.
    ASSERT_EQ(canvas.All("textout").size(), 3u);
    EXPECT_EQ(canvas.All("textout")[2].font.Height, 12);
}

TEST(CanvasText, VerticalTextIsACentredColumnOfCharacters)
{
    // A column is as wide as "啊a" (18), a character 12 high.
    RecordingCanvas canvas;
    DrawLayoutText(canvas, {0, 0, 60, 100}, "报表",
                   Layout(TTextLayout::haCenter, TTextLayout::vaMiddle, false, false));
    // Columns start at round(30 - 9) = 21, characters at round(50 - 12) = 38, centred: 21 + (18 - 12) / 2.
    EXPECT_EQ(TextsOf(canvas), (std::vector<Placed>{{"报", {24, 38}}, {"表", {24, 50}}}));
}

TEST(CanvasText, WrappedVerticalTextFillsColumnsByCharacterCount)
{
    // 25 / 12 rounds to 2 characters a column.
    RecordingCanvas canvas;
    DrawLayoutText(canvas, {0, 0, 100, 25}, "一二三四五",
                   Layout(TTextLayout::haLeft, TTextLayout::vaTop, true, false));
    // Columns are 18 wide and characters are centred in them by (18 - 12) / 2 = 3, so columns at
    // 0, 18 and 36 put characters at 3, 21 and 39; rows go 0 then 12.
    EXPECT_EQ(TextsOf(canvas),
              (std::vector<Placed>{
                  {"一", {3, 0}}, {"二", {3, 12}}, {"三", {21, 0}}, {"四", {21, 12}}, {"五", {39, 0}}}));
}

TEST(CanvasText, ColumnsWhollyOutsideTheCellAreSkipped)
{
    // Right-aligned three columns of 18 in a cell 20 wide: they start at 20 - 54 = -34; only the last
    // (at 2) and the middle one (at -16, reaching 2) touch the cell; "b" and "c" are centred in them (+6).
    RecordingCanvas canvas;
    DrawLayoutText(canvas, {0, 0, 20, 100}, "a\nb\nc",
                   Layout(TTextLayout::haRight, TTextLayout::vaBottom, true, false));
    // Both sit at 100 - 12 = 88, the bottom of the cell.
    EXPECT_EQ(TextsOf(canvas), (std::vector<Placed>{{"b", {-10, 88}}, {"c", {8, 88}}}));
}

TEST(CanvasText, EmptyTextDrawsNothing)
{
    RecordingCanvas canvas;
    DrawLayoutText(canvas, {0, 0, 100, 100}, "", Layout(TTextLayout::haLeft, TTextLayout::vaTop));
    // Nothing at all is recorded, not even font or brush changes.
    EXPECT_EQ(canvas.Ops(), "");
}

TEST(CanvasCells, BordersAreDrawnInOrderWithTheirPens)
{
    const TBorderLine red{0x0000FF, 1, psSolid}, dashed{0x00FF00, 1, psDash}, wide{0xFF0000, 2, psDot},
        none{0x000000, 1, psClear}, zero{0x000000, 0, psSolid};
    struct Case {
        std::array<TBorderLine, 4> borders;
        bool raised;
        std::vector<std::pair<TPoint, TPoint>> lines;
        std::vector<ui::TPen> pens;
    };
    const ui::TPen white{ui::clWhite, 1, psSolid};
    const TRect r{10, 20, 50, 40};
    for (const Case& c :
         {Case{{red, dashed, wide, red},
               false,
               {{{10, 40}, {10, 20}}, {{10, 20}, {50, 20}}, {{50, 20}, {50, 40}}, {{50, 40}, {10, 40}}},
               {{0x0000FF, 1, psSolid}, {0x00FF00, 1, psDash}, {0xFF0000, 2, psDot}, {0x0000FF, 1, psSolid}}},
          Case{{none, zero, red, none}, false, {{{50, 20}, {50, 40}}}, {{0x0000FF, 1, psSolid}}},
          Case{{red, red, none, none},
               true,
               {{{10, 40}, {10, 20}}, {{11, 39}, {11, 21}}, {{10, 20}, {50, 20}}, {{11, 21}, {49, 21}}},
               {{0x0000FF, 1, psSolid}, white, {0x0000FF, 1, psSolid}, white}},
          Case{{none, none, none, none}, true, {}, {}}}) {
        RecordingCanvas canvas;
        // The canvas starts with a NotXor pen; the expected pens give no mode, so the borders must
        // not carry the pen set here.
        canvas.SetPen({0, 1, psSolid, ui::TPenMode::NotXor});
        // Borders are given as left, top, right, bottom and drawn in that order: left from the
        // bottom corner up, top left to right, right downwards, bottom right to left. Lines with
        // psClear or width 0 are skipped. Raised adds a white line one pixel inside after each
        // drawn border, e.g. (11, 39) to (11, 21) for the left.
        DrawCellBorders(canvas, r, c.borders, c.raised);
        const auto lines = canvas.All("line");
        ASSERT_EQ(lines.size(), c.lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(lines[i].from, c.lines[i].first);
            EXPECT_EQ(lines[i].to, c.lines[i].second);
            EXPECT_EQ(lines[i].pen, c.pens[i]);
        }
    }
}

TEST(CanvasCells, EmptyLines)
{
    // Width 0 or psClear makes a line empty, whatever the other fields are.
    EXPECT_TRUE(IsEmptyLine({0, 0, psSolid}));
    EXPECT_TRUE(IsEmptyLine({0, 3, psClear}));
    EXPECT_FALSE(IsEmptyLine({0, 1, psDot}));
}

TEST(CanvasCells, BackgroundTakesTheBrushOnTheBackColourOrNothingWhenClear)
{
    RecordingCanvas clear;
    // A clear style records nothing, not even a pen or brush change.
    FillCellBackground(clear, {0, 0, 10, 10}, 0x00FFFF, ui::bsClear, 0x0000FF);
    EXPECT_EQ(clear.Ops(), "");

    RecordingCanvas hatched;
    FillCellBackground(hatched, {0, 0, 10, 10}, 0x00FFFF, 4, 0x0000FF);
    // Any other style gives one fill call. The brush takes the style and the last colour, while
    // the first colour goes to both the background and the pen.
    ASSERT_EQ(hatched.Ops(), "brush");
    const auto& call = hatched.Calls()[0];
    EXPECT_EQ(call.rect, (TRect{0, 0, 10, 10}));
    EXPECT_EQ(call.brush, (ui::TBrush{4, 0x0000FF}));
    EXPECT_EQ(call.background, 0x00FFFFu);
    EXPECT_EQ(call.pen.Color, 0x00FFFFu);
}

TEST(CanvasCells, XorFramesUseNotXorAndGiveThePenModeBack)
{
    RecordingCanvas canvas;
    canvas.SetPen({0, 1, psDot, ui::TPenMode::Copy});
    // The frame's pen takes the given colour and width, with solid style and NotXor mode, whatever
    // the canvas pen was.
    DrawXorFrame(canvas, {1, 2, 3, 4}, 0x123456, 2);
    DrawXorFilledRect(canvas, {5, 6, 7, 8}, 0x00FF00);
    const auto rects = canvas.All("rectangle");
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0].pen, (ui::TPen{0x123456, 2, psSolid, ui::TPenMode::NotXor}));
    EXPECT_EQ(rects[1].pen.Mode, ui::TPenMode::NotXor);
    EXPECT_EQ(rects[1].brush, (ui::TBrush{ui::bsSolid, 0x00FF00}));
    // The caller's Copy mode is restored after both calls.
    EXPECT_EQ(canvas.GetPen().Mode, ui::TPenMode::Copy);
}

}  // namespace
}  // namespace qs::lib
