#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "tests/support/MessageOf.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScriptedUi.h"
#include "winkit/ui/Controls.h"
#include "winkit/ui/HintWindow.h"
#include "winkit/ui/MyEdit.h"
#include "winkit/ui/TreeCombobox.h"
#include "winkit/ui/Treeview.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>

#include <string>
#include <vector>

namespace qs::winkit {
namespace {

class Controls : public test::QtAppTest {
protected:
    App m_app;
    test::ScriptedUi& m_ui = test::InstallScriptedUi();
};

TEST_F(Controls, EditValidatesTheWouldBeTextOnTypingAndOnPaste)
{
    TMyEdit edit(nullptr);
    edit.OnValidate = [](TMyEdit&, const std::string& text, bool& allow) { allow = text.size() <= 5; };
    QTest::keyClicks(&edit.Edit(), "abcdefg");
    EXPECT_EQ(edit.GetText(), "abcde");
    QTest::keyClick(&edit.Edit(), Qt::Key_Backspace);  // not validated
    EXPECT_EQ(edit.GetText(), "abcd");
    QApplication::clipboard()->setText("xyz");
    QTest::keySequence(&edit.Edit(), QKeySequence::Paste);
    EXPECT_EQ(edit.GetText(), "abcd");
    QApplication::clipboard()->setText("x");
    QTest::keySequence(&edit.Edit(), QKeySequence::Paste);
    EXPECT_EQ(edit.GetText(), "abcdx");
}

TEST_F(Controls, EditRefusesReturnAndTabUnlessAllowed)
{
    TMyEdit edit(nullptr);
    int returns = 0;
    QObject::connect(&edit.Edit(), &QLineEdit::returnPressed, [&returns] { ++returns; });
    edit.AcceptReturn = false;
    QTest::keyClick(&edit.Edit(), Qt::Key_Return);
    EXPECT_EQ(returns, 0);
    edit.AcceptReturn = true;
    QTest::keyClick(&edit.Edit(), Qt::Key_Return);
    EXPECT_EQ(returns, 1);
}

TEST_F(Controls, BalloonsAreNotShownTwiceAndOnlyTheirOwnerHidesThem)
{
    THintWindow& hint = GetHintWindow();
    hint.ShowHint(100, 100, 7, "单击插入新的数据行");
    ASSERT_TRUE(hint.IsVisible());
    QWidget* label = hint.GetHandle();
    const QPoint before = label->pos();
    hint.ShowHint(101, 100, 7, "单击插入新的数据行");  // the same balloon: left alone
    EXPECT_EQ(label->pos(), before);
    hint.ShowHint(100, 100, 7, "");  // an empty text shows nothing and keeps the balloon
    EXPECT_TRUE(hint.IsVisible());
    hint.HideHint(8);
    EXPECT_TRUE(hint.IsVisible());
    hint.ShowHint(5000, 5000, 9, "另一个");  // another id replaces it, moved onto the screen
    EXPECT_EQ(hint.ShownId(), 9);
    EXPECT_LT(label->x() + label->width(), 5000);
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_FALSE(hint.IsVisible());
}

// A two-level group: 01 (0101, 0102), 02 (0201), 03.
api::TCode Group()
{
    api::TCode code;
    code.LoadFromStrings(
        {"2\t2", "01\t农业", "0101\t水稻", "0102\t小麦", "02\t工业", "0201\t钢铁", "03\t商业"}, "G", false);
    return code;
}

TEST_F(Controls, CodeTreesLoadOnExpansionAndSelectCodes)
{
    const api::TCode code = Group();
    TTreeview view(nullptr);
    view.OnExpanding = [&code](TTreeview& tree, QTreeWidgetItem* item, bool&) {
        LoadCodeChildren(tree.Tree(), item, code, 0);
    };
    LoadCodeTreeView(view.Tree(), code, "", 0, 1, "");
    ASSERT_EQ(view.Tree().topLevelItemCount(), 3);
    EXPECT_TRUE(view.HasChildren(view.Tree().topLevelItem(1)));
    EXPECT_FALSE(view.HasChildren(view.Tree().topLevelItem(2)));
    view.ExpandItem(view.Tree().topLevelItem(1));
    EXPECT_EQ(view.Tree().topLevelItem(1)->child(0)->text(0), "0201 钢铁");

    QTreeWidgetItem* found = SelectCodeInTree(view.Tree(), "0102", &code);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(view.GetSelection(), found);
    EXPECT_EQ(SelectCodeInTree(view.Tree(), "0999", &code), nullptr);
    EXPECT_EQ(test::MessageOf([&] { SelectCodeInTree(view.Tree(), "01", nullptr); }), "代码组不存在!");
}

TEST_F(Controls, TreeVetoesAndCheckMarks)
{
    const api::TCode code = Group();
    TTreeview view(nullptr);
    LoadCodeTreeView(view.Tree(), code, "", 0, 9, "");
    QTreeWidgetItem* second = view.Tree().topLevelItem(1);
    view.OnChanging = [](TTreeview&, QTreeWidgetItem*, QTreeWidgetItem*, bool& allow) { allow = false; };
    QTreeWidgetItem* before = view.GetSelection();
    view.SelectItem(second);
    EXPECT_EQ(view.GetSelection(), before);
    view.OnExpanding = [](TTreeview&, QTreeWidgetItem*, bool& allow) { allow = false; };
    view.ExpandItem(second);
    EXPECT_FALSE(second->isExpanded());

    view.SetCheckBoxes(true);
    view.SetCheckedCodes("01,0201", true);
    std::vector<std::string> checked;
    for (QTreeWidgetItemIterator it(&view.Tree()); *it; ++it)
        if (view.IsItemChecked(*it)) checked.push_back((*it)->text(0).toStdString());
    EXPECT_EQ(checked, (std::vector<std::string>{"01 农业", "0201 钢铁"}));
    view.SetCheckBoxes(false);
    for (QTreeWidgetItemIterator it(&view.Tree()); *it; ++it) EXPECT_FALSE(view.IsItemChecked(*it));

    EXPECT_EQ(TreeViewFindByPrefix(view.Tree().topLevelItem(0), ""), nullptr);
    view.OnChanging = nullptr;
    view.SelectByPrefix("0102");
    EXPECT_EQ(view.GetSelection()->text(0), "0102 小麦");
    view.SelectByPrefix("02");  // other root items are not searched
    EXPECT_EQ(view.GetSelection()->text(0), "0102 小麦");
}

}  // namespace
}  // namespace qs::winkit

namespace qs::winkit {
namespace {

TEST_F(Controls, ComboBoxSelectionVetoPutsTheAcceptedItemBack)
{
    TMyCombobox combo(nullptr, true);
    combo.SetItems({"甲", "乙", "丙"});
    EXPECT_EQ(combo.GetItemIndex(), -1);
    combo.OnSelect = [](TMyCombobox&, int index, bool& allow) { allow = index != 2; };
    combo.Combo().setCurrentIndex(1);
    EXPECT_EQ(combo.GetItemIndex(), 1);
    combo.Combo().setCurrentIndex(2);
    EXPECT_EQ(combo.GetItemIndex(), 1);
    EXPECT_EQ(combo.Combo().currentIndex(), 1);
    combo.SetItemIndex(-1);
    EXPECT_EQ(combo.GetItemIndex(), -1);
    EXPECT_EQ(combo.Combo().maxVisibleItems(), 15);
    EXPECT_EQ(combo.GetItemText(7), "");
}

TEST_F(Controls, DatePickerTakesAndGivesEightDigitDates)
{
    TDatePick picker(nullptr);
    picker.SetDateText("2024-03-05");
    EXPECT_EQ(picker.GetDateText(), "20240305");
    picker.SetDateText("2024年3月");
    const QDate date = picker.Picker().date();
    EXPECT_EQ(date.year(), 2024);
    EXPECT_EQ(date.month(), 3);
    EXPECT_EQ(date.day(), std::min(QDate::currentDate().day(), 31));
}

TEST_F(Controls, NavigatorLaysOutWhenShownAndReportsClicks)
{
    QWidget parent;
    TNavigator bar(&parent);
    bar.SetVisibleButtons(0b101111);  // the parent is hidden: laid out once shown
    EXPECT_EQ(bar.Button(0), nullptr);
    parent.show();
    ASSERT_NE(bar.Button(5), nullptr);
    EXPECT_EQ(bar.GetWidth(), 100);
    EXPECT_EQ(bar.Button(5)->x(), 80);
    EXPECT_EQ(bar.Button(5)->toolTip(), "删除");
    std::vector<int> clicked;
    bar.OnClick = [&clicked](TNavigator&, int index) { clicked.push_back(index); };
    bar.Button(5)->click();
    EXPECT_EQ(clicked, std::vector<int>{5});
}

}  // namespace
}  // namespace qs::winkit

namespace qs::winkit {
namespace {

TEST_F(Controls, TreeComboChoosesLeavesAndCollectsTickedCodesOnce)
{
    const api::TCode code = Group();
    TTreeCombobox combo(nullptr);
    combo.Code = &code;
    combo.LeafOnly = true;
    LoadCodeTreeView(combo.GetTree().Tree(), code, "", 0, 9, "");
    QTreeWidget& tree = combo.GetTree().Tree();
    combo.GetTree().SelectItem(tree.topLevelItem(0));  // 01 has children
    EXPECT_FALSE(combo.Choose());
    combo.GetTree().SelectItem(tree.topLevelItem(0)->child(1));
    EXPECT_TRUE(combo.Choose());
    EXPECT_EQ(combo.GetText(), "0102 小麦");

    // The same code at two places is collected once.
    new QTreeWidgetItem(tree.topLevelItem(2), QStringList{"0102 小麦"});  // owned by the tree
    combo.GetTree().SetCheckBoxes(true);
    combo.GetTree().SetCheckedCodes("0102,03", true);
    EXPECT_EQ(combo.GetCheckedCodes(), "0102,03");
    combo.AllowDuplicates = true;
    EXPECT_EQ(combo.GetCheckedCodes(), "0102,03,0102");
}

TEST_F(Controls, TreeComboOpensItsTreeAboveWhenTheBoxSitsLow)
{
    const api::TCode code = Group();
    TTreeCombobox combo(nullptr);
    LoadCodeTreeView(combo.GetTree().Tree(), code, "", 0, 9, "");
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    combo.SetBounds(10, screen.bottom() - 40, 120, 22);
    combo.GetHandle()->show();
    combo.ShowTree(true);
    const QRect tree = combo.GetTree().GetHandle()->geometry();
    EXPECT_LE(tree.bottom(), combo.GetHandle()->mapToGlobal(QPoint(0, 0)).y());
    EXPECT_GE(tree.width(), 250);
    combo.ShowTree(false);
    EXPECT_FALSE(combo.GetTree().IsVisible());
}

}  // namespace
}  // namespace qs::winkit
