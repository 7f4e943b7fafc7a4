// The sheets with the formula language installed, over the sample task: a value typed into a sheet
// recalculates the cells that read it, and recalculating another sheet takes the new value across.
#include "workbook/ui/RpSheet.h"
#include "workbook/ui/TaskBook.h"

#include "formula/Install.h"
#include "lib/NumberText.h"
#include "platform/base/App.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/task/Task.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/support/api/SampleTaskFixture.h"
#include "tests/workbook/ui/BookFixture.h"
#include "workbook/ui/Install.h"

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QTest>

#include <memory>

namespace qs::workbook {
namespace {

class CalculatingBook : public test::QtAppTestOf<> {
protected:
    void SetUp() override
    {
        test::InstallScriptedUi();
        formula::Install(app);
        workbook::ui::Install(app);
        task = test::OpenSampleTask(dir.Str() + "sample", sample, 1, 1);
        book = test::MakeTestBook(*task, true);
    }
    void TearDown() override
    {
        book.reset();
        task.reset();
    }
    TRpSheet& Show(const std::string& name) { return test::ShowBookSheet(*book, *task, name); }
    static double Number(TRpSheet& sheet, int row, int col)
    {
        return lib::StrToDoubleDef(sheet.Report()->GetCell(row, col)->AreaMain()->GetDataCell()->GetValue(),
                                   -1);
    }

    App app;
    test::TempDir dir;
    sample::TSampleTask sample;
    std::unique_ptr<api::TTask> task;
    std::unique_ptr<TTaskBook> book;
};

TEST_F(CalculatingBook, TypingAndRecalculatingChangeTheFormulaCells)
{
    TRpSheet& b1 = Show("B1");
    b1.Report()->SetSelection({1, 0, 1, 1}, false);  // the income
    QTest::keyClicks(&b1.Area(), "5000");
    QTest::keyClick(b1.Editor().GetWindow()->GetHandle(), Qt::Key_Return);
    EXPECT_EQ(Number(b1, 0, 1), 5000);
    EXPECT_EQ(Number(b1, 2, 1), 5000 - 810);  // the profit, at once
    book->SaveCurrentData(false, false);
    TRpSheet& b2 = Show("B2");
    b2.Recalc();
    EXPECT_EQ(Number(b2, 0, 1), (5000 - 810) * 0.25);  // the tax reads the profit of the other sheet
}

TEST_F(CalculatingBook, RecalculatingAnotherSheetBeforeASaveTakesTheTypedValueAcross)
{
    TRpSheet& b1 = Show("B1");
    b1.Report()->SetSelection({1, 0, 1, 1}, false);
    QTest::keyClicks(&b1.Area(), "5000");
    QTest::keyClick(b1.Editor().GetWindow()->GetHandle(), Qt::Key_Return);
    TRpSheet& b2 = Show("B2");
    b2.Recalc();
    EXPECT_EQ(Number(b2, 0, 1), (5000 - 810) * 0.25);
    EXPECT_EQ(Number(b1, 2, 1), 5000 - 810);  // what was typed is still there
}

}  // namespace
}  // namespace qs::workbook
