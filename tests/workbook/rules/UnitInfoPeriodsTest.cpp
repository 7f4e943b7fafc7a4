// Copying units' attributes to their other report periods over the sample task's tables: one unit without a
// question, two units in either mode, the user stopping, periods without records and an analysis sheet.
#include "workbook/rules/UnitInfoPeriods.h"

#include "lib/IntList.h"
#include "platform/base/App.h"
#include "platform/xbase/Table.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/storage/DbfAccess.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/Task.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/support/api/SampleTaskFixture.h"
#include "workbook/rules/PropTexts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qs::workbook {
namespace {

class UnitInfoPeriods : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui = &test::InstallScriptedUi();
        sample = test::LoadSampleTask(task, dir.Str() + "sample");
        ASSERT_TRUE(test::PutSampleTaskOn(task, sample, 0, 1));
    }
    xbase::Table& Xxb() { return *task.FindReport("XXB")->MainTable->Table(); }
    // The unit's phone (XXB B2) in a period; "-" when the unit has no record there.
    std::string Phone(std::size_t unit, const std::string& bbq)
    {
        const auto& u = sample.Units[unit];
        if (!api::SeekRecordKey(Xxb(), bbq, u.UserId, u.Btype)) return "-";
        return api::DbfGetFieldText(Xxb(), task.FindReport("XXB")->FindDataCell("B2")->GetDbFieldName());
    }
    int RecNoOf(std::size_t unit)
    {
        const auto& u = sample.Units[unit];
        EXPECT_TRUE(api::SeekRecordKey(Xxb(), task.CurrentBbq, u.UserId, u.Btype));
        return static_cast<int>(Xxb().RecNo());
    }
    // Writes a unit's phone into its current-period record.
    void SetPhone(std::size_t unit, const std::string& phone)
    {
        RecNoOf(unit);
        task.FindReport("XXB")->FindDataCell("B2")->WriteValueToTable(phone);
        ASSERT_EQ(Xxb().Flush(), 0);
    }
    std::vector<api::TDataCell*> Cells() { return {task.FindReport("XXB")->FindDataCell("B2")}; }

    App app;
    test::ScriptedUi* ui = nullptr;
    test::TempDir dir;
    api::TTask task;
    sample::TSampleTask sample;
};

TEST_F(UnitInfoPeriods, OneUnitGetsItsValueInEveryPeriodWithoutAQuestion)
{
    const std::string p0 = sample.Periods[0], p1 = sample.Periods[1];
    const int unit0 = RecNoOf(0);
    task.FindReport("XXB")->FindDataCell("B2")->SetValue("12345");
    // A cell of another report goes to that report's records of the same unit.
    api::TReport& b1 = *task.FindReport("B1");
    xbase::Table& b1Table = *b1.MainTable->Table();
    api::TDataCell& amount = *b1.FindDataCell("B2");
    const auto& u = sample.Units[0];
    const auto amountIn = [&](const std::string& bbq) {
        EXPECT_TRUE(api::SeekRecordKey(b1Table, bbq, u.UserId, u.Btype));
        return std::stod(api::DbfGetFieldText(b1Table, amount.GetDbFieldName()));
    };
    const double current = std::stod(amount.GetValue());
    ASSERT_NE(amountIn(p0), current);
    ASSERT_TRUE(api::SeekRecordKey(b1Table, p1, u.UserId, u.Btype));
    const std::int64_t b1Record = b1Table.RecNo();
    std::vector<api::TDataCell*> cells = Cells();
    cells.push_back(&amount);
    // The current period first: the last write moves the tables away from the current records.
    ASSERT_TRUE(UpdateCellsToPeriods(task, cells, {p1, p0}, {unit0}));
    EXPECT_TRUE(ui->History().empty());
    EXPECT_EQ(Phone(0, p0), "12345");
    EXPECT_EQ(Phone(0, p1), "12345");  // the current period too
    EXPECT_NE(Phone(1, p0), "12345");
    EXPECT_EQ(b1Table.RecNo(), b1Record);
    EXPECT_DOUBLE_EQ(amountIn(p0), current);
}

TEST_F(UnitInfoPeriods, TwoUnitsInEitherModeOrStopped)
{
    const std::string p0 = sample.Periods[0], p1 = sample.Periods[1];
    struct Case {
        int choice;  // the button pressed
        std::string unit0[2], unit1[2];
        bool done;
    };
    const std::vector<Case> cases = {
        // 每期相同: each unit's own current value goes to its other periods; the current one is not rewritten.
        {1, {"A1", "A1"}, {"B1", "B1"}, true},
        // 取固定值: both units take the current unit's (edited, unsaved) value everywhere.
        {2, {"NEW", "NEW"}, {"NEW", "NEW"}, true},
        {4, {"p0a", "A1"}, {"p0b", "B1"}, false},
        {ui::kChoiceClosed, {"p0a", "A1"}, {"p0b", "B1"}, false},
    };
    for (const Case& c : cases) {
        task.CurrentBbq = p0;
        SetPhone(0, "p0a");
        SetPhone(1, "p0b");
        task.CurrentBbq = p1;
        SetPhone(0, "A1");
        SetPhone(1, "B1");
        ASSERT_TRUE(test::PutSampleTaskOn(task, sample, 0, 1));
        task.FindReport("XXB")->FindDataCell("B2")->SetValue("NEW");
        const int r0 = RecNoOf(0), r1 = RecNoOf(1);
        api::DbfGoRecord(Xxb(), r1);
        ui->AnswerChoice(c.choice);
        EXPECT_EQ(UpdateCellsToPeriods(task, Cells(), sample.Periods, {r0, r1}), c.done) << c.choice;
        EXPECT_EQ(Xxb().RecNo(), r1) << "the table returns to its record";
        EXPECT_EQ(Phone(0, p0), c.unit0[0]) << c.choice;
        EXPECT_EQ(Phone(0, p1), c.unit0[1]) << c.choice;
        EXPECT_EQ(Phone(1, p0), c.unit1[0]) << c.choice;
        EXPECT_EQ(Phone(1, p1), c.unit1[1]) << c.choice;
    }
    const auto& shown = ui->History().back();
    EXPECT_EQ(shown.caption, kApplyChoiceCaption);
    EXPECT_EQ(shown.items, (std::vector<std::string>{"每期相同", "取固定值", "立即终止"}));
    EXPECT_NE(shown.text.find("请选择应用的方法\r\n\r\n选择\"每期相同\",则修改后每户每期数据都和"),
              std::string::npos);
    EXPECT_NE(shown.text.find("\r\n\r\n选择\"立即终止\",则退出。"), std::string::npos);
}

TEST_F(UnitInfoPeriods, PeriodsWithoutRecordsAndAnalysisSheetsWriteNothing)
{
    const std::int64_t count = Xxb().RecCount();
    task.FindReport("XXB")->FindDataCell("B2")->SetValue("999");
    ASSERT_TRUE(UpdateCellsToPeriods(task, Cells(), {"2030----"}, {RecNoOf(0)}));
    EXPECT_EQ(Xxb().RecCount(), count);
    EXPECT_EQ(Phone(0, "2030----"), "-");

    // Attribute cells: the information report's typed data cells, none under an analysis sheet.
    const std::vector<api::TDataCell*> cells = UnitInfoCells(task, task.FindReport("B1"));
    EXPECT_FALSE(cells.empty());
    for (api::TDataCell* cell : cells) EXPECT_EQ(cell->GetReport(), task.FindReport("XXB"));
    api::TReport& b2 = *task.FindReport("B2");
    b2.Kind = api::rkQueryList;
    EXPECT_TRUE(UnitInfoCells(task, &b2).empty());
    EXPECT_TRUE(ApplyUnitInfoToPeriods(task, &b2, {RecNoOf(0)}));
    EXPECT_NE(Phone(0, sample.Periods[0]), "999");
}

}  // namespace
}  // namespace qs::workbook
