/*
 * Checks that the ui helpers show their messages with the expected captions, icons, buttons and
 * topmost flag, and that queued answers reach the questions that ask for them. Each test creates
 * an App, installs a scripted interaction port, queues answers, calls the helpers or the port, and
 * then reads the port's recorded history. Answers are consumed in the order they were queued, so
 * the queue must follow the order of the questions. The last test shows that without an installed
 * port a helper throws instead of doing nothing.
 */
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/ui/UserInteraction.h"
#include "tests/support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qs::test::ScriptedUi;
using qs::ui::Answer;
using qs::ui::Buttons;
using qs::ui::Icon;

TEST(UiConventions, NoticesConfirmationsAndErrorsCarryTheSystemsCaptionsAndIcons)
{
    qs::App app;
    ScriptedUi& ui = qs::test::InstallScriptedUi();
    // Three answers go to the three questions below, in order; ShowInfo, ShowError and ShowMessage
    // take none, otherwise Confirm would receive No and AllAnswered would fail.
    ui.AnswerMessage(Answer::Yes);
    ui.AnswerMessage(Answer::No);
    ui.AnswerMessage(Answer::Cancel);

    qs::ui::ShowInfo("操作完成");
    EXPECT_TRUE(qs::ui::Confirm("文件已经存在，要覆盖吗？"));
    EXPECT_FALSE(qs::ui::Confirm("删除吗？"));
    EXPECT_EQ(qs::ui::ConfirmYesNoCancel("保存修改吗？"), Answer::Cancel);
    qs::ui::ShowError("d4go failed!");
    qs::ui::ShowMessage("审核", "审核通过", Icon::Information);

    struct Expected {
        const char* caption;
        const char* text;
        Icon icon;
        Buttons buttons;
        bool topmost;
    };
    // Only the error is shown topmost, and ShowMessage keeps the caption it was given rather than
    // a standard one.
    const Expected expected[] = {
        {"提示", "操作完成", Icon::Information, Buttons::Ok, false},
        {"确认", "文件已经存在，要覆盖吗？", Icon::Question, Buttons::YesNo, false},
        {"确认", "删除吗？", Icon::Question, Buttons::YesNo, false},
        {"确认", "保存修改吗？", Icon::Question, Buttons::YesNoCancel, false},
        {"错误", "d4go failed!", Icon::Error, Buttons::Ok, true},
        {"审核", "审核通过", Icon::Information, Buttons::Ok, false},
    };
    // ASSERT rather than EXPECT, so that the loop below never indexes past the end of the history.
    ASSERT_EQ(ui.History().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const ScriptedUi::Shown& s = ui.History()[i];
        EXPECT_EQ(s.kind, "message") << i;
        EXPECT_EQ(s.caption, expected[i].caption) << i;
        EXPECT_EQ(s.text, expected[i].text) << i;
        EXPECT_EQ(s.icon, expected[i].icon) << i;
        EXPECT_EQ(s.buttons, expected[i].buttons) << i;
        EXPECT_EQ(s.topmost, expected[i].topmost) << i;
    }
    // Every queued answer was consumed, so no question went unasked.
    EXPECT_TRUE(ui.AllAnswered());
}

TEST(UiConventions, ScriptedUiGivesTheQueuedAnswersToEveryKindOfQuestion)
{
    qs::App app;
    ScriptedUi& ui = qs::test::InstallScriptedUi();
    // Text answers serve the input box, the folder chooser and the file chooser alike, in queue
    // order, while the list choice comes from its own queue.
    ui.AnswerText("新名称");
    ui.AnswerChoice(2);
    // nullopt is taken by ChooseFolder, which passes it back as its cancelled result.
    ui.AnswerText(std::nullopt);
    ui.AnswerText("/home/u/a.rpf");

    qs::ui::IUserInteraction& port = qs::ui::Port();
    EXPECT_EQ(port.InputBox("名称", "请输入名称:", ""), "新名称");
    EXPECT_EQ(port.ChooseFromList("选择", "报表:", {"a", "b", "c"}, 0), 2);
    EXPECT_EQ(port.ChooseFolder("目录", "/home/u/"), std::nullopt);
    EXPECT_EQ(port.OpenFileName("打开", "/home/u/", {}), "/home/u/a.rpf");
    // None of these four prompts is a message, so Messages stays empty while History records all
    // of them.
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{});
    ASSERT_EQ(ui.History().size(), 4u);
    EXPECT_EQ(ui.History()[1].kind, "list");
    EXPECT_EQ(ui.History()[1].text, "报表:");
}

TEST(UiConventions, WithoutAnInstalledPortNothingIsShownSilently)
{
    qs::App app;
    // App alone installs no port, so the notice throws qs::Exception.
    EXPECT_THROW(qs::ui::ShowInfo("x"), qs::Exception);
}

}  // namespace
