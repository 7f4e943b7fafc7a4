// The showcase task loads whole, its summary units hold the sums of their units, its formulas and audit
// lines are in place and its code tables load.
#include <gtest/gtest.h>

#include "lib/NumberText.h"
#include "platform/base/App.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/storage/CodeDictionary.h"
#include "share/api/storage/UserList.h"
#include "share/api/task/Task.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"

namespace qs::sample {
namespace {

using namespace qs::api;

TEST(ShowcaseTask, LoadsWithSumsFormulasAndCodes)
{
    App app;
    test::InstallScriptedUi();
    test::TempDir dir;
    MakeShowcaseTask(dir.Str() + "showcase");

    TTask task;
    task.LoadFromFolder(dir.Str() + "showcase", true);
    ASSERT_EQ(task.Reports.size(), 4u);
    TReport& jy = *task.FindReport("JY");
    TReport& sf = *task.FindReport("SF");
    EXPECT_EQ(jy.RowCount, 28);
    EXPECT_EQ(jy.FindDataCell("C4")->FormulaExp.Zz, "C5+C6");
    EXPECT_EQ(jy.FindDataCell("C14")->FormulaExp.Zz, "C4-C7-C10-C11-C12-C13");
    EXPECT_EQ(sf.FindDataCell("B4")->FormulaExp.Zz, "JY->C25");
    EXPECT_EQ(jy.AuditItems.Count(), 6);
    EXPECT_EQ(jy.AreaMainCellAt(0, 5)->GetCellRange(), (TCellRange{0, 0, 1, 6}));  // the merged title
    EXPECT_EQ(task.FindReport("CP")->Kind, rkPlanar);
    // What the program does with it: every report is summed, the tax report follows the business report,
    // and the business report is dated.
    for (const char* name : {"JY", "SF", "CP"}) EXPECT_TRUE(task.FindReport(name)->IsAutoSum) << name;
    EXPECT_EQ(jy.RelationshipRps, "SF");
    const TDataCell* reported = jy.FindDataCell("F28");
    ASSERT_NE(reported, nullptr);
    EXPECT_EQ(reported->DataType, dtD);

    TUserList units;
    units.LoadUsers(task.Folder() + "userlist/userlist.Dbf", "");
    EXPECT_EQ(units.UserCount(), 13);

    jy.OpenDataTable();
    const auto amount = [&](const std::string& unit, const std::string& btype, const std::string& bbq,
                            const std::string& cell) {
        task.CurrentBbq = bbq;
        task.CurrentUserid = unit;
        task.CurrentBtype = btype;
        jy.LoadCurrentRecord(0);
        return lib::StrToDoubleDef(jy.FindDataCell(cell)->Value, -1);
    };
    const std::vector<std::string> periods = ShowcasePeriods();
    ASSERT_EQ(periods.size(), 12u);
    EXPECT_EQ(periods[0], "202401--");
    for (const char* cell : {"C4", "D19", "E23"}) {
        const double province = amount("320000000000000", "9", periods[5], cell);
        const double cities = amount("320100000000000", "9", periods[5], cell) +
                              amount("320500000000000", "9", periods[5], cell);
        EXPECT_GT(province, 0) << cell;
        EXPECT_NEAR(province, cities, 0.005) << cell;
    }
    // Income: the month's parts add up, and the year's figure grows month by month.
    const std::string firm = "320100000001001";
    EXPECT_NEAR(amount(firm, "0", periods[2], "C4"),
                amount(firm, "0", periods[2], "C5") + amount(firm, "0", periods[2], "C6"), 0.005);
    EXPECT_GT(amount(firm, "0", periods[11], "D4"), amount(firm, "0", periods[10], "D4"));
    amount(firm, "0", periods[11], "C4");
    EXPECT_EQ(jy.FindDataCell("F28")->Value, "20250110");
    EXPECT_EQ(jy.FindDataCell("F28")->FormatForDisplay(jy.FindDataCell("F28")->Value, false), "2025-01-10");

    TCode* products = task.CodeDictionary->GetCode("CPDM", true);
    EXPECT_TRUE(products->IsHierarchical());
    EXPECT_EQ(products->GetCodeField("0201", 0), "普通硅酸盐水泥");
    EXPECT_EQ(task.CodeDictionary->GetCode("HY", true)->GetCodeField("C17", 0), "纺织业");
}

}  // namespace
}  // namespace qs::sample
