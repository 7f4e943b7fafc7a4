/*
 * Checks the progress windows: the wait run of THZWaitObj, the TVCLProgress panel, the form-based
 * TFormProgress, and the task wait form TfmWait. The wait tests replace the clock with the
 * fixture's now value, so the elapsed-time and estimate texts are exact, and they answer the abort
 * question through the scripted user port. Start shows the form and disables the other windows,
 * each step updates the counters and pumps messages, and Finish hides the form and enables the
 * windows again. A confirmed abort or a cancel flag raises at the next step.
 */
#include "lib/ui/TaskWaitForm.h"
#include "lib/ui/VclProgress.h"
#include "lib/ui/WaitForm.h"

#include "platform/base/App.h"
#include "platform/ui/qt/QtText.h"
#include "tests/support/MessageOf.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

using namespace qs::lib;
using qs::Q;
using qs::test::MessageOf;

class WaitWindow : public qs::test::QtAppTest {
protected:
    WaitWindow()
    {
        // The Qt progress port is installed first, and the clock is replaced so that times come
        // from now, counted in milliseconds.
        InstallQtProgressPort();
        wait.SetClock([this] { return now; });
        main.show();
    }

    // Casts the wait object's form to the concrete wait form, to reach its labels, bar and button.
    THZWaitForm& Form() { return dynamic_cast<THZWaitForm&>(*wait.GetForm()); }

    // Clicks "终止" while the next step pumps messages.
    void ClickAbortDuringNextStep()
    {
        // A zero-delay timer fires only when the event loop runs, which here happens inside the
        // following Step, so the click lands in the middle of that step.
        QTimer::singleShot(0, &Form(), [this] { QTest::mouseClick(Form().AbortButton(), Qt::LeftButton); });
    }

    qs::App app;
    qs::test::ScriptedUi& ui = qs::test::InstallScriptedUi();
    THZWaitObj& wait = HZWaitObj();
    QWidget main;  // the program's main window
    // The fake clock value in milliseconds, read by the wait object through SetClock.
    std::int64_t now = 0;
};

TEST_F(WaitWindow, ShowsTheRunAndDisablesTheOtherWindows)
{
    wait.Start("正在计算...");
    EXPECT_TRUE(Form().isVisible());
    EXPECT_TRUE(Form().isEnabled());
    EXPECT_FALSE(main.isEnabled());
    EXPECT_EQ(Form().windowTitle(), Q("正在计算..."));
    // Elapsed time is shown in hours, minutes and seconds, and the counter starts at 0.
    EXPECT_EQ(Form().ElapsedLabel()->text(), Q("0小时0分0秒"));
    EXPECT_EQ(Form().CounterLabel()->text(), Q("0"));
    EXPECT_EQ(Form().AbortButton()->text(), Q("终止"));

    now = 2000;
    // With now at 2000 the label shows 2 seconds, and a step of 1 in the range 0 to 10 moves the
    // bar and the counter to 1.
    wait.SetRange(0, 10, 1, 0);
    wait.Step();
    EXPECT_EQ(Form().ElapsedLabel()->text(), Q("0小时0分2秒"));
    EXPECT_EQ(Form().CounterLabel()->text(), Q("1"));
    EXPECT_EQ(Form().Bar()->value(), 1);
    EXPECT_EQ(Form().Bar()->maximum(), 10);

    // The user cannot close it, neither with the title bar nor with Escape.
    EXPECT_FALSE(Form().close());
    QTest::keyClick(&Form(), Qt::Key_Escape);
    EXPECT_TRUE(Form().isVisible());

    // Finish hides the form and enables the main window again.
    wait.Finish();
    EXPECT_FALSE(Form().isVisible());
    EXPECT_TRUE(main.isEnabled());
}

TEST_F(WaitWindow, ConfirmedAbortClosesTheRunAndRaisesAtTheStep)
{
    wait.Start("汇总");
    ui.AnswerMessage(qs::ui::Answer::Yes);
    ClickAbortDuringNextStep();
    // Because Yes is answered, the click during the step ends the run: the step throws EAbort, the
    // form hides and the main window is enabled.
    EXPECT_THROW(wait.Step(), qs::EAbort);
    EXPECT_FALSE(Form().isVisible());
    EXPECT_TRUE(main.isEnabled());
    ASSERT_EQ(ui.Messages(), std::vector<std::string>{"您确实希望终止吗？"});

    // A step that still comes shows the window again; it hides itself as soon as it paints.
    EXPECT_THROW(wait.Step(), qs::EAbort);
    // Processing events lets the form paint, and painting hides it again.
    QCoreApplication::processEvents();
    EXPECT_FALSE(Form().isVisible());
}

TEST_F(WaitWindow, AbortAnsweredNoGoesOn)
{
    wait.Start("汇总");
    ui.AnswerMessage(qs::ui::Answer::No);
    ClickAbortDuringNextStep();
    EXPECT_NO_THROW(wait.Step());
    EXPECT_NO_THROW(wait.Step());
    // The No answer is used up by the click in the first step, and the run goes on with the form
    // shown and the main window still disabled.
    EXPECT_TRUE(ui.AllAnswered());
    EXPECT_TRUE(Form().isVisible());
    EXPECT_FALSE(main.isEnabled());
    wait.Finish();
}

TEST_F(WaitWindow, WindowsThatWentDuringTheRunAreSkipped)
{
    auto other = std::make_unique<QWidget>();
    other->show();
    wait.Start("汇总");
    EXPECT_FALSE(other->isEnabled());
    // Destroying a window that Start disabled must not break Finish, which still enables the
    // windows that remain.
    other.reset();
    wait.Finish();
    EXPECT_TRUE(main.isEnabled());
}

TEST_F(WaitWindow, ShowingClearsTheStatusLine)
{
    wait.Start("汇总");
    wait.SetHint("第一张表");
    EXPECT_EQ(Form().StatusLine()->text(), Q("第一张表"));
    wait.Finish();
    wait.Start("汇总");
    // A new Start empties the hint set during the previous run.
    EXPECT_TRUE(Form().StatusLine()->text().isEmpty());
    wait.Finish();
}

class ProgressArea : public qs::test::QtAppTest {
protected:
    qs::App app;
    QWidget panel;
};

TEST_F(ProgressArea, VclProgressStepsAddAndWrap)
{
    // The panel owns the progress widget as its Qt parent.
    auto* progress = new TVCLProgress(&panel);
    progress->SetRange(0, 10, 4, 0);
    progress->StepBy(7, 0);
    progress->StepBy(2, 0);
    EXPECT_EQ(progress->GetPosition(0), 9);  // StepBy adds
    progress->SetPosition(0, 0);
    std::vector<int> positions;
    for (int i = 0; i < 5; ++i) {
        progress->StepIt(0);
        positions.push_back(progress->GetPosition(0));
    }
    // Steps of 4 go to 4 and 8, are clipped at the maximum 10, and a step from the maximum wraps
    // to the minimum 0 before counting on.
    EXPECT_EQ(positions, (std::vector<int>{4, 8, 10, 0, 4}));
    // A position past the maximum is clamped to it.
    progress->SetPosition(99, 0);
    EXPECT_EQ(progress->GetPosition(0), 10);
    EXPECT_EQ(progress->GetMax(0), 10);

    progress->SetHint("导入中");
    progress->AddMessage("第一行");
    progress->AddMessage("第二行");
    EXPECT_EQ(progress->HeadPanel()->text(), Q("导入中"));
    // Each message is appended to the log as a new line.
    EXPECT_EQ(progress->Log()->toPlainText(), Q("第一行\n第二行"));

    // References do not free it: the panel does.
    {
        TIntfPtr<IProgress> intf(progress);
    }
    // Releasing the last interface reference leaves the widget alive and still parented to the
    // panel.
    EXPECT_EQ(progress->parentWidget(), &panel);
}

TEST_F(ProgressArea, VclProgressCancelledRaisesCancelAtTheNextStep)
{
    auto* progress = new TVCLProgress(&panel);
    progress->SetRange(0, 100, 0, 0);
    EXPECT_NO_THROW(progress->StepIt(0));
    EXPECT_EQ(progress->GetPosition(0), 1);  // a step size of 0 steps by 1
    // After that step Cancelled reads true, and the next step raises an error whose message is
    // cancel.
    EXPECT_TRUE(progress->Cancelled());
    EXPECT_EQ(MessageOf([progress] { progress->StepIt(0); }), "cancel");
    progress->SetRange(0, 100, 1, 0);  // a new range clears the flag
    EXPECT_NO_THROW(progress->StepIt(0));
}

TEST_F(ProgressArea, FormProgressReportsThroughItsForm)
{
    TfrmVclProgress form(&panel);
    TFormProgress& progress = form.Progress();
    progress.SetTexts(0, "导入数据");
    progress.SetTexts(1, "正在导入");
    // Index 0 sets the window title and index 1 the state label; an empty text leaves the earlier
    // state text in place.
    progress.SetTexts(1, "");
    EXPECT_EQ(form.windowTitle(), Q("导入数据"));
    EXPECT_EQ(form.lblState->text(), Q("正在导入"));

    std::int64_t now = 0;
    progress.SetClock([&now] { return now; });
    progress.SetShowEstimate(true);
    progress.SetRange(0, 10, 3);
    // The estimate scales elapsed time by the remaining share: 3 of 10 done in 6 s means the other
    // 7 take 14 s.
    now = 6000;
    std::vector<int> positions;
    for (int i = 0; i < 4; ++i) {
        progress.StepIt();
        positions.push_back(form.ProgressBar->value());
    }
    EXPECT_EQ(positions, (std::vector<int>{3, 6, 9, 0}));      // past the maximum: back to the minimum
    EXPECT_EQ(form.Label14->text(), Q("估计剩余时间：14秒"));  // 3 of 10 in 6 s
    now = 12000;
    progress.SetPosition(4);  // 4 of 10 in 12 s: 6 more take 18 s
    EXPECT_EQ(form.Label14->text(), Q("估计剩余时间：18秒"));
    progress.SetPosition(50);
    // A position past the maximum is clamped to 10.
    EXPECT_EQ(form.ProgressBar->value(), 10);

    EXPECT_NO_THROW(progress.CheckCancel());
    form.SetCancelled(true);
    EXPECT_EQ(MessageOf([&progress] { progress.CheckCancel(); }), "cancel");
    // The progress reports the form's own window handle.
    EXPECT_EQ(progress.GetWindowHandle(), HandleOf(&form));
}

TEST_F(ProgressArea, TaskWaitFormCountsTheReportsWhileShown)
{
    TfmWait& form = InstallTaskWaitForm();
    EXPECT_EQ(qs::lib::VisibleWaitForm(), nullptr);  // the task writes only into a shown window
    form.show();
    ASSERT_EQ(qs::lib::VisibleWaitForm(), &form);
    // The maximum is the number of reports, and each StepIt moves the bar by one.
    form.SetMax(3);
    form.SetCaption("正在打开报表:资产负债表");
    form.StepIt();
    form.StepIt();
    EXPECT_EQ(form.CaptionLabel()->text(), Q("正在打开报表:资产负债表"));
    EXPECT_EQ(form.ProgressBar()->value(), 2);
    form.SetPosition(3);
    form.StepIt();  // past the last report the bar starts again
    EXPECT_EQ(form.ProgressBar()->value(), 0);
}

TEST_F(ProgressArea, TaskWaitFormCannotBeClosedAndReportsThroughItsProgress)
{
    TfmWait& form = InstallTaskWaitForm();
    form.show();
    // Neither a close event nor Escape hides the form, and its title starts as the open-task text.
    QCloseEvent close;
    QApplication::sendEvent(&form, &close);
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.windowTitle(), Q("打开任务"));

    // The form's IProgress sends the caption to the window title, the hint to the caption label
    // and messages to the message label.
    IProgress& progress = form.Progress();
    progress.SetCaption("保存任务");
    progress.SetHint("正在打开报表：资产负债表");
    progress.AddMessage("读取数据");
    EXPECT_EQ(form.windowTitle(), Q("保存任务"));
    EXPECT_EQ(form.CaptionLabel()->text(), Q("正在打开报表：资产负债表"));
    EXPECT_EQ(form.MessageLabel()->text(), Q("读取数据"));
    progress.SetRange(5, 2, 1, 0);  // a maximum below the minimum: the minimum
    EXPECT_EQ(progress.GetMax(0), 5);
    progress.SetRange(0, 10, 3, 0);
    progress.StepIt(0);
    progress.StepBy(2, 0);
    progress.SetRange(0, 99, 1, 1);  // other bars: nothing
    progress.StepIt(1);
    EXPECT_EQ(progress.GetPosition(0), 10);  // kept at 5 by the new range, then 3 and 2 further
    EXPECT_EQ(progress.GetMax(0), 10);
    // Nothing cancels this progress, so CheckCancel does not raise.
    EXPECT_FALSE(progress.Cancelled());
    EXPECT_NO_THROW(progress.CheckCancel());

    form.hide();
    form.show();
    EXPECT_TRUE(form.MessageLabel()->text().isEmpty());  // hiding empties the message line
}

}  // namespace
