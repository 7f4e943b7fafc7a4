/*
 * Checks two widgets. TRegComboBox adds stored history to its items when shown and writes it back
 * with SaveHistory. tpickupedit is an edit with a button that reports clicks and Enter to its
 * owner. HistoryBoxes sets QUILLSTACK_REGISTRY_DIR to a fresh TempDir so each test starts from an
 * empty store, which WriteHistory and ReadHistory seed and inspect directly. PickupEdits shows and
 * focuses the edit and counts OnBtnclick calls while keys, clicks and clipboard text are sent
 * through QTest.
 */
#include "winkit/ui/PickupEdit.h"
#include "winkit/ui/RegControls.h"

#include "platform/base/App.h"
#include "platform/registry/Registry.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "winkit/TextHistory.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include <string>
#include <vector>

namespace qs::winkit {
namespace {

using Entries = std::vector<std::string>;

class HistoryBoxes : public test::QtAppTest {
protected:
    // Collects every item's text in list order so that whole lists can be compared at once.
    Entries Items(const QComboBox& box)
    {
        Entries items;
        for (int i = 0; i < box.count(); ++i) items.push_back(box.itemText(i).toStdString());
        return items;
    }

    App m_app;
    test::TempDir m_dir;
    // Declared after m_dir so that its initializer can use the directory's path.
    test::ScopedEnv m_env{"QUILLSTACK_REGISTRY_DIR", m_dir.Str()};
};

TEST_F(HistoryBoxes, TheHistoryFollowsTheFormsItemsAndSavingPutsTheTextFirst)
{
    ASSERT_TRUE(WriteHistory("\\Software\\dispcondition", "dispconedit", {"a>1", "b<2"}));
    TRegComboBox box;
    box.setObjectName(QStringLiteral("dispconedit"));
    box.RegKey = "\\Software\\dispcondition";
    box.RegMaxCount = 3;
    // The form's own item comes first, and the stored entries follow it once the box is shown.
    box.addItem(QStringLiteral("xxb->C6=y"));
    box.show();
    EXPECT_EQ(Items(box), (Entries{"xxb->C6=y", "a>1", "b<2"}));
    box.LoadHistory();  // once only
    EXPECT_EQ(box.count(), 3);

    box.setEditText(QStringLiteral("c=3"));
    // Saving puts the edit text in front and trims the list to RegMaxCount = 3, which drops b<2.
    box.SaveHistory();
    box.SaveHistory();  // the same text twice keeps one entry
    EXPECT_EQ(Items(box), (Entries{"c=3", "xxb->C6=y", "a>1"}));
    EXPECT_EQ(box.currentText(), QStringLiteral("c=3"));
    // The key is read back in a different letter case and still yields the same entries.
    EXPECT_EQ(ReadHistory("\\software\\DISPCONDITION", "dispconedit"), (Entries{"c=3", "xxb->C6=y", "a>1"}));
}

TEST_F(HistoryBoxes, AMachineLocationStillReadsTheUsersHistoryAndReadingWritesNothing)
{
    ASSERT_TRUE(WriteHistory("software\\morvane\\quillstack\\cellAdjustItems", "fadjustExp", {"/10000"}));
    TRegComboBox box;
    box.setObjectName(QStringLiteral("fadjustExp"));
    box.RegKey = "software\\morvane\\quillstack\\cellAdjustItems";
    box.RegMaxCount = 5;
    // Even at LocalMachine with RegEnabled false, the items come from the stored user history, and
    // no machine key is created.
    box.RegLocation = TRegLocation::LocalMachine;
    box.RegEnabled = false;
    box.show();
    EXPECT_EQ(Items(box), (Entries{"/10000"}));
    EXPECT_FALSE(reg::TRegistry(reg::Root::LocalMachine).KeyExists("software\\morvane"));

    // A box with no stored history stays empty, and reading creates no key.
    TRegComboBox missing;
    missing.setObjectName(QStringLiteral("RegComboBox1"));
    missing.RegKey = "\\Software\\TextSearch";
    missing.show();
    EXPECT_EQ(missing.count(), 0);
    EXPECT_FALSE(reg::TRegistry(reg::Root::CurrentUser).KeyExists("Software\\TextSearch"));
}

class PickupEdits : public test::QtAppTest {
protected:
    PickupEdits()
    {
        // The 10-pixel height asked for here is checked against MinimumEditHeight in the test.
        edit.resize(200, 10);
        edit.OnBtnclick = [this](tpickupedit& send) {
            EXPECT_EQ(&send, &edit);
            ++clicks;
        };
        edit.show();
        QApplication::setActiveWindow(&edit);
        edit.setFocus();
    }
    App m_app;
    tpickupedit edit;
    int clicks = 0;
};

TEST_F(PickupEdits, TheButtonEnterAndCtrlEnterAskTheOwner)
{
    EXPECT_GE(edit.height(), edit.MinimumEditHeight());
    const QRect button = edit.ButtonRect();
    // The button is flush with the right edge and spans the full height.
    EXPECT_EQ(button.right(), edit.rect().right());
    EXPECT_EQ(button.height(), edit.height());
    QTest::keyClicks(&edit, QStringLiteral("ab"));
    QTest::keyClick(&edit, Qt::Key_Return);
    QTest::keyClick(&edit, Qt::Key_Return, Qt::ControlModifier);
    QTest::mouseClick(&edit, Qt::LeftButton, {}, button.center());
    // Return, Ctrl+Return and a button click each call OnBtnclick once, which gives 3.
    EXPECT_EQ(clicks, 3);
    EXPECT_EQ(edit.text(), QStringLiteral("ab"));  // Enter inserts nothing

    // Read-only: nothing asked, nothing typed.
    edit.setReadOnly(true);
    QTest::keyClick(&edit, Qt::Key_Return);
    QTest::mouseClick(&edit, Qt::LeftButton, {}, button.center());
    EXPECT_EQ(clicks, 3);
    EXPECT_EQ(edit.text(), QStringLiteral("ab"));
}

TEST_F(PickupEdits, PastingTakesTheFirstLineAndLeavesTheClipboardWhole)
{
    const QString text = QStringLiteral("第一行\r\n第二行");
    QApplication::clipboard()->setText(text);
    // Pasting keeps the text up to the first line break, \r\n included, while the clipboard keeps
    // both lines.
    QTest::keySequence(&edit, QKeySequence::Paste);
    EXPECT_EQ(edit.text(), QStringLiteral("第一行"));
    EXPECT_EQ(QApplication::clipboard()->text(), text);
    QApplication::clipboard()->setText(QStringLiteral("x\ny"));
    // PasteFirstLine inserts after the earlier paste and stops at the \n, giving 第一行x.
    edit.PasteFirstLine();
    EXPECT_EQ(edit.text(), QStringLiteral("第一行x"));
}

TEST_F(PickupEdits, StylesChooseTheGlyphUnlessOneIsGiven)
{
    const QImage pick = edit.ButtonGlyph().toImage();
    // PsFile switches to a different glyph, 16 by 18.
    edit.SetPickStyle(TPickStyle::PsFile);
    const QImage file = edit.ButtonGlyph().toImage();
    EXPECT_NE(pick, file);
    EXPECT_EQ(file.size(), QSize(16, 18));
    QPixmap own(16, 18);
    own.fill(Qt::red);
    edit.SetGlyph(own);
    EXPECT_EQ(edit.ButtonGlyph().toImage(), own.toImage());
    // An empty pixmap hands the glyph back to the style.
    edit.SetGlyph(QPixmap());
    EXPECT_EQ(edit.ButtonGlyph().toImage(), file);
}

}  // namespace
}  // namespace qs::winkit
