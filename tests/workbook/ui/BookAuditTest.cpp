// The task book's audits with the formula language's audit installed, over the sample task, whose one
// failing line is B2's "B1<=B1->B3*0.2" (level 3): the audit of a sheet, of the active sheet and the
// batch audit find it, show it and record the result in the information table; the selected units come
// sorted by their record keys when asked.
#include "workbook/ui/RpSheet.h"
#include "workbook/ui/TaskBook.h"

#include "formula/Install.h"
#include "lib/IntList.h"
#include "platform/base/App.h"
#include "platform/xbase/Table.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/Task.h"
#include "share/api/task/UnitRecords.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/workbook/ui/BookFixture.h"
#include "workbook/engine/Messenger.h"
#include "workbook/rules/Texts.h"
#include "workbook/ui/Install.h"

#include <gtest/gtest.h>

#include <memory>

namespace qs::workbook {
namespace {

constexpr char kFailure[] = "应纳税额322.5超过了利润总额的20%";  // unit 1 in 2025: profit 1290

class AuditingBook : public test::QtAppTestOf<> {
protected:
    void SetUp() override
    {
        ui = &test::InstallScriptedUi();
        formula::Install(app);
        workbook::ui::Install(app);
        sample = sample::MakeSampleTask(dir.Str() + "sample");
        task = std::make_unique<api::TTask>();
        task->LoadFromFolder(dir.Str() + "sample", true);
        SetUnit(1);
        book = test::MakeTestBook(*task, false);
        book->AuditRequest.SetHardLevels();
        Show("B1");  // the values B2's line reads across
    }
    void TearDown() override
    {
        Messenger() = TMessenger{};
        book.reset();
        task.reset();
    }
    void SetUnit(std::size_t index)
    {
        const sample::TSampleUnit& unit = sample.Units[index];
        task->CurrentBbq = sample.Periods[1];
        task->CurrentUserid = unit.UserId;
        task->CurrentUpid = unit.Upid;
        task->CurrentBtype = unit.Btype;
    }
    TRpSheet& Show(const std::string& name) { return test::ShowBookSheet(*book, *task, name); }
    int XxbRecNo(std::size_t unit)
    {
        EXPECT_TRUE(
            api::XxbHasRecord(*task, sample.Periods[1], sample.Units[unit].UserId, sample.Units[unit].Btype));
        return static_cast<int>(task->XxbTable()->RecNo());
    }
    // The audit result recorded for the unit: the first character of its information record's OPTION.
    char Recorded(std::size_t unit)
    {
        XxbRecNo(unit);
        const std::string option = api::RecGetOption(*task->XxbTable());
        return option.empty() ? ' ' : option[0];
    }
    void SelectUnits(const std::vector<std::size_t>& units)
    {
        std::vector<int> recNos;
        for (std::size_t u : units) recNos.push_back(XxbRecNo(u));
        Messenger().OnGetSelectedUnits = [recNos](lib::TIntList& list) {
            for (int recNo : recNos) list.Add(recNo);
        };
    }

    App app;
    test::ScriptedUi* ui = nullptr;
    test::TempDir dir;
    sample::TSampleTask sample;
    std::unique_ptr<api::TTask> task;
    std::unique_ptr<TTaskBook> book;
};

TEST_F(AuditingBook, TheAuditOfASheetFindsTheFailingLineAndRecordsIt)
{
    struct Case {
        const char* report;
        bool sheetMode;
        int mode;  // 0 every formula, 1 those within the report, 2 those between reports
        bool passes;
    };
    const Case cases[] = {
        {"B2", true, 0, false}, {"B2", false, 0, false}, {"B2", true, 1, true},
        {"B2", true, 2, false}, {"B1", true, 0, true},   {"XXB", true, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.report) + (c.sheetMode ? " sheet " : " table ") + std::to_string(c.mode));
        TRpSheet& sheet = Show(c.report);
        XxbRecNo(1);  // table mode reads the information table's record
        api::TSwitchGuard sheetMode(api::CalcSwitches().SheetModeFlag, c.sheetMode);
        api::TReportAudit audit;
        EXPECT_EQ(book->AuditSheet(sheet, false, c.mode, audit), c.passes);
        if (c.passes) {
            EXPECT_TRUE(audit.Items.empty());
            continue;
        }
        EXPECT_EQ(audit.FailedCodes, "3");
        ASSERT_EQ(audit.Items.size(), 1u);
        EXPECT_EQ(audit.Items[0].Code, "SH00000204");
        EXPECT_EQ(audit.Items[0].Message, kFailure);
        EXPECT_EQ(audit.Items[0].Difference, "左右差额：64.5");
        EXPECT_EQ(Recorded(1), '0');  // a hard failure is written at once
    }
}

TEST_F(AuditingBook, TheActiveSheetsAuditShowsTheFailureOrSaysAllIsWell)
{
    api::TSwitchGuard sheetMode(api::CalcSwitches().SheetModeFlag, true);
    book->AuditActiveSheet(false, true, 0);  // B1
    ASSERT_FALSE(ui->History().empty());
    EXPECT_EQ(ui->History().back().text, kAuditOk);
    Show("B2");
    book->AuditActiveSheet(false, true, 0);
    EXPECT_EQ(ui->History().back().caption, "审核结果：B2");
    EXPECT_NE(ui->History().back().text.find(std::string(kFailure) + " 审核公式:B1<=B1->B3*0.2"),
              std::string::npos);
    EXPECT_EQ(Recorded(1), '0');
}

TEST_F(AuditingBook, TheBatchAuditReportsTheFailingUnitsAndRecordsEveryResult)
{
    api::TSwitchGuard sheetMode(api::CalcSwitches().SheetModeFlag, true);
    // The current unit only: its failure shown, its result recorded.
    book->BatchAudit(0);
    EXPECT_EQ(ui->History().back().caption, "审核结果：B2");
    EXPECT_EQ(Recorded(1), '0');

    // Two units, every failure listed: both fail (the line fails for every unit), the viewer gets the lines.
    SelectUnits({2, 1});
    ui->AnswerMessage(qs::ui::Answer::Yes);
    ui->AnswerChoice(qs::ui::kChoiceCheck2);
    book->BatchAudit(0);
    const std::string title = std::string(kFailedSetsHead) + "2" + kFailedSetsTail;
    EXPECT_EQ(ui->History().back().caption, "审核结果");
    const std::string& text = ui->History().back().text;
    EXPECT_EQ(text.rfind(title, 0), 0u) << text;
    // Unit 1 first, by the order of the record keys.
    const std::string unit1 = "###" + sample.Units[1].UserId + "（" + sample.Units[1].UserName + "）###";
    const std::string unit2 = "###" + sample.Units[2].UserId + "（" + sample.Units[2].UserName + "）###";
    ASSERT_NE(text.find(unit1), std::string::npos) << text;
    EXPECT_LT(text.find(unit1), text.find(unit2));
    EXPECT_NE(text.find(std::string("B2：") + kFailure), std::string::npos);
    EXPECT_NE(text.find("左右差额：64.5"), std::string::npos);
    EXPECT_EQ(Recorded(1), '0');
    EXPECT_EQ(Recorded(2), '0');
    EXPECT_TRUE(ui->AllAnswered());
}

TEST_F(AuditingBook, SelectedUnitsComeInTheOrderOfTheirKeysWhenAsked)
{
    SelectUnits({3, 1, 2});
    const std::vector<int> asListed{XxbRecNo(3), XxbRecNo(1), XxbRecNo(2)};
    EXPECT_EQ(book->GetSelectedUnits(false), asListed);
    const std::vector<int> sorted = book->GetSelectedUnits(false, true);
    std::vector<std::string> keys;
    for (int recNo : sorted) {
        ASSERT_GT(api::DbfGoRecord(*task->XxbTable(), recNo), 0);
        keys.push_back(api::RecGetUserid(*task->XxbTable()));
    }
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    EXPECT_EQ(keys.size(), 3u);
    // Without a selection: the current unit's record.
    Messenger().OnGetSelectedUnits = nullptr;
    EXPECT_EQ(book->GetSelectedUnits(false, true), std::vector<int>{XxbRecNo(1)});
}

}  // namespace
}  // namespace qs::workbook
