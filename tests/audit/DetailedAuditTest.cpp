// The choice of audit items of the detailed audit: which stored items match a level set and the kinds
// of formulas (a quoted "->" stays within the report, SUMIF reads others without "->"), and the picked
// items alone taking part in the sample task's audit until every item is selected again.
#include "audit/DetailedAudit.h"

#include "formula/Install.h"
#include "lib/AuditItem.h"
#include "platform/base/App.h"
#include "platform/base/Seam.h"
#include "scripts/sampletask/SampleBuild.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/CalcRpf.h"
#include "share/api/seams/AuditSeam.h"
#include "share/api/task/Task.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/support/api/SampleTaskFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qs::audit {
namespace {

std::bitset<256> Levels(std::initializer_list<int> levels)
{
    std::bitset<256> set;
    for (int level : levels) set.set(static_cast<std::size_t>(level));
    return set;
}

TEST(DetailedAudit, ItemsAreOfferedByLevelAndByFormulasWithinOrBetweenReports)
{
    api::TTask task;
    auto owned = api::MakeOwned<api::TcalcRpf>(&task);
    api::TReport& r = *owned;
    r.Name = "R";
    task.AddReport(api::AdoptOwned<api::TReport>(std::move(owned)));
    r.AuditItems.Add(lib::MakeBuiltinAuditItem());
    sample::AddAudit(r, "B1>=0", "a");
    sample::AddAudit(r, "B1=R2->B1", "b", 2);
    sample::AddAudit(r, "LEFT(B2,2)=\"->\"", "c");  // "->" only inside quotes
    sample::AddAudit(r, "SUMIF(B1:B3,\">0\")>0", "d", 3);
    sample::AddAudit(r, "B2<=B1", "e", 0);
    struct Case {
        std::bitset<256> levels;
        bool inner, inter;
        std::vector<int> rows;
    };
    const Case cases[] = {
        {Levels({1, 2, 3, 4, 5}), true, false, {0, 1, 3}},
        {Levels({1, 2, 3, 4, 5}), false, true, {2, 4}},
        {Levels({1, 2, 3, 4, 5}), true, true, {0, 1, 2, 3, 4}},
        {Levels({1}), true, true, {0, 1, 3}},
        {Levels({0}), true, true, {5}},
        {Levels({0}), false, true, {}},
    };
    for (const Case& c : cases) {
        const TAudits offered = CollectAuditChoices(task, &r, true, c.levels, c.inner, c.inter);
        const std::vector<int> rows = offered.empty() ? std::vector<int>() : offered.front().Rows;
        EXPECT_EQ(rows, c.rows) << c.levels.to_ulong() << c.inner << c.inter;
        EXPECT_LE(offered.size(), 1u);  // a report without a matching item is left out
    }
    // Only the active report, or none without one.
    EXPECT_TRUE(CollectAuditChoices(task, nullptr, true, Levels({1}), true, true).empty());

    SelectAuditChoices(task, {{&r, {2, 4}}});
    for (int i = 0; i < r.AuditItems.Count(); ++i)
        EXPECT_EQ(r.AuditItems.GetItem(i).Selected, i == 2 || i == 4);
    SetAllAuditItemsSelected(task, true);
    for (int i = 0; i < r.AuditItems.Count(); ++i) EXPECT_TRUE(r.AuditItems.GetItem(i).Selected);
}

TEST(DetailedAudit, OnlyThePickedItemsRunUntilAllAreSelectedAgain)
{
    App app;
    test::InstallScriptedUi();
    formula::Install(app);
    test::TempDir dir;
    api::TTask task;
    const sample::TSampleTask sample = test::LoadSampleTask(task, dir.Str() + "sample");
    ASSERT_TRUE(test::PutSampleTaskOn(task, sample, 1, 1));
    api::TReport& b2 = *task.FindReport("B2");
    const auto failures = [&] { return Seam<api::IAuditSeam>().AuditReportItems(task, b2, 0).Items.size(); };
    ASSERT_EQ(failures(), 1u);  // SH00000204, an item between reports

    // The whole set's items within reports: B2's failing item is not among them.
    const TAudits within = CollectAuditChoices(task, nullptr, false, Levels({1, 2, 3, 4, 5}), true, false);
    ASSERT_FALSE(within.empty());
    for (const TrpfAudit& offer : within)
        if (offer.Report == &b2) {
            EXPECT_NE(std::find(offer.Rows.begin(), offer.Rows.end(), 1), offer.Rows.end());  // B1>=0
            EXPECT_LT(offer.Rows.back(), 2);  // the three formulas reading B1 are not offered
        }
    SelectAuditChoices(task, within);
    EXPECT_EQ(failures(), 0u);
    SetAllAuditItemsSelected(task, true);
    EXPECT_EQ(failures(), 1u);
}

}  // namespace
}  // namespace qs::audit
