// The unit-change windows offscreen: "报表户变更清单" with its choices, counts, note and the insertion of
// a selected missing unit; "修改报表户代码" with its refusal, the danger question and the change.
#include "units/ui/ModifyUnitCodeDialog.h"
#include "units/ui/UnitChangesWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include "platform/base/App.h"
#include "platform/xbase/Table.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/Report.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/Task.h"
#include "share/api/task/UnitRecords.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/support/api/SampleTaskFixture.h"
#include "units/Texts.h"

#include <gtest/gtest.h>

namespace qs::units::ui {
namespace {

// Each test gets its own temporary folder, a sample task loaded into it and a scripted UI whose
// queued answers reply to the message boxes the windows raise.
class UnitChangesWindowTest : public test::QtAppTest {
protected:
    UnitChangesWindowTest() : scripted(test::InstallScriptedUi())
    {
        sample = test::LoadSampleTask(task, dir.Str() + "task");
        task.LoadBbqList();
        // The checks below expect the current period to be sample.Periods[1], with
        // sample.Periods[0] as the earlier period offered for comparison.
        test::PutSampleTaskOn(task, sample, 1, 1);
    }
    std::string Unit(std::size_t i) const { return sample.Units[i].UserId; }

    test::TempDir dir;
    App app;
    test::ScriptedUi& scripted;
    api::TTask task;
    sample::TSampleTask sample;
};

TEST_F(UnitChangesWindowTest, ComparesWithAPeriodAndInsertsTheSelectedUnit)
{
    xbase::Table& xxb = *task.FindReport("XXB")->CurrentTable->Table();
    // Removing unit 3's key "0" record from the current period and flushing it to disk leaves the
    // current period one unit short of Periods[0]. The comparison then reports "减少户：1".
    api::DeleteRecordsOfKey(xxb, sample.Periods[1], Unit(3), "0", nullptr);
    ASSERT_EQ(xxb.Flush(), 0);

    // With an empty menu path the note label stays hidden; the window below passes one and shows
    // it in the note.
    Tfrmcompare hidden(task, "");
    EXPECT_FALSE(hidden.NoteLabel()->isVisibleTo(&hidden));

    int changed = 0;
    Tfrmcompare w(task, "单位|修改单位代码");
    w.UnitsChanged = [&changed] { ++changed; };
    EXPECT_EQ(w.windowTitle().toStdString(), "当前报表期:" + task.BbqToCaption(sample.Periods[1]));
    EXPECT_EQ(w.NoteLabel()->text().toStdString(), "通过主菜单[单位|修改单位代码]可以使各期报表户一致");
    ASSERT_EQ(w.CompareBox()->count(), 2);
    EXPECT_EQ(w.CompareBox()->itemText(1).toStdString(), "报表期:" + task.BbqToCaption(sample.Periods[0]));
    EXPECT_FALSE(w.SaveButton()->isEnabled());

    // The save button turns on only once a comparison has produced rows; index 1 is the earlier
    // period.
    w.CompareBox()->setCurrentIndex(1);
    ASSERT_TRUE(w.RefreshResult());
    EXPECT_EQ(w.CountLabel()->text().toStdString(), "增加户：0  减少户：1");
    EXPECT_TRUE(w.SaveButton()->isEnabled());
    EXPECT_FALSE(w.HintPanel()->isVisibleTo(&w));
    ASSERT_EQ(w.Grid()->model()->rowCount(), 1);
    EXPECT_EQ(w.Grid()->model()->index(0, 5).data().toString().toStdString(), "减少");
    EXPECT_EQ(w.Grid()->model()->index(0, 2).data().toString().toStdString(), "基层户");

    w.Grid()->selectRow(0);
    // The answer has to be queued before InsertMissing, because the insertion asks first and reads
    // the next scripted answer.
    scripted.AnswerMessage(qs::ui::Answer::Yes);
    w.InsertMissing();
    EXPECT_EQ(scripted.Messages().back(), "成功增加1户");
    EXPECT_EQ(changed, 1);
    // After the insertion the window compares again, so both counts drop to zero and the save
    // button turns off.
    EXPECT_EQ(w.CountLabel()->text().toStdString(), "增加户：0  减少户：0");
    EXPECT_FALSE(w.SaveButton()->isEnabled());
    EXPECT_TRUE(api::XxbContainsRecord(task, sample.Periods[1], Unit(3), "0"));
}

TEST_F(UnitChangesWindowTest, ModifyDialogRefusesAsksAndChanges)
{
    TFormModifyUserInfo refused(task);
    EXPECT_EQ(refused.windowTitle().toStdString(), "修改单位代码");
    refused.NewCode()->setText(QString::fromStdString(Unit(2)));
    // An existing code is refused at once with kUnitExists, before the danger question is asked.
    EXPECT_FALSE(refused.Accept());
    EXPECT_EQ(scripted.Messages().back(), texts::kUnitExists);

    TFormModifyUserInfo declined(task);
    declined.NewCode()->setText(QStringLiteral("320100000000021"));
    scripted.AnswerMessage(qs::ui::Answer::No);
    // Answering No still lets Accept return true, but Changed stays false and Unit(1) keeps its
    // old code.
    EXPECT_TRUE(declined.Accept());
    EXPECT_FALSE(declined.Changed());
    EXPECT_TRUE(api::XxbContainsRecord(task, sample.Periods[0], Unit(1), "0"));

    TFormModifyUserInfo accepted(task);
    // The padded code is trimmed, as the check on task.CurrentUserid shows.
    accepted.NewCode()->setText(QStringLiteral(" 320100000000021 "));
    // Clearing AllPeriods limits the change to the current period, so Periods[0] keeps Unit(1).
    accepted.AllPeriods()->setChecked(false);
    scripted.AnswerMessage(qs::ui::Answer::Yes);
    EXPECT_TRUE(accepted.Accept());
    EXPECT_TRUE(accepted.Changed());
    EXPECT_EQ(scripted.History().back().text, "修改单位代码是非常危险的，请仔细斟酌！确定要修改吗？");
    EXPECT_EQ(task.CurrentUserid, "320100000000021");
    EXPECT_TRUE(api::XxbContainsRecord(task, sample.Periods[1], "320100000000021", "0"));
    EXPECT_TRUE(api::XxbContainsRecord(task, sample.Periods[0], Unit(1), "0")) << "only the current period";
}

}  // namespace
}  // namespace qs::units::ui
