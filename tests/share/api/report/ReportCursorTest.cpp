// The cell cursor: moves through ranges with fixed, merged and calculated cells, the entry and edit
// permission of cells, and the selection.
#include <gtest/gtest.h>

#include "platform/base/App.h"
#include "platform/base/Seam.h"
#include "share/api/seams/WorkbookSeam.h"
#include "tests/share/api/report/GridFixture.h"

#include <memory>
#include <string>
#include <vector>

namespace qs::api {
namespace {

// A report whose calculation condition and calculability are set by the test (the calculating report
// asks the formula language for them).
class TCursorReport : public TReport {
public:
    using TReport::TReport;
    // Returns the test-set flag for every cell, so one switch turns the calculation condition off
    // for the whole report; with it false, the calculated B3 becomes enterable (see the entry
    // test).
    bool IsCellEnabled(const TDataCell&) override { return enabled; }
    // Likewise one switch for every cell; the edit-permission cases vary it together with the
    // condition flag.
    bool IsCellCalculable(const TDataCell&) override { return calculable; }
    bool enabled = true;
    bool calculable = true;
};

// The grid of the move tests (fixed cells "#", B2:C2 merged, B3 calculated):
//        A    B     C    D
//   1    #    .     .    .
//   2    .    [B2   ]    #
//   3    .    =     .    .
class ReportCursorTest : public ::testing::Test {
protected:
    // Builds the 3 x 4 grid of the diagram above: A1 and D2 fixed, B2:C2 merged, and B3 given a
    // formula text.
    ReportCursorTest()
    {
        report.Name = "BB1";
        report.SetGridSize(3, 4);
        // Merge takes row, column, row count and column count, so (1, 1, 1, 2) joins B2 and C2 in
        // one area.
        test::Merge(report, 1, 1, 1, 2);
        // A text cell is a fixed cell: the cursor skips it unless fixed cells are allowed.
        report.GetCell(0, 0)->MainCell()->MakeTextCell("head");
        report.GetCell(1, 3)->MainCell()->MakeTextCell("note");
        // Only the compiled formula text is set; a non-empty one is what makes B3 a calculated
        // cell here.
        report.GetCell(2, 1)->MainCell()->GetDataCell()->FormulaExp.Hz =
            "N\x01"
            "A3";
        // Runs after all cells are shaped: IndexCells rebuilds DataCells and resets the working
        // values (see the last test), so changes made after it would not be indexed.
        report.IndexCells();
    }
    // May return a covered grid cell inside a merged area, such as C2; the move cases start from
    // such cells.
    TCell* At(int row, int col) { return report.GetCell(row, col); }
    TMainCell& Main(int row, int col) { return *At(row, col)->MainCell(); }
    // Gives "nil" for a null result so that a case can expect "no cell" as a string.
    static std::string Name(TCell* cell) { return cell ? cell->MainCell()->GetName() : "nil"; }
    // TCellRange lists column, row, row count, column count; here column 0, row 0, 3 rows, 4
    // columns.
    TCellRange Whole() const { return TCellRange{0, 0, report.RowCount, report.ColCount}; }

    // Member order matters: the app exists before the task, and the task before the report that
    // takes its address.
    App app;
    TTask task;
    TCursorReport report{&task};
};

// Each value stands for one argument combination of the cursor calls in the switch below.
enum class Move { Next, NextNoWrap, NextWithFixed, Down, Prev, Up };

TEST_F(ReportCursorTest, MovesSkipFixedMergedAndCalculatedCells)
{
    struct Case {
        Move move;
        // Any negative row gives a null start cell; only -1 is used.
        int row, col;  // -1: no current cell
        const char* expected;
    };
    const Case cases[] = {
        {Move::Next, -1, -1, "B1"},  // A1 is fixed, so the search goes on from it
        {Move::Next, 0, 1, "C1"},
        {Move::Next, 0, 3, "A2"},         // end of the row: first column of the next
        {Move::Next, 1, 1, "A3"},         // C2 is covered by B2, D2 is fixed
        {Move::Next, 1, 2, "A3"},         // from inside the merged area
        {Move::Next, 2, 0, "C3"},         // B3 is calculated
        {Move::Next, 2, 3, "B1"},         // wraps to the first row
        {Move::NextNoWrap, 2, 3, "nil"},  // the last enterable cell without wrap
        {Move::NextNoWrap, 2, 2, "D3"},
        {Move::NextWithFixed, -1, -1, "A1"},  // grid cell (0, 0) qualifies at once
        {Move::NextWithFixed, 1, 1, "D2"},
        {Move::NextWithFixed, 2, 0, "B3"},  // entry is not asked for
        {Move::Down, 0, 1, "B2"},
        {Move::Down, 1, 1, "C1"},  // B3 refused, top of the next column
        {Move::Down, 0, 3, "D3"},  // D2 is fixed
        {Move::Down, 2, 3, "A2"},  // from the last column back to the first
        {Move::Prev, 0, 1, "D3"},  // A1 fixed, from the first row to the last
        {Move::Prev, 2, 0, "B2"},  // D2 fixed, C2 covered
        {Move::Prev, 1, 1, "A2"},
        {Move::Up, 2, 2, "C1"},  // C2 covered
        {Move::Up, 0, 1, "A3"},  // bottom of the previous column
        {Move::Up, 1, 0, "D3"},  // from the first column to the last
        {Move::Down, -1, -1, "A2"},
    };
    for (const Case& c : cases) {
        // A null start makes each move begin its search at the start of the range.
        TCell* from = c.row < 0 ? nullptr : At(c.row, c.col);
        TCell* got = nullptr;
        switch (c.move) {
        // The third argument true applies the entry check; the fifth allows wrapping, so from D3
        // Next gives B1 while NextNoWrap gives nil.
        case Move::Next: got = report.NextCell(Whole(), from, true, false, true); break;
        case Move::NextNoWrap: got = report.NextCell(Whole(), from, true, false, false); break;
        // Entry check off and fixed cells allowed: A1, D2 and the calculated B3 all qualify.
        case Move::NextWithFixed: got = report.NextCell(Whole(), from, false, true, true); break;
        // Moves down a column, then to the top of the next; from D3 it goes back to column A,
        // giving A2 since A1 is fixed.
        case Move::Down: got = report.NextCellDown(Whole(), from); break;
        case Move::Prev: got = report.PrevCell(Whole(), from); break;
        case Move::Up: got = report.PrevCellUp(Whole(), from); break;
        }
        // The message names the move by its enum number and the start cell, as the cases share one
        // loop.
        EXPECT_EQ(Name(got), c.expected)
            << "move " << static_cast<int>(c.move) << " from " << c.row << "," << c.col;
    }
}

TEST_F(ReportCursorTest, MovesStayInsideTheRange)
{
    // Column 0, row 1, two rows, two columns: A2:B3, so C2 and everything in column C lie outside.
    const TCellRange lower{0, 1, 2, 2};  // A2:B3
    // From B2 the next cell C2 is outside the range, so the walk goes to the next row: A3.
    EXPECT_EQ(Name(report.NextCell(lower, At(1, 1), true, false, true)), "A3");
    EXPECT_EQ(Name(report.NextCell(lower, At(2, 0), true, false, true)), "A2");  // B3 refused, wraps
    EXPECT_EQ(Name(report.NextCell(lower, At(2, 0), true, false, false)), "nil");
    // From A3 down there is no further row in the range, so the top of column B, B2, is next.
    EXPECT_EQ(Name(report.NextCellDown(lower, At(2, 0))), "B2");
    // A start outside the range begins at the range's first cell.
    EXPECT_EQ(Name(report.NextCell(TCellRange{2, 2, 1, 2}, nullptr, true, false, true)), "C3");
}

TEST_F(ReportCursorTest, ARangeWithOneEnterableCellAlwaysGivesIt)
{
    // Column 1, row 2, one row, two columns: B3 and C3, of which only C3 passes the entry check.
    const TCellRange row3{1, 2, 1, 2};  // B3 (calculated) and C3
    TCell* c3 = At(2, 2);
    EXPECT_EQ(report.NextCell(row3, c3, true, false, true), c3);
    EXPECT_EQ(report.NextCellDown(row3, c3), c3);
    EXPECT_EQ(report.PrevCell(row3, c3), c3);
    EXPECT_EQ(report.PrevCellUp(row3, c3), c3);
    // A null start finds the same single enterable cell.
    EXPECT_EQ(report.NextCell(row3, nullptr, true, false, true), c3);
    // Nothing enterable: the walk comes back to where it started.
    EXPECT_EQ(report.NextCell(TCellRange{0, 0, 1, 1}, At(0, 0), true, false, true), At(0, 0));
}

// A header cell has no grid position, so a search from it starts at A1: refused as fixed under the
// entry check (B1 next), accepted when fixed cells are allowed.
TEST_F(ReportCursorTest, AHeaderCellStartsTheSearchAtTheGridStart)
{
    THeadCell& head = report.AddHeadCell("HH1");
    EXPECT_EQ(Name(report.NextCell(Whole(), &head, true, false, true)), "B1");
    EXPECT_EQ(Name(report.NextCell(Whole(), &head, false, true, true)), "A1");
}

// Shows when the calculated B3 is enterable: A1 stays fixed and C3 is always enterable.
TEST_F(ReportCursorTest, CalculatedCellsMayBeEnteredInQueryByExampleAndWhenNotInForce)
{
    TMainCell& b3 = Main(2, 1);
    EXPECT_FALSE(report.CanEnterCell(b3));
    EXPECT_FALSE(report.CanEnterCell(Main(0, 0)));
    EXPECT_TRUE(report.CanEnterCell(Main(2, 2)));
    // Browse mode 1 lets the calculated cell be entered; mode 2 does not.
    task.BrowseMode = 1;
    EXPECT_TRUE(report.CanEnterCell(b3));
    task.BrowseMode = 2;  // the value-range search still computes
    EXPECT_FALSE(report.CanEnterCell(b3));
    task.BrowseMode = 0;
    // The magnitude-adjusted view also lets calculated cells be entered.
    task.BalanceMode = kBalanceBasicReports;  // magnitude-adjusted view
    EXPECT_TRUE(report.CanEnterCell(b3));
    task.BalanceMode = 0;
    // With the report's condition off for every cell, B3 is no longer treated as calculated and
    // may be entered.
    report.enabled = false;
    EXPECT_TRUE(report.CanEnterCell(b3));
}

// One 1 x 1 report per case: the cell's shape, the task's dataset and unit type, the report's kind
// and flags decide CanEditCell.
TEST_F(ReportCursorTest, EditPermission)
{
    enum CellKind { Plain, Fixed, AutoSum, Formula, WithIndicator };
    struct Case {
        const char* what;
        CellKind cell;
        const char* dataset;
        const char* btype;
        int kind;
        bool reportAutoSum, enabled, calculable, substitute, tempIndicator, factory2;
        bool expected;
    };
    // The dataset names differ only in case ("Main_PH", "main_ph", "MAIN_PH") and all act alike,
    // so the comparison ignores case; unit type "9" marks a summary unit and "0" a base unit, e.g.
    // an auto-sum cell is refused only when the report sums and the unit is a summary unit.
    const Case cases[] = {
        {"plain cell", Plain, "main", "0", rkBasic, false, true, true, false, false, false, true},
        {"fixed cell", Fixed, "main", "0", rkBasic, false, true, true, false, false, false, false},
        {"fixed cell in the balance dataset", Fixed, "Main_PH", "0", rkBasic, false, true, true, false, false,
         false, false},
        {"calculated cell", Formula, "main", "0", rkBasic, false, true, true, false, false, false, false},
        {"calculated cell in the balance dataset", Formula, "main_ph", "0", rkBasic, false, true, true, false,
         false, false, true},
        {"auto-sum of a summary unit in the balance dataset", AutoSum, "MAIN_PH", "9", rkBasic, true, true,
         true, false, false, false, true},
        {"calculated cell of an analysis report in the balance dataset", Formula, "main_ph", "0", rkFormatCal,
         false, true, true, false, false, false, false},
        {"auto-sum of a summary unit", AutoSum, "main", "9", rkBasic, true, true, true, false, false, false,
         false},
        {"auto-sum of a base unit", AutoSum, "main", "0", rkBasic, true, true, true, false, false, false, true},
        {"auto-sum cell of a report that does not sum", AutoSum, "main", "9", rkBasic, false, true, true,
         false, false, false, true},
        {"summary unit, condition off, still calculable", Formula, "main", "9", rkBasic, false, false, true,
         false, false, false, false},
        {"base unit, condition off", Formula, "main", "0", rkBasic, false, false, true, false, false, false,
         true},
        {"summary unit, not calculable", Formula, "main", "9", rkBasic, false, false, false, false, false,
         false, true},
        {"substitute analysis object", Plain, "main", "0", rkBasic, false, true, true, true, false, false,
         false},
        {"cell with an indicator", WithIndicator, "main", "0", rkBasic, false, true, true, false, false,
         false, false},
        {"indicator in a temporary-indicator report", WithIndicator, "main", "0", rkBasic, false, true, true,
         false, true, false, true},
        {"indicator with the second factory flag", WithIndicator, "main", "0", rkBasic, false, true, true,
         false, false, true, true},
    };
    for (const Case& c : cases) {
        // A fresh task per case keeps one case's dataset and unit type from reaching the next; the
        // report is built after it since it takes its address.
        TTask t;
        t.CurrentDataset = c.dataset;
        t.CurrentBtype = c.btype;
        TCursorReport r(&t);
        // Kind is stored as a byte, hence the cast from the int case field.
        r.Kind = static_cast<std::uint8_t>(c.kind);
        r.SetGridSize(1, 1);
        TMainCell& main = *r.GetCell(0, 0)->MainCell();
        TDataCell* data = main.GetDataCell();
        // Every case uses a numeric data cell, so only the listed flags vary.
        data->DataType = dtN;
        switch (c.cell) {
        case Plain: break;
        case Fixed: main.MakeTextCell("x"); break;
        case AutoSum: data->SetAutoSum(true); break;
        case Formula:
            data->FormulaExp.Hz =
                "N\x01"
                "1";
            break;
        case WithIndicator: data->Indicator = std::make_unique<TZb>(); break;
        }
        r.IsAutoSum = c.reportAutoSum;
        r.enabled = c.enabled;
        r.calculable = c.calculable;
        r.UseSubstitute = c.substitute;
        r.IsTempIndicatorReport = c.tempIndicator;
        r.FactoryFlag2 = c.factory2;
        // Indexed after all flags and cell changes, just before the question is asked.
        r.IndexCells();
        EXPECT_EQ(r.CanEditCell(main), c.expected) << c.what;
    }
}

// The task names the audit detail report; the match ignores case ("shmx" against "SHMX"), needs
// the query-list kind, and fails once the task's name is cleared.
TEST_F(ReportCursorTest, AuditDetailReportIsAListNamedByTheTask)
{
    task.AuditDetailRpt = "shmx";
    report.Name = "SHMX";
    EXPECT_FALSE(report.IsAuditDetailReport());  // a basic report
    report.Kind = rkQueryList;
    EXPECT_TRUE(report.IsAuditDetailReport());
    task.AuditDetailRpt.clear();
    EXPECT_FALSE(report.IsAuditDetailReport());
}

// An event hub that counts selection changes.
class SelectionHub : public TAbsentWorkbookSeam {
public:
    // Keeps a reference to the test's log, which must outlive the installed hub.
    explicit SelectionHub(std::vector<std::string>& log) : m_log(log) {}
    // Logs the report's name once per selection change, so the order of the log is the order of
    // notifications.
    void OnReportSelectionChanged(TReport& report) override { m_log.push_back(report.Name); }

private:
    std::vector<std::string>& m_log;
};

class ReportSelectionTest : public ::testing::Test {
protected:
    // Two reports in one task, so selecting in one can be seen clearing the other.
    ReportSelectionTest()
        : first(test::AddTaskReport(task, "BB1", rkBasic, 4, dtN)),
          second(test::AddTaskReport(task, "BB2", rkBasic, 2, dtN))
    {
        first.SetGridSize(3, 4);
        first.GetCell(0, 0)->MainCell()->MakeTextCell("head");
        // Rows 1-2, columns 1-2: the area B2:C3 used by the SelectCell test.
        test::Merge(first, 1, 1, 2, 2);
        first.IndexCells();
        // Replaces the app's workbook seam with the hub, so every selection change lands in
        // changes.
        InstallSeam<IWorkbookSeam>(App::Instance(), std::make_unique<SelectionHub>(changes));
        // The hook receives the selection range as it was before each change.
        first.SetRepaintHook([this](const TCellRange& old) { hooked.push_back(old); });
    }
    // Lists marked main cells row by row; cells covered by a merged area are skipped by the
    // IsMaincell test.
    std::vector<std::string> Selected(TReport& r)
    {
        std::vector<std::string> names;
        for (int row = 0; row < r.RowCount; ++row)
            for (int col = 0; col < r.ColCount; ++col)
                if (TCell* cell = r.GetCell(row, col); cell->IsMaincell() && cell->MainCell()->Selected)
                    names.push_back(cell->MainCell()->GetName());
        return names;
    }

    App app;
    TTask task;
    // References to reports owned by the task; task is declared first, so it exists when these are
    // bound.
    TReport& first;
    TReport& second;
    std::vector<std::string> changes;
    std::vector<TCellRange> hooked;
};

using Names = std::vector<std::string>;

// Selecting without extending clears the second report's marks first (BB2 logged), then D3's stale
// mark, then marks B1 and C1 (BB1 logged); the hook sees the empty old range once.
TEST_F(ReportSelectionTest, ReplacingTheSelectionClearsEveryOtherMark)
{
    second.SetSelection(TCellRange{0, 0, 1, 2}, false);
    EXPECT_EQ(Selected(second), (Names{"A1", "B1"}));
    first.GetCell(2, 3)->MainCell()->Selected = 1;  // a stale mark
    first.SetSelection(TCellRange{1, 0, 1, 2}, false);
    EXPECT_EQ(Selected(first), (Names{"B1", "C1"}));
    EXPECT_TRUE(Selected(second).empty());
    EXPECT_EQ(second.Selection, TCellRange{});
    EXPECT_EQ(first.Selection, (TCellRange{1, 0, 1, 2}));
    EXPECT_FALSE(task.MultiSelection);
    EXPECT_EQ(changes, (Names{"BB2", "BB1"}));
    ASSERT_EQ(hooked.size(), 1u);
    EXPECT_EQ(hooked[0], TCellRange{});
    // The selected cell is the first marked one in row order, B1.
    EXPECT_EQ(first.GetSelectedCell(), first.GetCell(0, 1));
    EXPECT_EQ(first.CountSelectedCells(), 2);
}

// Extending adds a range only when every cell in it is a data cell, and the first extension turns
// on multi-selection.
TEST_F(ReportSelectionTest, ExtendingAddsDataRangesOnly)
{
    first.SetSelection(TCellRange{1, 0, 1, 1}, false);  // B1
    second.Selection = TCellRange{0, 0, 1, 1};
    second.GetCell(0, 0)->MainCell()->Selected = 1;
    // A1 is fixed, so the whole range is refused: no mark, no notification and no hook call.
    first.SetSelection(TCellRange{0, 0, 1, 2}, true);  // A1 is fixed: refused
    EXPECT_EQ(Selected(first), (Names{"B1"}));
    EXPECT_EQ(changes.size(), 1u);
    // D1 is a data cell: added, multi-selection set, and the other report's marks dropped since
    // the kind of selection changed.
    first.SetSelection(TCellRange{3, 0, 1, 1}, true);  // D1
    EXPECT_EQ(Selected(first), (Names{"B1", "D1"}));
    EXPECT_TRUE(task.MultiSelection);
    EXPECT_TRUE(Selected(second).empty());  // the kind of selection changed
    second.Selection = TCellRange{0, 0, 1, 1};
    second.GetCell(0, 0)->MainCell()->Selected = 1;
    first.SetSelection(TCellRange{0, 1, 1, 1}, true);  // A2, still extending: others keep theirs
    EXPECT_EQ(Selected(first), (Names{"B1", "D1", "A2"}));
    EXPECT_EQ(Selected(second), (Names{"A1"}));
    // Three hook calls for four SetSelection calls, the refused one making none; the last received
    // D1, the range held before A2 was added.
    ASSERT_EQ(hooked.size(), 3u);
    EXPECT_EQ(hooked[2], (TCellRange{3, 0, 1, 1}));
}

// B1 was marked together with the fixed A1; extending drops those marks because the earlier range
// was not all data.
TEST_F(ReportSelectionTest, ExtendingFromAMixedRangeDropsItsMarks)
{
    first.SetSelection(TCellRange{0, 0, 1, 2}, false);  // A1 (fixed) and B1
    first.SetSelection(TCellRange{3, 0, 1, 1}, true);
    EXPECT_EQ(Selected(first), (Names{"D1"}));
}

// Selecting a covered cell selects its whole merged area and marks only the area's main cell.
TEST_F(ReportSelectionTest, SelectCellTakesTheWholeArea)
{
    first.SelectCell(first.GetCell(2, 2));  // inside B2:C3
    EXPECT_EQ(first.Selection, (TCellRange{1, 1, 2, 2}));
    EXPECT_EQ(Selected(first), (Names{"B2"}));
    EXPECT_EQ(first.GetSelectedCell(), first.GetCell(1, 1));
    first.SelectCell(nullptr);
    EXPECT_EQ(first.Selection, TCellRange{});
    EXPECT_TRUE(Selected(first).empty());
    EXPECT_EQ(first.GetSelectedCell(), nullptr);
    // With no grid selection, a header cell's own selected flag makes it the selected cell.
    THeadCell& head = first.AddHeadCell("HH1");
    head.HeadMainCell()->HeadSelected = 1;
    EXPECT_EQ(first.GetSelectedCell(), &head);
    first.SelectCell(&head);
    EXPECT_EQ(first.Selection, TCellRange{});
}

// Without frozen parts the scroll range is the whole grid.
TEST_F(ReportSelectionTest, ScrollRangeLeavesOutFrozenRowsAndColumns)
{
    EXPECT_EQ(first.GetScrollRange(), (TCellRange{0, 0, 3, 4}));
    // One frozen column and two frozen rows leave column 1, row 2, one row and three columns.
    first.FixRowCol = {1, 2};  // one frozen column, two frozen rows
    EXPECT_TRUE(first.HasFixedRowsCols());
    EXPECT_EQ(first.GetScrollRange(), (TCellRange{1, 2, 1, 3}));
    first.FixRowCol = {0, 1};
    EXPECT_EQ(first.GetScrollRange(), (TCellRange{0, 1, 2, 4}));
}

// The offset moves both edges: (10, 20, 110, 40) shifted by (-5, 7) gives (5, 27, 105, 47).
TEST_F(ReportSelectionTest, HeadCellsMoveByTheOffset)
{
    THeadMainCell& head = *first.AddHeadCell("HH1").HeadMainCell();
    head.Position = {10, 20, 110, 40};
    first.MoveHeadCell(head, -5, 7);
    EXPECT_EQ(head.Position, (lib::TRect{5, 27, 105, 47}));
}

TEST(HeadCellPlace, CellsBelowTheGridOfListsAreTold)
{
    App app;
    TTask task;
    TReport r(&task);
    r.SetGridSize(2, 1);
    r.RowHeights = {20, 30};
    // The grid bottom is origin 10 plus rows 20 and 30: 60, unzoomed.
    r.Origin = {0, 10};  // the grid ends at 60
    THeadMainCell& head = *r.AddHeadCell("HH1").HeadMainCell();
    struct Case {
        int kind, top;
        float zoom;
        bool above;
    };
    // The comparison is unzoomed: top 59 is above 60 at zoom 0.5, top 80 below it at zoom 2; basic
    // and horizontal-list kinds always answer true.
    const Case cases[] = {
        {rkBasic, 500, 1.0f, true},  // only list kinds have cells below the grid
        {rkPlanar, 59, 1.0f, true},     {rkPlanar, 60, 1.0f, false},
        {rkQueryList, 80, 1.0f, false}, {rkPlanar, 80, 2.0f, false},  // the zoom does not move the answer
        {rkPlanar, 59, 0.5f, true},     {rkHoriList, 80, 1.0f, true},
    };
    // One header cell is reused, its kind, zoom and position reset on each pass.
    for (const Case& c : cases) {
        r.Kind = static_cast<std::uint8_t>(c.kind);
        r.ZoomX = r.ZoomY = c.zoom;
        head.Position = {0, c.top, 10, c.top + 10};
        EXPECT_EQ(head.IsAboveGridBottom(), c.above) << c.kind << " " << c.top << " " << c.zoom;
    }
}

// IndexCells sets both working values to -1 and orders DataCells by id: ids 7, 2, 5 become 2, 5,
// 7.
TEST(ReportIndexWork, IndexingResetsTheWorkingValuesAndOrdersById)
{
    TTask task;
    TReport r(&task);
    r.SetGridSize(1, 3);
    const int ids[] = {7, 2, 5};
    for (int col = 0; col < 3; ++col) {
        TMainCell& main = *r.GetCell(0, col)->MainCell();
        main.GetDataCell()->id = ids[col];
        main.Work1 = 3;
        main.Work2 = 4;
    }
    r.IndexCells();
    for (int col = 0; col < 3; ++col) {
        EXPECT_EQ(r.GetCell(0, col)->MainCell()->Work1, -1);
        EXPECT_EQ(r.GetCell(0, col)->MainCell()->Work2, -1);
    }
    ASSERT_EQ(r.DataCells.size(), 3u);
    EXPECT_EQ(r.DataCells[0]->id, 2);
    EXPECT_EQ(r.DataCells[2]->id, 7);
    EXPECT_EQ(r.GetFirstDataCellRow(), 0);
    // The comparison's sign follows the ids: 2 against 5 is negative, 7 against 5 positive, a cell
    // against itself zero.
    EXPECT_LT(TReport::CompareDataCellsById(*r.DataCells[0], *r.DataCells[1]), 0);
    EXPECT_GT(TReport::CompareDataCellsById(*r.DataCells[2], *r.DataCells[1]), 0);
    EXPECT_EQ(TReport::CompareDataCellsById(*r.DataCells[1], *r.DataCells[1]), 0);
}

}  // namespace
}  // namespace qs::api
