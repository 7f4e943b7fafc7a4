// The result windows behind the task book over the sample task: the book's audit of B2 shows its failing
// line, choosing it makes B2's sheet the active one with the failed cell selected and marked, and the
// audit of the unit's reports lists B2 in the check-all window.
#include "audit/ui/FormAudit.h"
#include "audit/ui/FormCheckAll.h"
#include "audit/ui/Install.h"

#include "formula/Install.h"
#include "platform/base/App.h"
#include "platform/base/Seam.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/Cell.h"
#include "share/api/task/Task.h"
#include "share/api/task/UnitRecords.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "workbook/ui/Install.h"
#include "workbook/ui/RpSheet.h"
#include "workbook/ui/TaskBook.h"

#include <QListWidget>

#include <memory>

namespace qs::audit::ui {
namespace {

class BookAuditWindows : public test::QtAppTest {
protected:
    void SetUp() override
    {
        ui = &test::InstallScriptedUi();
        formula::Install(app);
        workbook::ui::Install(app);
        Install(app);
        seam = dynamic_cast<TAuditWindowsSeam*>(&Seam<api::IAuditSeam>());
        ASSERT_NE(seam, nullptr);
        sample = sample::MakeSampleTask(dir.Str() + "sample");
        task = std::make_unique<api::TTask>();
        task->LoadFromFolder(dir.Str() + "sample", true);
        const sample::TSampleUnit& unit = sample.Units[1];
        task->CurrentBbq = sample.Periods[1];
        task->CurrentUserid = unit.UserId;
        task->CurrentUpid = unit.Upid;
        task->CurrentBtype = unit.Btype;
        book = std::make_unique<workbook::TTaskBook>(nullptr);
        book->GetHandle()->resize(700, 400);
        book->SetTask(task.get());
        book->AuditRequest.SetHardLevels();
        Show("B1");  // the values B2's line reads across
        api::XxbHasRecord(*task, task->CurrentBbq, unit.UserId, unit.Btype);
    }
    void TearDown() override
    {
        seam->ResetAuditWindow(*task);
        book.reset();
        task.reset();
    }
    workbook::TRpSheet& Show(const std::string& name)
    {
        workbook::TRpSheet* sheet = book->FindBookSheet(*task->FindReport(name), true);
        book->ActivateSheet(*sheet);
        return *sheet;
    }

    App app;
    test::ScriptedUi* ui = nullptr;
    TAuditWindowsSeam* seam = nullptr;
    test::TempDir dir;
    sample::TSampleTask sample;
    std::unique_ptr<api::TTask> task;
    std::unique_ptr<workbook::TTaskBook> book;
};

TEST_F(BookAuditWindows, ChoosingALineShowsItsSheetWithTheFailedCell)
{
    Show("B2");
    book->AuditActiveSheet(false, true, 0);
    TFormAudit& window = seam->AuditWindow();
    ASSERT_TRUE(window.isVisible());
    ASSERT_EQ(window.List().count(), 1);
    EXPECT_EQ(window.List().item(0)->text().toStdString(),
              "▲B2：应纳税额322.5超过了利润总额的20% 审核公式:B1<=B1->B3*0.2");
    api::TReport& b2 = *task->FindReport("B2");
    EXPECT_EQ(int{b2.FindCell("B1")->MainCell()->Mark}, 2);

    Show("B1");  // the user went elsewhere; choosing the line brings B2 back
    window.SelectLine(0);
    ASSERT_NE(book->ActiveSheet(), nullptr);
    EXPECT_EQ(book->ActiveSheet()->Report(), &b2);
    EXPECT_EQ(int{b2.FindCell("B1")->MainCell()->Mark}, 2);

    // Auditing again after the item's level is left out finds nothing: the window goes with its marks.
    task->AuditLevelScope.reset(3);
    window.Reaudit();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(int{b2.FindCell("B1")->MainCell()->Mark}, 0);
}

// The task closes with its book: the windows forget it rather than keep what goes with it.
TEST_F(BookAuditWindows, TheWindowsForgetTheTaskWhenItsBookGoes)
{
    Show("B2");
    book->AuditActiveSheet(false, true, 0);
    ASSERT_TRUE(seam->AuditWindow().isVisible());
    book.reset();
    EXPECT_FALSE(seam->IsAuditWindowShown(*task));
    EXPECT_EQ(seam->AuditWindow().Task(), nullptr);
    EXPECT_EQ(seam->AuditWindow().Records().Count(), 0);
}

TEST_F(BookAuditWindows, TheUnitsReportsThatFailAreListedInTheCheckAllWindow)
{
    book->BatchAudit(0);
    TFormCheckAll& checkAll = seam->CheckAllWindow();
    ASSERT_EQ(checkAll.List().count(), 1);
    EXPECT_EQ(checkAll.List().item(0)->text().toStdString(), "B2");
    EXPECT_TRUE(seam->IsAuditWindowShown(*task));
    EXPECT_TRUE(seam->AuditWindow().Batch());
    // A double click opens the report's sheet and audits it alone.
    checkAll.OpenReport(0);
    EXPECT_EQ(book->ActiveSheet()->Report(), task->FindReport("B2"));
    EXPECT_FALSE(seam->AuditWindow().Batch());
    EXPECT_EQ(seam->AuditWindow().List().count(), 1);
}

}  // namespace
}  // namespace qs::audit::ui
