// The record grid window over a real table, driven as a user drives it: keys and typing into the in-place
// editor, the mouse, an input method's word, embedded boxes that post at once, and what it paints.
#include "winkit/ui/Rpgrid.h"

#include "platform/base/App.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/api/RecordTableFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>

#include <string>
#include <vector>

namespace qs::winkit {
namespace {

// A box that the test changes as a user would.
class ValueBox : public TFormatedBox {
public:
    void Change(const std::string& text)
    {
        SetText(text);
        DoChange();
    }
};

// A grid whose second column embeds a box in every row and whose column widths the test sets.
class BoxGrid : public TMyDBGrid {
public:
    using TMyDBGrid::TMyDBGrid;
    std::vector<int> widths{80, 80};

    int ColumnLeft(int n) override
    {
        int left = 0;
        for (int i = 0; i < n && i < static_cast<int>(widths.size()); ++i)
            left += widths[static_cast<std::size_t>(i)];
        return left;
    }
    ValueBox* Box(int row) { return static_cast<ValueBox*>(GetColumnBox(row, 1)); }

protected:
    TBoxRef CreateColumnBox(int col) override
    {
        return col == 1 ? TFormatedBox::Make<ValueBox>(nullptr) : TBoxRef();
    }
    void PaintCell(ui::ICanvas& canvas, int row, int col) override
    {
        GetColumnBox(row, col);  // the boxes of the rows painted
        TMyDBGrid::PaintCell(canvas, row, col);
    }
};

class Rpgrid : public test::QtAppTestOf<test::RecordTableFixture> {
protected:
    // A shown grid three rows high over a new table of that many records.
    template <class Grid = TMyDBGrid>
    std::unique_ptr<Grid> Show(int records)
    {
        MakeTable(records);
        auto grid = std::make_unique<Grid>(nullptr);
        grid->SetDataset(table.get());
        grid->GetHandle()->resize(170, 90);
        grid->GetHandle()->show();
        return grid;
    }
    static QWidget& Editor(TMyDBGrid& grid) { return *grid.Editor().Handle(); }
    static std::string Text(TMyDBGrid& grid, int row, int col)
    {
        std::string text;
        grid.GetCellText(row, col, text);
        return text;
    }

    App app;
    test::ScriptedUi& ui = test::InstallScriptedUi();
};

TEST_F(Rpgrid, SizingLoadsAsManyRecordsAsTheWindowShowsRows)
{
    auto grid = Show(5);
    EXPECT_EQ(grid->Dataview().Capacity(), 3);
    EXPECT_EQ(grid->RowCount(), 3);
    grid->GetHandle()->resize(170, 150);
    EXPECT_EQ(grid->Dataview().Count(), 5);
}

TEST_F(Rpgrid, TypedTextIsStoredByEnterAndPostedWhenTheRowIsLeft)
{
    auto grid = Show(2);
    QWidget& widget = *grid->GetHandle();
    QTest::keyClick(&widget, Qt::Key_Down);
    EXPECT_EQ(grid->CurRow, 1);
    QTest::keyClick(&widget, 'x');  // opens the editor, which types the character
    ASSERT_TRUE(grid->Editing);
    QTest::keyClicks(&Editor(*grid), "yz");
    EXPECT_EQ(static_cast<QLineEdit&>(Editor(*grid)).text(), QStringLiteral("xyz"));
    QTest::keyClick(&Editor(*grid), Qt::Key_Return);  // the editor hands Enter to the grid
    EXPECT_FALSE(grid->Editing);
    EXPECT_FALSE(Editor(*grid).isVisible());
    EXPECT_EQ(grid->CurCol, 1);
    EXPECT_EQ(Text(*grid, 1, 0), "xyz");
    EXPECT_EQ(TableRows(), "01/n01 02/n02");
    QTest::keyClick(&widget, Qt::Key_Down);
    EXPECT_EQ(TableRows(), "01/n01 xyz/n02");
    EXPECT_EQ(grid->CurRow, 2);  // a blank row after the last record
    EXPECT_TRUE(grid->Modified);
}

TEST_F(Rpgrid, EscapeInTheEditorDropsWhatWasTyped)
{
    auto grid = Show(2);
    QTest::keyClick(grid->GetHandle(), Qt::Key_F2);
    ASSERT_TRUE(grid->Editing);
    EXPECT_EQ(static_cast<QLineEdit&>(Editor(*grid)).text(), QStringLiteral("01"));
    QTest::keyClicks(&Editor(*grid), "99");
    QTest::keyClick(&Editor(*grid), Qt::Key_Escape);
    EXPECT_FALSE(grid->Editing);
    EXPECT_EQ(Text(*grid, 0, 0), "01");
    EXPECT_FALSE(grid->Modified);
}

TEST_F(Rpgrid, AnInputMethodsWordArrivesWhole)
{
    auto grid = Show(1);
    QInputMethodEvent event(QString(), {});
    event.setCommitString(QStringLiteral("中文"));
    QApplication::sendEvent(grid->GetHandle(), &event);
    ASSERT_TRUE(grid->Editing);
    EXPECT_EQ(grid->Editor().GetText(), "中文");
}

TEST_F(Rpgrid, CtrlDeleteDeletesTheRowOnYes)
{
    auto grid = Show(3);
    QTest::keyClick(grid->GetHandle(), Qt::Key_Down);
    ui.AnswerMessage(ui::Answer::Yes);
    QTest::keyClick(grid->GetHandle(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"确实要删除吗?"}));
    EXPECT_EQ(TableRows(), "01/n01 03/n03");
    QTest::keyClick(grid->GetHandle(), Qt::Key_Delete);  // a plain Delete clears the cell
    EXPECT_EQ(Text(*grid, 1, 0), "");
}

TEST_F(Rpgrid, ClicksMoveTheCurrentCellPostAndSelect)
{
    auto grid = Show(3);
    QWidget& widget = *grid->GetHandle();
    grid->SetCellText(0, 1, "clicked");
    QTest::mouseClick(&widget, Qt::LeftButton, {}, QPoint(120, 45));
    EXPECT_EQ(grid->CurRow, 1);
    EXPECT_EQ(grid->CurCol, 1);
    EXPECT_EQ(TableRows(), "01/clicked 02/n02 03/n03");
    QTest::mouseClick(&widget, Qt::LeftButton, Qt::ControlModifier, QPoint(20, 75));
    EXPECT_TRUE(grid->IsRowSelected(2));
    QTest::mouseClick(&widget, Qt::LeftButton, {}, QPoint(20, 15));
    EXPECT_EQ(grid->Selection().Count(), 0);
}

TEST_F(Rpgrid, ADoubleClickOpensTheEditorThatStaysOpen)
{
    auto grid = Show(3);
    QTest::mouseDClick(grid->GetHandle(), Qt::LeftButton, {}, QPoint(120, 45));
    // The release that ends the double click, which the grid still receives.
    QTest::mouseRelease(grid->GetHandle(), Qt::LeftButton, {}, QPoint(120, 45));
    QApplication::processEvents();  // the click passed on to the editor
    EXPECT_TRUE(grid->Editing);
    EXPECT_TRUE(Editor(*grid).isVisible());
    EXPECT_EQ(grid->CurRow, 1);
    EXPECT_EQ(grid->CurCol, 1);
    EXPECT_EQ(static_cast<QLineEdit&>(Editor(*grid)).text(), QStringLiteral("n02"));
    // The next click is the grid's again: it stores the edit and moves on.
    QTest::mouseClick(grid->GetHandle(), Qt::LeftButton, {}, QPoint(20, 75));
    EXPECT_FALSE(grid->Editing);
    EXPECT_EQ(grid->CurRow, 2);
}

TEST_F(Rpgrid, ABoxIsLaidOverItsCellAndPostsItsChangeAtOnce)
{
    auto grid = Show<BoxGrid>(3);
    grid->GetHandle()->grab();  // paints, and the boxes of the rows painted are placed
    ValueBox* box = grid->Box(1);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetParentHandle(), grid->GetHandle());
    EXPECT_EQ(box->GetBoundsRect(), (ui::TRect{82, 32, 159, 59}));
    EXPECT_FALSE(box->GetHandle()->isHidden());
    EXPECT_EQ(box->GetText(), "n02");
    box->Change("boxed");
    EXPECT_EQ(TableRows(), "01/n01 02/boxed 03/n03");
    EXPECT_EQ(grid->CurRow, 1);
    EXPECT_FALSE(grid->Modified);
    // A column of no width hides its boxes.
    grid->widths[1] = 0;
    grid->GetHandle()->grab();
    EXPECT_TRUE(box->GetHandle()->isHidden());
}

TEST_F(Rpgrid, APostedPostRowWritesOnceTheEventIsDone)
{
    auto grid = Show(2);
    grid->SetCellText(0, 1, "later");
    grid->PostRowLater();
    EXPECT_EQ(TableRows(), "01/n01 02/n02");
    QApplication::processEvents();
    EXPECT_EQ(TableRows(), "01/later 02/n02");
}

TEST_F(Rpgrid, CellsArePaintedWhiteWithBlackBordersOnAWhiteGround)
{
    auto grid = Show(2);
    const QImage image = grid->GetHandle()->grab().toImage();
    auto isBlack = [&](int x, int y) { return qGray(image.pixel(x, y)) < 64; };
    auto isWhite = [&](int x, int y) { return qGray(image.pixel(x, y)) > 240; };
    EXPECT_TRUE(isBlack(80, 45));   // between the columns
    EXPECT_TRUE(isBlack(120, 30));  // between the rows
    EXPECT_TRUE(isWhite(60, 40));   // inside a cell, beside its text
    EXPECT_TRUE(isWhite(40, 80));   // below the rows
    EXPECT_TRUE(isWhite(165, 20));  // right of the columns
}

}  // namespace
}  // namespace qs::winkit
