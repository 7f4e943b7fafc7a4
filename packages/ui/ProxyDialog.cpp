/*
 * Builds the proxy settings dialog and fills its controls from the options store through
 * TProxySettings::Load. Its settings are written back through TProxySettings::Save only from the
 * OK callback given to AddOkCancelRow. UpdateEnabling runs once after loading, then again on every
 * click of either check box, and takes its two enable flags from transport::ProxyEnabling.
 * ShowProxySettings makes the dialog on the stack and either passes it to the runner held by
 * ProxyDialogRunner or runs it modally with exec().
 */
#include "packages/ui/ProxyDialog.h"

#include "lib/SysConfig.h"
#include "lib/ui/WindowHelpers.h"
#include "platform/ui/qt/QtText.h"
#include "transport/ProxySettings.h"
#include "transport/Texts.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace qs::packages::ui {

namespace {

}  // namespace

TfmsetProxy::TfmsetProxy(QWidget* parent) : QDialog(parent)
{
    namespace texts = transport::texts;
    // The three hint lines come from the transport texts, so the wording is shared with the
    // transport code.
    setWindowTitle(Q(texts::kProxyCaption));
    auto* layout = new QVBoxLayout(this);
    for (const char* line : {texts::kProxyHint1, texts::kProxyHint2, texts::kProxyHint3})
        layout->addWidget(new QLabel(Q(line), this));
    proxychk = new QCheckBox(Q("使用代理"), this);
    layout->addWidget(proxychk);
    GroupBox1 = new QGroupBox(this);
    layout->addWidget(GroupBox1);
    auto* grid = new QGridLayout(GroupBox1);
    isIEproxychk = new QCheckBox(Q("使用IE代理设置"), GroupBox1);
    hintLabel = new QLabel(Q(texts::kProxyGroupHint), GroupBox1);
    serverLabel = new QLabel(Q("地址："), GroupBox1);
    edtproxyserver = new QLineEdit(GroupBox1);
    portLabel = new QLabel(Q("端口："), GroupBox1);
    edtproxyport = new QLineEdit(GroupBox1);
    // Digits only: a port that is no number could not be used.
    edtproxyport->setValidator(
        new QRegularExpressionValidator(QRegularExpression(Q("[0-9]{0,5}")), edtproxyport));
    userLabel = new QLabel(Q("用户："), GroupBox1);
    edtproxyuser = new QLineEdit(GroupBox1);
    passwordLabel = new QLabel(Q("密码："), GroupBox1);
    edtproxypassword = new QLineEdit(GroupBox1);
    edtproxypassword->setEchoMode(QLineEdit::Password);
    chknolocal = new QCheckBox(Q("本地地址不使用代理"), GroupBox1);
    testButton = new QPushButton(Q("测试连接"), GroupBox1);
    // Row 0 and row 1 span all four columns. Server and port share row 2, user and password share
    // row 3, and the no-local box shares row 4 with the test button.
    grid->addWidget(isIEproxychk, 0, 0, 1, 4);
    grid->addWidget(hintLabel, 1, 0, 1, 4);
    grid->addWidget(serverLabel, 2, 0);
    grid->addWidget(edtproxyserver, 2, 1);
    grid->addWidget(portLabel, 2, 2);
    grid->addWidget(edtproxyport, 2, 3);
    grid->addWidget(userLabel, 3, 0);
    grid->addWidget(edtproxyuser, 3, 1);
    grid->addWidget(passwordLabel, 3, 2);
    grid->addWidget(edtproxypassword, 3, 3);
    grid->addWidget(chknolocal, 4, 0, 1, 3);
    grid->addWidget(testButton, 4, 3);
    // Saving comes before accept(), so the options store has already been written by the time
    // exec() returns. The widget that AddOkCancelRow returns is kept as okButton.
    okButton = lib::AddOkCancelRow(*this, *layout, [this] {
        SaveSettings();
        accept();
    });

    // The settings load after every control exists, because each field is copied straight into a
    // control here.
    const transport::TProxySettings settings = transport::TProxySettings::Load(lib::OptionConfig());
    proxychk->setChecked(settings.useProxy);
    isIEproxychk->setChecked(settings.sameIe);
    edtproxyserver->setText(Q(settings.server));
    edtproxyport->setText(Q(settings.port));
    edtproxyuser->setText(Q(settings.user));
    edtproxypassword->setText(Q(settings.password));
    chknolocal->setChecked(settings.noLocal);
    // These connect to clicked rather than toggled, so the setChecked calls above fire nothing.
    // That is why UpdateEnabling is called by hand at the end.
    connect(proxychk, &QCheckBox::clicked, this, [this] { UpdateEnabling(); });
    connect(isIEproxychk, &QCheckBox::clicked, this, [this] { UpdateEnabling(); });
    UpdateEnabling();
}

TfmsetProxy::~TfmsetProxy() = default;

void TfmsetProxy::UpdateEnabling()
{
    // Widgets inside GroupBox1 are disabled whenever the box itself is. So when e.group is false,
    // the address fields stay unusable even if e.address is true.
    const transport::TProxyEnabling e =
        transport::ProxyEnabling(proxychk->isChecked(), isIEproxychk->isChecked());
    for (QWidget* w :
         std::initializer_list<QWidget*>{GroupBox1, isIEproxychk, hintLabel, userLabel, edtproxyuser,
                                         passwordLabel, edtproxypassword, testButton})
        w->setEnabled(e.group);
    for (QWidget* w :
         std::initializer_list<QWidget*>{serverLabel, edtproxyserver, portLabel, edtproxyport, chknolocal})
        w->setEnabled(e.address);
}

void TfmsetProxy::SaveSettings()
{
    // Every field is taken from the controls, so the saved record holds exactly what the dialog
    // shows. The port may be empty, because its validator accepts zero digits.
    transport::TProxySettings settings;
    settings.useProxy = proxychk->isChecked();
    settings.sameIe = isIEproxychk->isChecked();
    settings.server = edtproxyserver->text().toStdString();
    settings.port = edtproxyport->text().toStdString();
    settings.user = edtproxyuser->text().toStdString();
    settings.password = edtproxypassword->text().toStdString();
    settings.noLocal = chknolocal->isChecked();
    settings.Save(lib::OptionConfig());
}

std::function<void(TfmsetProxy&)>& ProxyDialogRunner()
{
    // There is one function-local static shared by every dialog. It is empty by default, which
    // makes ShowProxySettings fall back to exec().
    static std::function<void(TfmsetProxy&)> runner;
    return runner;
}

void ShowProxySettings(QWidget* parent)
{
    // The dialog lives on the stack, so it is destroyed on return whichever branch ran.
    TfmsetProxy dialog(parent);
    if (ProxyDialogRunner())
        ProxyDialogRunner()(dialog);
    else
        dialog.exec();
}

}  // namespace qs::packages::ui
