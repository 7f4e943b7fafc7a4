// The reports that read a changed report, on the showcase: its tax report SF reads the business report JY
// (JY's related-report list names SF). A JY figure typed and saved, as the task book saves it, leaves every
// SF cell holding what its formula gives over the stored JY values, its own cells that read only SF (the
// total and the tax rate) included.
#include "formula/Install.h"

#include "lib/NumFormat.h"
#include "lib/NumberText.h"
#include "platform/base/App.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/task/Task.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/support/api/StoredFormulas.h"

#include <gtest/gtest.h>

namespace qs::formula {
namespace {

constexpr const char* kPeriod = "202406--";

class ShowcaseRelatedReports : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::InstallScriptedUi();
        Install(app);
        test::LoadShowcaseTask(task, dir.Str() + "showcase");
    }
    api::TReport& Report(const char* name) { return *task.FindReport(name); }

    App app;
    test::TempDir dir;
    api::TTask task;
};

struct TypedFigure {
    const char* cell;  // of JY
    double factor;     // the new figure over the stored one
};

TEST_F(ShowcaseRelatedReports, SavedChangeOfTheReadReportRecalculatesEveryCellOfTheReadingReport)
{
    // Figures of the month that reach SF, each moving its tax rate.
    const TypedFigure figures[] = {{"C5", 1.3}, {"C25", 0.6}, {"C18", 1.8}, {"C6", 2.5}, {"C10", 0.4}};
    api::TReport& jy = Report("JY");
    api::TReport& sf = Report("SF");
    const std::vector<std::string> enterprises = {"320100000001001", "320100000001002", "320100000001003",
                                                  "320500000001006", "320500000001007"};
    for (std::size_t i = 0; i < enterprises.size(); ++i) {
        const std::string& unit = enterprises[i];
        ASSERT_TRUE(test::PutTaskOnUnit(task, kPeriod, unit, "0")) << unit;
        const std::string rateBefore = sf.FindDataCell("B8")->Value;
        const double before = lib::StrToDoubleDef(jy.FindDataCell(figures[i].cell)->Value, 0);
        test::SaveTypedFigure(task, jy, figures[i].cell, lib::FormatNumberPlain(2, before * figures[i].factor));
        EXPECT_NE(sf.FindDataCell("B8")->Value, rateBefore) << unit;  // the change reaches the rate
        for (const char* name : {"JY", "SF"}) test::ExpectStoredFormulasHold(Report(name), unit);
    }
}

}  // namespace
}  // namespace qs::formula
