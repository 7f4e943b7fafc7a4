/*
 * Draws one page of a report's print run onto a device canvas. LayoutReport fills the print info
 * first, including the page count. PrintPageAt or PrintPageFromRecord then opens the records of a
 * variable-length report, moves to the page's first record and hands over to PrintPage. PrintPage
 * sets the device mapping, zoom and origin and picks one of three drawings: the record bands of a
 * variable-length report, a split page, or the whole fixed grid. The report's zoom, origin,
 * printing flags, row heights, column widths, borders and free-cell positions are shared, mutable
 * state. TPageState and TSplitState save and restore that state around each page. Cells linked to
 * other reports are drawn afterwards by recursing into PrintPageAt for the linked report.
 */
#include "workbook/rules/PagePrinter.h"

#include "lib/CanvasUtils.h"
#include "lib/NumFormat.h"
#include "lib/RtlText.h"
#include "platform/encoding/Gbk.h"
#include "platform/ui/Canvas.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/seams/WorkbookSeam.h"
#include "share/api/task/Task.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

namespace qs::workbook {

namespace {

constexpr ui::TColor kSilver = 0xC0C0C0;
constexpr std::int32_t kWhite = 0xFFFFFF;
// Record number that means "no starting record"; PrintPage then draws the bands with no record
// data.
constexpr int kNoPage = -9;

// A white, zero-width, clear line that replaces a border to drop it.
const lib::TBorderLine kNoLine{kWhite, 0, lib::psClear};

// The number a text reads as; fallback when it is none.
double ReadNumber(const std::string& text, double fallback)
{
    // Only text that strtod reads completely counts as a number. For example, "3.5" gives 3.5,
    // while "12abc" or an all-blank text gives the fallback.
    const std::string trimmed = lib::Trim(text);
    if (trimmed.empty()) return fallback;
    char* end = nullptr;
    const double value = std::strtod(trimmed.c_str(), &end);
    return end && *end == '\0' ? value : fallback;
}

// Everything a page changes on the report, put back when the page is done (also after an exception).
class TPageState {
public:
    // Constructed in PrintPage after the mapping is set and before the origin and zoom change, so
    // the destructor undoes those changes even if drawing throws.
    explicit TPageState(api::TReport& report)
        : m_report(report),
          m_zoomX(report.ZoomX),
          m_zoomY(report.ZoomY),
          m_origin(report.Origin),
          m_printing(report.Printing),
          m_flag(api::PrintingFlag())
    {
        report.Printing = true;
        api::SetPrintingFlag(true);
    }
    ~TPageState()
    {
        m_report.ZoomX = m_zoomX;
        m_report.ZoomY = m_zoomY;
        m_report.Origin = m_origin;
        m_report.Printing = m_printing;
        api::SetPrintingFlag(m_flag);
    }
    TPageState(const TPageState&) = delete;
    TPageState& operator=(const TPageState&) = delete;

private:
    api::TReport& m_report;
    float m_zoomX, m_zoomY;
    lib::TIntPair m_origin;
    bool m_printing, m_flag;
};

// The rows and columns outside a split page hidden, the page's last row and column given the report's
// outer lines, and the footer cells moved up with the grid's bottom; all put back at the end.
class TSplitState {
public:
    // Hides the non-fixed rows and columns outside the page by setting their sizes to zero. For
    // example, with FixedRows 2 and page rows 10..19, rows 2..9 and 20 onward get height 0.
    TSplitState(api::TReport& report, const TPrintInfo& info, const api::TCellRange& page)
        : m_report(report), m_heights(report.RowHeights), m_widths(report.ColWidths)
    {
        const int gridBottom = report.GetGridSize().Y;
        for (int r = info.FixedRows; r < report.RowCount; ++r)
            if (r < page.row || r >= page.row + page.rowCount)
                report.RowHeights[static_cast<std::size_t>(r)] = 0;
        for (int c = info.FixedCols; c < report.ColCount; ++c)
            if (c < page.col || c >= page.col + page.colCount)
                report.ColWidths[static_cast<std::size_t>(c)] = 0;
        const int lastRow = page.row + page.rowCount - 1, lastCol = page.col + page.colCount - 1;
        // Only when the page stops before the report's last row: each column's cell in the page's
        // last row takes the bottom line (side 3) of the report's last row, so the page closes
        // with the outer line.
        if (page.rowCount > 0 && lastRow < report.RowCount - 1)
            for (int c = 0; c < report.ColCount; ++c) TakePen(lastRow, c, report.RowCount - 1, c, 3);
        if (page.colCount > 0 && lastCol < report.ColCount - 1)
            for (int r = 0; r < report.RowCount; ++r) TakePen(r, lastCol, r, report.ColCount - 1, 2);
        // The grid shrinks once rows are hidden. Footer free cells move by that change, converted
        // from zoomed pixels to stored units. For example, a grid that loses 300 px at ZoomY 1.5
        // moves them up by 200.
        const int shift = report.GetGridSize().Y - gridBottom;
        const int moved = report.ZoomY > 0 ? static_cast<int>(std::lround(shift / report.ZoomY)) : 0;
        for (const auto& entry : report.HeadCells) {
            api::THeadMainCell* head = entry.second->HeadMainCell();
            // Only free cells whose top lay at or below the old grid bottom (footers) are moved
            // and remembered.
            if (head->GetRect().Top >= gridBottom) {
                m_moved.emplace_back(head, head->Position);
                head->Position.Top += moved;
                head->Position.Bottom += moved;
            }
        }
    }
    ~TSplitState()
    {
        m_report.RowHeights = m_heights;
        m_report.ColWidths = m_widths;
        // Restored in reverse, because a merged cell met in several columns is saved more than
        // once. The first saved, original line is written last.
        for (auto it = m_pens.rbegin(); it != m_pens.rend(); ++it) it->cell->Borders[it->side] = it->line;
        for (auto& [head, position] : m_moved) head->Position = position;
    }
    TSplitState(const TSplitState&) = delete;
    TSplitState& operator=(const TSplitState&) = delete;

private:
    struct SavedPen {
        api::TMainCell* cell;
        std::size_t side;
        lib::TBorderLine line;
    };
    void TakePen(int row, int col, int fromRow, int fromCol, std::size_t side)
    {
        api::TMainCell* target = m_report.AreaMainCellAt(row, col);
        api::TMainCell* source = m_report.AreaMainCellAt(fromRow, fromCol);
        // Skips the case where the page's edge cell is also the report's edge cell, such as a
        // merged cell spanning both, since there is nothing to copy.
        if (!target || !source || target == source) return;
        m_pens.push_back({target, side, target->Borders[side]});
        target->Borders[side] = source->Borders[side];
    }
    api::TReport& m_report;
    std::vector<std::int32_t> m_heights, m_widths;
    std::vector<SavedPen> m_pens;
    std::vector<std::pair<api::THeadMainCell*, lib::TRect>> m_moved;
};

bool InRoundingBalance(const api::TReport& report)
{
    // True only when the task's current dataset is named "Main_PH", compared with SameText.
    return report.Task && enc::SameText(report.Task->CurrentDataset, "Main_PH");
}

// The printed text of a grid cell.
std::string GridCellText(api::TReport& report, api::TMainCell& cell)
{
    // Non-data cells print their display text. Numeric cells in this dataset and sheet mode print
    // AdjustedText. Other data cells print either the sort text or the formatted value.
    api::TDataCell* data = cell.GetDataCell();
    if (!data) return cell.GetDisplayText();
    if (InRoundingBalance(report) && api::CalcSwitches().SheetModeFlag && data->IsNumeric()) {
        std::string text = data->AdjustedText;
        // The fallback is 1, so an unreadable adjusted text is kept rather than blanked as a zero.
        if (!report.PrintZero && ReadNumber(text, 1) == 0) text.clear();
        return text;
    }
    std::string value = report.ShowSortText ? cell.GetDisplayText() : data->Value;
    // The fallback is 0 here, so a numeric cell whose value does not read as a number is blanked
    // like a zero when PrintZero is off.
    if (!report.PrintZero && data->IsNumeric() && ReadNumber(value, 0) == 0) return {};
    return report.ShowSortText ? value : data->FormatValue(value);
}

bool IsHeadCell(const api::TMainCell& cell)
{
    return dynamic_cast<const api::THeadMainCell*>(&cell) != nullptr;
}

// Prints one cell: outer lines dropped for a linked table, the empty form's texts, the printed
// background, then the report's own cell painting.
void PrintCell(api::TReport& report, const TPrintInfo& info, ui::ICanvas& canvas, api::TMainCell& cell,
               const lib::TRect& rect, std::string text, std::array<lib::TBorderLine, 4> borders,
               bool fillBackground = true)
{
    // Border slots are 0 left, 1 top, 2 right, 3 bottom. For a linked table, the lines on the
    // report's outer edges are dropped; the bottom one is kept when KeepBottomBorder is set.
    const bool head = IsHeadCell(cell);
    if (info.DropOuterBorders && !head && cell.Cell) {
        if (cell.Cell->Col == 0) borders[0] = kNoLine;
        if (cell.Cell->Row == 0) borders[1] = kNoLine;
        if (cell.GetRightCol() >= report.ColCount) borders[2] = kNoLine;
        if (!info.KeepBottomBorder && cell.GetBottomRow() >= report.RowCount) borders[3] = kNoLine;
    }
    // A valid linked cell stays empty because PrintLinkedReports later draws the linked table
    // inside it.
    if (cell.Link && cell.Link->IsValid()) text.clear();
    if (info.BlankForm) text = cell.IsFixCell() ? cell.GetFixedText() : std::string();
    if (fillBackground) {
        ui::TRect fill{rect.Left, rect.Top, rect.Right, rect.Bottom};
        // The fill starts one pixel right of a drawn left border so it does not paint over that
        // line.
        if (!lib::IsEmptyLine(borders[0])) fill.Left += 1;
        if (head || !report.ColorRow) {
            const std::uint32_t colour = cell.GetLayout().BkColor;
            // A white background is not painted; only the low 24 bits of the colour are used.
            if (colour != static_cast<std::uint32_t>(kWhite)) canvas.FillRect(fill, colour & 0xFFFFFF);
        } else if (!(report.IsPlanar() && cell.IsDataCell())) {
            canvas.FillRect(fill, cell.Cell && cell.Cell->Row % 2 == 0 ? kSilver : ui::clWhite);
        }
    }
    // The override carries pointers to the local rect, text and borders, so PaintEx draws the
    // values computed here instead of the cell's own.
    api::TMainCell::TPaintOverride override;
    override.Rect = &rect;
    override.Text = &text;
    override.Borders = &borders;
    cell.PaintEx(canvas, false, true, false, override);
}

// The free cell with the largest font (the first of equals): the title.
api::THeadMainCell* TitleCell(api::TReport& report)
{
    // Stays null when the report has no free cells. The strict comparison keeps the first cell met
    // among equal sizes, in HeadCells order.
    api::THeadMainCell* title = nullptr;
    for (const auto& entry : report.HeadCells) {
        api::THeadMainCell* head = entry.second->HeadMainCell();
        if (!title || head->Font.Size > title->Font.Size) title = head;
    }
    return title;
}

void PrintFreeCell(api::TReport& report, const TPrintInfo& info, ui::ICanvas& canvas,
                   api::THeadMainCell& head, bool isTitle, int pageIndex, int dy)
{
    if (!head.IsVisible()) return;
    std::string text = head.GetDisplayText();
    lib::TRect rect = head.GetRect();
    // On a multi-page run the title gets the page suffix and is refitted to the longer text; dy
    // then shifts footers down in variable-length pages.
    if (isTitle && info.PageCount > 1) {
        text = lib::Trim(text) + TitlePageSuffix(pageIndex + 1);
        rect = report.FitHeadCellToText(head, canvas, text);
    }
    rect.Top += dy;
    rect.Bottom += dy;
    PrintCell(report, info, canvas, head, rect, text, head.Borders);
}

void PrintFixedReport(api::TReport& report, const TPrintInfo& info, ui::ICanvas& canvas, int pageIndex)
{
    // Free cells are drawn before the grid.
    if (info.PrintFreeCells) {
        api::THeadMainCell* title = TitleCell(report);
        for (const auto& entry : report.HeadCells) {
            api::THeadMainCell* head = entry.second->HeadMainCell();
            PrintFreeCell(report, info, canvas, *head, head == title, pageIndex, 0);
        }
    }
    std::set<api::TMainCell*> done;
    for (int r = 0; r < report.RowCount; ++r) {
        // Zero-sized rows and columns, including those hidden by TSplitState, are not drawn. The
        // done set draws a merged cell only once.
        if (report.GetRowHeightPx(r) == 0) continue;
        for (int c = 0; c < report.ColCount; ++c) {
            if (report.GetColWidthPx(c) == 0) continue;
            api::TMainCell* cell = report.AreaMainCellAt(r, c);
            if (!cell || !done.insert(cell).second) continue;
            PrintCell(report, info, canvas, *cell, cell->GetRect(), GridCellText(report, *cell), cell->Borders);
        }
    }
}

// The main cells whose area starts in row, left to right.
std::vector<api::TMainCell*> CellsOfRow(api::TReport& report, int row)
{
    std::vector<api::TMainCell*> cells;
    for (int c = 0; c < report.ColCount; ++c) {
        api::TMainCell* cell = report.AreaMainCellAt(row, c);
        // A merged cell is taken only at the row and column where its area starts.
        if (cell && cell->Cell && cell->Cell->Row == row && cell->Cell->Col == c) cells.push_back(cell);
    }
    return cells;
}

std::string FieldNameOf(api::TDataCell& data) { return data.GetStoredFieldName(); }

// The sums of the numeric columns of the data row over every record that sums count.
std::map<int, long double> ColumnTotals(IPrintRecords& records, const std::vector<api::TMainCell*>& rowCells)
{
    std::map<int, long double> sums;
    // Walks every record from First to Eof, which leaves the cursor at the end. Records whose
    // OPTION starts with "1" are left out of the sums.
    for (records.First(); !records.Eof(); records.Skip(1)) {
        if (records.Field("OPTION").starts_with("1")) continue;
        for (api::TMainCell* cell : rowCells)
            if (api::TDataCell* data = cell->GetDataCell(); data && data->IsNumeric())
                sums[cell->Cell->Col] += ReadNumber(records.Field(FieldNameOf(*data)), 0);
    }
    return sums;
}

std::string SumText(api::TDataCell& data, long double sum)
{
    // The sum is first written with the cell's Decimals, then passed through the cell's own
    // formatting.
    return data.FormatValue(lib::FormatNumberPlain(data.Decimals, sum));
}

void PrintPlanarPage(api::TReport& report, TPrintInfo& info, ui::ICanvas& canvas, IPrintRecords* records,
                     int pageIndex, int recNo)
{
    const int dataRow = report.FirstDataRow();
    // A report without a data row prints like a fixed report.
    if (dataRow < 0) {
        PrintFixedReport(report, info, canvas, pageIndex);
        return;
    }
    const bool lastPage = pageIndex >= info.PageCount - 1;
    const double rowHeight = PlanarRowHeight(report) * static_cast<double>(report.ZoomY);
    const int rowTop = report.GetRowTop(dataRow);
    // The band of records is taller than the data row by extra pixels; footer rows and footer free
    // cells shift down by that amount. For example, 20.4 px bands × 30 rows gives floor(612) =
    // 612, minus a 20 px data row, so extra is 592.
    const int extra =
        static_cast<int>(std::floor(rowHeight * info.PlanarRowsPerPage)) - report.GetRowHeightPx(dataRow);
    // Page subtotals replace totals only on pages before the last, and only when rows follow the
    // data row; the last page prints totals.
    const bool subtotals = info.TotalsMode == tmSubtotalsOnOthers && report.HasRowsAfterDataRow() && !lastPage;
    const std::vector<api::TMainCell*> rowCells = CellsOfRow(report, dataRow);
    // Analysis lists keep their rows under one fixed key rather than the unit's.
    const bool fixedKey = report.IsAnalysisKind();
    std::map<int, long double> pageSums;
    // Records are drawn only if the cursor reaches recNo.
    bool hasRecord = records && recNo != kNoPage && records->Go(recNo);

    int bandTop = rowTop;
    for (int i = 0; i < info.PlanarRowsPerPage; ++i) {
        // Each band bottom comes from the cumulative height, so rounding never accumulates. At
        // 20.4 px the bottoms are 20, 40 and 61.
        const int bandBottom = rowTop + static_cast<int>(std::floor((i + 1) * rowHeight));
        const std::string option = hasRecord ? records->Field("OPTION") : std::string();
        const bool marked = option.starts_with("1");
        const bool subtotalRow = option.starts_with("A");
        const bool lastRowOfPage = i == info.PlanarRowsPerPage - 1;
        // With ColorRow, bands alternate to match the data row's parity. Otherwise, subtotal rows
        // (OPTION "A") are shaded, and so are marked rows of analysis lists when empty rows are
        // printed.
        const bool shaded = report.ColorRow ? i % 2 == dataRow % 2
                                            : subtotalRow || (marked && fixedKey && info.PrintEmptyRows);
        for (std::size_t k = 0; k < rowCells.size(); ++k) {
            api::TMainCell& cell = *rowCells[k];
            lib::TRect rect = cell.GetRect();
            rect.Top = bandTop;
            rect.Bottom = bandBottom;
            std::array<lib::TBorderLine, 4> borders = cell.Borders;
            // Inner bands take their top line as their bottom, so only the page's last band shows
            // the cell's own bottom line.
            if (!lastRowOfPage) borders[3] = borders[1];
            std::string text;
            api::TDataCell* data = cell.GetDataCell();
            if (hasRecord && data) {
                const std::string value = records->Field(FieldNameOf(*data));
                if (k == 0 && report.D2SubHJ && data->DataType == api::dtC && subtotalRow) {
                    text = "小计";
                } else if (data->IsNumeric()) {
                    const double number = ReadNumber(value, 0);
                    // Marked records (OPTION "1") do not count toward the page subtotals.
                    if (subtotals && !marked) pageSums[cell.Cell->Col] += number;
                    text = number == 0 && !report.PrintZero ? std::string()
                                                            : data->FormatValue(lib::Trim(value));
                } else {
                    text = data->FormatValue(lib::Trim(value));
                }
                // An order cell numbers records across pages. For example, page index 1 with 30
                // rows per page makes band 0 read 31.
                if (data->IsOrderCell) text = std::to_string(i + pageIndex * info.PlanarRowsPerPage + 1);
            } else if (!data && hasRecord) {
                text = cell.GetDisplayText();
            }
            if (shaded) canvas.FillRect({rect.Left, rect.Top + 1, rect.Right, rect.Bottom}, kSilver);
            // A band without a record is drawn when empty rows are printed, and the first band is
            // always drawn.
            if (hasRecord || info.PrintEmptyRows || i == 0) {
                PrintCell(report, info, canvas, cell, rect, text, borders, false);
            } else if (k == 0 || k + 1 == rowCells.size()) {
                // After the last record of a linked table on screen: only the outer frame goes on.
                std::array<lib::TBorderLine, 4> frame{kNoLine, kNoLine, kNoLine, kNoLine};
                if (k == 0) frame[0] = cell.Borders[0];
                if (k + 1 == rowCells.size()) frame[2] = cell.Borders[2];
                PrintCell(report, info, canvas, cell, rect, std::string(), frame, false);
            }
        }
        bandTop = bandBottom;
        if (hasRecord) {
            // One record is consumed per band; after the loop the cursor is past this page.
            records->Skip(1);
            hasRecord = !records->Eof();
        }
    }

    // The header and footer rows of the layout.
    std::map<int, long double> totals;
    // ColumnTotals runs over all records and moves the cursor, which is why it comes after the
    // band loop.
    const bool needTotals = !subtotals && (lastPage || info.TotalsMode != tmTotalsOnLastPage);
    if (needTotals && records) totals = ColumnTotals(*records, rowCells);
    std::map<int, api::TDataCell*> numericColumns;
    for (api::TMainCell* cell : rowCells)
        if (api::TDataCell* data = cell->GetDataCell(); data && data->IsNumeric())
            numericColumns[cell->Cell->Col] = data;
    std::set<api::TMainCell*> done;
    // Prints the header rows above the data row and, if enabled, the footer rows below it. The
    // data row itself was drawn as bands.
    for (int r = 0; r < report.RowCount; ++r) {
        if (r == dataRow) continue;
        const bool footer = r > dataRow;
        if (footer && !info.PrintFooterRows) continue;
        for (int c = 0; c < report.ColCount; ++c) {
            api::TMainCell* cell = report.AreaMainCellAt(r, c);
            // A merged cell is marked done when first met. The row check then draws it only from
            // its starting row.
            if (!cell || !cell->Cell || cell->Cell->Row == dataRow || !done.insert(cell).second) continue;
            if (cell->Cell->Row != r) continue;
            lib::TRect rect = cell->GetRect();
            if (!footer) {
                std::array<lib::TBorderLine, 4> borders = cell->Borders;
                // In analysis lists, a header cell reaching below the data row gets its top line,
                // at width 1, as its bottom.
                if (fixedKey && cell->GetBottomRow() > dataRow) {
                    borders[3] = borders[1];
                    borders[3].Width = 1;
                }
                PrintCell(report, info, canvas, *cell, rect, GridCellText(report, *cell), borders);
                continue;
            }
            rect.Top += extra;
            rect.Bottom += extra;
            // In totals-on-last-page mode, earlier pages only draw a line across the footer cell's
            // top, using its bottom-border style.
            if (info.TotalsMode == tmTotalsOnLastPage && !lastPage) {
                // The table is closed with a line; no totals on this page.
                lib::DrawBorderLine(canvas, {rect.Left, rect.Top}, {rect.Right, rect.Top}, cell->Borders[3]);
                continue;
            }
            const auto column = numericColumns.find(cell->Cell->Col);
            std::string text = GridCellText(report, *cell);
            // Numeric footer columns show the page subtotal or, for a planar total cell, the grand
            // total. A column with no sum shows 0 formatted.
            if (column != numericColumns.end() && (subtotals || cell->Cell->IsPlanarTotalCell())) {
                const auto& sums = subtotals ? pageSums : totals;
                const auto sum = sums.find(cell->Cell->Col);
                text = SumText(*column->second, sum == sums.end() ? 0 : sum->second);
            } else if (subtotals && IsTotalCaption(text)) {
                text = "本页小计";
            }
            // Footer sums that read as zero are blanked when PrintZero is off.
            if (column != numericColumns.end() && !report.PrintZero && ReadNumber(text, 0) == 0) text.clear();
            PrintCell(report, info, canvas, *cell, rect, text, cell->Borders);
        }
    }

    if (!info.PrintFreeCells) return;
    api::THeadMainCell* title = TitleCell(report);
    for (const auto& entry : report.HeadCells) {
        api::THeadMainCell* head = entry.second->HeadMainCell();
        if (!head->IsVisible()) continue;
        // Free cells below the grid follow the shifted footer and print on each page or only the
        // last. Those above print on each page or only the first.
        if (!head->IsAboveGridBottom()) {
            if (info.HeaderFooterEachPage || lastPage)
                PrintFreeCell(report, info, canvas, *head, head == title, pageIndex, extra);
        } else if (info.HeaderFooterEachPage || pageIndex == 0) {
            PrintFreeCell(report, info, canvas, *head, head == title, pageIndex, 0);
        }
    }
}

void PrintPageNumberLine(api::TReport& report, const TPrintInfo& info, IPageDevice& device, int pageIndex)
{
    // Printed only when the task has dynamic page numbers.
    if (!report.Task || !report.Task->DynamicPageNumber) return;
    ui::ICanvas& canvas = device.Canvas();
    ui::TCanvasState state(canvas);
    // Positions are computed in page units and multiplied by scale. The text extent, measured on
    // the scaled canvas, is divided by scale first.
    const double scale = device.ToPrinter() ? 1.0 : info.PreviewScale;
    lib::TFont font;
    font.Name = "宋体";
    font.Size = 9;
    canvas.SetFont(lib::CanvasFont(font, static_cast<float>(scale)));
    canvas.SetBrush({ui::bsClear, ui::clWhite});
    const std::string text = PageNumberText(pageIndex, info.FirstPageNumber);
    const ui::TPoint size = canvas.TextExtent(text);
    const int pageWidth = info.Page.Right - info.Page.Left;
    // Centred across the page width and set 1.5 text heights above the page bottom, offset by the
    // margins.
    const int x = static_cast<int>(
        std::lround((info.Page.Left + (pageWidth - size.X / scale) / 2 - info.Margins.Left) * scale));
    const int y = static_cast<int>(
        std::lround((info.Page.Bottom - std::lround(1.5 * size.Y / scale) - info.Margins.Top) * scale));
    canvas.TextOut({x, y, x + size.X, y + size.Y}, {x, y}, text);
}

void PrintLinkedReports(api::TReport& report, TPrintInfo& info, IPageDevice& device, int pageIndex)
{
    // Each cell with a valid link is handled once. A link back to this report is skipped so the
    // drawing does not recurse into itself.
    if (!report.Task) return;
    const double scale = device.ToPrinter() ? 1.0 : info.PreviewScale;
    std::set<api::TMainCell*> done;
    for (int r = 0; r < report.RowCount; ++r)
        for (int c = 0; c < report.ColCount; ++c) {
            api::TMainCell* cell = report.AreaMainCellAt(r, c);
            if (!cell || !cell->Link || !cell->Link->IsValid() || !done.insert(cell).second) continue;
            api::TReport* linked = report.Task->FindReport(cell->Link->LinkedReport);
            if (!linked || linked == &report) continue;
            try {
                lib::TRect rect = cell->GetRect();
                const int dx = static_cast<int>(std::lround(info.Margins.Left * scale));
                const int dy = static_cast<int>(std::lround(info.Margins.Top * scale));
                // The cell rectangle is moved by the margins, scaled for preview, because the
                // linked report draws with its own mapping.
                rect = {rect.Left + dx, rect.Top + dy, rect.Right + dx, rect.Bottom + dy};
                auto records = OpenReportRecords(*linked, cell->Link->NeedsSortByKey());
                TPrintInfo sub = BuildLinkedPrintInfo(*linked, *cell->Link, rect, 0, info.BlankForm,
                                                      records ? records->Count() : 0);
                // Draws the linked report's page of the same index into the host cell, through
                // PrintPageAt.
                PrintPageAt(*linked, sub, device, pageIndex);
            } catch (const std::exception&) {  // a linked table that cannot print leaves its cell empty
            }
        }
}

void PrintPage(api::TReport& report, TPrintInfo& info, IPageDevice& device, IPrintRecords* records,
               int pageIndex, int recNo)
{
    const bool toPrinter = device.ToPrinter();
    // The mapping is set before TPageState saves the report, so the saved zoom and origin are the
    // pre-page values.
    device.SetMapping(PageMappingOf(info, toPrinter, device.DpiX(), device.DpiY()));
    TPageState state(report);
    if (!info.PrintFreeCells) report.Origin = {0, 0};
    const bool split = !report.IsPlanar() && info.SplitPages;
    // A split page computes its own scale before the zoom below reads info.ScaleX and ScaleY.
    if (split) ComputePageScale(report, info, pageIndex);
    const double preview = toPrinter ? 1.0 : info.PreviewScale;
    report.ZoomX = static_cast<float>(info.ScaleX * preview);
    report.ZoomY = static_cast<float>(info.ScaleY * preview);
    ui::ICanvas& canvas = device.Canvas();
    {
        // The canvas state is scoped to the grid drawing. The page-number line and the linked
        // reports start from the restored canvas.
        ui::TCanvasState canvasState(canvas);
        if (report.IsPlanar()) {
            PrintPlanarPage(report, info, canvas, records, pageIndex, recNo);
        } else if (split && pageIndex >= 0 && pageIndex < static_cast<int>(info.PageRanges.size())) {
            // Scoped to this branch, so hidden rows and moved borders are restored as soon as the
            // page is drawn.
            TSplitState splitState(report, info, info.PageRanges[static_cast<std::size_t>(pageIndex)]);
            PrintFixedReport(report, info, canvas, pageIndex);
        } else {
            PrintFixedReport(report, info, canvas, pageIndex);
        }
    }
    if (info.PrintPageNumber) PrintPageNumberLine(report, info, device, pageIndex);
    if (info.Mode == 0) {
        // Linked reports set their own mapping, so this page's mapping is computed beforehand and
        // put back afterwards.
        const TPageMapping mapping = PageMappingOf(info, toPrinter, device.DpiX(), device.DpiY());
        PrintLinkedReports(report, info, device, pageIndex);
        device.SetMapping(mapping);
    }
}

}  // namespace

std::string PageNumberText(int pageIndex, int firstPageNumber)
{
    // For example, pageIndex 0 with firstPageNumber 1 gives "第1页".
    return "第" + std::to_string(pageIndex + firstPageNumber) + "页";
}

void LayoutReport(api::TReport& report, TPrintInfo& info, const lib::TIntPair& pageSize)
{
    LoadPrintOption(report, info, pageSize);
    int records = 0;
    // Only variable-length reports count their records before the pages are prepared.
    if (report.IsPlanar())
        if (auto rows = OpenReportRecords(report, false)) records = rows->Count();
    PreparePages(report, info, records);
    if (!report.Task) return;
    api::TMainCell* host = nullptr;
    api::TReport* linked = nullptr;
    int linkCount = 0;
    std::set<api::TMainCell*> seen;
    for (int r = 0; r < report.RowCount; ++r)
        for (int c = 0; c < report.ColCount; ++c) {
            api::TMainCell* cell = report.AreaMainCellAt(r, c);
            // Counts only links whose target report is found; the last one found is remembered as
            // the host.
            if (!cell || !cell->Link || !cell->Link->IsValid() || !seen.insert(cell).second) continue;
            if (api::TReport* target = report.Task->FindReport(cell->Link->LinkedReport)) {
                ++linkCount;
                host = cell;
                linked = target;
            }
        }
    // The page count follows the linked table only when there is exactly one such link and it does
    // not point back to this report.
    if (linkCount != 1 || linked == &report) return;
    // The host prints once per page of its linked table.
    lib::TRect rect;
    {
        // The host rectangle is measured at print scale; the screen zoom is put back right after.
        const float zx = report.ZoomX, zy = report.ZoomY;
        report.ZoomX = info.ScaleX;
        report.ZoomY = info.ScaleY;
        rect = host->GetRect();
        report.ZoomX = zx;
        report.ZoomY = zy;
    }
    auto rows = OpenReportRecords(*linked, host->Link->NeedsSortByKey());
    const TPrintInfo sub =
        BuildLinkedPrintInfo(*linked, *host->Link, rect, 0, info.BlankForm, rows ? rows->Count() : 0);
    info.PageCount = sub.PageCount;
}

void PrintPageAt(api::TReport& report, TPrintInfo& info, IPageDevice& device, int pageIndex)
{
    if (!report.IsPlanar()) {
        PrintPage(report, info, device, nullptr, pageIndex, kNoPage);
        return;
    }
    auto records = OpenReportRecords(report, false);
    int recNo = kNoPage;
    if (records) {
        records->First();
        // The page's first record lies pageIndex × PlanarRowsPerPage records in; page 2 at 30 rows
        // skips 60. If the skip falls short or reaches Eof, recNo stays kNoPage and the page
        // prints empty bands.
        const int skip = pageIndex * info.PlanarRowsPerPage;
        if (!records->Eof() && records->Skip(skip) == skip && !records->Eof()) recNo = records->RecNo();
    }
    PrintPage(report, info, device, records.get(), pageIndex, recNo);
}

void PrintPageFromRecord(api::TReport& report, TPrintInfo& info, IPageDevice& device, int recNo, bool byKeyCells)
{
    // Only a variable-length report with a positive recNo that Go reaches starts from that record.
    // Otherwise the first page is printed normally.
    auto records = report.IsPlanar() && recNo > 0 ? OpenReportRecords(report, byKeyCells) : nullptr;
    if (!records || !records->Go(recNo)) {
        PrintPageAt(report, info, device, 0);
        return;
    }
    PrintPage(report, info, device, records.get(), 0, recNo);
}

}  // namespace qs::workbook
