// Inserting and deleting columns and rows of a report grid: formulas and the calculation order shifted past
// the change, references into deleted lines and to other reports kept as written, merged areas widened,
// kept or cut at the seam, the border lines of new origins, sizes of new lines, positions refused.
#include "analysis/RowColChange.h"

#include "analysis/Install.h"
#include "analysis/SheetHelpers.h"
#include "formula/CalcReport.h"
#include "formula/Install.h"
#include "platform/base/App.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/task/Task.h"
#include "share/api/task/TaskParts.h"
#include "tests/support/ScriptedUi.h"

#include <gtest/gtest.h>

namespace qs::analysis {
namespace {

class RowColChange : public ::testing::Test {
protected:
    RowColChange()
    {
        qs::test::InstallScriptedUi();
        formula::Install(app);
        Install(app);
    }

    // A grid of numeric data cells, 6 x 6 unless said, widths 10, 20, ... and heights 1, 2, ...
    api::TReport& Grid(const std::string& name, int rows = 6, int cols = 6)
    {
        api::TReport& r = AddReport(name, rows, cols);
        for (int c = 0; c < cols; ++c) r.ColWidths[static_cast<std::size_t>(c)] = 10 * (c + 1);
        for (int row = 0; row < rows; ++row) r.RowHeights[static_cast<std::size_t>(row)] = row + 1;
        for (int row = 0; row < rows; ++row)
            for (int c = 0; c < cols; ++c)
                r.GetCell(row, c)->MainCell()->GetDataCell()->id = row * cols + c + 1;
        r.MaxCellUniqueId = rows * cols;
        return r;
    }
    api::TReport& AddReport(const std::string& name, int rows, int cols)
    {
        auto owned = api::MakeOwned<formula::TcalcRpf>(&task);
        owned->Name = name;
        owned->Kind = api::rkBasic;
        owned->SetGridSize(rows, cols);
        api::TReport& r = *owned;
        task.Reports.push_back({name, api::AdoptOwned<api::TReport>(std::move(owned))});
        return r;
    }
    static api::TMainCell& Main(api::TReport& r, int row, int col)
    {
        return *r.GetCell(row, col)->AreaMain();
    }
    static void Merge(api::TReport& r, int row, int col, int rows, int cols, const std::string& text)
    {
        r.MergeArea({col, row, rows, cols});
        r.GetCell(row, col)->MainCell()->MakeTextCell(text);
        r.IndexCells();
    }

    App app;
    api::TTask task;
    api::TSwitchGuard quiet{api::CalcSwitches().FormulaErrorBoxFlag, false};
};

TEST_F(RowColChange, FormulasAndCalculationOrderFollowTheShift)
{
    struct Case {
        const char* what;
        bool byRow, insert;
        int position, count;
        bool before;
        const char* formula;  // in F6, which no case moves out of the grid
        const char* order;
        const char* expectedFormula;
        const char* expectedOrder;
    };
    const Case cases[] = {
        {"two columns before C", false, true, 2, 2, true, "C5+D5+A5", "C1 A1||F6", "E5 + F5 + A5 ",
         "E1 A1 ||H6"},
        {"a column after B", false, true, 1, 1, false, "B1+C1", "||C1 F6", "B1 + D1 ", "||D1 G6"},
        {"columns B and C deleted", false, false, 1, 2, true, "D1+B1+C1", "B2 D1||F6", "B1 + B1 + C1 ",
         "B1 ||D6"},
        {"other reports never shift", false, true, 0, 1, true, "OTHER->C1+C1", "||F6", "OTHER->C1 + D1 ",
         "||G6"},
        {"a row before row 2", true, true, 1, 1, true, "A1+A2+A3", "A2||F6", "A1 + A3 + A4 ", "A3 ||F7"},
        {"row 2 deleted", true, false, 1, 1, true, "A1+A2+A3", "A2 A3||F6", "A1 + A2 + A2 ", "A2 ||F5"},
        {"untokenisable stays", false, true, 0, 1, true, "A3+\"open", "||", "A3+\"open", "||"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AddReport("OTHER", 2, 4);
        api::TReport& r = Grid(c.what);
        api::TDataCell& cell = *r.FindDataCell("F6");
        cell.FormulaExp.Zz = c.formula;
        r.ExpCalcSequence = c.order;
        r.IndexCells();

        TRpfRowColChange change;
        change.Report = &r;
        if (c.insert) {
            c.byRow ? change.InsertRows(c.position, c.before, c.count)
                    : change.InsertCols(c.position, c.before, c.count);
        } else {
            ASSERT_TRUE(c.byRow ? change.DeleteRows(c.position, c.count)
                                : change.DeleteCols(c.position, c.count));
        }
        EXPECT_EQ(change.LastKind(), c.byRow ? rckRows : rckColumns);
        EXPECT_EQ(change.LastCount(), c.insert ? c.count : -c.count);
        EXPECT_EQ(change.LastPosition(), c.before ? c.position : c.position + 1);
        EXPECT_EQ(cell.FormulaExp.Zz, c.expectedFormula);
        EXPECT_EQ(cell.FormulaExp.Hz.empty(), std::string(c.formula).find('"') != std::string::npos);
        EXPECT_EQ(r.ExpCalcSequence, c.expectedOrder);
        // The calculation order is read again and names the moved cells.
        const auto& eval = dynamic_cast<formula::TcalcRpf&>(r).EvalSequence;
        ASSERT_FALSE(eval.empty() && std::string(c.order) != "||");
        if (!eval.empty()) {
            EXPECT_EQ(eval.back().second, &cell);
        }
        task.Reports.clear();
    }
}

TEST_F(RowColChange, MergedAreasAtTheChange)
{
    // Row 0 holds an area over columns B-D (1-3) titled "T"; the grid is 3 x 5.
    struct Case {
        const char* what;
        bool insert;
        int position, count;
        int areaCol, areaCols;  // where the area is afterwards
    };
    const Case cases[] = {
        {"insert inside widens", true, 2, 1, 1, 4},
        {"insert before the first column keeps it", true, 1, 1, 2, 3},
        {"insert after the last column keeps it", true, 3, 1, 1, 3},
        {"delete inside narrows", false, 2, 1, 1, 2},
        {"delete the origin moves it", false, 1, 1, 1, 2},
        {"delete origin and more", false, 1, 2, 1, 1},
        {"delete the tail at the grid's end", false, 2, 3, 1, 1},
        {"delete from column 0 through the origin", false, 0, 2, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        api::TReport& r = Grid(c.what, 3, 5);
        Merge(r, 0, 1, 1, 3, "T");
        TRpfRowColChange change;
        change.Report = &r;
        if (c.insert) {
            change.InsertCols(c.position, c.position != 3, c.count);
        } else {
            ASSERT_TRUE(change.DeleteCols(c.position, c.count));
        }
        api::TCell* origin = r.GetCell(0, c.areaCol);
        ASSERT_TRUE(origin->IsMaincell());
        EXPECT_EQ(origin->MainCell()->Text, "T");
        EXPECT_EQ(origin->MainCell()->GetCellRange().colCount, c.areaCols);
        for (int col = 0; col < r.ColCount; ++col) {
            const bool inArea = col >= c.areaCol && col < c.areaCol + c.areaCols;
            EXPECT_EQ(Main(r, 0, col).Text == "T", inArea) << col;
            EXPECT_EQ(r.GetCell(0, col)->Col, col);
        }
        // The rows below stay single cells.
        for (int col = 0; col < r.ColCount; ++col) EXPECT_TRUE(r.GetCell(1, col)->IsMaincell()) << col;
        task.Reports.clear();
    }
}

TEST_F(RowColChange, RowAreasAndTheLastLine)
{
    // Column A rows 1-3 are one area "V"; rows are 1..5 high.
    api::TReport& r = Grid("V", 5, 2);
    Merge(r, 1, 0, 3, 1, "V");
    TRpfRowColChange change;
    change.Report = &r;
    change.InsertRows(2, true, 1);  // inside: the area grows, the new cell of column B is a number cell
    EXPECT_EQ(Main(r, 1, 0).GetCellRange().rowCount, 4);
    EXPECT_EQ(&Main(r, 2, 0), &Main(r, 1, 0));
    EXPECT_EQ(r.RowHeights[2], 3);  // the height of the row it pushed
    api::TDataCell* made = Main(r, 2, 1).GetDataCell();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->DataType, api::dtN);
    EXPECT_EQ(made->Width, 12);
    EXPECT_EQ(made->Decimals, 2);
    EXPECT_EQ(made->id, 11);

    change.InsertRows(r.RowCount - 1, false, 1);  // appended below the grid: single cells, 24 high
    ASSERT_EQ(r.RowCount, 7);
    EXPECT_EQ(r.RowHeights[6], 24);
    for (int col = 0; col < 2; ++col) EXPECT_TRUE(r.GetCell(6, col)->IsMaincell()) << col;
    EXPECT_TRUE(r.GetCell(6, 0)->Flags & api::cfLastRow);
    EXPECT_FALSE(r.GetCell(5, 0)->Flags & api::cfLastRow);

    ASSERT_TRUE(change.DeleteRows(1, 1));  // the area's origin: row 2 carries "V" on
    EXPECT_TRUE(r.GetCell(1, 0)->IsMaincell());
    EXPECT_EQ(Main(r, 1, 0).Text, "V");
    EXPECT_EQ(Main(r, 1, 0).GetCellRange().rowCount, 3);

    ASSERT_TRUE(change.DeleteRows(4, 99));  // cut to the rows that exist
    EXPECT_EQ(r.RowCount, 4);
    EXPECT_EQ(change.LastCount(), -99);
    EXPECT_EQ(r.RowHeights.size(), 4u);
    EXPECT_EQ(Main(r, 3, 0).GetCellRange().rowCount, 3);  // the area's bottom is the grid's bottom now
    EXPECT_TRUE(r.GetCell(3, 0)->Flags & api::cfBottomEdge);
}

TEST_F(RowColChange, NewOriginsGetBordersAndSizes)
{
    api::TReport& r = Grid("B", 3, 3);
    TRpfRowColChange change;
    change.Report = &r;
    change.InsertCols(0, true, 1);
    EXPECT_EQ(r.ColWidths, (std::vector<std::int32_t>{10, 10, 20, 30}));
    // Borders: left, top, right, bottom; wide on the grid's outer edges.
    auto widths = [&](int row, int col) {
        const auto& b = Main(r, row, col).Borders;
        return std::vector<int>{b[0].Width, b[1].Width, b[2].Width, b[3].Width};
    };
    EXPECT_EQ(widths(0, 0), (std::vector<int>{2, 2, 1, 1}));
    EXPECT_EQ(widths(1, 0), (std::vector<int>{2, 1, 1, 1}));
    EXPECT_EQ(widths(2, 0), (std::vector<int>{2, 1, 1, 2}));
    EXPECT_EQ(Main(r, 1, 1).Borders[0].Width, 1);  // the pushed origin's left side is inner now
    EXPECT_TRUE(Main(r, 1, 0).IsFixCell());
    EXPECT_EQ(Main(r, 1, 0).Text, "");

    change.InsertCols(3, false, 2);  // appended columns start with width 0
    EXPECT_EQ(r.ColWidths, (std::vector<std::int32_t>{10, 10, 20, 30, 0, 0}));
    EXPECT_EQ(r.ColCount, 6);
    EXPECT_TRUE(r.GetCell(1, 5)->IsMaincell());

    ASSERT_TRUE(change.DeleteCols(4, 2));
    EXPECT_EQ(Main(r, 1, 3).Borders[2].Width, 2);  // the new last column's right side is outer
}

TEST_F(RowColChange, PositionsOutsideTheGridChangeNothing)
{
    api::TReport& r = Grid("O", 2, 3);
    TRpfRowColChange change;
    change.Report = &r;
    EXPECT_FALSE(change.DeleteCols(-1, 1));
    EXPECT_FALSE(change.DeleteCols(3, 1));
    EXPECT_FALSE(change.DeleteRows(2, 1));
    EXPECT_FALSE(change.DeleteRows(0, 0));
    change.InsertCols(4, true, 1);
    change.InsertRows(-1, true, 1);
    EXPECT_EQ(r.ColCount, 3);
    EXPECT_EQ(r.RowCount, 2);
    EXPECT_EQ(r.ColWidths.size(), 3u);
    change.NewCells.push_back(r.GetCell(0, 0));
    change.ClearNewCells();
    EXPECT_TRUE(change.NewCells.empty());
}

}  // namespace
}  // namespace qs::analysis
