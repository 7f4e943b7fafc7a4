// "安全警告": a server's certificate is signed by an authority this machine does not trust. The user may
// trust it for this connection's session, for the rest of the program's run, or refuse (the default).
#pragma once

#include "transport/HttpSession.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace qs::transport::ui {

class TUnknownAuthorityDialog : public QDialog {
public:
    explicit TUnknownAuthorityDialog(const TCertificateInfo& info, QWidget* parent = nullptr);

    // Reject until one of the two trusting buttons is pressed.
    TAuthorityAnswer Answer() const noexcept { return m_answer; }

    QLabel* hintLabel;
    QPlainTextEdit* detailsMemo;
    QPushButton* onceButton;
    QPushButton* alwaysButton;
    QPushButton* rejectButton;

private:
    TAuthorityAnswer m_answer = TAuthorityAnswer::Reject;
};

TAuthorityAnswer AskAboutAuthority(const TCertificateInfo& info, QWidget* parent = nullptr);

// Runs the dialog instead of exec() when set (tests drive it so).
std::function<void(TUnknownAuthorityDialog&)>& UnknownAuthorityRunner();

}  // namespace qs::transport::ui
