// "备份任务" / "恢复任务": the two-page window that packs a task folder into a backup package or unpacks a
// package into a new task folder, then tests the package or registers the restored task.
#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace qs::shell::ui {

class TFormBackup : public QDialog {
public:
    enum class TMode { Backup, Restore };
    TFormBackup(TMode mode, const std::string& preset, QWidget* parent = nullptr);
    ~TFormBackup() override;

    QComboBox* TaskBox() const { return m_task; }
    QLineEdit* PackageEdit() const { return m_package; }
    QLineEdit* FileEdit() const { return m_file; }
    QCheckBox* AfterCheck() const { return m_after; }
    QPlainTextEdit* Log() const { return m_log; }
    QPushButton* DoneButton() const { return m_done; }
    const std::string& RestoredFolder() const { return m_restored; }

    // "下一步": checks the fields and runs the backup or the restore; false when a check refused or it failed.
    bool Next();
    // " 完成(&O) ": the test or the registration when asked, then the window closes.
    void Done();
    // "取消(&C)".
    void Cancel();

    // Closing the open task when it is the one backed up (false: the user kept it open); the restored
    // task to be opened by the main window.
    std::function<bool(const std::string& taskFile)> CloseOpenTask;
    std::function<void(const std::string& taskFile)> OpenRestoredTask;

private:
    class TBackupProgress;
    std::string TaskFolder() const;
    void ShowProgressPage(const std::string& heading);
    void Finished(const std::string& state, const std::string& heading);
    void UpdateDiskNote();

    TMode m_mode;
    bool m_busy = false;
    std::string m_output;  // the package being written or the folder being restored
    std::string m_restored;
    std::unique_ptr<TBackupProgress> m_progress;
    QStackedWidget* m_pages;
    QComboBox* m_task;
    QLineEdit* m_package;
    QLineEdit* m_file;
    QLabel* m_note;
    QLabel* m_state;
    QPlainTextEdit* m_log;
    QProgressBar* m_bar;
    QCheckBox* m_after;
    QPushButton* m_next;
    QPushButton* m_cancel;
    QPushButton* m_done;
};

// The actions "备份任务" and "恢复任务".
void BackupTask(QWidget* owner, const std::string& taskName,
                const std::function<bool(const std::string&)>& close);
void RestoreTask(QWidget* owner, const std::string& package,
                 const std::function<void(const std::string&)>& open);

}  // namespace qs::shell::ui
