// A sheet and the header strips beside it (the task book's own, or a tool window's): the strips take the
// report's grid origin and column widths or row heights and follow the sheet's scrolling; sizes the user
// drags in a strip go back into the report, with the free-positioned cells moved along.
#pragma once

namespace qs::winkit {
class TRowColHeader;
}

namespace qs::workbook {

class TRpSheet;

// Either strip may be null.
void SyncStripSizes(TRpSheet& sheet, winkit::TRowColHeader* columns, winkit::TRowColHeader* rows);
void SyncStripScroll(TRpSheet& sheet, winkit::TRowColHeader* columns, winkit::TRowColHeader* rows);

// The strip's origin and item sizes into the report (sizes are kept unzoomed). With moveHeadCells the
// free-positioned cells move with the grid's origin and, with moveCellsBelow as well, those below the grid
// follow a change of its height. The report is marked changed and the sheet laid out and repainted.
void ApplyStripSizes(TRpSheet& sheet, winkit::TRowColHeader& strip, bool moveHeadCells, bool moveCellsBelow);
// The free-positioned cells whose top lies at or below oldBottom (zoomed pixels) move down by change.
void MoveHeadCellsBelow(TRpSheet& sheet, int oldBottom, int change);

}  // namespace qs::workbook
