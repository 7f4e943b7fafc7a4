// The mail settings in force and task mails sent to groups: which copy the transports take and the part
// each message names, the default copy taken by an empty task copy, and TSendMailPackage against aiosmtpd
// (STARTTLS, authentication, one To and five BCC per group, the conventions' subject and body, progress).
#include "transport/MailPackage.h"

#include "lib/Progress.h"
#include "lib/uProgress.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "share/api/task/MailParam.h"
#include "share/api/task/Task.h"
#include "transport/MailRules.h"
#include "transport/Pop3.h"
#include "transport/Texts.h"

#include "tests/support/ScopedEnv.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/transport/peers/MailSettings.h"
#include "tests/transport/peers/Peers.h"
#include "tests/transport/peers/RecordingProgress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qs::transport {
namespace {

using test::TRecordingWizardProgress;

class MailInForce : public ::testing::Test {
protected:
    qs::test::TempDir m_dir;
    qs::test::ScopedEnv m_registry{"QUILLSTACK_REGISTRY_DIR", m_dir.Str() + "registry"};
    App m_app;
    qs::test::ScriptedUi& m_ui = qs::test::InstallScriptedUi();
};

// The task's copy when a task is open, else the default copy; a failure names the part the use needs and
// the entry missing.
TEST_F(MailInForce, TheCopyInForceAndThePartItNeeds)
{
    api::TMailParam defaults = test::CompleteMailSettings();
    defaults.SMTPServer = "default.x.cn";
    defaults.SaveToRegistry();
    ASSERT_EQ(DefaultMailParam().SMTPServer, "default.x.cn");

    struct Case {
        bool task;
        TMailUse use;
        void (*change)(api::TMailParam&);
        const char* message;  // "" when the settings pass
    };
    const Case cases[] = {
        {true, TMailUse::Send, [](api::TMailParam&) {}, ""},
        {false, TMailUse::Fetch, [](api::TMailParam&) {}, ""},
        {true, TMailUse::Send, [](api::TMailParam& p) { p.SMTPServer = " "; },
         "当前任务还没有配置e-mail发送(SMTP)参数，请执行主菜单[设置][当前任务e-mail参数]。\r\nSMTP服务器 "
         "必须输入！"},
        // Sending needs no POP3 part, fetching no SMTP part.
        {true, TMailUse::Send, [](api::TMailParam& p) { p.POP3Server.clear(); }, ""},
        {true, TMailUse::Fetch, [](api::TMailParam& p) { p.SMTPServer.clear(); }, ""},
        {true, TMailUse::Fetch, [](api::TMailParam& p) { p.POP3Account.clear(); },
         "当前任务还没有配置e-mail接收(POP3)参数，请执行主菜单[设置][当前任务e-mail参数]。\r\ne-mail帐号 "
         "必须输入！"},
        {false, TMailUse::Send, [](api::TMailParam& p) { p.MyEmail = "nowhere"; },
         "您还没有配置e-mail发送(SMTP)参数，请执行主菜单[设置][系统默认e-mail参数]\r\n我的e-mail 有问题！"},
        {false, TMailUse::Fetch, [](api::TMailParam& p) { p.POP3Password.clear(); },
         "您还没有配置e-mail接收(POP3)参数，请执行主菜单[设置][系统默认e-mail参数]\r\n帐号密码 必须输入！"},
        // An authenticated send needs its password (an unreadable stored one reads as none).
        {true, TMailUse::Send,
         [](api::TMailParam& p) {
             p.NeedAuth = true;
             p.VerPassword.clear();
         },
         "当前任务还没有配置e-mail发送(SMTP)参数，请执行主菜单[设置][当前任务e-mail参数]。\r\n验证密码 "
         "必须输入！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        api::TTask task;
        *task.MailParam = test::CompleteMailSettings();
        DefaultMailParam() = test::CompleteMailSettings();
        c.change(c.task ? *task.MailParam : DefaultMailParam());
        const std::size_t before = m_ui.History().size();
        api::TMailParam params;
        const bool ok = GetMailParamsInForce(c.task ? &task : nullptr, c.use, params);
        EXPECT_EQ(ok, std::string(c.message).empty());
        EXPECT_EQ(params, c.task ? *task.MailParam : DefaultMailParam());
        if (ok) {
            EXPECT_EQ(m_ui.History().size(), before);
        } else {
            ASSERT_EQ(m_ui.History().size(), before + 1);
            EXPECT_EQ(m_ui.History().back().text, c.message);
            EXPECT_EQ(m_ui.History().back().icon, qs::ui::Icon::Error);
        }
    }
}

// An open task whose copy names neither server takes the default copy, in memory only; one with an SMTP
// server keeps its own.
TEST_F(MailInForce, AnEmptyTaskCopyTakesTheDefaults)
{
    DefaultMailParam() = test::CompleteMailSettings();
    api::TTask empty;
    AdoptDefaultMailParam(empty);
    EXPECT_EQ(*empty.MailParam, test::CompleteMailSettings());

    api::TTask own;
    own.MailParam->SMTPServer = "own.x.cn";
    AdoptDefaultMailParam(own);
    EXPECT_EQ(own.MailParam->SMTPServer, "own.x.cn");
    EXPECT_TRUE(own.MailParam->POP3Server.empty());
}

int Occurrences(const std::string& text, const std::string& what)
{
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Two groups to a server that takes the account only over STARTTLS: every address gets the task mail
// once, the first of each group as To, the others as BCC; the progress area hears its prompts and log lines.
TEST(SendMailPackage, TaskMailsToGroupsOverStartTls)
{
    test::TSmtpServer server("unit", "pa ss", true);
    qs::test::TempDir local;
    const auto package = local.WriteFile("增值税月报.QZW", std::string(200000, 'q'));
    api::TMailParam params = test::CompleteMailSettings();
    params.SMTPServer = "127.0.0.1:" + std::to_string(server.Port());
    params.SMTPAccount = "unit";
    params.NeedAuth = true;
    params.VerPassword = "pa ss";

    TRecordingWizardProgress progress;
    TSendMailPackage sender(&progress);
    sender.Smtp().SetCaFile(server.CaFile());
    sender.Smtp().SetRequireTls(true);
    sender.Connect(params);
    const std::string first = "a@x.cn,b@x.cn,c@x.cn,d@x.cn,e@x.cn,f@x.cn,";
    sender.SendTask(package.string(), first, params, "北京分局");
    sender.SendTask(package.string(), "g@x.cn,", params, "北京分局");

    for (const char* address : {"a@x.cn", "b@x.cn", "c@x.cn", "d@x.cn", "e@x.cn", "f@x.cn", "g@x.cn"}) {
        const std::string mail = server.ReadMailbox(address);
        EXPECT_EQ(Occurrences(mail, "subject\t"), 1) << address << mail;
        EXPECT_NE(mail.find("subject\tQUILLSTACK TASK 北京分局\n"), std::string::npos) << mail;
        EXPECT_NE(mail.find(std::string("to\t") + (address[0] == 'g' ? "g@x.cn" : "a@x.cn") + "\n"),
                  std::string::npos)
            << mail;
        EXPECT_NE(mail.find("from\tunit <unit@x.cn>\n"), std::string::npos) << mail;
        EXPECT_NE(mail.find("attachment\t增值税月报.QZW\t200000\t"), std::string::npos) << mail;
        EXPECT_NE(mail.find(std::string("body\t") + texts::kTaskMailBody), std::string::npos) << mail;
    }
    EXPECT_EQ(server.Transactions(),
              "unit@x.cn\ta@x.cn\nunit@x.cn\tb@x.cn,c@x.cn,d@x.cn,e@x.cn,f@x.cn\n"
              "unit@x.cn\tg@x.cn\n");
    ASSERT_EQ(progress.prompts.size(), 3u);
    EXPECT_EQ(progress.prompts[0], "正在连接服务器(" + params.SMTPServer + ")...");
    EXPECT_EQ(progress.prompts[1], "正在发送任务到\"" + first + "\"...");
    EXPECT_EQ(progress.log, (std::vector<std::string>{"成功连接 127.0.0.1", "任务已成功发送到\"" + first + "\"",
                                                      "任务已成功发送到\"g@x.cn,\""}));
    EXPECT_EQ(progress.ranges.front(), std::make_pair(1, 100));
    ASSERT_FALSE(progress.positions.empty());
    EXPECT_EQ(progress.positions.back(), 100);
}

// A refused account fails the connection check with the reason; a failed send raises even after a good
// connection check; a cancel from the progress area stops the send quietly.
TEST(SendMailPackage, FailuresRaiseWithTheirTexts)
{
    test::TSmtpServer server("unit", "right", true);
    qs::test::TempDir local;
    const auto package = local.WriteFile("t.QZW", std::string(3000000, 'z'));
    api::TMailParam params = test::CompleteMailSettings();
    params.SMTPServer = "127.0.0.1:" + std::to_string(server.Port());
    params.SMTPAccount = "unit";
    params.NeedAuth = true;
    params.VerPassword = "wrong";
    {
        TSendMailPackage sender;
        sender.Smtp().SetCaFile(server.CaFile());
        const std::string error = test::ErrorOf([&] { sender.Connect(params); });
        EXPECT_EQ(error.rfind("不能登录服务器！！\r\n", 0), 0u) << error;
        EXPECT_EQ(test::ErrorOf([&] {
                      sender.SendTask(package.string(), "a@x.cn,", params, "U");
                  }).rfind("SMTP发送不成功！\r\n", 0),
                  0u);
        EXPECT_EQ(test::ErrorOf([&] {
                      sender.SendTask(package.string(), "", params, "U");
                  }).rfind("SMTP发送不成功！\r\n", 0),
                  0u);
    }
    params.VerPassword = "right";
    TRecordingWizardProgress progress;
    progress.cancelAt = 10;
    TSendMailPackage sender(&progress);
    sender.Smtp().SetCaFile(server.CaFile());
    EXPECT_THROW(sender.SendTask(package.string(), "a@x.cn,", params, "U"), lib::ECancelException);
    EXPECT_TRUE(server.Transactions().empty());
}

// Logging in for the task-mail scan against dovecot: the steps are told; a refused account and a server
// that does not answer raise their texts.
TEST(LoadMailPackage, LoggingInForTaskMails)
{
    test::TSmtpServer smtp("", "", false);
    TSMTP sender;
    sender.host = "127.0.0.1";
    sender.port = smtp.Port();
    TMailMessage message;
    message.fromAddress = "up@x.cn";
    message.to = {"unit@x.cn"};
    message.subject = "QUILLSTACK TASK 一分局";
    sender.Send(message);
    test::TPop3Server server(smtp.MailRoot(), {{"unit@x.cn", "pop pw"}}, false);
    server.HandOver();

    api::TMailParam params = test::CompleteMailSettings();
    params.POP3Server = "127.0.0.1:" + std::to_string(server.Port());
    params.POP3Account = "unit@x.cn";
    params.POP3Password = "pop pw";
    TRecordingWizardProgress progress;
    TPop3 pop3;
    ConnectForTaskMails(pop3, params, &progress);
    EXPECT_TRUE(pop3.Connected());
    EXPECT_EQ(progress.prompts, (std::vector<std::string>{"正在登录邮件服务器" + params.POP3Server + "......",
                                                          "正在检查邮件列表......"}));
    EXPECT_EQ(progress.log, (std::vector<std::string>{"正在连接服务器...", "正在进行身份验证...",
                                                      "成功登陆邮件服务器!", "邮箱中有1封邮件。"}));
    pop3.Disconnect();

    params.POP3Password = "wrong";
    TPop3 refused;
    const std::string error = test::ErrorOf([&] { ConnectForTaskMails(refused, params, nullptr); });
    EXPECT_EQ(error.rfind("登录服务器不成功！可能是帐号或密码不对。\r\n", 0), 0u) << error;
    EXPECT_GT(error.size(), std::string("登录服务器不成功！可能是帐号或密码不对。\r\n").size());
    params.POP3Server = "127.0.0.1:" + std::to_string(test::FreePort());
    TPop3 silent;
    EXPECT_EQ(test::ErrorOf([&] { ConnectForTaskMails(silent, params, nullptr); }), "邮件服务器没有响应！");
}

}  // namespace
}  // namespace qs::transport
