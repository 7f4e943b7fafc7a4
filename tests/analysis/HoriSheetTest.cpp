// A horizontal list recalculated in the task book: the sheet shows its records laid out block by block in a
// "sub_Hor" companion, calculated, in place of the layout; refreshing the companion builds a new one from the
// layout; a layout whose block cannot be repeated is shown again itself.
#include "analysis/HoriList.h"

#include <QWidget>

#include <algorithm>
#include <exception>
#include <memory>

#include "lib/RtlText.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "tests/analysis/HoriFixture.h"
#include "tests/analysis/Showcase.h"
#include "tests/support/QtAppTest.h"
#include "workbook/ui/Install.h"
#include "workbook/ui/RpSheet.h"
#include "workbook/ui/TaskBook.h"

#include <gtest/gtest.h>

namespace qs::analysis {
namespace {

class HoriSheet : public test::HoriListOf<qs::test::QtAppTestOf<test::Showcase>> {
protected:
    HoriSheet()
    {
        workbook::ui::Install(app);
        book = std::make_unique<workbook::TTaskBook>(nullptr);
        book->GetHandle()->resize(700, 400);
        book->SetTask(&task);
    }
    bool InTabs(const api::TReport& report) const
    {
        const auto& tabs = book->TabSheets();
        return std::any_of(tabs.begin(), tabs.end(),
                           [&](const auto& tab) { return tab.second && tab.second->Report() == &report; });
    }
    void RecalcShown(api::TReport& report)
    {
        workbook::TRpSheet& sheet = *book->FindBookSheet(report, true);
        book->ActivateSheet(sheet);
        sheet.Recalc();
    }

    std::unique_ptr<workbook::TTaskBook> book;
};

TEST_F(HoriSheet, RecalculatingShowsTheRecordsSideBySide)
{
    RecalcShown(*list);
    api::TReport* first = list->ResultReport;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(book->ActiveSheet(), nullptr);
    EXPECT_EQ(book->ActiveSheet()->Report(), first);
    EXPECT_TRUE(first->Name.starts_with("sub_Hor")) << first->Name;
    EXPECT_TRUE(InTabs(*first));
    EXPECT_FALSE(InTabs(*list));
    // The total block, then the three records; the total's sum calculated.
    ASSERT_EQ(first->ColCount, 5);
    EXPECT_EQ(lib::Trim(DataAt(*first, 0, 1)->Value), "合计");
    EXPECT_EQ(lib::Trim(DataAt(*first, 0, 3)->Value), "A02");
    EXPECT_DOUBLE_EQ(Number(*first, 1, 1), 65);
    EXPECT_EQ(list->ColCount, 2);

    // A refresh from the companion (the layout has left the tabs) builds a new companion from the layout,
    // with a record added at the source.
    api::TReport& pl = *task.FindReport("PL");
    xbase::Table& rows = *pl.MainTable->Table();
    api::DbfGoRecord(rows, api::AppendKeyRecord(&rows, "202401--", test::Enterprise(2), "0", "", ""));
    api::RecSetField(rows, pl.DataCells[0]->GetDbFieldName(), "A04");
    api::RecSetField(rows, pl.DataCells[1]->GetDbFieldName(), "5");
    ASSERT_EQ(rows.Flush(), 0);
    book->ActiveSheet()->Recalc();
    api::TReport* second = list->ResultReport;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(book->ActiveSheet()->Report(), second);
    EXPECT_EQ(second->SourceReport, list);
    ASSERT_EQ(second->ColCount, 6);
    EXPECT_DOUBLE_EQ(Number(*second, 1, 1), 70);
    // Only one companion is kept.
    int companions = 0;
    for (const auto& tab : book->TabSheets())
        if (tab.second && tab.second->Report()->Name.starts_with("sub_Hor")) ++companions;
    EXPECT_EQ(companions, 1);
}

TEST_F(HoriSheet, ALayoutThatCannotBeRepeatedIsShownItself)
{
    RecalcShown(*list);
    ASSERT_NE(list->ResultReport, nullptr);
    // The whole block one area (B1:B2): the next refresh cannot lay records out.
    list->GetCell(0, 1)->Flags &= static_cast<std::uint8_t>(~api::cfBottomEdge);
    list->GetCell(1, 1)->Flags &= static_cast<std::uint8_t>(~api::cfTopEdge);
    list->IndexCells();
    book->ActiveSheet()->Recalc();
    EXPECT_EQ(list->ResultReport, nullptr);
    ASSERT_NE(book->ActiveSheet(), nullptr);
    EXPECT_EQ(book->ActiveSheet()->Report(), list);
    EXPECT_TRUE(InTabs(*list));
}

TEST_F(HoriSheet, AFailedRefreshLeavesNoCompanionInTheTabs)
{
    RecalcShown(*list);
    ASSERT_NE(list->ResultReport, nullptr);
    // No such source: the list reads the information report, whose unit codes overflow the amount column.
    hori->PlanarRpf = "NOSUCH";
    EXPECT_THROW(book->ActiveSheet()->Recalc(), std::exception);
    EXPECT_EQ(list->ResultReport, nullptr);
    EXPECT_TRUE(InTabs(*list));
    ASSERT_NE(book->ActiveSheet(), nullptr);
    EXPECT_EQ(book->ActiveSheet()->Report(), list);
    for (const auto& tab : book->TabSheets()) {
        ASSERT_NE(tab.second, nullptr);
        EXPECT_FALSE(tab.second->Report()->Name.starts_with("sub_Hor")) << tab.first;
    }
}

}  // namespace
}  // namespace qs::analysis
