// The progress interface of long operations and the program-wide progress object.
//
// Every long operation runs on the GUI thread and reports to a progress object, which shows a window,
// counts steps, shows the elapsed time and lets the user abort. An abort reaches the operation as an
// exception at its next step: the silent qs::EAbort from THZWaitObj, ECancelException ("cancel") from
// the progress areas that dialogs embed.
#pragma once

#include "lib/ProgressPort.h"
#include "lib/class/uInterface.h"
#include "platform/base/Error.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qs::lib {

// Raised by progress areas when their cancel flag is set; its text is "cancel".
class ECancelException : public qs::Exception {
public:
    ECancelException();
};

// The bar index selects a bar where a window has more than one; the implementations here have one.
class IProgress : public virtual IInterface {
public:
    virtual void SetCaption(const std::string& text) = 0;
    virtual void SetHint(const std::string& text) = 0;
    virtual void AddMessage(const std::string& text) = 0;
    virtual void SetRange(int min, int max, int step, int barIndex) = 0;
    virtual void StepBy(int n, int barIndex) = 0;
    virtual void StepIt(int barIndex) = 0;
    virtual void SetPosition(int value, int barIndex) = 0;
    virtual int GetMax(int barIndex) = 0;
    virtual int GetPosition(int barIndex) = 0;
    virtual bool Cancelled() = 0;
    virtual void CheckCancel() = 0;
    virtual void ProcessMessages() = 0;
    virtual TWindowHandle GetHandle() = 0;
};

// The program-wide progress object. Start shows the wait window and disables the program's other
// windows; Step and SetProgress count, show the elapsed time, pump messages and raise qs::EAbort once the
// user confirmed an abort; Finish hides the window and enables the others again.
class THZWaitObj : public TMyInterfacedObject, public IProgress {
public:
    // Steps that always advance the bar; past them the display is updated at most once a second.
    static constexpr int kEveryStepCount = 500;

    explicit THZWaitObj(TCreateKey key);
    ~THZWaitObj() override;

    void SetCaption(const std::string& text) override;
    void SetHint(const std::string& text) override;
    void AddMessage(const std::string& text) override;
    // min below 0 is taken as 0; max below min as min.
    void SetRange(int min, int max, int step, int barIndex) override;
    void StepBy(int n, int barIndex) override;  // SetProgress(n)
    void StepIt(int barIndex) override;         // Step
    void SetPosition(int value, int barIndex) override;
    int GetMax(int barIndex) override;
    int GetPosition(int barIndex) override;
    bool Cancelled() override;
    void CheckCancel() override;  // pumps messages only
    void ProcessMessages() override;
    TWindowHandle GetHandle() override;

    void Start(const std::string& caption);
    void Step();
    void SetProgress(int value);
    void Finish();
    // The "终止" button: asks the user; on Yes the run finishes at once and the operation's next step
    // raises.
    void AskAbort();
    void Reset();
    void SetMax(int value);
    bool IsHidden() const;
    bool IsCancelled() { return Cancelled(); }
    void ShowAbortButton(bool visible);
    // The wait window, made on first use; nullptr when no window port is installed.
    IWaitForm* GetForm();

    int StepCount() const noexcept { return m_stepCount; }
    bool IsFinished() const noexcept { return m_finished; }
    // The clock of the elapsed time and of the display throttle (the coarse monotonic one unless a test
    // sets one: a loop may step once per record).
    void SetClock(TClock clock);
    // Run by Finish: the main window enables its actions by their states.
    void SetActionUpdater(std::function<void()> updater);

private:
    struct TBar {
        int min = 0;
        int max = 50;
        int position = 0;
        int step = 10;  // the platform bar's own default
        void SetPosition(int value);
        void StepIt();  // starts again from min once past max
    };

    void ShowBar();
    void ShowCounts(std::int64_t now);
    void RaiseIfCancelled() const;
    void DisableWindows();
    void EnableWindows();

    bool m_cancelled = false;
    bool m_finished = true;
    std::unique_ptr<IWaitForm> m_form;
    std::int64_t m_lastUpdate = 0;
    TWindowHandle m_activeWindow = 0;
    std::vector<TWindowHandle> m_disabledWindows;  // the last disabled first
    int m_stepCount = 0;
    std::int64_t m_startTime = 0;
    TBar m_bar;
    TClock m_clock;
    std::function<void()> m_actionUpdater;
};

// The program-wide progress object, owned by the App and made on first use.
THZWaitObj& HZWaitObj();

// Start on creation, Finish when it goes: the program's windows are enabled again also when the work
// raises.
class THZWaitRun {
public:
    explicit THZWaitRun(const std::string& caption, THZWaitObj& wait = HZWaitObj());
    ~THZWaitRun();
    THZWaitRun(const THZWaitRun&) = delete;
    THZWaitRun& operator=(const THZWaitRun&) = delete;

private:
    THZWaitObj& m_wait;
};

}  // namespace qs::lib
