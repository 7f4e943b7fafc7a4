// The indicator rules and tools on the showcase task with a few sheets of its own: which texts are
// accepted for which use and the rule texts, the candidates taken from selected cells, the typing of
// generated cells, the value of a list indicator and the indicator a cell of an analysis sheet stands for.
#include "analysis/Indicators.h"

#include "analysis/Dynamic.h"
#include "analysis/Errors.h"
#include "analysis/FilterOption.h"
#include "analysis/ListAnalysis.h"
#include "analysis/Objects.h"
#include "lib/RtlText.h"
#include "platform/base/Seam.h"
#include "platform/xbase/Table.h"
#include "scripts/sampletask/SampleBuild.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Layout.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/seams/WorkbookSeam.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "tests/analysis/Showcase.h"

#include <gtest/gtest.h>

namespace qs::analysis {
namespace {

class IndicatorRules : public test::Showcase {
protected:
    IndicatorRules()
    {
        // JB: A1 fixed, B1 numeric (营业收入), C1 character; A2 fixed, B2 logical.
        auto jbOwned = sample::NewReport(task, "JB", api::rkBasic, 2, 3);
        jb = jbOwned.get();
        sample::Text(*jb, 0, 0, "收入");
        api::TDataCell& income = sample::Data(*jb, 0, 1, api::dtN, 14, 3);
        income.DetailName = "营业收入";
        sample::Data(*jb, 0, 2, api::dtC, 10);
        sample::Text(*jb, 1, 0, "标志");
        sample::Data(*jb, 1, 1, api::dtL, 1);
        jb->GetCell(0, 1)->MainCell()->Flags = 14;
        // PT and PU: variable-length, a code and an auto-summed amount; PT has a total row below.
        pt = &AddPlanar("PT", true);
        pu = &AddPlanar("PU", false);
        // QL: a query list whose data row shows JB's income and PT's total.
        auto qlOwned = sample::NewReport(task, "QL", api::rkQueryList, 2, 3);
        ql = qlOwned.get();
        sample::Text(*ql, 0, 0, "收入");
        ZbCell(sample::Data(*ql, 1, 0, api::dtC, 8), "JB->B1");
        ZbCell(sample::Data(*ql, 1, 1, api::dtC, 8), "PT->B3");
        ZbCell(sample::Data(*ql, 1, 2, api::dtC, 8), "JB->B1");
        for (auto* owned : {&jbOwned, &qlOwned}) {
            (*owned)->IndexCells();
            task.AddReport(api::AdoptOwned<api::TReport>(std::move(*owned)));
        }
        task.CalcItems.push_back({"利润", 1, "JB->B1*2", "N", ""});
        task.CalcItems.push_back({"名称", 0, "JB->C1", "C", ""});
        task.CalcItems.push_back({"空", 0, "1", " ", ""});
    }

    static void ZbCell(api::TDataCell& cell, const std::string& text)
    {
        auto zb = std::make_unique<api::TZb>();
        zb->Expression = text;
        cell.Indicator = std::move(zb);
    }
    static api::TMainCell& Main(api::TReport& r, int row, int col)
    {
        return *r.GetCell(row, col)->MainCell();
    }
    static api::TDataCell& DataOf(api::TReport& r, int row, int col)
    {
        return *Main(r, row, col).GetDataCell();
    }

    api::TReport* jb = nullptr;
    api::TReport* pt = nullptr;
    api::TReport* pu = nullptr;
    api::TReport* ql = nullptr;
};

TEST_F(IndicatorRules, ReferencesByTypeAndReportKind)
{
    ASSERT_TRUE(pt->GetCell(2, 1)->IsPlanarTotalCell());
    struct Case {
        const char* name;
        const char* types;
        bool valid;
    };
    const Case cases[] = {
        {"JB->B1", "N", true},      {"JB->B1", "IC", false},
        {"JB->A1", "CDILN", false},  // fixed
        {"JB->B2", "L", true},      {"JB->Z9", "CDILN", false},
        {"PT->B3", "INH", true},  // a planar total with H and N
        {"PT->B3", "IN", false},  // no planar kind without H or P
        {"PT->B2", "NP", false},  // a planar data cell never passes as a cell
        {"%利润%", "N", true},    // a calculated indicator, no cell looked up
        {"利润", "N", false},       {"%名称%", "N", false},
        {"%名称%", "C", true},      {"%空%", "CDILN", false},  // a blank type
        {"QL->A2", "C", false},                                // an analysis sheet is not of kind 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidZbRef(*jb, c.name, TTypeSet(c.types), TKindSet{0}), c.valid)
            << c.name << " " << c.types;
    EXPECT_EQ(CalcItemSumFlag(task, "%利润%"), 1);
    EXPECT_EQ(CalcItemSumFlag(task, "利润"), -1);
    EXPECT_EQ(CalcItemTypeLetter(task, "%空%"), '\0');
    EXPECT_EQ(CalcItemNames(task, TTypeSet("NC"), true), (std::vector<std::string>{"%利润%", "%名称%"}));
    EXPECT_EQ(CalcItemNames(task, TTypeSet("C"), false), (std::vector<std::string>{"名称"}));
}

TEST_F(IndicatorRules, RuleTextsAndTheFirstBadName)
{
    EXPECT_EQ(
        CellTypeRuleText(TTypeSet("INH"), false),
        "表元必须为数据表页的：整型、浮点型、或以上类型的二维表合计行表元、表元,且不能为二维表非合计行表元!");
    EXPECT_EQ(CellTypeRuleText(TTypeSet("CDHILNZ"), false),
              "指标必须为数据表页的：逻辑型、整型、浮点型、字符型、日期型、或以上类型的二维表合计行表元、"
              "计算指标、表元,且不能为二维表非合计行表元!");
    EXPECT_EQ(CellTypeRuleText(TTypeSet("NP"), true), "表元必须为数据表页的：浮点型、或以上类型的公式!");

    std::string bad;
    EXPECT_TRUE(CheckZbNames(*jb, {}, TTypeSet("N"), bad));
    EXPECT_TRUE(CheckZbNames(*jb, {"JB->B1", "%利润%"}, TTypeSet("N"), bad));
    EXPECT_FALSE(CheckZbNames(*jb, {"JB->B1", "JB->A1", "JB->C1"}, TTypeSet("N"), bad));
    EXPECT_EQ(bad, "JB->A1");
    ASSERT_FALSE(ui->Messages().empty());
    EXPECT_EQ(ui->Messages().back(), "\"JB->A1\"非法!\r" + CellTypeRuleText(TTypeSet("N"), false));
}

TEST_F(IndicatorRules, ListIndicatorsByTheSourceKind)
{
    const auto check = [&](api::TReport& source, const std::string& text) {
        std::string message;
        CheckListZbs(source, TZbList{{"JB->B1", nullptr}, {text, nullptr}}, message);
        return message;
    };
    const std::string planarRule = "非法,指标只能来自同一变长表的数据表元,公式,不能含有其他报表表元!";
    const std::string unitRule = "非法,指标只能来自基本表的数据表元,变长表合计表元,公式!";
    struct Case {
        api::TReport* source;
        const char* text;
        std::string message;
    };
    const Case cases[] = {
        {pt, "B2", ""},              // its own rows
        {pt, "B2*2", ""},            // a formula that compiles
        {pt, "PU->B2", planarRule},  // another planar report
        {pt, "A1", planarRule},      // fixed
        {pt, "QL->A2", planarRule},  // an analysis sheet
        {pt, "B2+(", planarRule},    // no formula
        {jb, "PT->B3", ""},          // a planar total
        {jb, "JB->C1", ""},          // a basic data cell
        {jb, "PT->B2", unitRule},    // a planar data cell
        {jb, "JB->A1", unitRule},    // fixed
        {jb, "QL->A2", unitRule},    // an analysis sheet
    };
    for (const Case& c : cases)
        EXPECT_EQ(check(*c.source, c.text), c.message.empty() ? "" : "指标:" + std::string(c.text) + c.message)
            << c.source->Name << " " << c.text;
}

TEST_F(IndicatorRules, GeneratedCellsTakeTheTypeOfTheirIndicator)
{
    api::TDataCell* unitName = task.GetUserNameDataCell();
    ASSERT_TRUE(unitName);
    struct Case {
        const char* zb;
        std::uint8_t type;
        int width, decimals;
        bool autoSum;
        std::uint8_t flags;
    };
    const Case cases[] = {
        {"JB->B1", api::dtN, 14, 3, false, 14},      // the named cell's settings and alignment
        {"@-12JB->B1", api::dtN, 14, 3, false, 14},  // a period offset does not change the type
        {"%利润%", api::dtN, 12, 2, true, 15},       // a calculated indicator and its summary flag
        {"%名称%", api::dtC, 24, 0, false, 15},
        {"PT->B3", api::dtN, 12, 2, true, 15},     // a planar total: numeric, reset, its alignment
        {"JB->B1*2", api::dtN, 12, 2, false, 15},  // a formula's result
        {"1+1", api::dtI, 8, 0, false, 15},
        {"\"x\"", api::dtC, 24, 0, false, 15},
        {"ID()", api::dtC, 18, 0, false, 15},
        {"NAME()", api::dtC, unitName->Width, 0, false, 15},
        {"B2+(", api::dtL, 3, 1, false, 15},  // nothing compiles: unchanged
    };
    for (const Case& c : cases) {
        api::TDataCell& cell = DataOf(*ql, 1, 0);
        cell.DataType = api::dtL;
        cell.Width = 3;
        cell.Decimals = 1;
        cell.SetAutoSum(false);
        Main(*ql, 1, 0).Flags = 15;
        TypeCellFromZb(*jb, *ql->GetCell(1, 0), c.zb);
        EXPECT_EQ(cell.DataType, c.type) << c.zb;
        EXPECT_EQ(cell.Width, c.width) << c.zb;
        EXPECT_EQ(cell.Decimals, c.decimals) << c.zb;
        EXPECT_EQ(cell.isAutoSum != 0, c.autoSum) << c.zb;
        EXPECT_EQ(Main(*ql, 1, 0).Flags, c.flags) << c.zb;
    }
}

TEST_F(IndicatorRules, CellTypesByResultLetter)
{
    struct Case {
        char letter;
        std::uint8_t type;
        int width, decimals;
    };
    const Case cases[] = {{'I', api::dtI, 8, 0},  {'N', api::dtN, 12, 2}, {'L', api::dtL, 8, 0},
                          {'C', api::dtC, 24, 0}, {'D', api::dtD, 8, 0},  {'E', 5, 0, 0},
                          {'G', 6, 0, 0},         {'X', api::dtC, 24, 0}};
    for (const Case& c : cases) {
        sample::Text(*jb, 1, 0, "标志");  // a fixed cell becomes a data cell
        SetCellTypeByExpType(*jb->GetCell(1, 0), c.letter);
        api::TMainCell& main = Main(*jb, 1, 0);
        ASSERT_TRUE(main.IsDataCell()) << c.letter;
        EXPECT_EQ(main.GetDataCell()->DataType, c.type) << c.letter;
        EXPECT_EQ(main.GetDataCell()->Width, c.width) << c.letter;
        EXPECT_EQ(main.GetDataCell()->Decimals, c.decimals) << c.letter;
        EXPECT_TRUE(main.GetLayout().ShrinkToFit);
        EXPECT_FALSE(main.GetLayout().Wrap);
    }
    // A data cell of the letter's type keeps its settings.
    SetCellTypeByExpType(*jb->GetCell(0, 1), 'N');
    EXPECT_EQ(DataOf(*jb, 0, 1).Width, 14);
    EXPECT_EQ(TypeIndexOfResultLetter('Q'), -1);
}

// A task book whose active sheet is a given report.
class OneSheetBook : public api::ITaskBook, public api::IRpSheet, public api::TAbsentWorkbookSeam {
public:
    api::IRpSheet* FindSheet(api::TReport&, bool) override { return nullptr; }
    api::IRpSheet* GetActiveSheet() override { return this; }
    void RepaintActiveSheet() override {}
    api::TReport* Report() const override { return Active; }
    void InvalidateCell(api::TMainCell&) override {}
    void RefreshData(int) override {}
    void Repaint(bool) override {}
    api::ITaskBook* GetTaskBook() override { return this; }
    api::TReport* Active = nullptr;
};

TEST_F(IndicatorRules, CandidatesFromSelectedCells)
{
    TZbCandidates list;
    AppendZbsFromCells(task, list, TTypeSet("CIN"));
    EXPECT_TRUE(list.empty());  // no task book

    Main(*jb, 0, 0).Selected = 1;  // fixed
    Main(*jb, 0, 1).Selected = 1;  // numeric
    Main(*jb, 0, 2).Selected = 1;  // character
    Main(*pt, 2, 1).Selected = 1;  // planar total
    Main(*ql, 1, 2).Selected = 1;  // stands for JB->B1
    Main(*ql, 1, 1).Selected = 1;  // stands for PT->B3
    const auto names = [](const TZbCandidates& l) {
        std::vector<std::string> out;
        for (const TZbCandidate& c : l) out.push_back(c.Name);
        return out;
    };
    struct Case {
        int flags;
        const char* types;
        std::vector<std::string> names;
    };
    const Case cases[] = {{kPickTypedData, "N", {"JB->B1"}},
                          {kPickTypedData, "NC", {"JB->B1", "JB->C1"}},
                          {kPickFixed, "N", {"JB->A1", "PT->B3"}},
                          {kPickTypedData | kPickPlanarTotal, "N", {"JB->B1", "PT->B3"}}};
    for (const Case& c : cases) {
        TZbCandidates found;
        CollectReportCells({jb, pt}, found, c.flags, TTypeSet(c.types));
        EXPECT_EQ(names(found), c.names) << c.flags << c.types;
    }
    TZbCandidates fromSheet;
    CollectSheetCells(*ql, fromSheet, kPickTypedData | kPickPlanarTotal, TTypeSet("N"));
    EXPECT_EQ(names(fromSheet), (std::vector<std::string>{"PT->B3", "JB->B1"}));
    CollectSheetCells(*jb, fromSheet, kPickFixed, TTypeSet("N"));  // not an analysis sheet
    EXPECT_EQ(fromSheet.size(), 2u);

    // With a book: the basic reports while a basic sheet is active, the analysis sheet alone when the
    // switch is off; each candidate becomes an indicator with its caption.
    auto& book =
        static_cast<OneSheetBook&>(InstallSeam<api::IWorkbookSeam>(app, std::make_unique<OneSheetBook>()));
    book.Active = jb;
    DataOf(*pt, 1, 1).DetailName = "金额";
    AppendZbsFromCells(task, list, TTypeSet("N"));
    ASSERT_EQ(names(list), (std::vector<std::string>{"PT->B3", "JB->B1"}));  // the task's report order
    EXPECT_EQ(list[1].Caption, "营业收入");
    EXPECT_EQ(list[0].Caption, "金额合计");  // the detail name of the data cell above
    ASSERT_TRUE(list[0].Zb);
    EXPECT_EQ(list[0].Zb->Expression, "PT->B3");
    EXPECT_EQ(list[0].Zb->Caption, "金额合计");

    book.Active = ql;
    AnalysisSwitches().ZbsFromWholeTask = false;
    TZbCandidates sheetOnly;
    AppendZbsFromCells(task, sheetOnly, TTypeSet("N"));
    EXPECT_EQ(names(sheetOnly), (std::vector<std::string>{"PT->B3", "JB->B1"}));
}

TEST_F(IndicatorRules, CaptionsOfADataRowAndOfNames)
{
    DataOf(*pt, 1, 0).DetailName = "产品代码";
    EXPECT_EQ(DataRowCaptions(*pt), (std::vector<std::string>{"PT->A2\x02产品代码", "PT->B2\x02"}));
    std::string text = "kept";
    DisplayTextOfName("JB->Z9", *jb, text);
    EXPECT_EQ(text, "kept");
    DisplayTextOfName("JB->A1", *jb, text);
    EXPECT_EQ(text, "收入");
    DisplayTextOfName("JB->B1", *jb, text);
    EXPECT_EQ(text, "营业收入");
    DisplayTextOfName("JB->C1", *jb, text);
    EXPECT_EQ(text, "JB->C1");
}

TEST_F(IndicatorRules, SortKeysFollowTheKeyOrder)
{
    EXPECT_EQ(SortKeyCellNames(*ql, "PT->B3;jb->b1"), "B2;A2;C2");
    EXPECT_EQ(SortKeyCellNames(*ql, "JB->B1"), "A2;C2");
    EXPECT_EQ(SortKeyCellNames(*ql, "JB->C1"), "");
}

TEST_F(IndicatorRules, ListIndicatorValuesOnTheCurrentRecord)
{
    api::TReport& xxb = *task.GetXxbReport();
    xbase::Table& table = *xxb.MainTable->Table();
    // Lists read their source's records, not what a sheet shows.
    api::TSwitchGuard tableMode(api::CalcSwitches().SheetModeFlag, false);
    ASSERT_TRUE(api::SeekRecordKey(table, "202401--", test::Enterprise(4), "0"));
    api::TDataCell& code = DataOf(xxb, 1, 1);
    const std::string stored = lib::Trim(code.GetFieldText(table));
    ASSERT_FALSE(stored.empty());
    TListZb byCell{"B2", "", &code};
    TListZb byFormula{"B2", api::CompileFormulaSilent(xxb, "", "B2"), nullptr};
    TListZb byReference{"XXB->B2", "", nullptr};
    ASSERT_FALSE(byFormula.Compiled.empty());
    EXPECT_EQ(lib::Trim(EvalIndicator(xxb, byCell)), stored);
    EXPECT_EQ(lib::Trim(EvalIndicator(xxb, byFormula)), stored);
    EXPECT_EQ(lib::Trim(EvalIndicator(xxb, byReference)), stored);
}

TEST_F(IndicatorRules, CellsOfAnalysisSheetsStandForIndicators)
{
    EXPECT_EQ(IndicatorTextOfCell(*ql->GetCell(1, 1)), "PT->B3");
    EXPECT_EQ(IndicatorTextOfCell(*ql->GetCell(0, 0)), "");  // fixed

    // A fixed sheet built by a multidimensional analysis: one dimension, a subtotal on top, indicators
    // along the rows after them.
    auto owned = sample::NewReport(task, "MD", api::rkFormatCal, 5, 3);
    api::TReport& md = *owned;
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 3; ++c) sample::Data(md, r, c, api::dtN, 12);
    md.IndexCells();
    task.AddReport(api::AdoptOwned<api::TReport>(std::move(owned)));
    auto olap = MakeObject<TOlapAnalyseObj>(&task);
    olap->AddDimension("B2", "行业");
    olap->AddZb("JB->B1", "收入", 0);
    olap->AddZb("JB->C1", "名称", 0);
    olap->Needxj = true;
    olap->ishjonTop = true;
    olap->RowIsZb = true;
    md.AnalyseObj = std::move(olap);
    const char* expected[] = {"", "", "JB->B1", "JB->C1", ""};
    for (int r = 0; r < 5; ++r) EXPECT_EQ(IndicatorTextOfCell(*md.GetCell(r, 1)), expected[r]) << r;
}

}  // namespace
}  // namespace qs::analysis
