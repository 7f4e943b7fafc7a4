// Fetching mails from dovecot: task mails sent through aiosmtpd are found from the newest down, a reply
// and a mail without attachment are passed over, what was loaded is deleted; STLS is used and verified.
// The mail reader also reads what the sender writes.
#include "lib/Progress.h"
#include "lib/uProgress.h"
#include "platform/base/Error.h"
#include "transport/Pop3.h"
#include "transport/Smtp.h"

#include "tests/support/TempDir.h"
#include "tests/transport/peers/Peers.h"
#include "tests/transport/peers/RecordingProgress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace qs::transport {
namespace {

using test::TPop3Server;
using test::TSmtpServer;

// kBox is both the recipient of every mail SendTo sends and the POP3 login, so the server finds
// the delivered mails under that account.
constexpr const char* kBox = "unit@x.cn";
constexpr const char* kPassword = "pop pw";

// Sends one mail to kBox through the test SMTP server. An empty attachment path sends a mail
// without attachment, and the body repeats the subject so a read-back can be checked against it.
void SendTo(const TSmtpServer& server, const std::string& subject, const std::string& attachment)
{
    TSMTP smtp;
    smtp.host = "127.0.0.1";
    smtp.port = server.Port();
    TMailMessage message;
    message.fromName = "上级";
    message.fromAddress = "up@x.cn";
    message.to = {kBox};
    message.subject = subject;
    message.body = "正文 " + subject;
    message.base64Text = true;
    if (!attachment.empty()) message.attachments = {{attachment, "任务.QZW"}};
    smtp.Send(message);
    // Maildir names order mails by arrival time.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// Points a client at the server with the shared account. Passing another password builds a login
// the server refuses.
void Configure(TPop3& pop3, const TPop3Server& server, const std::string& password = kPassword)
{
    pop3.host = "127.0.0.1";
    pop3.port = server.Port();
    pop3.user = kBox;
    pop3.password = password;
}

// Five mails arrive in this order: a task mail, a reply whose subject has the prefix only after
// "Re: ", a task mail with no attachment, a 100000-byte task mail, and an unrelated one.
TEST(Pop3, TaskMailsFromTheNewestDown)
{
    TSmtpServer smtp("", "", false);
    qs::test::TempDir local;
    const auto one = local.WriteFile("one", "package one");
    const auto two = local.WriteFile("two", std::string(100000, 'B'));
    SendTo(smtp, "QUILLSTACK TASK 一分局", one.string());
    SendTo(smtp, "Re: QUILLSTACK TASK X", one.string());
    SendTo(smtp, "QUILLSTACK TASK 无附件", "");
    SendTo(smtp, "QUILLSTACK TASK 二分局", two.string());
    SendTo(smtp, "other mail", one.string());

    // The POP3 server reads the Maildirs the SMTP peer delivered into.
    TPop3Server server(smtp.MailRoot(), {{kBox, kPassword}}, false);
    server.HandOver();
    {
        TPop3 pop3;
        Configure(pop3, server);
        pop3.Connect();
        ASSERT_EQ(pop3.Count(), 5) << server.Log();
        TMailInfo info;
        // Message numbers run from 0 to Count()-1, so index 5 is past the end: GetMailInfo fails
        // and the subject stays empty.
        EXPECT_FALSE(pop3.GetMailInfo(5, true, info));
        EXPECT_EQ(info.subject, "");
        // Index 0 is the first mail sent. The sender shows as the name plus the address in angle
        // brackets, and the body reads back as the text that was sent.
        ASSERT_TRUE(pop3.GetMailInfo(0, false, info));
        EXPECT_EQ(info.subject, "QUILLSTACK TASK 一分局");
        EXPECT_EQ(info.from, "上级 <up@x.cn>");
        EXPECT_EQ(info.body, "正文 QUILLSTACK TASK 一分局");
        EXPECT_FALSE(info.date.empty());

        TLoadMailPackage scan(pop3);
        test::TRecordingWizardProgress progress;
        scan.progress = &progress;
        const std::string file = (local / "loaded.tmp").string();
        // The scan starts from the newest mail, so the 100000-byte package sent last is found
        // before the one sent first, and its attachment is written to file.
        ASSERT_TRUE(scan.FindNextPackage("QUILLSTACK TASK", file, &info));
        EXPECT_EQ(info.subject, "QUILLSTACK TASK 二分局");
        EXPECT_EQ(qs::test::ReadFileBytes(file), std::string(100000, 'B'));
        scan.DeleteCurrent();
        ASSERT_TRUE(scan.FindNextPackage("QUILLSTACK TASK", file, &info));
        EXPECT_EQ(info.subject, "QUILLSTACK TASK 一分局");
        EXPECT_EQ(qs::test::ReadFileBytes(file), "package one");
        // No older task mail is left: the reply and the mail without attachment are passed over.
        EXPECT_FALSE(scan.FindNextPackage("QUILLSTACK TASK", file, &info));
        // Every message examined is told, from the newest down; the packages received are logged.
        EXPECT_EQ(progress.prompts.size(), 5u);
        EXPECT_EQ(progress.prompts.front(), "正在接收数据包邮件，还剩余:4");
        EXPECT_EQ(progress.prompts.back(), "正在接收数据包邮件，还剩余:0");
        // The log names each mail with the task prefix that was scanned, the one without
        // attachment included, but neither the reply nor the unrelated mail.
        EXPECT_EQ(progress.log, (std::vector<std::string>{"接收数据包：QUILLSTACK TASK 二分局",
                                                          "接收数据包：QUILLSTACK TASK 无附件",
                                                          "接收数据包：QUILLSTACK TASK 一分局"}));
        pop3.Disconnect();
    }
    // A new session counts 4, so only the mail passed to DeleteCurrent is gone; the second package
    // found was not deleted.
    TPop3 again;
    Configure(again, server);
    again.Connect();
    EXPECT_EQ(again.Count(), 4);
    // A wrong password makes Connect throw and leaves the client unconnected.
    TPop3 refused;
    Configure(refused, server, "wrong");
    EXPECT_THROW(refused.Connect(), qs::Exception);
    EXPECT_FALSE(refused.Connected());
}

// With TLS required and the server's CA trusted, the login goes through STLS and an attachment is
// saved over it.
TEST(Pop3, StlsIsUsedAndVerified)
{
    TSmtpServer smtp("", "", false);
    qs::test::TempDir local;
    const auto one = local.WriteFile("one", "over tls");
    SendTo(smtp, "QUILLSTACK TASK TLS", one.string());
    TPop3Server server(smtp.MailRoot(), {{kBox, kPassword}}, true);
    {
        TPop3 pop3;
        Configure(pop3, server);
        pop3.SetRequireTls(true);
        pop3.SetCaFile(server.CaFile());
        pop3.Connect();
        ASSERT_EQ(pop3.Count(), 1);
        EXPECT_TRUE(pop3.SaveAttachment(0, (local / "tls.tmp").string()));
        EXPECT_EQ(qs::test::ReadFileBytes(local / "tls.tmp"), "over tls");
    }
    // Without the CA file the server's certificate is not accepted, so Connect throws even though
    // this client did not require TLS.
    TPop3 untrusted;
    Configure(untrusted, server);
    EXPECT_THROW(untrusted.Connect(), qs::Exception);
    EXPECT_FALSE(untrusted.Connected());
}

using Clock = std::chrono::steady_clock;

// A progress window whose "取消" is pressed once the time given has passed; the fetch's thread asks it,
// as it handles the window's messages.
class TCancelledAfter : public lib::TProgress {
public:
    // Cancelled() turns true once the steady clock reaches construction time plus the delay, and
    // stays true after that.
    explicit TCancelledAfter(std::chrono::milliseconds after) : m_at(Clock::now() + after) {}
    bool Cancelled() override { return Clock::now() >= m_at; }

private:
    Clock::time_point m_at;
};

// dovecot behind a link that passes the login and the listing at once and trickles the rest (20 bytes a
// second): a server that trickles a message.
class TricklingPop3 : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto package = m_local.WriteFile("big", std::string(200000, 'T'));
        SendTo(m_smtp, "QUILLSTACK TASK 慢", package.string());
        m_server = std::make_unique<TPop3Server>(
            m_smtp.MailRoot(), std::vector<std::pair<std::string, std::string>>{{kBox, kPassword}}, false);
        m_server->HandOver();
        m_link = std::make_unique<test::TSlowLink>(m_server->Port(), 4096, -1, 20.0);
        Configure(m_pop3, *m_server);
        // The client must talk to the slow link rather than the server. Configure set the server's
        // port, so this line has to come after it.
        m_pop3.port = m_link->Port();
    }
    qs::test::TempDir m_local;
    TSmtpServer m_smtp{"", "", false};
    std::unique_ptr<TPop3Server> m_server;
    std::unique_ptr<test::TSlowLink> m_link;
    TPop3 m_pop3;
};

TEST_F(TricklingPop3, AFetchEndsWithAnErrorWithinTheLowSpeedLimit)
{
    // With a low-speed limit set, Fetch must throw within 4 seconds. Without the limit, 200000
    // bytes at 20 bytes a second would take 10000 seconds.
    m_pop3.SetLowSpeed({100, 1});
    m_pop3.Connect();
    ASSERT_EQ(m_pop3.Count(), 1);
    const auto start = Clock::now();
    EXPECT_THROW(m_pop3.Fetch(0, false), qs::Exception);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(4));
}

TEST_F(TricklingPop3, TheProgressWindowsCancelEndsAFetch)
{
    // Cancel is reported 500 ms in. The scan must throw ECancelException within 1500 ms and leave
    // no output file behind.
    TCancelledAfter progress(std::chrono::milliseconds(500));
    m_pop3.Connect();
    TLoadMailPackage scan(m_pop3);
    scan.progress = &progress;
    const auto start = Clock::now();
    EXPECT_THROW(scan.FindNextPackage("QUILLSTACK TASK", (m_local / "out.tmp").string()),
                 lib::ECancelException);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1500));
    EXPECT_FALSE(std::filesystem::exists(m_local / "out.tmp"));
}

TEST(MailReader, ReadsWhatTheSenderWrites)
{
    qs::test::TempDir dir;
    // The attachment holds NULs and a line that is a lone "." between CRLFs, and both must survive
    // the round trip unchanged.
    const auto package = dir.WriteFile("p.bin", std::string("\0\1\2binary\r\n.\r\n", 14));
    TMailMessage message;
    message.fromName = "单位";
    message.fromAddress = "a@x.cn";
    message.to = {"b@x.cn"};
    message.subject = "QUILLSTACK TASK 中文主题";
    message.body = "第一行\r\n第二行";
    message.attachments = {{package.string(), "包.QZW"}};
    WriteMail(message, (dir / "mail.eml").string());
    const std::string bytes = qs::test::ReadFileBytes(dir / "mail.eml");
    TMailInfo info;
    ASSERT_TRUE(ReadMail(bytes, info));
    EXPECT_EQ(info.subject, "QUILLSTACK TASK 中文主题");
    EXPECT_EQ(info.from, "单位 <a@x.cn>");
    EXPECT_NE(info.body.find("第二行"), std::string::npos);
    ASSERT_TRUE(SaveFirstAttachment(bytes, (dir / "out.bin").string()));
    EXPECT_EQ(qs::test::ReadFileBytes(dir / "out.bin"), std::string("\0\1\2binary\r\n.\r\n", 14));

    // Without attachments, SaveFirstAttachment returns false and creates no file.
    message.attachments.clear();
    WriteMail(message, (dir / "plain.eml").string());
    EXPECT_FALSE(SaveFirstAttachment(qs::test::ReadFileBytes(dir / "plain.eml"), (dir / "none.bin").string()));
    EXPECT_FALSE(std::filesystem::exists(dir / "none.bin"));
}

}  // namespace
}  // namespace qs::transport
