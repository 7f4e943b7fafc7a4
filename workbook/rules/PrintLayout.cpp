/*
 * Turns a report's stored print options into a TPrintInfo that a print run or a linked report
 * follows. LoadPrintOption copies margins, rates and modes. PreparePages then sets the fit or fill
 * scales, records per page, centring, the page count and the split's ranges, and ComputePageScale
 * redoes the fit for one page of a split. Every size comes from GetPrintSize at the report's
 * current zoom, so the callers set that zoom with TZoomGuard: 1 to measure, the print scale to
 * fill or centre. The old zoom comes back afterwards. TTableRecords walks the current key's rows
 * of the report table and gives the table back its index tag and position when it is destroyed.
 */
#include "workbook/rules/PrintLayout.h"

#include "lib/NumFormat.h"
#include "platform/base/App.h"
#include "platform/encoding/Gbk.h"
#include "platform/xbase/Index.h"
#include "platform/xbase/Table.h"
#include "share/api/report/Cell.h"
#include "share/api/report/Report.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/Task.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace qs::workbook {

namespace {

// Sets the report's zoom for a scope and puts back the one it had, also when the work raises.
class TZoomGuard {
public:
    TZoomGuard(api::TReport& report, float x, float y)
        : m_report(report), m_x(report.ZoomX), m_y(report.ZoomY)
    {
        report.ZoomX = x;
        report.ZoomY = y;
    }
    ~TZoomGuard()
    {
        m_report.ZoomX = m_x;
        m_report.ZoomY = m_y;
    }
    // Copying is deleted so that exactly one destructor puts back the saved zoom.
    TZoomGuard(const TZoomGuard&) = delete;
    TZoomGuard& operator=(const TZoomGuard&) = delete;

private:
    api::TReport& m_report;
    float m_x, m_y;
};

int PageWidth(const TPrintInfo& info) { return info.Page.Right - info.Page.Left; }
int PageHeight(const TPrintInfo& info) { return info.Page.Bottom - info.Page.Top; }

// Bands of count counted sizes from first on; sizes of 0 do not count.
std::vector<std::pair<int, int>> Bands(const std::vector<int>& sizes, int first, int count)
{
    std::vector<std::pair<int, int>> bands;  // (first, number)
    const int total = static_cast<int>(sizes.size());
    // A bandFirst of -1 means no band is open.
    int bandFirst = -1, bandLast = -1, counted = 0;
    for (int i = std::max(first, 0); i < total; ++i) {
        // A zero size neither opens a band nor counts, but a band that spans it still includes it,
        // since the width is bandLast - bandFirst + 1. Example: sizes {10,0,10,10}, first 0, count
        // 2 gives (0,3) then (3,1).
        if (sizes[static_cast<std::size_t>(i)] <= 0) continue;
        if (bandFirst < 0) bandFirst = i;
        bandLast = i;
        // A count of 0 or less never closes a band, so every remaining counted size ends up in one
        // band.
        if (count > 0 && ++counted == count) {
            bands.emplace_back(bandFirst, bandLast - bandFirst + 1);
            bandFirst = -1;
            counted = 0;
        }
    }
    // Closes the trailing partial band. Zero sizes after its last counted entry stay outside it.
    if (bandFirst >= 0) bands.emplace_back(bandFirst, bandLast - bandFirst + 1);
    // With nothing counted, one empty band starts at first clamped into [0,total]. Example: first
    // 5 with 3 sizes gives (3,0).
    if (bands.empty()) bands.emplace_back(std::clamp(first, 0, total), 0);
    return bands;
}

// The key of the table's current record, built by MakeRecordKey from RecGetBbq, RecGetUserid and
// RecGetBtype. TTableRecords compares it with the report's current key.
std::string RecordKeyOf(const xbase::Table& table)
{
    return api::MakeRecordKey(api::RecGetBbq(table), api::RecGetUserid(table), api::RecGetBtype(table));
}

// Holder for the empty-form switch. App::GetOrCreate keeps one per application, starting off.
struct TEmptyFormSwitch {
    bool on = false;
};

// The current unit's rows of a report table, by record number in the table's order.
class TTableRecords : public IPrintRecords {
public:
    // The record numbers are collected once, here, by a full scan of the table. Later changes to
    // the table are not seen by this object.
    TTableRecords(api::TRpDataset& table, const std::string& key, const std::string& tag) : m_table(table)
    {
        // The scan below moves the cursor and may switch the tag, so both are saved for the
        // destructor to put back.
        m_savedRecNo = table.RecNo();
        if (table.Index()) m_savedTag = table.Index()->Selected();
        // The tag is switched only when the index has it; otherwise the rows come in the table's
        // current order.
        if (!tag.empty() && table.Index() && table.Index()->FindTag(tag)) table.SetTag(tag);
        // The key's totals record (ISHJ "1") is no row: the footer shows the totals.
        const bool hasTotals = table.Table()->FieldByName("ISHJ") != nullptr;
        for (table.GoTop(); !table.Eof(); table.Next())
            if (RecordKeyOf(*table.Table()) == key && !(hasTotals && api::RecIsHj(*table.Table())))
                m_recNos.push_back(table.RecNo());
    }
    ~TTableRecords() override
    {
        try {
            // Errors are swallowed because a destructor must not throw. The table may then stay on
            // the scan's tag or record.
            if (m_table.Index()) m_table.Index()->Select(m_savedTag);
            if (m_savedRecNo > 0) m_table.GotoRecNo(m_savedRecNo);
        } catch (...) {  // the table stays where it is
        }
    }
    int Count() override { return static_cast<int>(m_recNos.size()); }
    void First() override { m_pos = 0; }
    // The position is clamped to [0, Count]. Example: from 3 of 5, Skip(4) stops at 5 and returns
    // 2; from 2, Skip(-10) returns -2.
    int Skip(int n) override
    {
        const int before = m_pos;
        m_pos = std::clamp(m_pos + n, 0, Count());
        return m_pos - before;
    }
    bool Eof() override { return m_pos >= Count(); }
    int RecNo() override { return Eof() ? -9 : m_recNos[static_cast<std::size_t>(m_pos)]; }
    // An unknown recNo leaves the position at Count, so Eof becomes true.
    bool Go(int recNo) override
    {
        const auto it = std::find(m_recNos.begin(), m_recNos.end(), recNo);
        m_pos = static_cast<int>(it - m_recNos.begin());
        return it != m_recNos.end();
    }
    // Moves the underlying table's cursor to the record. Returns empty at Eof or when GotoRecNo
    // fails.
    std::string Field(const std::string& name) override
    {
        if (Eof() || !m_table.GotoRecNo(RecNo())) return {};
        return m_table.GetFieldText(name);
    }

private:
    api::TRpDataset& m_table;
    std::vector<int> m_recNos;
    int m_pos = 0;
    int m_savedRecNo = 0;
    xbase::IndexTag* m_savedTag = nullptr;
};

}  // namespace

// Example: 10 mm is 37.795 pixels, which rounds to 38.
int MmToPixels(int mm) { return static_cast<int>(std::lround(mm * 96.0 / 25.4)); }

lib::TRect MarginsToPixels(const lib::TRect& mm)
{
    return {MmToPixels(mm.Left), MmToPixels(mm.Top), MmToPixels(mm.Right), MmToPixels(mm.Bottom)};
}

// Example: a page 794 wide with margins of 38 and 38 leaves 718. Content 1000 wide gives X 0.718,
// and content 500 wide gives 1.436, so the scale can exceed 1.
TScale FitScaleOf(const lib::TIntPair& page, const lib::TRect& margins, const lib::TIntPair& content)
{
    const int roomX = page.X - margins.Left - margins.Right;
    const int roomY = page.Y - margins.Top - margins.Bottom;
    TScale scale;
    if (content.X > 0 && roomX > 0) scale.X = static_cast<double>(roomX) / content.X;
    if (content.Y > 0 && roomY > 0) scale.Y = static_cast<double>(roomY) / content.Y;
    return scale;
}

// Example: 500 pixels at 30 a record gives 16. A negative available gives 0.
int FitRecordsPerPage(int available, double unitHeight)
{
    if (unitHeight <= 0) return 1;
    return std::max(0, static_cast<int>(std::floor(available / unitHeight)));
}

// Example: 35 records at 16 a page gives 3 pages, and 0 records still gives 1.
int PlanarPageCount(int records, int perPage)
{
    if (perPage <= 0) return 1;
    return std::max(1, (std::max(records, 0) + perPage - 1) / perPage);
}

// Example: a room of 7 gives 3.
int CenterOffset(int room) { return room > 0 ? room / 2 : 0; }

// Row bands form the outer loop, so the ranges run across a row band before going down. TCellRange
// is filled as {column, row, row count, column count}, the same order GetPrintSize uses. There is
// at least one range.
std::vector<api::TCellRange> BuildPageRanges(const std::vector<int>& rowHeights,
                                             const std::vector<int>& colWidths, int fixedRows, int fixedCols,
                                             int rowsPerPage, int colsPerPage)
{
    const auto rowBands = Bands(rowHeights, fixedRows, rowsPerPage);
    const auto colBands = Bands(colWidths, fixedCols, colsPerPage);
    std::vector<api::TCellRange> ranges;
    ranges.reserve(rowBands.size() * colBands.size());
    for (const auto& [row, rows] : rowBands)
        for (const auto& [col, cols] : colBands) ranges.push_back({col, row, rows, cols});
    return ranges;
}

// On the printer the scale is dpi/96 rounded to 1/5000, so 600 dpi gives 6.25. The origin is
// (margin + page left) times dpi/96, rounded half away from zero, so 38 at 600 dpi gives 238. On
// screen the scale stays 1.
TPageMapping PageMappingOf(const TPrintInfo& info, bool toPrinter, double dpiX, double dpiY)
{
    TPageMapping m;
    const double left = info.Margins.Left + info.Page.Left;
    const double top = info.Margins.Top + info.Page.Top;
    if (toPrinter) {
        m.ScaleX = std::lround(5000 * dpiX / 96.0) / 5000.0;
        m.ScaleY = std::lround(5000 * dpiY / 96.0) / 5000.0;
        m.OriginX = static_cast<double>(std::lround(left * dpiX / 96.0));
        m.OriginY = static_cast<double>(std::lround(top * dpiY / 96.0));
    } else {
        m.OriginX = static_cast<double>(std::lround(left * info.PreviewScale));
        m.OriginY = static_cast<double>(std::lround(top * info.PreviewScale));
    }
    return m;
}

// Fill needs AutoFit to be 0, so a stored option never yields both. BuildLinkedPrintInfo sets both
// itself.
bool IsFitToPaper(const lib::TPrintOption& option) { return option.AutoFit != 0; }
bool IsFillPage(const lib::TPrintOption& option) { return option.AutoFit == 0 && option.FillScreen != 0; }

// CurrentTable is preferred over MainTable. The data table is opened once if neither is active,
// and nullptr comes back when it is still inactive. The result holds a reference to the table and
// restores it when destroyed, so it must not outlive the table.
std::unique_ptr<IPrintRecords> OpenReportRecords(api::TReport& report, bool byKeyCells)
{
    api::TRpDataset* table = report.CurrentTable ? report.CurrentTable : report.MainTable.get();
    if (!table || !table->Active()) {
        report.OpenDataTable();
        table = report.CurrentTable ? report.CurrentTable : report.MainTable.get();
    }
    if (!table || !table->Active()) return nullptr;
    return std::make_unique<TTableRecords>(*table, report.GetCurrentKey(),
                                           byKeyCells ? api::kAuxIndexTag : api::kMainIndexTag);
}

int PlanarRowHeight(const api::TReport& report)
{
    return report.Planar_DataRowHeight > 0 ? report.Planar_DataRowHeight : 30;
}

// With a split, fixed rows and columns are clamped to the grid. A pageIndex outside PageRanges
// falls back to the first band after the fixed part. Every page adds the fixed block once to its
// own part.
lib::TIntPair GetPrintSize(api::TReport& report, const TPrintInfo& info, int pageIndex)
{
    lib::TIntPair size = report.GetGridSize();
    if (info.SplitPages) {
        const int fixedCols = std::min<int>(info.FixedCols, report.ColCount);
        const int fixedRows = std::min<int>(info.FixedRows, report.RowCount);
        api::TCellRange range;
        if (pageIndex >= 0 && pageIndex < static_cast<int>(info.PageRanges.size()))
            range = info.PageRanges[static_cast<std::size_t>(pageIndex)];
        else
            range = {fixedCols, fixedRows,
                     std::max(0, std::min<int>(info.RowsPerPage, report.RowCount - fixedRows)),
                     std::max(0, std::min<int>(info.ColsPerPage, report.ColCount - fixedCols))};
        const lib::TIntPair fixedBlock = report.GetRangeSizePx({0, 0, fixedRows, fixedCols});
        const lib::TIntPair part = report.GetRangeSizePx(range);
        size = {fixedBlock.X + part.X, fixedBlock.Y + part.Y};
    }
    // Free cells widen the size by the grid origin and stretch its height down to the lowest
    // visible head cell.
    if (info.PrintFreeCells) {
        const lib::TIntPair origin = report.GetScaledGridOrigin();
        size.X += origin.X;
        size.Y += origin.Y;
        for (const auto& entry : report.HeadCells) {
            api::THeadMainCell* head = entry.second->HeadMainCell();
            if (head->IsVisible()) size.Y = std::max(size.Y, head->GetRect().Bottom);
        }
    }
    // The data row is taken out because records are added separately, as in GetPrintSizeWithRows.
    // The row after it goes too when footer rows do not print. A negative FirstDataRow subtracts
    // nothing.
    if (report.IsPlanar()) {
        const int dataRow = report.FirstDataRow();
        if (dataRow >= 0) {
            size.Y -= report.GetRowHeightPx(dataRow);
            if (!info.PrintFooterRows && dataRow + 1 < report.RowCount)
                size.Y -= report.GetRowHeightPx(dataRow + 1);
        }
    }
    return size;
}

lib::TIntPair GetPrintSizeWithRows(api::TReport& report, const TPrintInfo& info)
{
    lib::TIntPair size = GetPrintSize(report, info, 0);
    // Example: rows 30 high at ScaleY 0.8, 20 to a page, add 480.
    if (report.IsPlanar())
        size.Y += static_cast<int>(std::floor(PlanarRowHeight(report) * info.ScaleY * info.PlanarRowsPerPage));
    return size;
}

// Rates are percentages: 80 becomes 0.8, and 0 or less becomes 1. TotalsMode is clamped only from
// above. The split fields are left for PreparePages.
void LoadPrintOption(const api::TReport& report, TPrintInfo& info, const lib::TIntPair& pageSize)
{
    const lib::TPrintOption& option = report.PrintOption;
    info.Margins = MarginsToPixels(option.Margin);
    info.PreviewScale = option.PreViewRate > 0 ? option.PreViewRate / 100.0 : 1.0;
    info.ScaleX = info.ScaleY = option.PrintRate > 0 ? option.PrintRate / 100.0F : 1.0F;
    info.PlanarRowsPerPage = std::max(0, option.RowsPerPage);
    info.HCenter = option.HCenter != 0;
    info.VCenter = option.VCenter != 0;
    info.HeaderFooterEachPage = option.AlwaysHead != 0;
    info.TotalsMode = std::min<int>(option.SumOnPerPage, tmTotalsOnEveryPage);
    info.FitToPaper = IsFitToPaper(option);
    info.FillPage = IsFillPage(option);
    info.Page = {0, 0, pageSize.X, pageSize.Y};
}

namespace {

// Adds the unscaled record rows, because its callers measure at zoom 1.
TScale ComputeFitScale(api::TReport& report, const TPrintInfo& info, int pageIndex)
{
    lib::TIntPair size = GetPrintSize(report, info, pageIndex);
    if (report.IsPlanar()) size.Y += PlanarRowHeight(report) * info.PlanarRowsPerPage;
    return FitScaleOf({PageWidth(info), PageHeight(info)}, info.Margins, size);
}

int FitPlanarRowsPerPage(api::TReport& report, const TPrintInfo& info)
{
    TZoomGuard zoom(report, info.ScaleX, info.ScaleY);
    const int available =
        PageHeight(info) - GetPrintSize(report, info, 0).Y - info.Margins.Top - info.Margins.Bottom;
    return FitRecordsPerPage(available, PlanarRowHeight(report) * static_cast<double>(info.ScaleY));
}

// The offset goes onto both opposite margins. Example: width 794, margins 38 and 38, content 600
// leave 118, so d is 59 and both margins become 97.
void CenterOnPage(api::TReport& report, TPrintInfo& info)
{
    TZoomGuard zoom(report, info.ScaleX, info.ScaleY);
    const lib::TIntPair size = GetPrintSizeWithRows(report, info);
    if (info.HCenter) {
        const int d = CenterOffset(PageWidth(info) - info.Margins.Left - info.Margins.Right - size.X);
        info.Margins.Left += d;
        info.Margins.Right += d;
    }
    if (info.VCenter) {
        const int d = CenterOffset(PageHeight(info) - info.Margins.Top - info.Margins.Bottom - size.Y);
        info.Margins.Top += d;
        info.Margins.Bottom += d;
    }
}

}  // namespace

// Steps run in order: split settings (only for a print run with free cells), scales, records per
// page, page count, centring, then ranges. All measuring happens at zoom 1 while the unit guard
// lives.
void PreparePages(api::TReport& report, TPrintInfo& info, int recordCount)
{
    const lib::TPrintOption& option = report.PrintOption;
    const bool planar = report.IsPlanar();
    if (info.Mode == 0 && info.PrintFreeCells) {  // a linked layout brings its own
        info.RowsPerPage = option.FloatRowCount;
        info.ColsPerPage = option.FloatColCount;
        info.FixedRows = std::max(0, option.FixRowCount);
        info.FixedCols = std::max(0, option.FixColCount);
        info.SplitPages = option.MultiPage != 0 && !planar;
    }
    TZoomGuard unit(report, 1.0F, 1.0F);
    // A stored PlanarRowsPerPage of 0 means as many records as fit.
    const bool storedAsFit = info.PlanarRowsPerPage == 0;
    if (info.FitToPaper || info.FillPage) {
        TScale scale = ComputeFitScale(report, info, 0);
        // The rows are unknown on this path, so a first pass picks rows at the provisional scale.
        // The scale is then recomputed with those rows included.
        if (planar && info.PlanarRowsPerPage == 0) {
            info.ScaleX = static_cast<float>(scale.X);
            info.ScaleY = static_cast<float>(std::min(scale.X, scale.Y));
            info.PlanarRowsPerPage = FitPlanarRowsPerPage(report, info);
            scale = ComputeFitScale(report, info, 0);
        }
        info.ScaleX = static_cast<float>(scale.X);
        info.ScaleY = static_cast<float>(scale.Y);
        // Fit never enlarges and keeps the proportions: one scale, the least of 1, X and Y.
        if (!info.FillPage) info.ScaleX = info.ScaleY = static_cast<float>(std::min({1.0, scale.X, scale.Y}));
        // Recounted at the final uniform scale, so that room freed by shrinking takes more rows.
        if (planar && storedAsFit && !info.FillPage)
            info.PlanarRowsPerPage = FitPlanarRowsPerPage(report, info);
    } else if (planar && info.PlanarRowsPerPage == 0) {
        info.PlanarRowsPerPage = FitPlanarRowsPerPage(report, info);
    }
    // A report that is not variable-length prints as one page unless it is split.
    info.PageCount = planar ? PlanarPageCount(recordCount, info.PlanarRowsPerPage) : 1;
    if (info.VCenter || info.HCenter) {
        CenterOnPage(report, info);
        // A centred blank form prints as one page.
        if (info.BlankForm) info.PageCount = 1;
    }
    info.PageRanges.clear();
    if (info.SplitPages) {
        std::vector<int> heights, widths;
        for (int r = 0; r < report.RowCount; ++r) heights.push_back(report.GetRowHeightPx(r));
        for (int c = 0; c < report.ColCount; ++c) widths.push_back(report.GetColWidthPx(c));
        info.PageRanges = BuildPageRanges(heights, widths, info.FixedRows, info.FixedCols, info.RowsPerPage,
                                          info.ColsPerPage);
        // A split replaces the page count with its number of ranges.
        info.PageCount = static_cast<int>(info.PageRanges.size());
    }
}

void ComputePageScale(api::TReport& report, TPrintInfo& info, int pageIndex)
{
    // Nothing changes unless fit or fill is on. Call it after PreparePages so that PageRanges
    // holds the page's range.
    if (!(info.FitToPaper || info.FillPage)) return;
    TZoomGuard unit(report, 1.0F, 1.0F);
    const TScale scale = ComputeFitScale(report, info, pageIndex);
    info.ScaleX = static_cast<float>(scale.X);
    info.ScaleY = static_cast<float>(scale.Y);
    if (!info.FillPage) info.ScaleX = info.ScaleY = static_cast<float>(std::min({1.0, scale.X, scale.Y}));
}

// The report is drawn into rect with no margins. Fit and fill are both on, so IsFillPage's rule
// does not apply and each way scales on its own. PrintFreeCells is off, so PreparePages leaves the
// split settings at their defaults. A link row count of 0 means as many rows as fit.
TPrintInfo BuildLinkedPrintInfo(api::TReport& linked, const api::TlinkInfor& link, const lib::TRect& rect,
                                int mode, bool blankForm, int recordCount)
{
    TPrintInfo info;
    info.Mode = mode;
    info.PrintFreeCells = false;
    info.PrintEmptyRows = mode == 0;
    info.Page = rect;
    info.DropOuterBorders = true;
    info.KeepBottomBorder = mode != 0;
    info.BlankForm = mode == 0 && blankForm;
    info.FitToPaper = info.FillPage = true;
    info.Margins = {};
    info.PreviewScale = 1.0;
    info.ScaleX = info.ScaleY = 1.0F;
    info.PlanarRowsPerPage = std::max(0, link.PrintRowcount);
    info.HeaderFooterEachPage = linked.PrintOption.AlwaysHead != 0;
    info.PrintFooterRows = link.NeedHj != 0 && linked.HasRowsAfterDataRow();
    info.TotalsMode = tmTotalsOnEveryPage;
    PreparePages(linked, info, recordCount);
    return info;
}

// Strips only ASCII spaces and U+3000, whose UTF-8 bytes are E3 80 80. Tabs and other blanks stay,
// and the text is matched as UTF-8.
bool IsTotalCaption(const std::string& text)
{
    std::string plain;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == ' ') {
            ++i;
        } else if (text.compare(i, 3, "\xE3\x80\x80") == 0) {  // full-width blank
            i += 3;
        } else {
            plain += text[i++];
        }
    }
    return plain.find("合计") != std::string::npos || plain.find("总计") != std::string::npos;
}

// The last UTF-8 character is cut by stepping back over continuation bytes (10xxxxxx), then over
// one lead byte. An empty result gives just the two brackets.
std::string TitlePageSuffix(int pageNumber)
{
    std::string words = lib::AmountToChinese(false, pageNumber);
    // The amount's last character is its currency character.
    std::size_t cut = words.size();
    while (cut > 0 && (static_cast<unsigned char>(words[cut - 1]) & 0xC0) == 0x80) --cut;
    if (cut > 0) --cut;
    words.resize(cut);
    return "（" + words + "）";
}

// Without an App instance this reports off and creates nothing.
bool PrintEmptyFormSwitch() { return App::Exists() && App::Instance().GetOrCreate<TEmptyFormSwitch>().on; }
void SetPrintEmptyFormSwitch(bool on) { App::Instance().GetOrCreate<TEmptyFormSwitch>().on = on; }

}  // namespace qs::workbook
