/*
 * Drives the check group window with real mouse clicks and key presses through QTest. CountingBox
 * supplies the captions and counts every change the group reports through DoChange, so a test can
 * tell a real toggle from a click that changes nothing. The window finds the button under a click
 * from each button's Rect, which is why CentreOf reads the same rectangles. Navigation out of the
 * box and clicks on a box that cannot be edited are reported through the window's callbacks.
 */
#include "winkit/ui/CheckGroupBox.h"

#include "platform/base/App.h"
#include "tests/support/QtAppTest.h"

#include <gtest/gtest.h>

#include <QTest>

#include <string>
#include <vector>

namespace qs::winkit {
namespace {

// A box over plain captions that counts the changes it reports.
class CountingBox : public TCellCheckBox {
public:
    explicit CountingBox(const std::vector<std::string>& captions) { m_group.SetCaptions(captions); }
    // Keeps the text it is given, so no caption is drawn anywhere else.
    void SetText(const std::string& text) override { m_text = text; }
    int changes = 0;

protected:
    // Called once for each change the group reports; a click that leaves the checks as they were
    // adds nothing.
    void DoChange() override { ++changes; }
};

class CheckGroupWindow : public test::QtAppTest {
protected:
    // The centre of a button's rectangle, in the window's own coordinates.
    QPoint CentreOf(TCellCheckBox& box, int index)
    {
        const ui::TRect& r = box.Group().Buttons()[index].Rect;
        return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }
    App m_app;
};

TEST_F(CheckGroupWindow, ClicksToggleAndRadioKeepsItsCheck)
{
    CountingBox box({"甲", "乙", "丙"});
    box.Layout().Horizontal = true;
    TCheckGroupBox window(box);
    window.resize(300, 40);
    window.show();
    QTest::mouseClick(&window, Qt::LeftButton, {}, CentreOf(box, 1));
    EXPECT_TRUE(box.Group().IsChecked(1));
    EXPECT_EQ(box.changes, 1);
    box.Group().SetRadioMode(true);
    QTest::mouseClick(&window, Qt::LeftButton, {}, CentreOf(box, 1));
    EXPECT_TRUE(box.Group().IsChecked(1));
    // In radio mode, clicking the checked button again leaves it checked and reports no change.
    EXPECT_EQ(box.changes, 1);  // a checked radio button does not change
    QTest::mouseClick(&window, Qt::LeftButton, {}, CentreOf(box, 2));
    EXPECT_FALSE(box.Group().IsChecked(1));
    EXPECT_EQ(box.changes, 2);
}

TEST_F(CheckGroupWindow, KeysWalkTheButtonsAndLeaveAtTheEdges)
{
    CountingBox box({"甲", "乙"});
    box.Layout().Horizontal = true;
    TCheckGroupBox window(box);
    std::vector<std::string> left;
    window.OnNavigate = [&left](const std::string& direction) { left.push_back(direction); };
    window.resize(300, 40);
    window.show();
    // Return gives the mark to the first button before any arrow key moves it.
    QTest::keyClick(&window, Qt::Key_Return);  // the first button takes the mark
    QTest::keyClick(&window, Qt::Key_Right);
    EXPECT_EQ(box.Group().FocusIndex(), 1);
    QTest::keyClick(&window, Qt::Key_Space);
    EXPECT_TRUE(box.Group().IsChecked(1));
    QTest::keyClick(&window, Qt::Key_Right);
    QTest::keyClick(&window, Qt::Key_Down);  // no arrangement: up and down leave at once
    QTest::keyClick(&window, Qt::Key_Return);
    // Right at the last button and Down leave the box in that direction; Return leaves with an
    // empty direction.
    EXPECT_EQ(left, (std::vector<std::string>{"right", "down", ""}));
}

TEST_F(CheckGroupWindow, ABoxThatCannotBeEditedPassesClicksOn)
{
    CountingBox box({"甲"});
    QWidget sheet;
    TCheckGroupBox window(box, &sheet);
    window.move(10, 20);
    window.OnCanEdit = [] { return false; };
    std::vector<QPoint> forwarded;
    window.OnForward = [&forwarded](QPoint at) { forwarded.push_back(at); };
    window.resize(200, 40);
    sheet.show();
    QTest::mouseClick(&window, Qt::LeftButton, {}, CentreOf(box, 0));
    EXPECT_FALSE(box.Group().IsChecked(0));
    ASSERT_EQ(forwarded.size(), 1u);
    // The forwarded point is in the parent's coordinates, offset by the window's position of
    // 10,20.
    EXPECT_EQ(forwarded[0], window.mapToParent(CentreOf(box, 0)));
}

}  // namespace
}  // namespace qs::winkit
