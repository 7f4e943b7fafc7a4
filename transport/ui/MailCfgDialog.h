// "e-mail参数配置": edits one copy of the mail settings (the program's default or a task's), checks the
// entries in their fixed order, and tests the POP3 and SMTP parts against the servers named.
#pragma once

#include "transport/MailRules.h"

#include <QDialog>

#include <functional>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qs::api {
class TMailParam;
}

namespace qs::transport::ui {

class TFormMailCfg : public QDialog {
public:
    // The edits start with param's settings; OK copies them back only when they changed and pass.
    explicit TFormMailCfg(api::TMailParam& param, QWidget* parent = nullptr);

    // Runs the checks of mode; a failure is shown ("关闭") and gives false.
    bool Validate(TMailCheck mode);
    void OkClicked();
    void TestPop3();
    void TestSmtp();
    bool Changed() const noexcept { return m_changed; }
    // The settings as the edits hold them.
    api::TMailParam Edited() const;

    QLineEdit* Edit1;  // POP3 server
    QLineEdit* Edit2;  // POP3 account
    QLineEdit* Edit3;  // POP3 password
    QLineEdit* Edit4;  // SMTP server
    QLineEdit* Edit5;  // SMTP account
    QLineEdit* Edit6;  // own address
    QCheckBox* CheckBox1;
    QLabel* Label7;
    QLineEdit* Edit7;  // verification password
    QLineEdit* Edit8;  // upper mailbox 1
    QLineEdit* Edit9;  // upper mailbox 2
    QPushButton* pop3TestButton;
    QPushButton* smtpTestButton;
    QPushButton* okButton;
    QPushButton* cancelButton;
    // Further trusted authorities for the tests' TLS (empty: the system's).
    std::string caFile;

private:
    void AuthClicked();
    void ApplyAuthEnabling();

    api::TMailParam& m_param;
    bool m_changed = false;
};

// Shows the dialog on param; true when it closed with OK (param then holds what was entered). The
// caller saves param where it belongs.
bool ShowMailCfg(api::TMailParam& param, QWidget* parent = nullptr);
// Runs the dialog instead of exec() when set (tests drive it so).
std::function<void(TFormMailCfg&)>& MailCfgRunner();

}  // namespace qs::transport::ui
