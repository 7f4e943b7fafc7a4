/*
 * Tests how a cell in a 5 x 5 calc report answers analysis questions. These are which analysis
 * area holds it, its caption there, whether it lies on a floating row or column, its indicator
 * kinds, its pick text and its indicator caption. The fixture's seam describes each FakeArea by
 * the bounds and lists it carries, and reports floating lines from floatLines and floatColumns.
 * Each test steers the answers by changing those fields. Area bounds are 1-based and inclusive,
 * while grid positions are 0-based.
 */
#include "share/api/report/CalcRpf.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/ReportStream.h"
#include "share/api/seams/AnalysisSeam.h"

#include "platform/base/App.h"
#include "platform/base/Seam.h"

#include <gtest/gtest.h>

namespace qs::api {
namespace {

// An analysis area that carries the description the analysis subsystem would give of it.
class FakeArea : public TFXQ {
public:
    explicit FakeArea(TFxqArea area) : Area(std::move(area)) {}
    void SaveToStream(lib::TStream&) const override {}
    void LoadFromStream(lib::TStream&) override {}
    TFxqArea Area;
};

// A 5 x 5 grid of data cells in a report of the kind, with the analysis subsystem's descriptions of areas
// and floating lines installed.
class CellAnalysis : public ::testing::Test {
protected:
    void SetUp() override
    {
        class Analysis : public TAbsentAnalysisSeam {
        public:
            explicit Analysis(CellAnalysis& test) : m_test(test) {}
            bool DescribeFxq(const TFXQ& area, TFxqArea& out) override
            {
                // The cast holds only because every area these tests add is a FakeArea.
                out = static_cast<const FakeArea&>(area).Area;
                return true;
            }
            bool GetFloatLines(const TanalyseObj&, std::vector<int>& lines, bool& columns) override
            {
                lines = m_test.floatLines;
                columns = m_test.floatColumns;
                return true;
            }
            std::string GetAnalysePickText(TCell& cell) override
            {
                // Uses the 0-based row, so a test can tell the text came from the seam.
                return "pick " + std::to_string(cell.Row);
            }
            bool GetGroupDefTexts(const TLinkObj&, std::string& text, std::string& expression) override
            {
                text = "行业";
                expression = "left(HY,2)";
                return true;
            }

        private:
            CellAnalysis& m_test;
        };
        InstallSeam<IAnalysisSeam>(app, std::make_unique<Analysis>(*this));
        report.Name = "R1";
        report.SetGridSize(5, 5);
        // Every grid cell gets a data cell, so none is fixed unless a test makes it so.
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 5; ++c) report.GetCell(r, c)->MainCell()->GetDataCell();
    }

    // Appends to Fxqs with names by position, "area0", "area1" and so on. The returned reference
    // lets a test edit the description afterwards.
    FakeArea& AddArea(int left, int top, int right, int bottom)
    {
        TFxqArea area;
        area.Left = left;
        area.Top = top;
        area.Right = right;
        area.Bottom = bottom;
        auto fxq = std::make_unique<FakeArea>(std::move(area));
        FakeArea& ref = *fxq;
        report.Fxqs.emplace_back("area" + std::to_string(report.Fxqs.size()), std::move(fxq));
        return ref;
    }

    App app;
    TcalcRpf report{nullptr};
    std::vector<int> floatLines;
    bool floatColumns = false;
};

// inner (2,2,3,3) is added before outer (1,1,5,4). Cell (1,1) is row 2, column 2, inside both, and
// gets inner. Cell (3,4) is row 4, column 5, on outer's bottom-right corner and still inside it.
// Cell (4,0) is row 5, past outer's bottom of 4.
TEST_F(CellAnalysis, TheFirstAreaThatHoldsTheCellInOneBasedRowsAndColumns)
{
    FakeArea& inner = AddArea(2, 2, 3, 3);
    FakeArea& outer = AddArea(1, 1, 5, 4);
    struct Case {
        int row, col;  // 0-based grid position
        const TFXQ* expected;
    };
    const Case cases[] = {
        {1, 1, &inner}, {2, 2, &inner},  // both areas hold these: the first listed wins
        {0, 0, &outer}, {1, 3, &outer}, {3, 4, &outer}, {4, 0, nullptr},  // below every area
    };
    for (const Case& c : cases) {
        TCell* cell = report.GetCell(c.row, c.col);
        EXPECT_EQ(cell->GetFxq(), c.expected) << c.row << "," << c.col;
        EXPECT_EQ(cell->IsInFxq(), c.expected != nullptr) << c.row << "," << c.col;
    }
    // A header cell has no grid position.
    EXPECT_EQ(report.AddHeadCell("HH1").GetFxq(), nullptr);
}

// The cell's offset from the area's top-left picks the entries. With RowsAreConditions false, the
// row offset picks the indicator and the column offset the condition; with it true, the reverse.
// An empty condition shows as 空, and an offset past the end of a list leaves that part out.
TEST_F(CellAnalysis, CaptionNamesTheIndicatorAndTheConditionByOffsets)
{
    FakeArea& area = AddArea(2, 2, 4, 4);
    area.Area.Indicators = {"销售额", "利润"};
    area.Area.Conditions = {"地区=\"东\"", ""};
    struct Case {
        bool rowsAreConditions;
        int row, col;
        const char* caption;
    };
    const Case cases[] = {
        {false, 1, 1, "指标:销售额 条件:地区=\"东\" "},
        {false, 2, 2, "指标:利润 条件:空 "},
        {false, 1, 3, "指标:销售额 "},       // no third condition
        {false, 3, 1, "条件:地区=\"东\" "},  // no third indicator
        {false, 3, 3, ""},
        {true, 1, 2,
         "指标:利润 条件:地区=\"东\" "},  // the indicator from the column, the condition from the row
        {true, 2, 1, "指标:销售额 条件:空 "},
        {false, 0, 0, ""},  // outside the area
    };
    for (const Case& c : cases) {
        area.Area.RowsAreConditions = c.rowsAreConditions;
        EXPECT_EQ(report.GetCell(c.row, c.col)->GetFxqCaption(), c.caption) << c.row << "," << c.col;
    }
    // A fixed cell in the area has no caption.
    report.GetCell(1, 1)->MainCell()->MakeTextCell("合计");
    area.Area.RowsAreConditions = false;
    EXPECT_EQ(report.GetCell(1, 1)->GetFxqCaption(), "");
}

TEST_F(CellAnalysis, FloatingRowsOrColumnsOfFloatingAnalysisTables)
{
    AddArea(1, 2, 3, 4);
    report.Kind = rkFloatFormatCal;
    report.AnalyseObj = TanalyseObj::Make<TanalyseObj>(static_cast<TReport*>(&report));
    floatLines = {3};
    struct Case {
        int kind;
        bool columns;
        int row, col;
        bool expected;
    };
    const Case cases[] = {
        {rkFloatFormatCal, false, 2, 0, true},  // 1-based row 3
        {rkFloatFormatCal, false, 1, 0, false},
        {rkFloatFormatCal, true, 1, 2, true},  // 1-based column 3
        {rkFloatFormatCal, true, 2, 0, false},
        {rkFloatFormatCal, false, 2, 4, false},  // on the row but outside the area
        {rkFormatCal, false, 2, 0, false},
    };
    for (const Case& c : cases) {
        report.Kind = static_cast<std::uint8_t>(c.kind);
        floatColumns = c.columns;
        EXPECT_EQ(report.GetCell(c.row, c.col)->IsFloatRowCell(), c.expected) << c.row << "," << c.col;
    }
    report.AnalyseObj.reset();
    report.Kind = rkFloatFormatCal;
    EXPECT_FALSE(report.GetCell(2, 0)->IsFloatRowCell());  // no analysis object
}

// A floating format-calc report counts the three floating indicator kinds as floating-indicator
// cells. Only a query list counts a group-definition indicator. A missing indicator gives false
// for both.
TEST_F(CellAnalysis, IndicatorKindsOfFloatingTablesAndQueryLists)
{
    struct Case {
        int reportKind;
        int indicatorKind;  // -1 none
        bool floatZb, groupDef;
    };
    const Case cases[] = {
        {rkFloatFormatCal, lkFloatZb, true, false},
        {rkFloatFormatCal, lkSubNodeFloatZb, true, false},
        {rkFloatFormatCal, lkSubCodeFloatZb, true, false},
        {rkFloatFormatCal, lkZb, false, false},
        {rkFloatFormatCal, -1, false, false},
        {rkQueryList, lkFloatZb, false, false},
        {rkQueryList, lkGroupDefCell, false, true},
        {rkHoriList, lkGroupDefCell, false, false},
    };
    TDataCell& data = *report.GetCell(0, 0)->MainCell()->GetDataCell();
    for (const Case& c : cases) {
        report.Kind = static_cast<std::uint8_t>(c.reportKind);
        data.Indicator.reset();
        if (c.indicatorKind >= 0)
            data.Indicator = std::make_unique<TKindOnlyLinkObj>(static_cast<std::uint8_t>(c.indicatorKind));
        EXPECT_EQ(report.GetCell(0, 0)->IsFloatZbCell(), c.floatZb) << c.reportKind << "/" << c.indicatorKind;
        EXPECT_EQ(report.GetCell(0, 0)->IsGroupDefCell(), c.groupDef) << c.reportKind << "/" << c.indicatorKind;
    }
}

TEST_F(CellAnalysis, PickTextIsTheFullNameOrTheAnalysisSheetsText)
{
    // Outside analysis sheets the pick text is the report name, an arrow, a column letter and a
    // 1-based row, so 0-based (2,1) gives B3.
    EXPECT_EQ(report.GetCell(2, 1)->GetPickText(), "R1->B3");
    report.Kind = rkQueryList;
    // A query list takes the seam's text, "pick 2" for row 2.
    EXPECT_EQ(report.GetCell(2, 1)->GetPickText(), "pick 2");
}

// Without the analysis seam no area is described, so the cell is in none and has no caption. A
// format-calc cell's pick text is then empty.
TEST(CellAnalysisWithoutTheSubsystem, NoAreasAndNoPickTextOfAnalysisSheets)
{
    App app;
    TcalcRpf report(nullptr);
    report.SetGridSize(1, 1);
    report.Fxqs.emplace_back("a", std::make_unique<FakeArea>(TFxqArea{1, 1, 1, 1, false, {"x"}, {"y"}}));
    EXPECT_FALSE(report.GetCell(0, 0)->IsInFxq());
    EXPECT_EQ(report.GetCell(0, 0)->GetFxqCaption(), "");
    report.Kind = rkFormatCal;
    EXPECT_EQ(report.GetCell(0, 0)->GetPickText(), "");
}

}  // namespace
}  // namespace qs::api

namespace qs::api {
namespace {

// List reports, query and horizontal, give the indicator caption, two spaces and its expression. A
// group-definition indicator on a query list gives the seam's text with the 分组依据 prefix, then its
// expression. Other kinds and a missing indicator give an empty string.
TEST_F(CellAnalysis, IndicatorCaptionsOfListColumns)
{
    TMainCell& main = *report.GetCell(0, 0)->MainCell();
    TDataCell& data = *main.GetDataCell();
    struct Case {
        int reportKind;
        bool groupDef;
        const char* caption;
    } cases[] = {
        {rkQueryList, false, "营业收入  R1->B2"},
        {rkHoriList, false, "营业收入  R1->B2"},
        {rkQueryList, true, "分组依据:行业  left(HY,2)"},
        {rkFloatFormatCal, false, ""},
        {rkBasic, false, ""},
    };
    for (const Case& c : cases) {
        report.Kind = static_cast<std::uint8_t>(c.reportKind);
        if (c.groupDef)
            data.Indicator = std::make_unique<TKindOnlyLinkObj>(lkGroupDefCell);
        else {
            auto zb = std::make_unique<TZb>();
            zb->Caption = "营业收入";
            zb->Expression = "R1->B2";
            data.Indicator = std::move(zb);
        }
        EXPECT_EQ(main.GetIndicatorCaption(), c.caption) << c.reportKind;
    }
    data.Indicator.reset();
    report.Kind = rkQueryList;
    EXPECT_EQ(main.GetIndicatorCaption(), "");
}

}  // namespace
}  // namespace qs::api
