// Sending mails: the message is built by GMime (RFC 2047 subject, the text in the mail's character set,
// attachments in base64 under their stored names) into a staged file, and libcurl speaks SMTP from it.
//
// STARTTLS is used whenever the server offers it, always verified; the account's password goes to a server
// without TLS only when that server offers nothing else (or, with RequireTls, never).
#pragma once

#include "transport/CurlRun.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace qs::transport {

struct TMailAttachment {
    std::string path;        // the local file
    std::string storedName;  // its name in the mail (control characters are left out)
};

struct TMailMessage {
    std::string fromName;
    std::string fromAddress;
    std::vector<std::string> to, cc, bcc;
    std::string subject;
    std::string body;                // UTF-8
    std::string charset = "gb2312";  // of subject and body: "gb2312" or "hz-gb-2312"
    bool base64Text = false;         // the text part in base64 (else 8-bit)
    std::vector<TMailAttachment> attachments;
};

// Writes the message (headers and MIME body, without Bcc) to fileName. Raises when an attachment cannot
// be read.
void WriteMail(const TMailMessage& message, const std::string& fileName);

class TSMTP {
public:
    TSMTP();
    TSMTP(const TSMTP&) = delete;
    TSMTP& operator=(const TSMTP&) = delete;

    std::string host;
    int port = 25;
    std::string user;
    std::string password;
    bool needAuth = false;
    // Called with the percent of the message sent, only when it changes.
    std::function<void(int percent)> OnProgress;

    void SetCaFile(const std::string& path) { m_caFile = path; }
    void SetRequireTls(bool require) noexcept { m_requireTls = require; }
    void SetTimeout(long seconds) noexcept { m_timeout = seconds; }
    // A transfer that stays slower than this fails (a server that takes the message at a trickle).
    void SetLowSpeed(const TLowSpeed& limit) noexcept { m_lowSpeed = limit; }
    // Run every 20 ms while the session waits on the calling thread (default: the program's message pump).
    void SetPump(std::function<void()> pump) { m_pump = std::move(pump); }

    // Opens a session as sending would (greeting, EHLO, STARTTLS when offered, AUTH when needed) and ends
    // it; raises with the reason when the server cannot be reached or refuses the account.
    void Connect();
    // One transaction for the To addresses, one for CC and one for BCC (an empty list is skipped). Raises
    // "SMTP发送不成功！\r\n" and the reason on any failure.
    void Send(const TMailMessage& message);
    // Ends the running send within a moment (from any thread); it raises "cancel".
    void Cancel();
    // The last reply line of the server.
    const std::string& LastReply() const noexcept { return m_lastReply; }

private:
    struct TSession;
    // Sets up the handle as every session needs it; Perform runs it. Failures raise with their reason after
    // prefix.
    void Prepare(TSession& session, const char* prefix);
    void Perform(TSession& session, const char* prefix);
    void Transaction(const TMailMessage& message, const std::string& file,
                     const std::vector<std::string>& rcpt);

    std::string m_caFile;
    std::string m_lastReply;
    long m_timeout = 60;
    TLowSpeed m_lowSpeed;
    std::function<void()> m_pump;
    TCurlRun m_run;
    bool m_requireTls = false;
    std::atomic<bool> m_cancelled{false};
};

}  // namespace qs::transport
