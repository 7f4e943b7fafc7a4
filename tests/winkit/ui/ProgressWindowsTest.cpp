/*
 * Tests progress windows. TResProgress is a dialog counting nested Show and Hide calls and
 * disabling the main window while shown. TFrmWait drives controls found on a page by the object
 * names 200 to 204. TFormwait2 is shared, with a stop button, and TfrmVclProgress2 offers two
 * IProgress interfaces. The fixture installs the Qt progress port and a scripted UI that answers
 * questions; tests inject a clock so elapsed and remaining times are fixed. Cancelling is checked
 * through the exceptions raised on the next step or CheckCancel.
 */
#include "winkit/ui/ProgressWindows.h"

#include "lib/ui/WaitForm.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/ui/qt/QtText.h"
#include "tests/support/MessageOf.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

namespace qs::winkit {
namespace {

class ProgressWindows : public test::QtAppTest {
protected:
    ProgressWindows()
    {
        lib::InstallQtProgressPort();
        // The main window is shown so its enabled state shows whether a progress dialog is
        // blocking it.
        main.show();
    }

    App app;
    test::ScriptedUi& ui = test::InstallScriptedUi();
    QWidget main;  // the program's main window
};

TEST_F(ProgressWindows, ResProgressNestsShowAndHide)
{
    TResProgress dialog;
    // Two Shows need two Hides before the dialog goes and the main window is enabled again.
    dialog.Show();
    dialog.Show();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(main.isEnabled());
    dialog.AddMessage("正在连接服务器......");
    dialog.Hide();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(main.isEnabled());
    dialog.Hide();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(main.isEnabled());
    EXPECT_TRUE(dialog.Log()->toPlainText().isEmpty());  // the log goes with the last Hide
    // The extra Hide leaves the count at zero, so the next Show brings it to 1.
    dialog.Hide();                                       // one Hide too many changes nothing
    dialog.Show();
    EXPECT_EQ(dialog.ShowCount(), 1);
    QCloseEvent close;
    QApplication::sendEvent(&dialog, &close);
    EXPECT_TRUE(dialog.isVisible());  // the user cannot close it
}

TEST_F(ProgressWindows, ResProgressDividesLongRangesAndClampsPositions)
{
    TResProgress dialog;
    // A range of 1000000 is divided by 100, giving a bar maximum of 10000; the position 1500 then
    // shows as 15.
    dialog.SetRange(0, 1000000, 1000, 0);
    EXPECT_EQ(dialog.Divisor(0), 100);
    EXPECT_EQ(dialog.Bar()->maximum(), 10000);
    dialog.StepIt(0);
    dialog.StepBy(500, 0);
    EXPECT_EQ(dialog.GetPosition(0), 1500);
    EXPECT_EQ(dialog.Bar()->value(), 15);
    // Positions above the maximum or below the minimum are clamped to the bar's ends.
    dialog.SetPosition(2000000, 0);
    EXPECT_EQ(dialog.Bar()->value(), 10000);
    dialog.SetPosition(-5, 0);
    EXPECT_EQ(dialog.Bar()->value(), 0);
    dialog.StepBy(2000000, 0);
    EXPECT_EQ(dialog.GetPosition(0), 1000000);  // at most the maximum

    // Index 1 keeps its own count, but the bar shown still belongs to index 0.
    dialog.SetRange(0, 10, 1, 1);  // the second bar counts but is not shown
    dialog.StepIt(1);
    EXPECT_EQ(dialog.GetPosition(1), 1);
    EXPECT_EQ(dialog.Bar()->maximum(), 10000);
}

TEST_F(ProgressWindows, ResProgressCancelRaisesCancelUntilTheNextShow)
{
    TResProgress dialog;
    int handled = 0;
    // The handler runs once when the cancel button is clicked.
    dialog.SetCancelButton(true, [&handled] { ++handled; });
    dialog.Show();
    EXPECT_NO_THROW(ProgressStep(&dialog));
    QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
    EXPECT_EQ(handled, 1);
    EXPECT_TRUE(dialog.Cancelled());
    // Once cancelled, each step raises an exception with the message "cancel".
    EXPECT_EQ(test::MessageOf([&dialog] { ProgressStep(&dialog); }), "cancel");
    EXPECT_THROW(dialog.CheckCancel(), lib::ECancelException);
    // Show clears the cancelled state.
    dialog.Show();
    EXPECT_NO_THROW(dialog.CheckCancel());
    dialog.SetCancelButton(false, nullptr);
    EXPECT_TRUE(dialog.CancelButton()->isHidden());
    // A null progress pointer makes ProgressStep do nothing.
    EXPECT_NO_THROW(ProgressStep(nullptr));
}

TEST_F(ProgressWindows, LogsKeepTheirLastLines)
{
    TResProgress dialog;
    for (int i = 1; i <= 600; ++i) dialog.AddMessage("第" + std::to_string(i) + "行");
    const QStringList lines = dialog.Log()->toPlainText().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), kProgressLogLines);
    EXPECT_EQ(lines.front(), Q("第101行"));
    EXPECT_EQ(lines.back(), Q("第600行"));
}

// A wizard page with the controls a TFrmWait drives.
struct TPage {
    TPage()
    {
        // TFrmWait finds the page's controls by these object names.
        prompt->setObjectName(QStringLiteral("200"));
        bar->setObjectName(QStringLiteral("201"));
        cancel->setObjectName(QStringLiteral("202"));
        estimate->setObjectName(QStringLiteral("203"));
        log->setObjectName(QStringLiteral("204"));
    }
    QDialog dialog;
    QLabel* prompt = new QLabel(&dialog);
    QProgressBar* bar = new QProgressBar(&dialog);
    QPushButton* cancel = new QPushButton(&dialog);
    QLabel* estimate = new QLabel(&dialog);
    QPlainTextEdit* log = new QPlainTextEdit(&dialog);
};

TEST_F(ProgressWindows, FrmWaitScalesTheBarAndShowsTheEstimate)
{
    TPage page;
    TFrmWait progress(&page.dialog);
    std::int64_t now = 0;
    progress.SetClock([&now] { return now; });
    // A range of 1000000 is scaled by 100 to a bar of 10000.
    progress.SetRange(0, 1000000, 1);
    EXPECT_EQ(progress.Scaling().Scale(), 100);
    EXPECT_EQ(page.bar->maximum(), 10000);
    // Ninety-nine steps of 1 give 99 units, which is 0 after scaling by 100.
    for (int i = 0; i < 99; ++i) progress.StepIt();
    EXPECT_EQ(page.bar->value(), 0);
    // The injected clock is in milliseconds.
    now = 5001;
    progress.StepIt();  // the hundredth step moves the bar by its step
    EXPECT_EQ(page.bar->value(), 1);
    // After 100 units in 5.001 s, the 999900 units left need 50004.99 s, which shows as 13 h 53
    // min 24 s.
    EXPECT_EQ(page.estimate->text(), Q("估计剩余时间：13小时53分24秒"));  // 100 of 1000000 in 5.001 s
    // 250000 divided by the scale of 100 gives 2500.
    progress.SetPosition(250000);
    EXPECT_EQ(page.bar->value(), 2500);

    // Index 0 sets the window title and index 1 the prompt; the empty text leaves the prompt as it
    // was.
    progress.SetTexts(0, "发布");
    progress.SetTexts(1, "正在发布");
    progress.SetTexts(1, "");
    EXPECT_EQ(page.dialog.windowTitle(), Q("发布"));
    EXPECT_EQ(page.prompt->text(), Q("正在发布"));
    progress.SetShowEstimateControl(false);
    EXPECT_TRUE(page.estimate->isHidden());
    progress.AddLogLine("一");
    EXPECT_EQ(page.log->toPlainText(), Q("一"));
}

TEST_F(ProgressWindows, FrmWaitAsksBeforeItCancelsAlsoWhenClosed)
{
    TPage page;
    TFrmWait progress(&page.dialog);
    bool flag = false;
    int handled = 0;
    // The first argument decides whether the page's cancel button is enabled.
    progress.SetCancelHandler(false, &flag, [&handled] { ++handled; });
    EXPECT_FALSE(page.cancel->isEnabled());
    progress.SetCancelHandler(true, &flag, [&handled] { ++handled; });
    EXPECT_TRUE(page.cancel->isEnabled());

    page.dialog.show();
    // Closing the page asks first; No keeps it open and not cancelled.
    ui.AnswerMessage(ui::Answer::No);
    page.dialog.close();
    EXPECT_TRUE(page.dialog.isVisible());  // the page stays
    EXPECT_FALSE(progress.Cancelled());
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"您确定要停止正进行的操作并退出吗？"});
    // Cancelled also reports the flag passed to SetCancelHandler.
    flag = true;
    EXPECT_TRUE(progress.Cancelled());  // the page's own flag counts
    flag = false;
    // With Yes, the cancel click runs the handler and CheckCancel raises "cancel", but the page
    // stays open.
    ui.AnswerMessage(ui::Answer::Yes);
    QTest::mouseClick(page.cancel, Qt::LeftButton);
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(test::MessageOf([&progress] { progress.CheckCancel(); }), "cancel");
    EXPECT_TRUE(page.dialog.isVisible());
}

TEST_F(ProgressWindows, Formwait2CountsStepsAndStopsOnRequest)
{
    // GetFormwait2 returns the same form on every call.
    TFormwait2& form = GetFormwait2();
    EXPECT_EQ(&GetFormwait2(), &form);
    std::int64_t now = 0;
    form.SetClock([&now] { return now; });
    form.Start("刷新");
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.windowTitle(), Q("刷新"));
    EXPECT_EQ(form.InnerBar()->maximum(), 1000);
    // 125000 ms is 2 min 5 s; each Step moves both bars by one, and only Step(true) raises the
    // count.
    now = 125000;
    form.Step(false);
    form.Step(true);
    EXPECT_EQ(form.ElapsedLabel()->text(), Q("0小时2分5秒"));
    EXPECT_EQ(form.CountLabel()->text(), Q("1"));
    EXPECT_EQ(form.InnerBar()->value(), 2);
    EXPECT_EQ(form.OuterBar()->value(), 2);

    // Answering No to the stop question lets the work go on.
    ui.AnswerMessage(ui::Answer::No);
    QTest::mouseClick(form.StopButton(), Qt::LeftButton);
    EXPECT_NO_THROW(form.Step(false));
    // After Yes, only the next Step raises EAbort; the step after it goes on.
    ui.AnswerMessage(ui::Answer::Yes);
    QTest::mouseClick(form.StopButton(), Qt::LeftButton);
    EXPECT_EQ(ui.History().back().caption, "确认终止");
    EXPECT_THROW(form.Step(false), EAbort);
    EXPECT_NO_THROW(form.Step(false));
}

TEST_F(ProgressWindows, VclProgress2DrivesEitherBarAndCancelsSilently)
{
    auto form = std::make_unique<TfrmVclProgress2>();
    lib::IProgress& progress = form->Progress();
    lib::IProgress& second = form->Progress2();
    progress.SetCaption("不显示");
    progress.SetHint("正在打包");
    EXPECT_EQ(form->lblState->text(), Q("正在打包"));
    // A maximum below the minimum is raised to the minimum, 5.
    progress.SetRange(5, 2, 1, 0);  // a maximum below the minimum: the minimum
    EXPECT_EQ(progress.GetMax(0), 5);
    // Bar 1 keeps position 5 and its StepIt adds 3, giving 8; bar 2 steps 7, and the second
    // interface adds 3, giving 10.
    progress.SetRange(0, 10, 3, 0);
    progress.SetRange(0, 100, 7, 1);
    progress.StepIt(0);
    progress.StepIt(1);
    second.StepBy(3, 0);                        // the second bar whatever the index
    EXPECT_EQ(form->ProgressBar1->value(), 8);  // kept at 5 by the new range, then one step of 3
    EXPECT_EQ(form->ProgressBar2->value(), 10);
    // Position 50 is clamped to the maximum, 10.
    progress.SetPosition(50, 0);
    EXPECT_EQ(progress.GetPosition(0), 10);  // at most the maximum
    progress.AddMessage("一");
    EXPECT_EQ(form->Memo1->toPlainText(), Q("一"));

    EXPECT_NO_THROW(progress.CheckCancel());
    // The Cancelled field is read by both interfaces; CheckCancel then raises EAbort.
    form->Cancelled = true;
    EXPECT_TRUE(second.Cancelled());
    EXPECT_THROW(progress.CheckCancel(), EAbort);

    // A reference kept past the panel reports nowhere.
    lib::TIntfPtr<lib::IProgress> kept = form->ProgressRef();
    form.reset();
    EXPECT_NO_THROW(kept->StepIt(0));
    EXPECT_EQ(kept->GetMax(0), 0);
}

}  // namespace
}  // namespace qs::winkit
