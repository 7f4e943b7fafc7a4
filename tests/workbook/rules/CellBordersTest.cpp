// Border sides as tables: style words to the dialog's line styles and back, the side a click picks, and
// which right and bottom sides the neighbours allow on a report with merged areas.
#include "workbook/rules/CellBorders.h"

#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "scripts/sampletask/SampleBuild.h"
#include "share/api/task/Task.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qs::workbook {
namespace {

std::uint32_t Style(int width, int pen, int doubled = 0)
{
    return static_cast<std::uint32_t>(width) | static_cast<std::uint32_t>(pen) << 8 |
           static_cast<std::uint32_t>(doubled) << 16;
}

TEST(CellBorderRules, StyleWordsReadAsLineStyles)
{
    struct Case {
        std::uint32_t style;
        int index;
    };
    const std::vector<Case> cases = {
        {Style(1, lib::psSolid), 0},
        {Style(1, lib::psDot), 2},
        {Style(1, lib::psDashDotDot), 4},
        {Style(0, lib::psClear), 5},  // no line at all
        {Style(2, lib::psDash), 6},   // any 2-pixel line is the 2-pixel solid entry
        {Style(3, lib::psSolid), 7},
        {Style(1, lib::psSolid, 1), 8},     // the double-line byte
        {Style(1, lib::psInsideFrame), 8},  // what entry 8 writes reads back as itself
        {Style(1, 9), 9},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StyleIndexOf(c.style), c.index) << std::hex << c.style;
        const std::uint32_t rewritten = StyleWithIndex(c.style, c.index);
        EXPECT_EQ(static_cast<int>(rewritten & 0xFF), kLineStyles[static_cast<std::size_t>(c.index)].Width);
        EXPECT_EQ(static_cast<int>((rewritten >> 8) & 0xFF),
                  kLineStyles[static_cast<std::size_t>(c.index)].PenStyle);
        EXPECT_EQ(rewritten & 0xFF0000u, c.style & 0xFF0000u);  // the double-line byte stays
        // Rewritten, a side reads back as the same entry; entry 9 (no line of width 0) as the offered 5.
        EXPECT_EQ(StyleIndexOf(rewritten), c.index == 9 ? 5 : c.index) << "again " << c.index;
    }
    EXPECT_THROW(StyleIndexOf(Style(1, 12)), EAbort);
}

TEST(CellBorderRules, AClickPicksTheNearestSideOrTheSideItLiesBeyond)
{
    const lib::TRect inner{20, 20, 120, 80};
    struct Case {
        lib::TIntPair at;
        int side;
    };
    const std::vector<Case> cases = {
        {{22, 50}, 0},  {{70, 21}, 1}, {{118, 50}, 2},
        {{70, 79}, 3},  {{70, 50}, 3},  // as near to top and bottom: the later side
        {{50, 50}, 3},                  // left, top and bottom all 30 away: the last of them
        {{10, 10}, 0},                  // upper left outside
        {{130, 10}, 2},                 // right of the box wins over above
        {{70, 5}, 1},   {{70, 95}, 3}, {{20, 50}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PickBorderSide(inner, c.at), c.side) << c.at.X << "," << c.at.Y;
    }
}

class CellBordersTest : public ::testing::Test {
protected:
    // A 3 x 3 report with B1:B2 merged.
    CellBordersTest()
    {
        report = sample::NewReport(task, "BB1", api::rkBasic, 3, 3);
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) sample::Data(*report, row, col, api::dtN, 10);
        report->MergeArea({1, 0, 2, 1});
        report->IndexCells();
    }
    api::TMainCell& Main(int row, int col) { return *report->GetCell(row, col)->LinkedMaincell(); }

    App app;
    api::TTask task;
    std::unique_ptr<api::TcalcRpf> report;
};

TEST_F(CellBordersTest, RightAndBottomSidesWhereTheNeighboursAreWhole)
{
    struct Case {
        int row, col, side;
        bool allowed;
    };
    const std::vector<Case> cases = {
        {0, 0, 0, true},  {0, 0, 1, true}, {0, 0, 2, false},  // B2, below-right of A1, lies inside B1:B2
        {0, 0, 3, false},                                     // so does the bottom's below-right position
        {1, 0, 2, false},                                     // right of A2 is the middle of B1:B2
        {1, 0, 3, true},  {0, 1, 2, true}, {0, 1, 3, true},
        {2, 2, 2, true},  {2, 2, 3, true},  // the grid's last column and row
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CanSetCellBorderSide(Main(c.row, c.col), c.side), c.allowed)
            << c.row << "," << c.col << " side " << c.side;
    }
}

TEST(CellBorderRules, ChangedSidesMakeTheMask)
{
    TBorderDef def(nullptr);
    EXPECT_EQ(def.ChangedSides(), 0);
    def.Changed[0] = def.Changed[3] = true;
    EXPECT_EQ(def.ChangedSides(), 1 | 8);
    def.Sides[2] = {0x123456, Style(3, lib::psSolid)};
    EXPECT_EQ(def.Lines()[2], (lib::TBorderLine{0x123456, 3, lib::psSolid}));
    EXPECT_EQ(SideOfLine(def.Lines()[2]), def.Sides[2]);
}

}  // namespace
}  // namespace qs::workbook
