// The report property dialog and its small dialogs, and the code-group properties dialog, driven offscreen
// over the sample task: pages and enabled boxes by kind, storing on OK and staying open on an invalid
// condition, the formula wizard reached through its hook, colour schemes, code levels, total-code drops and
// the code definitions rebuilt on either button.
#include "workbook/ui/RpPropertyForm.h"

#include "formula/Install.h"
#include "platform/base/App.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/Undo.h"
#include "share/api/storage/Code.h"
#include "share/api/task/Task.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/support/api/SampleTaskFixture.h"
#include "winkit/ui/EnhanceStrGrid.h"
#include "winkit/ui/RegControls.h"
#include "workbook/rules/CodeGroups.h"
#include "workbook/rules/PropTexts.h"

#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <memory>
#include <string>
#include <vector>

namespace qs::workbook {
namespace {

// Each test gets its own App, scripted UI and copy of the sample task. Members are built in
// declaration order, so reg exists before regDir reads its path. They are destroyed in reverse, so
// app outlives everything declared after it.
class PropertyDialogs : public test::QtAppTestOf<> {
protected:
    void SetUp() override
    {
        // The formula language is installed before the task opens; the invalid display condition
        // in the OK test is only caught because formulas are parsed.
        formula::Install(app);
        ui = &test::InstallScriptedUi();
        task = test::OpenSampleTask(dir.Str() + "sample", sample, 1, 1);
    }
    // The lookup is dereferenced unchecked, so the name must be one of the sample task's reports.
    api::TReport& Report(const std::string& name) { return *task->FindReport(name); }
    // Returns the page captions in tab order, so a test can compare the whole page list in one
    // expectation.
    static std::vector<QString> Tabs(const TRpPropertyForm& form)
    {
        std::vector<QString> tabs;
        for (int i = 0; i < form.Pages->count(); ++i) tabs.push_back(form.Pages->tabText(i));
        return tabs;
    }

    App app;
    test::TempDir reg;
    test::ScopedEnv regDir{"QUILLSTACK_REGISTRY_DIR", reg.Str()};
    test::ScriptedUi* ui = nullptr;
    test::TempDir dir;
    sample::TSampleTask sample;
    std::unique_ptr<api::TTask> task;
};

TEST_F(PropertyDialogs, PagesAndBoxesFollowTheReport)
{
    // B1 is a plain report: one page, a read-only code, summing allowed and the kind locked.
    TRpPropertyForm basic(Report("B1"));
    EXPECT_EQ(basic.windowTitle(), QStringLiteral("报表属性设置"));
    EXPECT_EQ(Tabs(basic), std::vector<QString>{QStringLiteral("基本属性")});
    EXPECT_TRUE(basic.CodeEdit->isReadOnly());
    EXPECT_TRUE(basic.AutoSum->isEnabled());
    EXPECT_FALSE(basic.KindCombo->isEnabled());

    TRpPropertyForm xxb(Report("XXB"));
    EXPECT_EQ(Tabs(xxb), (std::vector<QString>{QStringLiteral("基本属性"), QStringLiteral("信息表")}));
    EXPECT_FALSE(xxb.DispCombo->isEnabled());
    EXPECT_FALSE(xxb.AutoSum->isEnabled());
    EXPECT_EQ(xxb.UnitNameGroup->text(), QStringLiteral("单位名称表元"));

    // A variable-length report without a code cell: three summary modes, two boxes disabled.
    Report("P1").IsAutoSum = 0;
    // IsAutoSum is cleared before the form is built because the form takes the flag when
    // constructed. That is why GatherGroup starts disabled and only checking AutoSum enables it.
    TRpPropertyForm planar(Report("P1"));
    EXPECT_EQ(Tabs(planar).back(), QStringLiteral("变长表"));
    EXPECT_EQ(planar.GatherMode->count(), 3);
    EXPECT_FALSE(planar.SubHJ->isEnabled());
    EXPECT_FALSE(planar.AddCode->isEnabled());
    EXPECT_FALSE(planar.AddCodeButton->isEnabled());
    EXPECT_TRUE(planar.SubTotal->isVisibleTo(&planar));
    EXPECT_FALSE(planar.GatherGroup->isEnabled());
    planar.AutoSum->setChecked(true);
    EXPECT_TRUE(planar.GatherGroup->isEnabled());
    // Index 2 is the third of the three summary modes; choosing it changes the note below the
    // combo.
    planar.GatherMode->setCurrentIndex(2);
    EXPECT_EQ(planar.GatherNote->text(), QStringLiteral("仅列出直接下级的合计行数据"));
}

TEST_F(PropertyDialogs, OkStoresOrStaysOpenWithTheError)
{
    api::TReport& b1 = Report("B1");
    TRpPropertyForm form(b1);
    form.AliasEdit->setText(QStringLiteral("别名"));
    form.NoPrintZero->setChecked(true);
    form.DispCombo->setEditText(QStringLiteral("XXB->B3+1"));
    // The condition "XXB->B3+1" is refused. ApplyAndClose returns false, the message goes to the
    // scripted UI, and the form stays open. Fields applied before the condition, such as the
    // alias, are already written to the report.
    EXPECT_FALSE(form.ApplyAndClose());
    EXPECT_EQ(ui->Messages().back(), "显示条件定义非法!");
    EXPECT_FALSE(form.Closed());
    EXPECT_EQ(b1.Alias, "别名");  // the steps before the condition stay stored

    // The wizard, reached through its hook, fills the combo.
    TFormulaRequest seen;
    // The hook stands in for the formula wizard. It records the request it was given, writes the
    // formula back through the reference, and returns true as an accepting user would.
    PropDialogHooks().EditFormula = [&](const TFormulaRequest& request, std::string& formula) {
        seen = request;
        formula = "XXB->B3>5";
        return true;
    };
    form.EditDispCondition();
    EXPECT_EQ(seen.Title, kQueryConditionTitle);
    EXPECT_EQ(seen.Caption, kDispConditionCaption);
    EXPECT_EQ(seen.ResultType, 'L');
    EXPECT_EQ(seen.Report, task->FindReport("XXB"));
    EXPECT_EQ(form.DispCombo->currentText(), QStringLiteral("XXB->B3>5"));
    EXPECT_TRUE(form.ApplyAndClose());
    EXPECT_TRUE(form.Closed());
    EXPECT_TRUE(form.ClosedWithOk());
    EXPECT_EQ(b1.dispcondition, "XXB->B3>5");
    // NoPrintZero is the inverse of the stored flag: checking the box stores PrintZero as 0.
    EXPECT_EQ(b1.PrintZero, 0);
    // The hook captures seen by reference, so it is cleared before seen goes out of scope and
    // before any later test can call it.
    PropDialogHooks().EditFormula = nullptr;

    // Cancel stores nothing.
    TRpPropertyForm cancelled(b1);
    cancelled.AliasEdit->setText(QStringLiteral("不存"));
    // close() without ApplyAndClose counts as Cancel: ClosedWithOk is false and the alias keeps
    // the value stored by the first form.
    cancelled.close();
    EXPECT_TRUE(cancelled.Closed());
    EXPECT_FALSE(cancelled.ClosedWithOk());
    EXPECT_EQ(b1.Alias, "别名");
}

// The action waits for the modeless dialog; a timer plays the user.
TEST_F(PropertyDialogs, TheActionIsOneUndoableOperation)
{
    api::TReport& b1 = Report("B1");
    b1.Alias = "旧";
    // RunReportPropertyAction blocks until the dialog closes. A zero-delay timer queues the reply,
    // which runs once the action's wait processes events. The reply finds the visible property
    // form among the top-level widgets and edits the alias before choosing OK or closing.
    const auto answer = [](bool ok) {
        QTimer::singleShot(0, [ok] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* form = dynamic_cast<TRpPropertyForm*>(w); form && form->isVisible()) {
                    form->AliasEdit->setText(QStringLiteral("新"));
                    if (ok)
                        form->ApplyAndClose();
                    else
                        form->close();
                }
        });
    };
    answer(false);
    EXPECT_FALSE(RunReportPropertyAction(b1));
    // A cancelled action leaves no undo entry.
    EXPECT_EQ(api::GetUndoFactory().UndoCount(), 0);
    answer(true);
    EXPECT_TRUE(RunReportPropertyAction(b1));
    EXPECT_EQ(b1.Alias, "新");
    // Accepting leaves exactly one closed undo entry, and undoing it puts back "旧".
    ASSERT_EQ(api::GetUndoFactory().UndoCount(), 1);
    EXPECT_FALSE(api::GetUndoFactory().IsOpen());
    api::GetUndoFactory().Undo();
    EXPECT_EQ(b1.Alias, "旧");
}

TEST_F(PropertyDialogs, ColourPlanSchemes)
{
    TColorPlanEdit plan{1, 2, 3, 4, 5, 3, 3};
    TFormColor form(plan);
    // Index 2 is the number colour, as the next check shows. Picks are accepted only while the
    // custom scheme is chosen.
    EXPECT_TRUE(form.PickColor(2, 0x0000FF));
    EXPECT_EQ(form.Plan.NumColor, 0x0000FF);
    EXPECT_TRUE(form.PickColor(4, 0x00FF00));
    form.DataSchemes->button(1)->click();  // 基本醒目
    const TColorPlanEdit basic = form.Plan;
    // The white preset keeps the character and number colours of the basic preset; only other
    // fields differ.
    form.DataSchemes->button(2)->click();  // 白色
    EXPECT_EQ(form.Plan.CharCell, basic.CharCell);
    EXPECT_EQ(form.Plan.NumColor, basic.NumColor);
    EXPECT_EQ(form.Plan.NumColor, 0xFFFFFF);
    EXPECT_FALSE(form.PickColor(0, 0x123));  // only the custom scheme picks colours
    form.DataSchemes->button(0)->click();
    EXPECT_EQ(form.Plan.NumColor, 0xFFFF00);
    // Choosing fixed scheme 0 stops picks for index 4. FixCell keeps 0x00FF00, picked earlier
    // while the scheme was still custom.
    form.FixSchemes->button(0)->click();
    EXPECT_FALSE(form.PickColor(4, 0x123));
    EXPECT_EQ(form.Plan.FixCell, 0x00FF00);
    EXPECT_EQ(form.Plan.FixCellMode, 0);
}

TEST_F(PropertyDialogs, CodeLevelsAndTotalCodes)
{
    api::TCode code;
    // The code list holds three codes: 01 with its child 0101, and 02.
    code.LoadFromStrings({"2\t2", "01\t甲", "0101\t甲一", "02\t乙"}, "T", false);
    TfrmGetCodeLevel levels(kCodeDispCaption, code, {1, kCodeDispChoices, 1});
    EXPECT_EQ(levels.Choices->button(1)->text(), QStringLiteral("只显示从顶级到第           级"));
    EXPECT_EQ(levels.Levels->count(), 2);
    EXPECT_TRUE(levels.Levels->isEnabled());
    // At level 1 only the top codes show, so 01 has no child items.
    EXPECT_EQ(levels.Preview->topLevelItem(0)->childCount(), 0);  // level 1 only
    // Choice 2 makes the preview flat and the level spin irrelevant; two items remain, 0101 first.
    levels.Choices->button(2)->click();
    EXPECT_FALSE(levels.Levels->isEnabled());
    ASSERT_EQ(levels.Preview->topLevelItemCount(), 2);
    EXPECT_EQ(levels.Preview->topLevelItem(0)->text(0), QStringLiteral("0101 甲一"));
    const api::TCodeDispOption result = levels.Result();
    EXPECT_EQ(result.Mode, 2);
    EXPECT_EQ(result.Level, 1);

    // "02" is already excluded, so two of the three codes stay available.
    Tdeffobidencode totals({"01", "0101", "02"}, {"02"});
    EXPECT_EQ(totals.Available->count(), 2);
    totals.Available->setCurrentRow(0);
    EXPECT_FALSE(totals.DropCode(totals.Available, totals.Available));  // onto its own list
    // A drop onto the other list moves the selected code "01" and appends it after the codes
    // already excluded.
    EXPECT_TRUE(totals.DropCode(totals.Available, totals.ExcludedList));
    EXPECT_EQ(totals.Excluded(), (std::vector<std::string>{"02", "01"}));
    EXPECT_EQ(totals.Available->count(), 1);
}

TEST_F(PropertyDialogs, CodeGroupPropertiesRebuildOnEitherButton)
{
    const std::string resource = task->GetResourcePath() + "/";
    // A group file is written and CodeDefs emptied, so the form finds them out of step: Changed is
    // true and the definitions get rebuilt.
    SaveGroupFile(resource + "HY.COD", {"2", "01\t甲"});
    task->CodeDefs.clear();
    {
        TDefCodeForm form(*task);
        EXPECT_EQ(form.windowTitle(), QStringLiteral("代码组属性"));
        EXPECT_EQ(form.Grid->Cell(1, 0), "代码组名");
        EXPECT_EQ(form.Grid->Cell(1, 1), "HY");
        EXPECT_TRUE(form.Changed());
        // Column 1 refuses the current cell, which moves on to column 2.
        form.Grid->setCurrentCell(1, 1);  // column 1 is not selectable
        EXPECT_EQ(form.Grid->currentColumn(), 2);
        // Finishing with Cancel still rebuilds CodeDefs from the file, but Result is false.
        form.Finish(false);
        EXPECT_FALSE(form.Result());
    }
    ASSERT_EQ(task->CodeDefs.size(), 1U);
    EXPECT_EQ(task->CodeDefs[0].Name, "HY");
    EXPECT_EQ(task->CodeDefs[0].Condition, "");

    TDefCodeForm form(*task);
    // The definitions now match the file, so a fresh form starts unchanged.
    EXPECT_FALSE(form.Changed());
    PropDialogHooks().EditFormula = [](const TFormulaRequest& request, std::string& formula) {
        EXPECT_EQ(request.ResultType, 'C');
        formula = "XXB->B2";
        return true;
    };
    // EditRoot(1) asks the hook for a text-typed formula and stores the answer as row 1's
    // condition, which marks the form changed.
    form.EditRoot(1);
    PropDialogHooks().EditFormula = nullptr;
    EXPECT_TRUE(form.Changed());
    // Return in the grid finishes with OK: the form closes, Result is true and the condition is
    // saved.
    QTest::keyClick(form.Grid, Qt::Key_Return);
    EXPECT_TRUE(form.Closed());
    EXPECT_TRUE(form.Result());
    EXPECT_EQ(task->CodeDefs[0].Condition, "XXB->B2");
}

}  // namespace
}  // namespace qs::workbook
