// The proxy dialog: the enabling rule, what "确定" and "取消" write, the port box.
#include "lib/BlockCipher.h"
#include "lib/SysConfig.h"
#include "packages/ui/ProxyDialog.h"
#include "platform/base/App.h"

#include "tests/support/QtAppTest.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace qs::packages::ui {
namespace {

// Each test gets a temporary home directory, QUILLSTACK_HOME pointed at it, and its own App, so
// options the dialog writes stay within this test.
class ProxyDialogTest : public qs::test::QtAppTest {
protected:
    qs::test::TempDir m_home;
    // Declared after m_home because its initializer reads m_home's path. Members are built in
    // declaration order and destroyed in reverse, so the variable is restored before the directory
    // goes.
    qs::test::ScopedEnv m_env{"QUILLSTACK_HOME", m_home.Path().string()};
    App m_app;
};

TEST_F(ProxyDialogTest, EnablingRule)
{
    TfmsetProxy dialog;
    // Captures the dialog by reference, so every call reads the enabled states as they are now:
    // group box, IE box, user, password, test button, server, port, no-local.
    const auto states = [&] {
        return std::vector<bool>{dialog.GroupBox1->isEnabled(),    dialog.isIEproxychk->isEnabled(),
                                 dialog.edtproxyuser->isEnabled(), dialog.edtproxypassword->isEnabled(),
                                 dialog.testButton->isEnabled(),   dialog.edtproxyserver->isEnabled(),
                                 dialog.edtproxyport->isEnabled(), dialog.chknolocal->isEnabled()};
    };
    EXPECT_EQ(states(), std::vector<bool>(8, false));
    // A real click at x=4 and half the height, rather than setChecked, toggles the box through the
    // same path a user takes.
    QTest::mouseClick(dialog.proxychk, Qt::LeftButton, {}, QPoint(4, dialog.proxychk->height() / 2));
    EXPECT_EQ(states(), std::vector<bool>(8, true));
    QTest::mouseClick(dialog.isIEproxychk, Qt::LeftButton, {}, QPoint(4, dialog.isIEproxychk->height() / 2));
    // Using IE's proxy disables only the last three, server, port and no-local, while the
    // credentials and the test button stay enabled.
    EXPECT_EQ(states(), (std::vector<bool>{true, true, true, true, true, false, false, false}));
}

TEST_F(ProxyDialogTest, OkWritesTheKeysAndCancelWritesNothing)
{
    // A reference to the shared option store, so anything a dialog writes is visible here after
    // that dialog is gone.
    lib::TStringMap& config = lib::OptionConfig();
    config.WriteString("proxy.proxyserver", "old.example");
    {
        TfmsetProxy dialog;
        EXPECT_EQ(dialog.edtproxyserver->text(), QStringLiteral("old.example"));
        dialog.proxychk->setChecked(true);
        dialog.edtproxyserver->setText(QStringLiteral("changed"));
        // reject() must write nothing: the server keeps its old value and no isuseproxy key is
        // created.
        dialog.reject();
    }
    EXPECT_EQ(config.ReadString("proxy.proxyserver", ""), "old.example");
    EXPECT_FALSE(config.Exists("proxy.isuseproxy"));
    {
        TfmsetProxy dialog;
        dialog.proxychk->setChecked(true);
        dialog.edtproxyserver->setText(QStringLiteral("proxy.example"));
        dialog.edtproxyuser->setText(QStringLiteral("u"));
        dialog.edtproxypassword->setText(QStringLiteral("secret"));
        dialog.chknolocal->setChecked(true);
        // The port is left empty on purpose; clicking OK accepts the dialog and writes every proxy
        // key.
        QTest::mouseClick(dialog.okButton, Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(config.ReadString("proxy.isuseproxy", ""), "true");
    EXPECT_EQ(config.ReadString("proxy.issameIE", ""), "false");
    EXPECT_EQ(config.ReadString("proxy.proxyserver", ""), "proxy.example");
    EXPECT_EQ(config.ReadString("proxy.proxyport", "x"), "");  // empty stays empty; the client uses 80
    EXPECT_EQ(config.ReadString("proxy.proxyuser", ""), "u");
    EXPECT_EQ(config.ReadString("proxy.proxynolocal", ""), "true");
    const std::string stored = config.ReadString("proxy.proxypassword", "");
    // The password is not stored as typed; DesDecryptHex on the stored value gives the typed text
    // back.
    EXPECT_NE(stored, "secret");
    EXPECT_EQ(lib::DesDecryptHex(stored), "secret");
    // A new dialog decrypts the stored password back into its field.
    TfmsetProxy again;
    EXPECT_EQ(again.edtproxypassword->text(), QStringLiteral("secret"));
}

TEST_F(ProxyDialogTest, PortTakesDigitsOnly)
{
    TfmsetProxy dialog;
    dialog.proxychk->setChecked(true);
    // Called directly because setChecked alone is not relied on here; the port field must be
    // enabled before it can take keys.
    dialog.UpdateEnabling();
    dialog.show();
    dialog.edtproxyport->setFocus();
    // Only the digits 8, 0 and 8 are accepted; the letter and the punctuation are refused, giving
    // "808".
    QTest::keyClicks(dialog.edtproxyport, QStringLiteral("8a0%'.8"));
    EXPECT_EQ(dialog.edtproxyport->text(), QStringLiteral("808"));
    QTest::keyClick(dialog.edtproxyport, Qt::Key_Backspace);
    EXPECT_EQ(dialog.edtproxyport->text(), QStringLiteral("80"));
}

}  // namespace
}  // namespace qs::packages::ui
