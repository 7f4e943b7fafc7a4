// Analysis plans in "AnalysisPlans.SYS", and the rules of the analysis-range editor: the values it opens
// with, its period offsets and checks, the named filters it updates in memory, what it stores, and the
// reports "应用到..." reaches.
#include <filesystem>

#include "analysis/AnalyseOptionEdit.h"
#include "analysis/AnalysisPlans.h"
#include "analysis/FilterManager.h"
#include "lib/FileUtils.h"
#include "platform/encoding/Gbk.h"
#include "tests/analysis/Showcase.h"

#include <gtest/gtest.h>

namespace qs::analysis {
namespace {

// Fixture built on the showcase task, whose current period is "202401--" in these tests.
class AnalysisRange : public test::Showcase {
protected:
    // An analysis sheet of the kind with its analysis object and that object's filter option.
    TFilterOption& Sheet(const std::string& name, std::uint8_t kind, const std::string& group)
    {
        auto owned = sample::NewReport(task, name, kind, 2, 2);
        api::TReport& report = *owned;
        report.Groupname = group;
        report.IndexCells();
        task.AddReport(api::AdoptOwned<api::TReport>(std::move(owned)));
        // The analysis object is made through the seam after the report has been added to the
        // task, and the test then relies on that object's filter option.
        report.AnalyseObj = Seam<api::IAnalysisSeam>().MakeAnalyseObj(kind, report);
        TFilterOption* option = FilterOf(*report.AnalyseObj);
        EXPECT_NE(option, nullptr);
        // Brings the option's report settings up to date before the test reads them.
        option->UpdateReport();
        return *option;
    }
};

TEST_F(AnalysisRange, PlansRoundTripThroughTheirFile)
{
    TAnalysisPlans plans(task);
    plans.Load();  // no file: nothing
    EXPECT_EQ(plans.Count(), 0);
    plans.Save();
    // An empty plan list is still written, as the single line "count=0" in GBK.
    EXPECT_EQ(enc::GbkToUtf8(qs::test::ReadFileBytes(plans.FileName())), "count=0");

    TAnalysisPlan& first = plans.Add();
    first.Rename("年度;对比");  // a separator inside the name
    first.Option().BBQOption.SelectKind = bsFixBBQ;
    first.Option().BBQOption.FixedBBQs = {"202401--", "202402--"};
    first.Option().Filter.Zz = "A1=\"x\"";
    first.Option().BBhRange = brDirectNodeofRoot;
    TAnalysisPlan& second = plans.Add();
    second.Rename("b");
    second.Option().BtypeOption = boHzUser;
    plans.Save();

    TAnalysisPlans back(task);
    back.Add().Rename("dropped on load");
    // Load replaces the list rather than appending to it, so the plan added above is gone and only
    // the two saved plans remain.
    back.Load();
    ASSERT_EQ(back.Count(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(back.Items(i).Name(), plans.Items(i).Name());
        EXPECT_EQ(back.Items(i).Option().GetText(), plans.Items(i).Option().GetText());
    }
    EXPECT_EQ(back.Items(0).Option().BBQOption.FixedBBQs, first.Option().BBQOption.FixedBBQs);
    EXPECT_EQ(back.IndexOfName("b"), 1);
    // Names are matched case-sensitively, so "B" does not find "b".
    EXPECT_EQ(back.IndexOfName("B"), -1);
    // Remove is called on the item and takes it out of its owner's list, so the second plan moves
    // to index 0.
    back.Items(0).Remove();
    ASSERT_EQ(back.Count(), 1);
    EXPECT_EQ(back.Items(0).Name(), "b");
}

TEST_F(AnalysisRange, OpensWithBothEndsAtTheCurrentPeriodUnlessBothAreStored)
{
    TFilterOption& option = Sheet("F", api::rkFormatCal, "");
    option.BBQOption.FromBBQ = "";
    option.BBQOption.ToBBQ = "202405--";
    TAnalyseOptionValues values = ReadOptionValues(option);
    // From is empty, so both ends open at the current period, even though To is stored.
    EXPECT_EQ(values.FromBase, "202401--");
    EXPECT_EQ(values.ToBase, "202401--");
    option.BBQOption.FromBBQ = "202402--";
    values = ReadOptionValues(option);
    EXPECT_EQ(values.FromBase, "202402--");
    EXPECT_EQ(values.ToBase, "202405--");

    // Only the final comparison counts: a from offset moved past the to period and back passes.
    values.PeriodKind = bsCustomBBQ;
    values.CustomKind = cbFromto;
    // From becomes 202402 plus 4, which is 202406, past the To end of 202405, so the check fails.
    values.FromOffset = 4;
    EXPECT_FALSE(CheckOptionValues(option, values));
    EXPECT_EQ(ui->Messages().back(), "起始报表期不能超过截止报表期!");
    values.FromOffset = 1;
    // The offsets give 202402 plus 1, which is 202403, and 202405 minus 1, which is 202404; that
    // passes and is stored as checked below.
    values.ToOffset = -1;
    EXPECT_TRUE(CheckOptionValues(option, values));
    StoreOptionValues(values, option);
    EXPECT_EQ(option.BBQOption.FromBBQ, "202403--");
    EXPECT_EQ(option.BBQOption.ToBBQ, "202404--");
    EXPECT_EQ(option.BBQOption.SelectKind, bsCustomBBQ);

    // The other custom kinds do not compare the ends.
    values.CustomKind = cbSpecial;
    values.FromOffset = 9;
    EXPECT_TRUE(CheckOptionValues(option, values));
    values.Expression = "1+1";
    // Under the special kind the period ends are not compared, but setting this expression makes
    // the check fail.
    EXPECT_FALSE(CheckOptionValues(option, values));
}

TEST_F(AnalysisRange, RangeClickRuleAndSpecialRanges)
{
    struct Case {
        int range, btype, expected;
    } cases[] = {
        {brAllBBH, boHzUser, boBasicUser},
        {brDirectNodeofRoot, boHzUser, BoAllUser},
        {brSelected, boHzUser, boHzUser},
        {brSubNodesOfCurrentNode, BoAllUser, BoAllUser},
        {brAllsubNodesofCurrentNode, boBasicUser, boBasicUser},
    };
    // Clicking the whole range turns a summary-unit choice into basic units, and the root's direct
    // nodes turn it into all units; the other ranges keep the choice.
    for (const Case& c : cases) EXPECT_EQ(UnitKindAfterRangeClick(c.range, c.btype), c.expected) << c.range;

    // A monthly task has no half months or ten-day periods to offer.
    const std::vector<int> special = ApplicableSpecialRanges(task);
    EXPECT_NE(std::find(special.begin(), special.end(), 0), special.end());
    EXPECT_EQ(std::find(special.begin(), special.end(), 9), special.end());
}

TEST_F(AnalysisRange, NamedFiltersFollowTheExpressionInMemoryOnly)
{
    TFilterOption& option = Sheet("F", api::rkFormatCal, "");
    TFilters2& filters = TaskFilters(task);
    filters.Clear();
    filters.AddNew("Kept", "1=1").rpf = task.XxbName;
    task.SaveFilters();
    const std::string file = qs::test::ReadFileBytes(task.GetFilter2File());

    struct Case {
        std::string name, expression;
        int count;
        std::string keptCondition;
    } cases[] = {
        {"", "2=2", 1, "1=1"},        // no name: nothing
        {"New", " ", 1, "1=1"},       // no expression: nothing
        {"kept", "3=3", 2, "1=1"},    // names compare exactly: a new filter
        {"Kept", " 1=1 ", 2, "1=1"},  // the same condition trimmed: unchanged
        {"Kept", "4=4", 2, "4=4"},
    };
    for (const Case& c : cases) {
        TAnalyseOptionValues values = ReadOptionValues(option);
        values.FilterName = c.name;
        values.Expression = c.expression;
        UpdateNamedFilter(option, values);
        EXPECT_EQ(filters.Count(), c.count) << c.name << c.expression;
        // The existing filter changes only in the last case, where the name matches exactly and
        // the condition is different.
        EXPECT_EQ(filters.Get(0).zzexp, c.keptCondition);
    }
    // The filter created for "kept" is tied to the sheet's own report, not to the information
    // table.
    EXPECT_EQ(filters.Get(1).rpf, option.Report->Name);
    EXPECT_EQ(filters.Get(1).hzexp.substr(0, 1), "L");
    EXPECT_EQ(filters.Get(0).hzexp.substr(0, 1), "L");
    EXPECT_EQ(qs::test::ReadFileBytes(task.GetFilter2File()), file);
}

TEST_F(AnalysisRange, ApplyReachesTheGroupOrAllAnalysisSheets)
{
    TFilterOption& own = Sheet("F1", api::rkFormatCal, "G");
    TFilterOption& mate = Sheet("F2", api::rkFormatCal, "G");
    TFilterOption& other = Sheet("F3", api::rkFormatCal, "H");
    // Only the other sheets in the same group are returned, not the sheet itself and not sheets of
    // group "H".
    const std::vector<api::TReport*> group = SameGroupAnalysisReports(own);
    ASSERT_EQ(group.size(), 1U);
    EXPECT_EQ(group.front()->Name, "F2");

    TAnalyseOptionValues values = ReadOptionValues(own);
    values.Range = brSelected;
    values.Btype = BoAllUser;
    std::vector<api::TReport*> all = AllAnalysisReports(task);
    all.push_back(task.GetXxbReport());  // no analysis object: skipped
    // The count covers only reports that have an analysis object, so the appended information
    // table is not counted.
    EXPECT_EQ(ApplyOptionValues(values, all), static_cast<int>(all.size()) - 1);
    for (TFilterOption* option : {&own, &mate, &other}) {
        EXPECT_EQ(option->BBhRange, brSelected);
        EXPECT_EQ(option->BtypeOption, BoAllUser);
        // Each updated sheet is marked as changed, while the skipped report stays at 0.
        EXPECT_EQ(option->Owner->Report()->DefinitionChanged, 1);
    }
    EXPECT_EQ(task.GetXxbReport()->DefinitionChanged, 0);
}

}  // namespace
}  // namespace qs::analysis
