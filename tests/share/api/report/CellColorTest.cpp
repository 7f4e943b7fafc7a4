#include "share/api/report/Cell.h"

#include "share/api/report/CalcRpf.h"
#include "share/api/report/DataCell.h"
#include "share/api/task/Task.h"

#include <gtest/gtest.h>

#include <tuple>

namespace qs::api {
namespace {

// A report whose range check fails for cells holding "bad", standing in for the calculation engine.
class RangeReport : public TcalcRpf {
public:
    using TcalcRpf::TcalcRpf;
    bool IsOutOfDataRange(TDataCell& cell) override { return cell.Value == "bad"; }
};

constexpr std::uint32_t kSilver = 0xC0C0C0, kWhite = 0xFFFFFF, kRed = 0x0000FF, kYellow = 0x00FFFF;

// 4 x 2: row 0 fixed, rows 1-3 data (column 0 a C cell, column 1 an N cell).
class CellColors : public ::testing::Test {
protected:
    CellColors()
    {
        report.SetGridSize(4, 2);
        for (int c = 0; c < 2; ++c) At(0, c).MakeTextCell("h");
        for (int r = 1; r < 4; ++r) {
            At(r, 0).GetDataCell()->DataType = dtC;
            At(r, 1).GetDataCell()->DataType = dtN;
        }
        report.ColorPlan = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    }
    TMainCell& At(int r, int c) { return *report.GetCell(r, c)->MainCell(); }
    TTask task;
    RangeReport report{&task};
};

TEST_F(CellColors, ColourPlanAndOwnColours)
{
    EXPECT_EQ(At(0, 0).GetColor(), 9u);  // fixed
    EXPECT_EQ(At(1, 0).GetColor(), 4u);  // C
    EXPECT_EQ(At(1, 1).GetColor(), 2u);  // N
    At(1, 1).GetLayout().BkColor = 0x123456;
    At(0, 0).GetLayout().BkColor = 0x654321;
    report.DataCellmode = 3;
    EXPECT_EQ(At(1, 1).GetColor(), 0x123456u);
    EXPECT_EQ(At(0, 0).GetColor(), 9u);  // the fixed mode is not 3
    report.FixCellMode = 3;
    EXPECT_EQ(At(0, 0).GetColor(), 0x654321u);
    report.useColorPlanColor = 1;
    EXPECT_EQ(At(1, 1).GetColor(), 2u);
    EXPECT_EQ(At(0, 0).GetColor(), 9u);
}

TEST_F(CellColors, AlternatingRows)
{
    report.ColorRow = 1;
    report.SetGridSize(4, 2);  // fresh cells: rows 0 and 2 fixed, 1 and 3 data
    At(0, 0).MakeTextCell("");
    At(2, 0).MakeTextCell("");
    const std::tuple<std::uint8_t, int, std::uint32_t> cases[] = {
        {rkBasic, 0, kSilver},                          // fixed above the first data row
        {rkBasic, 1, kWhite},                           // data, odd row
        {rkBasic, 2, kSilver},                          // fixed below it: by parity, even
        {rkBasic, 3, kWhite},  {rkPlanar, 2, kSilver},  // fixed cells of lists are always silver
        {rkPlanar, 1, kWhite},
    };
    for (const auto& [kind, row, colour] : cases) {
        report.Kind = kind;
        EXPECT_EQ(At(row, 0).GetColor(), colour) << int(kind) << " row " << row;
    }
    At(3, 1).MakeTextCell("");
    report.Kind = rkBasic;
    EXPECT_EQ(At(3, 1).GetColor(), kWhite);  // fixed, odd row
}

TEST_F(CellColors, OverridesInOrder)
{
    TMainCell& cell = At(2, 1);
    cell.GetDataCell()->Value = "bad";
    EXPECT_EQ(cell.GetColor(), 2u);  // no range search running
    task.RangeSearchActive = true;
    EXPECT_EQ(cell.GetColor(), kRed);
    cell.GetDataCell()->Value = "1";
    cell.Mark = 1;
    EXPECT_EQ(cell.GetColor(), kYellow);
    cell.Mark = 2;
    EXPECT_EQ(cell.GetColor(), kRed);
    report.Kind = rkQueryList;  // marks do not show in lists
    EXPECT_EQ(cell.GetColor(), 2u);
    cell.Mark = 0;
    cell.GetLayout().PrintColor = 0xABCDEF;
    task.IsInPrintColorState = true;
    EXPECT_EQ(cell.GetColor(), 0xABCDEFu);
    task.IsInPrintColorState = false;

    task.HighlightBalanceRoots = true;
    report.BalanceRoots = {"b3"};
    EXPECT_EQ(cell.GetColor(), 0x80000018u);
    report.DelayBalanceRoots = {"B3"};
    EXPECT_EQ(cell.GetColor(), 0x00FF00u);
    task.FoundCells.push_back(cell.GetCell());
    EXPECT_EQ(cell.GetColor(), kYellow);
    task.HighlightBalanceRoots = false;
    task.FoundCells.clear();
    EXPECT_EQ(cell.GetColor(), 2u);

    // Header cells keep their own background.
    THeadMainCell& head = *report.AddHeadCell("T").HeadMainCell();
    head.GetLayout().BkColor = 0x010203;
    head.Mark = 1;
    EXPECT_EQ(head.GetColor(), 0x010203u);
}

}  // namespace
}  // namespace qs::api
