// Mails fetched from a POP3 server: the headers, the text and the first attachment, and the Date header.
#include "tests/fuzz/FuzzSupport.h"
#include "transport/MailRules.h"
#include "transport/Pop3.h"
#include "transport/Smtp.h"

namespace qs::fuzz {

// Two seeds come from WriteMail. One carries a binary attachment; the other uses the hz-gb-2312
// charset and has no attachment. The third is written by hand with an encoded-word subject and a
// Date header.
Seeds MakeSeeds()
{
    const auto dir = FreshDir("seeds");
    // The length is given because the bytes start with a NUL, which would end a plain C string at
    // once.
    WriteBytes(dir / "package", std::string("\0\1binary\r\n.\r\n", 12));
    transport::TMailMessage message;
    message.fromName = "上级";
    message.fromAddress = "up@x.cn";
    message.to = {"a@x.cn"};
    message.subject = "QUILLSTACK TASK 北京分局";
    message.body = "正文";
    message.attachments = {{(dir / "package").string(), "任务.QZW"}};
    transport::WriteMail(message, (dir / "task.eml").string());
    // The message is reused, so the attachment is cleared to leave the second seed without one.
    message.attachments.clear();
    message.charset = "hz-gb-2312";
    message.body = "caption:增值税\r\nGuid:{A}";
    transport::WriteMail(message, (dir / "hz.eml").string());
    return {{"task", ReadBytes(dir / "task.eml")},
            {"hz", ReadBytes(dir / "hz.eml")},
            {"plain",
             "From: a@b\r\nDate: Tue, 5 Mar 2024 10:20:30 +0800\r\nSubject: =?gb2312?B?1tA=?=\r\n\r\nx\r\n"}};
}

}  // namespace qs::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace qs;
    const std::string_view bytes = fuzz::AsText(data, size);
    transport::TMailInfo info;
    // The date and subject helpers run only on mails that ReadMail accepted. SaveFirstAttachment
    // then takes the raw bytes in every case.
    if (transport::ReadMail(bytes, info)) {
        (void)transport::ParseMailDate(info.date);
        (void)transport::IsTaskMailSubject(info.subject);
        (void)transport::DataMailPackageName(info.subject);
    }
    (void)transport::SaveFirstAttachment(bytes, (fuzz::FreshDir("out") / "attachment").string());
    return 0;
}
