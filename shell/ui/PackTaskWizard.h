// "数据库整理": the three-page wizard that rebuilds a task's data tables from their raw files (the choice of
// task, the choice of tables, the run with its two bars).
#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTreeWidget;

namespace qs::api {
class TTask;
}

namespace qs::shell::ui {

class TfrmPackTask : public QDialog {
public:
    explicit TfrmPackTask(QWidget* parent = nullptr);
    ~TfrmPackTask() override;

    // A preset folder: one of the listed tasks moves the wizard on at once; another is refused (false).
    bool Preset(const std::string& folder);

    QLineEdit* FolderEdit() const { return m_folder; }
    QTreeWidget* Tree() const { return m_tree; }
    QStackedWidget* Pages() const { return m_pages; }
    QPushButton* NextButton() const { return m_next; }
    QPushButton* CancelButton() const { return m_cancel; }
    QLabel* StateLine() const { return m_state; }

    // "下一步" on the first and the second page.
    void NextFromTask();
    void NextFromReports();
    // "取消" / "关闭".
    void CancelPressed();
    void CheckAll(bool checked);

    // The open task's folder, and closing it (false: the user kept it open).
    std::function<std::string()> OpenTaskFolder;
    std::function<bool()> CloseOpenTask;
    // The task backup wizard preset with a task folder.
    std::function<void(const std::string& folder)> BackUp;

private:
    class TRepairProgress;
    void UpdateDiskNote();
    void BuildTree();

    std::unique_ptr<api::TTask> m_task;
    std::unique_ptr<TRepairProgress> m_progress;
    bool m_busy = false;
    bool m_cancelled = false;
    QStackedWidget* m_pages;
    QListWidget* m_list;
    QLineEdit* m_folder;
    QLabel* m_note;
    QTreeWidget* m_tree;
    QLabel* m_state;
    QLabel* m_logLine;
    QProgressBar* m_bar;
    QProgressBar* m_total;
    QPushButton* m_back;
    QPushButton* m_next;
    QPushButton* m_cancel;
};

// The action "数据库整理": the wizard, preset with a task folder when one is given.
void PackTaskDatabase(QWidget* owner, const std::string& folder,
                      const std::function<std::string()>& openFolder, const std::function<bool()>& close);

}  // namespace qs::shell::ui
