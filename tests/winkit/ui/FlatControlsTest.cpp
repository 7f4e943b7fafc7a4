/*
 * Tests two flat controls. TEnhComboBox sits in a window with a dark background and has two items,
 * one much wider than its 120-pixel box. TToolButton2 attaches to a tool bar and drops a form
 * holding a tree. The combo tests cover the colour while disabled, the hover hint and border, the
 * drop-down width and the extended keyboard interface. The button tests cover where the drop form
 * opens, how Escape or a second press closes it, and how the select handler keeps it open.
 */
#include "winkit/ui/EnhCBox.h"
#include "winkit/ui/ToolButton2.h"

#include "platform/base/App.h"
#include "tests/support/QtAppTest.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

#include <vector>

namespace qs::winkit {
namespace {

class FlatCombos : public test::QtAppTest {
protected:
    FlatCombos()
    {
        QPalette palette = window.palette();
        // The colour a disabled box should take from its parent.
        palette.setColor(QPalette::Window, QColor(0x12, 0x34, 0x56));
        window.setPalette(palette);
        window.resize(300, 100);
        box = new TEnhComboBox(&window);  // owned by the window
        box->setGeometry(10, 10, 120, 24);
        // The second item is far wider than the 120-pixel box, so only it needs a hint.
        box->addItems({QStringLiteral("短"), QStringLiteral("一个比这个框宽得多的很长很长的项目文本")});
        window.show();
        QApplication::setActiveWindow(&window);
    }
    App m_app;
    QWidget window;
    TEnhComboBox* box;
};

TEST_F(FlatCombos, ADisabledBoxTakesItsParentsColourAndGetsItsOwnBack)
{
    const QColor own = box->palette().color(QPalette::Base);
    box->setEnabled(false);
    EXPECT_EQ(box->palette().color(QPalette::Base), QColor(0x12, 0x34, 0x56));
    box->setEnabled(true);
    EXPECT_EQ(box->palette().color(QPalette::Base), own);
}

TEST_F(FlatCombos, TheHintShowsOnlyAnItemTooWideForTheBox)
{
    box->Tooltip = true;
    box->setCurrentIndex(1);
    // The enter event is sent directly, so the test needs no real mouse pointer over the box.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), box->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(box, &enter);
    EXPECT_TRUE(box->MouseInControl());
    EXPECT_EQ(box->toolTip(), box->itemText(1));
    EXPECT_TRUE(box->ShowsBorder());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(box, &leave);
    EXPECT_FALSE(box->MouseInControl());

    // Item 0 fits the box, so entering again sets no hint.
    box->setCurrentIndex(0);
    QApplication::sendEvent(box, &enter);
    EXPECT_TRUE(box->toolTip().isEmpty());
}

TEST_F(FlatCombos, TheDropDownIsNeverNarrowerThanTheBoxAndClosesWhenResized)
{
    // A width narrower than the box is reported as the box width, 120.
    box->SetDropDownWidth(40);
    EXPECT_EQ(box->DropDownWidth(), 120);
    box->showPopup();
    ASSERT_TRUE(box->view()->isVisible());
    int closed = 0;
    box->OnCloseUp = [&](TEnhComboBox&) { ++closed; };
    // Changing the width while the list is open closes it, fires OnCloseUp once and resets
    // ButtonState to 0.
    box->SetDropDownWidth(300);
    EXPECT_FALSE(box->view()->isVisible());
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(box->DropDownWidth(), 300);
    EXPECT_EQ(box->ButtonState(), 0);
}

TEST_F(FlatCombos, TheExtendedInterfaceOpensWithDownOnly)
{
    box->setFocus();
    // With the extended interface on, F4 no longer opens the list; only Down does.
    box->SetExtendedInterface(true);
    QTest::keyClick(box, Qt::Key_F4);
    EXPECT_FALSE(box->view()->isVisible());
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_TRUE(box->view()->isVisible());
    box->hidePopup();
    // Index -1 names no item and measures 0; the long item measures wider than the short one.
    EXPECT_EQ(box->GetItemTextSize(-1), 0);
    EXPECT_GT(box->GetItemTextSize(1), box->GetItemTextSize(0));
}

class TreeButtons : public test::QtAppTest {
protected:
    TreeButtons()
    {
        bar = new QToolBar(&window);  // owned by the window
        // The button has no parent until AttachToToolBar places it on the bar, as the first button
        // test checks.
        button = new TToolButton2();
        button->setText(QStringLiteral("计算指标"));
        button->AttachToToolBar(*bar);
        // Tree().Tree() is the QTreeWidget inside the drop form; this single root item is what the
        // double-click test picks.
        auto* root = new QTreeWidgetItem(&button->Tree().Tree());  // owned by the tree
        root->setText(0, QStringLiteral("指标"));
        // The size the drop form is expected to keep when it opens.
        button->DropForm()->resize(150, 200);
        window.resize(300, 60);
    }
    void ShowAt(int y)
    {
        window.move(0, y);
        window.show();
        QApplication::setActiveWindow(&window);
    }
    QPoint ButtonBottomLeft() { return button->mapToGlobal(QPoint(0, button->height())); }

    App m_app;
    QWidget window;
    QToolBar* bar;
    TToolButton2* button;
};

TEST_F(TreeButtons, ThePressOpensTheTreeUnderTheButtonAndEscapeClosesIt)
{
    ShowAt(50);
    EXPECT_EQ(button->parentWidget(), bar);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(button->DropVisible());
    // The form opens at the button's bottom-left corner, in global coordinates.
    EXPECT_EQ(button->DropForm()->pos(), ButtonBottomLeft());
    EXPECT_EQ(button->DropForm()->size(), QSize(150, 200));
    // Escape sent to the tree closes the form and releases the button.
    QTest::keyClick(button->Tree().GetHandle(), Qt::Key_Escape);
    EXPECT_FALSE(button->DropVisible());
    EXPECT_FALSE(button->DropForm()->isVisible());
    EXPECT_FALSE(button->isDown());
    // A second press while open closes it.
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(button->DropVisible());
}

TEST_F(TreeButtons, NearTheBottomTheTreeOpensAboveTheButton)
{
    // Placing the window 100 pixels above the screen bottom leaves less room than the form's
    // 200-pixel height, so it opens above: its y is the button's top minus 200.
    const int screenBottom = QGuiApplication::primaryScreen()->geometry().bottom() + 1;
    ShowAt(screenBottom - 100);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(button->DropVisible());
    EXPECT_EQ(button->DropForm()->y(), button->mapToGlobal(QPoint(0, 0)).y() - 200);
    EXPECT_EQ(button->DropForm()->x(), ButtonBottomLeft().x());
}

TEST_F(TreeButtons, AHandlerCanKeepTheTreeOpenAfterADoubleClick)
{
    ShowAt(50);
    std::vector<QString> picked;
    bool allow = false;
    // The handler runs on each double click in the tree; whatever it leaves in ok decides whether
    // the form closes, so the first double click keeps it open and the second closes it.
    button->SetOnTreeSelect([&](TToolButton2& sender, QTreeWidgetItem* item, bool& ok) {
        EXPECT_EQ(&sender, button);
        picked.push_back(item->text(0));
        ok = allow;
    });
    QTest::mouseClick(button, Qt::LeftButton);
    QTreeWidget& tree = button->Tree().Tree();
    const QPoint at = tree.visualItemRect(tree.topLevelItem(0)).center();
    QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, at);
    EXPECT_TRUE(button->DropVisible());
    allow = true;
    QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, at);
    EXPECT_FALSE(button->DropVisible());
    EXPECT_EQ(picked, (std::vector<QString>{QStringLiteral("指标"), QStringLiteral("指标")}));
}

}  // namespace
}  // namespace qs::winkit
