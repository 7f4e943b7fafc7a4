// "取值范围设置" and "指标范围编辑" over the sample task, whose only range is B1->B1's "@>=0" (selected, ranges
// audited as logic audit): the rows and
// the mode loaded, the refusals of a new row, and the ranges and the selection written by "确定".
#include "audit/ui/DataRangeDialogs.h"

#include "audit/DataRanges.h"
#include "formula/Install.h"
#include "lib/FileUtils.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/task/Task.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/support/api/SampleTaskFixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace qs::audit::ui {
namespace {

class DataRangeDialogs : public test::QtAppTest {
protected:
    void SetUp() override
    {
        ui = &test::InstallScriptedUi();
        formula::Install(app);
        sample = test::LoadSampleTask(task, dir.Str() + "sample");
    }
    // Column 1 holds the range and column 2 the indicator; the dialog's tree is flat.
    static std::string Row(const QTreeWidget& rows, int index, int column)
    {
        return rows.topLevelItem(index)->text(column).toStdString();
    }

    App app;
    test::ScriptedUi* ui = nullptr;
    test::TempDir dir;
    sample::TSampleTask sample;
    api::TTask task;
};

TEST_F(DataRangeDialogs, RowsAreLoadedAndNewOnesRefusedAsTheIndicatorRequires)
{
    // Loads every report's ranges together with the selection file's mode and ticks.
    TFrmZbDataRangeSet dialog(task);
    QTreeWidget& rows = dialog.Rows();
    ASSERT_EQ(rows.topLevelItemCount(), 1);
    EXPECT_EQ(Row(rows, 0, 1), "@>=0");
    EXPECT_EQ(Row(rows, 0, 2), "B1->B1");
    // The sample's file: ranges audited as logic audit, B1->B1 selected.
    EXPECT_EQ(rows.topLevelItem(0)->checkState(0), Qt::Checked);
    EXPECT_TRUE(dialog.TakesPartBox().isChecked());
    EXPECT_TRUE(dialog.LogicButton().isChecked());
    EXPECT_TRUE(dialog.PlausibilityButton().isEnabled());
    // Unticking "takes part" disables both mode buttons.
    dialog.TakesPartBox().click();
    EXPECT_FALSE(dialog.LogicButton().isEnabled());
    EXPECT_FALSE(dialog.PlausibilityButton().isEnabled());

    struct Case {
        const char* indicator;
        const char* error;
    };
    // A missing cell, a text cell, and a duplicate. The duplicate check ignores case, so "b1->b1"
    // meets B1->B1.
    const Case cases[] = {
        {"B1->Z99", "指标:B1->Z99不存在!"},
        {"B2->B2", "指标:B2->B2不是数值型表元!"},  // the remark is text
        {"b1->b1", "指标:b1->b1已经存在!"},
    };
    for (const Case& c : cases) {
        try {
            // Each refusal is thrown as an Exception carrying its message; reaching ADD_FAILURE
            // means the row was accepted.
            dialog.AddRow(c.indicator, "@>0");
            ADD_FAILURE() << c.indicator;
        } catch (const Exception& error) {
            EXPECT_STREQ(error.what(), c.error);
        }
    }
    // A valid row is added unticked.
    dialog.AddRow("B2->B4", "@<=100");
    ASSERT_EQ(rows.topLevelItemCount(), 2);
    EXPECT_EQ(Row(rows, 1, 2), "B2->B4");
    EXPECT_EQ(rows.topLevelItem(1)->checkState(0), Qt::Unchecked);
}

TEST_F(DataRangeDialogs, ConfirmingWritesTheRangesTheModeAndTheTickedIndicators)
{
    TFrmZbDataRangeSet dialog(task);
    QTreeWidget& rows = dialog.Rows();
    dialog.AddRow("B2->B4", "@<=100");
    // Replaces the edit dialog so that ModifySelectedRow takes the range directly; returning true
    // accepts it.
    dialog.RangeEditor = [](const std::string& indicator, const std::string&, std::string& range) {
        EXPECT_EQ(indicator, "B2->B4");
        range = "@<=200";
        return true;
    };
    rows.setCurrentItem(rows.topLevelItem(1));
    dialog.ModifySelectedRow();
    EXPECT_EQ(Row(rows, 1, 1), "@<=200");
    rows.topLevelItem(1)->setCheckState(0, Qt::Checked);
    rows.setCurrentItem(rows.topLevelItem(0));
    // Removes the current row, B1->B1, so confirming clears its range.
    dialog.DeleteSelectedRow();  // B1->B1 loses its range
    dialog.TakesPartBox().setChecked(true);
    // The plausibility mode is written as zbdatarangecheck=2.
    dialog.PlausibilityButton().setChecked(true);
    dialog.Confirm();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(task.FindReport("B1")->FindDataCell("B1")->dataRange, "");
    EXPECT_EQ(task.FindReport("B2")->FindDataCell("B4")->dataRange, "@<=200");
    // Only reports whose ranges changed are marked; XXB has no range and stays unmarked.
    EXPECT_TRUE(task.FindReport("B1")->DefinitionChanged);
    EXPECT_TRUE(task.FindReport("B2")->DefinitionChanged);
    EXPECT_FALSE(task.FindReport("XXB")->DefinitionChanged);
    // The file holds the mode line followed by each ticked indicator, with CRLF endings; B1->B1 is
    // gone because its row was deleted.
    EXPECT_EQ(lib::LoadFileToStr(DataRangeFile(task)), "zbdatarangecheck=2\r\nB2->B4\r\n");
    EXPECT_EQ(GetDataRangeSelect(task).Mode, 2);
}

TEST_F(DataRangeDialogs, TheEditDialogNeedsAnIndicatorAndKeepsAGivenOne)
{
    // Empty indicator, name and range; the last flag, true in the second dialog, locks the
    // indicator field.
    TFrmEditZbDataRange fresh("", "", "", false);
    fresh.Confirm();
    EXPECT_EQ(ui->Messages(), std::vector<std::string>{"指标不能为空!"});
    EXPECT_NE(fresh.result(), QDialog::Accepted);
    fresh.IndicatorEdit().setText(QStringLiteral("B2->B4"));
    // The range is trimmed when read back.
    fresh.RangeEdit().setText(QStringLiteral(" @>=1 "));
    fresh.Confirm();
    EXPECT_EQ(fresh.result(), QDialog::Accepted);
    EXPECT_EQ(fresh.Indicator(), "B2->B4");
    EXPECT_EQ(fresh.Range(), "@>=1");

    TFrmEditZbDataRange change("B1->B1", "营业收入", "@>=0", true);
    EXPECT_FALSE(change.IndicatorEdit().isEnabled());
}

}  // namespace
}  // namespace qs::audit::ui
