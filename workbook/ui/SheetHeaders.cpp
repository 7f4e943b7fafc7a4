/*
 * Keeps the header strips beside a sheet in step with its report. SyncStripSizes copies the
 * report's scaled grid origin and per-column or per-row pixel sizes into the strips, and
 * SyncStripScroll moves them with the sheet's scroll position. ApplyStripSizes goes the other way,
 * writing a strip's origin and sizes into the report. It can also shift the free-positioned head
 * cells by the origin's move and push the ones below the grid by its change of height.
 */
#include "workbook/ui/SheetHeaders.h"

#include <vector>

#include "share/api/report/Cell.h"
#include "share/api/report/Report.h"
#include "winkit/ui/RowColHeader.h"
#include "workbook/ui/RpSheet.h"

namespace qs::workbook {

void SyncStripSizes(TRpSheet& sheet, winkit::TRowColHeader* columns, winkit::TRowColHeader* rows)
{
    api::TReport* report = sheet.Report();
    if (!report) return;
    const lib::TIntPair origin = report->GetScaledGridOrigin();
    if (columns) {
        columns->SetCount(report->ColCount);
        columns->SetOrigin(origin.X);
        // The report gives pixel sizes at the current zoom, matching the scaled origin above.
        for (int c = 0; c < report->ColCount; ++c) columns->SetItemSize(c, report->GetColWidthPx(c));
    }
    if (rows) {
        rows->SetCount(report->RowCount);
        rows->SetOrigin(origin.Y);
        for (int r = 0; r < report->RowCount; ++r) rows->SetItemSize(r, report->GetRowHeightPx(r));
    }
}

void SyncStripScroll(TRpSheet& sheet, winkit::TRowColHeader* columns, winkit::TRowColHeader* rows)
{
    // The strip takes the negated scroll position, so scrolling the view right by 30 moves the
    // strip's items 30 pixels left.
    if (columns) columns->SetScrollPos(-sheet.ScrollPos(true));
    if (rows) rows->SetScrollPos(-sheet.ScrollPos(false));
}

void MoveHeadCellsBelow(TRpSheet& sheet, int oldBottom, int change)
{
    api::TReport* report = sheet.Report();
    if (!report || change == 0) return;
    std::vector<api::THeadMainCell*> below;
    for (const auto& entry : report->HeadCells)
        if (api::THeadMainCell* head = entry.second->HeadMainCell(); head->GetRect().Top >= oldBottom)
            below.push_back(head);
    sheet.OffsetHeadCells(below, 0, change, true);
}

void ApplyStripSizes(TRpSheet& sheet, winkit::TRowColHeader& strip, bool moveHeadCells, bool moveCellsBelow)
{
    api::TReport* report = sheet.Report();
    if (!report) return;
    // The old origin and bottom are read before the strip's values are written, since both deltas
    // come from them.
    const lib::TIntPair oldOrigin = report->GetScaledGridOrigin();
    const int oldBottom = report->GetRowTop(report->RowCount);
    int dx = 0;
    int dy = 0;
    if (strip.IsHorizontal()) {
        report->SetScaledGridOriginX(strip.GetOrigin());
        for (int c = 0; c < report->ColCount; ++c) report->SetColWidthPx(c, strip.GetItemSize(c));
        dx = strip.GetOrigin() - oldOrigin.X;
    } else {
        report->SetScaledGridOriginY(strip.GetOrigin());
        for (int r = 0; r < report->RowCount; ++r) report->SetRowHeightPx(r, strip.GetItemSize(r));
        dy = strip.GetOrigin() - oldOrigin.Y;
    }
    // Every head cell moves by the origin's shift, whether or not it lies over the grid.
    if (moveHeadCells && (dx != 0 || dy != 0)) {
        std::vector<api::THeadMainCell*> heads;
        for (const auto& entry : report->HeadCells) heads.push_back(entry.second->HeadMainCell());
        sheet.OffsetHeadCells(heads, dx, dy, true);
    }
    if (moveHeadCells && moveCellsBelow && !strip.IsHorizontal()) {
        // The grid's bottom before the change, moved with the origin.
        const int shiftedBottom = oldBottom + dy;
        MoveHeadCellsBelow(sheet, shiftedBottom, report->GetRowTop(report->RowCount) - shiftedBottom);
    }
    // The report is marked changed before the sheet is laid out and repainted from it.
    report->DefinitionChanged = 1;
    sheet.UpdateLayout();
    sheet.Repaint(true);
}

}  // namespace qs::workbook
