/*
 * Tests the message, choice, input and file dialogs against a scripted UI that records every box
 * it is asked to show and replays queued answers. Each test queues answers with AnswerMessage,
 * AnswerChoice, AnswerValues or AnswerText before calling the dialog. The answers are used in the
 * order queued, as the Yes-then-No pair in the confirm test shows. Afterwards the test reads
 * History() to see the caption, text, icon, buttons or items that were offered.
 */
#include "winkit/Dialogs.h"

#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "tests/support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qs::test::ScriptedUi;
using qs::ui::Icon;

// Members are initialised in declaration order, so the App exists before InstallScriptedUi runs.
// Each test gets a fresh pair with an empty history.
class Dialogs : public ::testing::Test {
protected:
    qs::App m_app;
    ScriptedUi& m_ui = qs::test::InstallScriptedUi();
};

// Only four of the nine calls reach the UI. Empty texts, lowercase "cancel" (as a text or as an
// exception message) and EAbort show nothing, while "Cancel" with a capital is shown, so the match
// is case-sensitive.
TEST_F(Dialogs, ErrorAndExceptionBoxesStayQuietForCancelAndEmptyTexts)
{
    qs::winkit::ShowErrorBox("");
    qs::winkit::ShowErrorBox("cancel");
    qs::winkit::ShowErrorBox("Cancel");
    qs::winkit::ShowExceptionBox(qs::Exception(""));
    qs::winkit::ShowExceptionBox(qs::Exception("cancel"));
    qs::winkit::ShowExceptionBox(qs::EAbort());
    qs::winkit::ShowExceptionBox(qs::Exception("磁盘已满"));
    qs::winkit::ShowInfoBox("完成");
    qs::winkit::ShowWarningBox("小心");

    struct Expected {
        std::string caption, text;
        Icon icon;
    };
    // The entries follow the order of the calls. The exception's message is shown with an empty
    // caption and the Information icon, unlike the error box, which uses Icon::Error.
    const std::vector<Expected> expected = {
        {"", "Cancel", Icon::Error},
        {"", "磁盘已满", Icon::Information},
        {"信息", "完成", Icon::Information},
        {"警告", "小心", Icon::Warning},
    };
    ASSERT_EQ(m_ui.History().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(m_ui.History()[i].caption, expected[i].caption) << i;
        EXPECT_EQ(m_ui.History()[i].text, expected[i].text) << i;
        EXPECT_EQ(m_ui.History()[i].icon, expected[i].icon) << i;
        EXPECT_TRUE(m_ui.History()[i].topmost) << i;
    }
}

// Yes goes to ConfirmBox and No to ConfirmStopOperation, so the second call returning false is the
// queued answer coming back.
TEST_F(Dialogs, ConfirmBoxIsAYesNoQuestionUnderItsOwnCaption)
{
    m_ui.AnswerMessage(qs::ui::Answer::Yes);
    m_ui.AnswerMessage(qs::ui::Answer::No);
    EXPECT_TRUE(qs::winkit::ConfirmBox("删除吗?"));
    EXPECT_FALSE(qs::winkit::ConfirmStopOperation());
    ASSERT_EQ(m_ui.History().size(), 2u);
    EXPECT_EQ(m_ui.History()[0].caption, "请确定");
    EXPECT_EQ(m_ui.History()[0].buttons, qs::ui::Buttons::YesNo);
    EXPECT_EQ(m_ui.History()[1].text, "您确定要停止正进行的操作并退出吗？");
}

// Buttons are offered up to the first empty line, so "是\r\n否\r\n\r\n取消" offers only 是 and 否. Two
// check-box entries always follow the buttons, empty where no check text is given.
TEST_F(Dialogs, ChoiceDialogOffersTheButtonsUpToTheFirstEmptyCaption)
{
    struct Case {
        std::string checks, buttons;
        std::vector<std::string> offered;  // buttons, then the two check boxes
    };
    const std::vector<Case> cases = {
        {"", "确定", {"确定", "", ""}},
        {"全部\r\n记住", "是\r\n否\r\n\r\n取消", {"是", "否", "全部", "记住"}},
        {"\r\n记住", "1\r\n2\r\n3\r\n4\r\n5", {"1", "2", "3", "4", "", "记住"}},
    };
    for (const Case& c : cases) {
        // Answering button 2 with the second check ticked comes back as 2 | 64, so that check adds
        // 64 to the result. Closing from the title bar gives 16.
        m_ui.AnswerChoice(2 | qs::ui::kChoiceCheck2);
        EXPECT_EQ(qs::winkit::ShowChoiceDialog("正文", "标题", c.checks, c.buttons), 2 | 64);
        EXPECT_EQ(m_ui.History().back().items, c.offered) << c.buttons;
    }
    m_ui.AnswerChoice(std::nullopt);  // closed from the title bar
    EXPECT_EQ(qs::winkit::ShowChoiceDialog("正文", "标题", "", "确定"), 16);
}

// The prompts split at CRLF and stop at the first empty line. There are at most four fields, and
// the fourth keeps the rest ("d\r\ne"). A trailing "\p" marks a password and is removed, while one
// inside the text ("a\\pb") is kept. Only the first field receives the given value "x".
TEST_F(Dialogs, InputFieldsSplitPromptsAndMarkPasswords)
{
    struct Case {
        std::string prompts;
        std::vector<std::string> labels;
        std::vector<bool> passwords;
    };
    const std::vector<Case> cases = {
        {"用户名:\r\n口令:\\p", {"用户名:", "口令:"}, {false, true}},
        {"a\\pb", {"a\\pb"}, {false}},
        {"a\r\nb\r\nc\r\nd\r\ne", {"a", "b", "c", "d\r\ne"}, {false, false, false, false}},
        {"a\r\n\r\nc", {"a"}, {false}},
        {"", {}, {}},
    };
    for (const Case& c : cases) {
        const std::vector<qs::ui::InputField> fields = qs::winkit::InputFieldsOf(c.prompts, {"x"});
        ASSERT_EQ(fields.size(), c.labels.size()) << c.prompts;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            EXPECT_EQ(fields[i].prompt, c.labels[i]) << c.prompts;
            EXPECT_EQ(fields[i].password, c.passwords[i]) << c.prompts;
            EXPECT_EQ(fields[i].value, i == 0 ? "x" : "") << c.prompts;
        }
    }
}

// onOk runs once per submitted answer: two answers give asked == 2. A veto shows the dialog again
// with the next queued answer. On acceptance, values is replaced by one text per field, so four
// entries become two. On Cancel, values is left as it was.
TEST_F(Dialogs, InputValuesGivesOneTextPerFieldAndHonoursTheOkVeto)
{
    std::vector<std::string> values = {"甲", "乙", "丙", "丁"};
    int asked = 0;
    auto onOk = [&asked](const std::vector<std::string>& v) {
        ++asked;
        return !v[0].empty();
    };
    m_ui.AnswerValues(std::vector<std::string>{"", "2"});   // refused: the dialog stays open
    m_ui.AnswerValues(std::vector<std::string>{"1", "2"});  // accepted
    EXPECT_TRUE(qs::winkit::InputValuesDlg("输入", "A\r\nB", onOk, {}, values));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(values, (std::vector<std::string>{"1", "2"}));

    m_ui.AnswerValues(std::nullopt);
    EXPECT_FALSE(qs::winkit::InputValuesDlg("输入", "A", {}, {}, values));
    EXPECT_EQ(values, (std::vector<std::string>{"1", "2"}));  // untouched on Cancel
    EXPECT_TRUE(m_ui.AllAnswered());
}

TEST_F(Dialogs, FileFiltersAndProposedNames)
{
    const std::vector<qs::ui::FileFilter> filters =
        qs::winkit::ParseFileFilter("报表文件(*.rpf)|*.rpf;*.RPF|所有文件|*.*");
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_EQ(filters[0].description, "报表文件(*.rpf)");
    EXPECT_EQ(filters[0].patterns, "*.rpf;*.RPF");
    EXPECT_EQ(filters[1].patterns, "*.*");
    EXPECT_EQ(qs::winkit::RemoveInvalidFileNameChars("a/b\\c:d*e?f\"g<h>i|j.xls"), "abcdefghij.xls");

    m_ui.AnswerText("/tmp/out");
    std::string name;
    qs::winkit::SelectSaveFile("/tmp", "Excel|*.xls", "xls", "2024/03:报表", name);
    EXPECT_EQ(name, "/tmp/out.xls");
    m_ui.AnswerText(std::nullopt);
    qs::winkit::SelectOpenFile("/tmp", "Excel|*.xls", name);
    EXPECT_EQ(name, "");
}

}  // namespace
