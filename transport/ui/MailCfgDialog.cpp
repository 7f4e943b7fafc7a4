/*
 * Builds the mail settings dialog from a POP3 group, an SMTP group with its authentication switch
 * and two upper-mailbox edits, fills it from the referenced TMailParam, and records any later edit
 * in m_changed. OK checks every part and copies Edited() into the parameter only when something
 * changed. Each test button checks only its own part, connects with the current entries and
 * reports the outcome in a message box. ShowMailCfg wraps the dialog and lets MailCfgRunner take
 * the place of exec().
 */
#include "transport/ui/MailCfgDialog.h"

#include "lib/ui/WindowHelpers.h"
#include "platform/ui/UserInteraction.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/qt/QtText.h"
#include "share/api/task/MailParam.h"
#include "transport/Pop3.h"
#include "transport/Smtp.h"
#include "transport/Texts.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

#include <tuple>
#include <utility>

namespace qs::transport::ui {

namespace {

constexpr const char* kMailCfgCaption = "e-mail参数配置";

QString MailText(const char* text) { return qs::ui::ToQString(text); }

}  // namespace

TFormMailCfg::TFormMailCfg(api::TMailParam& param, QWidget* parent) : QDialog(parent), m_param(param)
{
    setWindowTitle(MailText(kMailCfgCaption));
    auto* layout = new QVBoxLayout(this);
    // Puts a caption and an edit into columns 0 and 1 of the given grid row and makes the caption
    // the edit's buddy; masked edits echo as passwords. Both widgets are returned so the
    // authentication password's label can be greyed out together with its edit.
    const auto addEdit = [this](QGridLayout& grid, int row, const char* label, bool masked) {
        auto* caption = new QLabel(MailText(label), this);
        auto* edit = new QLineEdit(this);
        if (masked) edit->setEchoMode(QLineEdit::Password);
        caption->setBuddy(edit);
        grid.addWidget(caption, row, 0);
        grid.addWidget(edit, row, 1);
        return std::pair<QLabel*, QLineEdit*>(caption, edit);
    };

    auto* pop3 = new QGroupBox(QStringLiteral("POP3"), this);
    auto* pop3Grid = new QGridLayout(pop3);
    Edit1 = addEdit(*pop3Grid, 0, "POP3服务器：", false).second;
    Edit2 = addEdit(*pop3Grid, 1, "e-mail帐号：", false).second;
    Edit3 = addEdit(*pop3Grid, 2, "帐号密码：", true).second;
    // The test button sits in column 2 of the password row.
    pop3TestButton = new QPushButton(MailText("测试"), pop3);
    pop3Grid->addWidget(pop3TestButton, 2, 2);
    layout->addWidget(pop3);

    auto* smtp = new QGroupBox(QStringLiteral("SMTP"), this);
    auto* smtpGrid = new QGridLayout(smtp);
    Edit4 = addEdit(*smtpGrid, 0, "SMTP服务器：", false).second;
    Edit5 = addEdit(*smtpGrid, 1, "发送帐号：", false).second;
    Edit6 = addEdit(*smtpGrid, 2, "我的e-mail：", false).second;
    CheckBox1 = new QCheckBox(MailText("发送邮件需要验证"), smtp);
    smtpGrid->addWidget(CheckBox1, 3, 1);
    // Label7 is kept, unlike the other captions, because ApplyAuthEnabling enables and disables it
    // along with Edit7.
    std::tie(Label7, Edit7) = addEdit(*smtpGrid, 4, "验证密码：", true);
    smtpTestButton = new QPushButton(MailText("测试"), smtp);
    smtpGrid->addWidget(smtpTestButton, 4, 2);
    layout->addWidget(smtp);

    auto* upper = new QGridLayout;
    Edit8 = addEdit(*upper, 0, "上级e-mail信箱1：", false).second;
    Edit9 = addEdit(*upper, 1, "上级e-mail信箱2：", false).second;
    layout->addLayout(upper);
    okButton = lib::AddOkCancelRow(*this, *layout, [this] { OkClicked(); });
    // findChild gives null when no child carries the object name "CancelButton".
    cancelButton = findChild<QPushButton*>(QStringLiteral("CancelButton"));

    // Pairs each edit with the setting it shows; the same table fills the edits and wires the
    // change tracking, so a new edit belongs here as well as in Edited().
    const std::pair<QLineEdit*, const std::string*> fields[] = {
        {Edit1, &param.POP3Server},  {Edit2, &param.POP3Account}, {Edit3, &param.POP3Password},
        {Edit4, &param.SMTPServer},  {Edit5, &param.SMTPAccount}, {Edit6, &param.MyEmail},
        {Edit7, &param.VerPassword}, {Edit8, &param.UpEmail1},    {Edit9, &param.UpEmail2}};
    for (const auto& [edit, value] : fields) edit->setText(qs::ui::ToQString(*value));
    CheckBox1->setChecked(param.NeedAuth);
    // Runs after setChecked so the password edit starts enabled or greyed to match the stored
    // NeedAuth.
    ApplyAuthEnabling();
    // Filled: from now on every change of an edit marks the settings changed.
    m_changed = false;
    // Connecting only after the setText calls matters: setText emits textChanged, so earlier
    // connections would mark every opened dialog as changed.
    for (const auto& field : fields)
        connect(field.first, &QLineEdit::textChanged, this, [this] { m_changed = true; });
    // clicked is emitted only by user action, not by the setChecked above; the checkbox is not in
    // the fields table, so AuthClicked flags the change itself.
    connect(CheckBox1, &QCheckBox::clicked, this, [this] { AuthClicked(); });
    connect(pop3TestButton, &QPushButton::clicked, this, [this] { TestPop3(); });
    connect(smtpTestButton, &QPushButton::clicked, this, [this] { TestSmtp(); });
}

// The password edit and its label follow the checkbox; a disabled edit also gets a grey base
// colour (192,192,192), an enabled one the dialog's own base colour.
void TFormMailCfg::ApplyAuthEnabling()
{
    const bool on = CheckBox1->isChecked();
    Edit7->setEnabled(on);
    Label7->setEnabled(on);
    QPalette colours = Edit7->palette();
    colours.setColor(QPalette::Base, on ? palette().color(QPalette::Base) : QColor(192, 192, 192));
    Edit7->setPalette(colours);
}

void TFormMailCfg::AuthClicked()
{
    m_changed = true;
    ApplyAuthEnabling();
}

// Starts from a default-constructed TMailParam, so any member without an edit keeps its default in
// the result that OkClicked passes to Assign.
api::TMailParam TFormMailCfg::Edited() const
{
    api::TMailParam p;
    const auto text = [](const QLineEdit* edit) { return qs::ui::ToUtf8(edit->text()); };
    p.POP3Server = text(Edit1);
    p.POP3Account = text(Edit2);
    p.POP3Password = text(Edit3);
    p.SMTPServer = text(Edit4);
    p.SMTPAccount = text(Edit5);
    p.MyEmail = text(Edit6);
    p.NeedAuth = CheckBox1->isChecked();
    p.VerPassword = text(Edit7);
    p.UpEmail1 = text(Edit8);
    p.UpEmail2 = text(Edit9);
    return p;
}

bool TFormMailCfg::Validate(TMailCheck mode)
{
    // Checks what the edits hold, not m_param; a missing entry is shown as a warning, any other
    // failure as an error.
    const TMailCheckResult result = CheckMailParam(Edited(), mode);
    if (result.ok) return true;
    qs::ui::ShowMessage(texts::kMailCheckCaption, result.Message(),
                        result.missing ? qs::ui::Icon::Warning : qs::ui::Icon::Error);
    return false;
}

void TFormMailCfg::OkClicked()
{
    // An unchanged dialog closes as accepted without any check, so stored settings that would fail
    // still close with OK.
    if (m_changed) {
        if (!Validate(TMailCheck::All)) return;
        m_param.Assign(Edited());
    }
    accept();
}

void TFormMailCfg::TestPop3()
{
    if (!Validate(TMailCheck::Pop3)) return;
    // The wait cursor lasts until the function returns, covering the connection attempt.
    qs::ui::TWaitCursor wait;
    TPop3 pop3;
    // A server entry without a port gets 110, the standard POP3 port.
    const THostPort server = SplitHostPort(qs::ui::ToUtf8(Edit1->text()), 110);
    pop3.host = server.host;
    pop3.port = server.port;
    pop3.user = qs::ui::ToUtf8(Edit2->text());
    pop3.password = qs::ui::ToUtf8(Edit3->text());
    pop3.SetCaFile(caFile);
    try {
        pop3.Connect();
    } catch (const std::exception& e) {
        // The message starts with a login failure when the server refused the login, else with a
        // connection failure, and ends with the exception's text.
        qs::ui::ShowMessage(texts::kPop3TestCaption,
                            (pop3.LoginRefused() ? texts::kPop3LoginFailed : texts::kPop3ConnectFailed) +
                                std::string(e.what()),
                            qs::ui::Icon::Error);
        return;
    }
    pop3.Disconnect();
    qs::ui::ShowMessage(texts::kPop3TestCaption, texts::kPop3TestPassed);
}

void TFormMailCfg::TestSmtp()
{
    if (!Validate(TMailCheck::Smtp)) return;
    qs::ui::TWaitCursor wait;
    TSMTP smtp;
    // Same pattern as the POP3 test, defaulting to 25, the standard SMTP port; the login uses the
    // sending account and the verification password, not the POP3 ones.
    const THostPort server = SplitHostPort(qs::ui::ToUtf8(Edit4->text()), 25);
    smtp.host = server.host;
    smtp.port = server.port;
    smtp.SetTimeout(60);
    smtp.needAuth = CheckBox1->isChecked();
    smtp.user = qs::ui::ToUtf8(Edit5->text());
    smtp.password = qs::ui::ToUtf8(Edit7->text());
    smtp.SetCaFile(caFile);
    try {
        smtp.Connect();
    } catch (const std::exception& e) {
        qs::ui::ShowMessage(texts::kSmtpTestCaption, texts::kSmtpConnectFailed + std::string(e.what()),
                            qs::ui::Icon::Error);
        return;
    }
    // A connection alone does not pass: a test mail from the own address to that same address must
    // also be accepted.
    TMailMessage message;
    message.charset = "gb2312";
    message.fromName = qs::ui::ToUtf8(Edit5->text());
    message.fromAddress = qs::ui::ToUtf8(Edit6->text());
    message.to = {message.fromAddress};
    message.subject = texts::kTestSubject;
    message.body = texts::kTestBody;
    try {
        smtp.Send(message);
    } catch (const std::exception& e) {
        // The send's failure already begins "SMTP发送不成功！\r\n".
        qs::ui::ShowMessage(texts::kSmtpTestCaption, e.what(), qs::ui::Icon::Error);
        return;
    }
    qs::ui::ShowMessage(texts::kSmtpTestCaption, texts::kSmtpTestPassed);
}

std::function<void(TFormMailCfg&)>& MailCfgRunner()
{
    // Empty unless a test sets it, in which case ShowMailCfg calls it instead of exec().
    static std::function<void(TFormMailCfg&)> runner;
    return runner;
}

bool ShowMailCfg(api::TMailParam& param, QWidget* parent)
{
    // The notice comes before the dialog, which then shows whatever password param holds.
    if (!param.UnreadablePassword.empty()) qs::ui::ShowInfo(texts::kUnreadableMailPassword);
    TFormMailCfg dialog(param, parent);
    if (MailCfgRunner())
        MailCfgRunner()(dialog);
    else
        dialog.exec();
    // Only OkClicked's accept() yields Accepted, whether the dialog ran by exec() or by the
    // runner.
    return dialog.result() == QDialog::Accepted;
}

}  // namespace qs::transport::ui
