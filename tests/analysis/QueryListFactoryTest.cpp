// Query-list layouts built from a definition and adjusted in place, checked cell by cell.
#include "analysis/QueryListFactory.h"

#include <memory>
#include <string>
#include <vector>

#include "analysis/GroupDefCell.h"
#include "analysis/Objects.h"
#include "analysis/SheetHelpers.h"
#include "lib/CanvasUtils.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/GroupDef.h"
#include "share/api/report/LinkObj.h"
#include "share/api/task/TaskOption.h"
#include "tests/analysis/Fixture.h"
#include "tests/support/RecordingCanvas.h"

#include <gtest/gtest.h>

namespace qs::analysis {
namespace {

// One row of a list definition: the indicator's expression text, its column caption, and Kind,
// which Define stores in the indicator's IntValue. The first test reads Kind back as the data
// cell's group method (0, 3, 1).
struct TRowDef {
    std::string Text, Caption;
    int Kind;
};

class QueryListFactoryTest : public ::testing::Test {
protected:
    // Before each test, XXB's row 0 is made into character, number and integer data cells with
    // widths 30, 12 and 12 and ids 1 to 3, and IndexCells runs once all three are set. The list
    // columns take their data types from these cells, and the row-height test relies on the
    // character and integer columns.
    QueryListFactoryTest()
    {
        // XXB row 0: a character name, a number, an integer.
        api::TReport& xxb = *fixture.task.FindReport("XXB");
        const std::uint8_t types[] = {api::dtC, api::dtN, api::dtI};
        for (int col = 0; col < 3; ++col) {
            api::TDataCell& data = *xxb.GetCell(0, col)->MainCell()->GetDataCell();
            data.DataType = types[col];
            data.Width = col == 0 ? 30 : 12;
            data.id = col + 1;
        }
        xxb.IndexCells();
        // The group-header test writes baseUserTitle through this option, so it has to exist
        // before any test body runs.
        fixture.task.Option = std::make_unique<api::TTaskOption>();
    }

    // A definition on the task with the rows (their indicators kept by the test).
    std::unique_ptr<TListQuery> Define(const std::vector<TRowDef>& rows)
    {
        // Each row becomes a fresh indicator, listed in Zbs under its expression text as a raw
        // pointer. The fixture's zbs vector owns the indicators, so they live as long as the
        // fixture and outlive the returned definition.
        auto query = api::TanalyseObj::Make<TListQuery>(&fixture.task);
        query->Caption = "销售清单";
        for (const TRowDef& row : rows) {
            auto zb = std::make_unique<api::TZb>();
            zb->Expression = row.Text;
            zb->Caption = row.Caption;
            zb->IntValue = row.Kind;
            query->Zbs.emplace_back(row.Text, zb.get());
            zbs.push_back(std::move(zb));
        }
        // ZbsChanged set to true marks the indicator list as new. Later tests clear it to have
        // CreateQueryListReport adjust an existing report instead of rebuilding it.
        query->ZbsChanged = true;
        return query;
    }

    // Returns a fixed cell's text, or "<data>" for a data cell or a missing main cell, so a whole
    // row can be compared as one vector of strings.
    static std::string TextAt(api::TReport& report, int row, int col)
    {
        api::TMainCell* main = report.GetCell(row, col)->MainCell();
        return main && main->IsFixCell() ? main->Text : "<data>";
    }
    static std::vector<std::string> RowTexts(api::TReport& report, int row)
    {
        std::vector<std::string> texts;
        for (int col = 0; col < report.ColCount; ++col) texts.push_back(TextAt(report, row, col));
        return texts;
    }
    // Gives an empty string when the cell has no data cell or its indicator is not a TZb, as in
    // added order or group columns. The tests use this to pick out the indicator columns.
    static std::string ZbAt(api::TReport& report, int row, int col)
    {
        api::TDataCell* data = report.GetCell(row, col)->MainCell()->GetDataCell();
        auto* zb = data ? dynamic_cast<api::TZb*>(data->Indicator.get()) : nullptr;
        return zb ? zb->Expression : std::string();
    }
    // The factory gives each list report its own TListQuery, separate from the definition it was
    // built from. The result is dereferenced without a check, so call this only on a query-list
    // report.
    static TListQuery& QueryOf(api::TReport& report)
    {
        return *dynamic_cast<TListQuery*>(report.GetAnalyseObj());
    }

    test::AnalysisTask fixture;
    qs::test::RecordingCanvas canvas;
    std::vector<std::unique_ptr<api::TZb>> zbs;
};

// Three indicators with a total row give a header row, a data row and a total row. The report is
// found as Query0, takes the definition's caption as alias, and that caption is also the first
// head cell's text.
TEST_F(QueryListFactoryTest, ANewListWithTotalRowIsThreeByThree)
{
    auto query = Define({{"XXB->A1", "名称", 0}, {"XXB->B1", "金额", 3}, {"XXB->C1", "人数", 1}});
    query->NeedTotalRow = true;
    api::TReport& report = CreateQueryListReport(fixture.task, nullptr, *query, canvas);

    EXPECT_EQ(&report, fixture.task.FindReport("Query0"));
    EXPECT_EQ(report.Kind, api::rkQueryList);
    EXPECT_EQ(report.Alias, "销售清单");
    ASSERT_EQ(report.RowCount, 3);
    ASSERT_EQ(report.ColCount, 3);
    EXPECT_EQ(RowTexts(report, 0), (std::vector<std::string>{"名称", "金额", "人数"}));
    EXPECT_EQ(RowTexts(report, 1), (std::vector<std::string>{"<data>", "<data>", "<data>"}));
    // Numeric columns show their totals from the total record: blank.
    EXPECT_EQ(RowTexts(report, 2), (std::vector<std::string>{"合 计", "", ""}));
    // For each column, the data cell must hold the row's indicator, the data type of the matching
    // XXB cell (character, number, integer) and the row's Kind as its group method.
    const std::string expressions[] = {"XXB->A1", "XXB->B1", "XXB->C1"};
    const std::uint8_t types[] = {api::dtC, api::dtN, api::dtI};
    const int kinds[] = {0, 3, 1};
    for (int col = 0; col < 3; ++col) {
        SCOPED_TRACE(col);
        EXPECT_EQ(ZbAt(report, 1, col), expressions[col]);
        api::TMainCell& main = *report.GetCell(1, col)->MainCell();
        EXPECT_EQ(main.GetDataCell()->DataType, types[col]);
        EXPECT_EQ(api::ReadGroupMethod(main.Props), kinds[col]);
    }
    // The list's own object lists the indicators of its cells, not the definition's.
    TListQuery& own = QueryOf(report);
    ASSERT_EQ(own.Zbs.size(), 3u);
    // Each indicator pointer in the list's own object is compared with every indicator the
    // definition held, and none may match.
    for (const auto& [text, zb] : own.Zbs)
        for (const auto& definition : zbs) EXPECT_NE(zb, definition.get()) << text;
    EXPECT_EQ(report.Origin.X, kListOriginX);
    EXPECT_EQ(report.Origin.Y, kListOriginY);
    ASSERT_FALSE(report.HeadCells.empty());
    EXPECT_EQ(report.HeadCells.front().second->HeadMainCell()->Text, "销售清单");
}

// Here the first column is numeric, so its total cell stays blank, while both text columns get
// "-". In the first test, the text column A1 came first and showed "合 计".
TEST_F(QueryListFactoryTest, TotalRowMarksTextColumnsOnly)
{
    auto query = Define({{"XXB->B1", "金额", 0}, {"XXB->A1", "名称", 0}, {"XXB->A1", "又名", 0}});
    query->NeedTotalRow = true;
    api::TReport& report = CreateQueryListReport(fixture.task, nullptr, *query, canvas);
    EXPECT_EQ(RowTexts(report, 2), (std::vector<std::string>{"", "-", "-"}));
}

// Each case builds a fresh list from the same definition, then switches on the order, row-index
// and total options on its own object. The cases fix where the added columns go: 序号 always comes
// first, and 行次 follows the first indicator when alone but comes right after 序号 when both are on.
// Switching everything off again must bring back the "nothing" layout.
TEST_F(QueryListFactoryTest, ChangesAddAndRemoveTheOptionalColumnsAndRows)
{
    struct TCase {
        const char* Name;
        bool Order, RowIndex, Total;
        std::vector<std::string> Headers;
        std::vector<int> Widths;  // -1: not checked
        int Rows;
    };
    const TCase cases[] = {
        {"nothing", false, false, false, {"名称", "金额"}, {-1, -1}, 2},
        {"order", true, false, false, {"序号", "名称", "金额"}, {40, -1, -1}, 2},
        {"row index", false, true, false, {"名称", "行次", "金额"}, {-1, 40, -1}, 2},
        {"all", true, true, true, {"序号", "行次", "名称", "金额"}, {40, 40, -1, -1}, 3},
        {"total only", false, false, true, {"名称", "金额"}, {-1, -1}, 3},
    };
    auto query = Define({{"XXB->A1", "名称", 0}, {"XXB->B1", "金额", 0}});
    auto check = [&](api::TReport& report, const TCase& c) {
        EXPECT_EQ(RowTexts(report, 0), c.Headers);
        EXPECT_EQ(report.RowCount, c.Rows);
        for (std::size_t col = 0; col < c.Widths.size(); ++col) {
            if (c.Widths[col] >= 0) {
                EXPECT_EQ(report.ColWidths[col], c.Widths[col]) << col;
            }
        }
        // The indicator columns keep their indicators.
        std::vector<std::string> indicators;
        for (int col = 0; col < report.ColCount; ++col)
            if (!ZbAt(report, 1, col).empty()) indicators.push_back(ZbAt(report, 1, col));
        EXPECT_EQ(indicators, (std::vector<std::string>{"XXB->A1", "XXB->B1"}));
        // A total row added by adjusting an existing list is blank in every column, unlike one
        // made at creation.
        if (c.Rows == 3) {
            EXPECT_EQ(RowTexts(report, 2), std::vector<std::string>(report.ColCount, ""));
        }
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        api::TReport& report = CreateQueryListReport(fixture.task, nullptr, *query, canvas);
        TListQuery& own = QueryOf(report);
        // With ZbsChanged false, the second call adjusts the report it is given and must return
        // that same report.
        own.ZbsChanged = false;
        own.NeedOrder = c.Order;
        own.NeedRowIndex = c.RowIndex;
        own.NeedTotalRow = c.Total;
        EXPECT_EQ(&CreateQueryListReport(fixture.task, &report, own, canvas), &report);
        check(report, c);
        // And back: every added column and row goes again.
        own.NeedOrder = own.NeedRowIndex = own.NeedTotalRow = false;
        // ChangeQueryList adjusts the report from its own object alone, with no definition passed
        // in.
        ChangeQueryList(report);
        check(report, cases[0]);
    }
}

// The group column's header is the code group's name, else the option's baseUserTitle, else "企业".
// The column comes first, or second after an order column, and its width is kListGroupColWidth.
TEST_F(QueryListFactoryTest, GroupColumnHeaderFallsBack)
{
    struct TCase {
        const char* CodeGroup;
        const char* UnitTitle;
        bool Order;
        const char* Header;
        int Col;
    };
    const TCase cases[] = {
        {"行业", "纳税人", false, "行业", 0},
        {"", "纳税人", false, "纳税人", 0},
        {"", "", false, "企业", 0},
        {"行业", "", true, "行业", 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Header);
        fixture.task.Option->baseUserTitle = c.UnitTitle;
        // This definition is a local that is destroyed at the end of every iteration, so the
        // report must keep its own copy, which is checked below.
        TGroupDefCell group;
        group.CodeGroup = c.CodeGroup;
        group.SelectExp = {"XXB->A1", ""};
        auto query = Define({{"XXB->A1", "名称", 0}, {"XXB->B1", "金额", 0}});
        query->GroupCell = &group;
        query->NeedOrder = c.Order;
        api::TReport& report = CreateQueryListReport(fixture.task, nullptr, *query, canvas);
        // The group adds one column to the two indicator columns, and the order option adds one
        // more.
        ASSERT_EQ(report.ColCount, c.Order ? 4 : 3);
        EXPECT_EQ(TextAt(report, 0, c.Col), c.Header);
        EXPECT_EQ(report.ColWidths[static_cast<std::size_t>(c.Col)], kListGroupColWidth);
        api::TDataCell* data = report.GetCell(1, c.Col)->MainCell()->GetDataCell();
        ASSERT_NE(data, nullptr);
        auto* def = dynamic_cast<TGroupDefCell*>(data->Indicator.get());
        ASSERT_NE(def, nullptr);
        EXPECT_NE(def, &group);  // the cell owns a copy
        EXPECT_EQ(def->SelectExp.Zz, "XXB->A1");
        // The list refers to its own cell's definition, never to the definition it was built from.
        EXPECT_EQ(QueryOf(report).GroupCell, def);

        // Without a group the column goes again.
        TListQuery& own = QueryOf(report);
        // Clearing GroupCell and adjusting must drop the group column, so no header shows the
        // group title any more.
        own.GroupCell = nullptr;
        ChangeQueryList(report);
        EXPECT_EQ(report.ColCount, c.Order ? 3 : 2);
        for (int col = 0; col < report.ColCount; ++col) EXPECT_NE(TextAt(report, 0, col), c.Header);
    }
}

// A column's width is the caption's width plus 4, kept within the bounds for its type, and each
// line of wrapped header text adds 24 to the row height. As an example with h = 12, medium is (180
// - 4) / 12 = 14 characters and 172 wide. An integer column is capped at 120, so that caption
// takes (172 + 119) / 120 = 2 lines, which is a height of 48.
TEST_F(QueryListFactoryTest, RowsFitTheirTexts)
{
    // The test canvas draws a Chinese character as wide as the font's height.
    const int h =
        lib::CanvasFont(lib::TFont{DefaultCellFont().Name, DefaultCellFont().Size, 0, 0}, 1.0f).Height;
    auto widthOf = [&](int chars) { return chars * h + 4; };
    struct TCase {
        const char* Name;
        const char* Indicator;
        int Chars;  // caption length in Chinese characters
        int Width;  // expected column width, from the type's bounds
        int Height;
    };
    // Character columns lie within 100..240, integer columns within 100..120.
    const auto chars = [&](int width) { return (width - 4) / h; };
    // chars inverts widthOf, so chars(480) is a caption twice as wide as the largest character
    // column. Capped at 240, it wraps onto two lines.
    const int wide = chars(480);    // twice the character maximum
    const int medium = chars(180);  // inside the character bounds
    const int shortText = 1;        // below the minimum
    const TCase cases[] = {
        {"short", "XXB->A1", shortText, 100, 24},
        {"medium", "XXB->A1", medium, widthOf(medium), 24},
        {"twice the maximum", "XXB->A1", wide, 240, 48},
        {"integer maximum", "XXB->C1", medium, 120, ((widthOf(medium) + 119) / 120) * 24},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string caption;
        for (int i = 0; i < c.Chars; ++i) caption += "字";
        auto query = Define({{c.Indicator, caption, 0}});
        api::TReport& report = CreateQueryListReport(fixture.task, nullptr, *query, canvas);
        EXPECT_EQ(report.ColWidths[0], c.Width);
        EXPECT_EQ(report.RowHeights[0], c.Height);
        EXPECT_EQ(report.GetCell(0, 0)->MainCell()->Flags & 0x60, 0x40);  // wrapping header
    }
}

// The caption is 200 / h characters, so its width stays inside the character bounds.
// caption.size() / 3 counts those characters because each "字" is three bytes in UTF-8. The total
// row's height stays one line (24) and does not shrink the widened column.
TEST_F(QueryListFactoryTest, TotalRowNeverNarrowsAColumnItsCaptionWidened)
{
    const int h =
        lib::CanvasFont(lib::TFont{DefaultCellFont().Name, DefaultCellFont().Size, 0, 0}, 1.0f).Height;
    std::string caption;
    for (int i = 0; i < 200 / h; ++i) caption += "字";
    auto query = Define({{"XXB->A1", caption, 0}});
    query->NeedTotalRow = true;
    api::TReport& report = CreateQueryListReport(fixture.task, nullptr, *query, canvas);
    EXPECT_EQ(report.ColWidths[0], static_cast<std::int32_t>(caption.size() / 3) * h + 4);
    EXPECT_EQ(report.RowHeights[2], 24);
}

// Column 1's width and its data cell's formula are edited by hand. Adding the order column without
// a structure change shifts both to column 2 unchanged.
TEST_F(QueryListFactoryTest, AnUnchangedStructureIsNeverRebuilt)
{
    auto query = Define({{"XXB->A1", "名称", 0}, {"XXB->B1", "金额", 0}});
    api::TReport& report = CreateQueryListReport(fixture.task, nullptr, *query, canvas);
    report.ColWidths[1] = 333;
    api::TDataCell* data = report.GetCell(1, 1)->MainCell()->GetDataCell();
    data->FormulaExp = {"XXB->B1*2", ""};
    TListQuery& own = QueryOf(report);
    own.ZbsChanged = false;
    own.NeedOrder = true;
    CreateQueryListReport(fixture.task, &report, own, canvas);
    EXPECT_EQ(report.ColWidths[2], 333);
    EXPECT_EQ(report.GetCell(1, 2)->MainCell()->GetDataCell()->FormulaExp.Zz, "XXB->B1*2");

    // A changed structure rebuilds the same report in place, under its name.
    own.ZbsChanged = true;
    // The name is saved before the rebuild so the test can check that the rebuilt report, the same
    // object, keeps it.
    const std::string name = report.Name;
    api::TReport& rebuilt = CreateQueryListReport(fixture.task, &report, own, canvas);
    EXPECT_EQ(&rebuilt, &report);
    EXPECT_EQ(report.Name, name);
    EXPECT_EQ(RowTexts(report, 0), (std::vector<std::string>{"序号", "名称", "金额"}));
}

}  // namespace
}  // namespace qs::analysis
