/*
 * Tests TIpEdit, a row of TPickEdit fields numbered from 1, each with a length limit, an optional
 * read-only state and an optional list or tree drop-down. Typing into a full field moves focus to
 * the next one, Text joins the fields, and Backspace at a field's start steps back. A drop-down
 * asks the owner through OnDropDown before it opens, reports picks through OnPicked and closes
 * once focus leaves.
 */
#include "winkit/ui/PickEdit.h"

#include "platform/base/App.h"
#include "tests/support/QtAppTest.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QTest>
#include <QTreeWidget>

#include <vector>

namespace qs::winkit {
namespace {

class PickEdits : public test::QtAppTest {
protected:
    PickEdits()
    {
        window.resize(400, 100);
        edit = new TIpEdit(&window);
        edit->resize(10, 24);
    }
    App m_app;
    QWidget window;
    TIpEdit* edit;
};

TEST_F(PickEdits, TypingFillsTheFieldsInTurn)
{
    // Limits of 4, 2 and 3 split the typed "123456789" into 1234, 56 and 789.
    edit->AddField(4);
    edit->AddField(2);
    edit->AddField(3);
    int changes = 0;
    edit->OnChange = [&changes] { ++changes; };
    window.show();
    QApplication::setActiveWindow(&window);
    edit->setFocus();
    // Focusing the edit passes focus on to field 1.
    ASSERT_TRUE(edit->Field(1)->hasFocus());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("1"));
    // Each key goes to whichever widget holds focus at that moment, so the keys follow focus as it
    // moves on between fields.
    for (char c : std::string("23456789")) QTest::keyClick(QApplication::focusWidget(), c);
    EXPECT_EQ(edit->Field(1)->text(), QStringLiteral("1234"));
    EXPECT_EQ(edit->Field(2)->text(), QStringLiteral("56"));
    EXPECT_EQ(edit->Field(3)->text(), QStringLiteral("789"));
    EXPECT_EQ(edit->Text(), "123456789");
    // Nine keystrokes give nine OnChange calls.
    EXPECT_EQ(changes, 9);

    // Backspace at the start of the second field: to the first, nothing deleted.
    edit->Field(2)->setFocus();
    edit->Field(2)->setCursorPosition(0);
    QTest::keyClick(edit->Field(2), Qt::Key_Backspace);
    EXPECT_TRUE(edit->Field(1)->hasFocus());
    EXPECT_EQ(edit->Text(), "123456789");

    // Five characters fill only fields 1 and 2, so the old text of field 3 is cleared.
    edit->SetText("12345");
    EXPECT_EQ(edit->Field(3)->text(), QString());
}

TEST_F(PickEdits, ReadOnlyFieldsAreSkippedAndTenAreTheMost)
{
    // Field 1 is read-only, so focusing the edit lands on field 2.
    edit->AddField(2, true)->setText(QStringLiteral("11"));
    for (int i = 2; i <= 10; ++i) ASSERT_NE(edit->AddField(1), nullptr);
    // The eleventh field is refused with nullptr, and numbers above the count give no field.
    EXPECT_EQ(edit->AddField(1), nullptr);
    EXPECT_EQ(edit->Count(), 10);
    EXPECT_EQ(edit->Field(11), nullptr);
    window.show();
    QApplication::setActiveWindow(&window);
    edit->setFocus();
    EXPECT_TRUE(edit->Field(2)->hasFocus());
}

TEST_F(PickEdits, DropDownsAskTheOwnerAndPickCodes)
{
    TPickEdit* field = edit->AddField(4, false, TDropKind::List);
    bool allow = false;
    std::vector<int> asked, picked;
    int changes = 0;
    // Gets the field number and its drop-down widget, fills the list, and returns whether the
    // drop-down may open.
    edit->OnDropDown = [&](int number, QWidget* dropDown) {
        asked.push_back(number);
        auto* list = static_cast<QListWidget*>(dropDown);
        list->clear();
        list->addItems({QStringLiteral("1101 工业企业"), QStringLiteral("1102 商业企业")});
        return allow;
    };
    edit->OnPicked = [&](int number) { picked.push_back(number); };
    edit->OnChange = [&changes] { ++changes; };
    window.show();
    QApplication::setActiveWindow(&window);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Down);
    EXPECT_FALSE(field->DropDownVisible());  // the owner said no
    allow = true;
    QTest::keyClick(field, Qt::Key_Down);
    ASSERT_TRUE(field->DropDownVisible());
    QListWidget* list = field->ListDropDown();
    // Hovering makes the row under the mouse current.
    QTest::mouseMove(list->viewport(), list->visualItemRect(list->item(1)).center());
    EXPECT_EQ(list->currentRow(), 1);      // the item under the mouse
    QTest::keyClick(field, Qt::Key_Down);  // to the list
    field->ListDropDown()->setCurrentRow(0);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(field->DropDownVisible());
    EXPECT_EQ(field->text(), QStringLiteral("1101"));
    // The owner was asked twice, once refused and once allowed; the single pick gives one OnPicked
    // and one OnChange.
    EXPECT_EQ(asked, (std::vector<int>{1, 1}));
    EXPECT_EQ(picked, std::vector<int>{1});
    EXPECT_EQ(changes, 1);

    // Focus elsewhere closes an open drop-down within 200 ms.
    QLineEdit other(&window);
    other.show();
    field->ShowDropDown(true);
    ASSERT_TRUE(field->DropDownVisible());
    other.setFocus();
    // Waits 300 ms, longer than the 200 ms within which the drop-down closes.
    QTest::qWait(300);
    EXPECT_FALSE(field->DropDownVisible());
}

TEST_F(PickEdits, TreeWithLeafOnlyKeepsParentsOpen)
{
    // A limit of 0 sets no length, so the six-digit leaf code fits whole.
    TPickEdit* field = edit->AddField(0, false, TDropKind::Tree);  // no limit: the code whole
    field->SetLeafOnly(true);
    QTreeWidget* tree = field->TreeDropDown();
    auto* parent = new QTreeWidgetItem(tree, {QStringLiteral("11")});
    auto* leaf = new QTreeWidgetItem(parent, {QStringLiteral("110123")});
    window.show();
    QApplication::setActiveWindow(&window);
    field->setFocus();
    field->ShowDropDown(true);
    // With leaf-only set, picking a parent is refused and the tree stays open; picking the leaf
    // closes it and fills the field.
    tree->setCurrentItem(parent);
    field->PickFromTree();
    EXPECT_TRUE(field->DropDownVisible());
    tree->setCurrentItem(leaf);
    field->PickFromTree();
    EXPECT_FALSE(field->DropDownVisible());
    EXPECT_EQ(field->text(), QStringLiteral("110123"));
}

}  // namespace
}  // namespace qs::winkit
