// The wait window shown while a task opens, loads or saves: the report being opened, a message line and
// a bar. It has no cancel button and the user cannot close it. The shell shows it around the opening;
// the task writes into it while it is visible, and loading code may report through its IProgress.
#pragma once

#include "lib/WaitWindow.h"
#include "lib/uProgress.h"

#include <QDialog>

#include <memory>

class QLabel;
class QProgressBar;

namespace qs::lib {

class TfmWait : public QDialog, public lib::IWaitWindow {
public:
    TfmWait();
    ~TfmWait() override;

    bool Visible() const override;
    void SetCaption(const std::string& text) override;  // the hint line (Label1)
    void SetMax(int max) override;
    void SetPosition(int position) override;
    void StepIt() override;  // one report further

    // The line beside the picture ("正在打开任务......").
    void SetTaskText(const std::string& text);
    // The window as a progress interface (bar 0 only; it cannot be cancelled). Lives with the window.
    IProgress& Progress();

    QLabel* CaptionLabel() const { return m_caption; }
    QLabel* MessageLabel() const { return m_message; }
    QLabel* TaskLabel() const { return m_task; }
    QProgressBar* ProgressBar() const { return m_bar; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;  // Escape closes nothing either
    void hideEvent(QHideEvent* event) override;

private:
    class TProgressAdapter;

    QLabel* m_caption;
    QLabel* m_message;
    QLabel* m_task;
    QProgressBar* m_bar;
    std::unique_ptr<TProgressAdapter> m_progress;
};

// Installs the task's wait window into the current App object; it stays hidden until shown.
TfmWait& InstallTaskWaitForm();

}  // namespace qs::lib
