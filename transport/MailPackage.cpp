/*
 * Chooses which mail settings apply and drives the POP3 and SMTP clients for task packages. The
 * default settings live in one holder owned by App. It is loaded from the registry the first time
 * DefaultMailParam is called and is shared by every later caller. A task's own copy, when it
 * exists, takes precedence in GetMailParamsInForce. ConnectForTaskMails and TSendMailPackage fill
 * the client's host, port and credentials from the settings and hook a pump that watches the
 * progress window for cancel. Failures become Exceptions, while cancel exceptions pass through
 * unchanged.
 */
#include "transport/MailPackage.h"

#include "lib/Progress.h"
#include "lib/uProgress.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/ui/UserInteraction.h"
#include "share/api/task/MailParam.h"
#include "share/api/task/Task.h"
#include "transport/MailRules.h"
#include "transport/Pop3.h"
#include "transport/Texts.h"

namespace qs::transport {

namespace {

// The App's holder of the default settings: loaded when first asked for.
struct TDefaultMailParam {
    TDefaultMailParam() { param.LoadFromRegistry(); }
    api::TMailParam param;
};

// With no '/', npos + 1 wraps to 0 and the whole path is returned; "a/b.qyp" gives "b.qyp".
std::string FileNameOf(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

}  // namespace

api::TMailParam& DefaultMailParam() { return App::Instance().GetOrCreate<TDefaultMailParam>().param; }

void AdoptDefaultMailParam(api::TTask& task)
{
    // Only a task copy that exists and is empty is filled; a task with no copy at all is left
    // without one.
    if (task.MailParam && task.MailParam->IsEmpty()) task.MailParam->Assign(DefaultMailParam());
}

bool GetMailParamsInForce(const api::TTask* task, TMailUse use, api::TMailParam& params)
{
    // The task's copy wins whenever it exists, even if incomplete, and the default is used only
    // with no task or no copy; the check below runs on the copy in params.
    const bool own = task && task->MailParam;
    params.Assign(own ? *task->MailParam : DefaultMailParam());
    const bool send = use == TMailUse::Send;
    const TMailCheckResult check = CheckMailParam(params, send ? TMailCheck::Smtp : TMailCheck::Pop3);
    if (check.ok) return true;
    // The error text says which source failed (task or system) and which part (SMTP or POP3),
    // followed by the field the check named.
    const char* text = own ? (send ? texts::kTaskMailSmtpMissing : texts::kTaskMailPop3Missing)
                           : (send ? texts::kSystemMailSmtpMissing : texts::kSystemMailPop3Missing);
    qs::ui::ShowError(std::string(text) + "\r\n" + check.Message());
    return false;
}

void ConnectForTaskMails(TPop3& pop3, const api::TMailParam& params, lib::TProgress* progress)
{
    // Repeated calls reuse the open connection, so the server address is taken from params only on
    // the first call.
    if (pop3.Connected()) return;
    const auto log = [&](const std::string& text) {
        if (progress) progress->AddLogLine(text);
    };
    if (progress) {
        progress->SetTexts(0, texts::kLoggingInMail + params.POP3Server + "......");
        progress->CheckCancel();
    }
    // Port 110 is used when the server text has no valid port; "host:995" gives port 995.
    const THostPort server = SplitHostPort(params.POP3Server, 110);
    pop3.host = server.host;
    pop3.port = server.port;
    pop3.user = params.POP3Account;
    pop3.password = params.POP3Password;
    if (progress) pop3.SetPump(CancelPump(pop3, *progress));
    log(texts::kConnectingMail);
    try {
        pop3.Connect();
    } catch (const lib::ECancelException&) {
        throw;
    } catch (const std::exception& e) {
        // libcurl logs in while it connects: the refusal of the account tells the two failures apart.
        if (!pop3.LoginRefused()) throw Exception(texts::kMailServerSilent);
        log(texts::kAuthenticatingMail);
        // The server's own reply is preferred; the exception text is used only when the server
        // sent none.
        throw Exception(texts::kMailLoginRefused +
                        (pop3.LastReply().empty() ? std::string(e.what()) : pop3.LastReply()));
    }
    log(texts::kAuthenticatingMail);
    log(texts::kMailLoggedIn);
    if (progress) progress->SetTexts(0, texts::kCheckingMailList);
    log(texts::kMailboxHolds + std::to_string(pop3.Count()) + texts::kMails);
    if (progress) progress->CheckCancel();
}

void TSendMailPackage::Prompt(const std::string& text)
{
    if (m_progress) m_progress->SetTexts(0, text);
}

void TSendMailPackage::Log(const std::string& text)
{
    if (m_progress) m_progress->AddLogLine(text);
}

void TSendMailPackage::Configure(const api::TMailParam& params)
{
    // Port 25 is used unless the server text carries one; the password used for authentication
    // comes from VerPassword.
    const THostPort server = SplitHostPort(params.SMTPServer, 25);
    m_smtp.host = server.host;
    m_smtp.port = server.port;
    m_smtp.needAuth = params.NeedAuth;
    m_smtp.user = params.SMTPAccount;
    m_smtp.password = params.VerPassword;
}

void TSendMailPackage::Connect(const api::TMailParam& params)
{
    Prompt(texts::kConnectingServer + params.SMTPServer + ")...");
    Configure(params);
    try {
        // This only tests the login; SendTask configures the client again itself and does not need
        // a prior Connect.
        m_smtp.Connect();
    } catch (const lib::ECancelException&) {
        throw;
    } catch (const std::exception& e) {
        throw Exception(texts::kCannotLogin + std::string(e.what()));
    }
    Log(texts::kConnectedTo + m_smtp.host);
}

void TSendMailPackage::SendTask(const std::string& packageFile, const std::string& recipients,
                                const api::TMailParam& params, const std::string& senderName)
{
    Configure(params);
    Prompt(texts::kSendingTaskTo + ("\"" + recipients + "\"..."));
    const TRecipients split = SplitRecipients(recipients);
    // SplitRecipients drops blank entries, so an empty or all-comma list leaves no To address and
    // nothing is sent.
    if (split.to.empty()) throw Exception(std::string(texts::kSmtpSendFailed) + "no recipient");
    TMailMessage message;
    message.charset = "gb2312";
    message.base64Text = true;
    message.fromName = params.SMTPAccount;
    message.fromAddress = params.MyEmail;
    message.to = {split.to};
    message.bcc = split.bcc;
    message.subject = texts::kTaskMailSubject + senderName;
    message.body = texts::kTaskMailBody;
    message.attachments = {{packageFile, FileNameOf(packageFile)}};
    // The bar runs from 1 to 100, and OnProgress writes the client's percent straight into it.
    if (m_progress) m_progress->SetRange(1, 100, 1);
    m_smtp.OnProgress = [this](int percent) {
        if (m_progress) m_progress->SetPosition(percent);
    };
    // The window's cancel is seen while the message goes, however slowly the server takes it.
    if (m_progress)
        m_smtp.SetPump([this] {
            m_progress->ProcessMessages();
            if (m_progress->Cancelled()) m_smtp.Cancel();
        });
    m_smtp.Send(message);
    // The sent line is logged only when Send returns normally.
    Log(texts::kTaskSentTo + ("\"" + recipients + "\""));
}

}  // namespace qs::transport
