// Inserting and deleting whole columns or rows of a report grid with everything that hangs on positions
// kept in step: widths and heights, the edges of merged areas at the change, the border lines of new
// area origins, and then every formula and the calculation order of the report, shifted past the change
// and compiled again.
#pragma once

#include <string>
#include <vector>

namespace qs::api {
class TCell;
class TReport;
}  // namespace qs::api

namespace qs::analysis {

// The recorded kind of the last change.
enum TRowColKind { rckColumns = 0, rckRows = 1 };

class TRpfRowColChange {
public:
    // Set by the caller before each use.
    api::TReport* Report = nullptr;

    // count new columns (rows) at position (before it, or after it when before is off; position may then
    // be the last column). An inserted line takes the size of the line it pushes (an appended column
    // width 0, an appended row height 24); a new cell joins an area it lands inside and stands alone
    // between areas. Nothing happens for a position outside the grid or a count below 1.
    void InsertCols(int position, bool before, int count);
    void InsertRows(int position, bool before, int count);
    // Deletes count columns (rows) from position on, cut to what exists; false (nothing changed) for a
    // position outside the grid or a count below 1. Areas spanning the block stay one area; a remnant of an
    // area whose origin went becomes an area of its own carrying the deleted origin's content.
    bool DeleteCols(int position, int count);
    bool DeleteRows(int position, int count);

    // Cells a caller collects to clear later; nothing here fills the list.
    void ClearNewCells() { NewCells.clear(); }
    std::vector<api::TCell*> NewCells;

    // The last change: its first position, its signed count (negative for a deletion), its kind.
    int LastPosition() const { return m_position; }
    int LastCount() const { return m_count; }
    TRowColKind LastKind() const { return m_kind; }

private:
    void Insert(bool byRow, int position, bool before, int count);
    bool Delete(bool byRow, int position, int count);

    int m_position = 0;
    int m_count = 0;
    TRowColKind m_kind = rckColumns;
};

// Each grid cell learns its row and column from its place, and the last-row and last-column marks are set
// again.
void RenumberCells(api::TReport& report);

}  // namespace qs::analysis
