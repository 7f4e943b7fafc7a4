// The period dialogs, shown without a modal loop and driven with QTest; their messages go to the scripted
// user-interaction port.
#include "lib/ui/BbqDialogs.h"

#include "lib/RpBbq.h"
#include "lib/Texts.h"
#include "platform/base/App.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace qs::lib {
namespace {

// The period kind passed to both dialogs; the period strings below are a year and a month followed
// by two dashes.
constexpr int kMonth = 1;

// Each test gets a fresh App and a scripted user port, which records every message the dialogs
// show so the tests can compare them.
class BbqDialogs : public test::QtAppTest {
protected:
    App app;
    test::ScriptedUi& ui = test::InstallScriptedUi();
};

TEST_F(BbqDialogs, SelectingPeriodsNeedsAtLeastOne)
{
    const std::vector<std::string> bbqs{"202401--", "202402--", "202403--"};
    TfrmSltBbq form(kMonth, bbqs);
    form.show();
    ASSERT_EQ(form.CheckListBox1->count(), 3);
    // Each row shows the caption that BbqToCaption makes for its period and kind.
    EXPECT_EQ(form.CheckListBox1->item(1)->text().toStdString(), BbqToCaption("202402--", kMonth));
    EXPECT_EQ(form.CheckedBbqs(), bbqs);  // every period checked at first

    QTest::mouseClick(form.Button2, Qt::LeftButton);  // 全不选
    EXPECT_TRUE(form.CheckedBbqs().empty());
    QTest::mouseClick(form.Button3, Qt::LeftButton);  // 确定 is refused
    // Exactly one message is shown, the at-least-one text, under an error caption.
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{texts::kAtLeastOneBbq});
    EXPECT_EQ(ui.History().back().caption, "错误");
    EXPECT_TRUE(form.isVisible());  // still open

    QTest::mouseClick(form.Button1, Qt::LeftButton);  // 全选
    // Unchecking the middle item still leaves two periods, enough for OK to accept and hide the
    // form.
    form.CheckListBox1->item(1)->setCheckState(Qt::Unchecked);
    QTest::mouseClick(form.Button3, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.CheckedBbqs(), (std::vector<std::string>{"202401--", "202403--"}));

    TfrmSltBbq cancelled(kMonth, bbqs);
    cancelled.show();
    QTest::mouseClick(cancelled.Button4, Qt::LeftButton);
    EXPECT_FALSE(cancelled.isVisible());
    EXPECT_EQ(cancelled.result(), QDialog::Rejected);
    // Cancelling adds no message: the count stays at the one left by the refused OK.
    EXPECT_EQ(ui.Messages().size(), 1u);
}

TEST_F(BbqDialogs, AddingAPeriodMovesByTheArrows)
{
    // The dialog starts at 202403-- with 202401-- already taken, and each arrow click moves by one
    // month.
    TAddBbqDialog dialog({"202401--"}, "202403--", kMonth);
    dialog.show();
    EXPECT_EQ(dialog.KindName1006->text().toStdString(), BbqKindName(kMonth));
    EXPECT_FALSE(dialog.KindName1006->isVisible());
    QTest::mouseClick(dialog.UpButton, Qt::LeftButton);
    QTest::mouseClick(dialog.UpButton, Qt::LeftButton);
    // Two up clicks from March reach May, shown in the edit box as year-and-month text.
    EXPECT_EQ(dialog.Edit1000->text().toStdString(), "2024年05月");
    EXPECT_EQ(dialog.CurrentBbq(), "202405--");
    // The Down key in the edit box moves the same way as the down button, so the two together
    // return to March.
    QTest::keyClick(dialog.Edit1000, Qt::Key_Down);
    QTest::mouseClick(dialog.DownButton, Qt::LeftButton);
    EXPECT_EQ(dialog.CurrentBbq(), "202403--");
    // Offsets are clamped to the range -10000 to 10000.
    dialog.SetOffset(25000);
    EXPECT_EQ(dialog.Offset(), 10000);
    dialog.SetOffset(-25000);
    EXPECT_EQ(dialog.Offset(), -10000);
}

TEST_F(BbqDialogs, AnExistingPeriodIsRefusedUntilTheUserMovesOn)
{
    TAddBbqDialog dialog({"202403--", "202404--"}, "202403--", kMonth);
    dialog.show();
    // OK is refused both on the starting period and after moving to the other existing one, each
    // time with the exists message.
    QTest::mouseClick(dialog.OkButton, Qt::LeftButton);
    QTest::mouseClick(dialog.UpButton, Qt::LeftButton);
    QTest::mouseClick(dialog.OkButton, Qt::LeftButton);
    EXPECT_EQ(ui.Messages(), (std::vector<std::string>{texts::kBbqExists, texts::kBbqExists}));
    EXPECT_TRUE(dialog.isVisible());
    // A third move reaches a period not yet in the list, and OK accepts it.
    QTest::mouseClick(dialog.UpButton, Qt::LeftButton);
    QTest::mouseClick(dialog.OkButton, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.CurrentBbq(), "202405--");
}

TEST_F(BbqDialogs, AnInvalidStartAndClosingTheDialog)
{
    // An empty start period is invalid, so OK asks for a period and the dialog stays open.
    TAddBbqDialog invalid({}, "", kMonth);
    invalid.show();
    QTest::mouseClick(invalid.OkButton, Qt::LeftButton);
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{texts::kEnterBbq});
    EXPECT_TRUE(invalid.isVisible());

    TAddBbqDialog closed({}, "202403--", kMonth);
    closed.show();
    QTest::mouseClick(closed.UpButton, Qt::LeftButton);
    closed.close();  // the window's close box
    EXPECT_FALSE(closed.isVisible());
    // Closing with the close box discards the period moved to, so no current period is reported.
    EXPECT_EQ(closed.CurrentBbq(), "");
}

}  // namespace
}  // namespace qs::lib
