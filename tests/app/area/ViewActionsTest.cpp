#include "tests/app/area/AreaWindow.h"

#include "share/api/report/Report.h"
#include "shell/ui/MainWindow.h"
#include "workbook/ui/RpSheet.h"
#include "workbook/ui/TaskBook.h"

#include <QAction>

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

}  // namespace
}  // namespace qs::app
