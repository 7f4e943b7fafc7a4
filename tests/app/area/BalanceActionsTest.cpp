// The balance actions of the main window on the sample task's sheet B1: the selected cells marked as
// delayed balance roots and unmarked.
#include "tests/app/area/AreaWindow.h"

#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/task/Task.h"
#include "workbook/ui/RpSheet.h"
#include "workbook/ui/TaskBook.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qs::app {
namespace {

using BalanceActions = AreaWindow;

TEST_F(BalanceActions, DelayedRootsFollowTheSelection)
{
    shell::ui::TMainForm form("Q");
    form.SetAppParam(Request(1));
    form.ApplyAppParam();
    ASSERT_NE(form.Task(), nullptr);
    api::TReport& b1 = *form.Task()->FindReport("B1");
    form.ShowReport(b1);
    ASSERT_EQ(form.Area()->Book()->ActiveSheet()->Report(), &b1);
    api::TMainCell& profit = *b1.FindDataCellByName("B3")->MainCell;
    api::TMainCell& income = *b1.FindDataCellByName("B1")->MainCell;
    profit.Selected = 1;
    income.Selected = 0;
    b1.Modified = 0;
    form.Trigger("aSetAsDelayBalanceRoot");
    EXPECT_EQ(b1.DelayBalanceRoots, std::vector<std::string>{"B3"});
    EXPECT_NE(b1.Modified, 0);
    income.Selected = 1;
    form.Trigger("aSetAsDelayBalanceRoot");  // B3 listed once
    EXPECT_EQ(b1.DelayBalanceRoots, (std::vector<std::string>{"B3", "B1"}));
    profit.Selected = 0;
    form.Trigger("aSetAsNoDelayBalanceRoot");
    EXPECT_EQ(b1.DelayBalanceRoots, std::vector<std::string>{"B3"});
}

}  // namespace
}  // namespace qs::app
