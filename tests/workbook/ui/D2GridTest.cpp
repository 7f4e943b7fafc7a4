// The grid of a variable-length report driven as a user drives it: a row typed into the grid, posted when
// the user leaves it, with its parent-code subtotal row and the column total, read back from the tables
// after the task is opened anew.
#include "workbook/ui/D2Grid.h"
#include "workbook/ui/RpSheet.h"
#include "workbook/ui/TaskBook.h"

#include "formula/CalcContext.h"
#include "formula/CalcReport.h"
#include "formula/Install.h"
#include "lib/RtlText.h"
#include "platform/base/App.h"
#include "platform/xbase/Table.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Cell.h"
#include "share/api/report/CellEditInfo.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/KeepCurrentTable.h"
#include "share/api/report/Report.h"
#include "share/api/storage/DbfAccess.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/Task.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/support/api/PlanarTaskFixture.h"
#include "tests/support/api/SampleTaskFixture.h"
#include "tests/workbook/ui/BookFixture.h"
#include "winkit/Install.h"
#include "winkit/ui/RpgridBoxes.h"
#include "winkit/ui/TreeCombobox.h"
#include "workbook/rules/SheetGeometry.h"
#include "workbook/rules/Texts.h"

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>

#include <memory>
#include <string>

namespace qs::workbook {
namespace {

class PlanarGridWindow : public test::QtAppTest {
protected:
    void SetUp() override
    {
        formula::Install(app);
        api::CalcSwitches().SheetModeFlag = true;
        folder = dir.Str() + "sample/";
        sample = sample::MakeSampleTask(folder);
        test::AddPlanarCodeReport(folder);
        Open();
    }
    void TearDown() override
    {
        grid.reset();
        task.reset();
    }
    void Open()
    {
        grid.reset();
        task = std::make_unique<api::TTask>();
        task->LoadFromFolder(folder, true);
        task->OpenReportTables(task->Reports);
        ASSERT_TRUE(test::PutSampleTaskOn(*task, sample, 1, 1));
        grid = std::make_unique<TRpDBGrid>(*task->FindReport(test::kPlanarCodeReport), nullptr, nullptr);
        grid->GetHandle()->resize(300, 5 * grid->RowHeight());
        grid->GetHandle()->show();
        grid->PrepareGridDataset();
    }
    QWidget& Editor() { return *grid->Editor().Handle(); }
    // Types text into the current cell and stores it with Enter.
    void Type(const std::string& text)
    {
        QTest::keyClick(grid->GetHandle(), text[0]);
        ASSERT_TRUE(grid->Editing);
        QTest::keyClicks(&Editor(), QString::fromStdString(text.substr(1)));
        QTest::keyClick(&Editor(), Qt::Key_Return);
        ASSERT_FALSE(grid->Editing);
    }
    // Types and posts a row of code 0101 and quantity 5, which makes the subtotal row of 01 above it.
    void PostChildRow()
    {
        Type("0101");
        Type("5");
        QTest::keyClick(grid->GetHandle(), Qt::Key_Down);  // leaving the row posts it
        QTest::keyClick(grid->GetHandle(), Qt::Key_Up);    // the blank row after it goes
    }
    std::string Text(int row, int col)
    {
        std::string text;
        grid->GetCellText(row, col, text);
        return lib::Trim(text);
    }

    App app;
    test::ScriptedUi& ui = test::InstallScriptedUi();
    test::TempDir dir;
    std::string folder;
    sample::TSampleTask sample;
    std::unique_ptr<api::TTask> task;
    std::unique_ptr<TRpDBGrid> grid;
};

TEST_F(PlanarGridWindow, ATypedRowIsPostedWithItsSubtotalAndReadBackAfterReopening)
{
    ASSERT_EQ(grid->Dataview().Count(), 0);  // the unit has no rows yet
    Type("0101");
    EXPECT_EQ(Text(0, 2), "7");  // the new row took its default
    Type("5");
    EXPECT_EQ(lib::Trim(grid->Rules().GetTotalCell(1)->Text), "5");  // the total follows the typing
    QTest::keyClick(grid->GetHandle(), Qt::Key_Down);                // leaving the row posts it
    // The blank row after the last record holds only its default: leaving it posts nothing.
    QTest::keyClick(grid->GetHandle(), Qt::Key_Up);
    grid->Rules().WriteTotalsRecord();  // as the task book's save does
    EXPECT_EQ(grid->Rules().RangeRecords(true).size(), 2u);

    Open();
    ASSERT_EQ(grid->Dataview().Count(), 2);
    EXPECT_EQ(Text(0, 0), "01");  // the parent-code subtotal row comes first
    EXPECT_EQ(Text(0, 1), "5");
    EXPECT_FALSE(grid->CanEdit(0, 1));  // and cannot be typed into
    EXPECT_EQ(Text(1, 0), "0101");
    EXPECT_EQ(Text(1, 1), "5");
    EXPECT_EQ(Text(1, 2), "7");
    EXPECT_TRUE(grid->CanEdit(1, 1));
    EXPECT_EQ(grid->Rules().Totals[1], 5);
    EXPECT_EQ(lib::Trim(grid->Rules().GetTotalCell(1)->Text), "5");
}

TEST_F(PlanarGridWindow, AShownSelectiveSummaryShowsTheSummaryViewRowsUntilStoredDataComeBack)
{
    PostChildRow();  // the unit's stored rows: 01 and 0101
    grid->Rules().WriteTotalsRecord();
    api::TReport& report = grid->Report();
    const std::string codeField = grid->GetColumnCell(0)->GetDataCell()->GetDbFieldName();
    const std::string amountField = grid->GetColumnCell(1)->GetDataCell()->GetDbFieldName();
    {
        // What a selective summary leaves in the view table: one row under the shown key.
        api::TRpDataset view;
        api::TKeepCurrentTable keep(report);
        report.OpenDataset(view, report.GetHzTableFileName(), true);
        xbase::Table& rows = *view.Table();
        api::DbfGoRecord(rows, api::AppendKeyRecord(&rows, task->CurrentBbq, task->CurrentUserid,
                                                    task->CurrentBtype, "", ""));
        api::RecSetIshj(rows, "0");
        api::DbfSetFieldText(rows, codeField, "0909");
        api::DbfSetFieldText(rows, amountField, "42");
        ASSERT_EQ(rows.Flush(), 0);
    }
    task->ShowingComputedResult = true;
    grid->PrepareGridDataset();
    ASSERT_EQ(grid->Dataview().Count(), 1);
    EXPECT_EQ(Text(0, 0), "0909");
    EXPECT_EQ(Text(0, 1), "42");
    EXPECT_FALSE(grid->CanEdit(0, 1)) << "a shown result is not typed into";
    grid->GetHandle()->resize(320, 6 * grid->RowHeight());
    QCoreApplication::processEvents();
    EXPECT_EQ(Text(0, 0), "0909") << "a resize keeps the view";

    task->ShowingComputedResult = false;
    grid->PrepareGridDataset();
    ASSERT_EQ(grid->Dataview().Count(), 2);
    EXPECT_EQ(Text(1, 0), "0101");
    EXPECT_EQ(report.CurrentTable, report.MainTable.get());
}

TEST_F(PlanarGridWindow, ASubtotalRowIsNeitherSelectedNorDeleted)
{
    Type("0201");
    Type("3");
    QTest::keyClick(grid->GetHandle(), Qt::Key_Down);
    QTest::keyClick(grid->GetHandle(), Qt::Key_Up);
    grid->SelectAllRows();
    EXPECT_EQ(grid->Selection().Count(), 1);  // the typed row only
    grid->MoveToCell(0, 1);
    ASSERT_EQ(Text(0, 0), "02");
    EXPECT_FALSE(grid->DeleteCurrentRow());
    EXPECT_EQ(ui.Messages().back(), kGridSubtotalNotDeleted);
    EXPECT_EQ(grid->Rules().RangeRecords(true).size(), 2u);
    // The typed row goes when the user agrees, and its subtotal with it.
    grid->MoveToCell(1, 1);
    ui.AnswerMessage(qs::ui::Answer::Yes);
    EXPECT_TRUE(grid->DeleteCurrentRow());
    EXPECT_EQ(grid->Rules().RangeRecords(true).size(), 0u);
    EXPECT_EQ(grid->Dataview().Count(), 0);
    EXPECT_EQ(grid->Rules().Totals[1], 0);
}

TEST_F(PlanarGridWindow, AClickOnTheInsertMarkAddsARowAfterTheCurrentOne)
{
    PostChildRow();
    Open();
    ASSERT_EQ(grid->Dataview().Count(), 2);
    grid->MoveToCell(1, 0);
    const qs::ui::TRect mark = grid->InsertMarkRect(1);
    QTest::mouseClick(grid->GetHandle(), Qt::LeftButton, {},
                      QPoint((mark.Left + mark.Right) / 2, (mark.Top + mark.Bottom) / 2));
    ASSERT_EQ(grid->Dataview().Count(), 3);
    EXPECT_EQ(grid->CurRow, 2);
    EXPECT_EQ(grid->GetRecNo(2), -1);  // not stored until it holds more than its defaults
    EXPECT_EQ(Text(2, 2), "7");
    // A click elsewhere in the cell only moves there.
    const qs::ui::TRect cell = grid->GetCellRect(1, 1);
    QTest::mouseClick(grid->GetHandle(), Qt::LeftButton, {}, QPoint(cell.Left + 20, cell.Top + 5));
    EXPECT_EQ(grid->Dataview().Count(), 2);  // the new row held only defaults and went
    EXPECT_EQ(grid->CurRow, 1);
}

// The pixels of the grid's rectangle, as the grid shows them now.
QImage Shot(TRpDBGrid& grid, const QRect& rect) { return grid.GetHandle()->grab(rect).toImage(); }

int DarkPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += c.red() + c.green() + c.blue() < 150 ? 1 : 0;
        }
    return n;
}

TEST_F(PlanarGridWindow, ASelectedRowShowsItsTextsInTheHighlightTextColour)
{
    PostChildRow();
    Open();
    ASSERT_EQ(Text(1, 1), "5");
    grid->MoveToCell(0, 1);
    const qs::ui::TRect r = grid->GetCellRect(1, 1);
    const QRect inside(r.Left + 2, r.Top + 2, r.Width() - 4, r.Height() - 4);
    for (const bool selected : {false, true}) {
        grid->SelectRow(1, selected);
        const QImage shot = Shot(*grid, inside);
        // Black text on an ordinary row; none of it on the highlight.
        EXPECT_EQ(DarkPixels(shot) > 0, !selected) << selected;
        if (selected) {
            EXPECT_EQ(shot.pixelColor(0, 0), QGuiApplication::palette().color(QPalette::Highlight));
        }
    }
}

TEST_F(PlanarGridWindow, TheCurrentCodeCellShowsItsDropButtonAndASecondClickThereOpensTheEditor)
{
    PostChildRow();
    EXPECT_TRUE(grid->ShowsDropButton(0));   // a code column
    EXPECT_FALSE(grid->ShowsDropButton(1));  // a number column
    const QRect button = grid->DropButtonAt(1, 0);
    ASSERT_FALSE(button.isEmpty());
    EXPECT_EQ(button.right() + 1, grid->GetCellRect(1, 0).Right);
    grid->MoveToCell(1, 1);
    const QImage elsewhere = Shot(*grid, button);
    grid->MoveToCell(1, 0);
    EXPECT_NE(Shot(*grid, button), elsewhere);  // drawn only in the current cell

    // A first click on another cell's button only moves there; the second one opens the editor.
    grid->MoveToCell(1, 1);
    const qs::ui::TPoint at{button.center().x(), button.center().y()};
    grid->MouseDown();
    grid->MouseUp(at, false);
    EXPECT_EQ(grid->CurCol, 0);
    EXPECT_FALSE(grid->Editing);
    grid->MouseUp(at, false);
    EXPECT_TRUE(grid->Editing);
    grid->EndEdit(true);
}

TEST_F(PlanarGridWindow, AGridShownOverAnotherTableGoesBackToTheMainTableWhenSized)
{
    PostChildRow();
    api::TReport& report = grid->Report();
    api::TRpDataset other;
    report.OpenDataset(other, dir.Str() + "other.Dbf", true);  // empty, of the same fields
    for (const bool closed : {false, true}) {
        grid->SetDataset(&other);
        grid->Refresh();
        ASSERT_EQ(grid->Dataview().Count(), 0);
        if (closed) report.MainTable->Close();
        grid->GetHandle()->resize(300, (closed ? 5 : 6) * grid->RowHeight());
        EXPECT_EQ(grid->GetDataset(), report.MainTable.get()) << closed;
        EXPECT_TRUE(report.MainTable->Active()) << closed;
        EXPECT_EQ(grid->Rules().Table(), report.MainTable.get()) << closed;
        EXPECT_EQ(grid->Dataview().Count(), 2) << closed;  // the row and its subtotal, read again
        EXPECT_EQ(Text(1, 0), "0101") << closed;
    }
}

// The code column as radio buttons, one button per code of its group: every row has its own box.
class PlanarGridBoxes : public PlanarGridWindow {
protected:
    void SetUp() override
    {
        winkit::Install(app);
        PlanarGridWindow::SetUp();
    }
    void Open()
    {
        PlanarGridWindow::Open();
        api::TDataCell* code = grid->Rules().ColumnData(0);
        code->CellEdit = std::make_unique<api::TCellEditInfo>();
        code->CellEdit->Mode = 2;
        // The first paint makes the rows' boxes, the next one shows them laid out.
        grid->GetHandle()->grab();
        grid->GetHandle()->grab();
    }
    winkit::TGridCheckBox& Box(int row)
    {
        auto* box = dynamic_cast<winkit::TGridCheckBox*>(grid->GetColumnBox(row, 0));
        EXPECT_NE(box, nullptr);
        return *box;
    }
    // Clicks the row's button of a code as the user does.
    void Click(int row, const std::string& code)
    {
        winkit::TGridCheckBox& box = Box(row);
        const auto& infos = dynamic_cast<winkit::TCodeCheckGroupbox&>(box.Check()).Infos();
        for (std::size_t i = 0; i < infos.size(); ++i)
            if (infos[i].Code == code) {
                const qs::ui::TRect r = box.Check().Group().Buttons()[i].Rect;
                QTest::mouseClick(box.GetHandle(), Qt::LeftButton, {},
                                  QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
                return;
            }
        ADD_FAILURE() << code;
    }
    // The code of the stored ordinary row.
    std::string StoredCode()
    {
        xbase::Table& t = *grid->Rules().Table()->Table();
        for (int recNo : grid->Rules().RangeRecords(false)) {
            api::DbfGoRecord(t, recNo);
            return lib::Trim(api::RecGetField(t, grid->Rules().ColumnData(0)->GetDbFieldName()));
        }
        return "(none)";
    }
};

TEST_F(PlanarGridBoxes, EachRowHasItsOwnBoxAndAClickPostsTheRowsNewCodeAtOnce)
{
    PostChildRow();
    Open();
    ASSERT_EQ(grid->Dataview().Count(), 2);
    EXPECT_NE(&Box(0), &Box(1));
    EXPECT_EQ(lib::Trim(Box(0).GetText()), "01");  // the subtotal row
    EXPECT_EQ(lib::Trim(Box(1).GetText()), "0101");
    EXPECT_TRUE(Box(1).GetWindow().IsVisible());
    EXPECT_EQ(grid->ShowsDropButton(0), false);  // the box takes the clicks instead

    Click(1, "0102");
    EXPECT_EQ(StoredCode(), "0102");
    EXPECT_FALSE(grid->Modified);
    // A subtotal row's buttons cannot be clicked.
    grid->GetHandle()->grab();
    Click(0, "02");
    EXPECT_EQ(Text(0, 0), "01");
    EXPECT_EQ(grid->Rules().RangeRecords(true).size(), 2u);
}

// The row the user moves to is the record the list formulas read in sheet mode; a new row not stored yet
// is none.
TEST_F(PlanarGridWindow, TheCurrentRowIsTheListFormulasCurrentRecord)
{
    Type("0101");
    Type("5");
    QTest::keyClick(grid->GetHandle(), Qt::Key_Down);
    QTest::keyClick(grid->GetHandle(), Qt::Key_Up);
    Open();
    ASSERT_EQ(grid->Dataview().Count(), 2);
    auto& report = dynamic_cast<formula::TcalcRpf&>(grid->Report());
    for (int row : {1, 0}) {
        grid->MoveToCell(row, 1);
        grid->UpdateCurrentRecord();  // as a click on the row does
        EXPECT_GT(report.CurrentRowRecNo, 0) << row;
        EXPECT_EQ(report.CurrentRowRecNo, grid->GetRecNo(row)) << row;
        EXPECT_EQ(formula::TCalcContext(report).CurrentRecordNo(), report.CurrentRowRecNo) << row;
    }
    const qs::ui::TRect mark = grid->InsertMarkRect(1);
    grid->MoveToCell(1, 0);
    QTest::mouseClick(grid->GetHandle(), Qt::LeftButton, {},
                      QPoint((mark.Left + mark.Right) / 2, (mark.Top + mark.Bottom) / 2));
    ASSERT_EQ(grid->CurRow, 2);
    grid->UpdateCurrentRecord();
    EXPECT_EQ(report.CurrentRowRecNo, -1);
    EXPECT_EQ(formula::TCalcContext(report).CurrentRecordNo(), -1);
}

// The task book showing the variable-length reports of the sample task through their grids.
class PlanarSheet : public PlanarGridWindow {
protected:
    void SetUp() override
    {
        PlanarGridWindow::SetUp();
        grid.reset();
        book = test::MakeTestBook(*task, true);
    }
    void TearDown() override
    {
        book.reset();
        PlanarGridWindow::TearDown();
    }
    TRpSheet& Show(const char* name)
    {
        TRpSheet* sheet = book->FindBookSheet(*task->FindReport(name), true);
        book->ActivateSheet(*sheet);
        sheet->RefreshData(0);
        return *sheet;
    }

    std::unique_ptr<TTaskBook> book;
};

TEST_F(PlanarSheet, TheGridLiesOverTheTemplateRowAndTheSavePostsItsRowAndTotals)
{
    TRpSheet& sheet = Show(test::kPlanarCodeReport);
    ASSERT_NE(sheet.Grid(), nullptr);
    TRpDBGrid& shown = *sheet.Grid();
    api::TReport& report = *sheet.Report();
    const QPoint at = sheet.LogicalToView({report.GetColLeft(0), report.GetRowTop(1)});
    EXPECT_EQ(shown.GetHandle()->geometry(),
              QRect(at, QSize(report.GetColLeft(3) - report.GetColLeft(0) + 1, report.GetRowHeightPx(1))));
    EXPECT_TRUE(shown.GetHandle()->isVisible());
    EXPECT_EQ(book->GetActiveReport(), &report);
    EXPECT_EQ(FindReportGrid(&report), &shown);
    shown.SetCellText(0, 0, "0102");
    shown.SetCellText(0, 1, "4");
    EXPECT_TRUE(book->AnySheetModified());
    book->SaveCurrentData(false, false);
    EXPECT_FALSE(shown.Modified);
    book.reset();  // the book goes before its task
    Open();
    EXPECT_EQ(Text(1, 0), "0102");
    EXPECT_EQ(Text(1, 1), "4");
    EXPECT_EQ(grid->Rules().Totals[1], 4);  // the save wrote the totals record
}

// The template row is made as tall as the window allows: the grid over it shows as many records as fit,
// and the navigator sits below the report's last row, 5 pixels above the window's bottom. Before, the grid
// was as high as the stored template row (one record, cut) and there was no navigator.
TEST_F(PlanarSheet, TheListGridShowsAsManyRecordsAsTheWindowHolds)
{
    std::vector<int> rowsShown;
    int rowHeight = 1;
    for (const int height : {400, 640}) {
        book->GetHandle()->resize(700, height);
        TRpSheet& sheet = Show(test::kPlanarCodeReport);
        QCoreApplication::processEvents();  // the scroll area lays out its bars
        TRpDBGrid& shown = *sheet.Grid();
        api::TReport& report = *sheet.Report();
        ASSERT_NE(sheet.Navigator(), nullptr);
        const QRect navigator = sheet.Navigator()->GetHandle()->geometry();
        const QRect gridPlace = shown.GetHandle()->geometry();
        const int below = report.GetRowTop(report.RowCount) - report.GetRowTop(report.FirstDataRow() + 1);
        // What the window leaves for the grid: the sheet's height less what lies above and below the grid,
        // the navigator, two gaps of 5 pixels and the horizontal scroll bar when the report is wider.
        const QScrollBar& bar = *sheet.Area().horizontalScrollBar();
        const int room = sheet.Area().height() - (bar.isVisible() ? bar.height() : 0) - gridPlace.top() -
                         below - navigator.height() - 10;
        EXPECT_EQ(gridPlace.height(), room) << height;
        EXPECT_EQ(shown.VisibleRowCount(), room / shown.RowHeight()) << height;
        EXPECT_LE(navigator.bottom() + 1 + 5, sheet.Viewport().height());
        EXPECT_EQ(shown.Dataview().Capacity(), shown.VisibleRowCount()) << height;
        EXPECT_EQ(navigator.left(), 3);
        EXPECT_EQ(navigator.top(), gridPlace.bottom() + 1 + below + 3);
        // The unit has fewer records than rows: nothing to page through.
        EXPECT_FALSE(sheet.Navigator()->IsVisible());
        rowsShown.push_back(shown.VisibleRowCount());
        rowHeight = shown.RowHeight();
    }
    EXPECT_GE(rowsShown[0], 5);
    EXPECT_NEAR(rowsShown[1] - rowsShown[0], 240 / rowHeight, 1);
    // The stored definition keeps the template row's own height.
    EXPECT_EQ(task->FindReport(test::kPlanarCodeReport)->SavedDataRowHeight,
              5 * task->FindReport(test::kPlanarCodeReport)->Planar_DataRowHeight);
}

// A window that holds one record of P1's two: the navigator shows and pages through them, and so do the
// vertical steps, which leave the sheet where it is.
TEST_F(PlanarSheet, TheNavigatorAndTheVerticalStepsPageThroughTheRecords)
{
    book->GetHandle()->resize(700, 150);
    TRpSheet& sheet = Show("P1");
    QCoreApplication::processEvents();
    TRpDBGrid& shown = *sheet.Grid();
    ASSERT_EQ(shown.Rules().RangeRecords(true).size(), 2u);
    ASSERT_EQ(shown.VisibleRowCount(), 1);
    ASSERT_NE(sheet.Navigator(), nullptr);
    EXPECT_TRUE(sheet.Navigator()->IsVisible());
    const int first = shown.GetRecNo(0);
    sheet.NavigatorClick(2);
    const int second = shown.GetRecNo(0);
    EXPECT_NE(second, first);
    sheet.NavigatorClick(1);
    EXPECT_EQ(shown.GetRecNo(0), first);
    sheet.NavigatorClick(3);
    EXPECT_EQ(shown.GetRecNo(0), second);
    sheet.NavigatorClick(0);
    EXPECT_EQ(shown.GetRecNo(0), first);
    sheet.Scroll(ScrollAction::LineForward, false);
    EXPECT_EQ(shown.GetRecNo(0), second);
    EXPECT_EQ(sheet.ScrollPos(false), 0);
    sheet.NavigatorClick(7);
    EXPECT_EQ(ui.Messages().back(), "not implemented!");
}

// A right click on a data cell of a list report chooses the grid's row and cell under it.
TEST_F(PlanarSheet, ARightClickOnAListCellSelectsTheGridRowUnderIt)
{
    TRpSheet& sheet = Show("P1");
    TRpDBGrid& shown = *sheet.Grid();
    ASSERT_GE(shown.Dataview().Count(), 2);
    shown.MoveToCell(0, 0);
    sheet.Report()->SetSelection({0, 0, 1, 1}, false);
    const qs::ui::TRect cell = shown.GetCellRect(1, 1);
    const QPoint at = shown.GetHandle()->mapTo(
        &sheet.Viewport(), QPoint((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2));
    sheet.ContextMenuAt(at);
    EXPECT_EQ(shown.CurRow, 1);
    EXPECT_EQ(shown.CurCol, 1);
    EXPECT_EQ(sheet.Report()->Selection.rowCount, 0);
}

// A code cell of a fixed sheet over a code group of two levels: the first key typed starts the code, and a
// code picked from the drop-down tree is stored as the code, without its caption. Before, the first key was
// refused as no code and the picked "0101 螺纹钢" was refused as "无效的代码值！".
TEST_F(PlanarSheet, ACodeCellTakesTypedAndPickedCodes)
{
    TRpSheet& sheet = Show("B2");
    api::TMainCell& main = *sheet.Report()->GetCell(1, 1)->AreaMain();
    api::TDataCell& cell = *main.GetDataCell();
    cell.CodeName = test::kPlanarCodeGroup;
    cell.SetCodeInput(true);
    sheet.Report()->SetSelection(main.GetCellRange(), false);
    QTest::keyClicks(&sheet.Area(), "0");
    ASSERT_TRUE(sheet.IsEditing());
    EXPECT_EQ(sheet.Editor().GetText(), "0");
    QTest::keyClicks(sheet.Editor().GetWindow()->GetHandle(), "102");
    sheet.EndEdit(false);
    EXPECT_EQ(cell.GetValue(), "0102");

    sheet.BeginEdit(main);
    auto* box = dynamic_cast<winkit::TTreeCombobox*>(sheet.Editor().GetWindow());
    ASSERT_NE(box, nullptr);
    QTreeWidget& tree = box->GetTree().Tree();
    const QList<QTreeWidgetItem*> found =
        tree.findItems(QStringLiteral("0101"), Qt::MatchStartsWith | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    tree.setCurrentItem(found.front());
    ASSERT_TRUE(box->Choose());
    EXPECT_EQ(sheet.Editor().GetText(), "0101");
    sheet.EndEdit(false);
    EXPECT_EQ(cell.GetValue(), "0101");
    EXPECT_TRUE(ui.Messages().empty()) << testing::PrintToString(ui.Messages());
}

TEST_F(PlanarSheet, WhileASelectiveSummaryIsShownPostingWritesNoRow)
{
    TRpSheet& sheet = Show(test::kPlanarCodeReport);
    TRpDBGrid& shown = *sheet.Grid();
    const std::size_t before = shown.Rules().RangeRecords(true).size();
    shown.SetCellText(0, 0, "0102");
    shown.SetCellText(0, 1, "4");
    ASSERT_TRUE(shown.Modified);
    // The selective summary's dataset is current: what the sheets show is its result, not the key's rows.
    task->CurrentDataset = "MAIN_SS";
    sheet.PostData();
    EXPECT_FALSE(shown.Modified);
    EXPECT_FALSE(shown.Rules().TotalsChanged);
    EXPECT_EQ(sheet.Report()->Modified, 0);
    EXPECT_EQ(shown.Rules().RangeRecords(true).size(), before);
    task->CurrentDataset = "Main";
    book.reset();
    Open();
    EXPECT_NE(Text(1, 0), "0102");  // nothing reached the table
    EXPECT_EQ(grid->Rules().RangeRecords(true).size(), before);
}

TEST_F(PlanarSheet, CopiedRecordsPasteAsNewRecordsThroughTheSheet)
{
    TRpSheet& sheet = Show("P1");
    TRpDBGrid& shown = *sheet.Grid();
    // The sample's template row is one grid row high: the grid pages through the unit's records.
    const auto records = [&shown] { return shown.Rules().RangeRecords(true).size(); };
    ASSERT_EQ(records(), 2u);
    shown.SelectAllRows();
    sheet.Report()->SetSelection({}, false);
    const std::string copied = sheet.GetCopyText();
    // One column more than the grid; the earlier quantity, the change and the share are calculated.
    EXPECT_EQ(copied, "钢材\t21\t20\t1\t48.84\t0\r\n水泥\t22\t21\t1\t51.16\t0\r\n");
    sheet.PasteText(copied);
    EXPECT_EQ(records(), 4u);
    // Cutting deletes the selected records.
    shown.SelectAllRows();
    sheet.CutToClipboard();
    EXPECT_EQ(records(), 0u);
}

}  // namespace
}  // namespace qs::workbook
