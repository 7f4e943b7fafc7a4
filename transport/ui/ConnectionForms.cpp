/*
 * Manages the saved server connections. TFrmEditConnect edits one connection in place: its URL,
 * its account, or both, depending on the mode. TFrmConnectionMgr shows address nodes holding
 * account nodes, and each account node carries a raw pointer to a TServerConnection owned by the
 * manager. Menu actions create, edit, delete, test and activate connections; closing the manager
 * in any way saves it to its file. InstallConnectionWindows hooks the manager window and a shared
 * wait window, which may nest, into the transport layer.
 */
#include "transport/ui/ConnectionForms.h"

#include "lib/ui/WindowHelpers.h"
#include "platform/encoding/Gbk.h"
#include "platform/ui/UserInteraction.h"
#include "platform/ui/qt/QtText.h"
#include "transport/ServerConnection.h"
#include "winkit/ui/ProgressWindows.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>
#include <utility>
#include <vector>

namespace qs::transport::ui {

namespace {

constexpr const char* kMgrCaption = "连接管理";
constexpr const char* kUrlEmpty = "服务器地址不能为空!";
constexpr const char* kUserEmpty = "用户名不能为空!";
constexpr const char* kPasswordsDiffer = "两次输入密码不相同！请重新输入密码";
constexpr const char* kConnectionExists = "连接:%s已经存在！";
constexpr const char* kDeleteAccount = "你确认删除该帐户:%s吗?";
constexpr const char* kDeleteConnection = "你确认删除该连接:%s,以及该连接下的所有帐户吗?";
constexpr const char* kTestPassed = "连接成功！";
constexpr const char* kTestFailed = "连接失败！详细信息:\r\n";
constexpr const char* kWaitCaption = "请稍等...";
constexpr const char* kUnreadablePassword = "保存的密码无法解密，请重新输入。";
// Only account nodes hold a pointer under this role. A node without one is an address, and that is
// how every action tells the two kinds apart.
constexpr int kConnectionRole = Qt::UserRole + 20;

QString ConnText(const char* text) { return qs::ui::ToQString(text); }

// Replaces only the first "%s": Formatted(kConnectionExists, "h") gives "连接:h已经存在！".
std::string Formatted(const char* pattern, const std::string& value)
{
    std::string text = pattern;
    text.replace(text.find("%s"), 2, value);
    return text;
}

// Image 0 marks an address, 1 an inactive account and 2 the active account.
QIcon NodePicture(int image)
{
    QStyle* style = QApplication::style();
    return style->standardIcon(image == 0   ? QStyle::SP_DriveNetIcon
                               : image == 1 ? QStyle::SP_FileIcon
                                            : QStyle::SP_DialogApplyButton);
}

void SetImage(QTreeWidgetItem& item, int image)
{
    item.setData(0, lib::kImageIndexRole, image);
    item.setData(0, lib::kSelectedIndexRole, image);
    item.setIcon(0, NodePicture(image));
}

}  // namespace

TFrmEditConnect::TFrmEditConnect(const std::string& caption, TServerConnection& connection, int mode,
                                 QWidget* parent)
    : QDialog(parent), m_connection(connection)
{
    setWindowTitle(qs::ui::ToQString(caption.empty() ? std::string("新建连接") : caption));
    auto* layout = new QVBoxLayout(this);
    Panel1 = new QWidget(this);
    auto* grid1 = new QGridLayout(Panel1);
    grid1->addWidget(new QLabel(ConnText("服务器地址："), Panel1), 0, 0);
    Editurl = new QLineEdit(Panel1);
    grid1->addWidget(Editurl, 0, 1);
    layout->addWidget(Panel1);
    Panel2 = new QWidget(this);
    auto* grid2 = new QGridLayout(Panel2);
    Edituser = new QLineEdit(Panel2);
    Editpw = new QLineEdit(Panel2);
    Editrepw = new QLineEdit(Panel2);
    Editpw->setEchoMode(QLineEdit::Password);
    Editrepw->setEchoMode(QLineEdit::Password);
    const std::pair<const char*, QLineEdit*> rows[] = {
        {"用户名：", Edituser}, {"密码：", Editpw}, {"密码确认：", Editrepw}};
    int row = 0;
    for (const auto& [label, edit] : rows) {
        grid2->addWidget(new QLabel(ConnText(label), Panel2), row, 0);
        grid2->addWidget(edit, row++, 1);
    }
    layout->addWidget(Panel2);
    okButton = lib::AddOkCancelRow(*this, *layout, [this] { OkClicked(); });
    cancelButton = findChild<QPushButton*>(QStringLiteral("CancelButton"));

    // A removed panel takes no room: hidden, the dialog shrinks by its height.
    if (mode == kEditConnection) Panel2->setVisible(false);
    if (mode == kNewAccount || mode == kEditAccount) Panel1->setVisible(false);
    Editurl->setText(qs::ui::ToQString(connection.Url()));
    Edituser->setText(qs::ui::ToQString(connection.Id()));
    Editpw->setText(qs::ui::ToQString(connection.Password()));
    Editrepw->setText(qs::ui::ToQString(connection.Password()));
    adjustSize();
    // The warning about the saved password is shown only when the account fields are visible.
    if (!Panel2->isHidden() && connection.UnreadablePassword()) qs::ui::ShowInfo(kUnreadablePassword);
}

void TFrmEditConnect::OkClicked()
{
    const char* failure = nullptr;
    // Only visible fields are checked, in this order: URL, then user, then matching passwords.
    if (!Panel1->isHidden() && Editurl->text().isEmpty())
        failure = kUrlEmpty;
    else if (!Panel2->isHidden() && Edituser->text().isEmpty())
        failure = kUserEmpty;
    else if (!Panel2->isHidden() && Editpw->text() != Editrepw->text())
        failure = kPasswordsDiffer;
    if (failure) {
        qs::ui::ShowInfo(failure);
        // On any failure both password fields go back to the stored password, discarding what was
        // typed, and the dialog stays open.
        Editpw->setText(qs::ui::ToQString(m_connection.Password()));
        Editrepw->setText(qs::ui::ToQString(m_connection.Password()));
        return;
    }
    // What the dialog shows is what it writes.
    if (!Panel1->isHidden()) m_connection.SetUrl(qs::ui::ToUtf8(Editurl->text()));
    if (!Panel2->isHidden()) {
        m_connection.SetId(qs::ui::ToUtf8(Edituser->text()));
        m_connection.SetPassword(qs::ui::ToUtf8(Editpw->text()));
    }
    accept();
}

std::function<void(TFrmEditConnect&)>& EditConnectRunner()
{
    static std::function<void(TFrmEditConnect&)> runner;
    return runner;
}

bool EditConnection(const std::string& caption, TServerConnection& connection, int mode, QWidget* parent)
{
    // The connection is changed only on OK; cancel leaves it as it was.
    TFrmEditConnect dialog(caption, connection, mode, parent);
    if (EditConnectRunner())
        EditConnectRunner()(dialog);
    else
        dialog.exec();
    return dialog.result() == QDialog::Accepted;
}

TFrmConnectionMgr::TFrmConnectionMgr(TServerConnectionMgr& manager, std::string fileName, QWidget* parent)
    : QDialog(parent), m_manager(manager), m_fileName(std::move(fileName))
{
    setWindowTitle(ConnText(kMgrCaption));
    auto* layout = new QVBoxLayout(this);
    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The filter on the viewport lets a mouse press decide the selection, as done in eventFilter.
    TreeView1->viewport()->installEventFilter(this);
    layout->addWidget(TreeView1);

    PopupMenu1 = new QMenu(this);
    mactive = PopupMenu1->addAction(ConnText("激活"));
    connect(mactive, &QAction::triggered, this, [this] { ToggleActive(); });
    mnewconnect = PopupMenu1->addAction(ConnText("新建连接"));
    connect(mnewconnect, &QAction::triggered, this, [this] { NewConnection(); });
    meditconnect = PopupMenu1->addAction(ConnText("修改连接"));
    connect(meditconnect, &QAction::triggered, this, [this] { EditConnectionNode(); });
    mnewaccount = PopupMenu1->addAction(ConnText("新建帐户"));
    connect(mnewaccount, &QAction::triggered, this, [this] { NewAccount(); });
    meditaccount = PopupMenu1->addAction(ConnText("修改帐户"));
    connect(meditaccount, &QAction::triggered, this, [this] { EditAccount(); });
    mtest = PopupMenu1->addAction(ConnText("测试连接"));
    connect(mtest, &QAction::triggered, this, [this] { TestSelected(); });
    mdelete = PopupMenu1->addAction(ConnText("删除"));
    connect(mdelete, &QAction::triggered, this, [this] { DeleteNode(); });
    connect(PopupMenu1, &QMenu::aboutToShow, this, [this] { UpdateMenu(); });
    connect(TreeView1, &QTreeWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(TreeView1->viewport()->mapToGlobal(at)); });
    connect(TreeView1, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item, int) { Activate(item); });

    // Accounts whose URLs match an existing address node under enc::SameText share that node.
    for (int i = 0; i < m_manager.Count(); ++i) {
        TServerConnection& connection = *m_manager.Get(i);
        AddAccountNode(AddressNode(connection.Url(), true), connection);
    }
    TreeView1->expandAll();
}

TServerConnection* TFrmConnectionMgr::ConnectionOf(const QTreeWidgetItem* item) const
{
    if (!item) return nullptr;
    // The pointer stays valid only while the manager holds the connection. DeleteNode removes the
    // node and the connection together.
    return static_cast<TServerConnection*>(item->data(0, kConnectionRole).value<void*>());
}

QTreeWidgetItem* TFrmConnectionMgr::ItemOf(const TServerConnection* connection) const
{
    for (int i = 0; i < TreeView1->topLevelItemCount(); ++i) {
        QTreeWidgetItem* address = TreeView1->topLevelItem(i);
        for (int j = 0; j < address->childCount(); ++j)
            if (ConnectionOf(address->child(j)) == connection) return address->child(j);
    }
    return nullptr;
}

QTreeWidgetItem* TFrmConnectionMgr::AddressNode(const std::string& url, bool add)
{
    for (int i = 0; i < TreeView1->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = TreeView1->topLevelItem(i);
        if (enc::SameText(qs::ui::ToUtf8(item->text(0)), url)) return item;
    }
    if (!add) return nullptr;
    auto* item = new QTreeWidgetItem(TreeView1);
    item->setText(0, qs::ui::ToQString(url));
    SetImage(*item, 0);
    item->setExpanded(true);
    return item;
}

void TFrmConnectionMgr::ShowAccount(QTreeWidgetItem* item)
{
    const TServerConnection* connection = ConnectionOf(item);
    if (!connection) return;
    // The password is never shown: account "alice" appears as "alice@********".
    item->setText(0, qs::ui::ToQString(connection->Id() + "@********"));
    const bool active = m_manager.IsActive(connection);
    SetImage(*item, active ? 2 : 1);
    // Only the active account gets the green background; all others get the default brush.
    item->setBackground(0, active ? QBrush(QColor(0, 255, 0)) : QBrush());
}

QTreeWidgetItem* TFrmConnectionMgr::AddAccountNode(QTreeWidgetItem* address, TServerConnection& connection)
{
    auto* item = new QTreeWidgetItem(address);
    item->setData(0, kConnectionRole, QVariant::fromValue(static_cast<void*>(&connection)));
    ShowAccount(item);
    return item;
}

QTreeWidgetItem* TFrmConnectionMgr::Selected() const
{
    QTreeWidgetItem* item = TreeView1->currentItem();
    // The current item can outlive a cleared selection, so the item must also be selected to
    // count.
    return item && item->isSelected() ? item : nullptr;
}

bool TFrmConnectionMgr::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == TreeView1->viewport() && event->type() == QEvent::MouseButtonPress) {
        // A press on a node's label selects it; anywhere else clears the selection.
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        QTreeWidgetItem* item = TreeView1->itemAt(at);
        if (item && TreeView1->visualItemRect(item).contains(at)) {
            TreeView1->setCurrentItem(item);
        } else {
            TreeView1->clearSelection();
            TreeView1->setCurrentItem(nullptr);
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmConnectionMgr::UpdateMenu()
{
    QTreeWidgetItem* item = Selected();
    const TServerConnection* account = ConnectionOf(item);
    // An address is a selected node that carries no connection.
    const bool address = item && !account;
    mactive->setVisible(account != nullptr);
    mactive->setEnabled(account != nullptr);
    mactive->setText(ConnText(account && m_manager.IsActive(account) ? "断开" : "激活"));
    mnewconnect->setEnabled(true);
    mtest->setEnabled(account != nullptr);
    meditaccount->setEnabled(account != nullptr);
    meditconnect->setEnabled(address);
    mnewaccount->setEnabled(address);
    mdelete->setEnabled(item != nullptr);
}

void TFrmConnectionMgr::Opened()
{
    // An empty manager opens the new-connection dialog at once; ShowConnectionManager calls this
    // before the dialog is shown.
    if (m_manager.Count() == 0) NewConnection();
}

void TFrmConnectionMgr::NewConnection()
{
    // A scratch connection that joins the manager only if the dialog gives it an account.
    std::unique_ptr<TServerConnection> connection = MakeConnection("", "", "", "");
    if (!EditConnection("新建连接", *connection, kNewConnection, this)) return;
    QTreeWidgetItem* address = AddressNode(connection->Url(), true);
    TreeView1->setCurrentItem(address);
    // An address without an account is not kept.
    if (connection->Id().empty()) return;
    TServerConnection& added = m_manager.Add(std::move(connection));
    TreeView1->setCurrentItem(AddAccountNode(address, added));
}

void TFrmConnectionMgr::EditConnectionNode()
{
    QTreeWidgetItem* address = Selected();
    if (!address || ConnectionOf(address)) return;
    const std::string oldUrl = qs::ui::ToUtf8(address->text(0));
    // A scratch connection carrying the old URL, used only to run the dialog in its URL-only mode.
    std::unique_ptr<TServerConnection> edited = MakeConnection("", oldUrl, "", "");
    if (!EditConnection("修改连接", *edited, kEditConnection, this)) return;
    const std::string url = edited->Url();
    QTreeWidgetItem* other = AddressNode(url, false);
    // Another node with the URL under enc::SameText stops the rename. A change of case on the same
    // node passes this check, and the exact comparison below then applies it.
    if (other && other != address) {
        qs::ui::ShowInfo(Formatted(kConnectionExists, url));
        return;
    }
    if (url == oldUrl) return;
    address->setText(0, qs::ui::ToQString(url));
    // Every account under the address takes the new URL, so the manager's connections match the
    // node's text.
    for (int i = 0; i < address->childCount(); ++i)
        if (TServerConnection* account = ConnectionOf(address->child(i))) account->SetUrl(url);
}

void TFrmConnectionMgr::NewAccount()
{
    QTreeWidgetItem* address = Selected();
    if (!address || ConnectionOf(address)) return;
    std::unique_ptr<TServerConnection> connection =
        MakeConnection("", qs::ui::ToUtf8(address->text(0)), "", "");
    if (!EditConnection("新建帐户", *connection, kNewAccount, this)) return;
    TServerConnection& added = m_manager.Add(std::move(connection));
    TreeView1->setCurrentItem(AddAccountNode(address, added));
}

void TFrmConnectionMgr::EditAccount()
{
    QTreeWidgetItem* item = Selected();
    TServerConnection* account = ConnectionOf(item);
    if (!account || !EditConnection("修改帐户", *account, kEditAccount, this)) return;
    ShowAccount(item);
    TreeView1->setCurrentItem(item);
}

void TFrmConnectionMgr::DeleteNode()
{
    QTreeWidgetItem* item = Selected();
    if (!item) return;
    const bool account = ConnectionOf(item) != nullptr;
    if (!qs::ui::Confirm(Formatted(account ? kDeleteAccount : kDeleteConnection, qs::ui::ToUtf8(item->text(0)))))
        return;
    // Deleting an address removes every account under it from the manager. An active one is
    // deactivated first, and then the node and its children leave the tree.
    std::vector<QTreeWidgetItem*> accounts;
    if (account)
        accounts.push_back(item);
    else
        for (int i = 0; i < item->childCount(); ++i) accounts.push_back(item->child(i));
    for (QTreeWidgetItem* node : accounts) {
        TServerConnection* connection = ConnectionOf(node);
        if (m_manager.IsActive(connection)) m_manager.SetActive(nullptr);
        m_manager.Remove(connection);
    }
    delete item;
}

void TFrmConnectionMgr::ToggleActive()
{
    QTreeWidgetItem* item = Selected();
    TServerConnection* account = ConnectionOf(item);
    if (!account) return;
    // The node of the previously active account is looked up before the switch and repainted after
    // it, so only one node stays green.
    QTreeWidgetItem* before = ItemOf(m_manager.Active());
    // Toggling the active account deactivates it, leaving no active connection.
    m_manager.SetActive(m_manager.IsActive(account) ? nullptr : account);
    if (before) ShowAccount(before);
    ShowAccount(item);
    SetConnectionActivated();
}

void TFrmConnectionMgr::Activate(QTreeWidgetItem* item)
{
    TServerConnection* account = ConnectionOf(item);
    if (!account) return;
    // A double-click on an account makes it active if it is not already, then accepts the dialog
    // either way. A double-click on an address does nothing.
    if (!m_manager.IsActive(account)) {
        TreeView1->setCurrentItem(item);
        ToggleActive();
    }
    accept();
}

void TFrmConnectionMgr::TestSelected()
{
    const TServerConnection* account = ConnectionOf(Selected());
    if (!account) return;
    std::string error;
    if (TestConnection(account, error, caFile))
        qs::ui::ShowInfo(kTestPassed);
    else
        qs::ui::ShowInfo(kTestFailed + error);
}

// Overrides done, so accept, reject and closing the window all save. A save error is reported, but
// the dialog closes anyway.
void TFrmConnectionMgr::done(int result)
{
    try {
        m_manager.SaveToFile(m_fileName);
    } catch (const std::exception& e) {
        qs::ui::ShowError(e.what());
    }
    QDialog::done(result);
}

std::function<void(TFrmConnectionMgr&)>& ConnectionMgrRunner()
{
    static std::function<void(TFrmConnectionMgr&)> runner;
    return runner;
}

void ShowConnectionManager(QWidget* parent)
{
    TFrmConnectionMgr dialog(GetServerConnectionMgr(), ServerConnectionFile(), parent);
    dialog.Opened();
    if (ConnectionMgrRunner())
        ConnectionMgrRunner()(dialog);
    else
        dialog.exec();
}

void InstallConnectionWindows()
{
    GetServerConnectionMgr().ShowManager = [] { ShowConnectionManager(QApplication::activeWindow()); };
    // The window lives while a wait is shown (waits may nest): none outlives the application's windows.
    struct TWait {
        std::unique_ptr<winkit::TResProgress> window;
        int shown = 0;
    };
    // Shared so the wait state lives in every copy of the hook.
    auto wait = std::make_shared<TWait>();
    // A text opens or updates the wait, and nullptr ends one. For "A", "B", null, null, the window
    // is made at "A", the count goes to 2, then 1, and the window is destroyed at 0. A null while
    // the count is 0 is ignored.
    InstallWaitWindowHook([wait](const std::string* text) {
        if (!text) {
            if (wait->shown > 0 && --wait->shown == 0) wait->window.reset();
            return;
        }
        if (!wait->window) {
            wait->window = std::make_unique<winkit::TResProgress>();
            wait->window->SetCancelButton(false, nullptr);
            wait->window->SetCaption(kWaitCaption);
            wait->window->Show();
        }
        ++wait->shown;
        wait->window->SetHint(*text);
        // Processes pending events so the window and its hint can paint while the caller keeps the
        // thread busy.
        wait->window->ProcessMessages();
    });
}

}  // namespace qs::transport::ui
