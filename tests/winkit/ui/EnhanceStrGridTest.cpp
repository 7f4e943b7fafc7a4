/*
 * Tests a string grid whose cell editing is steered by owner callbacks. The fixture builds a
 * shown, focused grid of three rows and two columns with text in column 0 of rows 0 and 1. Each
 * test installs handlers (edit style, value list, read-only query, button notice, change notices)
 * and then double-clicks a cell to open the in-place editor. The tests drive that editor with keys
 * and mouse and check the cell text, the current value and how often each handler ran.
 */
#include "winkit/ui/EnhanceStrGrid.h"

#include "platform/base/App.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/QtTyping.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <string>
#include <vector>

namespace qs::winkit {
namespace {

class EnhanceStrGrids : public test::QtAppTest {
protected:
    EnhanceStrGrids()
    {
        grid.setRowCount(3);
        grid.setColumnCount(2);
        grid.resize(400, 200);
        grid.SetCell(0, 0, "甲");
        grid.SetCell(1, 0, "乙");
        grid.show();
        QApplication::setActiveWindow(&grid);
        grid.setFocus();
    }
    // Takes the column first and the row second, while the model's index takes row first; the
    // point is in viewport coordinates, as the mouse helpers expect.
    QPoint CellCentre(int col, int row) { return grid.visualRect(grid.model()->index(row, col)).center(); }
    void DoubleClickCell(int col, int row)
    {
        // The single click makes the cell current first, so the double click that follows opens
        // the editor on that cell.
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, CellCentre(col, row));
        QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, CellCentre(col, row));
    }

    // Members are built in declaration order, so the App exists before the grid and is destroyed
    // after it.
    App m_app;
    TEnhanceStrGrid grid;
};

TEST_F(EnhanceStrGrids, WithoutAnOwnerEveryCellIsPlainTextAndTypingReachesTheCell)
{
    int changes = 0;
    grid.OnChange = [&](TEnhanceStrGrid& sender) {
        EXPECT_EQ(&sender, &grid);
        ++changes;
    };
    DoubleClickCell(1, 1);
    ASSERT_NE(grid.Editor(), nullptr);
    EXPECT_EQ(grid.Editor()->EditStyle(), TEditStyle::Simple);
    QTest::keyClicks(grid.Editor(), QStringLiteral("ab"));
    EXPECT_EQ(grid.Cell(1, 1), "ab");  // before the editor closes
    // Two typed characters give two OnChange calls, one per keystroke, because the cell text
    // follows the editor as it is typed.
    EXPECT_EQ(changes, 2);
    QTest::keyClick(grid.Editor(), Qt::Key_Return);
    EXPECT_EQ(grid.CurValue(), "ab");
}

TEST_F(EnhanceStrGrids, PickListsComeFromTheOwnerAndTellBeforeTheValueChanges)
{
    // With no other handler set, the first test shows the default style is Simple; here every cell
    // is made a pick list that can be typed into.
    grid.OnGetEditStyle = [](TEditStyle& style, bool& readOnly) {
        style = TEditStyle::PickList;
        readOnly = false;
    };
    std::vector<std::string> items = {"行业", "地区", "类型"};
    // The grid hands the handler an empty vector on each request, so the handler fills it from
    // scratch every time the list opens.
    grid.OnGetValueList = [&](std::vector<std::string>& list) {
        EXPECT_TRUE(list.empty());
        list = items;
    };
    std::vector<std::string> before;
    grid.OnListValueChanged = [&](TEnhanceStrGrid& sender) { before.push_back(sender.CurValue()); };
    DoubleClickCell(0, 0);
    TInplaceEditList* editor = grid.Editor();
    ASSERT_NE(editor, nullptr);
    // Alt+Down opens the pick list, which asks OnGetValueList for its items.
    QTest::keyClick(editor, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(editor->ListVisible());
    EXPECT_EQ(editor->List()->count(), 3);
    EXPECT_EQ(editor->List()->currentRow(), -1);  // "甲" is not among the items
    test::TypeText(editor, QStringLiteral("地"));
    QTest::keyClick(editor, Qt::Key_Return);
    // OnListValueChanged runs before the grid takes the picked value, so the handler still sees
    // the old "甲".
    EXPECT_EQ(before, (std::vector<std::string>{"甲"}));
    EXPECT_EQ(grid.CurValue(), "地区");
    EXPECT_EQ(editor->text(), QStringLiteral("地区"));

    // Without items the list is empty: four pixels of frame.
    items.clear();
    // The list is fetched again on each opening, so the cleared vector now yields no items.
    QTest::keyClick(editor, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(editor->ListVisible());
    EXPECT_EQ(editor->List()->height(), 4);
    // Escape closes the list without picking, so the value chosen before stays.
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_FALSE(editor->ListVisible());
    EXPECT_EQ(grid.CurValue(), "地区");
}

TEST_F(EnhanceStrGrids, TheOwnerSwitchesEditingOffAndOnAgain)
{
    bool readOnly = true;
    grid.OnQueryReadOnly = [&](bool& value) { value = readOnly; };
    DoubleClickCell(1, 0);
    // OnQueryReadOnly answered true, so the double click opens no editor.
    EXPECT_EQ(grid.Editor(), nullptr);
    QTest::keyClicks(grid.viewport(), QStringLiteral("x"));
    EXPECT_EQ(grid.Cell(1, 0), "乙");
    EXPECT_EQ(grid.currentColumn(), 1);  // the cell is selected all the same

    // The handler reads readOnly by reference on each query, so flipping it takes effect on the
    // next double click.
    readOnly = false;
    DoubleClickCell(1, 0);
    ASSERT_NE(grid.Editor(), nullptr);
    EXPECT_TRUE(grid.Editor()->isVisible());
}

TEST_F(EnhanceStrGrids, TheEllipsisButtonCallsTheOwner)
{
    grid.OnGetEditStyle = [](TEditStyle& style, bool&) { style = TEditStyle::Ellipsis; };
    std::vector<QWidget*> sent;
    // Collects the widget passed to each notice, so the test can count calls and check the sender.
    grid.OnBtnNotify = [&](QWidget* send) { sent.push_back(send); };
    DoubleClickCell(0, 1);
    TInplaceEditList* editor = grid.Editor();
    ASSERT_NE(editor, nullptr);
    // The click on the editor's button and the Ctrl+Enter below each send one notice, with the
    // editor as sender.
    QTest::mouseClick(editor, Qt::LeftButton, {}, editor->ButtonRect().center());
    QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(sent, (std::vector<QWidget*>{editor, editor}));
    ASSERT_EQ(grid.Editor(), editor);  // Ctrl+Enter left the editor open
}

}  // namespace
}  // namespace qs::winkit
