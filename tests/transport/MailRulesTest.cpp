// The mail rules that need no server: the settings checks, addresses, the Date header, package subjects,
// the recipients of a task mail, and the HZ encoder read back by Python's hz codec.
#include "share/api/task/MailParam.h"
#include "transport/MailRules.h"

#include "tests/support/RunProgram.h"
#include "tests/transport/peers/MailSettings.h"

#include <gtest/gtest.h>

namespace qs::transport {
namespace {

// Each case edits one field of complete settings, and mode picks the part checked. When both
// servers are missing, the SMTP message wins. With authentication on, a missing password is
// reported even when MyEmail is also bad. The upper-level mailboxes are checked only in All mode,
// and the first bad one is the one reported.
TEST(MailRules, SettingsChecksInTheirOrder)
{
    using Edit = void (*)(api::TMailParam&);
    const struct {
        Edit edit;
        TMailCheck mode;
        const char* message;
    } cases[] = {
        {[](api::TMailParam&) {}, TMailCheck::All, ""},
        {[](api::TMailParam& p) { p.POP3Server = "  "; }, TMailCheck::All, "POP3服务器 必须输入！"},
        {[](api::TMailParam& p) { p.POP3Server = "  "; }, TMailCheck::Smtp, ""},
        {[](api::TMailParam& p) { p.POP3Account.clear(); }, TMailCheck::Pop3, "e-mail帐号 必须输入！"},
        {[](api::TMailParam& p) { p.POP3Password = "   "; }, TMailCheck::Pop3, "帐号密码 必须输入！"},
        // Both servers missing: the later failure is reported.
        {[](api::TMailParam& p) { p.POP3Server.clear(), p.SMTPServer.clear(); }, TMailCheck::All,
         "SMTP服务器 必须输入！"},
        {[](api::TMailParam& p) { p.SMTPAccount.clear(); }, TMailCheck::Smtp, "发送帐号 必须输入！"},
        {[](api::TMailParam& p) { p.MyEmail.clear(); }, TMailCheck::Smtp, "我的e-mail 必须输入！"},
        {[](api::TMailParam& p) { p.MyEmail = "unit.example.cn"; }, TMailCheck::Smtp, "我的e-mail 有问题！"},
        {[](api::TMailParam& p) { p.NeedAuth = true; }, TMailCheck::Smtp, "验证密码 必须输入！"},
        {[](api::TMailParam& p) { p.NeedAuth = true, p.VerPassword = "v"; }, TMailCheck::Smtp, ""},
        {[](api::TMailParam& p) { p.NeedAuth = true, p.MyEmail = "x"; }, TMailCheck::Smtp,
         "验证密码 必须输入！"},
        {[](api::TMailParam& p) { p.UpEmail1 = "up"; }, TMailCheck::All, "上级e-mail信箱1 有问题！"},
        {[](api::TMailParam& p) { p.UpEmail1 = "up", p.UpEmail2 = "up2"; }, TMailCheck::All,
         "上级e-mail信箱1 有问题！"},
        {[](api::TMailParam& p) { p.UpEmail2 = "up2"; }, TMailCheck::All, "上级e-mail信箱2 有问题！"},
        {[](api::TMailParam& p) { p.UpEmail1 = "a@b", p.UpEmail2 = "up2"; }, TMailCheck::All,
         "上级e-mail信箱2 有问题！"},
        {[](api::TMailParam& p) { p.UpEmail2 = "up2"; }, TMailCheck::Smtp, ""},
    };
    for (const auto& c : cases) {
        api::TMailParam p = test::CompleteMailSettings();
        c.edit(p);
        const TMailCheckResult result = CheckMailParam(p, c.mode);
        EXPECT_EQ(result.Message(), c.message);
        EXPECT_EQ(result.ok, std::string(c.message).empty()) << c.message;
        if (!result.ok) {
            // missing is true exactly when the message says a field must be entered, as opposed to
            // saying it has a problem.
            EXPECT_EQ(result.missing, result.Message().find("必须输入") != std::string::npos);
        }
    }
}

TEST(MailRules, AddressesAndDates)
{
    const struct {
        const char* text;
        bool valid;
    } addresses[] = {{"a@b", true}, {"@b.cn", false}, {"ab@", false},
                     {"ab", false}, {"", false},      {"a@@", true}};
    // A valid address needs text both before and after the first @. "a@@" passes, so nothing after
    // that @ is checked further.
    for (const auto& c : addresses) EXPECT_EQ(IsValidEmail(c.text), c.valid) << c.text;

    lib::TDateTime day = 0;
    ASSERT_TRUE(lib::TryMakeDate(2024, 3, 5, day));
    // 10:20:30 is 37230 seconds, or 37230/86400 of a day. The +0800, +0000 and -0500 dates all
    // give this same value, so the zone offset is not applied.
    const lib::TDateTime expected = day + (10 * 3600 + 20 * 60 + 30) / 86400.0;
    EXPECT_DOUBLE_EQ(ParseMailDate("Tue, 5 Mar 2024 10:20:30 +0800"), expected);
    EXPECT_DOUBLE_EQ(ParseMailDate("5 MAR 2024 10:20:30 +0000"), expected);
    EXPECT_DOUBLE_EQ(ParseMailDate("Tue, 05 Mar 2024 10:20:30 -0500"), expected);
    // A date with a weekday may omit the seconds and the zone, but without a weekday the same time
    // is unreadable. Unreadable dates, including a bad month name, 31 February, hour 25 and an
    // empty string, all give 0.
    EXPECT_DOUBLE_EQ(ParseMailDate("Tue, 5 Mar 2024 10:20"), day + (10 * 3600 + 20 * 60) / 86400.0);
    const char* unreadable[] = {"5 Mar 2024 10:20", "Tue, 5 Mrz 2024 10:20:30 +0800",
                                "Tue, 31 Feb 2024 10:20:30 +0800", "Tue, 5 Mar 2024 25:20:30 +0800", ""};
    for (const char* text : unreadable) EXPECT_EQ(ParseMailDate(text), 0) << text;
}

TEST(MailRules, PackageSubjectsAndRecipients)
{
    // Leading spaces are skipped, and any text after the prefix passes, even with no space, as in
    // "TASKX". A "Re:" reply prefix fails.
    EXPECT_TRUE(IsTaskMailSubject("  QUILLSTACK TASK 北京分局"));
    EXPECT_TRUE(IsTaskMailSubject("QUILLSTACK TASKX"));
    EXPECT_FALSE(IsTaskMailSubject("Re: QUILLSTACK TASK X"));
    EXPECT_FALSE(IsTaskMailSubject(">>>QUILLSTACK TEST<<< "));

    // Spaces are trimmed and .QYD is appended when the name has no extension. A name already
    // ending in .qyd keeps its case. Text after .QYD is cut off, and a subject without the data
    // form gives "".
    EXPECT_EQ(DataMailPackageName("QUILLSTACK DATA  abc "), "abc.QYD");
    EXPECT_EQ(DataMailPackageName("QUILLSTACK DATA abc.qyd"), "abc.qyd");
    EXPECT_EQ(DataMailPackageName(" pkg2024.QYD_vendrel_data"), "pkg2024.QYD");
    EXPECT_EQ(DataMailPackageName("hello"), "");

    // The trailing comma yields no empty address. The first address becomes To and the rest become
    // BCC, and an empty list gives an empty To.
    const TRecipients six = SplitRecipients("a@x.cn,b@x.cn,c@x.cn,d@x.cn,e@x.cn,f@x.cn,");
    EXPECT_EQ(six.to, "a@x.cn");
    EXPECT_EQ(six.bcc, (std::vector<std::string>{"b@x.cn", "c@x.cn", "d@x.cn", "e@x.cn", "f@x.cn"}));
    const TRecipients one = SplitRecipients("a@x.cn,");
    EXPECT_EQ(one.to, "a@x.cn");
    EXPECT_TRUE(one.bcc.empty());
    EXPECT_EQ(SplitRecipients("").to, "");
}

// Python's hz codec reads what HzEncode writes back to the same text.
TEST(MailRules, HzEncoderAgreesWithPython)
{
    const char* texts[] = {"caption:增值税月报",     "Guid:{12AB-34CD}\r\nMainVersion:3",
                           "波浪~号 and ~{ literal", "第一行\r\n第二行\n末尾中文",
                           "plain ascii only",       "全角，标点。！"};
    for (const char* text : texts) {
        const std::string hz = HzEncode(text);
        // Every byte of the HZ output must be 7-bit ASCII.
        for (unsigned char c : hz) ASSERT_LT(c, 0x80) << text;
        std::string hex;
        static const char* const kDigits = "0123456789abcdef";
        // The bytes are passed as hex so that Python receives them through argv unchanged.
        for (unsigned char c : hz) hex += std::string{kDigits[c >> 4], kDigits[c & 15]};
        std::string output;
        ASSERT_EQ(qs::test::RunProgram({"/usr/bin/python3", "-c",
                                        "import sys; sys.stdout.buffer.write("
                                        "bytes.fromhex(sys.argv[1]).decode('hz').encode('utf-8'))",
                                        hex},
                                       output),
                  0)
            << output;
        EXPECT_EQ(output, text);
        // Every line ends in ASCII mode.
        for (std::size_t at = hz.find('\n'); at != std::string::npos; at = hz.find('\n', at + 1)) {
            // The last "~{" before each newline must have a later "~}" before that newline, so no
            // line ends in GB mode.
            const std::size_t open = hz.rfind("~{", at), close = hz.rfind("~}", at);
            EXPECT_TRUE(open == std::string::npos || (close != std::string::npos && close > open)) << hz;
        }
    }
    EXPECT_EQ(HzEncode("中文"), "~{VPND~}");
    // A literal tilde is doubled, and a character GB2312 cannot map becomes "?".
    EXPECT_EQ(HzEncode("a~b"), "a~~b");
    EXPECT_EQ(HzEncode("丂"), "?");  // GBK, outside GB2312
}

TEST(MailRules, SplitHostPort)
{
    const struct {
        const char* text;
        const char* host;
        int port;
    } cases[] = {
        {"smtp.x.cn", "smtp.x.cn", 25},
        {" smtp.x.cn:587 ", "smtp.x.cn", 587},
        {"127.0.0.1:2525", "127.0.0.1", 2525},
        {"smtp.x.cn:", "smtp.x.cn", 25},
        {"smtp.x.cn:99999", "smtp.x.cn", 25},
        {"smtp.x.cn:abc", "smtp.x.cn", 25},
        {"[::1]:465", "::1", 465},
        {"[::1]", "::1", 25},
        {"::1", "::1", 25},
        {"", "", 25},
    };
    for (const auto& c : cases) {
        // A port that is empty, not a number or above 65535 falls back to the default of 25.
        // Brackets are stripped from an IPv6 host, and a bare "::1" is not split at its colons.
        const THostPort split = SplitHostPort(c.text, 25);
        EXPECT_EQ(split.host, c.host) << c.text;
        EXPECT_EQ(split.port, c.port) << c.text;
    }
}

}  // namespace
}  // namespace qs::transport
