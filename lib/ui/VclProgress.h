// Progress areas that dialogs embed in a panel of their own, instead of the program-wide wait window.
//
// TVCLProgress (a gauge, a head panel and a log) implements IProgress and raises ECancelException
// ("cancel") at the step after a cancel. TfrmVclProgress is a small form of state labels and a bar that
// reports as a TProgress through its TFormProgress; the hosting dialog sets its cancel flag.
#pragma once

#include "lib/Progress.h"
#include "lib/uProgress.h"

#include <QWidget>

#include <memory>

class QLabel;
class QPlainTextEdit;
class QProgressBar;

namespace qs::lib {

class TProgressForm : public QWidget {
public:
    explicit TProgressForm(QWidget* parent = nullptr);
    ~TProgressForm() override;

    QProgressBar* Gauge() const { return m_gauge; }
    QLabel* HeadPanel() const { return m_head; }
    QPlainTextEdit* Log() const { return m_log; }

private:
    QProgressBar* m_gauge;
    QLabel* m_head;
    QPlainTextEdit* m_log;
};

// Lives as long as its Qt parent: references do not free it.
class TVCLProgress : public TProgressForm, public IProgress {
public:
    explicit TVCLProgress(QWidget* parent = nullptr);
    ~TVCLProgress() override;

    std::int32_t _AddRef() noexcept override { return -1; }
    std::int32_t _Release() noexcept override { return -1; }

    void SetCaption(const std::string& text) override;
    void SetHint(const std::string& text) override;
    void AddMessage(const std::string& text) override;
    void SetRange(int min, int max, int step, int barIndex) override;  // also clears the cancel flag
    void StepBy(int n, int barIndex) override;
    // Advances by the step size (back to min once at max), pumps messages, then CheckCancel.
    void StepIt(int barIndex) override;
    void SetPosition(int value, int barIndex) override;
    int GetMax(int barIndex) override;
    int GetPosition(int barIndex) override;
    bool Cancelled() override;  // sets the cancel flag and answers true
    void CheckCancel() override;
    void ProcessMessages() override;
    TWindowHandle GetHandle() override;

    void ShowForm();

private:
    void MoveTo(int value);

    int m_step = 1;
    bool m_cancelled = false;
};

class TFormProgress;

class TfrmVclProgress : public QWidget {
public:
    explicit TfrmVclProgress(QWidget* parent = nullptr);
    ~TfrmVclProgress() override;

    TFormProgress& Progress() { return *m_progress; }
    void SetCancelled(bool cancelled) { m_cancelled = cancelled; }
    bool IsCancelled() const { return m_cancelled; }

    QLabel* lblState;
    QLabel* Label14;
    QLabel* labelBbq;
    QProgressBar* ProgressBar;

private:
    bool m_cancelled = false;
    std::unique_ptr<TFormProgress> m_progress;
};

class TFormProgress : public TProgress {
public:
    explicit TFormProgress(TfrmVclProgress& form);

    void SetEstimateText(const std::string& text) override;  // Label14
    // Index 0 the form's caption, 1 the state label; an empty text leaves it as it is.
    void SetTexts(int index, const std::string& text) override;
    void AddLogLine(const std::string& text) override;  // this form keeps no log
    void SetRange(int min, int max, int step) override;
    void StepBy(int n) override;
    void StepIt() override;
    void SetPosition(int value) override;  // at most the bar's maximum
    bool Cancelled() override;             // the form's cancel flag
    TWindowHandle GetWindowHandle() override;

private:
    void Moved();

    TfrmVclProgress& m_form;
    int m_step = 10;
};

}  // namespace qs::lib
