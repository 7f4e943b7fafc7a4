// A floating sheet recalculated in the task book: its fixed companion takes its place among the tabs, is
// shown and calculated, and a second refresh replaces the first companion.
#include "analysis/FloatZb.h"

#include <QWidget>

#include <memory>

#include "lib/RtlText.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "tests/analysis/FloatFixture.h"
#include "tests/analysis/Showcase.h"
#include "tests/support/QtAppTest.h"
#include "workbook/ui/Install.h"
#include "workbook/ui/RpSheet.h"
#include "workbook/ui/TaskBook.h"

#include <gtest/gtest.h>

namespace qs::analysis {
namespace {

class FloatSheet : public qs::test::QtAppTestOf<test::Showcase> {
protected:
    FloatSheet() { workbook::ui::Install(app); }
};

TEST_F(FloatSheet, RecalculatingShowsTheUnfoldedCompanion)
{
    const test::FloatTemplate made = test::MakeFloatTemplate(task, test::IndustriesBelowC(0));
    auto book = std::make_unique<workbook::TTaskBook>(nullptr);
    book->GetHandle()->resize(700, 400);
    book->SetTask(&task);
    workbook::TRpSheet& sheet = *book->FindBookSheet(*made.Sheet, true);
    book->ActivateSheet(sheet);
    sheet.Recalc();
    api::TReport* first = made.Sheet->ResultReport;
    ASSERT_NE(first, nullptr);
    workbook::TRpSheet* shown = book->ActiveSheet();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->Report(), first);
    EXPECT_EQ(first->RowCount, 6);
    // Shown calculated: the enterprises of the first industry (C26) counted.
    EXPECT_EQ(lib::Trim(first->GetCell(1, 1)->MainCell()->GetDataCell()->Value), "1");

    const std::string firstName = first->Name;
    book->FindBookSheet(*made.Sheet, true)->Recalc();
    api::TReport* second = made.Sheet->ResultReport;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(book->ActiveSheet()->Report(), second);
    EXPECT_EQ(task.FindReport(firstName), second->Name == firstName ? second : nullptr);
}

}  // namespace
}  // namespace qs::analysis
