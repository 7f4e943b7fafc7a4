// "资源管理": the tree of report tasks and documents kept beside the program, with the node dialog
// "节点信息". The window edits the program's tree in place and saves it when it closes.
#pragma once

#include "shell/ResourceTree.h"

#include <QDialog>

#include <functional>
#include <string>

class QLineEdit;
class QMenu;
class QSpinBox;
class QStackedWidget;
class QComboBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace qs::shell::ui {

// The program's tree, read from the program folder on first use.
TDataManager& ProgramDataManager();

// The node dialog on its task page (0) or document page (1); the values change only on OK.
class TFmNodeInfo : public QDialog {
public:
    TFmNodeInfo(int page, QWidget* parent = nullptr);
    void SetTask(int year, const std::string& folder);
    void SetDocument(const std::string& description, const std::string& file);
    // OK's checks; the message is shown and the dialog stays open on a failure.
    bool TryAccept();
    void accept() override { TryAccept(); }

    QSpinBox* YearEdit = nullptr;
    QComboBox* TaskBox = nullptr;
    QLineEdit* DescriptionEdit = nullptr;
    QLineEdit* FileEdit = nullptr;

private:
    int m_page;
};
bool EditTaskNodeInfo(std::string& year, std::string& taskFolder, QWidget* parent = nullptr);
bool EditDocumentNodeInfo(std::string& description, std::string& file, QWidget* parent = nullptr);
// Tests answer the node dialog here instead of exec (returning its result).
std::function<int(TFmNodeInfo&)>& NodeInfoRunner();

class TfrmDatamanage : public QDialog {
public:
    TfrmDatamanage(TDataManager& tree, QWidget* parent = nullptr);

    // A task to show, chosen by "打开": its task file and period ("" when none).
    struct TOpenRequest {
        std::string TaskFile;
        std::string Period;
    };
    const TOpenRequest& Request() const { return m_request; }

    QTreeWidget* Tree = nullptr;
    // The context menu's actions for the current item, as the menu offers them.
    struct TAvailable {
        bool NewGroup = false, DeleteGroup = false, Rename = false, NewNode = false, DeleteNode = false,
             EditNode = false, Open = false;
    };
    TAvailable Available() const;
    void NewGroup();
    void DeleteGroup();
    void NewNode();
    void DeleteNode();
    void EditNode();
    void Open();
    // Expanding a task node reads its periods (the item of a task node).
    void ExpandTaskNode(QTreeWidgetItem* item);
    // Moves the group or node of item into the group of target (documents only); false when refused.
    bool MoveTo(QTreeWidgetItem* item, QTreeWidgetItem* target);
    QTreeWidgetItem* ItemOf(const void* object) const;
    // The image an item shows: 0 root, 1 group, 2 task node, 3 missing document, 4 period; kFileIcon for a
    // document showing its file's own icon.
    static constexpr int kFileIcon = -1;
    static int ImageOf(const QTreeWidgetItem* item);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Rebuild();
    void AddGroupItem(QTreeWidgetItem* parent, TResGroup& group);
    QTreeWidgetItem* AddNodeItem(QTreeWidgetItem* parent, TResNode& node, int root);
    int RootOf(const QTreeWidgetItem* item) const;
    void ShowMenu(const QPoint& at);

    TDataManager& m_tree;
    TOpenRequest m_request;
    QMenu* m_menu = nullptr;
};

// Shows the window over the program's tree; the task to open, when "打开" chose one.
TfrmDatamanage::TOpenRequest ShowDataManager(QWidget* parent = nullptr);
std::function<void(TfrmDatamanage&)>& DataManagerRunner();

}  // namespace qs::shell::ui
