/*
 * Implements the program-wide progress object. The wait window is made lazily through the
 * installed progress port. There is one bar whose range and position are kept in bounds, and a
 * step counter with elapsed time read from a replaceable clock. Start clears the counters and any
 * previous abort, disables the program's other top-level windows and shows the window. Step and
 * SetProgress refresh the display, pump messages and raise once the user confirmed an abort.
 * Finish hides the window, enables the disabled windows again, reactivates the window that was
 * active and runs the action updater.
 */
#include "lib/uProgress.h"

#include "lib/NumberText.h"
#include "lib/Texts.h"
#include "platform/base/App.h"
#include "platform/ui/UserInteraction.h"

#include <algorithm>

namespace qs::lib {

ECancelException::ECancelException() : qs::Exception(texts::kCancel) {}

// Keeps the position inside the range: with min 0 and max 50, a value of 70 becomes 50 and -3
// becomes 0.
void THZWaitObj::TBar::SetPosition(int value) { position = std::clamp(value, min, max); }

void THZWaitObj::TBar::StepIt() { position = BarStepIt(position, step, min, max); }

// m_clock must be set before m_startTime is read from it, so the clock is given in the initializer
// list.
THZWaitObj::THZWaitObj(TCreateKey key) : TMyInterfacedObject(key), m_clock(CoarseClockMs)
{
    m_startTime = m_clock();
}

THZWaitObj::~THZWaitObj() = default;

// An empty clock falls back to the coarse one, so m_clock can always be called.
void THZWaitObj::SetClock(TClock clock) { m_clock = clock ? std::move(clock) : TClock(CoarseClockMs); }

void THZWaitObj::SetActionUpdater(std::function<void()> updater) { m_actionUpdater = std::move(updater); }

IWaitForm* THZWaitObj::GetForm()
{
    // Without a port nothing is stored and nullptr is returned, so a later call tries again; once
    // made, the same form is reused.
    if (!m_form) {
        IProgressPort* port = FindProgressPort();
        if (!port) return nullptr;
        // The abort button reaches AskAbort, and the form can ask whether the run has finished.
        m_form = port->CreateWaitForm(TWaitFormEvents{[this] { AskAbort(); }, [this] { return m_finished; }});
        if (!m_form) return nullptr;
        m_form->SetCaption(texts::kWaitCaption);
        m_form->SetElapsed(ClockDurationText(0));
        m_form->SetCounter("0");
        ShowBar();
    }
    return m_form.get();
}

bool THZWaitObj::IsHidden() const { return !m_form || !m_form->IsVisible(); }

void THZWaitObj::ShowBar()
{
    if (m_form) m_form->SetBar(m_bar.min, m_bar.max, m_bar.position);
}

void THZWaitObj::ShowCounts(std::int64_t now)
{
    if (!m_form) return;
    m_form->SetCounter(std::to_string(m_stepCount));
    m_form->SetElapsed(ClockDurationText(now - m_startTime));
}

void THZWaitObj::RaiseIfCancelled() const
{
    if (m_cancelled) qs::Abort();
}

void THZWaitObj::SetCaption(const std::string& text)
{
    if (IWaitForm* form = GetForm()) form->SetCaption(text);
}

void THZWaitObj::SetHint(const std::string& text)
{
    if (IWaitForm* form = GetForm()) form->SetStatus(text);
}

void THZWaitObj::AddMessage(const std::string& text) { SetHint(text); }

void THZWaitObj::SetRange(int min, int max, int step, int /*barIndex*/)
{
    // For example, (-5, 3) gives 0..3 and (10, 4) gives 10..10; the current position is then
    // clamped to the new range.
    m_bar.min = std::max(min, 0);
    m_bar.max = std::max(m_bar.min, max);
    m_bar.step = step;
    m_bar.SetPosition(m_bar.position);
    ShowBar();
}

void THZWaitObj::SetMax(int value)
{
    m_bar.max = std::max(m_bar.min, value);
    m_bar.SetPosition(m_bar.position);
    ShowBar();
}

void THZWaitObj::StepBy(int n, int /*barIndex*/) { SetProgress(n); }

void THZWaitObj::StepIt(int /*barIndex*/) { Step(); }

void THZWaitObj::SetPosition(int value, int /*barIndex*/)
{
    m_bar.SetPosition(value);
    ShowBar();
}

int THZWaitObj::GetMax(int /*barIndex*/) { return m_bar.max; }

int THZWaitObj::GetPosition(int /*barIndex*/) { return m_bar.position; }

bool THZWaitObj::Cancelled()
{
    ProcessMessages();
    return m_cancelled;
}

void THZWaitObj::CheckCancel() { ProcessMessages(); }

void THZWaitObj::ProcessMessages() { lib::ProcessMessages(); }

TWindowHandle THZWaitObj::GetHandle()
{
    IWaitForm* form = GetForm();
    return form ? form->Handle() : 0;
}

void THZWaitObj::ShowAbortButton(bool visible)
{
    if (IWaitForm* form = GetForm()) form->ShowAbortButton(visible);
}

void THZWaitObj::Reset()
{
    m_stepCount = 0;
    m_startTime = m_clock();
    m_bar.min = 0;
    m_bar.max = 50;
    m_bar.position = 0;
    if (IWaitForm* form = GetForm()) {
        form->SetElapsed(ClockDurationText(0));
        form->SetCounter("0");
        ShowBar();
    }
}

void THZWaitObj::Start(const std::string& caption)
{
    Reset();
    // Clears an abort confirmed in an earlier run; otherwise the first Step of this run would
    // raise at once.
    m_cancelled = false;
    SetCaption(caption);
    Reset();
    m_finished = false;
    // A Start without a Finish in between keeps the first list and the first remembered active
    // window, so that Finish can still restore them.
    if (m_disabledWindows.empty()) {
        // The wait window is still hidden here, so it stays enabled.
        if (IProgressPort* port = FindProgressPort()) m_activeWindow = port->ActiveWindow();
        DisableWindows();
    }
    if (IWaitForm* form = GetForm()) form->Show();
}

void THZWaitObj::Step()
{
    ++m_stepCount;
    const std::int64_t now = m_clock();
    // Each step advances the bar by m_bar.step through BarStepIt.
    if (m_stepCount <= kEveryStepCount) {
        m_bar.StepIt();
    } else {
        // Past the first steps a fast loop would spend its time painting: update once a second.
        if (now - m_lastUpdate < 1000) return;
        // A bar of no length has no position to run through (and nothing to divide by).
        m_bar.SetPosition(m_bar.max > 0 ? m_stepCount % m_bar.max : m_bar.min);
    }
    ShowBar();
    // A window hidden while the run goes on is shown again on the next displayed step.
    if (m_form && !m_form->IsVisible()) m_form->Show();
    ShowCounts(now);
    ProcessMessages();
    RaiseIfCancelled();
    // The clock is read again after messages are pumped, so the time spent pumping counts toward
    // the one-second wait.
    m_lastUpdate = m_clock();
}

void THZWaitObj::SetProgress(int value)
{
    // Unlike Step, this path is not throttled, and the counter takes the given value rather than
    // counting.
    m_stepCount = value;
    m_bar.SetPosition(value);
    ShowBar();
    ShowCounts(m_clock());
    ProcessMessages();
    RaiseIfCancelled();
}

void THZWaitObj::Finish()
{
    // The flag is cleared here, and AskAbort sets it only after calling Finish, so a confirmed
    // abort survives until the next Start.
    m_cancelled = false;
    if (m_form) m_form->Hide();
    m_finished = true;
    EnableWindows();
    if (m_activeWindow != 0) {
        if (IProgressPort* port = FindProgressPort()) port->ActivateWindow(m_activeWindow);
        m_activeWindow = 0;
    }
    if (m_actionUpdater) m_actionUpdater();
}

void THZWaitObj::AskAbort()
{
    ui::MessageBoxRequest request;
    request.caption = texts::kAskAbortCaption;
    request.text = texts::kAskAbortText;
    request.icon = ui::Icon::Question;
    request.buttons = ui::Buttons::YesNo;
    // Any answer but Yes leaves the run going unchanged.
    if (ui::Port().ShowMessage(request) != ui::Answer::Yes) return;
    Finish();
    m_cancelled = true;
}

void THZWaitObj::DisableWindows()
{
    IProgressPort* port = FindProgressPort();
    if (!port) return;
    // A Start while the wait window is up (and nothing was disabled) must leave the window usable.
    const TWindowHandle own = m_form ? m_form->Handle() : 0;
    try {
        for (TWindowHandle window : port->EnabledTopLevelWindows()) {
            if (window == own) continue;
            // Inserting at the front keeps the last disabled window first in the list.
            m_disabledWindows.insert(m_disabledWindows.begin(), window);
            port->EnableWindow(window, false);
        }
    } catch (...) {
        // Windows disabled before the failure are enabled again, so the program is not left
        // locked.
        EnableWindows();
        throw;
    }
}

void THZWaitObj::EnableWindows()
{
    IProgressPort* port = FindProgressPort();
    std::vector<TWindowHandle> windows;
    // The member is emptied before any window is enabled, and even when there is no port, so the
    // next Start disables windows afresh.
    windows.swap(m_disabledWindows);
    if (!port) return;
    for (TWindowHandle window : windows) port->EnableWindow(window, true);
}

namespace {
struct THZWaitObjHolder {
    // Made manual, so the holder owns the object and interface references do not free it.
    TManualPtr<THZWaitObj> object = TMyInterfacedObject::CreateManual<THZWaitObj>();
};
}  // namespace

THZWaitObj& HZWaitObj() { return *App::Instance().GetOrCreate<THZWaitObjHolder>().object; }

THZWaitRun::THZWaitRun(const std::string& caption, THZWaitObj& wait) : m_wait(wait) { m_wait.Start(caption); }

THZWaitRun::~THZWaitRun() { m_wait.Finish(); }

}  // namespace qs::lib
