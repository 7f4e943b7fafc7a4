// How a report paints its cells on a canvas: backgrounds, borders, fonts, texts, pictures, lines, boxes and
// embedded objects, the selection highlight, and the header cells over the grid.
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/OleContainer.h"
#include "share/api/report/Picture.h"
#include "share/api/report/Report.h"
#include "share/api/seams/AnalysisSeam.h"
#include "share/api/seams/WinkitSeam.h"
#include "share/api/task/Task.h"

#include "lib/CanvasUtils.h"
#include "lib/RtlText.h"
#include "platform/encoding/Gbk.h"

#include <algorithm>
#include <cmath>

namespace qs::api {

namespace {

constexpr ui::TColor kSilver = 0xC0C0C0, kYellow = 0x00FFFF, kNavy = 0x800000, kRed = 0x0000FF;
constexpr ui::TColor kMultiSelection = 0xCEB2AD;  // RGB(173, 178, 206)

ui::TRect ToUi(const lib::TRect& r) { return {r.Left, r.Top, r.Right, r.Bottom}; }

// Only the four text fields are copied; the rest of lib::TTextLayout keeps its defaults.
lib::TTextLayout TextLayoutOf(const TLayout& layout)
{
    lib::TTextLayout text;
    text.HorizontalText = layout.HorizontalText;
    text.VerticalAlign = layout.VerticalAlign;
    text.HorizontalAlign = layout.HorizontalAlign;
    text.WordWrap = layout.Wrap;
    return text;
}

// The text a cell shows, with the headings that depend on the report's state.
std::string PaintedText(TMainCell& cell, TReport& report)
{
    // The cell named by AdjustDatahead shows the task's Adjuststr, but only while the current
    // dataset is "Main_PH".
    TTask* task = report.Task;
    if (cell.IsFixCell() && task && !report.AdjustDatahead.empty() &&
        enc::SameText(cell.GetName(), report.AdjustDatahead) && enc::SameText(task->CurrentDataset, "Main_PH"))
        return task->Adjuststr;
    // A summary unit's variable-length table summed by lower units names their codes and names.
    if (cell.IsFixCell() && task && report.Kind == rkPlanar && task->CurrentBtype == "9" &&
        report.D2GatherType == 2 && cell.Cell && dynamic_cast<THeadCell*>(cell.Cell) == nullptr) {
        // Only fixed cells above the first data row are relabelled. The cell in that data row
        // under the same column decides which of the two texts applies.
        const int dataRow = report.FirstDataRow();
        if (dataRow > cell.Cell->Row) {
            TMainCell* templ = report.AreaMainCellAt(dataRow, cell.Cell->Col);
            TDataCell* data = templ ? templ->GetDataCell() : nullptr;
            if (data && data->DataType == dtC) {
                if (data->DetailName == "单位代码") return "下级单位代码";
                if (data->DetailName == "单位名称") return "下级单位名称";
            }
        }
    }
    return cell.GetDisplayText();
}

void DrawGreyMark(ui::ICanvas& canvas, const ui::TRect& rect, const ui::TFontInfo& font, const std::string& text)
{
    // A grey copy of the font is used with a clear brush, so the background painted before shows
    // through. The mark sits 2 pixels in from the top left.
    ui::TFontInfo grey = font;
    grey.Color = ui::clGray;
    canvas.SetFont(grey);
    canvas.SetBrush({ui::bsClear, ui::clWhite});
    canvas.TextOut(rect, {rect.Left + 2, rect.Top + 2}, text);
}

void DrawLinesAndLabels(ui::ICanvas& canvas, TMainCell& cell, const lib::TRect& rect)
{
    for (const lib::TCellLine& line : cell.Lines) {
        // CellLineEnds turns each line's Scrip into two end points inside the cell's rectangle.
        const auto [from, to] = CellLineEnds(line.Scrip, rect);
        lib::DrawBorderLine(canvas, {from.X, from.Y}, {to.X, to.Y}, line.Line);
    }
    canvas.SetBrush({ui::bsClear, ui::clWhite});
    for (const lib::TBiasLabelInfo& label : cell.Labels) {
        // Labels are placed by fractions of the rectangle. For example, a width of 100 with
        // HorzRate 0.25 puts the label 25 pixels right of Left.
        const int x = rect.Left + static_cast<int>(std::lround((rect.Right - rect.Left) * label.HorzRate));
        const int y = rect.Top + static_cast<int>(std::lround((rect.Bottom - rect.Top) * label.VertRate));
        canvas.TextOut(ToUi(rect), {x, y}, label.Text);
    }
}

// Row bands: cells whose row spans chain together form one band, painted column by column; bands go
// top to bottom.
void OrderForPainting(std::vector<TMainCell*>& cells)
{
    // Cells are first sorted by row and then column, so bands can be built in one scan from the
    // top.
    std::sort(cells.begin(), cells.end(), [](const TMainCell* a, const TMainCell* b) {
        return a->Cell->Row != b->Cell->Row ? a->Cell->Row < b->Cell->Row : a->Cell->Col < b->Cell->Col;
    });
    std::vector<std::pair<int, TMainCell*>> banded;
    banded.reserve(cells.size());
    int band = -1, bandBottom = -1;
    for (TMainCell* cell : cells) {
        // A cell starts a new band when its row is at or past the largest GetBottomRow seen so
        // far. After a cell at row 0 with GetBottomRow 2, a cell at row 1 joins its band and a
        // cell at row 2 starts the next one.
        if (cell->Cell->Row >= bandBottom) ++band;
        bandBottom = std::max(bandBottom, cell->GetBottomRow());
        banded.emplace_back(band, cell);
    }
    // The stable sort by band and then column keeps the row order of cells in the same column
    // within a band.
    std::stable_sort(banded.begin(), banded.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second->Cell->Col < b.second->Cell->Col;
    });
    for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = banded[i].second;
}

}  // namespace

void TMainCell::PaintEx(ui::ICanvas& canvas, bool background, bool borders, bool raised)
{
    // Painting without overrides uses the cell's own rectangle, borders and text.
    PaintEx(canvas, background, borders, raised, TPaintOverride{});
}

void TMainCell::PaintEx(ui::ICanvas& canvas, bool background, bool borders, bool raised,
                        const TPaintOverride& override)
{
    // A cell without a report is not painted, and neither is a hidden header cell.
    TReport* report = Cell ? Cell->Report : nullptr;
    if (!report) return;
    if (auto* head = dynamic_cast<THeadMainCell*>(this); head && !head->IsVisible()) return;
    TTask* task = report->Task;
    const bool printColours = task && task->IsInPrintColorState;
    // An override rectangle or border set replaces the cell's own, for example to paint the cell
    // somewhere other than its grid place.
    const lib::TRect rect = override.Rect ? *override.Rect : GetRect();
    const std::array<lib::TBorderLine, 4>& lines = override.Borders ? *override.Borders : Borders;
    const ui::TRect uiRect = ToUi(rect);
    ui::TCanvasState state(canvas);

    TDataCell* data = GetDataCell();
    IFormatedBox* box = nullptr;
    // A data cell that no longer uses a formatted box has its box cleared here, so only cells that
    // use one keep it.
    if (data) {
        if (data->UsesBox())
            box = data->GetBox();
        else
            data->ClearBox();
    }

    if (background) {
        ui::TColor colour = GetColor();
        std::uint8_t brush = ui::bsSolid;
        ui::TColor brushColour = colour;
        // Background rules are checked in order. Data cells turn white in query mode. Cells of a
        // sorted area swap between yellow and navy while sort text is shown. Brush style 5 becomes
        // a silver pattern unless print colours are on.
        if (task && task->IsQueryMode() && data) {
            colour = brushColour = ui::clWhite;
        } else if (report->ShowSortText && Cell && IsSortedAreaCell(*Cell)) {
            colour = brushColour = colour == kYellow ? kNavy : kYellow;
        } else if (!printColours && GetBrushStyle() == 5) {
            brush = 5;
            brushColour = kSilver;
        }
        ui::TRect fill = uiRect;
        // When the left border is drawn, the fill starts one pixel to its right so it does not
        // cover that line.
        if (borders && !lib::IsEmptyLine(lines[0])) fill.Left += 1;
        lib::FillCellBackground(canvas, fill, colour, brush, brushColour);
    }
    // The raised look is drawn only when asked for, and only on fixed cells with the default
    // fixed-cell colour while print colours are off.
    if (borders)
        lib::DrawCellBorders(canvas, uiRect, lines,
                             raised && IsFixCell() && report->FixCellDefaultColor && !printColours);

    ui::TFontInfo font = lib::CanvasFont(Font, report->GetZoomFactor());
    if (override.TextColor) font.Color = *override.TextColor;
    canvas.SetFont(font);

    // In the float-format calculation kind, float cells get a grey mark first. The font is set
    // again afterwards because DrawGreyMark switched it to grey.
    if (report->Kind == rkFloatFormatCal && Cell) {
        if (Cell->IsFloatZbCell())
            DrawGreyMark(canvas, uiRect, font, "浮动表元");
        else if (Cell->IsFloatRowCell())
            DrawGreyMark(canvas, uiRect, font, "浮动");
        canvas.SetFont(font);
    }

    // Content is chosen in order: a picture, then drawn lines, then a formatted box (unless text
    // is overridden), then an embedded object or text.
    if (IsPicture()) {
        if (Picture) Picture->Paint(canvas, uiRect);
    } else if (Kind == mkLines) {
        DrawLinesAndLabels(canvas, *this, rect);
    } else if (box && !override.Text) {
        const std::string text = GetDisplayText();
        // When printing, a box whose display text is blank is not painted.
        if (!report->Printing || !lib::Trim(text).empty())
            box->Paint(canvas, uiRect, Selected ? 1 : 0, report->ZoomY, report->ZoomX);
    } else if (IsVisible() || override.Rect) {
        if (data && data->OleObject && !override.Text) {
            // Embedded objects are left unpainted in query mode. An override text skips this
            // branch and is drawn as plain text instead.
            if (!(task && task->IsQueryMode())) data->OleObject->Paint(canvas, uiRect);
        } else {
            // The text area is inset by 2 pixels on the left and 1 pixel on the other sides.
            const ui::TRect inner{uiRect.Left + 2, uiRect.Top + 1, uiRect.Right - 1, uiRect.Bottom - 1};
            canvas.SetBrush({ui::bsClear, ui::clWhite});
            lib::DrawLayoutText(canvas, inner, override.Text ? *override.Text : PaintedText(*this, *report),
                                TextLayoutOf(GetLayout()));
        }
    }

    // Every selected cell except the current one is filled with XOR. That uses the multi-selection
    // colour when multi-selection is on, and black otherwise. Nothing is marked while printing.
    if (Selected && !report->Printing && report->GetSelectedCell() != Cell) {
        // The current cell carries the sheet's frame instead.
        if (task && task->MultiSelection)
            lib::DrawXorFilledRect(canvas, uiRect, kMultiSelection);
        else
            lib::DrawXorFilledRect(canvas, uiRect, ui::clBlack);  // not-xor with black inverts
    }
}

void TReport::PaintCells(ui::ICanvas& canvas, const TCellRange& range)
{
    std::vector<TMainCell*> cells;
    // The range is clipped to the grid, so a range running past RowCount or ColCount, or starting
    // below zero, is cut down.
    const int lastRow = std::min<int>(range.row + range.rowCount, RowCount);
    const int lastCol = std::min<int>(range.col + range.colCount, ColCount);
    for (int r = std::max(range.row, 0); r < lastRow; ++r)
        for (int c = std::max(range.col, 0); c < lastCol; ++c)
            if (TMainCell* main = AreaMainCellAt(r, c)) cells.push_back(main);
    // A merged area returns the same main cell for each grid cell it covers. Sorting the pointers
    // and removing duplicates paints each area once.
    std::sort(cells.begin(), cells.end());
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
    OrderForPainting(cells);
    // Only planar reports have a template row. Other kinds use -1, which matches no row.
    const int templateRow = IsPlanar() ? FirstDataRow() : -1;
    for (TMainCell* cell : cells) {
        const bool templ = templateRow >= 0 && cell->Cell->Row == templateRow;
        const bool linked = IsPlanar() && cell->Link && cell->Link->IsValid();
        // Template row cells are painted without background and without the raised look. Planar
        // cells with a valid link are also painted without background.
        cell->PaintEx(canvas, !templ && !linked, true, !templ);
    }
}

void TReport::PaintRect(ui::ICanvas& canvas, const lib::TRect& clipRect, bool withHeadCells,
                        const TCellRange& visible)
{
    TCellRange range;
    // The grid is painted only when the clip rectangle maps to a range that overlaps the visible
    // range. Header cells are painted in either case.
    if (RectToRange(clipRect, range) && IntersectRanges(range, range, visible)) PaintCells(canvas, range);
    if (!withHeadCells) return;
    std::vector<THeadMainCell*> heads = CollectHeadCellsInRect(clipRect);
    // Header cells are painted in reverse order, so the first one collected is painted last and
    // stays on top.
    for (auto it = heads.rbegin(); it != heads.rend(); ++it) (*it)->Paint(canvas);
}

void TReport::DrawCellTextAt(ui::ICanvas& canvas, TMainCell& mainCell, lib::TIntPair& point)
{
    ui::TCanvasState state(canvas);
    canvas.SetFont(lib::CanvasFont(mainCell.Font, GetZoomFactor()));
    canvas.SetBrush({ui::bsClear, ui::clWhite});
    const std::string text = mainCell.GetDisplayText();
    const ui::TPoint size = canvas.TextExtent(text);
    // The text is drawn in a rectangle exactly its own extent at the point. The point then moves
    // 12 pixels right and down, so repeated calls give a cascade.
    canvas.TextOut({point.X, point.Y, point.X + size.X, point.Y + size.Y}, {point.X, point.Y}, text);
    point.X += 12;
    point.Y += 12;
}

void TReport::DrawHeadCellFrame(TMainCell& mainCell, ui::ICanvas& canvas)
{
    const lib::TRect r = mainCell.GetRect();
    // The frame lies 3 pixels outside the cell on each side, shifted one pixel right and down,
    // with a width of 2.
    lib::DrawXorFrame(canvas, {r.Left - 3 + 1, r.Top - 3 + 1, r.Right + 3 + 1, r.Bottom + 3 + 1}, kRed, 2);
}

lib::TRect TReport::FitHeadCellToText(THeadMainCell& cell, ui::ICanvas& canvas, const std::string& text) const
{
    ui::TCanvasState state(canvas);
    canvas.SetFont(lib::CanvasFont(cell.Font, 1.0F));
    // The width is measured at zoom 1 and widened by a tenth. Text 100 pixels wide gives 110.
    const int width = static_cast<int>(std::lround(canvas.TextExtent(text).X * 1.1));
    lib::TRect r = cell.Position;
    // Right-aligned cells keep their Right edge. Centred cells shrink by half the spare width on
    // each side: Position 0..200 with width 100 gives 50..150. All other alignments keep their
    // Left edge.
    switch (cell.GetLayout().HorizontalAlign) {
    case TLayout::haRight: r.Left = r.Right - width; break;
    case TLayout::haCenter: {
        const int shrink = (r.Right - r.Left - width) / 2;
        r.Left += shrink;
        r.Right -= shrink;
        break;
    }
    default: r.Right = r.Left + width;
    }
    // The result is scaled by the report's zoom. The cell's Position itself is left unchanged.
    const auto zoomed = [](int v, float zoom) { return static_cast<int>(std::lround(v * zoom)); };
    return {zoomed(r.Left, ZoomX), zoomed(r.Top, ZoomY), zoomed(r.Right, ZoomX), zoomed(r.Bottom, ZoomY)};
}

void TReport::FitHeadCellWidths(ui::ICanvas& canvas)
{
    ui::TCanvasState state(canvas);
    for (const auto& entry : HeadCells) {
        THeadMainCell* head = entry.second->HeadMainCell();
        // Only visible-text header cells are fitted. Pictures, other kinds and cells with empty
        // text keep their widths.
        if (head->IsPicture() || head->Kind != mkText || head->Text.empty()) continue;
        canvas.SetFont(lib::CanvasFont(head->Font, 1.0F));
        const int width = static_cast<int>(std::lround(canvas.TextExtent(head->Text).X * 1.1));
        // The new width is stored unzoomed in Position, and AlignHeadCell then places the cell.
        head->Position.Right = head->Position.Left + width;
        AlignHeadCell(*head);
    }
}

}  // namespace qs::api
