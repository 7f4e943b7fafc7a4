// Head-cell variables and the display texts of cells: system variables by period type, the resolution
// order (information-report cell, calculated indicator, system variable), macro expansion with the
// selective-summary caption, the sort-area stand-in, the magnitude unit heading and query-mode texts.
#include <gtest/gtest.h>

#include "lib/RpBbq.h"
#include "platform/base/App.h"
#include "platform/base/Seam.h"
#include "share/api/report/CalcRpf.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/seams/AnalysisSeam.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/task/Task.h"

namespace qs::api {
namespace {

using namespace qs::lib;

// One row of the table below: the period type, the period string, the variable name and the text
// it must resolve to.
struct VariableCase {
    int type;
    const char* bbq;
    const char* name;
    const char* expected;
};

class TaskVariablesTest : public ::testing::Test {
protected:
    TaskVariablesTest()
    {
        // Set in the constructor, so every test resolves DWMC and the unit variables through the
        // task's current unit, "3201001".
        CalcSwitches().SheetModeFlag = true;  // the current unit is the task's
        m_task.CurrentUserid = "3201001";
    }

    // An information report "XXB" with a text cell A1, a character cell B1 and a header cell HH1.
    TReport& AddXxb()
    {
        // The report is built with a pointer to m_task, so its cells can reach the task's
        // variables.
        auto r = std::make_unique<TcalcRpf>(&m_task);
        r->Name = "XXB";
        // One row and two columns give A1 as the text cell and B1 as the data cell.
        r->SetGridSize(1, 2);
        TMainCell& text = *r->GetCell(0, 0)->MainCell();
        text.Kind = mkText;
        text.Text = "单位名称";
        TDataCell& name = *r->GetCell(0, 1)->MainCell()->GetDataCell();
        name.DataType = dtC;
        name.Width = 20;
        name.Value = "南京汇总";
        // HH1 is the head cell used as the context for every lookup through Head().
        r->AddHeadCell("HH1").MainCell()->Kind = mkText;
        r->IndexCells();
        m_task.XxbName = "XXB";
        // With UserNameCell "B1", the unit name is read from B1's value "南京汇总".
        m_task.UserNameCell = "B1";
        // The reference is taken before ownership moves into m_task.Reports; the object is
        // heap-allocated, so the move does not change its address.
        TReport& ref = *r;
        m_task.Reports.push_back(TReportItem{"XXB", AdoptOwned<TReport>(std::move(r))});
        return ref;
    }
    TMainCell& Head(TReport& r) { return *r.FindHeadCell("HH1")->MainCell(); }

    App m_app;
    TTask m_task;
};

TEST_F(TaskVariablesTest, SystemVariablesByPeriodType)
{
    // Upper-case names give Chinese numerals and lower-case names give digits, e.g. 202411 gives
    // MONTH "十一" and month "11". T1, T2 and T3 stand for the first, second and third part of the
    // period for its type: a month period has no third part, so %T3% stays literal. A name that
    // does not apply to the type gives "". An unknown name keeps its percent signs. The malformed
    // period "20x403--" gives an empty YEAR.
    const VariableCase cases[] = {
        {bkMonth, "202403--", "YEAR", "二〇二四"},
        {bkMonth, "202403--", "year", "2024"},
        {bkMonth, "202403--", "%YEAR%", "二〇二四"},
        {bkMonth, "202411--", "MONTH", "十一"},
        {bkMonth, "202411--", "month", "11"},
        {bkMonth, "202410--", "MONTH", "十"},
        {bkMonth, "202403--", "T1", "二〇二四"},
        {bkMonth, "202403--", "T2", "三"},
        {bkMonth, "202403--", "t2", "03"},
        {bkMonth, "202403--", "T3", "%T3%"},
        {bkMonth, "202403--", "JIDU", ""},
        {bkMonth, "202403--", "HALFYEAR", ""},
        {bkDay, "20240321", "DAY", "二十一"},
        {bkDay, "20240310", "DAY", "十"},
        {bkDay, "20240315", "DAY", "十五"},
        {bkDay, "20240320", "DAY", "二十"},
        {bkDay, "20240330", "DAY", "三十"},
        {bkDay, "20240331", "DAY", "三十一"},
        {bkDay, "20240307", "day", "07"},
        {bkDay, "20240307", "T3", "七"},
        {bkQuarter, "202403--", "T2", "三"},
        {bkQuarter, "202403--", "JIDU", "三"},
        {bkQuarter, "202404--", "jidu", "04"},
        {bkQuarter, "202403--", "MONTH", ""},
        {bkHalfYear, "202401--", "HALFYEAR", "上"},
        {bkHalfYear, "202402--", "T2", "下"},
        {bkHalfMonth, "20240301", "T3", "上"},
        {bkHalfMonth, "20240302", "HALFMONTH", "下"},
        {bkHalfMonth, "20240302", "MONTH", "三"},
        {bkTenDays, "20240301", "XUN", "上"},
        {bkTenDays, "20240302", "XUN", "中"},
        {bkTenDays, "20240303", "T3", "下"},
        {bkWeek, "20240305", "WEEK", "五"},
        {bkWeek, "20240305", "week", "05"},
        {bkFiveDays, "20240301", "5DAY", "1日-5日"},
        {bkFiveDays, "20240306", "T3", "26日-月末"},
        {bkFiveDays, "20240307", "5DAY", ""},
        {bkYear, "2024----", "T2", "%T2%"},
        {bkYear, "2024----", "BBQ", "2024----"},
        {bkYear, "2024----", "DWDM", "3201001"},
        {bkYear, "2024----", "id", "3201001"},
        {bkYear, "2024----", "NoSuchThing", "%NoSuchThing%"},
        {bkNumbered, "00000012", "BBQ", "0000012"},
        {bkNumbered, "00000012", "YEAR", "0000012"},
        {bkNumbered, "00000012", "DM", "3201001"},
        {bkNumbered, "00000012", "USERID", "3201001"},  // the unit, not the period
        {bkNumbered, "00000012", "T1", "0000012"},
        {bkMonth, "20x403--", "YEAR", ""},
    };
    // BbqType and CurrentBbq are overwritten on each pass, so every case stands alone on the same
    // task.
    for (const VariableCase& c : cases) {
        m_task.BbqType = static_cast<std::uint8_t>(c.type);
        m_task.CurrentBbq = c.bbq;
        // A null cell means no head-cell options are consulted, only the task and its period.
        EXPECT_EQ(m_task.ResolveSystemVariable(nullptr, c.name), c.expected)
            << c.type << " " << c.bbq << " " << c.name;
    }
}

TEST_F(TaskVariablesTest, HeadCellOptionAndUnitName)
{
    TReport& xxb = AddXxb();
    TMainCell& head = Head(xxb);
    // A NAME=value; pair in the cell's Props answers that name before any system variable.
    head.Props = "ABBQ=2023年度;";
    EXPECT_EQ(m_task.ResolveSystemVariable(&head, "ABBQ"), "2023年度");
    EXPECT_EQ(m_task.ResolveSystemVariable(&head, "DWMC"), "南京汇总");  // the unit-name cell in sheet mode
}

TEST_F(TaskVariablesTest, InformationCellsComeBeforeIndicatorsAndVariables)
{
    // The stub makes the path visible: Evaluate returns "report|compiled" and FormatCalcResult
    // prefixes the type and decimals, so "N2:XXB|N\x01B1" shows that the indicator's compiled text
    // ran against XXB and was formatted as type N.
    class Language : public TAbsentFormulaSeam {
    public:
        std::string Evaluate(TReport& report, const std::string& compiled) override
        {
            return report.Name + "|" + compiled;
        }
        std::string FormatCalcResult(TReport&, char type, int decimals, const std::string& value) override
        {
            return std::string(1, type) + std::to_string(decimals) + ":" + value;
        }
    };
    InstallSeam<IFormulaSeam>(App::Instance(), std::make_unique<Language>());
    TReport& xxb = AddXxb();
    // Split after "\x01" because 'B' and '1' are hex digits and would be taken into the escape.
    m_task.CalcItems.push_back({"合计", 0, "B1*2",
                                "N\x01"
                                "B1",
                                ""});
    m_task.CalcItems.push_back({"B1", 0, "1",
                                "N\x01"
                                "1",
                                ""});
    m_task.BbqType = bkMonth;
    m_task.CurrentBbq = "202403--";
    // "b1" in lower case still finds cell B1, which wins over the calculated indicator of the same
    // name.
    EXPECT_EQ(m_task.ResolveHeadVariable(&Head(xxb), "b1"), "南京汇总");  // the cell shadows the indicator
    EXPECT_EQ(m_task.ResolveHeadVariable(&Head(xxb), "A1"), "单位名称");
    EXPECT_EQ(m_task.ResolveHeadVariable(&Head(xxb), "合计"),
              "N2:XXB|N\x01"
              "B1");
    // MONTH is neither a cell nor an indicator, so it falls through to the system variable, "三"
    // for 202403.
    EXPECT_EQ(m_task.ResolveHeadVariable(&Head(xxb), "MONTH"), "三");
}

TEST_F(TaskVariablesTest, FixedTextsExpandTheirMacros)
{
    TReport& xxb = AddXxb();
    m_task.BbqType = bkMonth;
    m_task.CurrentBbq = "202403--";
    TMainCell& head = Head(xxb);
    // The scan replaces each %NAME% pair that resolves and leaves the others as written.
    const std::pair<const char*, const char*> cases[] = {
        {"%year%年%MONTH%月", "2024年三月"},
        {"%NOPE%:%B1%", "%NOPE%:南京汇总"},  // the unknown name stays, the scan goes on after it
        {"增长50%", "增长50%"},              // a lone "%" ends the scan
        {"%%", "%%"},
    };
    for (const auto& [text, expected] : cases) {
        head.Text = text;
        EXPECT_EQ(head.GetDisplayText(), expected) << text;
    }
    head.Text = "%MONTH%";
    // Looking the cell up by name through the report gives the same expanded text.
    EXPECT_EQ(xxb.GetCellText("HH1"), "三");
}

TEST_F(TaskVariablesTest, SelectiveSummaryCaptionReplacesThePeriodMacro)
{
    TReport& xxb = AddXxb();
    m_task.BbqType = bkMonth;
    m_task.CurrentBbq = "202403--";
    m_task.BbqList = {"202401--", "202402--", "202403--"};
    // The range 0..2 indexes BbqList, here 202401 through 202403, and marks the task modified.
    m_task.SetSelectiveSumRange(0, 2);
    EXPECT_TRUE(m_task.Modified);
    TMainCell& head = Head(xxb);
    head.Text = "合计%T1%年%T2%月 ABC";
    EXPECT_EQ(head.GetDisplayText(), "合计二〇二四年三月 ABC");  // stored data: the plain variables
    // With computed results shown, the %T1%年%T2%月 macro becomes the caption range; the expected
    // text also shows the remaining " ABC" in lower case.
    m_task.ShowingComputedResult = true;
    EXPECT_EQ(head.GetDisplayText(),
              "合计" + BbqToCaption("202401--", bkMonth) + "--" + BbqToCaption("202403--", bkMonth) + " abc");
    // In the selective-summary dataset the title kept for the unit and period is used.
    m_task.SetSelectiveSumTitle("202403--", "3201001");
    m_task.ShowingComputedResult = false;
    // ShowingComputedResult is off again, but the MAIN_SS dataset makes the title stored by
    // SetSelectiveSumTitle take the macro's place.
    m_task.CurrentDataset = "MAIN_SS";
    EXPECT_EQ(head.GetDisplayText(),
              "合计" + BbqToCaption("202401--", bkMonth) + "--" + BbqToCaption("202403--", bkMonth) + " abc");
}

TEST_F(TaskVariablesTest, SortAreaTextStandsInForTheCall)
{
    TReport& xxb = AddXxb();
    TMainCell& text = *xxb.GetCell(0, 0)->MainCell();
    TMainCell& data = *xxb.GetCell(0, 1)->MainCell();
    text.AltText = "排序";
    data.AltText = "替代";
    class SortAreas : public TAbsentAnalysisSeam {
    public:
        SortAreas(TMainCell& text, TMainCell& data) : m_text(text), m_data(data) {}
        // Reports true for exactly the two cells of A1 and B1 and false for any other cell.
        bool IsSortedAreaCell(TCell& cell) override { return &cell == m_text.Cell || &cell == m_data.Cell; }

    private:
        TMainCell& m_text;
        TMainCell& m_data;
    };
    InstallSeam<IAnalysisSeam>(App::Instance(), std::make_unique<SortAreas>(text, data));
    // ShowSortText is still 0, so the seam is not consulted and the cell's own text shows.
    EXPECT_EQ(text.GetDisplayText(), "单位名称");  // the report shows no sort areas
    xxb.ShowSortText = 1;
    EXPECT_EQ(text.GetDisplayText(), "排序");
    EXPECT_EQ(data.GetDisplayText(), "替代");
    // Showing the alternative texts leaves Text, Value and AltText as they were.
    EXPECT_EQ(text.Text, "单位名称");
    EXPECT_EQ(text.AltText, "排序");
    EXPECT_EQ(data.DataCell->Value, "南京汇总");
    EXPECT_EQ(data.AltText, "替代");
}

TEST_F(TaskVariablesTest, MagnitudeHeadingAndQueryTexts)
{
    TReport& xxb = AddXxb();
    TMainCell& head = Head(xxb);
    head.Text = "单位:元";
    // "hh1" in lower case still names HH1.
    xxb.AdjustDatahead = "hh1";
    m_task.Adjuststr = "单位:万元";
    EXPECT_EQ(head.GetDisplayText(), "单位:元");
    // BalanceMode holds one bit per report kind; with the rkBasic bit set, the heading cell shows
    // Adjuststr instead of its own text.
    m_task.BalanceMode = 1 << rkBasic;  // basic reports show adjusted values
    EXPECT_EQ(head.GetDisplayText(), "单位:万元");

    TMainCell& data = *xxb.GetCell(0, 1)->MainCell();
    data.DataCell->QueryText = ">5";
    // BrowseMode is 0, so QueryText is ignored and the ordinary display text shows.
    EXPECT_EQ(data.GetDisplayText(), data.DataCell->DisplayText);
    m_task.BrowseMode = 1;
    EXPECT_EQ(data.GetDisplayText(), ">5");
    // For a logical cell the query value "T" is expected to display as "是".
    data.DataCell->DataType = dtL;
    data.DataCell->QueryText = "T";
    EXPECT_EQ(data.GetDisplayText(), "是");
}

}  // namespace
}  // namespace qs::api
