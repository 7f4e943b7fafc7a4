/*
 * Drives the winkit widgets with real Qt events and checks the behaviour the rest of the program
 * relies on. Edits validate the would-be text on typing and pasting, and balloon hints keep their
 * identity by id. Code trees fill from a two-level code group and let handlers veto selection,
 * expansion and check marks. Combo boxes search through a handler and restore their items. The
 * date picker speaks eight-digit dates, and the navigator, button and list box report clicks and
 * data. The Controls fixture holds an App and installs the scripted UI for each test.
 */
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "tests/support/MessageOf.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/QtTyping.h"
#include "tests/support/ScriptedUi.h"
#include "winkit/ui/ButtonList.h"
#include "winkit/ui/Controls.h"
#include "winkit/ui/HintWindow.h"
#include "winkit/ui/MyEdit.h"
#include "winkit/ui/TreeCombobox.h"
#include "winkit/ui/Treeview.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>

#include <memory>
#include <string>
#include <vector>

namespace qs::winkit {
namespace {

class Controls : public test::QtAppTest {
protected:
    App m_app;
    // Declared after m_app, so the scripted UI is installed once the App exists, since members
    // initialise in declaration order.
    test::ScriptedUi& m_ui = test::InstallScriptedUi();
};

TEST_F(Controls, EditValidatesTheWouldBeTextOnTypingAndOnPaste)
{
    TMyEdit edit(nullptr);
    // Allows at most five bytes of text; the test text is ASCII, so bytes and characters agree.
    edit.OnValidate = [](TMyEdit&, const std::string& text, bool& allow) { allow = text.size() <= 5; };
    // Each key is checked against the text it would produce, so the sixth and seventh keys are
    // refused and the first five kept.
    QTest::keyClicks(&edit.Edit(), "abcdefg");
    EXPECT_EQ(edit.GetText(), "abcde");
    QTest::keyClick(&edit.Edit(), Qt::Key_Backspace);  // not validated
    EXPECT_EQ(edit.GetText(), "abcd");
    QApplication::clipboard()->setText("xyz");
    // The paste would make "abcdxyz", seven bytes, so it is refused whole rather than cut to fit.
    QTest::keySequence(&edit.Edit(), QKeySequence::Paste);
    EXPECT_EQ(edit.GetText(), "abcd");
    QApplication::clipboard()->setText("x");
    QTest::keySequence(&edit.Edit(), QKeySequence::Paste);
    EXPECT_EQ(edit.GetText(), "abcdx");
}

TEST_F(Controls, TheContextMenuPastesThroughTheSameCheck)
{
    TMyEdit edit(nullptr);
    edit.OnValidate = [](TMyEdit&, const std::string& text, bool& allow) { allow = text.size() <= 5; };
    edit.SetText("abcd");
    // Builds a fresh menu for each paste and finds the paste action by its object name; the
    // unique_ptr deletes the menu when the lambda ends.
    auto pasteFromMenu = [&edit] {
        std::unique_ptr<QMenu> menu(edit.CreateContextMenu());
        QAction* paste = menu->findChild<QAction*>(QStringLiteral("edit-paste"));
        ASSERT_NE(paste, nullptr);
        paste->trigger();
    };
    QApplication::clipboard()->setText("xyz");
    pasteFromMenu();
    EXPECT_EQ(edit.GetText(), "abcd");
    QApplication::clipboard()->setText("x");
    pasteFromMenu();
    EXPECT_EQ(edit.GetText(), "abcdx");
    QApplication::clipboard()->clear();
    std::unique_ptr<QMenu> menu(edit.CreateContextMenu());
    // With an empty clipboard the paste action still exists but is disabled, so findChild does not
    // return null here.
    EXPECT_FALSE(menu->findChild<QAction*>(QStringLiteral("edit-paste"))->isEnabled());
}

TEST_F(Controls, AMemoKeepsItsLinesAndItsTextAcrossTheSwitch)
{
    TMyEdit edit(nullptr);
    edit.SetText("ab");
    // Switching to a memo carries the text set before the switch, as the next check shows.
    edit.SetStyle(true, 0, true);
    ASSERT_TRUE(edit.IsMultiLine());
    EXPECT_EQ(edit.GetText(), "ab");
    edit.SetSelStart(2);
    QTest::keyClick(&edit.Memo(), Qt::Key_Return);
    QTest::keyClicks(&edit.Memo(), "cd");
    EXPECT_EQ(edit.GetText(), "ab\r\ncd");  // lines end in CR LF as cell values keep them
    edit.SetMaxLength(5);
    QTest::keyClicks(&edit.Memo(), "e");  // "ab", a break and "cd" are five already
    EXPECT_EQ(edit.GetText(), "ab\r\ncd");
    edit.SetStyle(false, 1, false);
    EXPECT_EQ(edit.Edit().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
}

TEST_F(Controls, EditRefusesReturnAndTabUnlessAllowed)
{
    TMyEdit edit(nullptr);
    int returns = 0;
    QObject::connect(&edit.Edit(), &QLineEdit::returnPressed, [&returns] { ++returns; });
    // With AcceptReturn false the key never reaches the line edit's own handling, so returnPressed
    // is not emitted.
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
    // The id names the balloon; the same id and text count as the same balloon even at a slightly
    // different position.
    hint.ShowHint(100, 100, 7, "单击插入新的数据行");
    ASSERT_TRUE(hint.IsVisible());
    QWidget* label = hint.GetHandle();
    const QPoint before = label->pos();
    hint.ShowHint(101, 100, 7, "单击插入新的数据行");  // the same balloon: left alone
    EXPECT_EQ(label->pos(), before);
    hint.ShowHint(100, 100, 7, "");  // an empty text shows nothing and keeps the balloon
    EXPECT_TRUE(hint.IsVisible());
    // An id other than the one shown leaves the balloon visible.
    hint.HideHint(8);
    EXPECT_TRUE(hint.IsVisible());
    hint.ShowHint(5000, 5000, 9, "另一个");  // another id replaces it, moved onto the screen
    EXPECT_EQ(hint.ShownId(), 9);
    // A position far off the screen is pulled back so the whole balloon ends left of the requested
    // x.
    EXPECT_LT(label->x() + label->width(), 5000);
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_FALSE(hint.IsVisible());
}

TEST_F(Controls, BalloonFontsAndTextColoursApplyAtOnceTheBackgroundWithTheNextBalloon)
{
    THintWindow& hint = GetHintWindow();
    QWidget* label = hint.GetHandle();
    lib::TFont font = hint.GetFont();
    font.Size = 14;
    hint.SetFont(font);
    EXPECT_EQ(label->font().pointSize(), 14);
    hint.SetTextColor(Qt::red);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::red));
    // BackColor is a plain field, so setting it repaints nothing; the next ShowHint applies it.
    hint.BackColor = Qt::cyan;
    EXPECT_NE(label->palette().color(QPalette::Window), QColor(Qt::cyan));
    hint.ShowHint(10, 10, 3, "说明");
    EXPECT_EQ(label->palette().color(QPalette::Window), QColor(Qt::cyan));
    hint.HideHint(0);
}

// A two-level group: 01 (0101, 0102), 02 (0201), 03.
api::TCode Group()
{
    // Each line after the first pairs a code with its caption, separated by a tab; the group is
    // named "G".
    api::TCode code;
    code.LoadFromStrings(
        {"2\t2", "01\t农业", "0101\t水稻", "0102\t小麦", "02\t工业", "0201\t钢铁", "03\t商业"}, "G", false);
    return code;
}

TEST_F(Controls, CodeTreesLoadOnExpansionAndSelectCodes)
{
    const api::TCode code = Group();
    TTreeview view(nullptr);
    // Children are added only when an item expands; the handler fills them from the group at that
    // moment.
    view.OnExpanding = [&code](TTreeview& tree, QTreeWidgetItem* item, bool&) {
        LoadCodeChildren(tree.Tree(), item, code, 0);
    };
    LoadCodeTreeView(view.Tree(), code, "", 0, 1, "");
    ASSERT_EQ(view.Tree().topLevelItemCount(), 3);
    // HasChildren reports 02 as expandable before its children are loaded, while 03, which has
    // none, is not.
    EXPECT_TRUE(view.HasChildren(view.Tree().topLevelItem(1)));
    EXPECT_FALSE(view.HasChildren(view.Tree().topLevelItem(2)));
    view.ExpandItem(view.Tree().topLevelItem(1));
    EXPECT_EQ(view.Tree().topLevelItem(1)->child(0)->text(0), "0201 钢铁");

    // SelectCodeInTree finds 0102 below a collapsed root and makes it the tree's selection.
    QTreeWidgetItem* found = SelectCodeInTree(view.Tree(), "0102", &code);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(view.GetSelection(), found);
    EXPECT_EQ(SelectCodeInTree(view.Tree(), "0999", &code), nullptr);
    // Without a code object to search, SelectCodeInTree throws rather than returning null.
    EXPECT_EQ(test::MessageOf([&] { SelectCodeInTree(view.Tree(), "01", nullptr); }), "代码组不存在!");
}

TEST_F(Controls, TreeVetoesAndCheckMarks)
{
    const api::TCode code = Group();
    TTreeview view(nullptr);
    LoadCodeTreeView(view.Tree(), code, "", 0, 9, "");
    QTreeWidgetItem* second = view.Tree().topLevelItem(1);
    std::vector<QTreeWidgetItem*> changes;
    view.OnSelChanged = [&changes](TTreeview&, QTreeWidgetItem* item) { changes.push_back(item); };
    // The veto runs before the selection moves, so OnSelChanged is not called either.
    view.OnChanging = [](TTreeview&, QTreeWidgetItem*, QTreeWidgetItem*, bool& allow) { allow = false; };
    QTreeWidgetItem* before = view.GetSelection();
    view.SelectItem(second);
    EXPECT_EQ(view.GetSelection(), before);
    EXPECT_TRUE(changes.empty());
    // Vetoing expansion leaves the item collapsed even though ExpandItem was called directly.
    view.OnExpanding = [](TTreeview&, QTreeWidgetItem*, bool& allow) { allow = false; };
    view.ExpandItem(second);
    EXPECT_FALSE(second->isExpanded());

    view.SetCheckBoxes(true);
    // Ticks a root and a child by code; the iterator walks the tree depth first, which gives 01
    // before 0201.
    view.SetCheckedCodes("01,0201", true);
    std::vector<std::string> checked;
    for (QTreeWidgetItemIterator it(&view.Tree()); *it; ++it)
        if (view.IsItemChecked(*it)) checked.push_back((*it)->text(0).toStdString());
    EXPECT_EQ(checked, (std::vector<std::string>{"01 农业", "0201 钢铁"}));
    // Turning check boxes off also makes every item read as unchecked.
    view.SetCheckBoxes(false);
    for (QTreeWidgetItemIterator it(&view.Tree()); *it; ++it) EXPECT_FALSE(view.IsItemChecked(*it));

    // An empty prefix finds nothing instead of matching the first item.
    EXPECT_EQ(TreeViewFindByPrefix(view.Tree().topLevelItem(0), ""), nullptr);
    view.OnChanging = nullptr;
    view.SelectByPrefix("0102");
    EXPECT_EQ(view.GetSelection()->text(0), "0102 小麦");
    // With the veto removed the selection moves and OnSelChanged reports exactly one change, for
    // the new item.
    EXPECT_EQ(changes, std::vector<QTreeWidgetItem*>{view.GetSelection()});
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
    // Refuses the third item; a refused choice puts the combo back on the last accepted item, as
    // both the wrapper's and Qt's index show.
    combo.OnSelect = [](TMyCombobox&, int index, bool& allow) { allow = index != 2; };
    combo.Combo().setCurrentIndex(1);
    EXPECT_EQ(combo.GetItemIndex(), 1);
    combo.Combo().setCurrentIndex(2);
    EXPECT_EQ(combo.GetItemIndex(), 1);
    EXPECT_EQ(combo.Combo().currentIndex(), 1);
    combo.SetItemIndex(-1);
    EXPECT_EQ(combo.GetItemIndex(), -1);
    // The drop-down shows up to fifteen items, and an index past the end gives an empty text
    // instead of failing.
    EXPECT_EQ(combo.Combo().maxVisibleItems(), 15);
    EXPECT_EQ(combo.GetItemText(7), "");
}

TEST_F(Controls, DatePickerTakesAndGivesEightDigitDates)
{
    TDatePick picker(nullptr);
    picker.SetDateText("2024-03-05");
    EXPECT_EQ(picker.GetDateText(), "20240305");
    // A year and month with no day take today's day; March has 31 days, so any current day fits.
    picker.SetDateText("2024年3月");
    const QDate date = picker.Picker().date();
    EXPECT_EQ(date.year(), 2024);
    EXPECT_EQ(date.month(), 3);
    EXPECT_EQ(date.day(), std::min(QDate::currentDate().day(), 31));

    TDatePick clock(nullptr, true);  // a time picker keeps its time when the date is set
    EXPECT_TRUE(clock.IsTimeKind());
    clock.Picker().setTime(QTime(8, 30));
    clock.SetDateText("20240305");
    EXPECT_EQ(clock.GetDateText(), "20240305");
    EXPECT_EQ(clock.Picker().time(), QTime(8, 30));
}

TEST_F(Controls, NavigatorLaysOutWhenShownAndReportsClicks)
{
    QWidget parent;
    TNavigator bar(&parent);
    // The mask sets bits 0 to 3 and 5, so five buttons are visible. At 20 pixels each they give
    // the width of 100 checked below, and button 5, the fifth in the row, sits at x 80.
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
    // With a code object and LeafOnly set, Choose refuses an item that has children and leaves the
    // text unchanged.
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
    // Ticking by code marks every item carrying that code, including the copy under 03. Without
    // AllowDuplicates each code is listed once, in tree order.
    combo.GetTree().SetCheckedCodes("0102,03", true);
    EXPECT_EQ(combo.GetCheckedCodes(), "0102,03");
    combo.AllowDuplicates = true;
    // With duplicates allowed each ticked item is listed in depth-first order, so the copy under
    // 03 comes after 03 itself.
    EXPECT_EQ(combo.GetCheckedCodes(), "0102,03,0102");
}

TEST_F(Controls, TreeComboOpensItsTreeAboveWhenTheBoxSitsLow)
{
    const api::TCode code = Group();
    TTreeCombobox combo(nullptr);
    LoadCodeTreeView(combo.GetTree().Tree(), code, "", 0, 9, "");
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Places the 120 by 22 box 40 pixels above the bottom of the available screen, leaving too
    // little room to open the tree below it.
    combo.SetBounds(10, screen.bottom() - 40, 120, 22);
    combo.GetHandle()->show();
    combo.ShowTree(true);
    const QRect tree = combo.GetTree().GetHandle()->geometry();
    // The tree's bottom edge lies at or above the box's top in global coordinates, and the tree is
    // wider than the box.
    EXPECT_LE(tree.bottom(), combo.GetHandle()->mapToGlobal(QPoint(0, 0)).y());
    EXPECT_GE(tree.width(), 250);
    combo.ShowTree(false);
    EXPECT_FALSE(combo.GetTree().IsVisible());
}

}  // namespace
}  // namespace qs::winkit

namespace qs::winkit {
namespace {

// The codes whose caption holds the text, as a search handler of a code box fills its map.
void SearchGroup(const std::string& text, lib::TStringMap& map, const TMyCombobox::TAcceptCode& accept)
{
    // Reloads the group on each call. The accept callback lets the box drop codes it cannot take,
    // as a leaf-only tree box does with codes that have children.
    const api::TCode code = Group();
    for (int i = 0; i < code.GetCount(); ++i) {
        const std::string caption = code.GetFieldByIndex(i, 0);
        // A substring match on the UTF-8 caption, so "业" matches 农业, 工业 and 商业.
        if (caption.find(text) != std::string::npos && accept(code.GetCode(i)))
            map.WriteString(code.GetCode(i), caption);
    }
}

using test::TypeText;

TEST_F(Controls, TypingIntoASearchBoxListsResultsAndClosingBringsTheItemsBack)
{
    TMyCombobox combo(nullptr, false);
    combo.SetItems({"甲", "乙"});
    combo.OnSearch = SearchGroup;
    combo.GetHandle()->show();
    QLineEdit& edit = *combo.Combo().lineEdit();
    TypeText(&edit, QStringLiteral("业"));
    ASSERT_TRUE(combo.IsSearching());
    EXPECT_EQ(combo.GetCount(), 3);
    EXPECT_EQ(combo.GetItemText(0), "01 农业");
    EXPECT_EQ(combo.GetItemText(2), "03 商业");
    // Refilling the list with results must not overwrite the typed text or move the caret.
    EXPECT_EQ(combo.GetText(), "业");  // the typed text and caret survive the list changes
    EXPECT_EQ(edit.cursorPosition(), 1);
    EXPECT_TRUE(combo.IsDroppedDown());

    combo.ShowDropDown(false);  // closed without choosing
    // Events are processed so the close has finished before the restored items are checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(combo.IsSearching());
    EXPECT_EQ(combo.GetItemText(0), "甲");
    EXPECT_EQ(combo.GetCount(), 2);

    TypeText(&edit, QStringLiteral("工"));  // "业工" finds nothing
    EXPECT_EQ(combo.GetCount(), 0);
    combo.SetText("工");  // a text set by the program searches as well
    ASSERT_EQ(combo.GetCount(), 1);
    // Choosing a result ends the search, sets the chosen caption as the text and brings the
    // original items back.
    combo.Combo().setCurrentIndex(0);  // choosing a result
    EXPECT_FALSE(combo.IsSearching());
    EXPECT_EQ(combo.GetText(), "02 工业");
    EXPECT_EQ(combo.GetItemText(1), "乙");
}

TEST_F(Controls, ALeafOnlyTreeBoxSearchesOnlyForLeaves)
{
    const api::TCode code = Group();
    TTreeCombobox combo(nullptr);
    combo.Code = &code;
    combo.LeafOnly = true;
    combo.OnSearch = SearchGroup;
    combo.GetHandle()->show();
    TypeText(combo.Combo().lineEdit(), QStringLiteral("业"));  // 01 and 02 have children
    ASSERT_EQ(combo.GetCount(), 1);
    EXPECT_EQ(combo.GetItemText(0), "03 商业");
    EXPECT_FALSE(combo.GetTree().IsVisible());  // search results drop as a list
    combo.ShowDropDown(false);
}

TEST_F(Controls, ListOnlyBoxesDoNotSearchAndWideItemsWidenTheList)
{
    TMyCombobox list(nullptr, true);
    list.OnSearch = SearchGroup;
    list.SetItems({"甲", "农业"});
    // A list-only box has no line edit, so OnSearch is not used and SetText selects the matching
    // item.
    EXPECT_EQ(list.Combo().lineEdit(), nullptr);
    list.SetText("农业");
    EXPECT_FALSE(list.IsSearching());
    EXPECT_EQ(list.GetItemIndex(), 1);

    TMyCombobox combo(nullptr, false);
    combo.AutoDropWidth = true;
    combo.SetItems({"甲", "一个相当长的项目文字", " "});
    // The widest item's text decides the width.
    EXPECT_EQ(combo.MaxItemWidth(), combo.TextWidth("一个相当长的项目文字"));
    EXPECT_GT(combo.MaxItemWidth(), combo.TextWidth("甲"));
    combo.GetHandle()->show();
    combo.ShowDropDown(true);
    // With AutoDropWidth set, opening the list sets the view's minimum width to the widest item.
    EXPECT_EQ(combo.Combo().view()->minimumWidth(), combo.MaxItemWidth());
    combo.ShowDropDown(false);
}

// The centre of an item's check box in the viewport (the check box sits at the start of the row).
QPoint CheckBoxOf(QTreeWidget& tree, QTreeWidgetItem* item)
{
    // Eight pixels from the row's left edge hits the check box of a top-level item, which has no
    // indentation.
    const QRect row = tree.visualItemRect(item);
    return {row.left() + 8, row.center().y()};
}

TEST_F(Controls, ARefusedCheckBoxClickLeavesTheMarkAndFiresNothing)
{
    const api::TCode code = Group();
    TTreeview view(nullptr);
    LoadCodeTreeView(view.Tree(), code, "", 0, 9, "");
    view.SetCheckBoxes(true);
    view.GetHandle()->resize(300, 300);
    view.GetHandle()->show();
    QTreeWidgetItem* item = view.Tree().topLevelItem(2);  // 03 商业
    bool allow = true;
    std::vector<QTreeWidgetItem*> clicked;
    // OnStateClick may refuse the change, and OnStateClicked fires only for a click that was
    // allowed.
    view.OnStateClick = [&allow](TTreeview&, QTreeWidgetItem*, bool& ok) { ok = allow; };
    view.OnStateClicked = [&clicked](TTreeview&, QTreeWidgetItem* i) { clicked.push_back(i); };

    QTest::mouseClick(view.Tree().viewport(), Qt::LeftButton, {}, CheckBoxOf(view.Tree(), item));
    EXPECT_TRUE(view.IsItemChecked(item));
    EXPECT_EQ(clicked, std::vector<QTreeWidgetItem*>{item});
    allow = false;
    // A refused click leaves the mark as it was and does not call OnStateClicked.
    QTest::mouseClick(view.Tree().viewport(), Qt::LeftButton, {}, CheckBoxOf(view.Tree(), item));
    EXPECT_TRUE(view.IsItemChecked(item));
    EXPECT_EQ(clicked.size(), 1u);
}

TEST_F(Controls, ADoubleClickChoosesFromTheTreeWhichHidesAMomentLater)
{
    const api::TCode code = Group();
    TTreeCombobox combo(nullptr);
    combo.Code = &code;
    LoadCodeTreeView(combo.GetTree().Tree(), code, "", 0, 9, "");
    combo.GetHandle()->show();
    combo.ShowTree(true);
    QTreeWidget& tree = combo.GetTree().Tree();
    QTreeWidgetItem* item = tree.topLevelItem(2);
    // The first click selects the item, so the double click then chooses it.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(item).center());  // selects
    QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(item).center());
    EXPECT_EQ(combo.GetText(), "03 商业");
    EXPECT_TRUE(combo.GetTree().IsVisible());
    // The tree hides kHideDelayMs after the choice; waiting 100 ms longer gives that timer time to
    // fire.
    QTest::qWait(TTreeCombobox::kHideDelayMs + 100);
    EXPECT_FALSE(combo.GetTree().IsVisible());

    // Opening the box's list opens the tree instead.
    combo.ShowDropDown(true);
    EXPECT_TRUE(combo.GetTree().IsVisible());
    EXPECT_FALSE(combo.IsDroppedDown());
    combo.ShowDropDown(false);
    EXPECT_FALSE(combo.GetTree().IsVisible());
}

TEST_F(Controls, TheTreeHidesWhenTheFocusGoesElsewhere)
{
    const api::TCode code = Group();
    QWidget form;
    TTreeCombobox combo(&form);
    auto* other = new QLineEdit(&form);  // owned by the form
    other->move(0, 40);
    LoadCodeTreeView(combo.GetTree().Tree(), code, "", 0, 9, "");
    form.show();
    form.activateWindow();
    // Focus changes are reported only while the window is active, so the test waits for activation
    // before moving focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    combo.SetFocus();
    combo.ShowTree(true);  // the focus goes from the box to its tree: the tree stays
    ASSERT_TRUE(combo.GetTree().IsVisible());
    EXPECT_EQ(QApplication::focusWidget(), &combo.GetTree().Tree());
    combo.ShowTree(false);
    other->setFocus();
    // With the tree already hidden, moving the focus away leaves it hidden and raises nothing.
    EXPECT_FALSE(combo.GetTree().IsVisible());
    combo.SetFocus();
    combo.ShowTree(true);
    other->setFocus();  // elsewhere: the tree goes
    EXPECT_FALSE(combo.GetTree().IsVisible());
}

}  // namespace
}  // namespace qs::winkit

namespace qs::winkit {
namespace {

TEST_F(Controls, ButtonsReportClicksAndMayBeDrawnByTheirOwner)
{
    TRpButton button(nullptr);
    button.SetBounds(0, 0, 40, 20);
    int clicks = 0;
    button.OnClick = [&clicks](TWindow&) { ++clicks; };
    QTest::mouseClick(&button.Button(), Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    // An owner-draw handler replaces the default painting. The fill value 0x0000FF reads back
    // below as pure red, so the canvas takes red in the low byte.
    button.OnDrawItem = [](TRpButton&, ui::ICanvas& canvas, const ui::TRect& rect) {
        canvas.FillRect(rect, 0x0000FF);
    };
    // grab renders the widget, which runs the owner-draw handler.
    EXPECT_EQ(button.GetHandle()->grab().toImage().pixel(20, 10), qRgb(255, 0, 0));
}

TEST_F(Controls, ListBoxItemsCarryTheirData)
{
    TRpListBox box(nullptr);
    // ListBoxAddString returns the index of the item it added.
    EXPECT_EQ(ListBoxAddString(box, "甲"), 0);
    EXPECT_EQ(ListBoxAddString(box, "乙"), 1);
    box.SetItemData(1, 42);
    EXPECT_EQ(box.GetItemData(1), 42);
    // An index past the end reads as 0 instead of failing.
    EXPECT_EQ(box.GetItemData(5), 0);
    EXPECT_EQ(box.GetItemIndex(), -1);
    box.List().setCurrentRow(1);
    EXPECT_EQ(box.GetItemIndex(), 1);
}

}  // namespace
}  // namespace qs::winkit
