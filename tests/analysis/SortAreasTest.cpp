// Sort areas of fixed analysis sheets: the sorted texts by numeric and text keys, two keys, rows as keys,
// stability, the failures, defining and deleting areas, and the checks of the sort-key dialog.
#include "analysis/SortAreas.h"

#include "analysis/Objects.h"
#include "platform/base/Error.h"
#include "platform/base/Seam.h"
#include "scripts/sampletask/SampleBuild.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/seams/AnalysisSeam.h"
#include "tests/analysis/Fixture.h"

#include <gtest/gtest.h>

namespace qs::analysis {
namespace {

class SortAreas : public test::AnalysisTask, public ::testing::Test {
protected:
    SortAreas()
    {
        // F: a heading row, then four lines of a name, a number and a category.
        sheet = &AddSheet("F", api::rkFormatCal, 5, 3);
        sheet->AnalyseObj = Seam<api::IAnalysisSeam>().MakeAnalyseObj(sheet->Kind, *sheet);
        const char* heads[] = {"名称", "数值", "类别"};
        for (int c = 0; c < 3; ++c) sample::Text(*sheet, 0, c, heads[c]);
        const char* names[] = {"甲", "乙", "丙", "丁"};
        const char* values[] = {"10", "9", "100", "9"};
        const char* kinds[] = {"b", "a", "a", "b"};
        for (int r = 0; r < 4; ++r) {
            // A fixed analysis sheet keeps its values per period.
            sample::Data(*sheet, r + 1, 0, api::dtC, 8).SetValue(names[r]);
            sample::Data(*sheet, r + 1, 1, api::dtN, 8).SetValue(values[r]);
            sample::Data(*sheet, r + 1, 2, api::dtC, 8).SetValue(kinds[r]);
        }
        sheet->IndexCells();
        items = SortItemsOf(*sheet);
    }
    ~SortAreas() override { SetSortOptionEditor(nullptr); }

    TSortinforItem& AddArea(lib::TRect rect, std::vector<TSortKey> keys, bool byRow = false)
    {
        TSortinforItem item;
        item.CellRect = rect;
        item.Keys = std::move(keys);
        item.SortedByRow = byRow;
        items->Items.push_back(item);
        return items->Items.back();
    }
    // The sorted texts of a column of the area's rows 1 to 4.
    std::vector<std::string> SortedColumn(int col) const
    {
        std::vector<std::string> out;
        for (int r = 1; r <= 4; ++r) out.push_back(sheet->GetCell(r, col)->MainCell()->AltText);
        return out;
    }
    void MarkRange(int col, int row, int rows, int cols)
    {
        sheet->SetSelection(api::TCellRange{col, row, rows, cols}, false);
    }

    api::TReport* sheet = nullptr;
    TSortinforItems* items = nullptr;
};

TEST_F(SortAreas, LinesOrderedByTheirKeysWithEqualKeysKeepingTheirOrder)
{
    ASSERT_TRUE(items);
    using Names = std::vector<std::string>;
    struct Case {
        std::vector<TSortKey> keys;
        bool fixedNine;  // the last number is a fixed text: the column compares as text
        Names names;
    };
    const Case cases[] = {
        {{{1, false}}, false, {"乙", "丁", "甲", "丙"}},  // 9, 9, 10, 100; the two 9s in their order
        {{{1, true}}, false, {"丙", "甲", "乙", "丁"}},
        {{{1, false}}, true, {"甲", "丙", "乙", "丁"}},              // "10", "100", "9", "9"
        {{{2, true}, {1, false}}, false, {"丁", "甲", "乙", "丙"}},  // category down, number up
        {{{2, false}}, false, {"乙", "丙", "甲", "丁"}},
    };
    for (const Case& c : cases) {
        if (c.fixedNine) sample::Text(*sheet, 4, 1, "9");
        items->Items.clear();
        AddArea({0, 1, 2, 4}, c.keys);
        sheet->ShowSortText = 0;
        SortFormatCalReport(*sheet);
        EXPECT_EQ(SortedColumn(0), c.names);
        EXPECT_EQ(sheet->ShowSortText, 1);
        if (c.fixedNine) sample::Data(*sheet, 4, 1, api::dtN, 8).SetValue("9");
    }
    // Whole lines move: the numbers and categories follow their names; the data stay where they were.
    EXPECT_EQ(SortedColumn(1), (std::vector<std::string>{"9", "100", "10", "9"}));
    EXPECT_EQ(sheet->GetCell(1, 0)->MainCell()->GetDataCell()->GetValue(), "甲");
    EXPECT_TRUE(api::IsSortedAreaCell(*sheet->GetCell(2, 2)));
    EXPECT_FALSE(api::IsSortedAreaCell(*sheet->GetCell(0, 0)));
}

TEST_F(SortAreas, RowsAsKeysReorderTheColumns)
{
    api::TReport& g = AddSheet("G", api::rkFormatCal, 2, 3);
    g.AnalyseObj = Seam<api::IAnalysisSeam>().MakeAnalyseObj(g.Kind, g);
    const char* numbers[] = {"3", "1", "2"};
    const char* letters[] = {"c", "a", "b"};
    for (int c = 0; c < 3; ++c) {
        sample::Data(g, 0, c, api::dtI, 4).SetValue(numbers[c]);
        sample::Data(g, 1, c, api::dtC, 4).SetValue(letters[c]);
    }
    g.IndexCells();
    TSortinforItem item;
    item.CellRect = {0, 0, 2, 1};
    item.Keys = {{0, false}};
    item.SortedByRow = true;
    SortItemsOf(g)->Items = {item};
    SortFormatCalReport(g);
    std::string shown;
    for (int c = 0; c < 3; ++c) shown += g.GetCell(1, c)->MainCell()->AltText;
    EXPECT_EQ(shown, "abc");
}

TEST_F(SortAreas, AFailingAreaNamesTheReportAndLeavesTheFlag)
{
    struct Case {
        TSortinforItem item;
        std::string message;
    };
    const Case cases[] = {
        {{{0, 1, 2, 4}, {{3, false}}, false}, "在对报表F排序时出现以下错误:排序关键字列号非法"},
        {{{0, 1, 2, 4}, {{0, false}}, true}, "在对报表F排序时出现以下错误:排序关键字行号非法"},
        {{{0, 1, 2, 9}, {{0, false}}, false}, "在对报表F排序时出现以下错误:排序区域不合法!"},
    };
    for (const Case& c : cases) {
        items->Items = {c.item};
        sheet->ShowSortText = 0;
        try {
            SortFormatCalReport(*sheet);
            ADD_FAILURE() << c.message;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
        EXPECT_EQ(sheet->ShowSortText, 0);
    }
}

TEST_F(SortAreas, DefiningEditingAndDeletingAreas)
{
    std::vector<TSortinforItem> offered;
    bool accept = true;
    SetSortOptionEditor([&](api::TReport&, TSortinforItem& item) {
        offered.push_back(item);
        item.Keys.push_back({2, true});
        return accept;
    });
    // Two marked cells: a new area over their rectangle, keyed on its left column ascending.
    MarkRange(1, 1, 2, 2);
    EXPECT_EQ(GetMarkedRect(*sheet), (lib::TRect{1, 1, 2, 2}));
    sheet->ShowSortText = 1;
    ASSERT_TRUE(CanDefineSortArea(*sheet));
    ASSERT_TRUE(DefineSortArea(*sheet));
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0].Keys, (std::vector<TSortKey>{{1, false}}));
    ASSERT_EQ(items->Items.size(), 1u);
    EXPECT_EQ(items->Items[0].CellRect, (lib::TRect{1, 1, 2, 2}));
    EXPECT_EQ(items->Items[0].Keys.size(), 2u);
    EXPECT_EQ(sheet->ShowSortText, 0);
    EXPECT_EQ(sheet->DefinitionChanged, 1);

    // A marked rectangle overlapping it cannot become an area; several separate ranges mark nothing.
    MarkRange(0, 2, 2, 2);
    EXPECT_FALSE(CanDefineSortArea(*sheet));
    task.MultiSelection = true;
    EXPECT_EQ(GetMarkedRect(*sheet), (lib::TRect{-1, -1, -1, -1}));
    task.MultiSelection = false;

    // The current cell inside the area: the area is edited in place, not added again; a refused dialog
    // changes nothing.
    sheet->SelectCell(sheet->GetCell(2, 2));
    ASSERT_TRUE(CanDefineSortArea(*sheet));
    ASSERT_TRUE(DefineSortArea(*sheet));
    EXPECT_EQ(items->Items.size(), 1u);
    EXPECT_EQ(items->Items[0].Keys.size(), 3u);
    accept = false;
    EXPECT_FALSE(DefineSortArea(*sheet));
    EXPECT_EQ(items->Items[0].Keys.size(), 3u);

    // Deleting: the current cell's area only.
    sheet->SelectCell(sheet->GetCell(4, 0));
    EXPECT_FALSE(CanDeleteSortArea(*sheet));
    EXPECT_FALSE(CanDefineSortArea(*sheet));
    sheet->SelectCell(sheet->GetCell(1, 1));
    ASSERT_TRUE(DeleteSortArea(*sheet));
    EXPECT_TRUE(items->Items.empty());
}

TEST_F(SortAreas, TheDialogsKeyChecks)
{
    const lib::TRect rect{1, 1, 3, 4};
    EXPECT_EQ(SortKeyEntries(rect, false), (std::vector<std::string>{"B", "C", "D"}));
    EXPECT_EQ(SortKeyEntries(rect, true), (std::vector<std::string>{"2", "3", "4", "5"}));
    EXPECT_EQ(SortKeyEntries({25, 0, 27, 0}, false), (std::vector<std::string>{"Z", "AA", "AB"}));
    struct Case {
        bool byRow;
        const char* main;
        const char* second;
        std::string message;
        std::vector<TSortKey> keys;
    };
    const Case cases[] = {
        {false, "c", "", "", {{2, true}}},
        {false, "C", "b", "", {{2, true}, {1, false}}},
        {false, "A", "", "主关键字列号不合法！", {}},
        {false, "C", "E", "次关键字列号不合法！", {}},
        {false, "C", "c", "主、次关键字列号不能相同！", {}},
        {true, "5", " ", "", {{4, true}}},
        {true, "B", "", "主关键字行号不合法！", {}},
        {true, "2", "2", "主、次关键字行号不能相同！", {}},
    };
    for (const Case& c : cases) {
        std::vector<TSortKey> keys;
        EXPECT_EQ(CheckSortKeys(rect, c.byRow, c.main, true, c.second, false, keys), c.message) << c.main;
        if (c.message.empty()) {
            EXPECT_EQ(keys, c.keys) << c.main;
        }
    }
}

}  // namespace
}  // namespace qs::analysis
