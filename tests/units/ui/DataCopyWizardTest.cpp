// The data-copy wizard "任务数据拷贝" driven offscreen through its buttons.
#include "units/ui/DataCopyWizard.h"
#include "units/ui/ScriptEditor.h"
#include "units/ui/TaskRelationWindows.h"

#include "formula/Install.h"
#include "lib/RpBbq.h"
#include "platform/base/App.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/folder/TaskRegMgr.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/support/api/SampleTaskFixture.h"
#include "tests/units/ui/DropOnto.h"
#include "units/scripts/TaskScripts.h"
#include "units/scripts/Texts.h"
#include "units/scripts/UpdateScript.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace qs::units::ui::copy_wizard_test {
namespace {

namespace stdfs = std::filesystem;

class DataCopyWizardTest : public qs::test::QtAppTest {
protected:
    // Each test gets a freshly made sample task in srcFolder and a sample copy loaded from
    // dstFolder as the open task, with its period list loaded.
    DataCopyWizardTest() : scripted(qs::test::InstallScriptedUi())
    {
        formula::Install(app);
        sample = sample::MakeSampleTask(srcFolder);
        qs::test::LoadSampleTask(open, dstFolder);
        open.LoadBbqList();
    }

    // Changes the source task's period type on disk.
    void SetSourcePeriodType(std::uint8_t type)
    {
        // Loads the source task without the second option, sets BbqType and saves it under its own
        // file name. It must be called before a wizard reads the source.
        api::TTask t;
        t.LoadFromFolder(srcFolder, false);
        t.BbqType = type;
        t.SaveToFile(t.FileName);
    }

    // Through the task page and the script page with the automatic pairing.
    void GoToPeriods(TfrmDataCopy& wizard)
    {
        // Prepare fills the destination row from the open task. Once the source folder is typed,
        // Next must reach the script page, where, with nothing stored yet, automatic pairing is
        // chosen and the stored-script option is disabled.
        wizard.Prepare();
        EXPECT_FALSE(wizard.DestEdit().text().isEmpty()) << "the open task's folder fills its row";
        wizard.SourceEdit().setText(QString::fromStdString(srcFolder));
        wizard.NextButton().click();
        ASSERT_EQ(wizard.Page(), TfrmDataCopy::pgDefineScript) << testing::PrintToString(scripted.Messages());
        EXPECT_TRUE(wizard.AutoPair().isChecked());
        EXPECT_FALSE(wizard.UseStored().isEnabled());
        wizard.NextButton().click();
    }

    // The script files of the pair: in the open task's "source" folder and in the source task's "dest" folder.
    std::pair<std::vector<std::string>, std::vector<std::string>> StoredScripts() const
    {
        // The first list comes from the open task's "source" folder and the second from the source
        // task's "dest" folder.
        return {scripts::ListScriptFiles(scripts::ScriptFolder(open.GetTaskPath(), "source")),
                scripts::ListScriptFiles(scripts::ScriptFolder(srcFolder, "dest"))};
    }

    // One complete script in each folder, a couple for every report of the sample in both.
    void ExpectStoredOnceInBoth() const
    {
        // Each side must hold exactly one script. Both scripts need one couple per sample report,
        // equal couple counts, and a complete open-side script.
        const auto [a, b] = StoredScripts();
        ASSERT_EQ(a.size(), 1u);
        ASSERT_EQ(b.size(), 1u);
        scripts::TUpdateScript sa, sb;
        sa.LoadFromFile(a[0]);
        sb.LoadFromFile(b[0]);
        EXPECT_EQ(sa.Couples.size(), sample.Reports.size());
        EXPECT_EQ(sb.Couples.size(), sa.Couples.size());
        EXPECT_TRUE(sa.IsComplete());
    }

    qs::test::TempDir dir;
    App app;
    qs::test::ScriptedUi& scripted;
    std::string srcFolder = dir.Str() + "src.QVF";
    std::string dstFolder = dir.Str() + "dst.QVF";
    sample::TSampleTask sample;
    api::TTask open;
};

TEST_F(DataCopyWizardTest, TaskChecksRefuseMissingAndEqualFolders)
{
    TfrmDataCopy wizard(&open);
    wizard.Prepare();
    // An empty path and a missing folder both give kNoSourceTask. The open task's own folder with
    // a trailing slash gives kSameTasks, so folders are compared beyond their raw text. Every
    // refusal keeps the wizard on pgSelectTask.
    struct Case {
        std::string source;
        std::string error;
    } cases[] = {
        {"", scripts::texts::kNoSourceTask},
        {dir.Str() + "nowhere.QVF", scripts::texts::kNoSourceTask},
        {dstFolder + "/", scripts::texts::kSameTasks},
    };
    for (const Case& c : cases) {
        wizard.SourceEdit().setText(QString::fromStdString(c.source));
        wizard.NextButton().click();
        EXPECT_EQ(wizard.Page(), TfrmDataCopy::pgSelectTask);
        ASSERT_FALSE(scripted.Messages().empty());
        EXPECT_EQ(scripted.Messages().back(), c.error) << c.source;
    }
}

TEST_F(DataCopyWizardTest, OneMainDatasetSkipsTheDatasetPageAndBackStaysOnThePeriods)
{
    TfrmDataCopy wizard(&open);
    GoToPeriods(wizard);
    // With one main dataset on each side, the pairs become "main\tmain" and the dataset page is
    // skipped. Back is disabled, so clicking it leaves the page unchanged.
    ASSERT_EQ(wizard.Page(), TfrmDataCopy::pgDefineBbq) << testing::PrintToString(scripted.Messages());
    EXPECT_EQ(wizard.Script().DatasetPairs, "main\tmain");
    EXPECT_FALSE(wizard.BackButton().isEnabled());
    wizard.BackButton().click();
    EXPECT_EQ(wizard.Page(), TfrmDataCopy::pgDefineBbq);
    // The same period type lets every choice be made; the lists serve only the chosen pairs.
    EXPECT_TRUE(wizard.AllPeriods().isEnabled());
    EXPECT_TRUE(wizard.AllPeriods().isChecked());
    EXPECT_FALSE(wizard.SourcePeriods().isEnabled());
    // The source period list still holds every sample period, though it is disabled.
    EXPECT_EQ(wizard.SourcePeriods().count(), static_cast<int>(sample.Periods.size()));
}

TEST_F(DataCopyWizardTest, DifferentPeriodTypesForceChosenPeriodPairs)
{
    // The source is made monthly before the wizard reads it.
    SetSourcePeriodType(lib::bkMonth);
    TfrmDataCopy wizard(&open);
    GoToPeriods(wizard);
    ASSERT_EQ(wizard.Page(), TfrmDataCopy::pgDefineBbq);
    // Only chosen period pairs remain possible, with the all-periods and last-period options
    // disabled and the source list enabled.
    EXPECT_TRUE(wizard.PairedPeriods().isChecked());
    EXPECT_FALSE(wizard.AllPeriods().isEnabled());
    EXPECT_FALSE(wizard.LastPeriod().isEnabled());
    EXPECT_TRUE(wizard.SourcePeriods().isEnabled());
    // Nothing paired: refused, the wizard stays.
    wizard.NextButton().click();
    EXPECT_EQ(wizard.Page(), TfrmDataCopy::pgDefineBbq);
    EXPECT_EQ(scripted.Messages().back(), scripts::texts::kPairPeriods);
    // Pair the first source period with the last destination period, undo and pair again.
    wizard.SourcePeriods().setCurrentRow(0);
    wizard.DestPeriods().setCurrentRow(wizard.DestPeriods().count() - 1);
    wizard.PairButton().click();
    wizard.UnpairButton().click();
    wizard.NextButton().click();
    EXPECT_EQ(wizard.Page(), TfrmDataCopy::pgDefineBbq);
    wizard.PairButton().click();
    wizard.NextButton().click();
    ASSERT_EQ(wizard.Page(), TfrmDataCopy::pgDefineUser);
    // Chosen pairs give BbqCopyType 2, and BbqPairs holds "source\tdest\r\n" for each pair.
    EXPECT_EQ(wizard.Script().BbqCopyType, 2);
    EXPECT_EQ(wizard.Script().BbqPairs,
              wizard.SourceTask()->BbqList.front() + "\t" + open.BbqList.back() + "\r\n");
}

// A source period dragged onto a destination period pairs the two as ">" does.
TEST_F(DataCopyWizardTest, DroppingASourcePeriodPairsIt)
{
    SetSourcePeriodType(lib::bkMonth);
    TfrmDataCopy wizard(&open);
    GoToPeriods(wizard);
    ASSERT_EQ(wizard.Page(), TfrmDataCopy::pgDefineBbq);
    // The wizard is shown before the drop.
    wizard.show();
    QListWidget& dst = wizard.DestPeriods();
    wizard.SourcePeriods().setCurrentRow(0);
    dst.setCurrentRow(0);
    // Row 0 is current in the destination, but the drop lands on the last row. The resulting pair
    // equals the one the button made in the test above.
    EXPECT_TRUE(qs::test::DropOnto(wizard.SourcePeriods(), dst, dst.model()->index(dst.count() - 1, 0)));
    wizard.NextButton().click();
    ASSERT_EQ(wizard.Page(), TfrmDataCopy::pgDefineUser) << testing::PrintToString(scripted.Messages());
    EXPECT_EQ(wizard.Script().BbqPairs,
              wizard.SourceTask()->BbqList.front() + "\t" + open.BbqList.back() + "\r\n");
}

TEST_F(DataCopyWizardTest, StartingStoresTheScriptInBothTasksAndCopies)
{
    TfrmDataCopy wizard(&open);
    GoToPeriods(wizard);
    // The last period is chosen, so Next goes straight on to the unit page.
    wizard.LastPeriod().setChecked(true);
    wizard.NextButton().click();
    ASSERT_EQ(wizard.Page(), TfrmDataCopy::pgDefineUser);
    // A pair list that stays empty is refused.
    wizard.PairedUnits().setChecked(true);
    wizard.StartButton().click();
    EXPECT_EQ(scripted.Messages().back(), scripts::texts::kChooseUnits);
    EXPECT_EQ(wizard.Page(), TfrmDataCopy::pgDefineUser);
    // A second pair into the same destination unit is refused.
    const sample::TSampleUnit& u = sample.Units[1];
    // AddUnitPair returns false and reports kUnitExists when the destination unit is already
    // paired, so the list keeps one row.
    EXPECT_TRUE(wizard.AddUnitPair(u.UserId, "0", u.UserId, "0"));
    EXPECT_FALSE(wizard.AddUnitPair(sample.Units[2].UserId, "0", u.UserId, "0"));
    EXPECT_EQ(scripted.Messages().back(), scripts::texts::kUnitExists);
    EXPECT_EQ(wizard.UnitPairs().count(), 1);
    // Every unit of the existing data is asked about: overwrite all.
    scripted.AnswerChoice(0 | qs::ui::kChoiceCheck1);
    // AllAnswered then confirms that the scripted choice was consumed by the run's question.
    wizard.StartButton().click();
    // After the run the wizard shows pgProgress, its cancel button reads "关闭", and one unit has
    // been copied.
    EXPECT_EQ(wizard.Page(), TfrmDataCopy::pgProgress);
    EXPECT_EQ(wizard.CancelButton().text(), QStringLiteral("关闭"));
    EXPECT_EQ(wizard.Script().CopiedCount, 1);
    EXPECT_TRUE(scripted.AllAnswered());
    // The open side's file is named after the source task's MajorVersion plus ".script", and the
    // source side gets one file in its "dest" folder.
    const auto stored = scripts::ListScriptFiles(scripts::ScriptFolder(open.GetTaskPath(), "source"));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stdfs::path(stored[0]).filename().string(),
              wizard.SourceTask()->RegInfo->MajorVersion + ".script");
    EXPECT_EQ(scripts::ListScriptFiles(scripts::ScriptFolder(srcFolder, "dest")).size(), 1u);
    // The stored script now comes first on a new run.
    TfrmDataCopy again(&open);
    again.Prepare();
    again.SourceEdit().setText(QString::fromStdString(srcFolder));
    again.NextButton().click();
    ASSERT_EQ(again.Page(), TfrmDataCopy::pgDefineScript);
    EXPECT_TRUE(again.UseStored().isChecked());
}

TEST_F(DataCopyWizardTest, DefineOnlyWithAutomaticPairingStoresTheSameScriptTwiceAndCopiesNothing)
{
    TfrmDataCopy wizard(&open);
    // Define-only is set before Prepare and shows as ticked on the script page. With automatic
    // pairing, Next there accepts the dialog at once, storing the script in both tasks and copying
    // nothing.
    wizard.SetDefineOnly(true);
    wizard.Prepare();
    // The open task is the destination here: the source row is filled.
    wizard.SourceEdit().setText(QString::fromStdString(srcFolder));
    wizard.NextButton().click();
    ASSERT_EQ(wizard.Page(), TfrmDataCopy::pgDefineScript);
    EXPECT_TRUE(wizard.DefineOnlyBox().isChecked());
    wizard.NextButton().click();
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
    ExpectStoredOnceInBoth();
    EXPECT_EQ(wizard.Script().CopiedCount, 0);
}

// "重新定义对应关系" opens the script editor: cancelled, the wizard stays and nothing is stored; finished,
// the script goes under both names and, to define only, the wizard closes without copying.
TEST_F(DataCopyWizardTest, RedefiningOpensTheEditorAndStoresItsScriptInBothTasks)
{
    TfrmDataCopy wizard(&open);
    wizard.Prepare();
    wizard.SourceEdit().setText(QString::fromStdString(srcFolder));
    wizard.NextButton().click();
    ASSERT_EQ(wizard.Page(), TfrmDataCopy::pgDefineScript) << testing::PrintToString(scripted.Messages());
    // Choosing Redefine enables the define-only box.
    wizard.Redefine().setChecked(true);
    ASSERT_TRUE(wizard.DefineOnlyBox().isEnabled());
    wizard.DefineOnlyBox().setChecked(true);

    bool shown = false;
    // The callback runs when the editor opens modally. The editor starts with no couples, and
    // cancelling it leaves the wizard on the script page, unaccepted, with no script stored.
    qs::test::WhenModalShown<TfrmDefineScript>([&](TfrmDefineScript& editor) {
        shown = true;
        EXPECT_TRUE(editor.Script().Couples.empty());
        editor.CancelButton().click();
    });
    wizard.NextButton().click();
    EXPECT_TRUE(shown);
    EXPECT_EQ(wizard.Page(), TfrmDataCopy::pgDefineScript);
    EXPECT_EQ(wizard.result(), 0);
    EXPECT_TRUE(StoredScripts().first.empty());
    EXPECT_TRUE(StoredScripts().second.empty());

    // This time the first action of the auto-reports menu and the third of the all-cells menu
    // build the couples before Finish. The script must then be stored on both sides with no
    // message shown at all.
    qs::test::WhenModalShown<TfrmDefineScript>([&](TfrmDefineScript& editor) {
        editor.AutoReportsMenu().actions().at(0)->trigger();
        editor.AllCellsMenu().actions().at(2)->trigger();
        editor.FinishButton().click();
    });
    wizard.NextButton().click();
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
    ExpectStoredOnceInBoth();
    EXPECT_EQ(wizard.Script().CopiedCount, 0);
    EXPECT_TRUE(scripted.Messages().empty()) << testing::PrintToString(scripted.Messages());
}

TEST_F(DataCopyWizardTest, ARelationDefinedAutomaticallyIsInstalledShownAndDeletedInBothTasks)
{
    api::TTask source;
    source.LoadFromFolder(srcFolder, false);
    // The test requires the two tasks to have different MajorVersion values.
    ASSERT_NE(source.RegInfo->MajorVersion, open.RegInfo->MajorVersion);
    // Both tasks are registered so that TfrmDefineCopy can list them.
    api::GetRpTaskRegMgr().RegisterTask(source.RegInfo->Guid, source.RegInfo->MajorVersion, "1", "源",
                                        source.FileName);
    api::GetRpTaskRegMgr().RegisterTask(open.RegInfo->Guid, open.RegInfo->MajorVersion, "1", "本",
                                        open.FileName);
    {
        TfrmDefineCopy window(open);
        // The open task's own entry is left out of the list.
        ASSERT_EQ(window.Tasks().count(), 1);
        // Before any relation, IsRelated(1) is false.
        EXPECT_FALSE(window.IsRelated(1));
        // Next with no task chosen gives kNameRelatedTask.
        window.NextButton().click();
        EXPECT_EQ(scripted.Messages().back(), scripts::texts::kNameRelatedTask);
        window.Tasks().setCurrentIndex(0);
        window.NextButton().click();
        ASSERT_EQ(window.Page(), 1) << testing::PrintToString(scripted.Messages());
        // ByField with Define creates the relation and accepts the window.
        window.ByField().setChecked(true);
        window.DefineButton().click();
        EXPECT_EQ(window.result(), QDialog::Accepted);
    }
    const auto imports = scripts::ListScriptFiles(scripts::ScriptFolder(open.GetTaskPath(), "source"));
    ASSERT_EQ(imports.size(), 1u);
    EXPECT_EQ(scripts::ListScriptFiles(scripts::ScriptFolder(srcFolder, "dest")).size(), 1u);
    {
        TfrmDefineCopy window(open);
        // The source task's registry index counts as related while the open task is the
        // destination. Switching the open task to source shows no relation.
        const int entry = api::GetRpTaskRegMgr().IndexOfFileName(source.FileName);
        EXPECT_TRUE(window.IsRelated(entry));
        window.OpenIsSource().click();
        EXPECT_FALSE(window.IsRelated(entry)) << "no relation with the open task as source";
    }
    // Deleting from the open task's window removes the other task's copy too.
    TfrmunDefineDatacopy remove(open.GetTaskPath());
    // The open task is the destination of the relation, so the source list holds one row,
    // captioned with the source task, and the other list is empty.
    EXPECT_EQ(remove.DestList().topLevelItemCount(), 0);
    ASSERT_EQ(remove.SourceList().topLevelItemCount(), 1);
    EXPECT_EQ(remove.SourceList().topLevelItem(0)->text(0).toStdString(), source.Caption);
    remove.SourceList().setCurrentItem(remove.SourceList().topLevelItem(0));
    // No keeps the row. Yes removes it together with the script files in both tasks' folders.
    scripted.AnswerMessage(qs::ui::Answer::No);
    remove.DeleteFrom(remove.SourceList());
    EXPECT_EQ(remove.SourceList().topLevelItemCount(), 1);
    scripted.AnswerMessage(qs::ui::Answer::Yes);
    remove.DeleteFrom(remove.SourceList());
    EXPECT_EQ(remove.SourceList().topLevelItemCount(), 0);
    EXPECT_TRUE(scripts::ListScriptFiles(scripts::ScriptFolder(open.GetTaskPath(), "source")).empty());
    EXPECT_TRUE(scripts::ListScriptFiles(scripts::ScriptFolder(srcFolder, "dest")).empty());
}

}  // namespace
}  // namespace qs::units::ui::copy_wizard_test
