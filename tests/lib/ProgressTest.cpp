/*
 * Drives THZWaitObj and TProgress through fakes. FakePort stands for the windowing layer: it
 * records which top-level windows are enabled, counts message pumps, and hands out a FakeForm that
 * records what the wait window is told to show. The WaitObj fixture installs the port and a
 * scripted UI into an App, ties the clock to the test's now value and counts action updates. Each
 * test can then step the wait object and read back positions, counters, elapsed text and window
 * states. An abort is simulated by clicking the form's abort button from inside a pump, with the
 * scripted UI answering the confirmation.
 */
#include "lib/Progress.h"
#include "lib/uProgress.h"

#include "platform/base/App.h"
#include "tests/support/MessageOf.h"
#include "tests/support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace qs::lib;
using qs::test::MessageOf;

// A wait window that remembers what it was told to show.
class FakeForm : public IWaitForm {
public:
    // The events are kept so that ClickAbort can fire abortClicked, as the real button would.
    explicit FakeForm(TWaitFormEvents events) : m_events(std::move(events)) {}
    void SetCaption(const std::string& text) override { caption = text; }
    void SetStatus(const std::string& text) override { status = text; }
    void SetElapsed(const std::string& text) override { elapsed = text; }
    void SetCounter(const std::string& text) override { counter = text; }
    void SetBar(int lo, int hi, int pos) override
    {
        min = lo;
        max = hi;
        position = pos;
    }
    void ShowAbortButton(bool show) override { abortVisible = show; }
    void Show() override { visible = true; }
    void Hide() override { visible = false; }
    bool IsVisible() const override { return visible; }
    // The fixed handle 77 lets tests see that GetHandle passes it through and that a window with
    // this handle is not disabled.
    TWindowHandle Handle() const override { return 77; }
    void ClickAbort() { m_events.abortClicked(); }

    std::string caption, status, elapsed, counter;
    // -1 marks a bar that SetBar has not set yet.
    int min = -1, max = -1, position = -1;
    bool visible = false;
    bool abortVisible = true;

private:
    TWaitFormEvents m_events;
};

// Top-level windows by handle; pumping runs what the test scripts for that pump.
class FakePort : public IProgressPort {
public:
    // The caller owns the returned form, and form keeps a raw pointer so tests can inspect it and
    // click its button.
    std::unique_ptr<IWaitForm> CreateWaitForm(TWaitFormEvents events) override
    {
        auto created = std::make_unique<FakeForm>(std::move(events));
        form = created.get();
        return created;
    }
    // The count goes up before the callback runs, so onPump sees a 1-based pump number and can act
    // on a chosen one.
    void ProcessMessages() override
    {
        ++pumps;
        if (onPump) onPump(pumps);
    }
    TWindowHandle ActiveWindow() override { return active; }
    // Only enabled windows are listed, in handle order because windows is a std::map.
    std::vector<TWindowHandle> EnabledTopLevelWindows() override
    {
        std::vector<TWindowHandle> list;
        for (const auto& [handle, enabled] : windows)
            if (enabled) list.push_back(handle);
        return list;
    }
    void EnableWindow(TWindowHandle window, bool enabled) override
    {
        // Disabling failOnDisable throws before the map is touched, so that window stays enabled.
        if (!enabled && window == failOnDisable) throw std::runtime_error("window went");
        windows[window] = enabled;
    }
    void ActivateWindow(TWindowHandle window) override { activated.push_back(window); }

    FakeForm* form = nullptr;
    int pumps = 0;
    std::function<void(int pump)> onPump;
    std::map<TWindowHandle, bool> windows;  // handle -> enabled
    TWindowHandle active = 0;
    TWindowHandle failOnDisable = 0;
    std::vector<TWindowHandle> activated;
};

// The port is moved into app, and the returned reference lets the test configure it afterwards.
FakePort& InstallFakePort(qs::App& app)
{
    auto port = std::make_unique<FakePort>();
    FakePort& ref = *port;
    app.Install<IProgressPort>(std::move(port));
    return ref;
}

class WaitObj : public ::testing::Test {
protected:
    // Window 3 starts disabled, so a run must leave it disabled. Window 2 is active, so it is the
    // one expected to be activated again at the end.
    WaitObj()
    {
        port.windows = {{1, true}, {2, true}, {3, false}};
        port.active = 2;
        // Time moves only when a test assigns now.
        wait->SetClock([this] { return now; });
        wait->SetActionUpdater([this] { ++actionUpdates; });
    }

    // Windows still disabled by the run (3 was disabled before it).
    std::vector<TWindowHandle> Disabled() const
    {
        std::vector<TWindowHandle> list;
        for (const auto& [handle, enabled] : port.windows)
            if (!enabled && handle != 3) list.push_back(handle);
        return list;
    }

    // Members are initialised in declaration order, so app exists before the UI and the port are
    // installed into it.
    qs::App app;
    qs::test::ScriptedUi& ui = qs::test::InstallScriptedUi();
    FakePort& port = InstallFakePort(app);
    TManualPtr<THZWaitObj> wait = TMyInterfacedObject::CreateManual<THZWaitObj>();
    std::int64_t now = 0;
    int actionUpdates = 0;
};

// Yes is queued, and the third pump clicks abort. The third Step therefore asks the question,
// finishes the run and raises EAbort, with no message box beyond the question.
TEST_F(WaitObj, ConfirmedAbortFinishesAtOnceAndRaisesSilentlyAtTheStep)
{
    wait->Start("汇总");
    wait->SetRange(0, 100, 1, 0);
    // After Start, windows 1 and 2 are disabled, and 3 is left as it was.
    EXPECT_EQ(Disabled(), (std::vector<TWindowHandle>{1, 2}));
    ui.AnswerMessage(qs::ui::Answer::Yes);
    port.onPump = [this](int pump) {
        if (pump == 3) port.form->ClickAbort();
    };
    wait->Step();
    wait->Step();
    bool raised = false;
    try {
        wait->Step();
    } catch (const qs::EAbort&) {
        raised = true;
        // The window went and the others came back before the operation stopped.
        EXPECT_FALSE(port.form->visible);
        EXPECT_TRUE(Disabled().empty());
        EXPECT_TRUE(port.windows.at(1) && port.windows.at(2));
        EXPECT_FALSE(port.windows.at(3));
        // Only window 2, the one active at Start, is activated again.
        EXPECT_EQ(port.activated, std::vector<TWindowHandle>{2});
        // The action updater has run exactly once by the time the abort reaches the caller.
        EXPECT_EQ(actionUpdates, 1);
    }
    EXPECT_TRUE(raised);
    ASSERT_EQ(ui.History().size(), 1u);
    const auto& asked = ui.History()[0];
    EXPECT_EQ(asked.caption, "确认终止");
    EXPECT_EQ(asked.text, "您确实希望终止吗？");
    EXPECT_EQ(asked.icon, qs::ui::Icon::Question);
    EXPECT_EQ(asked.buttons, qs::ui::Buttons::YesNo);

    // The flag stays until the next run: every step of this one raises, SetProgress too.
    port.onPump = nullptr;
    EXPECT_THROW(wait->SetProgress(5), qs::EAbort);
    EXPECT_TRUE(wait->IsCancelled());
    // A new Start clears the cancelled flag, so stepping works again.
    wait->Start("again");
    EXPECT_NO_THROW(wait->Step());
    EXPECT_FALSE(wait->IsCancelled());
}

// When the answer is No, the click changes nothing. All ten steps count, the window stays up and
// the other windows stay disabled.
TEST_F(WaitObj, AbortAnsweredNoGoesOn)
{
    wait->Start("汇总");
    ui.AnswerMessage(qs::ui::Answer::No);
    port.onPump = [this](int pump) {
        if (pump == 1) port.form->ClickAbort();
    };
    for (int i = 0; i < 10; ++i) wait->Step();
    EXPECT_EQ(wait->StepCount(), 10);
    EXPECT_TRUE(port.form->visible);
    EXPECT_EQ(Disabled(), (std::vector<TWindowHandle>{1, 2}));
    EXPECT_FALSE(wait->IsFinished());
    // AllAnswered shows that the one queued answer was used, so the question was asked.
    EXPECT_TRUE(ui.AllAnswered());
}

// Cancelled pumps messages itself, so the click on pump 1 happens inside it and the confirmed
// abort makes it return true. The exception waits for the next step call.
TEST_F(WaitObj, AbortClickedWhileAskingCancelledRaisesAtTheNextStep)
{
    wait->Start("汇总");
    ui.AnswerMessage(qs::ui::Answer::Yes);
    port.onPump = [this](int pump) {
        if (pump == 1) port.form->ClickAbort();
    };
    EXPECT_TRUE(wait->Cancelled());
    port.onPump = nullptr;
    EXPECT_THROW(wait->StepIt(0), qs::EAbort);
}

// The first 500 steps each move the bar and pump. Later steps are counted but shown only once the
// clock has moved a full second: 999 ms is not enough, 1000 ms is.
TEST_F(WaitObj, FirstStepsMoveTheBarThenOncePerSecond)
{
    wait->Start("汇总");
    wait->SetRange(0, 1000, 1, 0);
    for (int i = 0; i < 600; ++i) wait->Step();
    // The bar and counter still show 500 of the 600 steps taken.
    EXPECT_EQ(wait->GetPosition(0), 500);
    EXPECT_EQ(port.form->position, 500);
    EXPECT_EQ(port.form->counter, "500");
    EXPECT_EQ(port.pumps, 500);  // the throttled steps do not even pump

    now = 999;
    wait->Step();
    EXPECT_EQ(port.form->counter, "500");
    now = 1000;
    wait->Step();  // the 602nd
    EXPECT_EQ(port.form->counter, "602");
    EXPECT_EQ(wait->GetPosition(0), 602);
    // The elapsed text gives hours, minutes and seconds.
    EXPECT_EQ(port.form->elapsed, "0小时0分1秒");
    EXPECT_EQ(port.pumps, 501);
}

// Once throttled, the bar shows the step count modulo the maximum. 501 steps over a maximum of 100
// give 1.
TEST_F(WaitObj, ThrottledPositionRunsModuloTheMaximum)
{
    wait->Start("汇总");
    wait->SetRange(0, 100, 1, 0);
    for (int i = 0; i < 500; ++i) wait->Step();
    now = 5000;
    wait->Step();
    EXPECT_EQ(wait->GetPosition(0), 1);  // 501 mod 100

    // A bar of no length: nothing to divide by, the bar stays at its minimum.
    wait->SetRange(0, 0, 1, 0);
    now = 7000;
    EXPECT_NO_THROW(wait->Step());
    EXPECT_EQ(wait->GetPosition(0), 0);
    // The counter keeps counting regardless of the bar: 502 steps.
    EXPECT_EQ(port.form->counter, "502");
}

// A step that would pass the maximum wraps to the minimum instead of stopping: the sixth step from
// 50 lands on 0.
TEST_F(WaitObj, BarStartsAgainFromItsMinimumOncePastItsMaximum)
{
    wait->Start("汇总");  // 0 to 50, the platform's step of 10
    std::vector<int> positions;
    for (int i = 0; i < 6; ++i) {
        wait->Step();
        positions.push_back(wait->GetPosition(0));
    }
    EXPECT_EQ(positions, (std::vector<int>{10, 20, 30, 40, 50, 0}));
}

// Elapsed time counts from Start, so 3,723,000 ms after it reads 1 hour 2 minutes 3 seconds.
TEST_F(WaitObj, ElapsedTimeAndCounter)
{
    now = 100;
    wait->Start("汇总");
    EXPECT_EQ(port.form->elapsed, "0小时0分0秒");
    EXPECT_EQ(port.form->counter, "0");
    EXPECT_EQ(port.form->caption, "汇总");
    EXPECT_TRUE(port.form->visible);
    now = 100 + (3600 + 2 * 60 + 3) * 1000;
    wait->Step();
    EXPECT_EQ(port.form->elapsed, "1小时2分3秒");
    EXPECT_EQ(port.form->counter, "1");
    // The time of day part: a day later it starts again from 0.
    now = 100 + (25 * 3600 + 5) * 1000;
    wait->Step();
    EXPECT_EQ(port.form->elapsed, "1小时0分5秒");
    // Reset returns the elapsed text and counter to zero and the maximum to its default of 50.
    wait->Reset();
    EXPECT_EQ(port.form->elapsed, "0小时0分0秒");
    EXPECT_EQ(port.form->counter, "0");
    EXPECT_EQ(wait->GetMax(0), 50);
}

// Each case applies on top of the previous one, so the position is the earlier one clamped into
// the new range. 0 stays 0, is raised to 5 by min 5, stays 5 within 2..8, then drops to the new
// max 3.
TEST_F(WaitObj, RangesAndPositions)
{
    struct Case {
        int min, max, step;
        int wantMin, wantMax, wantPosition;  // the position is kept, within the new range
    };
    const Case cases[] = {
        {-5, 3, 1, 0, 3, 0},  // min below 0 is taken as 0
        {5, 2, 4, 5, 5, 5},   // max below min is min
        {2, 8, 3, 2, 8, 5},
        {0, 3, 1, 0, 3, 3},
    };
    wait->Start("汇总");
    for (const Case& c : cases) {
        wait->SetRange(c.min, c.max, c.step, 0);
        EXPECT_EQ(port.form->min, c.wantMin) << c.min << " " << c.max;
        EXPECT_EQ(wait->GetMax(0), c.wantMax) << c.min << " " << c.max;
        EXPECT_EQ(wait->GetPosition(0), c.wantPosition) << c.min << " " << c.max;
    }
    wait->SetRange(0, 100, 1, 0);
    // StepBy sets the position (and the counter) rather than adding to it.
    wait->StepBy(7, 0);
    wait->StepBy(7, 0);
    EXPECT_EQ(wait->GetPosition(0), 7);
    EXPECT_EQ(port.form->counter, "7");
    // SetPosition moves the bar only.
    wait->SetPosition(40, 0);
    EXPECT_EQ(port.form->position, 40);
    EXPECT_EQ(port.form->counter, "7");
    // Lowering the maximum below the bar's 40 pulls the position down to 20.
    wait->SetMax(20);
    EXPECT_EQ(wait->GetPosition(0), 20);
    wait->SetHint("第一张表");
    EXPECT_EQ(port.form->status, "第一张表");
    // AddMessage replaces the status text rather than appending to it.
    wait->AddMessage("第二张表");
    EXPECT_EQ(port.form->status, "第二张表");
    wait->ShowAbortButton(false);
    EXPECT_FALSE(port.form->abortVisible);
    EXPECT_EQ(wait->GetHandle(), 77u);
}

// A nested Start takes no new snapshot, so window 4, opened and made active during the run, stays
// enabled. Finish restores and activates only what the first Start recorded.
TEST_F(WaitObj, SecondStartKeepsTheWindowsOfTheFirst)
{
    wait->Start("outer");
    port.windows[4] = true;  // a window that came up during the run
    port.active = 4;
    wait->Start("inner");
    EXPECT_TRUE(port.windows.at(4));
    wait->Finish();
    EXPECT_TRUE(port.windows.at(1) && port.windows.at(2));
    EXPECT_EQ(port.activated, std::vector<TWindowHandle>{2});
    EXPECT_TRUE(wait->IsHidden());
    EXPECT_TRUE(wait->IsFinished());
}

// The wait window's own handle, 77, is skipped when disabling, including on a second Start while
// it is already up.
TEST_F(WaitObj, TheWaitWindowItselfStaysEnabled)
{
    port.windows = {{77, true}};  // only the wait window is up, from an earlier run
    wait->Start("汇总");
    wait->Start("again");
    EXPECT_TRUE(port.windows.at(77));
}

// Start disables window 1 and then fails on 2. Window 1 is enabled again before the error
// propagates, and 3 is untouched.
TEST_F(WaitObj, FailureWhileDisablingEnablesTheListedWindowsAgain)
{
    port.failOnDisable = 2;
    EXPECT_EQ(MessageOf([this] { wait->Start("汇总"); }), "window went");
    EXPECT_TRUE(port.windows.at(1));
    EXPECT_FALSE(port.windows.at(3));
}

// THZWaitRun starts the run on construction and finishes it on destruction, so the finish also
// happens while an exception unwinds.
TEST_F(WaitObj, RunGuardFinishesAlsoWhenTheWorkRaises)
{
    EXPECT_THROW(
        {
            THZWaitRun run("汇总", *wait);
            EXPECT_EQ(Disabled(), (std::vector<TWindowHandle>{1, 2}));
            throw qs::Exception("fails");
        },
        qs::Exception);
    EXPECT_TRUE(Disabled().empty());
    EXPECT_TRUE(wait->IsFinished());
    EXPECT_EQ(actionUpdates, 1);
}

// With no IProgressPort installed there is no window: steps still count, IsHidden is true and the
// handle is 0. HZWaitObj returns the same object on each call.
TEST(WaitObjWithoutWindows, CountsAndAborts)
{
    qs::App app;
    auto& ui = qs::test::InstallScriptedUi();
    THZWaitObj& wait = HZWaitObj();
    EXPECT_EQ(&wait, &HZWaitObj());
    wait.Start("汇总");
    wait.Step();
    wait.StepBy(9, 0);
    // StepBy(9) sets the count to 9 rather than adding to the 1 from Step.
    EXPECT_EQ(wait.StepCount(), 9);
    EXPECT_TRUE(wait.IsHidden());
    EXPECT_EQ(wait.GetHandle(), 0u);
    ui.AnswerMessage(qs::ui::Answer::Yes);
    // AskAbort asks at once. A Yes finishes the run, and the next Step raises.
    wait.AskAbort();
    EXPECT_TRUE(wait.IsFinished());
    EXPECT_THROW(wait.Step(), qs::EAbort);
}

// A progress area that records the estimates it is given.
class EstimateRecorder : public TProgress {
public:
    void SetEstimateText(const std::string& text) override { estimates.push_back(text); }
    std::vector<std::string> estimates;
};

// An estimate appears only once SetShowEstimate is on, never while nothing is done, and only after
// more than 5000 ms since the previous one. Seconds are shown whole, so 27.859 s reads 27.
TEST(ProgressArea, EstimatesTheTimeLeftAtTheSamePaceEveryFiveSeconds)
{
    qs::App app;
    std::int64_t now = 0;
    EstimateRecorder progress;
    progress.SetClock([&now] { return now; });
    progress.SetRange(0, 100, 5);
    now = 10000;
    progress.StepBy(10);  // not asked for yet
    EXPECT_TRUE(progress.estimates.empty());

    progress.SetShowEstimate(true);
    now = 0;
    progress.SetRange(0, 100, 5);
    now = 9000;
    progress.SetPosition(0);  // nothing done: no estimate
    now = 10000;
    progress.StepBy(25);  // 25 in 10 s: 75 more take 30 s
    now = 15000;
    progress.StepIt();  // within five seconds of the last one: none
    now = 15001;
    progress.StepIt();  // 35 in 15.001 s: 65 more take 27.859 s
    now = 30LL * 3600 * 1000;
    progress.SetPosition(50);  // no wrap at a day
    EXPECT_EQ(progress.estimates,
              (std::vector<std::string>{"估计剩余时间：30秒", "估计剩余时间：27秒", "估计剩余时间：30小时"}));
}

// EstimateMsLeft scales the elapsed time by remaining over done: 10000 ms for 40 of 100 gives
// 15000 ms. EstimateText shows hours, minutes and seconds and drops zero parts, and under one
// second leaves only the prefix.
TEST(ProgressArea, EstimateTexts)
{
    const struct {
        std::int64_t elapsed;
        int position;
        const char* text;
    } cases[] = {
        {10000, 40, "估计剩余时间：15秒"},
        {3723000, 50, "估计剩余时间：1小时2分3秒"},
        {3605000, 50, "估计剩余时间：1小时5秒"},
        {999, 50, "估计剩余时间："},  // under a second: the bare prefix
        {2000, 100, "估计剩余时间："},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TProgress::EstimateText(TProgress::EstimateMsLeft(c.elapsed, 0, 100, c.position)), c.text)
            << c.elapsed << " " << c.position;
    EXPECT_EQ(TProgress::EstimateMsLeft(5, 0, 100, 2), 245);  // 2.5 * 98
    EXPECT_EQ(TProgress::EstimateMsLeft(1, 0, 5, 2), 2);      // 1.5: half to even
    EXPECT_EQ(TProgress::EstimateMsLeft(5, 0, 5, 2), 8);      // 7.5: half to even
}

// RequestCancel runs the handler once and sets the flag. CheckCancel pumps messages and, once the
// flag is set, raises ECancelException with the message "cancel" on each call.
TEST(ProgressArea, CancelRequestRaisesCancelAtTheNextCheck)
{
    qs::App app;
    FakePort& port = InstallFakePort(app);
    EstimateRecorder progress;
    int handled = 0;
    progress.SetCancelHandler([&handled] { ++handled; });
    EXPECT_NO_THROW(progress.CheckCancel());
    EXPECT_EQ(port.pumps, 1);
    progress.RequestCancel();
    EXPECT_EQ(handled, 1);
    EXPECT_TRUE(progress.Cancelled());
    EXPECT_EQ(MessageOf([&progress] { progress.CheckCancel(); }), "cancel");
    EXPECT_THROW(progress.CheckCancel(), ECancelException);
}

// The wait object's own clock is the coarse one: it reads the steady clock's time, give or take its few
// milliseconds of resolution, and never goes back.
TEST(ProgressClocks, CoarseClockKeepsToTheSteadyClock)
{
    // Each reading may lag the steady clock by up to 20 ms, but may never run ahead of it or go
    // back from the previous reading.
    std::int64_t last = CoarseClockMs();
    for (const int pause : {0, 3, 15}) {
        std::this_thread::sleep_for(std::chrono::milliseconds(pause));
        const std::int64_t before = SteadyClockMs();
        const std::int64_t coarse = CoarseClockMs();
        const std::int64_t after = SteadyClockMs();
        EXPECT_GE(coarse, last) << pause;
        EXPECT_GE(coarse, before - 20) << pause;
        EXPECT_LE(coarse, after) << pause;
        last = coarse;
    }
}

}  // namespace
