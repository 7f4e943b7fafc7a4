// "关联任务": the related tasks of the open task, and their definition dialog "关联任务定义".
#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace qs::api {
class TRelTaskList;
struct TRelTaskinfo;
}  // namespace qs::api

namespace qs::shell::ui {

class TRelatedTaskDialog : public QDialog {
public:
    // openTaskFile: the open task, which is not offered.
    TRelatedTaskDialog(const api::TRelTaskList& list, int row, const api::TRelTaskinfo& entry,
                       const std::string& openTaskFile, QWidget* parent = nullptr);
    ~TRelatedTaskDialog() override;
    QLineEdit* AliasEdit() const { return m_alias; }
    QComboBox* TaskBox() const { return m_task; }
    QLineEdit* GuidEdit() const { return m_guid; }
    bool TryAccept();
    const api::TRelTaskinfo& Entry() const { return *m_entry; }

private:
    void TaskChosen();

    const api::TRelTaskList& m_list;
    int m_row;
    std::unique_ptr<api::TRelTaskinfo> m_entry;
    QLineEdit* m_alias;
    QComboBox* m_task;
    QLineEdit* m_guid;
    QLineEdit* m_version;
};

class TRelatedTasksForm : public QDialog {
public:
    TRelatedTasksForm(const std::string& taskName, const api::TRelTaskList& list,
                      const std::string& openTaskFile, QWidget* parent = nullptr);
    ~TRelatedTasksForm() override;
    QTableWidget* Grid() const { return m_grid; }
    QPushButton* AddButton() const { return m_add; }
    const api::TRelTaskList& Copy() const { return *m_copy; }

    void AddEntry();
    void EditEntry();
    void DeleteEntry();
    // Tests: the definition dialog is handed to this function instead of being run.
    std::function<bool(TRelatedTaskDialog&)> RunDialog;

private:
    void Fill();
    bool Run(TRelatedTaskDialog& dialog);

    std::unique_ptr<api::TRelTaskList> m_copy;
    std::string m_openTaskFile;
    QTableWidget* m_grid;
    QPushButton* m_add;
};

// Edits a copy of the list; on OK the copy replaces it and true is returned.
bool EditRelatedTasks(const std::string& taskName, api::TRelTaskList& list, const std::string& openTaskFile,
                      QWidget* owner);

}  // namespace qs::shell::ui
