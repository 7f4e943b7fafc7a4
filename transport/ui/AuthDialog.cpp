/*
 * Builds the credentials dialog for an HTTP 401 or 407 challenge and hooks it, together with the
 * unknown-authority question, into each THttpSession that is set up from now on. Only 407 counts
 * as a proxy challenge: the hint then names the proxy host, and the user field starts with the
 * proxy's user. AskCredentials runs the dialog modally or through the installed runner, then
 * writes the answer into the session's proxy or server fields.
 */
#include "transport/ui/AuthDialog.h"

#include "lib/ui/WindowHelpers.h"
#include "platform/ui/qt/QtText.h"
#include "transport/HttpSession.h"
#include "transport/ui/UnknownAuthorityDialog.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qs::transport::ui {

namespace {

constexpr const char* kAuthCaption = "身份验证";
constexpr const char* kServerAsks = "服务器要求验证身份，请输入用户名和密码（验证类型：%1）。";
constexpr const char* kProxyAsks = "代理服务器%1要求验证身份，请输入用户名和密码（验证类型：%2）。";
constexpr const char* kUserLabel = "用户名:";
constexpr const char* kPasswordLabel = "密码:";

}  // namespace

TAuthDialog::TAuthDialog(int status, const std::string& scheme, const std::string& proxyHost,
                         const std::string& proxyUser, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(qs::ui::ToQString(kAuthCaption));
    // An empty scheme shows as "?" in the hint.
    const QString kind = scheme.empty() ? QStringLiteral("?") : qs::ui::ToQString(scheme);
    const QString hint = status == 407 ? qs::ui::ToQString(kProxyAsks).arg(qs::ui::ToQString(proxyHost), kind)
                                       : qs::ui::ToQString(kServerAsks).arg(kind);
    auto* layout = new QVBoxLayout(this);
    hintLabel = new QLabel(hint, this);
    hintLabel->setWordWrap(true);
    layout->addWidget(hintLabel);
    auto* grid = new QGridLayout;
    edtUser = new QLineEdit(this);
    edtUser->setObjectName(QStringLiteral("edtUser"));
    if (status == 407) edtUser->setText(qs::ui::ToQString(proxyUser));
    edtPassword = new QLineEdit(this);
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    edtPassword->setEchoMode(QLineEdit::Password);
    grid->addWidget(new QLabel(qs::ui::ToQString(kUserLabel), this), 0, 0);
    grid->addWidget(edtUser, 0, 1);
    grid->addWidget(new QLabel(qs::ui::ToQString(kPasswordLabel), this), 1, 0);
    grid->addWidget(edtPassword, 1, 1);
    layout->addLayout(grid);
    okButton = lib::AddOkCancelRow(*this, *layout, [this] { accept(); });
    // Finds the cancel button only by the object name "CancelButton"; if no child has that name,
    // cancelButton is null.
    cancelButton = findChild<QPushButton*>(QStringLiteral("CancelButton"));
    (edtUser->text().isEmpty() ? edtUser : edtPassword)->setFocus();
}

std::string TAuthDialog::User() const { return qs::ui::ToUtf8(edtUser->text()); }
std::string TAuthDialog::Password() const { return qs::ui::ToUtf8(edtPassword->text()); }

std::function<void(TAuthDialog&)>& AuthDialogRunner()
{
    static std::function<void(TAuthDialog&)> runner;
    return runner;
}

bool AskCredentials(THttpSession& session, int status, const std::string& scheme, QWidget* parent)
{
    TAuthDialog dialog(status, scheme, session.ProxyHost(), session.ProxyUser(), parent);
    if (AuthDialogRunner())
        AuthDialogRunner()(dialog);
    else
        dialog.exec();
    // Cancel or closing the window leaves the session untouched.
    if (dialog.result() != QDialog::Accepted) return false;
    if (status == 407) {
        session.SetProxyUser(dialog.User());
        session.SetProxyPassword(dialog.Password());
    } else {
        session.SetServerUser(dialog.User());
        session.SetServerPassword(dialog.Password());
    }
    return true;
}

void InstallSessionWindows()
{
    THttpSession::SetSessionSetup([](THttpSession& session) {
        // The lambda holds the session by reference, and it is stored in that same session, so it
        // never outlives its target. The parent is whichever window is active when the challenge
        // arrives, which may be none.
        session.OnAuthDialog = [&session](int status, const std::string& scheme) {
            return AskCredentials(session, status, scheme, QApplication::activeWindow());
        };
        session.OnUnknownAuthority = [](const TCertificateInfo& info) {
            return AskAboutAuthority(info, QApplication::activeWindow());
        };
    });
}

}  // namespace qs::transport::ui
