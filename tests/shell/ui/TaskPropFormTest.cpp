/*
 * Tests the task properties dialog, TTaskPropForm, and the main window action that runs it.
 * TaskPropDialog loads the sample task into a temporary folder with formulas installed. Its tests
 * either build the form directly, or set TaskPropRunner, which replaces the dialog's modal run,
 * and CloseAuditEditor, which replaces the formula editor; the destructor clears both hooks. The
 * control-logic tests also check that a refused OK keeps the task unchanged. TaskPropAction works
 * on the showcase task in the main window, and checks that a confirmed dialog is a single undo
 * step that Undo fully reverts.
 */
#include "shell/ui/TaskPropForm.h"

#include "formula/Install.h"
#include "lib/AuditItem.h"
#include "platform/base/App.h"
#include "share/api/report/Report.h"
#include "share/api/report/Undo.h"
#include "share/api/task/Task.h"
#include "share/api/task/TaskOption.h"
#include "shell/TaskProperties.h"
#include "shell/ui/MainWindow.h"
#include "tests/shell/ui/ShowcaseWindow.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/support/api/SampleTaskFixture.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <cstdint>
#include <vector>

namespace qs::shell::ui {
namespace {

class TaskPropDialog : public test::QtAppTest {
protected:
    TaskPropDialog()
    {
        scripted = &test::InstallScriptedUi();
        formula::Install(app);
        sample = test::LoadSampleTask(task, dir.Str() + "sample/");
    }
    ~TaskPropDialog() override
    {
        TaskPropRunner() = nullptr;
        CloseAuditEditor() = nullptr;
    }

    App app;
    test::TempDir dir;
    api::TTask task;
    sample::TSampleTask sample;
    test::ScriptedUi* scripted = nullptr;
};

TEST_F(TaskPropDialog, EightPagesInOrderOpeningOnTheFirst)
{
    // An empty TaskTag is shown as "普通任务".
    task.TaskTag = "";
    TTaskPropForm form(task);
    const char* names[] = {"常规",       "舍位平衡", "用户代码审核", "上级代码审核",
                           "上报与载入", "自动存盘", "审核关闭条件", "其它设置"};
    ASSERT_EQ(form.Pages->count(), 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(form.Pages->tabText(i).toStdString(), names[i]);
    EXPECT_EQ(form.Pages->currentIndex(), 0);
    EXPECT_EQ(form.TaskTagLabel->text().toStdString(), "普通任务");
    EXPECT_EQ(form.CaptionLabel->text().toStdString(), task.Caption);
    EXPECT_FALSE(form.CaptionLabel->isReadOnly());
    EXPECT_TRUE(form.NAmeLanbel->isReadOnly());
    EXPECT_FALSE(form.checkuseredit->isEnabled());
    EXPECT_FALSE(form.AllowUpdateUpidCheckBox->isEnabled());
    EXPECT_TRUE(form.chDeleteHzWhenSubmit->isHidden());  // not an SD task
    EXPECT_TRUE(form.Check_autoAudit->isHidden());
}

TEST_F(TaskPropDialog, ControlsFollowEachOther)
{
    task.Option->UpLoadOption = 3;
    task.Option->IsSubmitAllInBbhList = true;
    task.NeedBalanceInBalance = true;
    TTaskPropForm form(task);
    EXPECT_TRUE(form.cbSubmitAllInBbhList->isEnabled());
    EXPECT_TRUE(form.cbSubmitAllInBbhList->isChecked());
    // Index 3 enables the submit-all box. Any other index, such as 4, disables and unchecks it,
    // and going back to 3 enables it again but leaves it unchecked.
    form.UpLoadOptionComboBox->setCurrentIndex(4);
    EXPECT_FALSE(form.cbSubmitAllInBbhList->isEnabled());
    EXPECT_FALSE(form.cbSubmitAllInBbhList->isChecked());  // leaving "上报全部" clears the box
    form.UpLoadOptionComboBox->setCurrentIndex(3);
    EXPECT_TRUE(form.cbSubmitAllInBbhList->isEnabled());
    EXPECT_FALSE(form.cbSubmitAllInBbhList->isChecked());

    EXPECT_TRUE(form.BalanceDegreeRadioGroup->isEnabled());
    // Checking "no balance" disables both balance radio groups; unchecking it enables them again.
    form.NotNeedBalanceInBalanceCheckBox->click();
    EXPECT_FALSE(form.BalanceDegreeRadioGroup->isEnabled());
    EXPECT_FALSE(form.MarginDistributeMethodRadiogroup->isEnabled());
    form.NotNeedBalanceInBalanceCheckBox->click();
    EXPECT_TRUE(form.MarginDistributeMethodRadiogroup->isEnabled());
}

TEST_F(TaskPropDialog, RefusedOkStaysOpenOnTheFailingPage)
{
    const double rate = task.AdjustRate;
    int runs = 0;
    TaskPropRunner() = [&](TTaskPropForm& form) {
        ++runs;
        form.Pages->setCurrentIndex(kPropOther);
        // "1e3" is refused as the adjust rate. TryAccept switches to the balance page and selects
        // the offending text.
        form.adjustedit->setText(QStringLiteral("1e3"));
        EXPECT_FALSE(form.TryAccept());
        EXPECT_EQ(form.Pages->currentIndex(), kPropBalance);
        EXPECT_EQ(form.adjustedit->selectedText().toStdString(), "1e3");
        form.adjustedit->setText(QStringLiteral("100"));
        // Once the rate is valid, an empty user name title is the next refusal, and it switches
        // back to the other settings page.
        form.UserNameTitleEdit->clear();
        EXPECT_FALSE(form.TryAccept());
        EXPECT_EQ(form.Pages->currentIndex(), kPropOther);
        form.reject();
        return form.result();
    };
    // After the reject, EditTaskProperties returns false and leaves the task as it was: AdjustRate
    // equals its starting value and Modified stays false.
    EXPECT_FALSE(EditTaskProperties(task));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(scripted->Messages(), (std::vector<std::string>{"舍位平衡调整数量级只能为非零数值!",
                                                              "代码标题、名字标题不能为空！"}));
    EXPECT_EQ(task.AdjustRate, rate);
    EXPECT_FALSE(task.Modified);
}

TEST_F(TaskPropDialog, DefineLoopsThroughTheFormulaEditor)
{
    task.CloseAudit->Zz = "B3>0";
    std::vector<std::string> edited;
    int answers = 0;
    CloseAuditEditor() = [&](api::TReport* xxb, std::string& formula) {
        EXPECT_EQ(xxb, task.GetXxbReport());
        edited.push_back(formula);
        // The first edit is cancelled and its changed text is dropped. The second call therefore
        // still receives "B3>0", as edited shows.
        if (++answers == 1) {
            formula = "ignored";
            return false;  // cancelled: the old text stays
        }
        formula = "B3>10";
        return true;
    };
    int runs = 0;
    TaskPropRunner() = [&](TTaskPropForm& form) {
        ++runs;
        if (runs == 1) form.adjuststrEdit->setText(QStringLiteral("万元"));
        EXPECT_EQ(form.adjuststrEdit->text().toStdString(), "万元");  // the other entries stay as they were
        // Each Define click ends that run and the dialog is run again, three times in all. The
        // form keeps its entries between runs, so "万元" from the first run is still there.
        if (runs < 3) {
            form.DefineButton->click();
            return form.result();
        }
        EXPECT_EQ(form.RichEditCloseAudit->toPlainText().toStdString(), "B3>10");
        EXPECT_TRUE(form.TryAccept());
        return form.result();
    };
    EXPECT_TRUE(EditTaskProperties(task));
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(edited, (std::vector<std::string>{"B3>0", "B3>0"}));
    EXPECT_EQ(task.CloseAudit->Zz, "B3>10");
    // Accepting stores the edited Zz and also leaves Hz non-empty.
    EXPECT_FALSE(task.CloseAudit->Hz.empty());
    EXPECT_EQ(task.Adjuststr, "万元");
}

TEST_F(TaskPropDialog, ThePrintZeroBoxOffersItsThirdStateOnlyForMixedReports)
{
    for (const api::TReportItem& item : task.Reports)
        if (item.Object) item.Object->PrintZero = 1;
    task.FindReport("B1")->PrintZero = 0;
    TTaskPropForm form(task);
    EXPECT_TRUE(form.NotPrintZeroCheck->isTristate());
    EXPECT_EQ(form.NotPrintZeroCheck->checkState(), Qt::PartiallyChecked);
    // Accepting a box still partially checked changes no report: each keeps its own PrintZero.
    EXPECT_TRUE(form.TryAccept());
    EXPECT_EQ(task.FindReport("B1")->PrintZero, 0);
    EXPECT_EQ(task.FindReport("B2")->PrintZero, 1);
}

// The action on the main window: one undo step when confirmed, none when cancelled.
class TaskPropAction : public ShowcaseWindow {
protected:
    ~TaskPropAction() override { TaskPropRunner() = nullptr; }
};

TEST_F(TaskPropAction, ConfirmedChangesAreOneUndoStep)
{
    TMainForm form("Q");
    form.OpenTask(Folder());
    api::TTask& task = *form.Task();
    api::TundoFactory& undo = api::GetUndoFactory();
    const int steps = undo.UndoCount();
    const std::string caption = task.Caption;
    // A starting value of 2 becomes 0, so the start is never 2. Undo must later bring back exactly
    // this value.
    const int autoSave = task.AutoSaveInterval == 2 ? 0 : task.AutoSaveInterval;
    task.AutoSaveInterval = autoSave;
    std::vector<std::uint8_t> printZero;
    for (const api::TReport* report : PrintReports(task)) printZero.push_back(report->PrintZero);
    ASSERT_FALSE(printZero.empty());

    TaskPropRunner() = [](TTaskPropForm& dialog) {
        dialog.CaptionLabel->setText(QStringLiteral("改过的标题"));
        dialog.reject();
        return dialog.result();
    };
    form.Action("aTaskProp")->trigger();
    EXPECT_EQ(undo.UndoCount(), steps);
    EXPECT_EQ(task.Caption, caption);

    TaskPropRunner() = [](TTaskPropForm& dialog) {
        dialog.CaptionLabel->setText(QStringLiteral("改过的标题"));
        dialog.AutoSaveIntervalRadioGroup->button(2)->setChecked(true);
        dialog.DonotPrintDataCheckBox->setChecked(true);
        // The box is flipped between checked and unchecked, so at least one report's PrintZero
        // differs afterwards.
        dialog.NotPrintZeroCheck->setCheckState(
            dialog.NotPrintZeroCheck->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        dialog.TryAccept();
        return dialog.result();
    };
    form.Action("aTaskProp")->trigger();
    EXPECT_EQ(undo.UndoCount(), steps + 1);
    EXPECT_EQ(task.Caption, "改过的标题");
    EXPECT_TRUE(form.windowTitle().contains(QStringLiteral("改过的标题")));
    EXPECT_TRUE(form.AutoSaveTimer()->isActive());
    // The third autosave button must start the autosave timer at 3 minutes, 180000 ms.
    EXPECT_EQ(form.AutoSaveTimer()->interval(), 3 * 60000);
    EXPECT_TRUE(form.Action("aPrintEmptryReport")->isChecked());
    std::vector<std::uint8_t> changed;
    for (const api::TReport* report : PrintReports(task)) changed.push_back(report->PrintZero);
    EXPECT_NE(changed, printZero);

    // A single Undo restores the caption, the autosave value and every report's PrintZero, because
    // all the confirmed changes were one step.
    undo.Undo();
    EXPECT_EQ(task.Caption, caption);
    EXPECT_EQ(task.AutoSaveInterval, autoSave);
    std::vector<std::uint8_t> restored;
    for (const api::TReport* report : PrintReports(task)) restored.push_back(report->PrintZero);
    EXPECT_EQ(restored, printZero);
    // Neither run of the dialog showed a message.
    EXPECT_TRUE(scripted->Messages().empty());
}

}  // namespace
}  // namespace qs::shell::ui
