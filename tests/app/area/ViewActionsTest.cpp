#include "tests/app/area/AreaWindow.h"

#include "share/api/report/Cell.h"
#include "share/api/report/Report.h"
#include "shell/ui/MainWindow.h"
#include "workbook/ui/RpSheet.h"
#include "workbook/ui/TaskBook.h"

#include <QAction>

#include <cstdint>

#include <gtest/gtest.h>

namespace qs::app {
namespace {

class ViewSheetActions : public AreaWindow {};

TEST_F(ViewSheetActions, SheetsAndHeaderStrips)
{
    shell::ui::TMainForm form("Q");
    form.SetAppParam(Request(1));
    form.ApplyAppParam();
    ASSERT_NE(form.Task(), nullptr);
    workbook::TTaskBook* book = form.Area()->Book();
    ASSERT_NE(book, nullptr);
    ASSERT_GE(book->TabSheets().size(), 2u);
    form.Action("aLastSheet")->trigger();
    EXPECT_EQ(book->ActiveSheet(), book->TabSheets().back().second);
    form.Action("aFirstSheet")->trigger();
    EXPECT_EQ(book->ActiveSheet(), book->TabSheets().front().second);
    ASSERT_TRUE(form.Task()->IsXxbName(book->GetActiveReport()->Name));
    form.Trigger("aHideSheet");  // as the tabs' pop-up runs it
    EXPECT_EQ(scripted->Messages(), std::vector<std::string>{"不能隐藏信息表!"});
    EXPECT_EQ(book->ActiveSheet(), book->TabSheets().front().second);

    EXPECT_TRUE(form.Action("aViewrowheader")->isChecked());
    EXPECT_EQ(form.Action("aViewrowheader")->text().toStdString(), "列标题");
    form.Action("aViewrowheader")->trigger();
    EXPECT_FALSE(book->ShowColumnStrip);
    EXPECT_TRUE(book->ShowRowStrip);
    form.Action("aViewColHeader")->trigger();
    EXPECT_FALSE(book->ShowRowStrip);
    form.Action("aViewrowheader")->trigger();
    EXPECT_TRUE(book->ShowColumnStrip);

    // The close button of the sheet area closes the task from a data sheet.
    form.Action("aLastSheet")->trigger();
    form.Trigger("aClose");
    EXPECT_EQ(form.Task(), nullptr);
}

// A data sheet can be hidden from the menu; the action is offered on every sheet.
TEST_F(ViewSheetActions, ADataSheetIsHidden)
{
    shell::ui::TMainForm form("Q");
    form.SetAppParam(Request(1));
    form.ApplyAppParam();
    workbook::TTaskBook& book = *form.Area()->Book();
    form.Action("aLastSheet")->trigger();
    api::TReport* last = book.GetActiveReport();
    ASSERT_FALSE(form.Task()->IsXxbName(last->Name));
    form.UpdateActionStates();
    ASSERT_TRUE(form.Action("aHideSheet")->isEnabled());
    const std::size_t tabs = book.TabSheets().size();
    form.Action("aHideSheet")->trigger();
    EXPECT_EQ(book.TabSheets().size(), tabs - 1);
    EXPECT_NE(book.GetActiveReport(), last);
    EXPECT_TRUE(scripted->Messages().empty());
}

// On an analysis sheet the close button goes back to the data sheet shown last, or to the information
// sheet when there is none; the task stays open.
TEST_F(ViewSheetActions, CloseOnAnAnalysisSheetGoesBackToTheData)
{
    shell::ui::TMainForm form("Q");
    form.SetAppParam(Request(1));
    form.ApplyAppParam();
    api::TTask& task = *form.Task();
    workbook::TTaskBook& book = *form.Area()->Book();
    api::TReport& analysis = AddAnalysisReport(task, "FX1", api::rkFormatCal);
    const auto showAnalysis = [&] {
        book.ActivateSheet(*book.FindBookSheet(analysis, true));
        ASSERT_EQ(book.GetActiveReport(), &analysis);
    };

    api::TReport* b2 = task.FindReport("B2");
    ASSERT_NE(b2, nullptr);
    form.ShowReport(*b2);
    ASSERT_EQ(book.GetActiveReport(), b2);
    showAnalysis();
    form.Trigger("aClose");
    ASSERT_NE(form.Task(), nullptr);
    EXPECT_EQ(book.GetActiveReport(), b2);

    showAnalysis();
    book.LastDataReport = nullptr;
    form.Trigger("aClose");
    ASSERT_NE(form.Task(), nullptr);
    EXPECT_EQ(book.GetActiveReport(), task.GetXxbReport());
}

// The selected header cells move to the left edge, the right edge or the middle of the columns; a cell not
// selected stays where it is.
TEST_F(ViewSheetActions, HeaderCellsAlignAcrossTheSheet)
{
    shell::ui::TMainForm form("Q");
    form.SetAppParam(Request(1));
    form.ApplyAppParam();
    api::TReport* report = form.Area()->ActiveReport();
    ASSERT_NE(report, nullptr);
    api::THeadMainCell& title = *report->AddTitleCell("标题", 0, nullptr, true, {40, 20}).HeadMainCell();
    api::THeadMainCell& other = *report->AddTitleCell("其他", 0, nullptr, true, {30, 20}).HeadMainCell();
    std::int64_t columns = 0;
    for (std::int32_t w : report->ColWidths) columns += w;
    const std::int32_t origin = report->Origin.X;
    report->Modified = 0;
    form.Trigger("aCenter");  // nothing selected
    EXPECT_EQ(report->Modified, 0);
    EXPECT_EQ(title.HoriAlignOption, 0);

    title.HeadSelected = 1;
    const struct {
        const char* action;
        std::uint8_t option;
        std::int64_t left;
    } cases[] = {{"aRight", 2, origin + columns - 40},
                 {"aCenter", 3, origin + (columns - 40) / 2},
                 {"aLeft", 1, origin}};
    for (const auto& c : cases) {
        form.Trigger(c.action);
        EXPECT_EQ(title.HoriAlignOption, c.option) << c.action;
        EXPECT_EQ(title.Position.Left, c.left) << c.action;
        EXPECT_EQ(title.Position.Right - title.Position.Left, 40) << c.action;
    }
    EXPECT_EQ(report->Modified, 1);
    EXPECT_EQ(other.HoriAlignOption, 0);
    EXPECT_EQ(other.Position.Left, origin);
}

}  // namespace
}  // namespace qs::app
