// The mail settings in force and the sending of task packages by mail: the program's default settings
// (registry) and the open task's own copy, the check that the part a transport needs is set, and the
// task mail sent to each group of subordinate mailboxes.
#pragma once

#include "transport/Smtp.h"

#include <string>

namespace qs::api {
class TMailParam;
class TTask;
}  // namespace qs::api

namespace qs::lib {
class TProgress;
}

namespace qs::transport {

// The program's default mail settings, read from the registry on first use.
api::TMailParam& DefaultMailParam();
// At task open: a task copy without servers takes the default settings (in memory; "Local.ini" stays).
void AdoptDefaultMailParam(api::TTask& task);

enum class TMailUse { Send, Fetch };
// The settings the transports use (the open task's copy, else the default copy) into params. False, with
// an error box naming the part that is not set (SMTP for sending, POP3 for fetching), when that part fails
// its checks.
bool GetMailParamsInForce(const api::TTask* task, TMailUse use, api::TMailParam& params);

class TPop3;
// Logs in to the POP3 mailbox of params for the task-mail scan (TLoadMailPackage), telling the progress area
// each step. Raises "邮件服务器没有响应！" when the server is not reached, and the refusal text with the
// server's reply when it refuses the account. Nothing happens when pop3 is connected already.
void ConnectForTaskMails(TPop3& pop3, const api::TMailParam& params, lib::TProgress* progress);

// Sends a task package to groups of subordinate mailboxes, one send per group.
class TSendMailPackage {
public:
    explicit TSendMailPackage(lib::TProgress* progress = nullptr) : m_progress(progress) {}

    // Checks that the SMTP server takes the account; raises "不能登录服务器！！\r\n" and the reason.
    void Connect(const api::TMailParam& params);
    // recipients: addresses each followed by ","; the first is To, the rest BCC. senderName: the unit
    // registered in the publishing task (the subject's end). Raises "SMTP发送不成功！\r\n" and the reason.
    void SendTask(const std::string& packageFile, const std::string& recipients,
                  const api::TMailParam& params, const std::string& senderName);
    TSMTP& Smtp() noexcept { return m_smtp; }

private:
    void Configure(const api::TMailParam& params);
    void Prompt(const std::string& text);
    void Log(const std::string& text);

    TSMTP m_smtp;
    lib::TProgress* m_progress;
};

}  // namespace qs::transport
