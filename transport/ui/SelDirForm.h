// "浏览文件夹": the server-folder chooser of the data-package wizards, a tree of the server's folders read
// the first time a folder opens, over a connected FTP transport.
#pragma once

#include "transport/FtpFolderTree.h"

#include <QDialog>

#include <functional>
#include <map>
#include <string>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace qs::transport {
class TFTP;
}

namespace qs::transport::ui {

class TSelDirForm : public QDialog {
public:
    explicit TSelDirForm(TFTP& ftp, QWidget* parent = nullptr);

    // With an empty tree: OK enabled, the top node "/" with its "正在加载..." child, made current.
    void Setup();
    // Opens and selects the folders along path, as far as they exist on the server.
    void SelectPath(const std::string& path);

    const std::string& SelDir() const noexcept { return m_tree.SelDir(); }
    void SetInstruction(const std::string& text);
    std::string Instruction() const;
    bool OkPressed() const noexcept { return m_okPressed; }
    // The node of a tree item (nullptr for none).
    TFtpFolderTree::TNode* NodeOf(QTreeWidgetItem* item) const;
    QTreeWidgetItem* ItemOf(const TFtpFolderTree::TNode* node) const;

    QLabel* header;
    QTreeWidget* tree;
    QPushButton* okButton;
    QPushButton* cancelButton;

    void done(int result) override;
    // "确定": closes as OK when the choice may be taken.
    void OkClicked();

protected:
    // Whether OK may close the window (a chooser that needs a file says why not).
    virtual bool OkAllowed() { return true; }
    TFtpFolderTree& Tree() noexcept { return m_tree; }

private:
    void AddItems(QTreeWidgetItem* parentItem, TFtpFolderTree::TNode& node);
    void Rebuild(TFtpFolderTree::TNode& node);
    void Expanded(QTreeWidgetItem* item);
    void CurrentChanged(QTreeWidgetItem* item);
    void ShowCurrent();

    TFtpFolderTree m_tree;
    std::map<const TFtpFolderTree::TNode*, QTreeWidgetItem*> m_items;
    bool m_okPressed = false;
    bool m_syncing = false;
};

// The chooser of the wizards: Setup, SelectPath(folder), modal; the chosen folder into folder on OK.
bool ChooseServerFolder(TFTP& ftp, const std::string& instruction, std::string& folder,
                        QWidget* parent = nullptr);
// Runs the dialog instead of exec() when set (tests drive it so).
std::function<void(TSelDirForm&)>& SelDirRunner();

}  // namespace qs::transport::ui
