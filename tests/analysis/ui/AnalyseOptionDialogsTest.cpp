// "分析范围设定" and "分析模板": the unit ranges' click rule against loading, the pages shown, the period
// offsets, the plan menu's name check, and the plans dialog's add, rename and cancel against the file.
#include "analysis/ui/AnalyseOptionDialogs.h"

#include <QButtonGroup>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "analysis/Install.h"
#include "analysis/ui/FilterDialogs.h"
#include "formula/Install.h"
#include "platform/base/App.h"
#include "platform/base/Seam.h"
#include "platform/encoding/Gbk.h"
#include "platform/ui/qt/QtText.h"
#include "scripts/sampletask/SampleBuild.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/Report.h"
#include "share/api/seams/AnalysisSeam.h"
#include "share/api/task/Task.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"

namespace qs::analysis::ui {
namespace {

// Loads the showcase task with the current period "202403--" and adds a 2×2 fixed analysis sheet
// "F". The sheet gets its analysis object through the analysis seam, and the tests edit that
// object's filter option. They drive TfrmAnalyseOption and TfrmAnalysisPlans directly and answer
// input boxes in queue order through the scripted UI. They read the plans file back to show that
// nothing is written until "确定".
class AnalyseOptionDialogs : public qs::test::QtAppTest {
protected:
    AnalyseOptionDialogs() : scripted(qs::test::InstallScriptedUi())
    {
        formula::Install(app);
        Install(app);
        sample::MakeShowcaseTask(dir.Str() + "t");
        task.LoadFromFolder(dir.Str() + "t", true);
        task.LoadBbqList();
        task.CurrentBbq = "202403--";
        // The sheet is indexed before the task adopts it, and its analysis object is made only
        // after it belongs to the task.
        auto owned = sample::NewReport(task, "F", api::rkFormatCal, 2, 2);
        sheet = owned.get();
        sheet->IndexCells();
        task.AddReport(api::AdoptOwned<api::TReport>(std::move(owned)));
        sheet->AnalyseObj = Seam<api::IAnalysisSeam>().MakeAnalyseObj(api::rkFormatCal, *sheet);
        option = FilterOf(*sheet->AnalyseObj);
    }
    // Clears the dialog runner that PlansDialogWritesOnlyOnOk installs, so later tests open
    // editors without that lambda.
    ~AnalyseOptionDialogs() override { FilterDialogRunner() = nullptr; }
    std::string PlansFile()
    {
        // The plans file is stored in GBK and is converted to UTF-8 here so it can be compared
        // with the literals in these tests.
        return enc::GbkToUtf8(qs::test::ReadFileBytes(TAnalysisPlans(task).FileName()));
    }

    App app;
    qs::test::ScriptedUi& scripted;
    qs::test::TempDir dir;
    api::TTask task;
    api::TReport* sheet = nullptr;
    TFilterOption* option = nullptr;
};

TEST_F(AnalyseOptionDialogs, LoadingKeepsTheUnitKindAndClickingARangeSetsIt)
{
    option->BBhRange = brDirectNodeofRoot;
    option->BtypeOption = boHzUser;
    TfrmAnalyseOption dialog(*option, false);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("分析范围设定"));
    // Four pages: a fixed analysis sheet has no planar page.
    EXPECT_EQ(dialog.pages->count(), 4);  // no planar page for a fixed analysis sheet
    EXPECT_EQ(dialog.btypeGroup->checkedId(), boHzUser);
    QStringList shown;
    for (QAbstractButton* b : dialog.rangeGroup->buttons()) shown << b->text();
    EXPECT_EQ(shown, (QStringList{"全部报表户", "根节点直接下级", "选择的报表户", "当前节点全部下级",
                                  "当前节点直接下级"}));
    // Choosing a range sets the unit kind: brSelected keeps boHzUser, brAllBBH gives boBasicUser,
    // and brDirectNodeofRoot gives BoAllUser.
    dialog.ChooseRange(brSelected);
    EXPECT_EQ(dialog.btypeGroup->checkedId(), boHzUser);
    dialog.ChooseRange(brAllBBH);
    EXPECT_EQ(dialog.btypeGroup->checkedId(), boBasicUser);
    dialog.ChooseRange(brDirectNodeofRoot);
    EXPECT_EQ(dialog.btypeGroup->checkedId(), BoAllUser);

    // The ends move by offsets; the option changes only on "确定".
    dialog.MoveFrom(-1);
    // An offset of -1 moves the start from the current "202403--" to "202402--" and leaves the end
    // where it was.
    EXPECT_EQ(S(dialog.fromEdit->text()), task.BbqToCaption("202402--"));
    EXPECT_EQ(S(dialog.toEdit->text()), task.BbqToCaption("202403--"));
    EXPECT_EQ(option->BBhRange, brDirectNodeofRoot);
    EXPECT_EQ(option->BtypeOption, boHzUser);
    // Only accepting copies the dialog's state into the option, which is why the checks above
    // still show the old values.
    ASSERT_TRUE(dialog.TryAccept());
    EXPECT_EQ(option->BtypeOption, BoAllUser);
    EXPECT_EQ(option->BBQOption.FromBBQ, "202402--");
}

TEST_F(AnalyseOptionDialogs, PlanMenuRefusesATakenNameAndPlanModeHidesTheMenus)
{
    TfrmAnalyseOption dialog(*option, false);
    EXPECT_FALSE(dialog.planButton->isHidden());
    // Saving under a new name writes the file straight away, with "count=1".
    scripted.AnswerValues(std::vector<std::string>{"年度"});
    ASSERT_TRUE(dialog.SaveAsPlan());
    EXPECT_NE(PlansFile().find("count=1"), std::string::npos);
    // The same name is refused and the box stays open for the next answer; cancelling saves nothing.
    scripted.AnswerValues(std::vector<std::string>{" 年度 "});
    scripted.AnswerValues(std::nullopt);
    EXPECT_FALSE(dialog.SaveAsPlan());
    EXPECT_EQ(scripted.Messages().back(), "\"年度\"已存在,请重新命名!");
    EXPECT_EQ(dialog.Plans.Count(), 1);

    // In plan mode the plan menu and the apply button are both hidden.
    TfrmAnalyseOption planDialog(*option, true);
    EXPECT_TRUE(planDialog.planButton->isHidden());
    EXPECT_TRUE(planDialog.applyButton->isHidden());
}

TEST_F(AnalyseOptionDialogs, PlansDialogWritesOnlyOnOk)
{
    {
        TfrmAnalysisPlans dialog(task);
        EXPECT_EQ(dialog.list->count(), 0);
        // Accepting with no plans still writes the file, as "count=0".
        ASSERT_TRUE(dialog.TryAccept());
    }
    EXPECT_EQ(PlansFile(), "count=0");
    // Each editor that AddPlan opens chooses brSelected and accepts, so every added plan carries
    // that range.
    FilterDialogRunner() = [](QDialog& dialog) {
        auto* editor = dynamic_cast<TfrmAnalyseOption*>(&dialog);
        if (!editor) return int(QDialog::Rejected);
        editor->ChooseRange(brSelected);
        return int(editor->TryAccept() ? QDialog::Accepted : QDialog::Rejected);
    };
    TfrmAnalysisPlans dialog(task);
    scripted.AnswerValues(std::vector<std::string>{"a"});
    dialog.AddPlan();
    scripted.AnswerValues(std::vector<std::string>{"b"});
    dialog.AddPlan();
    ASSERT_EQ(dialog.list->count(), 2);
    EXPECT_EQ(dialog.Plans.Items(0).Option().BBhRange, brSelected);
    // Renaming to its own name passes; to the other plan's name is refused.
    dialog.list->setCurrentRow(1);
    scripted.AnswerValues(std::vector<std::string>{"a"});
    scripted.AnswerValues(std::vector<std::string>{"b"});
    dialog.RenameSelected();
    EXPECT_EQ(scripted.Messages().back(), "\"a\"已存在!");
    EXPECT_EQ(PlansFile(), "count=0");  // nothing written before "确定"
    ASSERT_TRUE(dialog.TryAccept());
    // Reloading from the file shows that accepting wrote both plans, and the edited range with
    // them.
    TAnalysisPlans back(task);
    back.Load();
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.Items(1).Name(), "b");
    EXPECT_EQ(back.Items(1).Option().BBhRange, brSelected);
}

}  // namespace
}  // namespace qs::analysis::ui
