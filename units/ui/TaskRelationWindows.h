// The windows of task relations: "任务对应关系定义" defines the relation between the open task and another
// registered task and installs its script in both task folders; "删除对应关系" lists the open task's
// relations and deletes them from both folders.
#pragma once

#include "units/scripts/TaskScripts.h"

#include <QDialog>

#include <memory>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTreeWidget;

namespace qs::api {
class TTask;
}

namespace qs::units::ui {

class TfrmDefineCopy : public QDialog {
public:
    explicit TfrmDefineCopy(api::TTask& openTask, QWidget* parent = nullptr);
    ~TfrmDefineCopy() override;

    QRadioButton& OpenIsDest() const { return *m_openDest; }
    QRadioButton& OpenIsSource() const { return *m_openSrc; }
    QComboBox& Tasks() const { return *m_tasks; }
    QLineEdit& Folder() const { return *m_folder; }
    QPushButton& NextButton() const { return *m_next; }
    QPushButton& DefineButton() const { return *m_define; }
    QRadioButton& ByHand() const { return *m_byHand; }
    QRadioButton& Automatic() const { return *m_auto; }
    QRadioButton& ByNumber() const { return *m_byNumber; }
    QRadioButton& ByName() const { return *m_byName; }
    QRadioButton& ByField() const { return *m_byField; }
    int Page() const;
    // Whether the task list draws the registry entry in bold (a relation with it exists).
    bool IsRelated(int entry) const;

private:
    void FillTasks();
    void Next();
    void Define();
    // The script editor on the file for the two tasks; when it ends with "完成" the file is installed.
    bool EditInEditor(const std::string& file);

    api::TTask& m_open;
    std::unique_ptr<api::TTask> m_other;
    scripts::TTaskScripts m_scripts;
    std::vector<int> m_entries;  // registry positions of the list's items
    QStackedWidget* m_pages;
    QRadioButton* m_openDest;
    QRadioButton* m_openSrc;
    QLabel* m_otherLabel;
    QComboBox* m_tasks;
    QLineEdit* m_folder;
    QPushButton* m_next;
    QPushButton* m_back;
    QPushButton* m_define;
    QRadioButton* m_byHand;
    QRadioButton* m_auto;
    QRadioButton* m_byNumber;
    QRadioButton* m_byName;
    QRadioButton* m_byField;
};

class TfrmunDefineDatacopy : public QDialog {
public:
    explicit TfrmunDefineDatacopy(const std::string& taskPath, QWidget* parent = nullptr);

    QTreeWidget& DestList() const { return *m_dest; }      // relations whose source is the open task
    QTreeWidget& SourceList() const { return *m_source; }  // relations whose destination is the open task
    // "删除" on the list given (as when that list has the keyboard focus).
    void DeleteFrom(QTreeWidget& list);
    void Fill();

private:
    std::string m_taskPath;
    scripts::TTaskScripts m_scripts;
    QTreeWidget* m_dest;
    QTreeWidget* m_source;
};

// With the open task: the two windows, modal.
void DefineTaskRelation(api::TTask& openTask, QWidget* parent = nullptr);
void RemoveTaskRelations(api::TTask& openTask, QWidget* parent = nullptr);

}  // namespace qs::units::ui
