// Fetching mails over POP3 (libcurl) and reading them (GMime): the headers and text of a mail, its first
// attachment, and the scan for task mails from the newest down.
//
// STLS is used whenever the server offers it, always verified; USER/PASS goes in the clear only to a
// server that offers nothing else (or, with RequireTls, never).
#pragma once

#include "transport/CurlRun.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace qs::lib {
class TProgress;
}

namespace qs::transport {

struct TMailInfo {
    std::string from;
    std::string date;     // the raw "Date:" header
    std::string subject;  // decoded (RFC 2047), UTF-8
    std::string body;     // the text part, UTF-8
};

// Reads a whole mail (or its headers only). False for bytes that hold no mail; info stays empty then.
bool ReadMail(std::string_view bytes, TMailInfo& info);
// Writes the content of the mail's first attachment to fileName (staged, renamed when whole). False when
// the mail has no attachment or cannot be read; nothing is written then.
bool SaveFirstAttachment(std::string_view bytes, const std::string& fileName);

class TPop3 {
public:
    TPop3();
    ~TPop3();
    TPop3(const TPop3&) = delete;
    TPop3& operator=(const TPop3&) = delete;

    std::string host;
    int port = 110;
    std::string user;
    std::string password;
    void SetCaFile(const std::string& path) { m_caFile = path; }
    void SetRequireTls(bool require) noexcept { m_requireTls = require; }
    void SetTimeout(long seconds) noexcept { m_timeout = seconds; }
    // A transfer that stays slower than this fails (a server that trickles a message).
    void SetLowSpeed(const TLowSpeed& limit) noexcept { m_lowSpeed = limit; }
    // Run every 20 ms while a command waits on the calling thread (default: the program's message pump).
    void SetPump(std::function<void()> pump) { m_pump = std::move(pump); }

    // Logs in and reads the message count; raises with the server's reply on failure.
    void Connect();
    bool Connected() const noexcept { return m_connected; }
    int Count() const noexcept { return m_count; }
    bool IsValidIndex(int i) const noexcept { return i >= 0 && i < m_count; }
    // Message i + 1, whole or headers only (TOP n 0). Raises on failure.
    std::string Fetch(int i, bool headersOnly);
    // Fills info from message i + 1; false (info empty) for an invalid index or a failed fetch.
    bool GetMailInfo(int i, bool headersOnly, TMailInfo& info);
    // Deletes fileName, fetches message i + 1 and writes its first attachment there; whether the file exists.
    bool SaveAttachment(int i, const std::string& fileName);
    // DELE i + 1 (the server removes it when the session ends with QUIT).
    void DeleteMail(int i);
    // QUIT and close: deletions take effect.
    void Disconnect();
    // Ends the running command within a moment (callable from any thread); it raises "cancel".
    void Cancel();
    const std::string& LastReply() const noexcept { return m_lastReply; }
    // The last failure was the server refusing the account (rather than the server not being reached).
    bool LoginRefused() const noexcept { return m_loginRefused; }

private:
    struct Impl;
    std::string Run(const std::string& path, const std::string& command, bool nobody);

    std::unique_ptr<Impl> m_impl;
    std::string m_caFile;
    std::string m_lastReply;
    long m_timeout = 60;
    TLowSpeed m_lowSpeed;
    std::function<void()> m_pump;
    int m_count = 0;
    bool m_requireTls = false;
    bool m_connected = false;
    bool m_loginRefused = false;
    std::atomic<bool> m_cancelled{false};
};

// The pump of a command that a progress area watches: its messages are handled and its cancel ends the
// command.
std::function<void()> CancelPump(TPop3& pop3, lib::TProgress& progress);

// The scan for task mails of the load-task wizard: from the newest message down, the next one whose
// subject begins with the prefix and that has an attachment; its attachment is saved into fileName.
class TLoadMailPackage {
public:
    explicit TLoadMailPackage(TPop3& pop3) : m_pop3(pop3), m_left(pop3.Count()) {}
    // True and the attachment in fileName for the next task mail; false when none is left.
    bool FindNextPackage(std::string_view subjectPrefix, const std::string& fileName,
                         TMailInfo* info = nullptr);
    // Deletes the message FindNextPackage returned last.
    void DeleteCurrent();

    // The load-task wizard's progress area: told which message is examined and which package is received;
    // its cancel stops the scan ("cancel"), a fetch that runs included.
    lib::TProgress* progress = nullptr;

private:
    TPop3& m_pop3;
    int m_left;
    int m_current = -1;
};

}  // namespace qs::transport
