// The windows of the batch code changes, offscreen. The wizard of the change by formula: the page flow
// with its refusals, the confirmation grid's ticks, the run with its log and the changed data, the cancel
// question, the manual way handing over to the list window. The list window: a unit picked in the main
// window fills both codes, editing with its questions, the run, a stopped run's list offered again. The
// dialog "批量设置UpId": the summary units offered, the refusals, the choices read.
#include "units/ui/BatchUpIdDialog.h"
#include "units/ui/FormulaCodeChangeWizard.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

#include "formula/Install.h"
#include "lib/ui/VclProgress.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/task/Task.h"
#include "share/api/task/UnitRecords.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/support/api/SampleTaskFixture.h"
#include "units/BatchCodeChange.h"
#include "units/Texts.h"
#include "units/ui/BatchCodeChangeWindow.h"
#include "workbook/engine/Messenger.h"

#include <gtest/gtest.h>
#include <QPlainTextEdit>

namespace qs::units::ui {
namespace {

class BatchCodeWindowsTest : public test::QtAppTest {
protected:
    // Members are built in declaration order, so dir and app exist before the body loads the
    // sample into the temp folder, and the scripted answers are in place before any window asks a
    // question.
    BatchCodeWindowsTest() : scripted(test::InstallScriptedUi())
    {
        formula::Install(app);
        sample = test::LoadSampleTask(task, dir.Str() + "task");
        task.LoadBbqList();
        test::PutSampleTaskOn(task, sample, 1, 1);
    }
    // The code of the i-th sample unit, in the form the windows and the record checks use.
    std::string Unit(std::size_t i) const { return sample.Units[i].UserId; }
    // Runs the step and returns the message of the Exception it throws, or an empty string when it
    // throws none, so a refusal can be compared with a texts constant. Other exception types pass
    // through to the test.
    static std::string Refusal(const std::function<void()>& step)
    {
        try {
            step();
        } catch (const Exception& e) {
            return e.Message();
        }
        return "";
    }

    test::TempDir dir;
    App app;
    test::ScriptedUi& scripted;
    api::TTask task;
    sample::TSampleTask sample;
};

TEST_F(BatchCodeWindowsTest, PagesLeadToAConfirmedRun)
{
    TfrmUpdateBbhId w(task);
    // The wizard opens on pgFirst. Next leads to the period page, whose row 0 shows the caption of
    // sample.Periods[1] and whose row 1 starts ticked.
    EXPECT_EQ(w.Page(), TfrmUpdateBbhId::pgFirst);
    w.Next();
    ASSERT_EQ(w.Page(), TfrmUpdateBbhId::pgDefault);
    ASSERT_EQ(w.PeriodList()->count(), 2);
    EXPECT_EQ(w.PeriodList()->item(0)->text().toStdString(), task.BbqToCaption(sample.Periods[1]));
    EXPECT_EQ(w.PeriodList()->item(1)->checkState(), Qt::Checked);

    // With no period ticked, Next throws kNoPeriodTicked and the page does not move.
    w.SetAllPeriods(false);
    EXPECT_EQ(Refusal([&] { w.Next(); }), texts::kNoPeriodTicked);
    EXPECT_EQ(w.Page(), TfrmUpdateBbhId::pgDefault);
    w.PeriodList()->item(0)->setCheckState(Qt::Checked);  // the newer period only
    w.Next();
    ASSERT_EQ(w.Page(), TfrmUpdateBbhId::pgOption);

    // On Next both formulas are checked. A condition that is not logical is refused even while the
    // code formula is valid. Then an empty code formula is refused as not text, and the page stays
    // on pgOption.
    w.ConditionBox()->setPlainText("1+1");
    w.CodeBox()->setPlainText("\"9\"^id()");
    EXPECT_EQ(Refusal([&] { w.Next(); }), texts::kConditionNotLogical);
    w.ConditionBox()->setPlainText("left(id(),14)=\"32010000000001\"");
    w.CodeBox()->setPlainText("");
    EXPECT_EQ(Refusal([&] { w.Next(); }), texts::kCodeFormulaNotText);
    EXPECT_EQ(w.Page(), TfrmUpdateBbhId::pgOption);
    // The later record checks expect "9" followed by the old code, so this formula prefixes each
    // matched unit's code.
    w.CodeBox()->setPlainText("\"9\"^id()");
    w.Next();
    ASSERT_EQ(w.Page(), TfrmUpdateBbhId::pgConform);
    // Three proposals reach the confirmation grid, and Prev followed by Next returns to it.
    ASSERT_EQ(w.Grid()->model()->rowCount(), 3);
    w.Prev();
    EXPECT_EQ(w.Page(), TfrmUpdateBbhId::pgOption);
    w.Next();

    // Column 5 holds the tick. SetAllProposals(false) turns every row to "否", and a click on one
    // tick cell flips only that row, so row 1 is the single unit left to run.
    QAbstractItemModel& grid = *w.Grid()->model();
    w.SetAllProposals(false);
    for (int row = 0; row < 3; ++row) EXPECT_EQ(grid.index(row, 5).data().toString().toStdString(), "否");
    emit w.Grid()->clicked(grid.index(1, 5));
    EXPECT_EQ(grid.index(1, 5).data().toString().toStdString(), "是");
    const std::string picked = w.Proposals()[1].SrcId;

    // Start runs in place. The wizard ends on pgProgress with Changed() true, Finish enabled,
    // Cancel hidden, and a log line counting one changed unit.
    w.Start();
    EXPECT_EQ(w.Page(), TfrmUpdateBbhId::pgProgress);
    EXPECT_TRUE(w.Changed());
    EXPECT_TRUE(w.FinishButton()->isEnabled());
    EXPECT_TRUE(w.CancelButton()->isHidden());
    EXPECT_NE(w.Progress()->Log()->toPlainText().toStdString().find("成功修改1户!"), std::string::npos);
    // Only units with Btype "0" are checked. In the ticked Periods[1] the picked unit exists only
    // under its new code and every other unit keeps its old one. The unticked Periods[0] keeps
    // every unit unchanged.
    for (const auto& unit : sample.Units) {
        if (unit.Btype != "0") continue;
        const bool moved = unit.UserId == picked;
        EXPECT_EQ(api::XxbContainsRecord(task, sample.Periods[1], "9" + unit.UserId, "0"), moved)
            << unit.UserId;
        EXPECT_EQ(api::XxbContainsRecord(task, sample.Periods[1], unit.UserId, "0"), !moved) << unit.UserId;
        EXPECT_TRUE(api::XxbContainsRecord(task, sample.Periods[0], unit.UserId, "0")) << unit.UserId;
    }
}

TEST_F(BatchCodeWindowsTest, CancelAsksFirst)
{
    // QPointer turns null once the window is deleted, which lets the test see that the second,
    // confirmed cancel destroyed it.
    QPointer<TfrmUpdateBbhId> w = new TfrmUpdateBbhId(task);
    w->show();
    // Answering No keeps the window shown. After Yes the deletion is deferred, so posted
    // DeferredDelete events are flushed before the pointer is checked.
    scripted.AnswerMessage(qs::ui::Answer::No);
    w->CancelButton()->click();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    scripted.AnswerMessage(qs::ui::Answer::Yes);
    w->CancelButton()->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w);
    EXPECT_EQ(scripted.Messages(), (std::vector<std::string>{texts::kConfirmQuit, texts::kConfirmQuit}));
}

TEST_F(BatchCodeWindowsTest, TheManualWayOpensTheListWindow)
{
    // ChangeUnitCodesByFormula runs the wizard in its own loop, so the test acts from timers. The
    // outer timer finds the visible wizard, picks the manual way and presses Next. The inner
    // timer, queued before Next, fires inside the list window's loop and closes that window.
    bool listShown = false;
    const auto closeList = [&listShown] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* list = dynamic_cast<TfrmbatchUpdate*>(top); list && list->isVisible()) {
                listShown = true;
                list->close();
            }
    };
    QTimer::singleShot(0, [closeList] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* wizard = dynamic_cast<TfrmUpdateBbhId*>(top); wizard && wizard->isVisible()) {
                wizard->ManualWay()->setChecked(true);
                QTimer::singleShot(0, closeList);  // the list window waits in its own loop
                wizard->Next();
            }
    });
    // This path returns false, and the list window must have been seen visible.
    EXPECT_FALSE(ChangeUnitCodesByFormula(task, [] {}));
    EXPECT_TRUE(listShown);
}

TEST_F(BatchCodeWindowsTest, ListWindowPicksEditsAndRuns)
{
    // A handler installed before the window exists counts calls. The window is expected to pass
    // each selection on to it, and to put it back when the window is destroyed.
    int heardBefore = 0;
    workbook::Messenger().OnUnitSelected = [&heardBefore](void*, const std::string&, const std::string&,
                                                          const std::string&, const std::string&,
                                                          const std::string&) { ++heardBefore; };
    int changed = 0;
    {
        TfrmbatchUpdate w(task);
        w.DataChanged = [&changed] { ++changed; };
        // Picking unit 1 in Periods[1] fills both OldCode and NewCode with that unit's code, and
        // the earlier handler still hears the event.
        workbook::Messenger().OnUnitSelected(nullptr, sample.Periods[1], Unit(1), "0", "", "");
        EXPECT_EQ(heardBefore, 1);
        EXPECT_EQ(w.OldCode()->text().toStdString(), Unit(1));
        EXPECT_EQ(w.NewCode()->text().toStdString(), Unit(1));

        // Each AddItem queues the current OldCode/NewCode pair as a row in kStateWaiting, and
        // column 3 holds the state.
        w.NewCode()->setText("320100000000021");
        w.AddItem();
        w.OldCode()->setText(QString::fromStdString(Unit(2)));
        w.NewCode()->setText("320100000000022");
        w.AddItem();
        ASSERT_EQ(w.ListView()->topLevelItemCount(), 2);
        EXPECT_EQ(w.ListView()->topLevelItem(1)->text(3).toStdString(), texts::kStateWaiting);
        // DeleteItem asks about the current row by its one-based number, as in "确实要删除第2条吗?", and
        // removes the row on Yes.
        w.ListView()->setCurrentItem(w.ListView()->topLevelItem(1));
        scripted.AnswerMessage(qs::ui::Answer::Yes);
        w.DeleteItem();
        EXPECT_EQ(w.ListView()->topLevelItemCount(), 1);

        // Start asks kBatchDanger before running and reports kBatchDone afterwards. The row
        // becomes kStateDone and DataChanged fires once.
        scripted.AnswerMessage(qs::ui::Answer::Yes);
        w.Start();
        EXPECT_EQ(w.ListView()->topLevelItem(0)->text(3).toStdString(), texts::kStateDone);
        EXPECT_EQ(changed, 1);
        EXPECT_NE(w.LogView()->toPlainText().toStdString().find(Unit(1) + "@"), std::string::npos);
    }
    // The window is gone, so the event reaches only the handler that was set before it, a second
    // call in all.
    workbook::Messenger().OnUnitSelected(nullptr, sample.Periods[1], Unit(2), "0", "", "");
    EXPECT_EQ(heardBefore, 2);  // the window gave the event back
    EXPECT_EQ(scripted.Messages(),
              (std::vector<std::string>{"确实要删除第2条吗?", texts::kBatchDanger, texts::kBatchDone}));
    // Unlike the wizard, the list run changes the code in every period of the task.
    for (const std::string& bbq : sample.Periods) {
        EXPECT_TRUE(api::XxbContainsRecord(task, bbq, "320100000000021", "0"));
        EXPECT_FALSE(api::XxbContainsRecord(task, bbq, Unit(1), "0"));
    }
    // Clears the global handler, whose lambda holds a reference to a local of this test.
    workbook::Messenger().OnUnitSelected = nullptr;
}

TEST_F(BatchCodeWindowsTest, ListWindowOffersAStoppedRun)
{
    // Two pairs are queued, and CheckCancel throws EAbort on its fourth call. RunBatchCodeChange
    // lets the abort out and leaves the first item done and the second running.
    TUpdateUserinfos list;
    list.AddPair(Unit(1), "320100000000021");
    list.AddPair(Unit(3), "320100000000023");
    int checks = 0;
    TBatchRunHooks hooks;
    hooks.CheckCancel = [&checks] {
        if (++checks == 4) throw EAbort();  // inside the second item (one dataset)
    };
    EXPECT_THROW(RunBatchCodeChange(task, list, hooks), EAbort);
    // A new list window asks kPendingListQuestion, and on Yes it reloads the stopped list with
    // each item's state.
    scripted.AnswerMessage(qs::ui::Answer::Yes);
    TfrmbatchUpdate w(task);
    EXPECT_EQ(scripted.Messages(), std::vector<std::string>{texts::kPendingListQuestion});
    ASSERT_EQ(w.ListView()->topLevelItemCount(), 2);
    EXPECT_EQ(w.ListView()->topLevelItem(0)->text(3).toStdString(), texts::kStateDone);
    EXPECT_EQ(w.ListView()->topLevelItem(1)->text(3).toStdString(), texts::kStateRunning);
}

TEST_F(BatchCodeWindowsTest, UpIdDialogOffersSummaryUnitsAndRefuses)
{
    TFormBatchSetUpIdInfo d(task);
    // Only unit 0 is offered as a summary unit, shown as "code,name". The period range stays
    // disabled at first.
    ASSERT_EQ(d.UpIdList->count(), 1);
    EXPECT_EQ(d.UpIdList->itemText(0).toStdString(), Unit(0) + "," + sample.Units[0].UserName);
    EXPECT_FALSE(d.BBQBegin->isEnabled());
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"", texts::kUpIdEmpty},
        {",南京", texts::kUpIdEmpty},
        {"12a", texts::kUpIdNotNumeric},
        {"1234567890123456789", texts::kUpIdNotNumeric}};
    // For each entry Accept returns false and the last message is the expected refusal. An empty
    // entry, or one with nothing before the comma, gives kUpIdEmpty. Letters or a 19-digit number
    // give kUpIdNotNumeric.
    for (const auto& [text, refusal] : refused) {
        d.UpIdList->setEditText(QString::fromStdString(text));
        EXPECT_FALSE(d.Accept()) << text;
        EXPECT_EQ(scripted.Messages().back(), refusal) << text;
    }
    d.UpIdList->setCurrentIndex(0);
    // Choosing all reports and clearing OnlyCurrentBBQ enables the period range.
    d.SetAllBBH->setChecked(true);
    d.OnlyCurrentBBQ->setChecked(false);
    EXPECT_TRUE(d.BBQBegin->isEnabled());
    // Begin index 0 and end index 1 come back as Period1 = sample.Periods[1] and Period2 =
    // sample.Periods[0].
    d.BBQBegin->setCurrentIndex(0);
    d.BBQEnd->setCurrentIndex(1);
    ASSERT_TRUE(d.Accept());
    EXPECT_EQ(d.Result().UpId, Unit(0));
    EXPECT_FALSE(d.Result().SelectedOnly);
    EXPECT_FALSE(d.Result().CurrentPeriodOnly);
    EXPECT_EQ(d.Result().Period1, sample.Periods[1]);
    EXPECT_EQ(d.Result().Period2, sample.Periods[0]);
}

}  // namespace
}  // namespace qs::units::ui
