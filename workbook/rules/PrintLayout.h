// The layout of a print run: how a report's stored print settings become pages. All sizes are pixels
// of a 96-dots-per-inch page; millimetres become pixels by a fixed rule (never by the size of a monitor),
// so that a page looks the same on every machine. The pure arithmetic (page counts, split ranges, fit
// scales, centring, the device mapping) stands apart from the report so that it can be checked alone.
#pragma once

#include "lib/Records.h"
#include "share/api/report/CellRange.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qs::api {
class TReport;
class TlinkInfor;
}  // namespace qs::api

namespace qs::workbook {

// How the page totals of a variable-length report are printed.
enum TTotalsMode : std::uint8_t {
    tmTotalsOnLastPage = 0,   // 末页带总计，其他页纯数据
    tmSubtotalsOnOthers = 1,  // 末页带总计，其他页带小计
    tmTotalsOnEveryPage = 2,  // 每页带合计
};

// The layout of one print run (or of a linked report drawn inside a cell).
struct TPrintInfo {
    int Mode = 0;  // 0 printing or previewing, 1 a linked report inside a cell on screen
    lib::TRect Page;
    bool PrintEmptyRows = true;
    lib::TRect Margins;  // pixels, grown by the centring offsets
    int PlanarRowsPerPage = 0;
    int PageCount = 1;
    double PreviewScale = 1.0;
    bool HeaderFooterEachPage = false;
    float ScaleX = 1.0F;
    float ScaleY = 1.0F;
    int TotalsMode = tmTotalsOnLastPage;
    bool VCenter = false;
    bool HCenter = false;
    bool FitToPaper = false;
    bool FillPage = false;
    bool PrintFreeCells = true;
    bool DropOuterBorders = false;
    bool KeepBottomBorder = false;
    bool PrintFooterRows = true;
    bool PrintPageNumber = false;
    bool BlankForm = false;
    int RowsPerPage = 0;
    int ColsPerPage = 0;
    int FixedRows = 0;
    int FixedCols = 0;
    bool SplitPages = false;
    int FirstPageNumber = 1;
    std::vector<api::TCellRange> PageRanges;  // one per page of a split
};

// ---- the arithmetic ----

// Millimetres to page pixels: 96 / 25.4 pixels a millimetre, rounded.
int MmToPixels(int mm);
lib::TRect MarginsToPixels(const lib::TRect& mm);

struct TScale {
    double X = 1.0;
    double Y = 1.0;
};
// The scale that fits content of that size into the page less its margins, each way on its own. A way
// without content or without room keeps 1.
TScale FitScaleOf(const lib::TIntPair& page, const lib::TRect& margins, const lib::TIntPair& content);
// Records that fit into available pixels at unitHeight a record; 1 when a record has no height, never
// below 0.
int FitRecordsPerPage(int available, double unitHeight);
// Pages of a variable-length report: ceil(records / perPage), at least 1; 1 when perPage is not positive.
int PlanarPageCount(int records, int perPage);
// What centring adds to each margin: half the room left, rounded down; 0 when there is none.
int CenterOffset(int room);
// The page ranges of a split: row bands of rowsPerPage rows from row fixedRows (rows of height 0 do not
// count, but lie inside the band they fall in), column bands likewise; across, then down. A band size
// below 1 takes every remaining row (column) into one band. One empty band stands in when there is none.
std::vector<api::TCellRange> BuildPageRanges(const std::vector<int>& rowHeights,
                                             const std::vector<int>& colWidths, int fixedRows, int fixedCols,
                                             int rowsPerPage, int colsPerPage);

// The device mapping of a page: device = origin + logical x scale.
struct TPageMapping {
    double ScaleX = 1.0;
    double ScaleY = 1.0;
    double OriginX = 0.0;
    double OriginY = 0.0;
};
// On the printer the logical 96-dpi pixels are scaled by dpi / 96 (as an extent of 5000 units rounded)
// and the origin is the margin's top-left at that scale; on screen the scale is 1 and the origin the
// margins times the preview scale.
TPageMapping PageMappingOf(const TPrintInfo& info, bool toPrinter, double dpiX, double dpiY);

// ---- the stored settings ----

// The report fits its page (never enlarged) / fills it, width and height each on their own. Fill counts
// only where fit is off, as the stored print mode reads.
bool IsFitToPaper(const lib::TPrintOption& option);
bool IsFillPage(const lib::TPrintOption& option);

// ---- the rows of a variable-length report, as the printer walks them ----

class IPrintRecords {
public:
    virtual ~IPrintRecords() = default;
    virtual int Count() = 0;
    virtual void First() = 0;
    // Moves n records on; the records actually passed.
    virtual int Skip(int n) = 0;
    virtual bool Eof() = 0;
    virtual int RecNo() = 0;
    virtual bool Go(int recNo) = 0;
    virtual std::string Field(const std::string& name) = 0;
};

// The current unit's rows of the report's open table (its current period, unit and unit type), in the
// table's order; "AuxIndex" orders them by the key cells when asked and the table has that tag.
std::unique_ptr<IPrintRecords> OpenReportRecords(api::TReport& report, bool byKeyCells);

// ---- the layout of a report ----

// The report's print size at its current zoom (see the printing rules): the grid, or the page's part of
// a split, with the grid origin and the free cells when they print, less the data row of a
// variable-length report.
lib::TIntPair GetPrintSize(api::TReport& report, const TPrintInfo& info, int pageIndex);
// With the record rows of a variable-length page added.
lib::TIntPair GetPrintSizeWithRows(api::TReport& report, const TPrintInfo& info);
// The record-row height of a variable-length report (30 when not set).
int PlanarRowHeight(const api::TReport& report);

// Takes the report's stored settings into info (margins, scales, modes, split) for a page of pageSize.
void LoadPrintOption(const api::TReport& report, TPrintInfo& info, const lib::TIntPair& pageSize);
// Scales, records per page, centring, page count and the split's ranges (recordCount for
// variable-length reports).
void PreparePages(api::TReport& report, TPrintInfo& info, int recordCount);
// The scales of one page of a split (fit or fill recomputed for its part of the grid).
void ComputePageScale(api::TReport& report, TPrintInfo& info, int pageIndex);
// The layout of a linked variable-length report drawn into rect (mode 0 for paper, 1 for the screen).
TPrintInfo BuildLinkedPrintInfo(api::TReport& linked, const api::TlinkInfor& link, const lib::TRect& rect,
                                int mode, bool blankForm, int recordCount);

// Whether text, without blanks and full-width blanks, holds "合计" or "总计".
bool IsTotalCaption(const std::string& text);
// The page number that follows a title on a report of several pages: "（", the number in Chinese
// numerals, "）".
std::string TitlePageSuffix(int pageNumber);

// The switch of the action that prints empty forms (fixed texts only); off at start.
bool PrintEmptyFormSwitch();
void SetPrintEmptyFormSwitch(bool on);

}  // namespace qs::workbook
