// The windows of the saved report-server connections: the small dialog that edits an address, an account
// or both, the manager "连接管理" (a tree of addresses with their accounts), and the wait window of the
// server requests.
#pragma once

#include <QDialog>

#include <functional>
#include <string>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace qs::transport {
class TServerConnection;
class TServerConnectionMgr;
}  // namespace qs::transport

namespace qs::transport::ui {

// Modes of the edit dialog.
enum TEditConnectMode { kNewConnection = 1, kEditConnection = 2, kNewAccount = 3, kEditAccount = 4 };

class TFrmEditConnect : public QDialog {
public:
    TFrmEditConnect(const std::string& caption, TServerConnection& connection, int mode,
                    QWidget* parent = nullptr);
    // The checks in their order; the connection takes the entries when they pass.
    void OkClicked();

    QWidget* Panel1;  // the address
    QWidget* Panel2;  // the account
    QLineEdit* Editurl;
    QLineEdit* Edituser;
    QLineEdit* Editpw;
    QLineEdit* Editrepw;
    QPushButton* okButton;
    QPushButton* cancelButton;

private:
    TServerConnection& m_connection;
};

// The edit dialog on connection; true when it closed with OK.
bool EditConnection(const std::string& caption, TServerConnection& connection, int mode,
                    QWidget* parent = nullptr);
std::function<void(TFrmEditConnect&)>& EditConnectRunner();

class TFrmConnectionMgr : public QDialog {
public:
    // fileName: where closing saves the list.
    TFrmConnectionMgr(TServerConnectionMgr& manager, std::string fileName, QWidget* parent = nullptr);

    // An empty list starts "新建连接" at once.
    void Opened();
    // The pop-up menu's items for the selected node.
    void UpdateMenu();
    void NewConnection();
    void EditConnectionNode();
    void NewAccount();
    void EditAccount();
    void DeleteNode();
    void ToggleActive();
    void TestSelected();
    void Activate(QTreeWidgetItem* item);

    // The account of a node; nullptr for an address node.
    TServerConnection* ConnectionOf(const QTreeWidgetItem* item) const;
    QTreeWidgetItem* ItemOf(const TServerConnection* connection) const;
    // The address node of url (compared ignoring case); made and expanded when add is set.
    QTreeWidgetItem* AddressNode(const std::string& url, bool add);
    QTreeWidgetItem* Selected() const;

    QTreeWidget* TreeView1;
    QMenu* PopupMenu1;
    QAction* mactive;
    QAction* mnewconnect;
    QAction* mtest;
    QAction* meditaccount;
    QAction* meditconnect;
    QAction* mnewaccount;
    QAction* mdelete;
    // Further trusted authorities for "测试连接" (empty: the system's).
    std::string caFile;

    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTreeWidgetItem* AddAccountNode(QTreeWidgetItem* address, TServerConnection& connection);
    void ShowAccount(QTreeWidgetItem* item);

    TServerConnectionMgr& m_manager;
    std::string m_fileName;
};

// The manager over the program's connections, modal; closing saves "serverconnect.sys".
void ShowConnectionManager(QWidget* parent = nullptr);
std::function<void(TFrmConnectionMgr&)>& ConnectionMgrRunner();

// The program's connections open the manager when they need an active one, and the server requests
// show the wait window.
void InstallConnectionWindows();

}  // namespace qs::transport::ui
