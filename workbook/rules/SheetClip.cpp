/*
 * Converts between report cells and the clipboard's TAB and CR LF text. Copying runs
 * RangeClipText, then CellClipText, then ClipQuote for each cell. Pasting runs PasteIntoReport,
 * which takes lines with TakeClipLine (via FindLineEnd), splits them with TakeClipPiece and
 * UnquoteClipPiece, and lets each cell's ParseInput decide whether a piece is written. Pasting and
 * clearing both choose their targets through WritableCellAt and hand each cell to UndoAddObject
 * before changing it.
 */
#include "workbook/rules/SheetClip.h"

#include "lib/RtlText.h"
#include "platform/base/Error.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/OleContainer.h"
#include "share/api/report/Report.h"
#include "share/api/report/Undo.h"
#include "workbook/rules/Texts.h"

namespace qs::workbook {

namespace {

// Rows this tall or shorter, in pixels, count as hidden for pasting.
constexpr int kHiddenRowHeight = 4;

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to)
{
    // The search resumes after the inserted text, so a replacement that contains from is not
    // replaced again: "a\nb" with "\n" made "\r\n" gives "a\r\nb".
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

bool IsQuotedAtBothEnds(const std::string& text)
{
    // The size check keeps a lone quote character from counting as quoted at both ends.
    return text.size() > 1 && text.front() == '"' && text.back() == '"';
}

bool IsOleCell(api::TMainCell& mainCell)
{
    api::TDataCell* data = mainCell.IsDataCell() ? mainCell.GetDataCell() : nullptr;
    return data && data->DataType == api::dtX;
}

// The end of the line that starts at rest's beginning and the length of its separator; quotes are only
// honoured when honourQuotes (a quote that never closes makes the caller look again without them).
bool FindLineEnd(std::string_view rest, bool honourQuotes, std::size_t& end, std::size_t& separator)
{
    // pieceStart is true at the line's start and just after each TAB. Only there does a quote open
    // a quoted piece.
    bool pieceStart = true;
    bool quoted = false;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const char c = rest[i];
        const bool last = i + 1 == rest.size();
        if (quoted) {
            const char next = last ? '\t' : rest[i + 1];
            // A quote closes the piece only before a TAB, CR, LF or the end of the text. Any other
            // quote stays as text, and line breaks inside the piece do not end the line.
            if (c == '"' && (next == '\t' || next == '\r' || next == '\n')) quoted = false;
            continue;
        }
        if (pieceStart && c == '"' && honourQuotes) {
            quoted = true;
            pieceStart = false;
            continue;
        }
        pieceStart = c == '\t';
        // A CR that is not followed by LF stays inside the line.
        if (c == '\r' && !last && rest[i + 1] == '\n') {
            end = i;
            separator = 2;
            return true;
        }
        if (c == '\n') {
            end = i;
            separator = 1;
            return true;
        }
    }
    end = rest.size();
    separator = 0;
    // Ending still inside quotes returns false, with end and separator covering the whole rest.
    return !quoted;
}

// The main cell whose top-left is at the position when the report lets its data cell be written; nullptr
// otherwise.
api::TMainCell* WritableCellAt(api::TReport& report, int row, int col)
{
    api::TCell* cell = report.GetCell(row, col);
    if (!cell || !cell->IsMaincell()) return nullptr;
    api::TMainCell* main = cell->MainCell();
    if (!main || !report.CanEditCell(*main) || !main->GetDataCell()) return nullptr;
    return main;
}

}  // namespace

std::string ClipQuote(const std::string& text)
{
    if (text.empty()) return "\"\"";
    if (text.find('\n') != std::string::npos) return "\"" + ReplaceAll(text, "\r\n", "\n") + "\"";
    // The extra pair lets unquoting strip only the outer one: "\"x\"" becomes "\"\"x\"\"", which
    // unquotes back to "\"x\"".
    if (IsQuotedAtBothEnds(text)) return "\"" + text + "\"";
    return text;
}

std::string CellClipText(api::TMainCell& mainCell)
{
    if (IsOleCell(mainCell)) throw Exception(kOleNoClipboard);
    return ClipQuote(mainCell.GetDisplayText());
}

std::string RangeClipText(api::TReport& report, const api::TCellRange& range)
{
    // A range that is one area yields only that cell's text, with no TAB or CR LF.
    if (!report.RangeIsNotOneArea(range)) {
        api::TMainCell* main = report.AreaMainCellAt(range.row, range.col);
        return main ? CellClipText(*main) : std::string();
    }
    std::string text;
    for (int r = range.row; r < range.row + range.rowCount; ++r) {
        for (int c = range.col; c < range.col + range.colCount; ++c) {
            api::TCell* cell = report.GetCell(r, c);
            if (cell && cell->IsMaincell() && cell->MainCell()) text += CellClipText(*cell->MainCell());
            text += '\t';
        }
        // Example: a 2x2 range of four cells A, B, C and D gives "A\tB\r\nC\tD\r\n".
        text.pop_back();
        text += "\r\n";
    }
    return text;
}

std::string GridRecordClipText(const std::vector<TClipField>& fields, bool emptyNumbers,
                               const std::string& option)
{
    std::string text;
    for (const TClipField& field : fields) {
        std::string value = emptyNumbers && field.Numeric ? std::string() : field.Value;
        std::erase_if(value, [](char c) { return c == '\r' || c == '\n'; });
        text += (value.empty() ? std::string(" ") : value) + '\t';
    }
    // This extra last column carries the option's first character.
    text += option.starts_with('1') ? "1" : "0";
    text += "\r\n";
    return text;
}

std::string TakeClipLine(std::string_view& rest)
{
    std::size_t end = 0;
    std::size_t separator = 0;
    // If a quote never closes, the line is searched again with quotes as plain text, so a stray
    // leading quote cannot swallow the rest of the text.
    if (!FindLineEnd(rest, true, end, separator)) FindLineEnd(rest, false, end, separator);
    std::string line(rest.substr(0, end));
    rest.remove_prefix(end + separator);
    return line;
}

std::string TakeClipPiece(std::string_view& line)
{
    const std::size_t tab = line.find('\t');
    std::string piece(line.substr(0, tab));
    // Without a TAB the whole line is taken and line becomes empty.
    line.remove_prefix(tab == std::string_view::npos ? line.size() : tab + 1);
    return piece;
}

std::string UnquoteClipPiece(const std::string& piece)
{
    if (!IsQuotedAtBothEnds(piece)) return piece;
    // Making each CR LF an LF first keeps an existing CR LF from turning into CR CR LF.
    return ReplaceAll(ReplaceAll(piece.substr(1, piece.size() - 2), "\r\n", "\n"), "\n", "\r\n");
}

std::vector<api::TMainCell*> PasteIntoReport(api::TReport& report, const api::TCellRange& selection,
                                             const std::string& text)
{
    std::vector<api::TMainCell*> written;
    std::string_view rest = text;
    // Rows stop at the report's last row or when the text runs out. Lines left over are dropped.
    for (int r = selection.row; r < report.RowCount && !rest.empty(); ++r) {
        if (report.GetRowHeightPx(r) <= kHiddenRowHeight) continue;  // a hidden row receives nothing
        const std::string lineText = TakeClipLine(rest);
        std::string_view line = lineText;
        // The first column always takes a piece, even from an empty line. Pieces beyond the
        // report's last column are dropped.
        for (int c = selection.col; c < report.ColCount && (c == selection.col || !line.empty()); ++c) {
            std::string piece = UnquoteClipPiece(TakeClipPiece(line));
            api::TMainCell* main = WritableCellAt(report, r, c);
            if (!main) continue;
            api::TDataCell* data = main->GetDataCell();
            if (data->IsNumeric()) piece = lib::Trim(piece);
            // A code input keeps only what comes before the first "(": "A01(text)" becomes "A01".
            if (data->IsCodeInput()) piece = piece.substr(0, piece.find('('));
            std::string normalized;
            if (!data->ParseInput(piece, normalized)) continue;  // the cell keeps its value
            api::UndoAddObject(main);
            data->SetText(normalized);
            written.push_back(main);
        }
    }
    return written;
}

std::vector<api::TMainCell*> ClearReportRange(api::TReport& report, const api::TCellRange& range, bool clearOle)
{
    std::vector<api::TMainCell*> cleared;
    // An invalid range changes nothing and returns an empty list.
    if (!api::TReport::IsValidRange(range)) return cleared;
    for (int r = range.row; r < range.row + range.rowCount; ++r)
        for (int c = range.col; c < range.col + range.colCount; ++c) {
            api::TMainCell* main = WritableCellAt(report, r, c);
            if (!main) continue;
            api::TDataCell* data = main->GetDataCell();
            const bool ole = data->DataType == api::dtX;
            if (ole && !clearOle) continue;  // an embedded document goes only when the user asks for it
            api::UndoAddObject(main);
            data->SetText("");
            if (ole && data->OleObject) data->OleObject->Clear();
            cleared.push_back(main);
        }
    return cleared;
}

}  // namespace qs::workbook
