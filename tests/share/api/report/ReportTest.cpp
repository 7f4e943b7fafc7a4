/*
 * Checks TcalcRpf on its own, mostly with no task: the kind table and the predicates each kind
 * satisfies, values at construction, reloading in place through FreeOwned/InitFields and streams,
 * lists built from the selection, header refresh, titles and groups, and the property text. For
 * properties, SetPropsText supplies the text, LoadProperties parses it into fields and
 * StoreProperties writes the fields back, so a round trip can be compared as strings. Several
 * checks depend on Kind, because list-only keys are read and written only for list kinds.
 */
#include "share/api/report/CalcRpf.h"

#include "lib/Printers.h"
#include "lib/ShortOption.h"
#include "lib/Stream.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"

#include <gtest/gtest.h>

namespace qs::api {
namespace {

TEST(Report, KindsAndTheirClasses)
{
    // Each row gives, for one kind, its display name, its type name and the expected basic, planar
    // and calc-sheet flags.
    struct Case {
        int kind;
        const char* shown;
        const char* type;
        bool basic, planar, calcSheet;
    };
    const Case cases[] = {
        {0, "基本表", "basic", true, false, false},
        {1, "变长表", "planar", true, true, false},
        {2, "固定统计分析表", "RPType_FormatCal", false, false, true},
        {3, "清单列表", "RpType_QueryList", false, true, false},
        {4, "横向列表", "RpType_HoriList", false, false, false},
        {5, "浮动分析表", "RpType_FloatFormatCal", false, false, false},
        {6, "视图表", "RpType_View", false, false, true},
    };
    TcalcRpf report(nullptr);
    report.Name = "R1";
    for (const auto& c : cases) {
        report.Kind = static_cast<std::uint8_t>(c.kind);
        EXPECT_STREQ(ReportKindName(c.kind), c.shown);
        EXPECT_EQ(report.GetTypeName(), c.type);
        EXPECT_EQ(report.IsBasicKind(), c.basic) << c.kind;
        // IsAnalysisKind is expected to be the exact opposite of IsBasicKind for every kind in the
        // table.
        EXPECT_EQ(report.IsAnalysisKind(), !c.basic) << c.kind;
        EXPECT_EQ(report.IsPlanar(), c.planar) << c.kind;
        EXPECT_EQ(report.IsCalcSheetKind(), c.calcSheet) << c.kind;
    }
    EXPECT_STREQ(ReportKindName(7), "多维分析表");
    // Kind 7 has a display name but no type name.
    EXPECT_EQ(ReportKindTypeName(7), nullptr);
}

TEST(Report, ValuesAtCreation)
{
    TcalcRpf r(nullptr);
    EXPECT_EQ(r.FirstDataCellRow, -1);
    EXPECT_EQ(r.Groupname, "分析报表");
    EXPECT_EQ(r.NeedAdjust, 1);
    EXPECT_EQ(r.CalcEnabled, 1);
    EXPECT_EQ(r.Color, 0xFFFFFF);
    EXPECT_EQ(r.Planar_DataRowHeight, 30);
    EXPECT_EQ(r.ColorPlan[2], 0x99FF80);
    // The entry is compared as unsigned because its high bit is set.
    EXPECT_EQ(static_cast<std::uint32_t>(r.ColorPlan[8]), 0x8000000Fu);
    EXPECT_EQ(r.FixCellDefaultColor, 1);
    EXPECT_EQ(r.viewRate, 5);
    EXPECT_EQ(r.NextCellId, -1);
    EXPECT_EQ(r.IsVisible, 1);
    EXPECT_EQ(r.AutoFloatSave, 1);
    EXPECT_EQ(r.PrintOption.FloatRowCount, 30);
    EXPECT_EQ(r.PrintOption.FloatColCount, 8);
    EXPECT_EQ(r.PrintOption.PageType, 9);
    EXPECT_EQ(r.PrintOption.Margin, (lib::TRect{20, 20, 20, 20}));
    EXPECT_EQ(r.RowCount, 0);
    EXPECT_EQ(r.GetAnalyseObj(), nullptr);
}

TEST(Report, NewReportsPrintOnTheDefaultPrinterOfTheStart)
{
    App app;
    // The default printer is recorded before the report is built; the constructor picks that name
    // up, so the order matters.
    lib::RecordDefaultPrinterName("Office-2F");
    TcalcRpf r(nullptr);
    EXPECT_EQ(r.PrintOption.PrinterName, "Office-2F");
    // A name kept in the property text wins.
    r.SetPropsText("PrinterName=HP 1020");
    r.LoadProperties();
    EXPECT_EQ(r.PrintOption.PrinterName, "HP 1020");
}

TEST(Report, FreeAndInitReloadsInPlace)
{
    TcalcRpf r(nullptr);
    r.SetGridSize(3, 2);
    r.AddHeadCell("HH1");
    r.Name = "A";
    r.viewRate = 9;
    r.BalanceRoots = {"A1"};
    // FreeOwned followed by InitFields(nullptr) empties the cells, header cells and balance roots
    // and restores defaults such as viewRate 5.
    r.FreeOwned();
    r.InitFields(nullptr);
    EXPECT_EQ(r.RowCount, 0);
    EXPECT_TRUE(r.Cells.empty());
    EXPECT_TRUE(r.HeadCells.empty());
    EXPECT_TRUE(r.BalanceRoots.empty());
    EXPECT_EQ(r.viewRate, 5);
    EXPECT_EQ(r.Name, "A");  // the name is the file's: a reload in place keeps it
}

TEST(Report, ReloadInPlaceDropsEarlierPeriodBuffersOfTheOldCells)
{
    TcalcRpf r(nullptr);
    r.SetGridSize(1, 2);
    for (int col = 0; col < 2; ++col) r.GetCell(0, col)->MainCell()->GetDataCell();
    r.IndexCells();
    // "@-1B1" registers an earlier-period buffer that points at cell B1 of the current grid.
    r.RegisterPrevPeriodRef("@-1B1");
    ASSERT_EQ(r.PrevPeriodBuffers.size(), 1u);
    lib::TMemoryStream stream;
    r.SaveToStream(stream);
    stream.SetPosition(0);
    r.LoadFromStream(stream);  // frees the cells the buffer pointed at
    EXPECT_TRUE(r.PrevPeriodBuffers.empty());
    // Registering again after the reload binds the new cell.
    r.RegisterPrevPeriodRef("@-1B1");
    ASSERT_EQ(r.PrevPeriodBuffers.size(), 1u);
    ASSERT_EQ(r.PrevPeriodBuffers[0].second.size(), 1u);
    // After the reload, the buffer points at the new B1 rather than the freed one.
    EXPECT_EQ(r.PrevPeriodBuffers[0].second[0].second.Cell, r.FindDataCell("B1"));
}

TEST(Report, SelectedNumericCellsAreTheSelectedIAndNCells)
{
    TcalcRpf r(nullptr);
    r.SetGridSize(1, 4);
    // Only selected dtI and dtN cells are collected: the dtC cell and the unselected dtN cell are
    // left out, and the header cell comes after the grid cells.
    const std::uint8_t types[] = {dtI, dtN, dtC, dtN};
    const bool selected[] = {true, true, true, false};
    for (int col = 0; col < 4; ++col) {
        TMainCell* main = r.GetCell(0, col)->MainCell();
        main->GetDataCell()->DataType = types[col];
        main->Selected = selected[col];
    }
    r.AddHeadCell("HH1").MainCell()->GetDataCell()->DataType = dtI;  // header data cells count too
    r.FindHeadCell("HH1")->MainCell()->Selected = 1;
    r.IndexCells();
    std::vector<TDataCell*> list;
    r.CollectSelectedNumericCells(list);
    EXPECT_EQ(list,
              (std::vector<TDataCell*>{r.FindDataCell("A1"), r.FindDataCell("B1"), r.FindDataCell("HH1")}));
}

TEST(Report, DelayedBalanceRootsFromTheSelection)
{
    TcalcRpf r(nullptr);
    r.SetGridSize(2, 2);
    r.GetCell(0, 1)->MainCell()->Selected = 1;  // B1
    r.GetCell(1, 0)->MainCell()->Selected = 1;  // A2
    r.GetCell(1, 1)->MainCell();                // B2, not selected
    struct Case {
        std::vector<std::string> before;
        bool add;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {{}, true, {"B1", "A2"}},
        {{"b1", "C9"}, true, {"b1", "C9", "A2"}},  // names match ignoring case; others stay
        {{"B1", "B2", "A2"}, false, {"B2"}},
        {{"C9"}, false, {"C9"}},
    };
    for (const Case& c : cases) {
        r.DelayBalanceRoots = c.before;
        // Adding appends selected cell names not yet present, in row order (B1 before A2) and
        // ignoring case. Removing drops the selected names and keeps the rest.
        r.SetDelayBalanceForSelection(c.add);
        EXPECT_EQ(r.DelayBalanceRoots, c.after);
    }
}

TEST(Report, HeaderCellsRefreshAloneOrWithTheGrid)
{
    TcalcRpf r(nullptr);
    r.SetGridSize(1, 1);
    TDataCell& grid = *r.GetCell(0, 0)->MainCell()->GetDataCell();
    TDataCell& head = *r.AddHeadCell("HH1").MainCell()->GetDataCell();
    for (TDataCell* cell : {&grid, &head}) {
        cell->DataType = dtL;
        // With this logic format, "T" is shown as the check mark the expectations below compare
        // against.
        cell->LogicFormat = 3;
        cell->Value = "T";  // stored without its display text
    }
    r.IndexCells();
    // RefreshHeadCells only touches header cells, so the grid cell's text stays empty until
    // RefreshDisplayTexts runs.
    r.RefreshHeadCells();
    EXPECT_EQ(head.DisplayText, "√");
    EXPECT_EQ(grid.DisplayText, "");
    r.RefreshDisplayTexts();
    EXPECT_EQ(grid.DisplayText, "√");
}

TEST(Report, TitlesAndGroups)
{
    TcalcRpf r(nullptr);
    r.Name = "ZCFZ";
    // An alias of only spaces counts as absent, so titles 0 and 1 fall back to Name, while title 2
    // gives DetailName.
    r.Alias = "  ";
    r.DetailName = "资产负债表";
    EXPECT_EQ(r.GetTitle(1), "ZCFZ");
    EXPECT_EQ(r.GetTitle(2), "资产负债表");
    EXPECT_EQ(r.GetTitle(0), "ZCFZ");
    // A basic report has a fixed group name. An analysis report with an empty Groupname gets the
    // constructor's default, and a set Groupname is used as it is.
    EXPECT_EQ(r.GetGroupName(), "基本报表");
    r.Kind = rkFormatCal;
    r.Groupname.clear();
    EXPECT_EQ(r.GetGroupName(), "分析报表");
    r.Groupname = "月报分析";
    EXPECT_EQ(r.GetGroupName(), "月报分析");
    EXPECT_TRUE(r.IsStandaloneFormatCalc());
    // A format-calc report counts as standalone only while SourceReport is unset.
    r.SourceReport = &r;
    EXPECT_FALSE(r.IsStandaloneFormatCalc());
}

TEST(Report, AssertAssigned)
{
    int x = 0;
    EXPECT_NO_THROW(TReport::AssertAssigned(&x, "Task"));
    try {
        TReport::AssertAssigned(nullptr, "Task");
        FAIL();
    } catch (const Exception& e) {
        // The message is compared character for character, including its spelling and double
        // space.
        EXPECT_EQ(e.Message(), "Task havn't  assigned!");
    }
}

TEST(ReportProperties, RoundTripKeepsUnknownKeys)
{
    TcalcRpf a(nullptr);
    a.Kind = rkPlanar;
    // "designer" is an unknown key and must survive the round trip. D2mainindexdef is read into
    // its field.
    a.SetPropsText("designer=kept;D2mainindexdef=B5");
    a.AdjustDatahead = "A1";
    a.BalanceRoots = {"B2", "C3"};
    a.DelayBalanceRoots = {"D4"};
    a.dispcondition = "A1>0;x";
    a.PrintOption.FloatRowCount = 12;
    a.PrintOption.FixColCount = 3;
    a.PrintOption.MultiPage = 1;
    a.PrintOption.PageType = 8;
    a.PrintOption.PageSizex = 2970;
    // Values with semicolons, quotes and a backslash (the printer name, addprops and
    // RowDisplayexp) must come back unchanged after storing and loading.
    a.PrintOption.PrinterName = "HP; 1020";
    a.ColorRow = 1;
    a.AnalysisId = "{ID}";
    a.useColorPlanColor = 0;
    a.addprops.WriteString("k", "v;w");
    // The middle field of CodeDispOption is not stored, so "ignored" never appears in the text.
    a.CodeDispOption = {2, "ignored", 3};
    a.AutoAddCode = 1;
    a.Code_AddUser_Option = {1, "", 2};
    a.RowDisplayexp = {"A1=\"x\"", "hz; \\compiled"};
    a.hzneedxiaoji = 0;
    a.StoreProperties();
    const std::string text = a.GetPropsText();
    EXPECT_NE(text.find("designer=kept"), std::string::npos);
    EXPECT_EQ(text.find("ignored"), std::string::npos);

    TcalcRpf b(nullptr);
    b.Kind = rkPlanar;
    b.SetPropsText(text);
    b.LoadProperties();
    EXPECT_EQ(b.D2mainindexdef, "B5");
    EXPECT_EQ(b.AdjustDatahead, "A1");
    EXPECT_EQ(b.BalanceRoots, a.BalanceRoots);
    EXPECT_EQ(b.DelayBalanceRoots, a.DelayBalanceRoots);
    EXPECT_EQ(b.dispcondition, a.dispcondition);
    EXPECT_EQ(b.PrintOption, a.PrintOption);
    EXPECT_EQ(b.ColorRow, 1);
    EXPECT_EQ(b.AnalysisId, "{ID}");
    EXPECT_EQ(b.useColorPlanColor, 0);
    EXPECT_EQ(b.addprops.ReadString("k", ""), "v;w");
    EXPECT_EQ(b.CodeDispOption.Mode, 2);
    EXPECT_EQ(b.CodeDispOption.Level, 3);
    EXPECT_EQ(b.AutoAddCode, 1);
    // AutoCopyPrior was never set, so it reads back as 0.
    EXPECT_EQ(b.AutoCopyPrior, 0);
    EXPECT_EQ(b.Code_AddUser_Option.Mode, 1);
    EXPECT_EQ(b.Code_AddUser_Option.Level, 2);
    EXPECT_EQ(b.RowDisplayexp, a.RowDisplayexp);
    EXPECT_EQ(b.hzneedxiaoji, 0);
    // Storing again gives the same text.
    b.StoreProperties();
    // Storing again must reproduce the exact text, unknown keys included, so a load and store
    // without changes leaves the text stable.
    EXPECT_EQ(b.GetPropsText(), text);
}

TEST(ReportProperties, ReadingRules)
{
    struct Case {
        const char* text;
        int useColorPlan, multiPage, colorRow;
    };
    const Case cases[] = {
        {"", 1, 7, 0},                                    // absent: set; MultiPage unchanged
        {"useColorPlanColor= ;MultiPage=TRUE", 1, 0, 0},  // blank: set; only "true" sets MultiPage
        {"useColorPlanColor=TrUe;MultiPage=true;ColorRow=TRUE", 1, 1, 1},
        {"useColorPlanColor=false;MultiPage=", 0, 0, 0},
    };
    for (const auto& c : cases) {
        TcalcRpf r(nullptr);
        r.PrintOption.MultiPage = 7;
        r.SetPropsText(c.text);
        r.LoadProperties();
        EXPECT_EQ(r.useColorPlanColor, c.useColorPlan) << c.text;
        EXPECT_EQ(r.PrintOption.MultiPage, c.multiPage) << c.text;
        EXPECT_EQ(r.ColorRow, c.colorRow) << c.text;
    }

    TcalcRpf r(nullptr);
    r.PrintOption.FixRowCount = 4;
    // A fractional number is rounded (12.6 becomes 13), unparsable text keeps the default 8, and a
    // key that is absent leaves its field (FixRowCount 4) alone.
    r.SetPropsText("FloatRowCount=12.6;FloatColCount=abc;PageSizey=2000");
    r.LoadProperties();
    EXPECT_EQ(r.PrintOption.FloatRowCount, 13);
    EXPECT_EQ(r.PrintOption.FloatColCount, 8);
    EXPECT_EQ(r.PrintOption.FixRowCount, 4);
    EXPECT_EQ(r.PrintOption.PageSizey, 2000);
}

TEST(ReportProperties, ListKeysOnlyForListKinds)
{
    TcalcRpf basic(nullptr);
    basic.AutoAddCode = 1;
    basic.hzneedxiaoji = 1;
    // For a basic report, none of the list-only keys are written, even when their fields are set.
    basic.StoreProperties();
    const std::string text = basic.GetPropsText();
    for (const char* key : {"CodeDispOption", "AutoAddCode", "AutoCopyPrior", "Code_AddUser_Option",
                            "RowDisplayexp", "hzneedxiaoji"})
        EXPECT_EQ(text.find(key), std::string::npos) << key;

    TcalcRpf reader(nullptr);
    reader.SetPropsText("AutoAddCode=true;hzneedxiaoji=false;CodeDispOption.mode=2");
    reader.LoadProperties();
    // A basic report also ignores list keys when reading. After Kind becomes rkQueryList, the same
    // text is read.
    EXPECT_EQ(reader.AutoAddCode, 0);
    EXPECT_EQ(reader.CodeDispOption.Mode, 0);
    reader.Kind = rkQueryList;
    reader.LoadProperties();
    EXPECT_EQ(reader.AutoAddCode, 1);
    EXPECT_EQ(reader.hzneedxiaoji, 0);
    EXPECT_EQ(reader.CodeDispOption.Mode, 2);
    reader.SetPropsText("");
    reader.LoadProperties();
    // With the text cleared, an absent hzneedxiaoji goes back to true for a list kind.
    EXPECT_EQ(reader.hzneedxiaoji, 1);  // default true
}

TEST(ReportProperties, FontNamesFromHeaderCellsThenGrid)
{
    TcalcRpf r(nullptr);
    r.SetGridSize(2, 2);
    r.GetCell(1, 1)->MainCell()->Font.Name = "黑体";
    r.GetCell(0, 0)->MainCell()->Font.Name = "宋体";
    r.AddHeadCell("HH1").MainCell()->Font.Name = "楷体";
    r.StoreProperties();
    // Header cell fonts come first, then grid fonts in row order, which is why the font at (0,0)
    // precedes the one at (1,1).
    EXPECT_EQ(r.FontNames, (std::vector<std::string>{"楷体", "宋体", "黑体"}));
}

}  // namespace
}  // namespace qs::api
