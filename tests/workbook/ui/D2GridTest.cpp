// The grid of a variable-length report driven as a user drives it: a row typed into the grid, posted when
// the user leaves it, with its parent-code subtotal row and the column total, read back from the tables
// after the task is opened anew.
#include "workbook/ui/D2Grid.h"
#include "workbook/ui/RpSheet.h"
#include "workbook/ui/TaskBook.h"

#include "formula/Install.h"
#include "lib/RtlText.h"
#include "platform/base/App.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Cell.h"
#include "share/api/report/Report.h"
#include "share/api/task/Task.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/support/api/PlanarTaskFixture.h"
#include "tests/support/api/SampleTaskFixture.h"
#include "tests/workbook/ui/BookFixture.h"
#include "workbook/rules/Texts.h"

#include <gtest/gtest.h>

#include <QTest>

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
    ui.AnswerMessage(ui::Answer::Yes);
    EXPECT_TRUE(grid->DeleteCurrentRow());
    EXPECT_EQ(grid->Rules().RangeRecords(true).size(), 0u);
    EXPECT_EQ(grid->Dataview().Count(), 0);
    EXPECT_EQ(grid->Rules().Totals[1], 0);
}

TEST_F(PlanarGridWindow, AClickOnTheInsertMarkAddsARowAfterTheCurrentOne)
{
    Type("0101");
    Type("5");
    QTest::keyClick(grid->GetHandle(), Qt::Key_Down);
    QTest::keyClick(grid->GetHandle(), Qt::Key_Up);
    Open();
    ASSERT_EQ(grid->Dataview().Count(), 2);
    grid->MoveToCell(1, 0);
    const ui::TRect mark = grid->InsertMarkRect(1);
    QTest::mouseClick(grid->GetHandle(), Qt::LeftButton, {},
                      QPoint((mark.Left + mark.Right) / 2, (mark.Top + mark.Bottom) / 2));
    ASSERT_EQ(grid->Dataview().Count(), 3);
    EXPECT_EQ(grid->CurRow, 2);
    EXPECT_EQ(grid->GetRecNo(2), -1);  // not stored until it holds more than its defaults
    EXPECT_EQ(Text(2, 2), "7");
    // A click elsewhere in the cell only moves there.
    const ui::TRect cell = grid->GetCellRect(1, 1);
    QTest::mouseClick(grid->GetHandle(), Qt::LeftButton, {}, QPoint(cell.Left + 20, cell.Top + 5));
    EXPECT_EQ(grid->Dataview().Count(), 2);  // the new row held only defaults and went
    EXPECT_EQ(grid->CurRow, 1);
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
    EXPECT_EQ(copied, "钢材\t21\t0\r\n水泥\t22\t0\r\n");  // one column more than the grid
    sheet.PasteText(copied);
    EXPECT_EQ(records(), 4u);
    // Cutting deletes the selected records.
    shown.SelectAllRows();
    sheet.CutToClipboard();
    EXPECT_EQ(records(), 0u);
}

}  // namespace
}  // namespace qs::workbook
