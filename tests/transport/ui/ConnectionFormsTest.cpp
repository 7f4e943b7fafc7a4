// The windows of the saved server connections: the edit dialog's four modes and its checks, the manager's
// tree, menu rules and operations, its save on closing, and the manager opened by the program's connections
// when an active one is needed (the connection test against the report server's stand-in).
#include "transport/ui/ConnectionForms.h"

#include "platform/base/App.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/transport/peers/Peers.h"
#include "transport/ConnectionRequest.h"
#include "transport/ServerConnection.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <string>
#include <vector>

namespace qs::transport::ui {
namespace {

// QUILLSTACK_HOME points at a test folder; the manager's "serverconnect.sys" is expected there.
class ConnectionFormsTest : public qs::test::QtAppTest {
protected:
    void TearDown() override
    {
        // The runner hooks are global; clearing them keeps a later test from calling a lambda that
        // captured this test's locals.
        EditConnectRunner() = nullptr;
        ConnectionMgrRunner() = nullptr;
    }
    qs::test::TempDir m_home;
    // Declared before m_app, so the home folder is set before the application is built.
    qs::test::ScopedEnv m_env{"QUILLSTACK_HOME", m_home.Path().string()};
    App m_app;
    qs::test::ScriptedUi& m_ui = qs::test::InstallScriptedUi();
};

// Each mode shows its panels; OK checks the shown boxes in order, puts the passwords back on a failure,
// and writes the connection (clearing its tested mark) on success.
TEST_F(ConnectionFormsTest, TheEditDialogsModesAndChecks)
{
    // mode picks the panels; address and account are the visibilities expected; url, user, pw and
    // repw are typed before OK.
    struct Case {
        int mode;
        bool address, account;
        const char *url, *user, *pw, *repw;
        const char* message;  // "" when it closes
    };
    // OK checks the shown boxes in order: address, then user name, then that both passwords match;
    // with the account panel hidden (mode 2) an empty user and differing passwords pass, and with
    // the address panel hidden (modes 3 and 4) an empty address passes.
    const Case cases[] = {
        {1, true, true, "", "u", "p", "p", "服务器地址不能为空!"},
        {1, true, true, "http://s/", "", "p", "p", "用户名不能为空!"},
        {1, true, true, "http://s/", "u", "p", "q", "两次输入密码不相同！请重新输入密码"},
        {1, true, true, "http://s/", "u", "p", "p", ""},
        {2, true, false, "", "", "x", "y", "服务器地址不能为空!"},
        {2, true, false, "http://t/", "", "x", "y", ""},
        {3, false, true, "", "", "p", "p", "用户名不能为空!"},
        {4, false, true, "", "v", "p", "q", "两次输入密码不相同！请重新输入密码"},
        {4, false, true, "", "v", "p2", "p2", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + c.message);
        // A fresh connection each case, marked tested, so a successful OK can be seen clearing the
        // mark.
        auto connection = MakeConnection("", "http://old/", "old", "oldpw");
        connection->SetTested(true);
        TFrmEditConnect dialog("标题", *connection, c.mode);
        EXPECT_EQ(dialog.windowTitle().toStdString(), "标题");
        EXPECT_EQ(!dialog.Panel1->isHidden(), c.address);
        EXPECT_EQ(!dialog.Panel2->isHidden(), c.account);
        // The repeat box starts with the stored password, so an unchanged password passes the
        // match check.
        EXPECT_EQ(dialog.Editrepw->text().toStdString(), "oldpw");
        EXPECT_EQ(dialog.Editpw->echoMode(), QLineEdit::Password);
        dialog.show();
        dialog.Editurl->setText(QString::fromUtf8(c.url));
        dialog.Edituser->setText(QString::fromUtf8(c.user));
        dialog.Editpw->setText(QString::fromUtf8(c.pw));
        dialog.Editrepw->setText(QString::fromUtf8(c.repw));
        // Taken before the click so exactly one message per refusal can be asserted.
        const std::size_t before = m_ui.History().size();
        QTest::mouseClick(dialog.okButton, Qt::LeftButton);
        if (std::string(c.message).empty()) {
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_EQ(connection->Url(), c.address ? c.url : "http://old/");
            EXPECT_EQ(connection->Id(), c.account ? c.user : "old");
            EXPECT_EQ(connection->Password(), c.account ? c.pw : "oldpw");
            EXPECT_FALSE(connection->Tested());
            continue;
        }
        EXPECT_TRUE(dialog.isVisible());
        ASSERT_EQ(m_ui.History().size(), before + 1);
        EXPECT_EQ(m_ui.History().back().text, c.message);
        // On any refusal, even of the address, both password boxes get the stored password back.
        EXPECT_EQ(dialog.Editpw->text().toStdString(), "oldpw");
        EXPECT_EQ(dialog.Editrepw->text().toStdString(), "oldpw");
        EXPECT_EQ(connection->Url(), "http://old/");
        // A refused OK writes nothing, so the tested mark stays set.
        EXPECT_TRUE(connection->Tested());
    }
}

// The tree of addresses and accounts, the menu's rules per node, and the operations on it; closing saves.
TEST_F(ConnectionFormsTest, TheManagersTreeMenuAndOperations)
{
    TServerConnectionMgr manager;
    manager.Add(MakeConnection("", "http://a/", "u1", "p1"));
    TServerConnection& second = manager.Add(MakeConnection("", "HTTP://A/", "u2", "p2"));
    manager.Add(MakeConnection("", "http://b/", "u3", "p3"));
    manager.SetActive(&second);
    const std::string file = m_home.Str() + "serverconnect.sys";
    TFrmConnectionMgr dialog(manager, file);
    ASSERT_EQ(dialog.TreeView1->topLevelItemCount(), 2);
    QTreeWidgetItem* a = dialog.TreeView1->topLevelItem(0);
    EXPECT_EQ(a->text(0).toStdString(), "http://a/");
    ASSERT_EQ(a->childCount(), 2);
    EXPECT_TRUE(a->isExpanded());
    // Accounts show as the user name followed by a fixed mask, never the password.
    EXPECT_EQ(a->child(1)->text(0).toStdString(), "u2@********");
    // Qt::UserRole + 1 holds the node's role: 0 for an address, 1 for an account, 2 for the active
    // account, which also gets a green background.
    EXPECT_EQ(a->data(0, Qt::UserRole + 1).toInt(), 0);
    EXPECT_EQ(a->child(0)->data(0, Qt::UserRole + 1).toInt(), 1);
    EXPECT_EQ(a->child(1)->data(0, Qt::UserRole + 1).toInt(), 2);
    EXPECT_EQ(a->child(1)->background(0).color(), QColor(0, 255, 0));

    struct MenuCase {
        QTreeWidgetItem* node;
        bool activeVisible;
        const char* activeText;
        bool test, editAccount, editConnection, newAccount, remove;
    };
    // No node: only "new connection"; an address: edit connection, new account and delete; an
    // account: test, edit account and delete, with the activate entry shown and reading 断开 when
    // the account is the active one.
    const MenuCase menus[] = {
        {nullptr, false, "激活", false, false, false, false, false},
        {a, false, "激活", false, false, true, true, true},
        {a->child(0), true, "激活", true, true, false, false, true},
        {a->child(1), true, "断开", true, true, false, false, true},
    };
    for (const MenuCase& m : menus) {
        // Cleared first so the null row really has no node selected.
        dialog.TreeView1->clearSelection();
        dialog.TreeView1->setCurrentItem(m.node);
        dialog.UpdateMenu();
        EXPECT_EQ(dialog.mactive->isVisible(), m.activeVisible);
        EXPECT_EQ(dialog.mactive->text().toStdString(), m.activeText);
        EXPECT_TRUE(dialog.mnewconnect->isEnabled());
        EXPECT_EQ(std::vector<bool>({dialog.mtest->isEnabled(), dialog.meditaccount->isEnabled(),
                                     dialog.meditconnect->isEnabled(), dialog.mnewaccount->isEnabled(),
                                     dialog.mdelete->isEnabled()}),
                  std::vector<bool>({m.test, m.editAccount, m.editConnection, m.newAccount, m.remove}));
    }

    // Activating the first account moves the mark; disconnecting it leaves none.
    dialog.TreeView1->setCurrentItem(a->child(0));
    // Toggling an inactive account activates it, and the former active one drops from role 2 to 1.
    dialog.ToggleActive();
    EXPECT_EQ(manager.Active(), manager.Get(0));
    EXPECT_EQ(a->child(1)->data(0, Qt::UserRole + 1).toInt(), 1);
    EXPECT_TRUE(ConnectionActivated());
    // Toggling the active account disconnects it, leaving none active.
    dialog.ToggleActive();
    EXPECT_FALSE(manager.HasActive());

    // A new connection adds its address and account.
    EditConnectRunner() = [&](TFrmEditConnect& edit) {
        // A new connection shows both panels; the empty password boxes match, so OK is accepted.
        EXPECT_FALSE(edit.Panel1->isHidden());
        EXPECT_FALSE(edit.Panel2->isHidden());
        edit.Editurl->setText(QStringLiteral("http://c/"));
        edit.Edituser->setText(QStringLiteral("u4"));
        QTest::mouseClick(edit.okButton, Qt::LeftButton);
    };
    // NewConnection calls the hook with the dialog instead of showing it modally.
    dialog.NewConnection();
    ASSERT_EQ(manager.Count(), 4);
    EXPECT_EQ(manager.Get(3)->Url(), "http://c/");
    EXPECT_EQ(dialog.TreeView1->topLevelItemCount(), 3);
    EXPECT_EQ(dialog.TreeView1->currentItem()->text(0).toStdString(), "u4@********");

    // Renaming an address to one that exists is refused; another name moves its accounts.
    EditConnectRunner() = [&](TFrmEditConnect& edit) {
        edit.Editurl->setText(QStringLiteral("http://B/"));
        QTest::mouseClick(edit.okButton, Qt::LeftButton);
    };
    dialog.TreeView1->setCurrentItem(a);
    dialog.EditConnectionNode();
    EXPECT_EQ(m_ui.Messages().back(), "连接:http://B/已经存在！");
    EXPECT_EQ(manager.Get(0)->Url(), "http://a/");
    EditConnectRunner() = [&](TFrmEditConnect& edit) {
        edit.Editurl->setText(QStringLiteral("http://a2/"));
        QTest::mouseClick(edit.okButton, Qt::LeftButton);
    };
    // A different address renames the node and every account under it (managers 0 and 1).
    dialog.EditConnectionNode();
    EXPECT_EQ(a->text(0).toStdString(), "http://a2/");
    EXPECT_EQ(manager.Get(0)->Url(), "http://a2/");
    EXPECT_EQ(manager.Get(1)->Url(), "http://a2/");

    // Deleting an address asks, then removes its accounts, the active one included.
    dialog.TreeView1->setCurrentItem(a->child(1));
    // The second account is made active first, so deleting the address must also leave none
    // active.
    dialog.ToggleActive();
    dialog.TreeView1->setCurrentItem(a);
    // The answer is queued before the question is asked.
    m_ui.AnswerMessage(qs::ui::Answer::Yes);
    dialog.DeleteNode();
    EXPECT_EQ(m_ui.History().back().text, "你确认删除该连接:http://a2/,以及该连接下的所有帐户吗?");
    EXPECT_EQ(manager.Count(), 2);
    EXPECT_FALSE(manager.HasActive());
    EXPECT_EQ(dialog.TreeView1->topLevelItemCount(), 2);
    m_ui.AnswerMessage(qs::ui::Answer::No);
    dialog.TreeView1->setCurrentItem(dialog.TreeView1->topLevelItem(0)->child(0));
    // Answered No, the account stays.
    dialog.DeleteNode();
    EXPECT_EQ(m_ui.History().back().text, "你确认删除该帐户:u3@********吗?");
    EXPECT_EQ(manager.Count(), 2);

    // A double click on an account activates it and closes, which saves the list.
    QTreeWidgetItem* b = dialog.TreeView1->topLevelItem(0);
    ASSERT_EQ(b->text(0).toStdString(), "http://b/");
    dialog.show();
    // Activating an account also closes the dialog, and closing writes the list to the file given
    // to the dialog.
    dialog.Activate(b->child(0));
    EXPECT_FALSE(dialog.isVisible());
    // A separate manager reads the file back, showing the active index and the password survive
    // the round trip.
    TServerConnectionMgr saved;
    saved.LoadFromFile(file);
    ASSERT_EQ(saved.Count(), 2);
    EXPECT_EQ(saved.IndexOf(saved.Active()), 0);
    EXPECT_EQ(saved.Get(0)->Url(), "http://b/");
    EXPECT_EQ(saved.Get(0)->Password(), "p3");
    EXPECT_EQ(saved.Get(1)->Id(), "u4");
}

// With no active connection the program's connections open the manager (scripted here): the account the
// user activates is tested against the stand-in and the code-group request binds to it.
TEST_F(ConnectionFormsTest, AnActiveConnectionIsAskedForThroughTheManager)
{
    test::TReportServer server;
    InstallConnectionWindows();
    TServerConnectionMgr& manager = GetServerConnectionMgr();
    manager.Add(MakeConnection("", server.Url(), "user", "pw"));
    manager.Add(
        MakeConnection("", "http://127.0.0.1:" + std::to_string(test::FreePort()) + "/", "nobody", "x"));
    int shown = 0;
    // Tests the unreachable account first (failure message) and the reachable one second
    // (success), then activates the reachable one, which closes the manager.
    ConnectionMgrRunner() = [&](TFrmConnectionMgr& dialog) {
        ++shown;
        QTreeWidgetItem* reachable = dialog.TreeView1->topLevelItem(0)->child(0);
        QTreeWidgetItem* closed = dialog.TreeView1->topLevelItem(1)->child(0);
        dialog.TreeView1->setCurrentItem(closed);
        dialog.TestSelected();
        // rfind(prefix, 0) == 0 checks that the message starts with the failure text.
        EXPECT_EQ(m_ui.Messages().back().rfind("连接失败！详细信息:\r\n", 0), 0u) << m_ui.Messages().back();
        dialog.TreeView1->setCurrentItem(reachable);
        dialog.TestSelected();
        EXPECT_EQ(m_ui.Messages().back(), "连接成功！");
        dialog.show();
        dialog.Activate(reachable);
    };
    // Starts true so the call below is seen setting it to false.
    bool activated = true;
    // Only reports the state: the manager is not opened here, as shown is 1 only after the request
    // below.
    EXPECT_FALSE(ActiveConnectionState(activated));
    EXPECT_FALSE(activated);
    // With no active connection, asking for the request opens the manager once and binds the
    // request to the account activated there.
    TConnctionRequst& request = GetConnectionRequest(true);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(request.Bound(), manager.Get(0));
    EXPECT_TRUE(ActiveConnectionState(activated));
    EXPECT_TRUE(activated);
    // Once a connection is active the manager is not shown again: shown stays 1.
    EXPECT_TRUE(manager.EnsureActive());
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(manager.Get(0)->Tested());
    EXPECT_GE(server.RequestsTo("test.jsp").size(), 2u);
    EXPECT_TRUE(std::filesystem::exists(m_home.Path() / "serverconnect.sys"));
    // The global manager outlives this test, so its hook into the test's windows is removed.
    manager.ShowManager = nullptr;
}

}  // namespace
}  // namespace qs::transport::ui
