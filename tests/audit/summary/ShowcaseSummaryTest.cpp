// The summary on the showcase, whose tax report SF reads the business report JY: every summary unit's
// records hold what their formulas give over the stored values after figures typed and saved and then
// summed upward, after a whole period's figures changed and summed from the province down, and, record by
// record, when the summary is killed at any moment.
#include "audit/summary/Summary.h"

#include "formula/Install.h"
#include "lib/NumFormat.h"
#include "lib/NumberText.h"
#include "platform/base/App.h"
#include "platform/base/Seam.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/task/Task.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/support/api/KillCheck.h"
#include "tests/support/api/StoredFormulas.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace qs::audit {
namespace {

namespace stdfs = std::filesystem;

constexpr const char* kPeriod = "202406--";
constexpr const char* kProvince = "320000000000000";
const std::vector<std::string> kCities = {"320100000000000", "320500000000000"};

std::vector<std::string> SummaryUnits() { return {kProvince, kCities[0], kCities[1]}; }

// The ten enterprises: five in each city.
std::vector<std::string> Enterprises()
{
    std::vector<std::string> units;
    for (int i = 0; i < 10; ++i)
        units.push_back(kCities[i < 5 ? 0 : 1].substr(0, 4) + "0000000" + std::to_string(1001 + i));
    return units;
}

class ShowcaseSummary : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::InstallScriptedUi();
        formula::Install(app);
        folder = dir.Str() + "showcase";
        test::LoadShowcaseTask(task, folder);
    }
    api::TReport& Report(const char* name) { return *task.FindReport(name); }

    // Each summary unit's JY and SF records agree with their formulas.
    void ExpectSummaryUnitsHold(api::TTask& t, const std::string& what, bool ownReportOnly = false)
    {
        for (const std::string& unit : SummaryUnits()) {
            ASSERT_TRUE(t.GetXxbReport()->SeekKey(kPeriod, unit, "9")) << unit;
            for (const char* name : {"JY", "SF"})
                test::ExpectStoredFormulasHold(*t.FindReport(name), what + " " + unit, ownReportOnly);
        }
    }

    // Every base unit's figures of the period change, by a factor of its own, and its formulas follow, as a
    // loaded package brings them; the summary units keep their sums, and with packageRates get the rate the
    // package held for them.
    void LoadChangedPeriod(int round, bool packageRates)
    {
        api::TSwitchGuard sheetMode(api::CalcSwitches().SheetModeFlag, true);
        api::IFormulaSeam& formulas = Seam<api::IFormulaSeam>();
        const std::vector<std::string> units = Enterprises();
        for (std::size_t u = 0; u < units.size(); ++u) {
            ASSERT_TRUE(test::PutTaskOnUnit(task, kPeriod, units[u], "0")) << units[u];
            const double factor = 1.1 + 0.07 * static_cast<double>(u) + 0.3 * round;
            for (api::TDataCell* cell : Report("JY").DataCells)
                if (cell->IsNumeric() && cell->FormulaExp.Zz.empty() && !cell->Value.empty())
                    cell->SetValue(
                        lib::FormatNumberPlain(cell->Decimals, lib::StrToDoubleDef(cell->Value, 0) * factor));
            for (const char* name : {"JY", "SF"}) {
                formulas.CalcFormulaCells(Report(name), false);
                formulas.CalcSequenceCells(Report(name), false, false);
            }
            for (const char* name : {"JY", "SF"}) Report(name).PostCurrentRecord();
        }
        for (const std::string& unit : packageRates ? SummaryUnits() : std::vector<std::string>()) {
            ASSERT_TRUE(test::PutTaskOnUnit(task, kPeriod, unit, "9")) << unit;
            for (const char* rate : {"B8", "C8"}) Report("SF").FindDataCell(rate)->SetValue("20.12");
            Report("SF").PostCurrentRecord();
        }
    }

    App app;
    test::TempDir dir;
    std::string folder;
    api::TTask task;
};

TEST_F(ShowcaseSummary, FiguresTypedAndSavedThenSummedUpwardLeaveEverySummaryUnitAgreeingWithItsFormulas)
{
    struct Typed {
        const char* unit;
        const char* cell;
        double factor;
    };
    const Typed typed[] = {{"320100000001001", "C5", 1.3},
                           {"320100000001002", "C25", 0.6},
                           {"320100000001003", "C18", 1.8},
                           {"320500000001006", "C6", 2.5},
                           {"320500000001007", "C10", 0.4}};
    for (const Typed& t : typed) {
        ASSERT_TRUE(test::PutTaskOnUnit(task, kPeriod, t.unit, "0")) << t.unit;
        api::TDataCell& cell = *Report("JY").FindDataCell(t.cell);
        test::SaveTypedFigure(task, Report("JY"), t.cell,
                              lib::FormatNumberPlain(2, lib::StrToDoubleDef(cell.Value, 0) * t.factor));
    }
    // "汇总" on an enterprise sums its city and, upward, the province.
    for (const std::string& city : kCities) SumUnit(task, DataReports(task), city, false, true);
    ExpectSummaryUnitsHold(task, "summed upward");
    for (const Typed& t : typed) {
        ASSERT_TRUE(task.GetXxbReport()->SeekKey(kPeriod, t.unit, "0"));
        for (const char* name : {"JY", "SF"}) test::ExpectStoredFormulasHold(Report(name), t.unit);
    }
}

TEST_F(ShowcaseSummary, ChangedPeriodSummedFromTheProvinceDownRecalculatesEverySummaryUnit)
{
    LoadChangedPeriod(0, true);
    SumUnit(task, DataReports(task), kProvince, true, false);
    ExpectSummaryUnitsHold(task, "summed from the province");
}

// A summary killed at any moment leaves each summary unit's record of a report as it was or as the summary
// makes it: never new sums beside the rates of the old ones. (Records of two reports are two writes: a
// unit's JY may be new while its SF is still old, so only formulas within a report are compared.)
TEST_F(ShowcaseSummary, SummaryKilledAtAnyMomentLeavesEachRecordAgreeingWithItsOwnFormulas)
{
    LoadChangedPeriod(1, false);
    ExpectSummaryUnitsHold(task, "before the summary", true);
    task.CloseReportTables(task.Reports);
    const stdfs::path data = task.GetDatasetPath();
    const stdfs::path backup = dir.Str() + "before-summary";
    stdfs::copy(data, backup, stdfs::copy_options::recursive);
    // The child opens the task, then sums: the kills land in the summary.
    std::optional<api::TTask> child;
    const auto open = [&] {
        child.emplace();
        child->LoadFromFolder(folder, true);
        child->OpenReportTables(child->Reports);
        child->CurrentBbq = kPeriod;
    };
    const auto sum = [&] { SumUnit(*child, DataReports(*child), kProvince, true, false); };
    const auto expectRecordsHold = [this](const std::string& what) {
        api::TTask reopened;
        reopened.LoadFromFolder(folder, true);
        reopened.OpenReportTables(reopened.Reports);
        ExpectSummaryUnitsHold(reopened, what, true);
    };
    std::chrono::microseconds took{};
    ASSERT_EQ(test::RunChild(open, sum, {}, false, &took), 0);
    expectRecordsHold("whole run");
    std::mt19937 random(20240601);
    constexpr int kRounds = 12;
    int killed = 0;
    for (int round = 0; round < kRounds; ++round) {
        stdfs::remove_all(data);
        stdfs::copy(backup, data, stdfs::copy_options::recursive);
        // Spread over the run, each round at a random point of its own stretch.
        const auto stretch = took / kRounds;
        const auto delay = stretch * round + std::chrono::microseconds(random() % (stretch.count() + 1));
        const int status = test::RunChild(open, sum, delay, true);
        EXPECT_TRUE(status == -1 || status == 0) << status;
        killed += status == -1;
        expectRecordsHold("killed after " + std::to_string(delay.count()) + " us");
    }
    EXPECT_GT(killed, 0);  // the kills did land in the summary
}

}  // namespace
}  // namespace qs::audit
