// Placement and control helpers on widgets, headless.
#include "lib/ui/WindowHelpers.h"

#include "tests/support/QtAppTest.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QTreeWidget>
#include <QWidget>

namespace qs::lib {
namespace {

using qs::ui::TRect;

// The parentless form owns the child and deletes it. The constructor places the child at (7, 9),
// 40 x 20, so every test starts from that geometry.
class WindowHelpers : public test::QtAppTest {
protected:
    WindowHelpers() { child->setGeometry(7, 9, 40, 20); }

    // GetWindowRectInParent returns left, top, right and bottom in the parent's coordinates, with
    // right = left + width and bottom = top + height.
    TRect Place() const
    {
        TRect r;
        GetWindowRectInParent(*child, r);
        return r;
    }

    QWidget form;
    QWidget* child = new QWidget(&form);
};

TEST_F(WindowHelpers, BoundsKeepWhatIsMinusOne)
{
    struct Case {
        int left, top, width, height;
        TRect expected;
    };
    // A value of -1 keeps that side as it is. In the first case left 7, top 9 and height 20 are
    // kept, so width 200 gives right 7 + 200 = 207 and bottom 9 + 20 = 29.
    for (const Case& c : {Case{-1, -1, 200, -1, {7, 9, 207, 29}}, Case{3, -1, -1, -1, {3, 9, 43, 29}},
                          Case{-1, 4, -1, 50, {7, 4, 47, 54}}, Case{1, 2, 3, 4, {1, 2, 4, 6}}}) {
        // The geometry is reset in each round, because SetWindowBounds changes it.
        child->setGeometry(7, 9, 40, 20);
        SetWindowBounds(*child, c.left, c.top, c.width, c.height);
        EXPECT_EQ(Place(), c.expected);
    }
    // SetWindowRect takes edges, not a size, so {10, 11, 60, 41} is 50 x 30. SetClientWidth then
    // changes only the width, which is why the height still reads 30.
    SetWindowRect(*child, {10, 11, 60, 41});
    EXPECT_EQ(Place(), (TRect{10, 11, 60, 41}));
    SetClientWidth(*child, 90);
    EXPECT_EQ(ClientWidthOf(*child), 90);
    EXPECT_EQ(ClientHeightOf(*child), 30);
}

TEST_F(WindowHelpers, MetricsByLetter)
{
    EXPECT_EQ(GetWindowMetric(*child, 'h'), 20);
    EXPECT_EQ(GetWindowMetric(*child, 'w'), 40);
    EXPECT_EQ(GetWindowMetric(*child, 'x'), 7);
    EXPECT_EQ(GetWindowMetric(*child, 'y'), 9);
    // Any letter other than h, w, x or y gives 0.
    EXPECT_EQ(GetWindowMetric(*child, 'z'), 0);
}

TEST_F(WindowHelpers, CentringByMode)
{
    struct Case {
        TRect rect;
        int mode;
        QPoint at;
    };
    // The window is 40 x 20 at (7, 9); halves are cut towards zero.
    for (const Case& c : {Case{{100, 200, 301, 400}, 0, {180, 290}}, Case{{100, 200, 301, 400}, 1, {180, -191}},
                          Case{{100, 200, 301, 400}, 2, {-93, 290}}, Case{{100, 200, 301, 400}, 7, {0, 0}},
                          Case{{-51, 0, 0, 20}, 0, {-45, 0}}}) {
        child->setGeometry(7, 9, 40, 20);
        // In mode 0 the position is (left + right - size) / 2 on each axis, cut towards zero. That
        // gives (100 + 301 - 40) / 2 = 180 and (200 + 400 - 20) / 2 = 290; in the last case (-51 +
        // 0 - 40) / 2 = -45. Mode 1 centres only x and sets y to 9 - 200 = -191. Mode 2 centres
        // only y and sets x to 7 - 100 = -93. Mode 7 gives (0, 0).
        CenterWindowInRect(*child, c.rect, c.mode);
        EXPECT_EQ(child->pos(), c.at) << c.mode;
        // Centring moves the window and never resizes it.
        EXPECT_EQ(child->size(), QSize(40, 20));
    }
}

TEST_F(WindowHelpers, ClientRectsGoToTheScreenByTheWindowsPlace)
{
    form.move(100, 50);
    form.show();
    const TRect outer = ClientRectToScreen(form, {0, 0, 5, 5});
    const TRect inner = ClientRectToScreen(*child, {0, 0, 5, 5});
    // The two mapped rectangles differ by exactly the child's place in the form, (7, 9), and keep
    // their width.
    EXPECT_EQ(inner.Left - outer.Left, 7);
    EXPECT_EQ(inner.Top - outer.Top, 9);
    EXPECT_EQ(inner.Width(), 5);
}

TEST_F(WindowHelpers, TopMostKeepsTheWindowShownInPlace)
{
    form.move(30, 40);
    form.show();
    const QPoint before = form.pos();
    // In Qt, changing the flags of a top-level window hides it. These checks show that the helper
    // shows the window again in the same place, both when setting the flag and when clearing it.
    SetWindowTopMost(form, true);
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.pos(), before);
    SetWindowTopMost(form, false);
    EXPECT_FALSE(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(form.isVisible());
}

TEST_F(WindowHelpers, EditSelections)
{
    QLineEdit edit(QString::fromUtf8("报表数据"));
    edit.setSelection(1, 2);
    // Starts and lengths count characters, not UTF-8 bytes: selection (1, 2) on 报表数据 is 表数.
    EXPECT_EQ(EditGetSelStart(edit), 1);
    EXPECT_EQ(EditGetSelLength(edit), 2);
    EXPECT_EQ(EditGetSelText(edit), "表数");
    // EditExtendSel changes only the length and keeps start 1: 2 + 1 = 3 gives 表数据, then 3 - 2 = 1
    // gives 表.
    EditExtendSel(edit, 1);
    EXPECT_EQ(EditGetSelText(edit), "表数据");
    EditExtendSel(edit, -2);
    EXPECT_EQ(EditGetSelText(edit), "表");
    EditReplaceSel(edit, "X");
    EXPECT_EQ(edit.text().toStdString(), "报X数据");
    // Setting the caret leaves an empty selection that starts at the caret.
    EditSetCaret(edit, 3);
    EXPECT_EQ(EditGetSelStart(edit), 3);
    EXPECT_EQ(EditGetSelLength(edit), 0);
    EXPECT_EQ(EditGetSelText(edit), "");
}

TEST_F(WindowHelpers, EnablingReachesGrandchildrenOnlyWhenRecursive)
{
    auto* group = new QGroupBox(&form);
    auto* inner = new QPushButton(group);
    auto* button = new QPushButton(&form);
    // WA_ForceDisabled is a widget's own flag; enabling the form again frees only widgets without it.
    EnableControls(form, false, false);
    EXPECT_TRUE(group->testAttribute(Qt::WA_ForceDisabled));
    EXPECT_TRUE(button->testAttribute(Qt::WA_ForceDisabled));
    // Without recursion only direct children get the flag, so the button inside the group does
    // not.
    EXPECT_FALSE(inner->testAttribute(Qt::WA_ForceDisabled));
    EnableControls(form, false, true);
    EXPECT_TRUE(inner->testAttribute(Qt::WA_ForceDisabled));
    // Enabling without recursion clears the group's own flag but not the flag the recursive call
    // set on the inner button, so the button stays disabled.
    EnableControls(form, true, false);
    EXPECT_TRUE(group->isEnabled());
    EXPECT_FALSE(inner->isEnabled()) << "a grandchild is not reached without recursion";
    EnableControls(form, true, true);
    EXPECT_TRUE(inner->isEnabled());
}

TEST_F(WindowHelpers, ComboDropWidthFitsTheWidestItem)
{
    QComboBox combo;
    combo.resize(60, 24);
    combo.addItems({"a", "b"});
    const int before = combo.view()->minimumWidth();
    // The drop list widens only when an item is wider than the 60-pixel combo; "a" and "b" are
    // not.
    FitComboDropWidth(combo);
    EXPECT_EQ(combo.view()->minimumWidth(), before) << "short items leave the list alone";
    combo.addItem(QString::fromUtf8("一个很长很长的纳税人名称下拉项目"));
    FitComboDropWidth(combo);
    EXPECT_GT(combo.view()->minimumWidth(), 60);
}

TEST_F(WindowHelpers, TreeNodesAreCutAndKeepTheirIndexes)
{
    struct Case {
        std::string text;
        std::size_t keptBytes;  // in the system's code page
    };
    // A text longer than 255 bytes keeps 254 bytes and one of exactly 255 keeps all of them: 300
    // or 256 x's give 254, and 255 x's give 255.
    for (const Case& c : {Case{std::string(300, 'x'), 254}, Case{std::string(255, 'x'), 255},
                          Case{std::string(256, 'x'), 254}}) {
        QTreeWidget view;
        QTreeWidgetItem* node = AddTreeNode(view, nullptr, c.text, 1, 2, 3);
        EXPECT_EQ(node->text(0).toStdString().size(), c.keptBytes);
    }
    std::string chinese;
    for (int i = 0; i < 128; ++i) chinese += "税";  // 256 bytes in the code page
    QTreeWidget view;
    QTreeWidgetItem* root = AddTreeNode(view, nullptr, chinese, 4, 5, 6);
    // 128 two-byte characters are 256 bytes, which is over 255. The cut keeps 127 characters (254
    // bytes) and never splits a character.
    EXPECT_EQ(root->text(0).size(), 127);
    // The image, selected and state indexes are stored in their own data roles on column 0.
    EXPECT_EQ(root->data(0, kImageIndexRole).toInt(), 4);
    EXPECT_EQ(root->data(0, kSelectedIndexRole).toInt(), 5);
    EXPECT_EQ(root->data(0, kStateIndexRole).toInt(), 6);
    // AddTreeNodes adds one child per text under root, in order, each with the same three indexes.
    // Nothing is added at the top level.
    AddTreeNodes(view, root, {"一", "二", "三"}, 7, 8, 9);
    ASSERT_EQ(root->childCount(), 3);
    EXPECT_EQ(root->child(2)->text(0).toStdString(), "三");
    EXPECT_EQ(root->child(0)->data(0, kStateIndexRole).toInt(), 9);
    EXPECT_EQ(view.topLevelItemCount(), 1);
}

TEST_F(WindowHelpers, TextsOfEveryKindOfControl)
{
    auto* edit = new QLineEdit(&form);
    auto* label = new QLabel(&form);
    auto* button = new QPushButton(&form);
    auto* combo = new QComboBox(&form);
    combo->setEditable(true);
    auto* text = new QTextEdit(&form);
    QWidget* widgets[] = {edit, label, button, combo, text, &form};
    for (QWidget* w : widgets) {
        SetWindowTextStr(*w, "报表 text");
        // Each kind of control reads and writes its own text through the helper, including the
        // parentless form, whose text is its window title.
        EXPECT_EQ(GetWindowTextStr(*w), "报表 text") << GetWindowClassStr(*w);
    }
    EXPECT_EQ(form.windowTitle().toStdString(), "报表 text");
    EXPECT_EQ(edit->text().toStdString(), "报表 text");

    edit->setObjectName("Edit1");
    // GetDlgItemTextStr finds the child by object name and cuts its text to the given number of
    // characters. A name that is not found gives an empty text.
    EXPECT_EQ(GetDlgItemTextStr(form, "Edit1", 3), "报表 ");  // characters, not bytes
    EXPECT_EQ(GetDlgItemTextStr(form, "Edit1", 100), "报表 text");
    EXPECT_EQ(GetDlgItemTextStr(form, "Nothing", 100), "");
    EXPECT_EQ(GetWindowClassStr(*edit), "QLineEdit");
}

TEST_F(WindowHelpers, GroupsOfItemsAndWindowStyles)
{
    auto* a = new QPushButton(&form);
    a->setObjectName("a");
    auto* b = new QPushButton(child);  // a grandchild is found too
    b->setObjectName("b");
    auto* c = new QPushButton(&form);
    c->setObjectName("c");
    form.show();
    // Items are found by object name at any depth, so b under child is reached. A name that is not
    // found is skipped without error.
    EnableDlgItems(form, false, {"a", "b", "missing"});
    EXPECT_FALSE(a->isEnabled());
    EXPECT_FALSE(b->isEnabled());
    EXPECT_TRUE(c->isEnabled());
    ShowDlgItems(form, false, {"c"});
    EXPECT_FALSE(c->isVisible());
    EXPECT_TRUE(a->isVisible());

    // HasWindowStyle is true only when every flag in the mask is set. The check at the end shows
    // that one flag missing from the pair makes it false.
    EXPECT_FALSE(HasWindowStyle(form, Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint));
    AddWindowStyle(form, Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint);
    EXPECT_TRUE(HasWindowStyle(form, Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint));
    // The form stays visible even though its flags changed.
    EXPECT_TRUE(form.isVisible());
    RemoveWindowStyle(form, Qt::FramelessWindowHint);
    EXPECT_TRUE(HasWindowStyle(form, Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(HasWindowStyle(form, Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint));
}

TEST_F(WindowHelpers, ScrollPositionsByBar)
{
    QScrollArea area;
    auto* content = new QWidget;
    content->resize(1000, 2000);
    area.setWidget(content);
    area.resize(200, 300);
    area.show();
    area.verticalScrollBar()->setValue(120);
    area.horizontalScrollBar()->setValue(30);
    TScrollInfo info;
    // TScrollInfo copies the bar's value, maximum and page step.
    GetScrollInfoOf(area, 'v', info);
    EXPECT_EQ(info.Pos, 120);
    EXPECT_EQ(info.Max, area.verticalScrollBar()->maximum());
    EXPECT_EQ(info.Page, area.verticalScrollBar()->pageStep());
    // The letter is read ignoring case: v or V picks the vertical bar.
    EXPECT_EQ(GetScrollPosOf(area, 'V'), 120);
    EXPECT_EQ(GetScrollPosOf(area, 'h'), 30);
    EXPECT_EQ(GetScrollPosOf(area, 'x'), 30);  // anything but V is the horizontal bar
}

TEST_F(WindowHelpers, MillimetresToScreenPixels)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    // The expected rate is pixels per millimetre, from the screen's size in pixels divided by its
    // physical size. Each edge is then rounded to the nearest pixel.
    const double perMmX = screen->size().width() / screen->physicalSize().width();
    const double perMmY = screen->size().height() / screen->physicalSize().height();
    const TRect px = MmRectToPixels({10, 20, 110, 70});
    EXPECT_EQ(px.Left, std::lround(10 * perMmX));
    EXPECT_EQ(px.Right, std::lround(110 * perMmX));
    EXPECT_EQ(px.Top, std::lround(20 * perMmY));
    EXPECT_EQ(px.Bottom, std::lround(70 * perMmY));
}

}  // namespace
}  // namespace qs::lib
