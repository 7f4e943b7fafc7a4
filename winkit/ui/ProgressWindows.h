// The kit's progress windows:
// - TResProgress: the small modal progress dialog (a prompt, a log, a bar and "取消") that also serves as
//   the wait window while the client connects to the report server. Show and Hide nest; while shown, the
//   program's other windows are disabled.
// - TFrmWait: a TProgress that drives the progress controls of a dialog made by its caller (a wizard
//   page): the children named "200" prompt, "201" bar, "202" cancel button, "203" estimate, "204" log.
// - TFormwait2: the one batch wait window of the program, whose inner bar creeps towards 95 %.
#pragma once

#include "lib/Progress.h"
#include "lib/uProgress.h"
#include "winkit/ProgressBars.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace qs::winkit {

// A log keeps its last lines.
inline constexpr int kProgressLogLines = 500;

class TResProgress : public QDialog, public lib::IProgress {
public:
    TResProgress();
    ~TResProgress() override;  // as many Hides as Shows: the other windows are enabled again

    std::int32_t _AddRef() noexcept override { return -1; }  // the owner frees the dialog
    std::int32_t _Release() noexcept override { return -1; }

    void Show();
    void Hide();
    int ShowCount() const { return m_showCount; }

    void SetCaption(const std::string& text) override;
    void SetHint(const std::string& text) override;  // an empty text keeps the prompt
    void AddMessage(const std::string& text) override;
    void SetRange(int min, int max, int step, int barIndex) override;
    void StepBy(int n, int barIndex) override;
    void StepIt(int barIndex) override;
    void SetPosition(int value, int barIndex) override;
    int GetMax(int barIndex) override;
    int GetPosition(int barIndex) override;
    bool Cancelled() override { return m_cancelled; }
    void CheckCancel() override;  // ECancelException ("cancel") after the cancel button
    void ProcessMessages() override;
    lib::TWindowHandle GetHandle() override;
    void SetCancelButton(bool visible, std::function<void()> handler);

    QLabel* Prompt() const { return m_prompt; }
    QPlainTextEdit* Log() const { return m_log; }
    QProgressBar* Bar() const { return m_bar; }
    QPushButton* CancelButton() const { return m_cancel; }
    int Divisor(int barIndex) const { return m_bars[barIndex == 1 ? 1 : 0].divisor; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    struct TBar {
        int min = 0, max = 100, position = 0, divisor = 1, step = 10;
    };
    TBar& BarOf(int barIndex) { return m_bars[barIndex == 1 ? 1 : 0]; }
    void ShowBar(int barIndex);
    void EnableOthers();

    int m_showCount = 0;
    bool m_cancelled = false;
    std::function<void()> m_onCancel;
    std::vector<lib::TWindowHandle> m_disabled;
    TBar m_bars[2];
    QLabel* m_prompt;
    QPlainTextEdit* m_log;
    QProgressBar* m_bar;
    QPushButton* m_cancel;
};

class TFrmWait : public lib::TProgress {
public:
    // Takes over the dialog's progress controls; the dialog stays its creator's.
    explicit TFrmWait(QWidget* dialog);
    ~TFrmWait() override;

    void SetEstimateText(const std::string& text) override;
    // Index 0 the dialog's title, 1 the prompt; an empty text leaves it.
    void SetTexts(int index, const std::string& text) override;
    void AddLogLine(const std::string& text) override;
    void SetRange(int min, int max, int step) override;
    void StepBy(int n) override;
    void StepIt() override;  // one position of the work
    void SetPosition(int value) override;
    bool Cancelled() override;
    lib::TWindowHandle GetWindowHandle() override;

    using lib::TProgress::SetCancelHandler;
    // The cancel button is enabled exactly when allowCancel; flag, when given, also counts as a cancel.
    void SetCancelHandler(bool allowCancel, const bool* flag, std::function<void()> handler);
    void SetShowEstimateControl(bool show);
    // The cancel button, and closing the dialog, ask the user first.
    void CancelClicked();
    const TScaledBar& Scaling() const { return m_scale; }

private:
    class Filter;
    template <class T>
    T* Control(const char* name) const;

    QPointer<QWidget> m_dialog;
    std::unique_ptr<Filter> m_filter;
    const bool* m_flag = nullptr;
    bool m_cancelRequested = false;
    int m_barStep = 1;
    TScaledBar m_scale;
};

class TFormwait2 : public QDialog {
public:
    TFormwait2();
    ~TFormwait2() override;

    void Start(const std::string& caption);
    void SetText(const std::string& text, bool outer);
    // Raises the silent abort once after the user confirmed "终止".
    void Step(bool outer);
    void ResetBar(bool outer);
    void SetMax(int value, bool outer);
    void SetClock(lib::TClock clock);
    // The "终止" button: asks, and on Yes the next Step raises.
    void StopClicked();

    const TCreepingBar& Bars() const { return m_bars; }
    QProgressBar* OuterBar() const { return m_outer; }
    QProgressBar* InnerBar() const { return m_inner; }
    QLabel* ElapsedLabel() const { return m_elapsed; }
    QLabel* CountLabel() const { return m_count; }
    QLabel* OuterText() const { return m_outerText; }
    QLabel* InnerText() const { return m_innerText; }
    QPushButton* StopButton() const { return m_stop; }

private:
    void ShowBars();

    TCreepingBar m_bars;
    lib::TClock m_clock;
    QLabel* m_outerText;
    QLabel* m_innerText;
    QLabel* m_elapsed;
    QLabel* m_count;
    QPushButton* m_stop;
    QProgressBar* m_outer;
    QProgressBar* m_inner;
};

// The program's batch wait window, made on first use and owned by the App.
TFormwait2& GetFormwait2();

// The progress panel that packing, publishing, loading and import dialogs embed: a status line, two bars
// and a log, reported to through two progress objects (Progress: either bar by index, 1 the second;
// Progress2: always the second bar). Their CheckCancel raises the silent abort once the host set
// Cancelled.
class TfrmVclProgress2 : public QWidget {
public:
    explicit TfrmVclProgress2(QWidget* parent = nullptr);
    ~TfrmVclProgress2() override;

    lib::IProgress& Progress() { return *m_progress; }
    lib::IProgress& Progress2() { return *m_progress2; }
    lib::TIntfPtr<lib::IProgress> ProgressRef() const { return m_progress; }
    void ShowSecondBar(bool visible);
    bool Cancelled = false;

    QLabel* lblState;
    QLabel* Label14;
    QLabel* labelBbq;
    QProgressBar* ProgressBar1;
    QProgressBar* ProgressBar2;
    QPlainTextEdit* Memo1;

private:
    lib::TIntfPtr<lib::IProgress> m_progress;
    lib::TIntfPtr<lib::IProgress> m_progress2;
};

}  // namespace qs::winkit
