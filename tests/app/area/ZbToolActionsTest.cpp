// The indicator tools in the running program over the sample task: the search finds the cells the task
// holds, the pivot follows the list and writes its edits back, and closing the task stops a search.
#include "tests/app/area/AreaWindow.h"

#include "analysis/Install.h"
#include "analysis/TempzbTables.h"
#include "analysis/ZbPivot.h"
#include "analysis/ui/FilterDialogs.h"
#include "analysis/ui/ZbPivotWindow.h"
#include "analysis/ui/ZbSearchDialogs.h"
#include "lib/RtlText.h"
#include "platform/xbase/Table.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/TablePosition.h"
#include "share/api/task/Task.h"
#include "shell/ui/MainWindowZbTools.h"
#include "winkit/ui/RegControls.h"
#include "workbook/ui/D2Grid.h"
#include "workbook/ui/RpSheet.h"
#include "workbook/ui/TaskBook.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDockWidget>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <filesystem>

#include <gtest/gtest.h>

namespace qs::app {
namespace {

// Fixture for the indicator search and pivot tests; each test opens the main window with
// Request(1) and scripts the filter dialogs through one shared runner instead of showing them.
class ZbToolActions : public AreaWindow {
protected:
    ZbToolActions() { analysis::Install(app); }  // as the program's start-up does: the list calculation
    // The runner is process-wide state returned by reference; clearing it here keeps one test's
    // scripted answer from answering a dialog in the next test.
    ~ZbToolActions() override { analysis::ui::FilterDialogRunner() = nullptr; }
    void Open(shell::ui::TMainForm& form)
    {
        form.SetAppParam(Request(1));
        form.ApplyAppParam();
        ASSERT_NE(form.Task(), nullptr);
    }
    // Answers the search options with the text (basic reports).
    static void SearchFor(const std::string& text)
    {
        // The runner takes the place of the dialog's modal run and returns its result code. Any
        // dialog other than the search options is rejected, so an unexpected dialog cancels its
        // action instead of waiting for input. TryAccept decides the result, so a text the dialog
        // refuses gives Rejected, as it would for a user.
        analysis::ui::FilterDialogRunner() = [text](QDialog& dialog) {
            auto* options = dynamic_cast<analysis::ui::TfrmSearchOptions*>(&dialog);
            if (!options) return int(QDialog::Rejected);
            options->textBox->setCurrentText(QString::fromStdString(text));
            return int(options->TryAccept() ? QDialog::Accepted : QDialog::Rejected);
        };
    }
    static QDockWidget* SearchDock(shell::ui::TMainForm& form)
    {
        return form.findChild<QDockWidget*>(QStringLiteral("ZbSearchDock"), Qt::FindDirectChildrenOnly);
    }
    // Answers the pivot's indicator dialog with the lines.
    static void PivotOf(const std::string& lines)
    {
        // Same pattern for the pivot's indicator dialog: one indicator per line, so
        // "XXB->B3\nB1->B1" asks for two columns, the information table's B3 and B1's B1.
        analysis::ui::FilterDialogRunner() = [lines](QDialog& dialog) {
            auto* zbs = dynamic_cast<analysis::ui::TfrmPivotZbs*>(&dialog);
            if (!zbs) return int(QDialog::Rejected);
            zbs->zbEdit->setPlainText(QString::fromStdString(lines));
            return int(zbs->TryAccept() ? QDialog::Accepted : QDialog::Rejected);
        };
    }
    // The staff of a unit in the information table of the current period.
    static std::string Staff(shell::ui::TMainForm& form, const std::string& userid)
    {
        api::TReport& xxb = *form.Task()->GetXxbReport();
        xbase::Table& t = *xxb.MainTable->Table();
        api::TTablePosition keep(t, api::kMainIndexTag);
        if (!api::SeekRecordKey(t, form.Task()->CurrentBbq, userid, "0")) return "<none>";
        // B3 is the staff cell; the field text is trimmed so a written "4321" compares equal
        // despite the field's padding.
        return lib::Trim(xxb.FindDataCell("B3")->GetFieldText(t));
    }
};

TEST_F(ZbToolActions, ASearchFindsWhatTheTaskHolds)
{
    shell::ui::TMainForm form("Q");
    Open(form);
    SearchFor("营业收入");
    form.Action("aSearchZb")->trigger();
    ASSERT_NE(SearchDock(form), nullptr);
    auto* window = dynamic_cast<analysis::ui::TfrmSearchResult*>(SearchDock(form)->widget());
    ASSERT_NE(window, nullptr);
    // On a wrong count the last message shown is printed to tell why.
    ASSERT_EQ(window->list->count(), 1) << (scripted->Messages().empty() ? "" : scripted->Messages().back());
    // A result line names the report, the cell and the indicator name text that matched.
    EXPECT_EQ(window->list->item(0)->text().toStdString(), "B1->B1:指标名称:营业收入");
}

TEST_F(ZbToolActions, ClosingTheTaskStopsARunningSearch)
{
    shell::ui::TMainForm form("Q");
    Open(form);
    SearchFor("营业");
    bool closed = false;
    int running = 0;
    // The search pumps events between cells: the task closes under it.
    QTimer::singleShot(0, [&] {
        if (SearchDock(form))
            running = dynamic_cast<analysis::ui::TfrmSearchResult*>(SearchDock(form)->widget())->Running();
        closed = form.CloseTask(false);
    });
    form.Action("aSearchZb")->trigger();
    EXPECT_EQ(running, 1);
    EXPECT_TRUE(closed);
    EXPECT_EQ(form.Task(), nullptr);
    // The dock is deleted later, so deferred deletes are flushed before looking it up.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(SearchDock(form), nullptr);
    // A stopped search must not report that nothing was found.
    for (const std::string& message : scripted->Messages())
        EXPECT_EQ(message.find("找不到"), std::string::npos);
}

TEST_F(ZbToolActions, OnlyTheLocatedCellIsMarkedUntilTheResultsClose)
{
    shell::ui::TMainForm form("Q");
    Open(form);
    api::TReport& b1 = *form.Task()->FindReport("B1");
    api::TCell* income = b1.FindDataCell("B1")->MainCell->GetCell();
    api::TCell* other = form.Task()->GetXxbReport()->DataCells.front()->MainCell->GetCell();
    form.Task()->FoundCells = {other};  // left from an earlier search: a new one starts unmarked
    SearchFor("营业收入");
    form.Action("aSearchZb")->trigger();
    ASSERT_NE(SearchDock(form), nullptr);
    // The search cleared the old marks before any cell was located.
    EXPECT_TRUE(form.Task()->FoundCells.empty());
    auto* window = dynamic_cast<analysis::ui::TfrmSearchResult*>(SearchDock(form)->widget());
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->list->count(), 1);

    window->list->setCurrentRow(0);
    window->LocateSelected();
    // Locating replaces the marks with just the located cell and shows its report.
    EXPECT_EQ(form.Task()->FoundCells, std::vector<api::TCell*>{income});
    EXPECT_EQ(form.Area()->ActiveReport(), &b1);
    EXPECT_EQ(income->MainCell()->GetColor(), 0x00FFFFu);  // drawn yellow

    // Closing the results dock clears the marks and gives the cell back its own colour.
    ASSERT_TRUE(SearchDock(form)->close());
    EXPECT_TRUE(form.Task()->FoundCells.empty());
    EXPECT_NE(income->MainCell()->GetColor(), 0x00FFFFu);
}

TEST_F(ZbToolActions, ThePivotTakesTheToolBarsRoomUntilItsCloseButtonEndsIt)
{
    shell::ui::TMainForm form("Q");
    Open(form);
    form.resize(1000, 800);
    form.show();
    QToolBar* quick = form.QuickBar();
    auto* periods = form.findChild<QToolBar*>(QStringLiteral("ToolBar5"), Qt::FindDirectChildrenOnly);
    ASSERT_NE(quick, nullptr);
    ASSERT_NE(periods, nullptr);
    // The periods bar is found by its object name "ToolBar5".
    periods->hide();  // hidden before the tool: stays hidden after it
    ASSERT_FALSE(quick->isHidden());

    PivotOf("XXB->B3");
    form.Action("aZbModifyTool")->trigger();
    analysis::ui::TfrmSpecialPlanar* window = shell::ui::PivotWindow(form);
    ASSERT_NE(window, nullptr) << scripted->Messages().back();
    // While the pivot is open every direct tool bar is hidden and the bottom panel holds the tool.
    for (QToolBar* bar : form.findChildren<QToolBar*>(Qt::FindDirectChildrenOnly))
        EXPECT_TRUE(bar->isHidden()) << bar->objectName().toStdString();
    EXPECT_FALSE(form.BottomPanel()->isHidden());

    const std::size_t messages = scripted->Messages().size();
    window->closeButton->click();  // nothing edited: nothing asked
    // The window is deleted later; deferred deletes and then pending events are processed so the
    // tool bars are restored before the checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_EQ(shell::ui::PivotWindow(form), nullptr);
    EXPECT_EQ(scripted->Messages().size(), messages);
    EXPECT_TRUE(form.BottomPanel()->isHidden());
    EXPECT_FALSE(quick->isHidden());
    // Only the bars that were visible before the tool are shown again.
    EXPECT_TRUE(periods->isHidden());
}

TEST_F(ZbToolActions, ThePivotFollowsTheListAndWritesBack)
{
    shell::ui::TMainForm form("Q");
    Open(form);
    form.resize(1000, 800);
    form.show();  // the list's grid pages as many rows as its panel shows
    form.UpdateActionStates();
    // No pivot is open yet, so write-back is disabled.
    EXPECT_FALSE(form.Action("aWriteBack")->isEnabled());
    PivotOf("");  // nothing chosen: refused, the tool does not open
    form.Action("aZbModifyTool")->trigger();
    EXPECT_EQ(scripted->Messages().back(), "指标不能全为空!");
    EXPECT_EQ(shell::ui::PivotWindow(form), nullptr);

    PivotOf("XXB->B3\nB1->B1");
    form.Action("aZbModifyTool")->trigger();
    analysis::ui::TfrmSpecialPlanar* window = shell::ui::PivotWindow(form);
    ASSERT_NE(window, nullptr) << scripted->Messages().back();
    ASSERT_NE(window->View().GetSheet(), nullptr);
    // Pending layout events run before LayoutInHost so the grid knows how many rows it shows;
    // GetRecNo below depends on that.
    QCoreApplication::processEvents();
    window->View().LayoutInHost();
    form.UpdateActionStates();
    EXPECT_TRUE(form.Action("aWriteBack")->isEnabled());

    // Moving to another unit's row makes it the main window's unit; the income column shows B1's cell.
    analysis::TZbPivot& pivot = window->Pivot();
    api::TReport& list = pivot.Report();
    xbase::Table& t = *list.MainTable->Table();
    ASSERT_GE(t.RecCount(), 2);
    std::string other;
    int otherRow = -1;
    workbook::TRpDBGrid* grid = window->View().GetSheet()->Grid();
    ASSERT_NE(grid, nullptr);
    // At most ten shown rows are scanned; a negative record number marks the end of the shown
    // rows. The first row whose unit differs from the main window's current unit is kept.
    for (int row = 0; row < 10 && otherRow < 0; ++row) {
        const int recNo = grid->GetRecNo(row);
        if (recNo < 0) break;
        t.Go(recNo);
        if (pivot.CurrentUnitCode() != form.Task()->CurrentUserid) {
            other = pivot.CurrentUnitCode();
            otherRow = row;
        }
    }
    ASSERT_GE(otherRow, 0);
    // Columns follow the requested lines, so column 3 here is the B1->B1 column and column 2 the
    // XXB->B3 one.
    window->FollowCell(otherRow, 3);
    EXPECT_EQ(form.Task()->CurrentUserid, other);
    EXPECT_EQ(form.Area()->ActiveReport()->Name, "B1");

    // A value edited in the list goes to the unit's information record on "回写基本表".
    t.Go(grid->GetRecNo(otherRow));
    // The value goes straight into the list's table and is flushed, as a grid edit would be;
    // write-back then carries it to B3 of that unit.
    analysis::TempzbColumns(list)[2]->WriteValueToDataset(t, "4321");
    ASSERT_EQ(t.Flush(), 0);
    form.Action("aWriteBack")->trigger();
    EXPECT_EQ(scripted->Messages().back(), "回写完成!");
    EXPECT_EQ(Staff(form, other), "4321");

    // Closing with an edit asks; "取消" keeps the tool, "否" closes it without writing.
    t.Go(grid->GetRecNo(otherRow));
    analysis::TempzbColumns(list)[2]->WriteValueToDataset(t, "11");
    ASSERT_EQ(t.Flush(), 0);
    // The table file name is taken while the pivot still exists, to check afterwards that closing
    // removed the file.
    const std::string file = pivot.TableFile();
    scripted->AnswerMessage(ui::Answer::Cancel);
    // With "取消" close() returns false and the same pivot window stays open.
    EXPECT_FALSE(window->close());
    ASSERT_EQ(shell::ui::PivotWindow(form), window);
    scripted->AnswerMessage(ui::Answer::No);
    EXPECT_TRUE(window->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(shell::ui::PivotWindow(form), nullptr);
    // "否" discards the second edit: staff still holds the 4321 written back earlier, and the
    // list's table file is gone.
    EXPECT_EQ(Staff(form, other), "4321");
    EXPECT_FALSE(std::filesystem::exists(file));
    // Both scripted answers were used, so the close asked exactly twice.
    EXPECT_TRUE(scripted->AllAnswered());
}

}  // namespace
}  // namespace qs::app
