/*
 * Runs the Qt user-interaction port headless. Each test first queues, through WhenShown, what the
 * user does once a modal dialog of a given type shows, then calls a port method. That method
 * blocks until the dialog closes and returns the answer the test checks. Message boxes, text and
 * list input, file pickers, the conversion of Windows name filters, the choice dialog and the
 * values dialog are covered this way.
 */
#include "platform/base/App.h"
#include "platform/ui/UserInteraction.h"
#include "platform/ui/qt/QtUserInteraction.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

namespace {

using qs::ui::Answer;
using qs::ui::Buttons;

// Runs the Qt port headless: every test queues what the user does once the dialog shows.
class QtUi : public qs::test::QtAppTest {
protected:
    // Calls `act` with the modal dialog of type D as soon as it shows.
    template <class D>
    static void WhenShown(std::function<void(D&)> act)
    {
        // Every act in this file ends by closing the dialog, which is what lets the blocking port
        // call return.
        qs::test::WhenModalShown<D>(std::move(act));
    }

    qs::ui::QtUserInteraction m_ui;
};

TEST_F(QtUi, MessageBoxAnswersAreTheButtonsPressed)
{
    struct Case {
        Buttons buttons;
        // NoButton is not a button to press here; it marks the Escape case.
        QMessageBox::StandardButton press;  // NoButton: the user presses Escape
        Answer expected;
    };
    // Escape answers with the box's cancelling choice: No for YesNo, which has no Cancel, but
    // Cancel for YesNoCancel.
    const std::vector<Case> cases = {
        {Buttons::Ok, QMessageBox::Ok, Answer::Ok},
        {Buttons::OkCancel, QMessageBox::Cancel, Answer::Cancel},
        {Buttons::YesNo, QMessageBox::Yes, Answer::Yes},
        {Buttons::YesNo, QMessageBox::No, Answer::No},
        {Buttons::YesNo, QMessageBox::NoButton, Answer::No},
        {Buttons::YesNoCancel, QMessageBox::No, Answer::No},
        {Buttons::YesNoCancel, QMessageBox::NoButton, Answer::Cancel},
        {Buttons::RetryCancel, QMessageBox::Retry, Answer::Retry},
        {Buttons::AbortRetryIgnore, QMessageBox::Ignore, Answer::Ignore},
        {Buttons::AbortRetryIgnore, QMessageBox::Abort, Answer::Abort},
    };
    for (const Case& c : cases) {
        // Queued before ShowMessage, because ShowMessage does not return until the box is closed.
        WhenShown<QMessageBox>([&](QMessageBox& box) {
            if (c.press == QMessageBox::NoButton) {
                QTest::keyClick(&box, Qt::Key_Escape);
            } else if (QAbstractButton* b = box.button(c.press)) {
                b->click();
            } else {
                // Rejecting still closes the box, so a missing button fails this case without
                // hanging the loop.
                ADD_FAILURE() << "button missing";
                box.reject();
            }
        });
        qs::ui::MessageBoxRequest request{"确认", "继续吗？", qs::ui::Icon::Question, c.buttons, 0, false};
        EXPECT_EQ(m_ui.ShowMessage(request), c.expected) << static_cast<int>(c.buttons) << " " << c.press;
    }
}

TEST_F(QtUi, InstalledPortShowsErrorsWithTheSystemsLookOnTop)
{
    qs::App app;
    // The free functions ShowError and Confirm below reach the dialog through this installed port.
    qs::ui::InstallQtPort();
    bool seen = false;
    WhenShown<QMessageBox>([&](QMessageBox& box) {
        seen = true;
        EXPECT_EQ(box.windowTitle(), QString("错误"));
        EXPECT_EQ(box.text(), QString("不能打开任务文件"));
        EXPECT_EQ(box.icon(), QMessageBox::Critical);
        // An error stays on top of other windows; the confirmation below does not.
        EXPECT_TRUE(box.windowFlags() & Qt::WindowStaysOnTopHint);
        box.button(QMessageBox::Ok)->click();
    });
    qs::ui::ShowError("不能打开任务文件");
    EXPECT_TRUE(seen);

    WhenShown<QMessageBox>([&](QMessageBox& box) {
        EXPECT_EQ(box.windowTitle(), QString("确认"));
        EXPECT_EQ(box.defaultButton(), box.button(QMessageBox::Yes));
        EXPECT_FALSE(box.windowFlags() & Qt::WindowStaysOnTopHint);
        box.button(QMessageBox::Yes)->click();
    });
    EXPECT_TRUE(qs::ui::Confirm("要覆盖吗？"));
}

TEST_F(QtUi, MessageBoxIsOwnedByTheActiveWindowAndGivesTheFocusBack)
{
    // Focus sits on the second of two edits in an active window, so the test can see the box take
    // that window as parent and hand the focus back to the same edit.
    QWidget window;
    auto* first = new QLineEdit(&window);  // owned by the window
    auto* second = new QLineEdit(&window);
    second->move(0, 40);
    window.show();
    QApplication::setActiveWindow(&window);
    second->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_EQ(QApplication::focusWidget(), second);

    WhenShown<QMessageBox>([&](QMessageBox& box) {
        EXPECT_EQ(box.parentWidget(), &window);
        box.button(QMessageBox::Ok)->click();
    });
    m_ui.ShowMessage({"提示", "完成", qs::ui::Icon::Information, Buttons::Ok, 0, false});
    // Once the box closes, the window must be active again, with focus on second rather than
    // first.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(QApplication::focusWidget(), second);
    EXPECT_NE(QApplication::focusWidget(), first);
}

TEST_F(QtUi, InputBoxAndListChoiceGiveTheTextAndTheIndex)
{
    WhenShown<QInputDialog>([](QInputDialog& d) {
        EXPECT_EQ(d.labelText(), QString("请输入名称:"));
        EXPECT_EQ(d.textValue(), QString("旧名"));
        d.setTextValue("新名");
        d.accept();
    });
    // The dialog starts with the given default and returns the text as the user left it; a
    // rejected dialog gives nullopt.
    EXPECT_EQ(m_ui.InputBox("名称", "请输入名称:", "旧名"), "新名");

    WhenShown<QInputDialog>([](QInputDialog& d) { d.reject(); });
    EXPECT_EQ(m_ui.InputBox("名称", "请输入名称:", ""), std::nullopt);

    // Items 1 and 2 share the text "乙". Accepting with current item 2 still gives 2, not the first
    // match 1; a changed text "甲" gives its index 0.
    const std::vector<std::string> items = {"甲", "乙", "乙"};
    WhenShown<QInputDialog>([](QInputDialog& d) { d.accept(); });
    EXPECT_EQ(m_ui.ChooseFromList("选择", "报表:", items, 2), 2);  // the current of two equal items
    WhenShown<QInputDialog>([](QInputDialog& d) {
        d.setTextValue("甲");
        d.accept();
    });
    EXPECT_EQ(m_ui.ChooseFromList("选择", "报表:", items, 2), 0);
}

TEST_F(QtUi, FilePickersStartInTheFolderFoundWhateverItsCaseAndGiveUtf8Paths)
{
    qs::test::TempDir dir;
    // The folder on disk is "数据Data", but the picker is asked for "数据DATA" with a Windows
    // backslash; the dialog must still open in the real folder and return a UTF-8 path.
    const std::string file = dir.WriteFile("数据Data/A.RPF", "").string();
    const std::string folder = dir.Str() + "数据Data/";

    WhenShown<QFileDialog>([&](QFileDialog& d) {
        EXPECT_EQ(d.directory().absolutePath() + "/", QString::fromStdString(folder));
        // The pattern list "*.rpf;*.RPF" reaches Qt as a space-separated list inside parentheses.
        EXPECT_EQ(d.nameFilters(), QStringList{"报表文件 (*.rpf *.RPF)"});
        d.selectFile(QString::fromStdString(file));
        static_cast<QDialog&>(d).accept();  // QFileDialog's own accept checks the choice
    });
    std::optional<std::string> chosen =
        m_ui.OpenFileName("打开", dir.Str() + "数据DATA\\", {{"报表文件 (*.rpf)", "*.rpf;*.RPF"}});
    EXPECT_EQ(chosen, file);

    WhenShown<QFileDialog>([&](QFileDialog& d) {
        d.setDirectory(QString::fromStdString(folder));
        static_cast<QDialog&>(d).accept();
    });
    // The chosen folder comes back with a trailing slash.
    EXPECT_EQ(m_ui.ChooseFolder("选择目录", dir.Str()), folder);

    WhenShown<QFileDialog>([](QFileDialog& d) { d.reject(); });
    EXPECT_EQ(m_ui.SaveFileName("保存", dir.Str(), "b.txt", {}), std::nullopt);
}

// A pattern list is split at ';', blanks and empty pieces are dropped, and the rest is joined by
// spaces inside parentheses. A parenthesised pattern list in the description is replaced, as in
// the third case.
TEST(QtNameFilter, TurnsWindowsFiltersIntoQtOnes)
{
    struct Case {
        const char* description;
        const char* patterns;
        const char* expected;
    };
    const Case cases[] = {
        {"报表文件 (*.rpf)", "*.rpf;*.RPF", "报表文件 (*.rpf *.RPF)"},
        {"所有文件", "*.*", "所有文件 (*.*)"},
        {"数据包(*.zip;*.dat)", "*.zip; *.dat;", "数据包 (*.zip *.dat)"},
        {"说明(中文)", "*.txt", "说明(中文) (*.txt)"},  // parentheses that hold no pattern stay
    };
    for (const Case& c : cases)
        EXPECT_EQ(qs::ui::QtNameFilter({c.description, c.patterns}), QString(c.expected)) << c.description;
}

// Long Chinese lines (no spaces to break at) must show whole: the summary's question lost its last
// characters below the text box.
TEST_F(QtUi, ChoiceDialogTextBoxHoldsEveryLineOfItsText)
{
    const char* const texts[] = {
        "您需要重新汇总\"南京市汇总\"吗？\r\n\r\n提示：填写完信息(封面)表后执行保存，系统自动开始汇总。",
        "短",
        "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四五六七八九"
        "十",
    };
    for (const char* text : texts) {
        int shortBy = 0;
        bool found = false;
        WhenShown<QDialog>([&](QDialog& dialog) {
            for (QLabel* label : dialog.findChildren<QLabel*>())
                if (label->wordWrap()) {
                    // This is the height the wrapping label needs at its width minus the height it
                    // has. Above zero means lines are cut off; below -60 means it was padded far
                    // past its text.
                    shortBy = label->heightForWidth(label->width()) - label->height();
                    found = true;
                }
            dialog.reject();
        });
        m_ui.ShowChoice(qs::ui::ChoiceRequest{"汇总", text, {"重新汇总所有下级单位"}, {"确定", "取消"}});
        ASSERT_TRUE(found) << text;
        EXPECT_LE(shortBy, 0) << text;
        EXPECT_GE(shortBy, -60) << text;  // not padded far beyond its text
    }
}

TEST_F(QtUi, ChoiceDialogAnswersTheButtonBitWithTheTickedChecks)
{
    const qs::ui::ChoiceRequest request{"选择", "如何处理?", {"全部", "记住"}, {"是", "否", "取消"}};
    WhenShown<QDialog>([](QDialog& dialog) {
        // Controls are found by object name: checks and buttons are numbered from 1.
        dialog.findChild<QCheckBox*>("check2")->click();
        dialog.findChild<QPushButton*>("button2")->click();
    });
    // The answer is the pressed button's number with a flag for each ticked check: button 2 plus
    // check 2 gives 2 | kChoiceCheck2.
    EXPECT_EQ(m_ui.ShowChoice(request), 2 | qs::ui::kChoiceCheck2);
    WhenShown<QDialog>([](QDialog& dialog) { dialog.reject(); });  // the title bar's close button
    EXPECT_EQ(m_ui.ShowChoice(request), qs::ui::kChoiceClosed);
}

TEST_F(QtUi, InputValuesDialogKeepsOpenWhileOkIsRefused)
{
    int refusals = 0;
    std::vector<int> changed;
    // The third field of each value asks for a hidden entry, which is why edit1 echoes as a
    // password.
    qs::ui::InputValuesRequest request{"登录", {{"用户:", "张三", false}, {"口令:", "", true}}, {}, {}};
    // A false return refuses OK and keeps the dialog open; here OK is refused while the second
    // value is empty.
    request.onOk = [&refusals](const std::vector<std::string>& v) {
        if (!v[1].empty()) return true;
        ++refusals;
        return false;
    };
    // Logs the index of each changed field. Typing "pw" sends two keystrokes into edit1, giving
    // {1, 1}.
    request.onChange = [&changed](const std::vector<std::string>&, int index, const std::string&) {
        changed.push_back(index);
    };
    WhenShown<QDialog>([](QDialog& dialog) {
        auto* password = dialog.findChild<QLineEdit*>("edit1");
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
        dialog.findChild<QPushButton*>("ok")->click();  // refused: no password yet
        EXPECT_TRUE(dialog.isVisible());
        QTest::keyClicks(password, "pw");
        dialog.findChild<QPushButton*>("ok")->click();
    });
    EXPECT_EQ(m_ui.InputValues(request), (std::vector<std::string>{"张三", "pw"}));
    EXPECT_EQ(refusals, 1);
    EXPECT_EQ(changed, (std::vector<int>{1, 1}));
}

}  // namespace
