// Tab captions and the reports offered as tabs, the minutes display and the range warning of cell entry,
// and the status-bar aggregate of the selected cells.
#include "workbook/rules/EntryRules.h"
#include "workbook/rules/TabRules.h"

#include "platform/base/App.h"
#include "platform/base/Seam.h"
#include "share/api/report/AnalyseObj.h"
#include "share/api/report/CalcRpf.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/task/Task.h"
#include "share/api/task/TaskParts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qs::workbook {
namespace {

// Fixture for tab tests: Add creates a report owned by the task and appends it to the data or
// analysis list, and Names turns report lists into plain name vectors for comparison.
class TabTask : public ::testing::Test {
protected:
    api::TReport& Add(const std::string& name, int kind, bool analysis)
    {
        auto report = std::make_unique<api::TcalcRpf>(&task);
        report->Name = name;
        // The alias is the name plus "简", so a caption built from the alias can be told apart from
        // one built from the name.
        report->Alias = name + "简";
        report->Kind = static_cast<std::uint8_t>(kind);
        // The reference is taken before the unique_ptr is moved into the task; moving the pointer
        // does not relocate the report, so the reference stays valid while the task holds it.
        api::TReport& ref = *report;
        (analysis ? task.AnalysisReports : task.Reports)
            .push_back(api::TReportItem{name, api::AdoptOwned<api::TReport>(std::move(report))});
        return ref;
    }
    static std::vector<std::string> Names(const std::vector<api::TReport*>& list)
    {
        std::vector<std::string> names;
        for (const api::TReport* r : list) names.push_back(r->Name);
        return names;
    }

    // Declared before task, so app is built first and destroyed last.
    App app;
    api::TTask task;
};

// The second argument picks the caption source: 0 gives the name, 1 the alias, 2 the detailed
// name, falling back to the name when that is empty. Selected tabs are wrapped in 【】, unselected
// analysis reports in 〖〗.
TEST_F(TabTask, CaptionsMarkTheSelectedTabAndAnalysisReports)
{
    api::TReport& basic = Add("B1", api::rkBasic, false);
    api::TReport& analysis = Add("A1", api::rkFormatCal, true);
    basic.DetailName = "收入表";
    EXPECT_EQ(TabCaption(basic, 0, false), "B1");
    EXPECT_EQ(TabCaption(basic, 1, false), "B1简");
    EXPECT_EQ(TabCaption(basic, 2, true), "【收入表】");
    EXPECT_EQ(TabCaption(analysis, 0, false), "〖A1〗");
    EXPECT_EQ(TabCaption(analysis, 2, false), "〖A1〗");  // no detailed name: the name
    EXPECT_EQ(TabCaption(analysis, 0, true), "【A1】");
}

// Data mode lists the visible basic reports, so the hidden P1 is left out. Analysis mode leaves
// out A3 because it has a result report. The mode is passed by reference and rewritten when it
// falls back.
TEST_F(TabTask, TabsHoldTheShownReportsOfTheModeAndFallBackToData)
{
    Add("B1", api::rkBasic, false);
    Add("P1", api::rkPlanar, false).IsVisible = 0;  // hidden
    Add("B2", api::rkBasic, false);
    api::TReport& a1 = Add("A1", api::rkFormatCal, true);
    api::TReport& a2 = Add("A2", api::rkQueryList, true);
    api::TReport& replaced = Add("A3", api::rkHoriList, true);
    replaced.ResultReport = &a2;  // rebuilt into a companion report

    TTabMode mode = tmData;
    EXPECT_EQ(Names(CollectTabReports(task, mode)), (std::vector<std::string>{"B1", "B2"}));
    EXPECT_EQ(mode, tmData);

    mode = tmAnalysis;
    EXPECT_EQ(Names(CollectTabReports(task, mode)), (std::vector<std::string>{"A1", "A2"}));
    EXPECT_EQ(mode, tmAnalysis);

    // No dynamic analysis: the mode falls back to the data sheets.
    mode = tmDynamic;
    EXPECT_EQ(Names(CollectTabReports(task, mode)), (std::vector<std::string>{"B1", "B2"}));
    EXPECT_EQ(mode, tmData);

    EXPECT_EQ(TabModeOf(*task.Reports[0].Object), tmData);
    EXPECT_EQ(TabModeOf(a1), tmAnalysis);
    // A substitute analysis object makes A1 dynamic: dynamic mode then lists only A1, and analysis
    // mode lists only A2.
    api::TanalyseObj substitute(&a1);
    a1.SubstituteAnalyseObj = &substitute;
    EXPECT_EQ(TabModeOf(a1), tmDynamic);
    mode = tmDynamic;
    EXPECT_EQ(Names(CollectTabReports(task, mode)), (std::vector<std::string>{"A1"}));
    mode = tmAnalysis;
    EXPECT_EQ(Names(CollectTabReports(task, mode)), (std::vector<std::string>{"A2"}));
    // Cleared because substitute is a local that goes out of scope while a1 lives on in the
    // fixture's task.
    a1.SubstituteAnalyseObj = nullptr;
}

TEST(Entry, SecondsShowAsMinutes)
{
    // Seconds become minutes plus seconds as hundredths: 125 is 2.05 and 3 is 0.03. 59.5 rounds to
    // 60 and shows as "1". Empty or non-numeric input gives "NULL".
    const std::pair<const char*, const char*> cases[] = {
        {"125", "2.05"},   {"60", "1"}, {"59.5", "1"}, {"3", "0.03"},
        {"-125", "-2.05"}, {"0", "0"},  {"", "NULL"},  {"abc", "NULL"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(SecondsAsMinutesText(value), text) << value;
}

// A formula language that knows the value-range condition "@<100" and the aggregates of the status bar
// over two cells: the compiled text is the formula behind the result type letter.
class FakeFormula : public api::TAbsentFormulaSeam {
public:
    // Records every formula it is given, fails any containing '?' by returning empty text, and
    // otherwise prefixes the result type letter N.
    std::string CompileFormula(api::TReport&, const std::string&, const std::string& formula) override
    {
        compiled.push_back(formula);
        if (formula.find('?') != std::string::npos) return "";  // does not compile
        return "N" + formula;
    }
    // Also records the balanced-values switch at each call. A range condition is judged on the
    // number leading the formula, SUM gives 30.5, and anything else (such as AVE or the count)
    // gives 12.
    std::string Evaluate(api::TReport&, const std::string& text) override
    {
        balanced.push_back(api::CalcSwitches().BalancedValuesFlag);
        if (text.rfind("N", 0) != 0) return "";
        const std::string formula = text.substr(1);
        if (formula.find("<100") != std::string::npos) return std::stod(formula) < 100 ? "TRUE" : "FALSE";
        if (formula.rfind("SUM(", 0) == 0) return "30.5";
        return "12";
    }
    std::string EvalCompiledText(api::TReport& report, const std::string& text) override
    {
        return Evaluate(report, text);
    }
    // Encodes type, decimals and value, so "N1:30.5" shows type N with 1 decimal.
    std::string FormatCalcResult(api::TReport&, char type, int decimals, const std::string& value) override
    {
        return std::string(1, type) + std::to_string(decimals) + ":" + value;
    }
    std::vector<std::string> compiled;
    std::vector<bool> balanced;  // the balanced-values switch at each evaluation
};

class EntryTask : public ::testing::Test {
protected:
    // The fake is installed before any report exists. B1 has one row of three cells with decimals
    // 1, 2 and 3, and its third cell is text; IndexCells runs after the cells are set up.
    EntryTask()
    {
        auto fake = std::make_unique<FakeFormula>();
        formula = fake.get();
        InstallSeam<api::IFormulaSeam>(app, std::move(fake));
        task.XxbName = "XXB";
        auto xxb = std::make_unique<api::TcalcRpf>(&task);
        xxb->Name = "XXB";
        task.Reports.push_back(api::TReportItem{"XXB", api::AdoptOwned<api::TReport>(std::move(xxb))});
        auto b1 = std::make_unique<api::TcalcRpf>(&task);
        b1->Name = "B1";
        b1->SetGridSize(1, 3);
        b1->ColWidths.assign(3, 50);
        b1->RowHeights.assign(1, 20);
        for (int c = 0; c < 3; ++c) Cell(*b1, c).Decimals = static_cast<std::uint8_t>(c + 1);
        Cell(*b1, 2).DataType = api::dtC;
        b1->IndexCells();
        report = b1.get();
        task.Reports.push_back(api::TReportItem{"B1", api::AdoptOwned<api::TReport>(std::move(b1))});
    }
    static api::TDataCell& Cell(api::TReport& r, int col)
    {
        // Reaches the data cell through the main cell of row 0, column col.
        return *r.GetCell(0, col)->MainCell()->GetDataCell();
    }

    App app;
    FakeFormula* formula = nullptr;
    api::TTask task;
    api::TReport* report = nullptr;
};

// The warning repeats the entered value and the raw "@<100" condition. No warning is given for an
// empty value, a condition that fails to compile, or browse mode 1.
TEST_F(EntryTask, TheRangeWarningQuotesTheValueAndTheConditionAsWritten)
{
    api::TDataCell& cell = Cell(*report, 0);
    cell.dataRange = "@<100";
    EXPECT_EQ(RangeWarning(cell, "50"), "");
    EXPECT_EQ(RangeWarning(cell, "150"), "您输入的值:150超过该表元设置的取数范围:@<100!");
    EXPECT_EQ(RangeWarning(cell, ""), "");  // an empty value is not tested
    cell.dataRange = "@?100";  // a condition that does not compile says nothing against the value
    EXPECT_EQ(RangeWarning(cell, "150"), "");
    cell.dataRange = "@<100";
    task.BrowseMode = 1;  // query by example: no warning
    EXPECT_EQ(RangeWarning(cell, "150"), "");
}

// The selection covers all three cells, but the text cell is skipped, so the count (aggregate 4)
// is 2. Results use the first cell's decimals (1) until balance mode applies ReserveredDec 4. The
// balanced switch is set for the evaluation only and restored afterwards.
TEST_F(EntryTask, TheAggregateOfTheSelectedNumberCells)
{
    const std::vector<api::TReport*> reports = {report};
    report->SetSelection({0, 0, 1, 3}, false);  // two numbers and a text
    EXPECT_EQ(AggregateName(0), std::string("None"));
    EXPECT_EQ(SelectionAggregate(task, reports, 0), "");
    EXPECT_EQ(SelectionAggregate(task, reports, 4), "2");
    EXPECT_EQ(SelectionAggregate(task, reports, 5), "N1:30.5");  // the first cell's decimals
    EXPECT_EQ(formula->compiled.back(), "SUM(B1->A1,B1->B1)");
    EXPECT_EQ(SelectionAggregate(task, reports, 1), "N1:12");
    EXPECT_EQ(formula->compiled.back(), "AVE(B1->A1,B1->B1)");
    EXPECT_FALSE(formula->balanced.back());
    task.BalanceMode = api::kBalanceBasicReports;
    task.ReserveredDec = 4;
    EXPECT_EQ(SelectionAggregate(task, reports, 2), "N4:12");
    EXPECT_TRUE(formula->balanced.back());  // the balanced values count, for the evaluation only
    EXPECT_FALSE(api::CalcSwitches().BalancedValuesFlag);
    // With only one number cell selected, every aggregate gives empty text.
    report->SetSelection({0, 0, 1, 1}, false);  // one cell: nothing to aggregate
    EXPECT_EQ(SelectionAggregate(task, reports, 5), "");
}

}  // namespace
}  // namespace qs::workbook
