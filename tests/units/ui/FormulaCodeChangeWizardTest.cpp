// The wizard of the batch change of unit codes by formula, offscreen: the page flow with its refusals,
// the confirmation grid's ticks, the run with its log and the changed data; the cancel question; the
// manual way handing over to the list window.
#include "units/ui/FormulaCodeChangeWizard.h"

#include <QApplication>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>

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
#include "units/Texts.h"
#include "units/ui/BatchCodeChangeWindow.h"

#include <gtest/gtest.h>
#include <QPlainTextEdit>

namespace qs::units::ui {
namespace {

// Members are built in order: dir, app, scripted, task, sample. So InstallScriptedUi runs after
// the App exists. The sample task is then loaded into the temp dir and its period list read.
class FormulaCodeChangeWizardTest : public test::QtAppTest {
protected:
    FormulaCodeChangeWizardTest() : scripted(test::InstallScriptedUi())
    {
        formula::Install(app);
        sample = test::LoadSampleTask(task, dir.Str() + "task");
        task.LoadBbqList();
        test::PutSampleTaskOn(task, sample, 1, 1);
    }
    std::string Unit(std::size_t i) const { return sample.Units[i].UserId; }
    // Runs step and returns the message of an Exception it throws, or "" if nothing is thrown.
    // Other exception types pass through.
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

TEST_F(FormulaCodeChangeWizardTest, PagesLeadToAConfirmedRun)
{
    TfrmUpdateBbhId w(task);
    EXPECT_EQ(w.Page(), TfrmUpdateBbhId::pgFirst);
    w.Next();
    ASSERT_EQ(w.Page(), TfrmUpdateBbhId::pgDefault);
    // Two periods are listed, the newer one first as item 0. Both start ticked.
    ASSERT_EQ(w.PeriodList()->count(), 2);
    EXPECT_EQ(w.PeriodList()->item(0)->text().toStdString(), task.BbqToCaption(sample.Periods[1]));
    EXPECT_EQ(w.PeriodList()->item(1)->checkState(), Qt::Checked);

    w.SetAllPeriods(false);
    // With no period ticked, Next throws and the page does not change.
    EXPECT_EQ(Refusal([&] { w.Next(); }), texts::kNoPeriodTicked);
    EXPECT_EQ(w.Page(), TfrmUpdateBbhId::pgDefault);
    w.PeriodList()->item(0)->setCheckState(Qt::Checked);  // the newer period only
    w.Next();
    ASSERT_EQ(w.Page(), TfrmUpdateBbhId::pgOption);

    w.ConditionBox()->setPlainText("1+1");
    w.CodeBox()->setPlainText("\"9\"^id()");
    // A condition that is not logical is refused first. After that, an empty code formula is
    // refused while the page stays on options.
    EXPECT_EQ(Refusal([&] { w.Next(); }), texts::kConditionNotLogical);
    w.ConditionBox()->setPlainText("left(id(),14)=\"32010000000001\"");
    w.CodeBox()->setPlainText("");
    EXPECT_EQ(Refusal([&] { w.Next(); }), texts::kCodeFormulaNotText);
    EXPECT_EQ(w.Page(), TfrmUpdateBbhId::pgOption);
    w.CodeBox()->setPlainText("\"9\"^id()");
    w.Next();
    ASSERT_EQ(w.Page(), TfrmUpdateBbhId::pgConform);
    // Three units meet the condition. Going back and forward again returns to the same
    // confirmation grid.
    ASSERT_EQ(w.Grid()->model()->rowCount(), 3);
    w.Prev();
    EXPECT_EQ(w.Page(), TfrmUpdateBbhId::pgOption);
    w.Next();

    QAbstractItemModel& grid = *w.Grid()->model();
    // Column 5 shows the tick as "是" or "否". A click on the cell toggles it, so only row 1 is left
    // picked.
    w.SetAllProposals(false);
    for (int row = 0; row < 3; ++row) EXPECT_EQ(grid.index(row, 5).data().toString().toStdString(), "否");
    emit w.Grid()->clicked(grid.index(1, 5));
    EXPECT_EQ(grid.index(1, 5).data().toString().toStdString(), "是");
    const std::string picked = w.Proposals()[1].SrcId;

    w.Start();
    EXPECT_EQ(w.Page(), TfrmUpdateBbhId::pgProgress);
    EXPECT_TRUE(w.Changed());
    EXPECT_TRUE(w.FinishButton()->isEnabled());
    EXPECT_TRUE(w.CancelButton()->isHidden());
    EXPECT_NE(w.Progress()->Log()->toPlainText().toStdString().find("成功修改1户!"), std::string::npos);
    // Only the picked unit moves to "9" followed by its code, and only in the newer period. The
    // older period keeps every code.
    for (const auto& unit : sample.Units) {
        if (unit.Btype != "0") continue;
        const bool moved = unit.UserId == picked;
        EXPECT_EQ(api::XxbContainsRecord(task, sample.Periods[1], "9" + unit.UserId, "0"), moved)
            << unit.UserId;
        EXPECT_EQ(api::XxbContainsRecord(task, sample.Periods[1], unit.UserId, "0"), !moved) << unit.UserId;
        EXPECT_TRUE(api::XxbContainsRecord(task, sample.Periods[0], unit.UserId, "0")) << unit.UserId;
    }
}

TEST_F(FormulaCodeChangeWizardTest, CancelAsksFirst)
{
    // QPointer becomes null once the window is deleted. The deletion only happens when the
    // deferred-delete events are sent.
    QPointer<TfrmUpdateBbhId> w = new TfrmUpdateBbhId(task);
    w->show();
    scripted.AnswerMessage(qs::ui::Answer::No);
    w->CancelButton()->click();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    scripted.AnswerMessage(qs::ui::Answer::Yes);
    w->CancelButton()->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w);
    // Both cancel clicks asked the same question, whichever answer came back.
    EXPECT_EQ(scripted.Messages(), (std::vector<std::string>{texts::kConfirmQuit, texts::kConfirmQuit}));
}

TEST_F(FormulaCodeChangeWizardTest, TheManualWayOpensTheListWindow)
{
    bool listShown = false;
    // The list window runs its own event loop. This check, queued just before Next, finds that
    // window visible, notes it and closes it.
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
    // ChangeUnitCodesByFormula shows the wizard modally, and the zero-delay timer fires inside
    // that loop. The function returns false after handing over to the list window.
    EXPECT_FALSE(ChangeUnitCodesByFormula(task, [] {}));
    EXPECT_TRUE(listShown);
}

}  // namespace
}  // namespace qs::units::ui
