// The showcase task loads whole, its summary units hold the sums of their units, its formulas and audit
// lines are in place and its code tables load.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "lib/NumberText.h"
#include "platform/base/App.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/storage/CodeDictionary.h"
#include "share/api/storage/RpRecord.h"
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
    // Every amount of a summary unit is the sum of its units' (the rates of column F are calculated), so
    // that summarising again changes nothing.
    task.FindReport("XXB")->OpenDataTable();
    xbase::Table& xxb = *task.XxbTable();
    for (const std::string& bbq : {periods[5], periods[11]}) {
        std::vector<std::array<std::string, 3>> keys;  // USERID, UPID, BTYPE
        for (int rec = 1; DbfGoRecord(xxb, rec) > 0; ++rec)
            if (RecGetBbq(xxb) == bbq) keys.push_back({RecGetUserid(xxb), RecGetUpid(xxb), RecGetBtype(xxb)});
        ASSERT_EQ(keys.size(), 13u);
        std::map<std::string, std::map<std::string, double>> values;  // unit -> cell -> value
        for (const auto& key : keys)
            for (const TDataCell* cell : jy.DataCells)
                if (cell->IsNumeric() && cell->MainCell->GetName()[0] != 'F')
                    values[key[0]][cell->MainCell->GetName()] =
                        amount(key[0], key[2], bbq, cell->MainCell->GetName());
        int summaries = 0;
        for (const auto& summary : keys) {
            if (summary[2] != "9") continue;
            ++summaries;
            for (const auto& [cell, value] : values[summary[0]]) {
                double sum = 0;
                for (const auto& unit : keys)
                    if (unit[1] == summary[0]) sum += values[unit[0]][cell];
                EXPECT_NEAR(value, sum, 0.005) << bbq << " " << summary[0] << " " << cell;
            }
        }
        EXPECT_EQ(summaries, 3);
        EXPECT_GT(values["320000000000000"]["E23"], 0);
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
