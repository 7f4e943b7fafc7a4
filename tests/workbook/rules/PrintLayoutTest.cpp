// Laying out print runs: the page arithmetic as tables (split ranges, fit scales, records per page, page
// counts, centring, the device mapping), the layout of real reports of the sample task, and what the
// pages draw (record bands, page subtotals and totals, page numbers, the title's page suffix), recorded
// on a canvas.
#include "workbook/rules/PagePrinter.h"
#include "workbook/rules/PrintLayout.h"

#include "platform/base/App.h"
#include "platform/xbase/Table.h"
#include "scripts/sampletask/SampleBuild.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/CalcRpf.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/Task.h"
#include "share/api/task/TaskParts.h"
#include "tests/support/RecordingCanvas.h"
#include "tests/support/TempDir.h"
#include "tests/support/api/SampleTaskFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace qs::workbook {
namespace {

// Page size passed to LayoutReport in every report test below; the expected values subtract two
// margins of 76 pixels from it, so the room is 794 - 152 = 642 wide and 1123 - 152 = 971 high.
constexpr lib::TIntPair kA4{794, 1123};  // 210 x 297 mm at 96 dpi

// The expected pixels equal mm x 96 / 25.4 rounded to the nearest whole pixel: 25 mm gives 94.49,
// so 94, and 297 mm gives 1122.52, so 1123.
TEST(PrintMaths, MillimetresBecomePixelsByAFixedRule)
{
    const std::pair<int, int> cases[] = {{0, 0}, {10, 38}, {20, 76}, {25, 94}, {210, 794}, {297, 1123}};
    for (const auto& [mm, px] : cases) EXPECT_EQ(MmToPixels(mm), px) << mm;
}

TEST(PrintMaths, SplitRangesGoAcrossThenDown)
{
    // In the first case rows 2..31 split into bands of 25 and 5 and columns 2..11 into two bands
    // of 5, and the pages go across first: (2,2), (7,2), then (2,27), (7,27). In the second case
    // the band rows 0..2 holds two visible rows and hidden row 1, while hidden row 3 between the
    // bands belongs to neither.
    struct Case {
        const char* what;
        std::vector<int> rows, cols;
        int fixedRows, fixedCols, rowsPerPage, colsPerPage;
        std::vector<api::TCellRange> pages;  // (col, row, rowCount, colCount)
    } cases[] = {
        {"2 fixed rows, 30 more by 25; 2 fixed columns, 10 more by 5",
         std::vector<int>(32, 24),
         std::vector<int>(12, 100),
         2,
         2,
         25,
         5,
         {{2, 2, 25, 5}, {7, 2, 25, 5}, {2, 27, 5, 5}, {7, 27, 5, 5}}},
        {"hidden rows do not count but stay inside their band",
         {24, 0, 24, 0, 24, 24},
         {100},
         0,
         0,
         2,
         0,
         {{0, 0, 3, 1}, {0, 4, 2, 1}}},
        {"a stored 0 per page takes the rest into one band",
         std::vector<int>(10, 24),
         std::vector<int>(4, 100),
         1,
         1,
         0,
         0,
         {{1, 1, 9, 3}}},
        {"nothing beyond the fixed part gives one empty band", {24, 24}, {100, 100}, 2, 2, 5, 5, {{2, 2, 0, 0}}},
        {"hidden trailing rows make no band of their own", {24, 24, 24, 0, 0}, {100}, 0, 0, 3, 1, {{0, 0, 3, 1}}},
    };
    for (const Case& c : cases) {
        const auto pages =
            BuildPageRanges(c.rows, c.cols, c.fixedRows, c.fixedCols, c.rowsPerPage, c.colsPerPage);
        // ASSERT rather than EXPECT, so the loop below never indexes past the shorter of the two
        // vectors.
        ASSERT_EQ(pages.size(), c.pages.size()) << c.what;
        for (std::size_t i = 0; i < pages.size(); ++i) {
            EXPECT_EQ(pages[i].col, c.pages[i].col) << c.what << " page " << i;
            EXPECT_EQ(pages[i].row, c.pages[i].row) << c.what << " page " << i;
            EXPECT_EQ(pages[i].rowCount, c.pages[i].rowCount) << c.what << " page " << i;
            EXPECT_EQ(pages[i].colCount, c.pages[i].colCount) << c.what << " page " << i;
        }
    }
}

TEST(PrintMaths, FitScalesRecordsAndPageCounts)
{
    // The expected scale is the room inside the margins divided by the content on each axis: (800
    // - 100) / 350 = 2.0 and (1000 - 100) / 450 = 2.0. Zero content, or margins of 120 on a page
    // of 100, gives 1.0 instead.
    struct FitCase {
        lib::TIntPair page;
        lib::TRect margins;
        lib::TIntPair content;
        double x, y;
    } fits[] = {
        {{800, 1000}, {50, 50, 50, 50}, {350, 450}, 2.0, 2.0},
        {{800, 1000}, {0, 0, 0, 0}, {1600, 4000}, 0.5, 0.25},
        {{800, 1000}, {0, 0, 0, 0}, {0, 0}, 1.0, 1.0},       // no content: no division by zero
        {{100, 100}, {60, 60, 60, 60}, {50, 50}, 1.0, 1.0},  // no room left
    };
    for (const FitCase& f : fits) {
        const TScale s = FitScaleOf(f.page, f.margins, f.content);
        EXPECT_DOUBLE_EQ(s.X, f.x) << f.content.X;
        EXPECT_DOUBLE_EQ(s.Y, f.y) << f.content.Y;
    }
    // Records per page are the whole units that fit: 599 / 30 = 19.97 gives 19 and 600 / 45.5 =
    // 13.19 gives 13. A unit of 0 gives 1 and negative room gives 0.
    struct RowsCase {
        int available;
        double unit;
        int rows;
    } rows[] = {{600, 30, 20}, {599, 30, 19}, {600, 0, 1}, {-40, 30, 0}, {600, 45.5, 13}};
    for (const RowsCase& r : rows) EXPECT_EQ(FitRecordsPerPage(r.available, r.unit), r.rows) << r.available;
    // Page count is records / perPage rounded up, but never below 1: 45 / 20 gives 3, while 0
    // records or a per-page value of 0 or less gives 1.
    struct PagesCase {
        int records, perPage, pages;
    } pages[] = {{45, 20, 3}, {40, 20, 2}, {0, 20, 1}, {1, 20, 1}, {45, 0, 1}, {45, -3, 1}};
    for (const PagesCase& p : pages) EXPECT_EQ(PlanarPageCount(p.records, p.perPage), p.pages) << p.records;
    // The offset is half the spare room, truncated, and 0 when the room is negative: 101 gives 50.
    const std::pair<int, int> centring[] = {{100, 50}, {101, 50}, {0, 0}, {-30, 0}};
    for (const auto& [room, offset] : centring) EXPECT_EQ(CenterOffset(room), offset) << room;
}

TEST(PrintMaths, ThePageMappingOfPrinterAndScreen)
{
    // Margins are read here with left 76 and top 38, as the origins below show.
    TPrintInfo info;
    info.Margins = {76, 38, 76, 38};
    info.PreviewScale = 1.5;
    // At 600 dpi the scale is 600 / 96 = 6.25, and each origin is its margin times that scale: 76
    // x 6.25 = 475, and 38 x 6.25 = 237.5, which rounds to 238.
    const TPageMapping printer = PageMappingOf(info, true, 600, 600);
    EXPECT_DOUBLE_EQ(printer.ScaleX, 6.25);
    EXPECT_DOUBLE_EQ(printer.OriginX, 475);
    EXPECT_DOUBLE_EQ(printer.OriginY, 238);  // 237.5 rounded
    const TPageMapping odd = PageMappingOf(info, true, 300, 200);
    EXPECT_DOUBLE_EQ(odd.ScaleX, 3.125);
    EXPECT_DOUBLE_EQ(odd.ScaleY, 10417 / 5000.0);  // the extent 5000 x 200 / 96 rounded
    // On the screen the scale stays 1.0 at 96 dpi, while the origins are the margins times
    // PreviewScale: 76 x 1.5 = 114 and 38 x 1.5 = 57.
    const TPageMapping screen = PageMappingOf(info, false, 96, 96);
    EXPECT_DOUBLE_EQ(screen.ScaleX, 1.0);
    EXPECT_DOUBLE_EQ(screen.OriginX, 114);
    EXPECT_DOUBLE_EQ(screen.OriginY, 57);
}

TEST(PrintMaths, TotalCaptionsAndTitleSuffixes)
{
    // Spaced-out spellings and a longer caption containing the same pair still count as totals;
    // the subtotal caption and the empty text do not.
    const std::pair<const char*, bool> captions[] = {
        {"合计", true},       {"合  计", true}, {"总\xE3\x80\x80计", true},
        {"本月合计数", true}, {"小计", false},  {"", false}};
    for (const auto& [text, total] : captions) EXPECT_EQ(IsTotalCaption(text), total) << text;
    EXPECT_EQ(TitlePageSuffix(2), "（二）");
    EXPECT_EQ(TitlePageSuffix(12), "（一十二）");
    // The shown page number is the sum of the two arguments, 4 + 5 = 9; the report test below gets
    // 6 from page index 1 and first number 5.
    EXPECT_EQ(PageNumberText(4, 5), "第9页");
}

// A page device that records: the canvas and every mapping set.
class RecordingDevice : public IPageDevice {
public:
    ui::ICanvas& Canvas() override { return canvas; }
    void SetMapping(const TPageMapping& mapping) override { mappings.push_back(mapping); }
    // Reporting a printer at 96 dpi on both axes makes PageMappingOf scale by 96 / 96 = 1, so the
    // recorded mapping origins stay in page pixels.
    bool ToPrinter() const override { return true; }
    double DpiX() const override { return 96; }
    double DpiY() const override { return 96; }
    // Only textout calls with non-empty text are kept, so blank cells drawn as empty strings never
    // appear in the list.
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& call : canvas.Calls())
            if (call.op == "textout" && !call.text.empty()) texts.push_back(call.text);
        return texts;
    }
    // Drew needs an exact match of the whole text, so "产品1" is not matched by "产品10".
    bool Drew(const std::string& text) const
    {
        const auto texts = Texts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    test::RecordingCanvas canvas;
    // One entry per SetMapping call, in call order; the host test reads entry 1 as the linked
    // list's mapping.
    std::vector<TPageMapping> mappings;
};

class PrintReports : public ::testing::Test {
protected:
    // Each test opens a fresh copy of the sample task in its own temporary directory, so the
    // reports the tests change do not leak into other tests.
    void SetUp() override { task = test::OpenSampleTask(dir.Str() + "sample", sample, 1, 1); }
    // A list of products: header, data row (name, quantity) and a total row, with records for the current
    // unit; quantities 1, 2, 3 ...; every fifth record marked as one that sums skip.
    api::TReport& MakeList(int records, const std::string& name = "P2")
    {
        list = sample::NewReport(*task, name, api::rkPlanar, 3, 2);
        sample::Text(*list, 0, 0, "产品名称");
        sample::Text(*list, 0, 1, "数量");
        sample::Data(*list, 1, 0, api::dtC, 30);
        // isAutoSum on the quantity column makes it the column that page subtotals and totals add
        // up.
        sample::Data(*list, 1, 1, api::dtN, 12, 0).isAutoSum = 1;
        sample::Text(*list, 2, 0, "合计");
        sample::Text(*list, 2, 1, "");  // the column total
        list->IndexCells();
        list->OpenDataTable();
        xbase::Table& rows = *list->MainTable->Table();
        // Record i holds quantity i + 1, and records 5, 10, 15 ... get OPTION "1". The subtotal
        // tests below leave these out of every sum.
        for (int i = 0; i < records; ++i) {
            const int rec =
                api::AppendKeyRecord(&rows, task->CurrentBbq, task->CurrentUserid, task->CurrentBtype, "", "");
            api::DbfGoRecord(rows, rec);
            api::RecSetField(rows, list->DataCells[0]->GetDbFieldName(), "产品" + std::to_string(i + 1));
            api::RecSetField(rows, list->DataCells[1]->GetDbFieldName(), std::to_string(i + 1));
            if (i % 5 == 4) api::RecSetField(rows, "OPTION", "1");
        }
        // Flush must report 0, or the records would not be in the table that LayoutReport and
        // PrintPageAt read.
        EXPECT_EQ(rows.Flush(), 0);
        // Fitting, filling and centring are turned off so the layout runs at the report's own
        // scale and the expected records per page follow the plain pixel arithmetic.
        list->PrintOption.AutoFit = 0;
        list->PrintOption.FillScreen = 0;
        list->PrintOption.HCenter = list->PrintOption.VCenter = 0;
        api::TReport& made = *list;
        // After the move the list member is null and the task owns the report; the returned
        // reference stays valid as long as the task keeps it.
        task->AddReport(api::AdoptOwned<api::TReport>(std::move(list)));  // linked cells find it by name
        return made;
    }
    api::TReport& Report(const std::string& name) { return *task->FindReport(name); }

    App app;
    test::TempDir dir;
    sample::TSampleTask sample;
    std::unique_ptr<api::TTask> task;
    std::unique_ptr<api::TcalcRpf> list;  // the list being made, until the task takes it
};

TEST_F(PrintReports, FitNeverEnlargesAndFillStretchesEachWay)
{
    // The content is 2 x 100 by 3 x 24, that is 200 x 72 pixels.
    api::TReport& b1 = Report("B1");  // 3 rows of 24 by 2 columns of 100 pixels
    b1.Origin = {0, 0};
    b1.PrintOption.HCenter = b1.PrintOption.VCenter = 0;
    TPrintInfo fit;
    // With the report's stored options the content fits A4 at scale 1. Fitting does not enlarge to
    // the 642 x 971 room, unlike FitScaleOf on its own.
    LayoutReport(b1, fit, kA4);
    EXPECT_FLOAT_EQ(fit.ScaleX, 1.0F);
    EXPECT_FLOAT_EQ(fit.ScaleY, 1.0F);
    EXPECT_EQ(fit.PageCount, 1);

    b1.PrintOption.AutoFit = 0;  // fill: (794 - 2 x 76) / 200 and (1123 - 2 x 76) / 72
    TPrintInfo fill;
    LayoutReport(b1, fill, kA4);
    // Fill stretches each axis on its own: 642 / 200 = 3.21 across and 971 / 72 = 13.49 down.
    EXPECT_FLOAT_EQ(fill.ScaleX, 642.0F / 200);
    EXPECT_FLOAT_EQ(fill.ScaleY, 971.0F / 72);

    b1.PrintOption.FillScreen = 0;  // as set: 150 %
    b1.PrintOption.PrintRate = 150;
    b1.PrintOption.HCenter = 1;
    TPrintInfo scaled;
    LayoutReport(b1, scaled, kA4);
    EXPECT_FLOAT_EQ(scaled.ScaleX, 1.5F);
    // At 150 % the content is 300 wide, and HCenter adds half the spare room to each side margin:
    // 76 + (642 - 300) / 2 = 247. VCenter is off, so the top margin stays 76.
    EXPECT_EQ(scaled.Margins.Left, 76 + (642 - 300) / 2);
    EXPECT_EQ(scaled.Margins.Right, 76 + (642 - 300) / 2);
    EXPECT_EQ(scaled.Margins.Top, 76);
    EXPECT_FLOAT_EQ(b1.ZoomX, 1.0F);  // the report's own zoom is back

    b1.PrintOption.PrintRate = 0;  // a stored scale of 0 prints at 100 %
    TPrintInfo zero;
    LayoutReport(b1, zero, kA4);
    EXPECT_FLOAT_EQ(zero.ScaleX, 1.0F);
}

TEST_F(PrintReports, ASplitReportRepeatsItsFixedRowsOnFourPages)
{
    // 32 rows and 12 columns with the split of the first BuildPageRanges case, so four pages
    // result.
    auto big = sample::NewReport(*task, "S1", api::rkBasic, 32, 12);
    for (int r = 0; r < 32; ++r) sample::Text(*big, r, 0, "行" + std::to_string(r + 1));
    big->IndexCells();
    big->PrintOption.MultiPage = 1;
    big->PrintOption.FixRowCount = 2;
    big->PrintOption.FixColCount = 2;
    big->PrintOption.FloatRowCount = 25;
    big->PrintOption.FloatColCount = 5;
    TPrintInfo info;
    LayoutReport(*big, info, kA4);
    ASSERT_EQ(info.PageCount, 4);
    EXPECT_EQ(info.PageRanges[1].col, 7);  // across first
    EXPECT_EQ(info.PageRanges[2].row, 27);

    RecordingDevice device;
    // Page 2 is the band that starts at row index 27. It draws the two fixed rows and row index
    // 27, shown as "行28", but not row index 26, shown as "行27".
    PrintPageAt(*big, info, device, 2);
    EXPECT_TRUE(device.Drew("行1"));  // the fixed rows
    EXPECT_TRUE(device.Drew("行2"));
    EXPECT_TRUE(device.Drew("行28"));
    EXPECT_FALSE(device.Drew("行27"));  // the first band's rows are not on this page
    // Printing a page changes RowHeights while it draws, and they must come back as 32 rows of 24.
    EXPECT_EQ(big->RowHeights, std::vector<std::int32_t>(32, 24));  // put back

    // With 0 rows and 0 columns per page, the rest after the fixed part forms a single band, so
    // the whole report is one page.
    big->PrintOption.FloatRowCount = 0;  // as a damaged file may store it
    big->PrintOption.FloatColCount = 0;
    TPrintInfo whole;
    LayoutReport(*big, whole, kA4);
    EXPECT_EQ(whole.PageCount, 1);
}

TEST_F(PrintReports, RecordsPerPageAndPageCountsOfAList)
{
    api::TReport& p2 = MakeList(45);
    p2.PrintOption.RowsPerPage = 20;
    TPrintInfo info;
    LayoutReport(p2, info, kA4);
    EXPECT_EQ(info.PlanarRowsPerPage, 20);
    // 45 records at 20 per page give 20 + 20 + 5, that is 3 pages.
    EXPECT_EQ(info.PageCount, 3);

    p2.PrintOption.RowsPerPage = 0;  // as many as fit below the header and above the total row
    TPrintInfo fitted;
    LayoutReport(p2, fitted, kA4);
    // (1123 - 152 - 48) / 30 = 923 / 30 = 30 records, so 45 records need 2 pages.
    EXPECT_EQ(fitted.PlanarRowsPerPage, (1123 - 2 * 76 - 48) / 30);
    EXPECT_EQ(fitted.PageCount, 2);

    api::TReport& empty = MakeList(0, "P3");
    empty.PrintOption.RowsPerPage = 20;
    TPrintInfo none;
    LayoutReport(empty, none, kA4);
    // Even an empty list lays out as one page.
    EXPECT_EQ(none.PageCount, 1);
}

TEST_F(PrintReports, PageSubtotalsAndTotalsOfAList)
{
    api::TReport& p2 = MakeList(45);
    p2.PrintOption.RowsPerPage = 20;
    // With subtotals on the other pages, every page but the last carries a page subtotal and the
    // last page carries the total.
    p2.PrintOption.SumOnPerPage = tmSubtotalsOnOthers;
    TPrintInfo info;
    LayoutReport(p2, info, kA4);
    ASSERT_EQ(info.PageCount, 3);

    RecordingDevice first;
    PrintPageAt(p2, info, first, 0);
    EXPECT_TRUE(first.Drew("产品1"));
    EXPECT_TRUE(first.Drew("产品20"));
    EXPECT_FALSE(first.Drew("产品21"));
    // The page subtotal caption is drawn below the page's own records only.
    EXPECT_TRUE(first.Drew("本页小计"));
    // 1 + ... + 20 without the marked 5, 10, 15 and 20.
    EXPECT_TRUE(first.Drew(std::to_string(210 - 50))) << testing::PrintToString(first.Texts());

    RecordingDevice last;
    PrintPageAt(p2, info, last, 2);
    EXPECT_TRUE(last.Drew("产品41"));
    EXPECT_TRUE(last.Drew("合计"));
    // Every record but the marked ones: 1035 - (5 + 10 + ... + 45).
    EXPECT_TRUE(last.Drew(std::to_string(1035 - 225))) << testing::PrintToString(last.Texts());

    // In the totals-on-last-page mode a middle page has neither the subtotal nor the total
    // caption.
    p2.PrintOption.SumOnPerPage = tmTotalsOnLastPage;
    TPrintInfo plain;
    LayoutReport(p2, plain, kA4);
    RecordingDevice middle;
    PrintPageAt(p2, plain, middle, 1);
    EXPECT_FALSE(middle.Drew("合计"));
    EXPECT_FALSE(middle.Drew("本页小计"));
}

TEST_F(PrintReports, PageNumbersAndTheTitlesPageSuffix)
{
    api::TReport& p2 = MakeList(45);
    p2.PrintOption.RowsPerPage = 20;
    p2.AddTitleCell("产品明细", 2, nullptr, true, {96, 32});
    TPrintInfo info;
    LayoutReport(p2, info, kA4);
    // Both values are set after LayoutReport, so PrintPageAt reads them from info when it draws.
    info.PrintPageNumber = true;
    info.FirstPageNumber = 5;

    task->DynamicPageNumber = false;
    RecordingDevice off;
    PrintPageAt(p2, info, off, 1);
    // PrintPageNumber alone is not enough: no number is drawn while the task's DynamicPageNumber
    // is false.
    EXPECT_FALSE(off.Drew("第6页"));

    task->DynamicPageNumber = true;
    RecordingDevice second;
    PrintPageAt(p2, info, second, 1);
    // Page index 1 with first number 5 prints as page 6.
    EXPECT_TRUE(second.Drew("第6页"));
    p2.PrintOption.AlwaysHead = 1;
    TPrintInfo heads;
    LayoutReport(p2, heads, kA4);
    RecordingDevice titled;
    PrintPageAt(p2, heads, titled, 1);
    // With AlwaysHead the title is repeated on page index 1 with the suffix of the second page,
    // the same one TitlePageSuffix(2) gives.
    EXPECT_TRUE(titled.Drew("产品明细（二）")) << testing::PrintToString(titled.Texts());
}

TEST_F(PrintReports, AHostPrintsOncePerPageOfItsLinkedList)
{
    MakeList(45);
    auto host = sample::NewReport(*task, "H1", api::rkBasic, 2, 2);
    sample::Text(*host, 0, 0, "产品清单");
    api::TMainCell& cell = sample::Text(*host, 1, 0, "");
    // The merge covers row 1 across both columns, and row 1 is made 400 high so the linked list
    // has room inside the cell.
    host->MergeArea({0, 1, 1, 2});
    host->RowHeights[1] = 400;
    host->IndexCells();
    cell.Link = std::make_unique<api::TlinkInfor>(&cell);
    cell.Link->SetLinkText("P2");
    // 20 list records per host page: 45 records make 3 host pages, and page index 1 shows records
    // 21..40.
    cell.Link->PrintRowcount = 20;
    ASSERT_TRUE(cell.Link->IsValid());
    TPrintInfo info;
    LayoutReport(*host, info, kA4);
    EXPECT_EQ(info.PageCount, 3);

    RecordingDevice device;
    PrintPageAt(*host, info, device, 1);
    EXPECT_TRUE(device.Drew("产品清单"));
    EXPECT_TRUE(device.Drew("产品21"));
    EXPECT_TRUE(device.Drew("产品40"));
    EXPECT_FALSE(device.Drew("产品41"));
    // The total caption is drawn on this middle page too, unlike the plain list in the
    // totals-on-last-page mode.
    EXPECT_TRUE(device.Drew("合计"));  // each page of a linked list carries its totals
    // The list is mapped into the host cell: its own mapping starts at the cell's top-left.
    ASSERT_GE(device.mappings.size(), 2u);
    // ASSERT_GE keeps the index safe. The list's origin is the top margin plus row 0's height of
    // 24, the top edge of the host cell in row 1.
    EXPECT_DOUBLE_EQ(device.mappings[1].OriginY, info.Margins.Top + 24);
}

TEST_F(PrintReports, TheEmptyFormPrintsFixedTextsOnly)
{
    api::TReport& b1 = Report("B1");
    TPrintInfo info;
    // BlankForm must be set before LayoutReport, in the info that PrintPageAt then reads.
    info.BlankForm = true;
    LayoutReport(b1, info, kA4);
    RecordingDevice device;
    PrintPageAt(b1, info, device, 0);
    EXPECT_TRUE(device.Drew("营业收入"));
    // No drawn text may contain a digit, so no data value reaches the blank form.
    for (const std::string& text : device.Texts())
        EXPECT_EQ(text.find_first_of("0123456789"), std::string::npos) << text;
}

}  // namespace
}  // namespace qs::workbook
