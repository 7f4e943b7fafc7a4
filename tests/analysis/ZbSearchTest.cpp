// Indicator search over a small task: a basic report and an analysis report with named data cells, fixed
// texts that read like indicator names, and a free-positioned header data cell.
#include "analysis/ZbSearch.h"

#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "tests/analysis/Fixture.h"

#include <gtest/gtest.h>

namespace qs::analysis {
namespace {

// Builds a task whose XXB report has data cells named "营业收入" at A1, "收入" at B1 and "ABC指标" at A2,
// a text cell "收入" at B2 and a header data cell HH1 "表头收入", plus a query-list sheet Q1 with data
// cell A2 "收入合计" and a text cell A1 "收入". The tests pass a text and flag bits to SearchZbs and
// compare the hit texts, in order, against strings of the form "report->cell:指标名称:name". They also
// check each hit's MatchPos and Cell, and whether a stop callback ends the run early.
class ZbSearchTest : public ::testing::Test {
protected:
    ZbSearchTest()
    {
        api::TReport& xxb = *fixture.task.FindReport("XXB");
        Name(xxb, 0, 0, "营业收入");
        Name(xxb, 0, 1, "收入");
        Name(xxb, 1, 0, "ABC指标");
        // B2 holds the same text as B1, but the expected lists never include B2, so only data
        // cells count.
        xxb.GetCell(1, 1)->MainCell()->MakeTextCell("收入");  // a fixed text never matches
        // The header cell is expected after the grid cells, and it is shown by its own name, HH1.
        api::THeadMainCell& head = *xxb.AddHeadCell("HH1").HeadMainCell();
        head.Kind = api::mkData;
        head.GetDataCell()->DetailName = "表头收入";
        api::TReport& list = fixture.AddSheet("Q1", api::rkQueryList, 2, 2);
        Name(list, 1, 0, "收入合计");
        // Q1's text cell A1 is also absent from every expected list.
        list.GetCell(0, 0)->MainCell()->MakeTextCell("收入");
    }
    // Takes the row first and the column second, so (1, 0) appears in a hit as A2 and (0, 1) as
    // B1.
    static void Name(api::TReport& report, int row, int col, const std::string& name)
    {
        api::TMainCell& main = *report.GetCell(row, col)->MainCell();
        main.Kind = api::mkData;
        main.GetDataCell()->DetailName = name;
    }
    // Keeps only the hit texts in the order SearchZbs returns them, so each comparison also checks
    // the order.
    std::vector<std::string> Find(const std::string& text, std::uint8_t flags)
    {
        std::vector<std::string> found;
        for (const TZbSearchHit& hit : SearchZbs(fixture.task, text, flags)) found.push_back(hit.Text);
        return found;
    }

    test::AnalysisTask fixture;
};

TEST_F(ZbSearchTest, FlagsChooseScopeCaseAndWholeWords)
{
    struct TCase {
        const char* Name;
        std::string Text;
        std::uint8_t Flags;
        std::vector<std::string> Found;
    };
    // Without kSearchMatchCase, "abc" finds "ABC指标". kSearchWholeWord keeps only the name that
    // equals "收入" from both scopes, which drops "营业收入", "表头收入" and "收入合计".
    const TCase cases[] = {
        {"basic reports",
         "收入",
         kSearchBasicReports,
         {"XXB->A1:指标名称:营业收入", "XXB->B1:指标名称:收入", "XXB->HH1:指标名称:表头收入"}},
        {"analysis reports only", "收入", kSearchAnalysisReports, {"Q1->A2:指标名称:收入合计"}},
        {"both, whole word",
         "收入",
         kSearchBasicReports | kSearchAnalysisReports | kSearchWholeWord,
         {"XXB->B1:指标名称:收入"}},
        {"case ignored", "abc", kSearchBasicReports, {"XXB->A2:指标名称:ABC指标"}},
        {"case counts", "abc", kSearchBasicReports | kSearchMatchCase, {}},
        {"case counts, same case", "ABC", kSearchBasicReports | kSearchMatchCase, {"XXB->A2:指标名称:ABC指标"}},
    };
    for (const TCase& c : cases) EXPECT_EQ(Find(c.Text, c.Flags), c.Found) << c.Name;
}

TEST_F(ZbSearchTest, TheMatchIsFoundWithTheSameCaseRule)
{
    const std::vector<TZbSearchHit> hits = SearchZbs(fixture.task, "abc", kSearchBasicReports);
    ASSERT_EQ(hits.size(), 1u);
    // MatchPos is a byte offset into the whole hit text, prefix included, and it marks where the
    // uppercase name matched.
    EXPECT_EQ(hits[0].Text.substr(hits[0].MatchPos, 3), "ABC");
    EXPECT_EQ(hits[0].Cell, fixture.task.FindReport("XXB")->GetCell(1, 0)->MainCell());
}

TEST_F(ZbSearchTest, AStoppedRunKeepsWhatItFound)
{
    int cells = 0;
    // The callback returns true on its first two calls and false on the third.
    const auto hits = SearchZbs(fixture.task, "收入", kSearchBasicReports | kSearchAnalysisReports,
                                [&](const api::TReport&, const std::string&) { return ++cells <= 2; });
    // The run ended on that third call and kept the two hits found before it, A1 and then B1.
    EXPECT_EQ(cells, 3);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[1].Text, "XXB->B1:指标名称:收入");
}

}  // namespace
}  // namespace qs::analysis
