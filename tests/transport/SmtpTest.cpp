// Sending mails against aiosmtpd, read back by Python's email package: the settings test mail, a task
// mail to a group (the first address as To, the rest as BCC, each delivered once), STARTTLS with
// authentication, and the failures.
#include "lib/uProgress.h"
#include "platform/base/Error.h"
#include "transport/MailRules.h"
#include "transport/Smtp.h"
#include "transport/Texts.h"

#include "tests/support/TempDir.h"
#include "tests/transport/peers/Peers.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <chrono>
#include <optional>

namespace qs::transport {
namespace {

using test::TSmtpServer;

int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A server that takes the message at a trickle (a link that passes the commands and then 20 bytes a
// second): the send fails within the low-speed limit, and a cancel from the pump ends it at once.
TEST(Smtp, AServerTakingTheMessageAtATrickle)
{
    TSmtpServer server("", "", false);
    test::TSlowLink link(server.Port(), -1, 2048, 20.0);
    qs::test::TempDir local;
    // More than the system's socket buffers hold, so that the sender waits on the link.
    const auto file = local.WriteFile("big", std::string(6 << 20, 'S'));
    TMailMessage message;
    message.fromAddress = "me@example.cn";
    message.to = {"you@example.cn"};
    message.subject = "slow";
    message.attachments = {{file.string(), "big.QZW"}};
    using Clock = std::chrono::steady_clock;
    // Timed from the first bytes of the message (building the mail comes before).
    std::optional<Clock::time_point> sending;
    const auto sendingFor = [&] { return sending ? Clock::now() - *sending : Clock::duration(); };
    {
        TSMTP smtp;
        smtp.host = "127.0.0.1";
        smtp.port = link.Port();
        smtp.SetLowSpeed({100, 1});
        smtp.OnProgress = [&](int) {
            if (!sending) sending = Clock::now();
        };
        EXPECT_THROW(smtp.Send(message), qs::Exception);
        ASSERT_TRUE(sending);
        // libcurl measures the speed over the last five seconds, and the first megabytes went at once.
        EXPECT_LT(sendingFor(), std::chrono::seconds(1 + 5 + 3));
    }
    sending.reset();
    TSMTP smtp;
    smtp.host = "127.0.0.1";
    smtp.port = link.Port();
    smtp.OnProgress = [&](int) {
        if (!sending) sending = Clock::now();
    };
    std::optional<Clock::time_point> pressed;
    smtp.SetPump([&] {
        if (!pressed && sendingFor() > std::chrono::milliseconds(500)) {
            pressed = Clock::now();
            smtp.Cancel();
        }
    });
    EXPECT_THROW(smtp.Send(message), lib::ECancelException);
    ASSERT_TRUE(pressed);
    EXPECT_LT(Clock::now() - *pressed, std::chrono::seconds(1));
}

TEST(Smtp, SettingsTestMailArrives)
{
    TSmtpServer server("", "", false);
    TSMTP smtp;
    smtp.host = "127.0.0.1";
    smtp.port = server.Port();
    TMailMessage message;
    message.fromName = "北京分局";
    message.fromAddress = "me@example.cn";
    message.to = {"me@example.cn"};
    message.subject = texts::kTestSubject;
    message.body = texts::kTestBody;
    smtp.Send(message);

    const std::string mail = server.ReadMailbox("me@example.cn");
    EXPECT_EQ(Count(mail, "subject\t"), 1) << mail;
    // The header's trailing blank does not survive the header folding of the mail library.
    EXPECT_NE(mail.find("subject\t>>>QUILLSTACK TEST<<<\n"), std::string::npos) << mail;
    EXPECT_NE(mail.find("from\t北京分局 <me@example.cn>\n"), std::string::npos) << mail;
    EXPECT_NE(mail.find("charset\tgb2312\n"), std::string::npos) << mail;
    EXPECT_NE(mail.find("body\t测试SMTP参数。测试成功！"), std::string::npos) << mail;
}

TEST(Smtp, TaskMailToAGroupOverStartTls)
{
    TSmtpServer server("unit", "pa ss", true);
    qs::test::TempDir local;
    std::string package(300000, '\0');
    for (std::size_t i = 0; i < package.size(); ++i) package[i] = static_cast<char>(i * 7 % 256);
    const auto file = local.WriteFile("pkg", package);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    ASSERT_EQ(EVP_Digest(package.data(), package.size(), digest, &length, EVP_md5(), nullptr), 1);
    std::string md5;
    for (unsigned char byte : std::string_view(reinterpret_cast<const char*>(digest), length)) {
        static const char* const kHex = "0123456789abcdef";
        md5 += kHex[byte >> 4];
        md5 += kHex[byte & 15];
    }

    const TRecipients recipients = SplitRecipients("a@x.cn,b@x.cn,c@x.cn,d@x.cn,e@x.cn,f@x.cn,");
    TMailMessage message;
    message.fromName = "Unit";
    message.fromAddress = "up@x.cn";
    message.to = {recipients.to};
    message.bcc = recipients.bcc;
    message.subject = std::string(texts::kTaskSubjectPrefix) + " 北京分局";
    message.body = "这是上级下发Quillstack报表任务的邮件，不要删除！";
    message.base64Text = true;
    message.attachments = {{file.string(), "增值税月报.QZW"}};

    TSMTP smtp;
    smtp.host = "127.0.0.1";
    smtp.port = server.Port();
    smtp.needAuth = true;
    smtp.user = "unit";
    smtp.password = "pa ss";
    smtp.SetCaFile(server.CaFile());
    smtp.SetRequireTls(true);
    std::vector<int> percents;
    smtp.OnProgress = [&](int percent) { percents.push_back(percent); };
    smtp.Send(message);
    ASSERT_FALSE(percents.empty());
    EXPECT_EQ(percents.back(), 100);

    for (const char* address : {"a@x.cn", "b@x.cn", "c@x.cn", "d@x.cn", "e@x.cn", "f@x.cn"}) {
        const std::string mail = server.ReadMailbox(address);
        EXPECT_EQ(Count(mail, "subject\t"), 1) << address << mail;
        EXPECT_NE(mail.find("subject\tQUILLSTACK TASK 北京分局\n"), std::string::npos) << mail;
        EXPECT_NE(mail.find("to\ta@x.cn\n"), std::string::npos) << mail;
        EXPECT_NE(mail.find("bcc\tNone\n"), std::string::npos) << mail;
        EXPECT_NE(mail.find("attachment\t增值税月报.QZW\t300000\t" + md5), std::string::npos) << mail;
        EXPECT_NE(mail.find("body\t这是上级下发Quillstack报表任务的邮件，不要删除！"), std::string::npos)
            << mail;
    }
    EXPECT_EQ(server.Transactions(), "up@x.cn\ta@x.cn\nup@x.cn\tb@x.cn,c@x.cn,d@x.cn,e@x.cn,f@x.cn\n");
}

TEST(Smtp, DataMailInHz)
{
    TSmtpServer server("", "", false);
    TSMTP smtp;
    smtp.host = "127.0.0.1";
    smtp.port = server.Port();
    TMailMessage message;
    message.fromAddress = "low@x.cn";
    message.to = {"up@x.cn"};
    message.subject = "pkg.QYD_vendrel_data";
    message.body = "caption:增值税月报\r\nGuid:{A1}\r\nMainVersion:3";
    message.charset = "hz-gb-2312";
    smtp.Send(message);
    const std::string mail = server.ReadMailbox("up@x.cn");
    EXPECT_NE(mail.find("charset\thz-gb-2312\n"), std::string::npos) << mail;
    EXPECT_NE(mail.find("body\tcaption:增值税月报\\nGuid:{A1}\\nMainVersion:3"), std::string::npos) << mail;
}

TEST(Smtp, FailuresRaise)
{
    TSmtpServer server("unit", "right", true);
    const auto attempt = [&](const std::string& password, const std::string& caFile, const std::string& to) {
        TSMTP smtp;
        smtp.host = "127.0.0.1";
        smtp.port = server.Port();
        smtp.needAuth = true;
        smtp.user = "unit";
        smtp.password = password;
        smtp.SetCaFile(caFile);
        TMailMessage message;
        message.fromAddress = "me@x.cn";
        message.to = {to};
        message.subject = "s";
        try {
            smtp.Send(message);
        } catch (const qs::Exception& e) {
            return std::string(e.what());
        }
        return std::string("(sent)");
    };
    EXPECT_EQ(attempt("right", server.CaFile(), "ok@x.cn"), "(sent)");
    EXPECT_EQ(attempt("wrong", server.CaFile(), "ok@x.cn").rfind("SMTP发送不成功！\r\n", 0), 0u);
    // Without the test authority the certificate is not trusted, and nothing goes in the clear instead.
    EXPECT_EQ(attempt("right", "", "ok@x.cn").rfind("SMTP发送不成功！\r\n", 0), 0u);
    EXPECT_EQ(
        attempt("right", server.CaFile(), "x@x.cn>\r\nRCPT TO:<y@x.cn").rfind("SMTP发送不成功！\r\n", 0), 0u);
    EXPECT_EQ(Count(server.Transactions(), "\n"), 1);
}

}  // namespace
}  // namespace qs::transport
