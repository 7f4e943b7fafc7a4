// "整理活动任务": the groups of the registered tasks in a tree, with new, rename, delete and move.
#pragma once

#include <QDialog>

#include <memory>
#include <string>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace qs::shell {
class TTaskGroups;

namespace ui {

class TTaskGroupsForm : public QDialog {
public:
    explicit TTaskGroupsForm(QWidget* parent = nullptr);
    ~TTaskGroupsForm() override;
    QTreeWidget* Tree() const { return m_tree; }
    QLabel* InfoLabel() const { return m_info; }

    void NewGroup();
    void DeleteSelected();
    void MoveSelected();
    // Writes the groups into the registry (also when the window closes).
    void Save();

protected:
    void done(int result) override;

private:
    void Fill();
    void SelectionChanged();
    void Renamed(QTreeWidgetItem* item);
    QTreeWidgetItem* GroupItem(const std::string& name) const;

    std::unique_ptr<TTaskGroups> m_groups;
    QTreeWidget* m_tree;
    QLabel* m_info;
    QPushButton* m_rename;
    QPushButton* m_delete;
    QPushButton* m_move;
    bool m_filling = false;
};

// "选择任务组": the chosen group's name; false on Cancel.
bool SelectTaskGroup(const std::string& prompt, std::string& name, TTaskGroups& groups);
void ManageTaskGroups(QWidget* owner);

}  // namespace ui
}  // namespace qs::shell
