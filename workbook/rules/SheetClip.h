// The text a report sheet exchanges with the clipboard: columns separated by TAB, rows by CR LF, a text
// holding line breaks quoted; how a pasted text is spread over the cells of a report, and how selected
// cells are emptied. A copied record of a list grid carries one column more than the grid: "1" for a
// record that sums skip, else "0".
#pragma once

#include "share/api/report/CellRange.h"

#include <string>
#include <string_view>
#include <vector>

namespace qs::api {
class TMainCell;
class TReport;
}  // namespace qs::api

namespace qs::workbook {

// One text as the clipboard carries it: an empty text as two double quotes; a text with line breaks with
// each CR LF made LF and the whole quoted; a text already quoted at both ends quoted once more.
std::string ClipQuote(const std::string& text);
// The clipboard text of a cell as shown; an OLE cell raises "OLE表元不支持复制、粘贴、剪切!".
std::string CellClipText(api::TMainCell& mainCell);
// A range of one merged cell gives that cell's text alone; a wider range gives its rows, each top-left
// position its cell's text and every other one empty, the columns ended by TAB and the row by CR LF in
// place of its last TAB.
std::string RangeClipText(api::TReport& report, const api::TCellRange& range);

// One field of a copied grid record.
struct TClipField {
    std::string Value;
    bool Numeric = false;
};
// The record's fields in grid order, each with CR and LF removed, a blank when empty (numeric fields are
// empty with emptyNumbers), followed by TAB; then "1" when option begins with "1", else "0", and CR LF.
std::string GridRecordClipText(const std::vector<TClipField>& fields, bool emptyNumbers,
                               const std::string& option);

// Takes the next line off rest: up to CR LF, or up to a LF outside a quoted piece (texts that other
// programs of this platform put on the clipboard end their lines so); the separator is consumed.
std::string TakeClipLine(std::string_view& rest);
// Takes the next TAB-separated piece off line; the TAB is consumed.
std::string TakeClipPiece(std::string_view& line);
// A piece quoted at both ends (longer than one character) loses the quotes and gets CR LF for each LF.
std::string UnquoteClipPiece(const std::string& piece);

// Spreads text over the report from the selection's top-left cell: one line per row and one piece per
// column. A row of 4 pixels or less (hidden) takes no line and keeps its cells; a position that is not the
// top-left of a cell, or a cell the report does not let be edited, uses up its piece. A piece that the
// cell does not take as a value leaves the cell as it was. Each written cell is handed to the open undo
// operation first. The cells written, in order.
std::vector<api::TMainCell*> PasteIntoReport(api::TReport& report, const api::TCellRange& selection,
                                             const std::string& text);
// Empties every top-left cell of the range that the report lets be edited; an OLE cell keeps its object
// unless clearOle. Each cell is handed to the open undo operation first. The cells emptied, in order.
std::vector<api::TMainCell*> ClearReportRange(api::TReport& report, const api::TCellRange& range,
                                              bool clearOle);

}  // namespace qs::workbook
