/*
 * Drives a TPropertyView of six rows with Qt's test events and checks what the view and its
 * in-place editor show, offer and commit. The fixture builds the rows, shows the view and focuses
 * it, so the keys and clicks sent through QTest reach the editor. Each test sets only the owner
 * callbacks it needs, such as onValueChanged, OnGetValueList, OnPickColor, OnBtnNotify or
 * OnDrawCell. It then reads the results through CurrentRow, CurValue and a row's committed value.
 * Row 3 has a dotted name under iscodeinput and starts with an empty rect, so it is hidden until
 * that row is expanded.
 */
#include "winkit/ui/PropertyView.h"

#include "platform/base/App.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/QtTyping.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <optional>
#include <string>
#include <vector>

namespace qs::winkit {
namespace {

class PropertyViews : public test::QtAppTest {
protected:
    // With a caption width of 120, the value column starts at x = 121, which the editor, divider
    // and swatch checks depend on. The window is activated and the view focused so that the editor
    // can take keyboard focus.
    PropertyViews()
    {
        view.resize(300, 200);
        view.SetCaptionWidth(120);
        // The rows are, in order: 0 string, 1 integer, 2 boolean list, 3 enum under iscodeinput, 4
        // colour list and 5 custom. The tests refer to them by these indices.
        view.AddProperty("名称", "Name", "string", "甲", "", "");
        view.AddProperty("小数位", "Decimals", "integer", "2", "", "");
        view.AddProperty("代码输入", "iscodeinput", "boolean", "否", "否,是", "");
        view.AddProperty("代码组", "iscodeinput.CodeGroup", "enum", "", "地区,行业,类型", "");
        view.AddProperty("颜色", "Color", "colorenum", "FF", "FF,FF00,...", "");
        view.AddProperty("字体", "Font", "custom", "宋体", "", "");
        view.show();
        QApplication::setActiveWindow(&view);
        view.setFocus();
    }
    TInplaceEditList& Editor() { return *view.Editor(); }
    // A click on a row, at x in the viewport.
    void ClickRow(const char* name, int x)
    {
        // The y is the row's middle in viewport coordinates, and x picks the caption (below 120)
        // or the value column.
        const QRect r = view.RowRect(view.IndexOfName(name));
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(x, r.center().y()));
    }
    // This is the value last accepted for the row, which can differ from CurValue while an edit is
    // still open.
    std::string Committed(const char* name) { return view.Rows().Row(view.IndexOfName(name)).Committed; }

    // It is declared before the view, so the App is built first and destroyed last.
    App m_app;
    TPropertyView view;
};

TEST_F(PropertyViews, ClickingACaptionMakesItsValueCurrentAndTheBoxOpensTheGroup)
{
    // Row 0 is current from the start, and the child of the closed group has no rect.
    EXPECT_EQ(view.CurrentRow(), 0);
    EXPECT_TRUE(view.RowRect(view.IndexOfName("iscodeinput.CodeGroup")).isEmpty());
    // x = 40 is in the caption, yet the click makes the row current and puts the editor at x =
    // 121.
    ClickRow("Decimals", 40);
    EXPECT_EQ(view.CurrentRow(), 1);
    EXPECT_EQ(Editor().geometry().left(), 121);
    EXPECT_EQ(Editor().text(), QStringLiteral("2"));

    // The box of a group at depth 0: 9 x 9 from x = 2, from 4 above to 5 below the row's middle.
    const QRect box = view.ExpandBoxRect(view.IndexOfName("iscodeinput"));
    // Row 2 is iscodeinput. For a row from y = 36 that is 18 high, the box top is 36 + 9 - 4 = 41.
    const QRect row = view.RowRect(2);
    EXPECT_EQ(box, QRect(2, row.top() + row.height() / 2 - 4, 9, 9));
    // A click on the box both selects row 2 and opens the group, so row 3 gets a rect.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, box.center());
    EXPECT_EQ(view.CurrentRow(), 2);
    EXPECT_TRUE(view.IsExpanded("iscodeinput"));
    EXPECT_FALSE(view.RowRect(3).isEmpty());
    // A double click on the caption closes it again.
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, QPoint(60, view.RowRect(2).center().y()));
    EXPECT_FALSE(view.IsExpanded("iscodeinput"));
    EXPECT_TRUE(view.RowRect(3).isEmpty());
}

TEST_F(PropertyViews, ArrowsSkipHiddenRowsAndLeavingARowGoesThroughTheVeto)
{
    std::vector<std::string> asked;
    bool allow = false;
    // The handler records each offer, appends "!" to the value and answers with allow. The view
    // keeps the changed value even when it refuses.
    view.onValueChanged = [&](TPropertyView& sender, const std::string& name, std::string& value, bool& can) {
        EXPECT_EQ(&sender, &view);
        asked.push_back(name + "=" + value);
        value += "!";
        can = allow;
    };
    // The value here is unchanged, so leaving the row must not call the handler.
    ClickRow("iscodeinput", 60);
    QTest::keyClick(&Editor(), Qt::Key_Down);  // iscodeinput.CodeGroup is hidden
    // Down goes from row 2 to row 4 because row 3 is in the closed group.
    EXPECT_EQ(view.CurrentRow(), 4);
    QTest::keyClick(&Editor(), Qt::Key_Up);
    EXPECT_EQ(view.CurrentRow(), 2);
    EXPECT_TRUE(asked.empty());  // nothing changed, nothing asked

    ClickRow("Name", 200);
    Editor().selectAll();
    test::TypeText(&Editor(), QStringLiteral("乙"));
    EXPECT_EQ(view.CurValue(), "乙");
    QTest::keyClick(&Editor(), Qt::Key_Down);  // refused: the row stays, showing the handler's value
    EXPECT_EQ(view.CurrentRow(), 0);
    EXPECT_EQ(asked, (std::vector<std::string>{"Name=乙"}));
    EXPECT_EQ(Editor().text(), QStringLiteral("乙!"));
    // After a refusal the committed value stays as it was, and only the editor shows the handler's
    // edit.
    EXPECT_EQ(Committed("Name"), "甲");
    allow = true;
    QTest::keyClick(&Editor(), Qt::Key_Down);  // offered again, now taken
    EXPECT_EQ(view.CurrentRow(), 1);
    // The second offer carries 乙! from the editor, and the handler appends one more !, so 乙!! is
    // committed.
    EXPECT_EQ(Committed("Name"), "乙!!");
}

TEST_F(PropertyViews, EnterCommitsEscapePutsTheCommittedValueBackAndNumbersTakeDigits)
{
    int asked = 0;
    view.onValueChanged = [&](TPropertyView&, const std::string&, std::string&, bool&) { ++asked; };
    ClickRow("Decimals", 200);
    Editor().selectAll();
    // The integer row keeps digits only, so of 1a.-5 the a, . and - are dropped, leaving 15.
    QTest::keyClicks(&Editor(), QStringLiteral("1a.-5"));
    EXPECT_EQ(Editor().text(), QStringLiteral("15"));
    // Escape restores the committed 2, not the text as it stood before the last key.
    QTest::keyClick(&Editor(), Qt::Key_Escape);
    EXPECT_EQ(Editor().text(), QStringLiteral("2"));
    EXPECT_EQ(view.CurValue(), "2");
    // The 7 lands after the restored 2, giving 27.
    QTest::keyClicks(&Editor(), QStringLiteral("7"));
    QTest::keyClick(&Editor(), Qt::Key_Return);
    EXPECT_EQ(Committed("Decimals"), "27");
    // Return made one offer, the handler left can as the view passed it, and the commit went
    // through.
    EXPECT_EQ(asked, 1);
    // An edit still open counts when the owner commits before reading the values.
    QTest::keyClicks(&Editor(), QStringLiteral("1"));
    view.CommitValue();
    EXPECT_EQ(Committed("Decimals"), "271");
}

TEST_F(PropertyViews, PickListsOpenOnTheButtonSearchAsTypedAndAccept)
{
    view.SetDefaultDropDownCount(0);  // ignored
    EXPECT_EQ(view.DefaultDropDownCount(), 5);
    view.SetDefaultDropDownCount(2);
    std::vector<std::string> offered;
    // The handler gets the row's three items and may extend them. Whatever it leaves in the vector
    // fills the list, here 4 entries.
    view.OnGetValueList = [&](TPropertyView&, std::vector<std::string>& items) {
        offered = items;
        items.push_back("其他");
    };
    ClickRow("iscodeinput", 60);
    // The group is opened by index so that row 3, the enum row, is shown before it is selected.
    view.ToggleExpanded(2);
    ASSERT_TRUE(view.SelectRow(3));
    EXPECT_EQ(Editor().EditStyle(), TEditStyle::PickList);
    QTest::mouseClick(&Editor(), Qt::LeftButton, {}, Editor().ButtonRect().center());
    ASSERT_TRUE(Editor().ListVisible());
    TPopupListbox& list = *Editor().List();
    EXPECT_EQ(offered, (std::vector<std::string>{"地区", "行业", "类型"}));
    EXPECT_EQ(list.count(), 4);
    EXPECT_EQ(list.height(), 2 * 15 + 2);  // two items of the row height less 3, and the frame
    EXPECT_EQ(list.currentRow(), -1);      // an empty value selects nothing
    // The list drops from the editor's bottom edge in global coordinates, and focus stays in the
    // editor so that typing keeps searching.
    EXPECT_EQ(list.geometry().top(), Editor().mapToGlobal(QPoint(0, Editor().height())).y());
    EXPECT_TRUE(Editor().hasFocus());

    // Typing 类 moves the list's current item to the entry that starts with it, index 2.
    test::TypeText(&Editor(), QStringLiteral("类"));
    EXPECT_EQ(list.currentRow(), 2);
    QTest::keyClick(&Editor(), Qt::Key_Return);
    EXPECT_FALSE(Editor().ListVisible());
    EXPECT_EQ(view.CurValue(), "类型");
    EXPECT_EQ(Committed("iscodeinput.CodeGroup"), "");  // counts as a change at the next commit

    // Alt+Down opens, Escape closes without taking the item.
    QTest::keyClick(&Editor(), Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(Editor().ListVisible());
    // When the list reopens, the item of the current value is marked.
    EXPECT_EQ(list.currentRow(), 2);
    // Up moves only the list's highlight, and Escape drops it, so the value is not changed.
    QTest::keyClick(&Editor(), Qt::Key_Up);
    QTest::keyClick(&Editor(), Qt::Key_Escape);
    EXPECT_EQ(view.CurValue(), "类型");
    // A click in the list takes the item under the mouse.
    QTest::keyClick(&Editor(), Qt::Key_Down, Qt::AltModifier);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(0)).center());
    EXPECT_FALSE(Editor().ListVisible());
    EXPECT_EQ(view.CurValue(), "地区");
}

TEST_F(PropertyViews, ADoubleClickCyclesTheItemsOfAListRow)
{
    ClickRow("iscodeinput", 200);
    // A point 5 pixels in, at mid height, lies on the text and not on the button.
    const QPoint inText(5, Editor().height() / 2);
    QTest::mouseDClick(&Editor(), Qt::LeftButton, {}, inText);
    // Each double click steps to the next item of 否,是 and wraps from the last back to the first.
    EXPECT_EQ(view.CurValue(), "是");
    QTest::mouseDClick(&Editor(), Qt::LeftButton, {}, inText);
    EXPECT_EQ(view.CurValue(), "否");
    EXPECT_TRUE(Editor().isReadOnly());  // chosen, never typed
}

TEST_F(PropertyViews, TheCustomColourItemAsksAndCancellingKeepsTheColour)
{
    std::optional<ui::TColor> answer;
    int asked = 0;
    // The picker gets the row's current colour. It returns nothing to cancel or a colour to take.
    view.OnPickColor = [&](ui::TColor initial) {
        ++asked;
        EXPECT_EQ(initial, 0xFFu);
        return answer;
    };
    ClickRow("Color", 200);
    // End highlights the last list item, "...", and Return takes it, which is what calls the
    // picker.
    const auto pickCustom = [&] {
        QTest::keyClick(&Editor(), Qt::Key_Down, Qt::AltModifier);
        ASSERT_TRUE(Editor().ListVisible());
        EXPECT_TRUE(Editor().List()->ColorItems);
        QTest::keyClick(&Editor(), Qt::Key_End);
        QTest::keyClick(&Editor(), Qt::Key_Return);
    };
    pickCustom();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(view.CurValue(), "FF");  // cancelled: neither "..." nor white
    answer = 0x00A0B0C0u;
    pickCustom();
    // The picked 0x00A0B0C0 is written as A0B0C0, without the top byte.
    EXPECT_EQ(view.CurValue(), "A0B0C0");
}

TEST_F(PropertyViews, TheEllipsisButtonAndCtrlEnterCallTheOwner)
{
    std::vector<std::string> notified;
    view.OnBtnNotify = [&](QWidget* send, const std::string& name) {
        EXPECT_EQ(send, view.Editor());
        notified.push_back(name);
    };
    ClickRow("Font", 200);
    EXPECT_EQ(Editor().EditStyle(), TEditStyle::Ellipsis);
    // Ctrl+Return and a button click each notify once, with the editor as the sender and the row's
    // name.
    QTest::keyClick(&Editor(), Qt::Key_Return, Qt::ControlModifier);
    QTest::mouseClick(&Editor(), Qt::LeftButton, {}, Editor().ButtonRect().center());
    // Released away from the button: no click.
    QTest::mousePress(&Editor(), Qt::LeftButton, {}, Editor().ButtonRect().center());
    QTest::mouseMove(&Editor(), QPoint(2, 2));
    QTest::mouseRelease(&Editor(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(notified, (std::vector<std::string>{"Font", "Font"}));
    // No notification path changes the row's value.
    EXPECT_EQ(view.CurValue(), "宋体");
}

TEST_F(PropertyViews, ReadOnlyRowsAndClearing)
{
    // Name is the current row, so the editor takes its read-only flag at once, and its base colour
    // becomes the view's button colour.
    view.SetReadOnly("Name", true);
    EXPECT_TRUE(Editor().isReadOnly());
    EXPECT_EQ(Editor().palette().color(QPalette::Base), view.palette().color(QPalette::Button));
    view.SetReadOnly("Name", false);
    EXPECT_FALSE(Editor().isReadOnly());
    // Clear drops every row and hides the editor, so a later CommitValue has no row to write to.
    view.Clear();
    EXPECT_EQ(view.Count(), 0);
    EXPECT_FALSE(Editor().isVisible());
    view.CommitValue();  // nothing to commit
    // The first row added to an empty view becomes current, and the editor shows its value.
    view.AddProperty("名称", "Name", "string", "x", "", "");
    EXPECT_EQ(view.CurValue(), "x");
}

TEST_F(PropertyViews, TheDividerDragsAndTheValueColumnTakesTheRest)
{
    const int y = view.RowRect(0).center().y();
    // A press at x = 121, just right of the 120-pixel caption, grabs the divider.
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, QPoint(121, y));
    QTest::mouseMove(view.viewport(), QPoint(150, y));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, QPoint(150, y));
    EXPECT_EQ(view.CaptionWidth(), 150);
    // The value column starts one past the caption, so its width is the viewport width - (150 +
    // 1).
    EXPECT_EQ(view.ValueWidth(), view.viewport()->width() - 151);
    // The editor sits one pixel below the row's top and is 16 high.
    EXPECT_EQ(Editor().geometry(), QRect(151, view.RowRect(0).top() + 1, view.ValueWidth(), 16));
    EXPECT_EQ(view.CurrentRow(), 0);  // sizing selects nothing
    // Resizing re-lays the editor so that it keeps filling the value column.
    view.resize(400, 200);
    EXPECT_EQ(Editor().width(), view.viewport()->width() - 151);
}

TEST_F(PropertyViews, TheOwnerDrawsAfterTheGridOnShownRowsOnly)
{
    std::vector<std::pair<int, int>> drawn;
    // The rect's left is 0 for column 0 and one past the caption for column 1.
    view.OnDrawCell = [&](QPainter&, int col, int row, const QRect& rect) {
        drawn.emplace_back(col, row);
        EXPECT_EQ(rect.left(), col == 0 ? 0 : view.CaptionWidth() + 1);
    };
    QImage image(view.viewport()->size(), QImage::Format_RGB32);
    view.viewport()->render(&image);
    // These are rows 0 to 5 without the hidden row 3, caption cell then value cell, in row order.
    const std::vector<std::pair<int, int>> shown = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2},
                                                    {1, 2}, {0, 4}, {1, 4}, {0, 5}, {1, 5}};
    EXPECT_EQ(drawn, shown);  // row 3 belongs to a closed group
}

TEST_F(PropertyViews, SwatchesShowTheColourOfTheValue)
{
    // The colour row drawn off the current row: a swatch 2 pixels in, framed in black.
    ClickRow("Name", 200);
    QImage image(view.viewport()->size(), QImage::Format_RGB32);
    view.viewport()->render(&image);
    const QRect r = view.RowRect(view.IndexOfName("Color"));
    // The point is 8 pixels into the value cell: 1 for the divider, 2 for the swatch inset and 5
    // more past its frame.
    const QPoint inside(view.CaptionWidth() + 1 + 2 + 5, r.center().y());
    EXPECT_EQ(QColor(image.pixel(inside)), QColor(0xFF, 0, 0));
    EXPECT_EQ(QColor(image.pixel(view.CaptionWidth() + 1 + 2, r.center().y())), QColor(Qt::black));
}

}  // namespace
}  // namespace qs::winkit
