// Floating indicators and floating tables over the showcase task: the indicators' stream records and
// option texts, their items by kind (unit records, sub-units, codes), and a floating sheet unfolded into a
// fixed one whose areas and RANK formulas then compute per item.
#include "analysis/FloatTable.h"

#include <algorithm>
#include <map>

#include "analysis/AreaCalc.h"
#include "analysis/FloatZb.h"
#include "analysis/Objects.h"
#include "lib/RtlText.h"
#include "lib/ShortOption.h"
#include "lib/Stream.h"
#include "platform/base/Error.h"
#include "platform/base/Seam.h"
#include "platform/xbase/Table.h"
#include "scripts/sampletask/SampleBuild.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/seams/AnalysisSeam.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/TablePosition.h"
#include "tests/analysis/FloatFixture.h"
#include "tests/analysis/Showcase.h"

#include <gtest/gtest.h>

namespace qs::analysis {
namespace {

// Writes the indicator through WriteLinkObj into a fresh memory stream and returns the byte count,
// so the test can compare how many bytes each indicator kind adds over a plain TFloatZb.
std::int64_t RecordSize(const api::TLinkObj& object)
{
    lib::TMemoryStream stream;
    api::WriteLinkObj(&object, stream);
    return stream.Size();
}

// Writes a code indicator as a link record and reads it back through ReadLinkObj, which must
// rebuild the derived type, then round-trips the option text, where options absent from the text
// come back at their defaults.
TEST(FloatZb, RecordsAndOptionsRoundTrip)
{
    App app;
    Install(app);
    TSubCodeFloatZb code;
    // The second part is the Hz member, checked after reading back so both parts of the basis are
    // shown to be stored.
    code.FloatBasis = {"\"C\"", "compiled"};
    code.FilterCond.Zz = "%code%<>\"C13\"";
    code.CodeGroup = "HY";
    code.CodeFormat = 4;
    code.needSort = true;
    code.SortKey = 3;
    lib::TMemoryStream stream;
    api::WriteLinkObj(&code, stream);
    stream.SetPosition(0);
    std::unique_ptr<api::TLinkObj> read = api::ReadLinkObj(stream);
    auto* back = dynamic_cast<TSubCodeFloatZb*>(read.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->FloatBasis.Hz, "compiled");
    EXPECT_EQ(back->FilterCond.Zz, code.FilterCond.Zz);
    EXPECT_EQ(back->CodeGroup, "HY");
    EXPECT_EQ(back->CodeFormat, 4);
    // AtEnd shows the reader consumed exactly the bytes the writer produced, with nothing left
    // over.
    EXPECT_TRUE(stream.AtEnd());

    // A sub-node block holds two strings more than a plain one, a code block one string and a byte more.
    TFloatZb plain;
    TSubNodeFloatZb node;
    node.ParentNode.Zz = "B2";
    TSubCodeFloatZb empty;
    EXPECT_EQ(RecordSize(node), RecordSize(plain) + 2 + 2);
    EXPECT_EQ(RecordSize(empty), RecordSize(plain) + 1 + 1);

    std::string text;
    // SaveOptions reports success through its result and fills the text, which a fresh indicator
    // then loads.
    ASSERT_TRUE(code.SaveOptions(text));
    TSubCodeFloatZb options;
    options.LoadOptions(text);
    EXPECT_TRUE(options.needSort);
    EXPECT_EQ(options.SortKey, 3);
    // SortDescending was never set on the source, so it must stay false rather than pick up a
    // neighbouring value.
    EXPECT_FALSE(options.SortDescending);
    EXPECT_EQ(options.CodeGroup, "HY");
    EXPECT_EQ(options.CodeFormat, 4);
    text.clear();
    ASSERT_TRUE(node.SaveOptions(text));
    EXPECT_EQ(text.find("needSort"), std::string::npos);  // written only when set
    TSubNodeFloatZb nodeBack;
    // needSort is preset to true so that loading a text without it shows LoadOptions resets the
    // option instead of keeping the old value.
    nodeBack.needSort = true;
    nodeBack.LoadOptions(text);
    EXPECT_FALSE(nodeBack.needSort);
    EXPECT_EQ(nodeBack.ParentNode.Zz, "B2");
}

// IsLeftIdBasis accepts LEFTID in any case and with inner spaces, and sets LeftIdLen from the
// argument: 5.6 becomes 6, a non-number gives 0, and any other function is not a LEFTID basis and
// leaves the length at 0.
TEST(FloatZb, LeftIdBasis)
{
    const struct {
        const char* basis;
        bool leftId;
        int length;
    } cases[] = {{"LEFTID(6)", true, 6},
                 {"leftid( 4 )", true, 4},
                 {"LEFTID(5.6)", true, 6},
                 {"LEFTID(x)", true, 0},
                 {"LEFT(B2,6)", false, 0}};
    for (const auto& c : cases) {
        TFloatZb zb;
        zb.FloatBasis.Zz = c.basis;
        EXPECT_EQ(zb.IsLeftIdBasis(), c.leftId) << c.basis;
        EXPECT_EQ(zb.LeftIdLen, c.length) << c.basis;
    }
}

// MakeTemplate keeps the template's floating indicator in floating, so tests can change its
// options after the template holds it and refresh again.
class FloatTable : public test::Showcase {
protected:
    api::TReport& MakeTemplate(std::unique_ptr<TFloatZb> zb, int rows = 4)
    {
        const test::FloatTemplate made = test::MakeFloatTemplate(task, std::move(zb), rows);
        floating = made.Floating;
        return *made.Sheet;
    }
    static std::unique_ptr<TFloatZb> IndustriesBelowC(int style) { return test::IndustriesBelowC(style); }
    // Gives "?" where there is no main cell, the fixed text for fixed cells and the trimmed value
    // for data cells.
    static std::string CellText(api::TReport& report, int row, int col)
    {
        api::TMainCell* main = report.GetCell(row, col)->MainCell();
        if (!main) return "?";
        if (main->IsFixCell()) return main->Text;
        return lib::Trim(main->GetDataCell()->Value);
    }
    // Gives "?" unless the cell is a data cell, so a formula lost in unfolding shows as "?".
    static std::string Formula(api::TReport& report, int row, int col)
    {
        api::TMainCell* main = report.GetCell(row, col)->MainCell();
        return main && main->IsDataCell() ? main->GetDataCell()->FormulaExp.Zz : "?";
    }

    TFloatZb* floating = nullptr;
};

TEST_F(FloatTable, CodeItemsWithFilterAndCaptionStyles)
{
    api::TReport& sheet = MakeTemplate(IndustriesBelowC(4));
    floating->Refresh(sheet);
    ASSERT_EQ(floating->ItemCount(), 3);
    const std::vector<TFloatzbItem> expected{{"C26", "C26(化学原料和化学制品制造业)"},
                                             {"C31", "C31(黑色金属冶炼和压延加工业)"},
                                             {"C39", "C39(计算机、通信和其他电子设备制造业)"}};
    for (int i = 0; i < 3; ++i) {
        TFloatzbItem item;
        ASSERT_TRUE(floating->GetItem(i, item));
        EXPECT_EQ(item.Code, expected[static_cast<std::size_t>(i)].Code);
        EXPECT_EQ(item.Caption, expected[static_cast<std::size_t>(i)].Caption);
    }
    // Switching the code format and refreshing again changes the caption from code followed by
    // name in parentheses to name followed by code.
    static_cast<TSubCodeFloatZb*>(floating)->CodeFormat = 3;
    floating->Refresh(sheet);
    TFloatzbItem first;
    ASSERT_TRUE(floating->GetItem(0, first));
    EXPECT_EQ(first.Caption, "化学原料和化学制品制造业 C26");
}

TEST_F(FloatTable, UnitItemsKeepTheFirstCaptionOfEachValue)
{
    auto zb = std::make_unique<TFloatZb>();
    zb->FloatBasis.Zz = "B7";
    zb->DisplayZb.Zz = "B1";
    zb->FilterCond.Zz = "B7<>\"\"";
    api::TReport& sheet = MakeTemplate(std::move(zb));
    floating->Refresh(sheet);

    // The information records of the period in key order: the first unit of each industry names it.
    std::vector<std::pair<std::string, std::string>> expected;
    std::map<std::string, bool> seen;
    xbase::Table& xxb = *task.XxbTable();
    api::TReport& info = *task.GetXxbReport();
    api::TTablePosition keep(xxb, api::kMainIndexTag);
    // The expected items are rebuilt straight from the information table in main index order,
    // skipping deleted records and other periods, so Refresh must produce the same order and the
    // same first caption.
    for (int rc = xxb.Top(); rc == 0 && !xxb.Eof(); rc = xxb.Skip(1)) {
        if (xxb.Deleted() || api::RecGetBbq(xxb) != "202401--") continue;
        const std::string industry = lib::Trim(info.DataCells[6]->GetFieldText(xxb));
        // operator[] inserts false for an unseen industry, so the check followed by the set keeps
        // only the first unit of each industry.
        if (industry.empty() || seen[industry]) continue;
        seen[industry] = true;
        expected.emplace_back(industry, lib::Trim(info.DataCells[0]->GetFieldText(xxb)));
    }
    ASSERT_EQ(expected.size(), 6u);
    ASSERT_EQ(floating->ItemCount(), 6);
    for (int i = 0; i < 6; ++i) {
        TFloatzbItem item;
        floating->GetItem(i, item);
        EXPECT_EQ(item.Code, expected[static_cast<std::size_t>(i)].first);
        EXPECT_EQ(item.Caption, expected[static_cast<std::size_t>(i)].second);
    }

    // LEFTID: the units whose whole code is a unit right below the task's own unit: the two cities.
    floating->FloatBasis.Zz = "LEFTID(15)";
    // The earlier B7 filter is cleared so only the LEFTID basis decides which units become items.
    floating->FilterCond.Zz.clear();
    floating->Refresh(sheet);
    ASSERT_EQ(floating->ItemCount(), 2);
    TFloatzbItem city;
    floating->GetItem(0, city);
    // The item code is the whole 15-character unit code, matching the LEFTID(15) length.
    EXPECT_EQ(city.Code, "320100000000000");
    EXPECT_EQ(city.Caption, "南京市汇总");
}

TEST_F(FloatTable, SubUnitItems)
{
    auto zb = std::make_unique<TSubNodeFloatZb>();
    zb->FloatBasis.Zz = "B2";
    zb->DisplayZb.Zz = "B1";
    zb->ParentNode.Zz = "\"320500000000000\"";
    api::TReport& sheet = MakeTemplate(std::move(zb));
    floating->Refresh(sheet);
    std::vector<std::string> codes, expected;
    for (int i = 0; i < floating->ItemCount(); ++i) {
        TFloatzbItem item;
        floating->GetItem(i, item);
        codes.push_back(item.Code);
        // The items are expected to be enterprises 6 onward, one per item; the codes are sorted
        // before comparing because only the set of units is checked here.
        expected.push_back(test::Enterprise(6 + i));
    }
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, expected);
    EXPECT_EQ(codes.size(), 5u);
}

TEST_F(FloatTable, ThreeItemsUnfoldWithConditionsFormulasAndRanks)
{
    api::TReport& sheet = MakeTemplate(IndustriesBelowC(4));
    // Sorting by SortKey 2 descending is expected to end up as sort key {1, true} on the cell
    // rectangle {0, 1, 2, 3} of the unfolded report.
    floating->needSort = true;
    floating->SortKey = 2;
    floating->SortDescending = true;
    const std::size_t reports = task.AnalysisReports.size();
    // BuildFloatReport through the analysis seam adds one new report to the task, records it as
    // the template's ResultReport and registers it under a name starting with FT_Float.
    api::TReport* made = Seam<api::IAnalysisSeam>().BuildFloatReport(sheet);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(task.AnalysisReports.size(), reports + 1);
    EXPECT_EQ(sheet.ResultReport, made);
    EXPECT_EQ(task.FindReport(made->Name), made);
    EXPECT_TRUE(made->Name.starts_with("FT_Float")) << made->Name;
    EXPECT_EQ(made->Kind, api::rkFormatCal);
    // The 4-row template has one floating line and three items replace it: 4 - 1 + 3 = 6 rows, and
    // "下一行" moves down two rows to row 4.
    ASSERT_EQ(made->RowCount, 6);
    EXPECT_EQ(sheet.RowCount, 4);  // the template stays as it was

    EXPECT_EQ(CellText(*made, 1, 0), "C26(化学原料和化学制品制造业)");
    EXPECT_EQ(CellText(*made, 2, 0), "C31(黑色金属冶炼和压延加工业)");
    EXPECT_EQ(CellText(*made, 3, 0), "C39(计算机、通信和其他电子设备制造业)");
    EXPECT_EQ(CellText(*made, 4, 0), "下一行");
    for (int j = 0; j < 3; ++j) {
        // Zero-based row 1 + j is sheet row 2 + j, so each unfolded row's formulas refer to its
        // own B cell, while RANK covers all three rows with "B2:B4".
        const std::string row = std::to_string(2 + j);
        EXPECT_EQ(lib::Trim(Formula(*made, 1 + j, 3)), "B" + row + "*2");
        EXPECT_EQ(Formula(*made, 1 + j, 2), "RANK(B" + row + ",\"B2:B4\",0)");
    }
    auto* fixedArea = dynamic_cast<TFXQ*>(made->Fxqs.at(0).second.get());
    ASSERT_NE(fixedArea, nullptr);
    // The fixed area gets one calculation condition per item, each selecting records whose B7
    // equals the item's code.
    EXPECT_EQ(fixedArea->CalcConditions, (std::vector<std::string>{"B7=\"C26\"", "B7=\"C31\"", "B7=\"C39\""}));
    EXPECT_EQ(fixedArea->FxqRect.Bottom, 4);
    auto* fixed = dynamic_cast<TFormatCal*>(made->GetAnalyseObj());
    ASSERT_NE(fixed, nullptr);
    ASSERT_EQ(fixed->SortItems.Items.size(), 1u);
    EXPECT_EQ(fixed->SortItems.Items[0].CellRect, (lib::TRect{0, 1, 2, 3}));
    EXPECT_EQ(fixed->SortItems.Items[0].Keys, (std::vector<TSortKey>{{1, true}}));
    EXPECT_EQ(made->ShowSortText, 1);

    // The unfolded sheet computes like any fixed sheet: enterprises per industry, ranked, doubled (read
    // unsorted: the sort runs after the calculation).
    made->ShowSortText = 0;
    // Order matters: the areas fill the counts first, then formula cells are calculated in sheet
    // mode, then sequence cells such as RANK. Counts 1, 3 and 2 give ranks 3, 1 and 2 (the largest
    // ranks first) and doubled values 2, 6 and 4.
    CalcReportFxqs(*made);
    // The guard keeps SheetModeFlag set for the rest of the test's scope.
    api::TSwitchGuard sheetMode(api::CalcSwitches().SheetModeFlag, true);
    Seam<api::IFormulaSeam>().CalcFormulaCells(*made, false);
    Seam<api::IFormulaSeam>().CalcSequenceCells(*made, false, false);
    const char* counts[] = {"1", "3", "2"};
    const char* ranks[] = {"3", "1", "2"};
    const char* doubled[] = {"2", "6", "4"};
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(CellText(*made, 1 + j, 1), counts[j]) << j;
        EXPECT_EQ(CellText(*made, 1 + j, 2), ranks[j]) << j;
        EXPECT_EQ(CellText(*made, 1 + j, 3), doubled[j]) << j;
    }
}

TEST_F(FloatTable, RefusesToGrowPastTheLimitAndLeavesEmptyLines)
{
    // The template is one row below kMaxFloatLines, so unfolding the several industry items would
    // push it past the limit.
    api::TReport& sheet = MakeTemplate(IndustriesBelowC(0), kMaxFloatLines - 1);
    const std::size_t reports = task.AnalysisReports.size();
    try {
        BuildFloatReport(sheet);
        ADD_FAILURE() << "no refusal";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "浮动表行列数超过最大限制,不能刷新数据!");
    }
    // The refusal throws before any report is added, so the task's analysis reports are unchanged.
    EXPECT_EQ(task.AnalysisReports.size(), reports);
}

TEST_F(FloatTable, AnIndicatorWithoutItemsLeavesItsLine)
{
    auto zb = IndustriesBelowC(0);
    // No code satisfies the filter, so the indicator has no items.
    zb->FilterCond.Zz = "%code%=\"none\"";
    api::TReport& sheet = MakeTemplate(std::move(zb));
    api::TReport* made = BuildFloatReport(sheet);
    ASSERT_NE(made, nullptr);
    // With no items the floating line stays as it is, and the area keeps a single B7=SVAL()
    // condition instead of one per item.
    EXPECT_EQ(made->RowCount, 4);
    EXPECT_EQ(dynamic_cast<TFXQ*>(made->Fxqs.at(0).second.get())->CalcConditions,
              std::vector<std::string>{"B7=SVAL()"});
}

}  // namespace
}  // namespace qs::analysis
