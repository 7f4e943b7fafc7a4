// The tree over the sample task through the real table engine: cells of the current unit in sheet and
// table mode, earlier periods, other reports, the rows of the variable-length report and the functions of
// the unit and period.
#include "formula/Compiler.h"
#include "formula/Install.h"
#include "formula/tree/Parser.h"
#include "formula/tree/Providers.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Report.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/Task.h"
#include "tests/formula/tree/TreeFixture.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/support/api/SampleTaskFixture.h"

#include <gtest/gtest.h>

namespace qs::formula::tree {
namespace {

class TreeOnSampleTask : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::InstallScriptedUi();
        Install(app);
        sample = test::LoadSampleTask(task, dir.Str() + "sample");
        // The base unit 1 in the second period, in the sheets and on the information report's record.
        ASSERT_TRUE(test::PutSampleTaskOn(task, sample, 1, 1));
        api::CalcSwitches().SheetModeFlag = true;
    }

    api::TReport& Report(const std::string& name) { return *task.FindReport(name); }
    std::string Calc(const std::string& report, const std::string& formula)
    {
        const std::shared_ptr<IValueProvider> provider = GetRpfExpValueProviders().GetProvider(Report(report));
        std::unique_ptr<TNode> root =
            GetExpCalculator().Parse(*provider, formula::CompileFormulaSilent(Report(report), "", formula));
        if (!root) return "no tree";
        return Shown(GetExpCalculator().Calc(*provider, root.get()));
    }

    App app;
    test::TempDir dir;
    sample::TSampleTask sample;
    api::TTask task;
};

TEST_F(TreeOnSampleTask, CellsPeriodsAndOtherReports)
{
    const std::pair<const char*, const char*> cases[] = {
        {"B1", "2100"},             // income of unit 1 in the second period
        {"B2->B1*2", "645"},        // the tax of report B2 (1290 * 0.25) read from B1
        {"@-1B1+1", "2001"},        // the first period
        {"BLANK(@-2B1)", "T"},      // no period before it
        {"PC(\"B1\",-1)", "2000"},  // the same through the function
        {"B1-B2=B3", "T"},
    };
    for (const auto& [formula, result] : cases) EXPECT_EQ(Calc("B1", formula), result) << formula;
    // Table mode: the information report's current record decides the unit.
    api::TSwitchGuard tableMode(api::CalcSwitches().SheetModeFlag, false);
    const sample::TSampleUnit& u2 = sample.Units[2];
    ASSERT_TRUE(api::SeekRecordKey(*task.XxbTable(), sample.Periods[0], u2.UserId, u2.Btype));
    EXPECT_EQ(Calc("B1", "B1"), "3000");
    EXPECT_EQ(Calc("B1", "USERID()"), u2.UserId);
}

// The rows of P1 for unit 1: quantities 21 and 22 in the second period, 20 and 21 in the first.
TEST_F(TreeOnSampleTask, RowsOfTheVariableLengthReport)
{
    const std::pair<const char*, const char*> cases[] = {
        {"SUMIF(P1, B2, B2>0)", "43"},        {"COUNTIF(P1, A2=\"水泥\")", "1"},
        {"SUMIF(\"@-1P1\", B2, B2>0)", "41"}, {"SUMIF(P1, B2, B2>100)", "0"},
        {"COUNTIF(P1, B2>21.5)", "1"},
    };
    for (const auto& [formula, result] : cases) EXPECT_EQ(Calc("B1", formula), result) << formula;
    EXPECT_TRUE(api::CalcSwitches().SheetModeFlag);  // switched back after the rows
}

TEST_F(TreeOnSampleTask, TheUnitPeriodAndTask)
{
    const sample::TSampleUnit& u = sample.Units[1];
    const std::pair<const char*, std::string> cases[] = {
        {"USERID()", u.UserId},
        {"BBQ(0)", sample.Periods[1]},
        {"T(1)", sample.Periods[1].substr(0, 4)},
        {"T(0)", sample.Periods[1]},
        {"PAGES()", std::to_string(sample.Reports.size())},
        {"ISHZ()", "F"},
    };
    for (const auto& [formula, result] : cases) EXPECT_EQ(Calc("B1", formula), result) << formula;
}

}  // namespace
}  // namespace qs::formula::tree
