// The wait window shown while a task opens: a caption line and a bar counting the reports read. The
// shell shows it around the opening; the task writes into it while it is visible.
#pragma once

#include "lib/WaitWindow.h"

#include <QDialog>

class QLabel;
class QProgressBar;

namespace qs::lib {

class TfmWait : public QDialog, public lib::IWaitWindow {
public:
    TfmWait();
    ~TfmWait() override;

    bool Visible() const override;
    void SetCaption(const std::string& text) override;
    void SetMax(int max) override;
    void SetPosition(int position) override;
    void StepIt() override;  // one report further

    QLabel* CaptionLabel() const { return m_caption; }
    QProgressBar* ProgressBar() const { return m_bar; }

private:
    QLabel* m_caption;
    QProgressBar* m_bar;
};

// Installs the task's wait window into the current App object; it stays hidden until shown.
TfmWait& InstallTaskWaitForm();

}  // namespace qs::lib
