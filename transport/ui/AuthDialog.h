// "身份验证": asked when a server (401) or a proxy (407) keeps refusing a request after the answers the
// client gives on its own; the typed user and password answer the next challenges of that session.
#pragma once

#include <QDialog>

#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qs::transport {
class THttpSession;
}

namespace qs::transport::ui {

class TAuthDialog : public QDialog {
public:
    // proxyUser: the proxy's user already set (offered for 407).
    TAuthDialog(int status, const std::string& scheme, const std::string& proxyHost,
                const std::string& proxyUser, QWidget* parent = nullptr);

    std::string User() const;
    std::string Password() const;

    QLabel* hintLabel;
    QLineEdit* edtUser;
    QLineEdit* edtPassword;
    QPushButton* okButton;
    QPushButton* cancelButton;
};

// Shows the dialog for a challenge of the session; OK puts the user and password into the session (the
// proxy's for 407, the server's for 401) and gives true: the request is sent again. Nothing is stored.
bool AskCredentials(THttpSession& session, int status, const std::string& scheme, QWidget* parent = nullptr);

// Runs the dialog instead of exec() when set (tests drive it so).
std::function<void(TAuthDialog&)>& AuthDialogRunner();

// Every session made from now on asks through these windows (the authentication dialog and the question
// about an unknown certificate authority), over the program's active window.
void InstallSessionWindows();

}  // namespace qs::transport::ui
