// "数据集管理": the datasets of the open task as a tree (the reserved datasets, the same-unit datasets with
// the list of their linked dataset beside them, the ordinary datasets), with adding, renaming in place,
// deleting, emptying, making current, merging by dragging one node onto another, and the rebuilding of a
// same-unit dataset through the wizard once the window has closed.
#pragma once

#include <QDialog>
#include <QTreeWidget>

#include <functional>
#include <optional>
#include <string>

#include "units/ui/SameBbhWizard.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace qs::api {
class TTask;
}

namespace qs::units::ui {

// What the manager asks of the main window.
struct TDatasetManagerHooks {
    std::function<void(const std::string& dataset)> SwitchDataset;
    // The unit list read again (after the current dataset was emptied).
    std::function<void()> RefreshUnitList;
    std::function<void()> RefreshTaskData;
};

// The checks of "新增数据集" in order: the refusal's text, or "" when the name and link can be taken.
std::string CheckNewDatasetInput(const std::string& dataDir, const std::string& proposed,
                                 const std::string& name, const std::string& linked);
// The checks of a rename in place on the trimmed name: the refusal's text, or "".
std::string CheckDatasetRename(const api::TTask& task, const std::string& name);

// "新增数据集": the name (proposed first) and the linked dataset out of linkable.
class TfrmNewDataset : public QDialog {
public:
    TfrmNewDataset(std::string dataDir, const std::string& proposed, const std::vector<std::string>& linkable,
                   QWidget* parent = nullptr);
    void OkClicked();
    std::string Name() const;
    std::string Linked() const;
    QLineEdit* NameEdit() const { return m_name; }
    QComboBox* LinkBox() const { return m_link; }

private:
    std::string m_dataDir;
    std::string m_proposed;
    QLineEdit* m_name;
    QComboBox* m_link;
};

class TfrmManageDataset : public QDialog {
public:
    enum TKind { kReserved = 0, kOrdinary = 1, kSameUnit = 2 };
    enum TCommand { cmAdd, cmDelete, cmSelect, cmRename, cmEmpty, cmRefresh, cmCount };

    TfrmManageDataset(api::TTask& task, TDatasetManagerHooks hooks, QWidget* parent = nullptr);

    // The tree anew from the folders, then the enabling.
    void Reload();
    void UpdateActions();

    void Add();
    void Delete();
    void MakeCurrent();
    void Empty();
    void Refresh();
    // The node's new text after editing in place; a refusal puts the old name back.
    void RenameNode(QTreeWidgetItem* node, const std::string& text);
    bool CanDrop(QTreeWidgetItem* source, QTreeWidgetItem* target) const;
    void Merge(QTreeWidgetItem* source, QTreeWidgetItem* target);

    QTreeWidgetItem* FindNode(const std::string& text) const;
    // The dataset the node stands for: its reserved name for a top node, the folder for a dataset node.
    static std::string NodeDatasetName(const QTreeWidgetItem* node);
    static int NodeKind(const QTreeWidgetItem* node);
    static bool IsGroupNode(const QTreeWidgetItem* node);
    QComboBox* LinkBox(QTreeWidgetItem* node) const;
    QPushButton* Button(TCommand command) const { return m_buttons[command]; }
    QTreeWidget* Tree() const { return m_tree; }
    bool SwitchWhenClosing() const { return m_switchAgain; }
    // The same-unit dataset and its linked dataset that "刷新" chose.
    const std::optional<std::pair<std::string, std::string>>& RefreshRequest() const { return m_refresh; }

    // The new same-unit dataset's name and link (the dialog unless a test answers); false on cancel.
    std::function<bool(std::string& name, std::string& linked, const std::vector<std::string>& linkable)> AskNewSameUnit;

private:
    QTreeWidgetItem* TopNode(int entry);
    QTreeWidgetItem* AddDatasetNode(QTreeWidgetItem* group, const std::string& name, int kind);
    void AttachLinkBox(QTreeWidgetItem* node);
    void MarkCurrent();
    std::vector<std::string> Linkable() const;
    bool IsCurrent(const std::string& name) const;

    api::TTask& m_task;
    TDatasetManagerHooks m_hooks;
    std::string m_dataDir;
    QTreeWidget* m_tree;
    QPushButton* m_buttons[cmCount] = {};
    bool m_switchAgain = false;
    bool m_filling = false;
    std::optional<std::pair<std::string, std::string>> m_refresh;
};

// Shows the manager modally; afterwards the main window is switched again after a delete or an empty, and
// the same-unit wizard runs when "刷新" chose a dataset.
void ManageDatasets(api::TTask& task, const TDatasetManagerHooks& hooks);

}  // namespace qs::units::ui
