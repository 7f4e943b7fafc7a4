/*
 * Builds the warning shown when a server's certificate comes from an authority the machine does
 * not trust. The host goes into the hint, and the subject, issuer and SHA-256 fingerprint go into
 * a read-only box above three buttons. Each button stores its answer before closing the dialog, so
 * Answer() reports the choice, while Escape or the window's close leaves the default Reject.
 * AskAboutAuthority builds the dialog, lets the runner drive it when one is set and otherwise runs
 * exec(), then returns the answer.
 */
#include "transport/ui/UnknownAuthorityDialog.h"

#include "platform/ui/qt/QtText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qs::transport::ui {

namespace {

constexpr const char* kAuthorityCaption = "安全警告";
// The two adjacent literals join into one string holding a single %1, which the constructor fills
// with info.host.
constexpr const char* kAuthorityHint =
    "服务器%"
    "1的证书由本机不信任的证书颁发机构签发。只有确认该机构可信（例如本单位自建的证书机构）时才应继续。";
constexpr const char* kAuthorityDetails = "证书主题: %1\n颁发者: %2\nSHA-256指纹: %3";
constexpr const char* kTrustOnce = "本次连接信任";
constexpr const char* kTrustAlways = "本次运行中始终信任";
constexpr const char* kRefuse = "拒绝";

}  // namespace

TUnknownAuthorityDialog::TUnknownAuthorityDialog(const TCertificateInfo& info, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(qs::ui::ToQString(kAuthorityCaption));
    auto* layout = new QVBoxLayout(this);
    hintLabel = new QLabel(qs::ui::ToQString(kAuthorityHint).arg(qs::ui::ToQString(info.host)), this);
    hintLabel->setWordWrap(true);
    layout->addWidget(hintLabel);
    detailsMemo = new QPlainTextEdit(this);
    detailsMemo->setReadOnly(true);
    // The three-argument arg() fills %1, %2 and %3 in one pass, so a subject that itself contains
    // "%2" is not substituted again.
    detailsMemo->setPlainText(qs::ui::ToQString(kAuthorityDetails)
                                  .arg(qs::ui::ToQString(info.subject), qs::ui::ToQString(info.issuer),
                                       qs::ui::ToQString(info.sha256)));
    layout->addWidget(detailsMemo);
    auto* row = new QHBoxLayout;
    row->addStretch();
    onceButton = new QPushButton(qs::ui::ToQString(kTrustOnce), this);
    alwaysButton = new QPushButton(qs::ui::ToQString(kTrustAlways), this);
    rejectButton = new QPushButton(qs::ui::ToQString(kRefuse), this);
    for (QPushButton* button : {onceButton, alwaysButton, rejectButton}) row->addWidget(button);
    layout->addLayout(row);
    // Refusing is the default: Enter and Escape both refuse.
    rejectButton->setDefault(true);
    // Focus starts on the refusing button as well, so a stray keypress cannot trust the authority.
    rejectButton->setFocus();
    connect(onceButton, &QPushButton::clicked, this, [this] {
        // The answer is stored before accept() so that Answer() already holds it when exec()
        // returns.
        m_answer = TAuthorityAnswer::AcceptOnce;
        accept();
    });
    connect(alwaysButton, &QPushButton::clicked, this, [this] {
        m_answer = TAuthorityAnswer::AcceptAlways;
        accept();
    });
    connect(rejectButton, &QPushButton::clicked, this, [this] {
        m_answer = TAuthorityAnswer::Reject;
        reject();
    });
}

std::function<void(TUnknownAuthorityDialog&)>& UnknownAuthorityRunner()
{
    // A single function-local runner serves the whole process and stays empty until something
    // assigns it.
    static std::function<void(TUnknownAuthorityDialog&)> runner;
    return runner;
}

TAuthorityAnswer AskAboutAuthority(const TCertificateInfo& info, QWidget* parent)
{
    TUnknownAuthorityDialog dialog(info, parent);
    if (UnknownAuthorityRunner())
        UnknownAuthorityRunner()(dialog);
    else
        dialog.exec();
    // The dialog is a local, so its answer is read here before it is destroyed.
    return dialog.Answer();
}

}  // namespace qs::transport::ui
