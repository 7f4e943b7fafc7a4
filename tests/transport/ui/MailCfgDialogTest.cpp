// "e-mail参数配置": the checks in their order with their edge cases, OK without changes, the authentication
// box, and both test buttons against real servers (aiosmtpd delivering into the Maildir that dovecot serves).
#include "transport/ui/MailCfgDialog.h"

#include "platform/base/App.h"
#include "share/api/task/MailParam.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScriptedUi.h"
#include "tests/transport/peers/MailSettings.h"
#include "tests/transport/peers/Peers.h"
#include "transport/Texts.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <string>

namespace qs::transport::ui {
namespace {

class MailCfgDialogTest : public qs::test::QtAppTest {
protected:
    App m_app;
    qs::test::ScriptedUi& m_ui = qs::test::InstallScriptedUi();
};

// OK runs every check; the message names the last failure, a missing entry with the warning icon and a
// faulty one with the error icon; a failure keeps the dialog open and param as it was.
TEST_F(MailCfgDialogTest, OkChecksInTheirOrder)
{
    struct Case {
        const char* name;
        void (*edit)(TFormMailCfg&);
        const char* message;  // "" when the dialog closes
        qs::ui::Icon icon;
    };
    const Case cases[] = {
        {"complete", [](TFormMailCfg& d) { d.Edit9->setText(QString::fromUtf8("up2@x.cn")); }, "",
         qs::ui::Icon::None},
        {"both servers empty",
         [](TFormMailCfg& d) {
             d.Edit1->clear();
             d.Edit4->clear();
         },
         "SMTP服务器 必须输入！", qs::ui::Icon::Warning},
        {"blank password", [](TFormMailCfg& d) { d.Edit3->setText(QString::fromUtf8("   ")); },
         "帐号密码 必须输入！", qs::ui::Icon::Warning},
        {"auth without password",
         [](TFormMailCfg& d) {
             QTest::mouseClick(d.CheckBox1, Qt::LeftButton, {}, QPoint(4, d.CheckBox1->height() / 2));
         },
         "验证密码 必须输入！", qs::ui::Icon::Warning},
        {"address without @", [](TFormMailCfg& d) { d.Edit6->setText(QString::fromUtf8("unit.x.cn")); },
         "我的e-mail 有问题！", qs::ui::Icon::Error},
        {"second upper mailbox", [](TFormMailCfg& d) { d.Edit9->setText(QString::fromUtf8("up2")); },
         "上级e-mail信箱2 有问题！", qs::ui::Icon::Error},
        {"first upper mailbox wins",
         [](TFormMailCfg& d) {
             d.Edit8->setText(QString::fromUtf8("up1"));
             d.Edit9->setText(QString::fromUtf8("up2"));
         },
         "上级e-mail信箱1 有问题！", qs::ui::Icon::Error},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        api::TMailParam param = test::CompleteMailSettings();
        TFormMailCfg dialog(param);
        dialog.show();
        c.edit(dialog);
        EXPECT_TRUE(dialog.Changed());
        const std::size_t before = m_ui.History().size();
        QTest::mouseClick(dialog.okButton, Qt::LeftButton);
        if (std::string(c.message).empty()) {
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_EQ(m_ui.History().size(), before);
            EXPECT_EQ(param.UpEmail2, "up2@x.cn");
            continue;
        }
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(param, test::CompleteMailSettings());
        ASSERT_EQ(m_ui.History().size(), before + 1);
        EXPECT_EQ(m_ui.History().back().text, c.message);
        EXPECT_EQ(m_ui.History().back().caption, "关闭");
        EXPECT_EQ(m_ui.History().back().icon, c.icon);
    }
}

// Unchanged settings close without checks (even settings that would fail them); the box enables the
// verification password and marks a change.
TEST_F(MailCfgDialogTest, UnchangedClosesAndTheBoxEnablesThePassword)
{
    api::TMailParam param;  // fails every check
    param.NeedAuth = false;
    MailCfgRunner() = [&](TFormMailCfg& dialog) {
        EXPECT_FALSE(dialog.Edit7->isEnabled());
        EXPECT_FALSE(dialog.Label7->isEnabled());
        EXPECT_EQ(dialog.Edit3->echoMode(), QLineEdit::Password);
        EXPECT_EQ(dialog.Edit7->echoMode(), QLineEdit::Password);
        EXPECT_FALSE(dialog.Changed());
        QTest::mouseClick(dialog.okButton, Qt::LeftButton);
    };
    EXPECT_TRUE(ShowMailCfg(param));
    EXPECT_TRUE(m_ui.History().empty());
    EXPECT_EQ(param, api::TMailParam());

    param = test::CompleteMailSettings();
    MailCfgRunner() = [&](TFormMailCfg& dialog) {
        QTest::mouseClick(dialog.CheckBox1, Qt::LeftButton, {}, QPoint(4, dialog.CheckBox1->height() / 2));
        EXPECT_TRUE(dialog.Changed());
        EXPECT_TRUE(dialog.Edit7->isEnabled());
        EXPECT_TRUE(dialog.Label7->isEnabled());
        QTest::keyClicks(dialog.Edit7, QStringLiteral("v pw"));
        QTest::mouseClick(dialog.okButton, Qt::LeftButton);
    };
    EXPECT_TRUE(ShowMailCfg(param));
    EXPECT_TRUE(param.NeedAuth);
    EXPECT_EQ(param.VerPassword, "v pw");

    // Cancel keeps param; a stored password that could not be read is told about first.
    param.UnreadablePassword = "POP3Password";
    MailCfgRunner() = [&](TFormMailCfg& dialog) {
        dialog.Edit1->setText(QString::fromUtf8("changed"));
        QTest::mouseClick(dialog.cancelButton, Qt::LeftButton);
    };
    EXPECT_FALSE(ShowMailCfg(param));
    EXPECT_EQ(param.POP3Server, "pop.x.cn");
    ASSERT_EQ(m_ui.Messages().size(), 1u);
    EXPECT_EQ(m_ui.Messages()[0], texts::kUnreadableMailPassword);
    MailCfgRunner() = nullptr;
}

// The SMTP test sends the test mail to the own address through a server that takes AUTH LOGIN; dovecot then
// serves it: the POP3 test passes, a wrong password fails the login, a closed port the connection.
TEST_F(MailCfgDialogTest, TheTestButtonsTalkToRealServers)
{
    test::TSmtpServer smtp("unit", "v pw", false);
    api::TMailParam param = test::CompleteMailSettings();
    param.SMTPServer = "127.0.0.1:" + std::to_string(smtp.Port());
    param.SMTPAccount = "unit";
    param.NeedAuth = true;
    param.VerPassword = "wrong";
    TFormMailCfg dialog(param);
    dialog.show();
    QTest::mouseClick(dialog.smtpTestButton, Qt::LeftButton);
    ASSERT_EQ(m_ui.History().size(), 1u);
    EXPECT_EQ(m_ui.History().back().caption, "SMTP测试");
    EXPECT_EQ(m_ui.History().back().icon, qs::ui::Icon::Error);
    EXPECT_EQ(m_ui.History().back().text.rfind("连接SMTP服务器不成功：\r\n", 0), 0u)
        << m_ui.History().back().text;

    dialog.Edit7->setText(QString::fromUtf8("v pw"));
    QTest::mouseClick(dialog.smtpTestButton, Qt::LeftButton);
    EXPECT_EQ(m_ui.History().back().text, "SMTP测试通过！");
    EXPECT_EQ(m_ui.History().back().caption, "SMTP测试");
    const std::string mail = smtp.ReadMailbox("unit@x.cn");
    EXPECT_NE(mail.find("subject\t>>>QUILLSTACK TEST<<<\n"), std::string::npos) << mail;
    EXPECT_NE(mail.find("from\tunit <unit@x.cn>\n"), std::string::npos) << mail;
    EXPECT_NE(mail.find("body\t测试SMTP参数。测试成功！"), std::string::npos) << mail;

    test::TPop3Server pop3(smtp.MailRoot(), {{"unit@x.cn", "pop pw"}}, false);
    pop3.HandOver();
    dialog.Edit1->setText(QString::fromStdString("127.0.0.1:" + std::to_string(pop3.Port())));
    dialog.Edit2->setText(QString::fromUtf8("unit@x.cn"));
    const struct {
        const char* password;
        const char* start;
    } cases[] = {{"pop pw", "POP3测试通过！"}, {"wrong", "登录POP3不成功：\r\n"}};
    for (const auto& c : cases) {
        dialog.Edit3->setText(QString::fromUtf8(c.password));
        QTest::mouseClick(dialog.pop3TestButton, Qt::LeftButton);
        EXPECT_EQ(m_ui.History().back().caption, "POP3测试");
        EXPECT_EQ(m_ui.History().back().text.rfind(c.start, 0), 0u) << m_ui.History().back().text;
    }
    dialog.Edit1->setText(QString::fromStdString("127.0.0.1:" + std::to_string(test::FreePort())));
    QTest::mouseClick(dialog.pop3TestButton, Qt::LeftButton);
    EXPECT_EQ(m_ui.History().back().text.rfind("连接POP3不成功：\r\n", 0), 0u) << m_ui.History().back().text;
    EXPECT_EQ(m_ui.History().back().icon, qs::ui::Icon::Error);
    // The tests change nothing.
    EXPECT_EQ(param.VerPassword, "wrong");
}

}  // namespace
}  // namespace qs::transport::ui
