// "注销任务" (the registered tasks, one to unregister) and "导出任务" (a copy of the open task's definition).
#pragma once

#include <QDialog>

#include <functional>
#include <string>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace qs::api {
class TTask;
}

namespace qs::shell::ui {

class TUnregisterForm : public QDialog {
public:
    // openTaskFile: the task open in the main window (empty for none).
    TUnregisterForm(const std::string& openTaskFile, QWidget* parent = nullptr);
    QTableWidget* Grid() const { return m_grid; }
    void Reload();
    // "注销" on the selected task; true when it was unregistered.
    bool Unregister();

private:
    std::string m_openTaskFile;
    QTableWidget* m_grid;
};

class TExportTaskForm : public QDialog {
public:
    TExportTaskForm(api::TTask& task, QWidget* parent = nullptr);
    QRadioButton* DerivedButton() const { return m_derived; }
    QRadioButton* NewButton() const { return m_new; }
    QCheckBox* ClearCheck() const { return m_clear; }
    QLineEdit* TitleEdit() const { return m_title; }
    QLineEdit* TargetEdit() const { return m_target; }
    QPushButton* OkButton() const { return m_ok; }
    // OK: refused for an existing folder, else the export; true when it was made.
    bool TryAccept();

private:
    api::TTask& m_task;
    QRadioButton* m_derived;
    QRadioButton* m_new;
    QCheckBox* m_clear;
    QLineEdit* m_title;
    QLineEdit* m_target;
    QPushButton* m_ok;
};

void ShowUnregisterTask(QWidget* owner, const std::string& openTaskFile);
bool ExportTaskDialog(QWidget* owner, api::TTask& task);

}  // namespace qs::shell::ui
