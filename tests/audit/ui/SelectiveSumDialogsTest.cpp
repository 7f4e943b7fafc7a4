// "选择汇总" and "保存选择汇总结果" offscreen over the sample task: the enabling by the selected units and
// the current unit, the refusals that keep the dialogs open and the options they give.
#include "audit/ui/BatchSumDialogs.h"
#include "audit/ui/SelectiveSumDialogs.h"

#include "formula/Install.h"
#include "platform/base/App.h"
#include "share/api/report/Report.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/support/api/SampleTaskFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

namespace qs::audit::ui {
namespace {

// Each test builds its dialogs over the sample task loaded into a temporary directory, and the
// scripted UI collects every refusal message so the test can read it back in order.
class SelectiveSumDialogs : public test::QtAppTest {
protected:
    void SetUp() override
    {
        ui = &test::InstallScriptedUi();
        formula::Install(app);
        test::LoadSampleTask(task, dir.Str() + "sample");
        // With two periods and the second one current, the current period index is 1, which later
        // shows up as BbqList.size() - 1.
        task.BbqList = {"2025----", "2026----"};
        task.CurrentBbq = "2026----";
        // Only B1 and B2 are marked for automatic summing, and the expected report texts "B1;B2"
        // and "B2" depend on that. Items without an Object are skipped.
        for (const api::TReportItem& item : task.Reports)
            if (item.Object) item.Object->IsAutoSum = item.Object->Name == "B1" || item.Object->Name == "B2";
    }

    App app;
    test::ScriptedUi* ui = nullptr;
    test::TempDir dir;
    api::TTask task;
};

TEST_F(SelectiveSumDialogs, EnablingFollowsTheSelectionAndTheCurrentUnit)
{
    // Each case gives the current unit type, the number of selected units, and the expected ticked
    // and enabled state of the "only selected" box.
    struct Case {
        const char* btype;
        int selected;
        bool checked, enabled;
    } cases[] = {{"9", 3, true, true}, {"9", 1, false, false}, {"0", 3, true, false}, {"0", 1, false, false}};
    // With type "9", three selected units tick the box and leave it editable, while one unit
    // leaves it off and locked. With type "0", three units tick the box but it stays locked.
    for (const Case& c : cases) {
        task.CurrentBtype = c.btype;
        TFmSelectiveSumOption dialog(task, c.selected);
        // The label names the failing case in the output, for example "9/3".
        const std::string label = std::string(c.btype) + "/" + std::to_string(c.selected);
        EXPECT_EQ(dialog.OnlySelectedBox().isChecked(), c.checked) << label;
        EXPECT_EQ(dialog.OnlySelectedBox().isEnabled(), c.enabled) << label;
        // While the box is ticked, the period group, the condition edit and its button are all
        // disabled, so each one mirrors !checked.
        EXPECT_EQ(dialog.PeriodGroup().isEnabled(), !c.checked) << label;
        EXPECT_EQ(dialog.ConditionEdit().isEnabled(), !c.checked) << label;
        EXPECT_EQ(dialog.ConditionButton().isEnabled(), !c.checked) << label;
        if (c.checked) {
            EXPECT_EQ(dialog.windowTitle().toStdString(), "汇总选择的报表户") << label;
        }
    }
}

TEST_F(SelectiveSumDialogs, CaptionNamesTheUnitWhoseLowerUnitsAreSummed)
{
    // With type "0", the caption and the unit name box both carry the registered user name in
    // quotes.
    task.RegInfo->UserName = "登记单位";
    task.CurrentBtype = "0";
    TFmSelectiveSumOption base(task, 1);
    EXPECT_EQ(base.windowTitle().toStdString(), "选择汇总--\"登记单位\"以下的报表户");
    EXPECT_EQ(base.UnitNameBox().currentText().toStdString(), "登记单位");
}

TEST_F(SelectiveSumDialogs, RefusalsKeepTheDialogOpen)
{
    task.CurrentBtype = "9";
    TFmSelectiveSumOption dialog(task, 1);
    dialog.show();
    // The first refusal is an incomplete condition, and its message quotes the condition text.
    dialog.ConditionEdit().setText(QStringLiteral("XXB->B3>"));
    dialog.Confirm();
    EXPECT_TRUE(dialog.isVisible());
    dialog.ConditionEdit().setText(QStringLiteral("XXB->B3>=10"));
    // The second refusal comes from setting the first period at index 1 after the last period at
    // index 0.
    dialog.FirstPeriodBox().setCurrentIndex(1);
    dialog.LastPeriodBox().setCurrentIndex(0);
    dialog.Confirm();
    EXPECT_TRUE(dialog.isVisible());
    dialog.LastPeriodBox().setCurrentIndex(1);
    // The third refusal comes from confirming with no report ticked.
    dialog.CheckAll(false);
    dialog.Confirm();
    EXPECT_TRUE(dialog.isVisible());
    // Each refused Confirm adds exactly one message and leaves the dialog visible, so there are
    // three messages here.
    const std::vector<std::string> messages = ui->Messages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_NE(messages[0].find("XXB->B3>"), std::string::npos);
    EXPECT_EQ(messages[1], "起始报表期不能大于终止报表期！");
    EXPECT_EQ(messages[2], "请先选择需要汇总的报表！");

    // Ticking only the second list item makes Reports "B2".
    dialog.ReportList().item(1)->setCheckState(Qt::Checked);
    // The unit name is trimmed, so " 合计 " is taken as "合计".
    dialog.UnitNameBox().setEditText(QStringLiteral(" 合计 "));
    dialog.Confirm();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const TSelectiveSumOption option = dialog.Result();
    // With one unit selected the box stays unticked, so the condition and the periods come from
    // the edits.
    EXPECT_FALSE(option.OnlySelected);
    EXPECT_EQ(option.Condition, "XXB->B3>=10");
    EXPECT_EQ(option.FirstPeriod, 1);
    EXPECT_EQ(option.LastPeriod, 1);
    EXPECT_EQ(option.Reports, "B2");
    EXPECT_EQ(option.UnitName, "合计");
}

TEST_F(SelectiveSumDialogs, SelectedUnitsAreSummedForTheCurrentPeriodAndTheRegisteredUnit)
{
    task.CurrentBtype = "9";
    // Two selected units with type "9" tick the box, so the condition text is dropped and both
    // periods become the current one, index 1 here.
    TFmSelectiveSumOption dialog(task, 2);
    dialog.ConditionEdit().setText(QStringLiteral("ignored"));
    const TSelectiveSumOption option = dialog.Result();
    EXPECT_TRUE(option.OnlySelected);
    EXPECT_EQ(option.Condition, "");
    EXPECT_EQ(option.FirstPeriod, static_cast<int>(task.BbqList.size()) - 1);
    EXPECT_EQ(option.LastPeriod, option.FirstPeriod);
    EXPECT_EQ(option.UnitId, task.RegInfo->UserId);
    EXPECT_EQ(option.Reports, "B1;B2");
}

TEST_F(SelectiveSumDialogs, SavingNeedsCodeAndName)
{
    // A blank code or a blank name is refused, each with its own message. On acceptance,
    // surrounding spaces are trimmed from both.
    struct Case {
        const char* code;
        const char* name;
        const char* message;  // nullptr: accepted
    } cases[] = {
        {" ", "x", "用户代码必须填写！"}, {"S1", " ", "用户名称必须填写！"}, {" S1 ", " 合计 ", nullptr}};
    for (const Case& c : cases) {
        TFmSaveSelectiveSum dialog(c.code, c.name);
        dialog.show();
        // Messages pile up on the shared scripted UI across cases, so each case counts from this
        // point to check for exactly one new message.
        const std::size_t before = ui->Messages().size();
        dialog.Confirm();
        if (c.message) {
            ASSERT_EQ(ui->Messages().size(), before + 1);
            EXPECT_EQ(ui->Messages().back(), c.message);
            EXPECT_TRUE(dialog.isVisible());
        } else {
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_EQ(dialog.Code(), "S1");
            EXPECT_EQ(dialog.Name(), "合计");
        }
    }
}

TEST_F(SelectiveSumDialogs, PeriodsOfTheBatchSummaryNeedOneTicked)
{
    // The period picker starts with every period ticked, so Periods equals BbqList.
    TfrmSelecthzbbq dialog(task);
    dialog.show();
    EXPECT_EQ(dialog.Periods(), task.BbqList);
    // Unticking every period and then confirming is refused with a single message.
    dialog.CheckAll(false);
    dialog.Confirm();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(ui->Messages(), std::vector<std::string>{"至少选择一个报表期"});
    // Ticking only the second item leaves "2026----" as the sole period.
    dialog.List().item(1)->setCheckState(Qt::Checked);
    dialog.Confirm();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Periods(), std::vector<std::string>{"2026----"});
}

}  // namespace
}  // namespace qs::audit::ui
