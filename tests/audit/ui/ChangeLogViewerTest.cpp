// "数据修改日志" over the sample task's log: the tabs and the enabling rules, a query by unit code over the
// chosen report, the difference filter in the label's unit, and no viewer without a log.
#include "audit/ui/ChangeLogViewer.h"

#include "formula/Install.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/xbase/Table.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/ChangeLog.h"
#include "share/api/task/Task.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/support/api/SampleTaskFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTableView>

#include <gtest/gtest.h>

namespace qs::audit::ui {
namespace {

class ChangeLogViewer : public test::QtAppTest {
protected:
    void SetUp() override
    {
        test::InstallScriptedUi();
        formula::Install(app);
        sample = test::LoadSampleTask(task, dir.Str() + "sample");
        task.LoadBbqList();  // as opening the task in the main window does
        ASSERT_TRUE(test::PutSampleTaskOn(task, sample, 1, 1));
    }
    void Write(const std::string& unit, const std::string& btype, const std::string& report,
               const std::string& value, const std::string& old)
    {
        api::TUpdatelogTable log;
        log.FileNameOverride = api::GetChangeLogFileName(task.Folder());
        log.Open();
        log.WriteRow(
            {task.CurrentBbq, unit, btype, "R1", "PC", "甲", report, report + "->B1", value, old, 46000, ""});
    }
    std::vector<std::string> Values(const Tfrmdatachangelog& viewer)
    {
        std::vector<std::string> values;
        for (int i = 0; i < viewer.Model().rowCount(); ++i) values.push_back(viewer.Model().Row(i).Value);
        return values;
    }

    App app;
    test::TempDir dir;
    sample::TSampleTask sample;
    api::TTask task;
};

TEST_F(ChangeLogViewer, WithoutALogNothingIsShown)
{
    try {
        ShowChangeLog(task);
        ADD_FAILURE() << "no error";
    } catch (const Exception& error) {
        EXPECT_STREQ(error.what(), "没有任何数据改动!");
    }
}

TEST_F(ChangeLogViewer, QueriesTheChosenReportWithTheDifferenceFilter)
{
    const std::string unit = sample.Units[1].UserId;
    Write(unit, "0", "B1", "130001", "100000");
    Write(unit, "0", "B1", "100010", "100000");
    Write(unit, "9", "B1", "999999", "0");  // a summary record: not a base unit
    Write(unit, "0", "B2", "5", "1");
    // B1 states its values in 元 (a text cell of the report).
    api::TMainCell* caption = task.FindReport("B1")->GetCell(0, 0)->MainCell();
    ASSERT_TRUE(caption->IsFixCell());
    caption->Text = "单位：元";
    EXPECT_EQ(ReportMoneyUnitText(*task.FindReport("B1")), "单位：元");
    Tfrmdatachangelog viewer(task);
    ASSERT_GE(viewer.Tabs().count(), 2);
    EXPECT_EQ(viewer.Tabs().currentIndex(), 1);  // the second tab: the first report after the information one
    EXPECT_EQ(viewer.UnitLabel().text().toStdString(), "元");
    EXPECT_TRUE(viewer.DifferenceBox().isEnabled());
    EXPECT_FALSE(viewer.ThresholdEdit().isEnabled());
    EXPECT_EQ(viewer.PeriodBox().currentData().toString().toStdString(), task.CurrentBbq);

    viewer.CodeEdit().setText(QString::fromStdString(unit));
    viewer.RunQuery();
    EXPECT_EQ(Values(viewer), (std::vector<std::string>{"130001", "100010"}));
    // A report in 元, the threshold 3 in 万元: only the change of 30001 元.
    viewer.DifferenceBox().click();
    EXPECT_TRUE(viewer.ThresholdEdit().isEnabled());
    viewer.ThresholdEdit().setText(QStringLiteral("3"));
    viewer.UnitLabel().setText(QStringLiteral("万元"));
    viewer.RunQuery();
    EXPECT_EQ(Values(viewer), std::vector<std::string>{"130001"});

    // The information report has no difference filter.
    viewer.Tabs().setCurrentIndex(0);
    EXPECT_FALSE(viewer.DifferenceBox().isEnabled());
    EXPECT_TRUE(Values(viewer).empty());
}

// The showcase task (what the program opens by itself) ships a log of December corrections, so that the
// viewer can be tried by hand: every enterprise's two corrected JY figures, each the value the table holds.
class ShowcaseChangeLog : public test::QtAppTest {};

TEST_F(ShowcaseChangeLog, ListsTheDecemberCorrectionsAsTheTableHoldsThem)
{
    {
        App app;
        test::InstallScriptedUi();
        formula::Install(app);
        test::TempDir dir;
        sample::MakeShowcaseTask(dir.Str() + "Showcase.QVF");
        api::TTask task;
        task.LoadFromFolder(dir.Str() + "Showcase.QVF", true);
        task.LoadBbqList();
        task.CurrentBbq = sample::ShowcasePeriods().back();
        api::TReport& jy = *task.FindReport("JY");
        jy.OpenDataTable();
        Tfrmdatachangelog viewer(task);
        viewer.RunQuery();
        ASSERT_EQ(viewer.Model().rowCount(), 20);
        xbase::Table& table = *jy.CurrentTable->Table();
        for (int i = 0; i < viewer.Model().rowCount(); ++i) {
            const api::TChangeLogRow& row = viewer.Model().Row(i);
            EXPECT_EQ(row.Rpf, "JY");
            ASSERT_TRUE(api::SeekRecordKey(table, task.CurrentBbq, row.Userid, "0")) << row.Userid;
            const std::string cell = row.CellName.substr(row.CellName.find("->") + 2);
            const double stored = std::stod(api::RecGetField(table, jy.FindDataCell(cell)->GetDbFieldName()));
            EXPECT_DOUBLE_EQ(std::stod(row.Value), stored) << row.CellName;
            EXPECT_NE(std::stod(row.OldValue), stored) << row.CellName;
        }
    }
}

}  // namespace
}  // namespace qs::audit::ui
