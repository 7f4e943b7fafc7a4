/*
 * Writes a report definition as a tagged text, with head, style, border, option, audit, body, exp,
 * print, fxqs, analyseSetup and initdata sections, and stores the whole text as GBK bytes.
 * TAbstractReportSaver fixes the layout and the order of the sections; it gets everything through
 * virtual hooks for cells, head cells, audit items, expressions, sizes and content, which TRpSave
 * fills from a TReport. Before any cell is written, every style and border text is counted; the
 * most frequent of each is written first as the default, and the rest are numbered from 1, so
 * cells name them by number. Output builds in m_out and reaches the stream only at the end, and
 * SaveReportToFile and SaveReportToStream show any error instead of passing it on.
 */
#include "share/api/report/ReportText.h"

#include "lib/AuditItem.h"
#include "lib/Escape.h"
#include "lib/FileUtils.h"
#include "lib/FolderOps.h"
#include "lib/Md5.h"
#include "lib/OptionText.h"
#include "lib/PrintSettings.h"
#include "lib/PropText.h"
#include "lib/RtlText.h"
#include "lib/ShortOption.h"
#include "lib/StagedFile.h"
#include "lib/StrUtil.h"
#include "lib/Stream.h"
#include "lib/StreamRecords.h"
#include "lib/StringMap.h"
#include "platform/base/Seam.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "platform/ui/UserInteraction.h"
#include "share/api/report/Cell.h"
#include "share/api/report/CellEditInfo.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Picture.h"
#include "share/api/report/Report.h"
#include "share/api/seams/AnalysisSeam.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/storage/Code.h"

#include <algorithm>
#include <cstdio>

namespace qs::api {

namespace {

// Every line of the text ends with CR LF, both the name=value lines and the section lines that
// WriteLine writes.
constexpr char kCrLf[] = "\r\n";

// A "name=value" line added to or replaced in a CR LF text, the value as it stands (quoted when needed).
void SetLine(std::string& text, std::string_view name, std::string_view value)
{
    lib::SetOptionValue(text, name, value, kCrLf, "=");
}

// The same with the value escaped, whatever it is (the property writers' form without a default).
void SetEscapedLine(std::string& text, std::string_view name, std::string_view value)
{
    SetLine(text, name, lib::EscapeStr(value));
}

// Always takes two ints; a format that uses only one ignores the second. Output longer than 95
// characters is cut off by snprintf.
std::string Format(const char* format, int a, int b)
{
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, format, a, b);
    return buffer;
}

// Example: {20, 18} gives "20;18", and an empty list gives an empty string.
std::string JoinInts(const std::vector<std::int32_t>& values)
{
    std::string out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) out += ';';
        out += std::to_string(values[i]);
    }
    return out;
}

// The length text of a data cell: N width.decimals, D 12.0, L 8.0, others width.0.
std::string LengthText(const TDataCell& cell)
{
    switch (cell.GetTypeChar()) {
    case 'N': return std::to_string(cell.Width) + "." + std::to_string(cell.Decimals);
    case 'D': return "12.0";
    case 'L': return "8.0";
    default: return std::to_string(cell.Width) + ".0";
    }
}

// Letters always come in the order B, I, U, S; for example, bold with underline gives "BU", and a
// plain font gives an empty string.
std::string FontStyleLetters(std::uint8_t style)
{
    std::string letters;
    if (style & lib::fsBold) letters += 'B';
    if (style & lib::fsItalic) letters += 'I';
    if (style & lib::fsUnderline) letters += 'U';
    if (style & lib::fsStrikeOut) letters += 'S';
    return letters;
}

// Equal sides give equal text, so they are counted and numbered as a single border.
std::string LineText(const lib::TBorderLine& line)
{
    std::string text;
    lib::PutOptInt(text, "cl", line.Color);
    lib::PutOptInt(text, "stl", line.Style);
    lib::PutOptInt(text, "w", line.Width);
    return text;
}

// The two key-cell lists merged: the key cells, then the main-index cells not yet named.
std::string MergedKeyCells(const TReport& report)
{
    std::vector<std::string> names;
    const auto add = [&names](const std::vector<TDataCell*>& cells) {
        for (const TDataCell* cell : cells) {
            const std::string name = cell->MainCell->GetName();
            const bool present = std::any_of(names.begin(), names.end(),
                                             [&](const std::string& n) { return enc::SameText(n, name); });
            if (!present) names.push_back(name);
        }
    };
    add(report.KeyCells);
    add(report.MainIndexCells);
    return lib::JoinStrings(names, ",");
}

std::string ColorPlanText(const TReport& report)
{
    std::string text;
    lib::PutOptInt(text, "DataCellmode", report.DataCellmode);
    lib::PutOptInt(text, "FixCellMode", report.FixCellMode);
    lib::PutOptInt(text, "FixCell", report.ColorPlan[8]);
    lib::PutOptInt(text, "CharCell", report.ColorPlan[3]);
    lib::PutOptInt(text, "NumColor", report.ColorPlan[1]);
    lib::PutOptInt(text, "DateCell", report.ColorPlan[4]);
    lib::PutOptInt(text, "LogicCell", report.ColorPlan[2]);
    return text;
}

}  // namespace

// Codes 0 to 8 index the table, for example 4 gives "xxb"; 10 has its own name, and 9, negative
// and larger codes give an empty string.
const char* ReportTypeNameOfCode(int code)
{
    static constexpr const char* kNames[] = {
        "basic",      "planar",           "RPType_FormatCal", "RPType_Cal",
        "xxb",        "RpType_QueryList", "RpType_HoriList",  "RpType_FloatFormatCal",
        "RpType_View"};
    if (code >= 0 && code < static_cast<int>(std::size(kNames))) return kNames[code];
    // Reports made by a dynamic analysis have no name of their own in the format.
    return code == 10 ? "RpType_DynAnalyse" : "";
}

// Any index outside 0 to 9 falls back to "100%", the same text as index 5.
const char* ZoomIndexName(int index)
{
    static constexpr const char* kNames[] = {"自适应", "25%",  "50%",  "75%",  "90%",
                                             "100%",   "120%", "150%", "200%", "400%"};
    return index >= 0 && index < static_cast<int>(std::size(kNames)) ? kNames[index] : "100%";
}

// ---- the layout ----

void TAbstractReportSaver::WriteLine(const std::string& line)
{
    m_out += line;
    m_out += kCrLf;
}

// The base head holds only the format ID and version; TRpSave adds the report's own lines after
// these.
void TAbstractReportSaver::GetHeadInfo(std::string& headText)
{
    SetLine(headText, "ID", kReportTextId);
    SetLine(headText, "version", "3.0");
}

void TAbstractReportSaver::WriteHeadCellContent(THeadMainCell& cell) { WriteCellContent(cell); }

// Keeps the list sorted by enc::CompareText so that lower_bound can find the place. A new text
// goes in at its sorted place with Count 0, and each repeat adds one, so Count is the number of
// occurrences minus one. Example: "a", "b", "a" give [a:1, b:0].
void TAbstractReportSaver::Count(std::vector<TCounted>& list, const std::string& text)
{
    const auto at = std::lower_bound(
        list.begin(), list.end(), text,
        [](const TCounted& entry, const std::string& t) { return enc::CompareText(entry.Text, t) < 0; });
    if (at != list.end() && enc::SameText(at->Text, text))
        ++at->Count;
    else
        list.insert(at, TCounted{text, 0});
}

// The strict '>' keeps the earliest of equal counts, which is the first in sort order. The chosen
// text is removed from the list, so it gets no number of its own; an empty list gives an empty
// default.
std::string TAbstractReportSaver::TakeDefault(std::vector<TCounted>& list)
{
    if (list.empty()) return {};
    auto best = list.begin();
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->Count > best->Count) best = it;
    std::string text = std::move(best->Text);
    list.erase(best);
    return text;
}

// Returns the 1-based position by a linear scan. It returns 0 for a text not in the list, which
// includes the default taken out by TakeDefault, and so cells with the default style or border
// write 0 or leave out their style attribute.
int TAbstractReportSaver::NumberOf(const std::vector<TCounted>& list, const std::string& text)
{
    for (std::size_t i = 0; i < list.size(); ++i)
        if (enc::SameText(list[i].Text, text)) return static_cast<int>(i) + 1;
    return 0;
}

int TAbstractReportSaver::StyleNumber(const std::string& styleText) const
{
    return NumberOf(m_styles, styleText);
}

int TAbstractReportSaver::BorderNumber(const std::string& borderText) const
{
    return NumberOf(m_borders, borderText);
}

// Must run before any cell is written, because StyleNumber and BorderNumber read the lists built
// here. The lists are cleared first so that a saver can be used again. Each body cell counts all
// four border sides and its style; head cells count only their style.
void TAbstractReportSaver::CollectStylesAndBorders()
{
    m_styles.clear();
    m_borders.clear();
    EnumCells([this](TMainCell& cell) {
        for (int side = 0; side < 4; ++side) Count(m_borders, GetBorderText(cell, side));
        Count(m_styles, GetStyleText(&cell));
    });
    EnumHeadCells([this](THeadMainCell& cell) { Count(m_styles, GetStyleText(&cell)); });
    m_defaultBorder = TakeDefault(m_borders);
    m_defaultStyle = TakeDefault(m_styles);
}

// All attributes go space-separated into one element, with free text escaped. An item with no
// sub-items is written self-closing. Each sub-item's ExpHash is computed and stored back on the
// item before its line is written, so saving changes the items.
void TAbstractReportSaver::WriteAuditItem(lib::TAuditItem& item)
{
    std::string attrs;
    const auto put = [&attrs](std::string_view name, std::string_view value) {
        lib::SetOptionValue(attrs, name, value, " ", "=");
    };
    put("zz", item.Zz);
    put("hz", lib::EscapeStr(item.Hz));
    put("note", lib::EscapeStr(item.Note));
    put("kind", item.Kind ? "1" : "0");
    put("inform", lib::BoolToText(item.Inform));
    put("interrow", lib::BoolToText(item.InterRow));
    put("lzz", item.Lzz);
    put("rzz", item.Rzz);
    put("lhz", lib::EscapeStr(item.Lhz));
    put("rhz", lib::EscapeStr(item.Rhz));
    put("refcells", lib::EscapeStr(item.RefCells));
    put("audittag", lib::EscapeStr(item.AuditTag));
    put("canEditAuditNote", lib::BoolToText(item.CanEditAuditNote));
    put("infodetail", item.InfoDetail.GetText());
    if (!item.SubItems || item.SubItems->Count() == 0) {
        WriteLine("<item " + attrs + "/>");
        return;
    }
    WriteLine("<item " + attrs + ">");
    for (int i = 0; i < item.SubItems->Count(); ++i) {
        lib::TAuditItem& sub = item.SubItems->GetItem(i);
        // The server compares the digest with its own over the file's bytes, so it is taken over GBK.
        sub.ExpHash = lib::MD5DigestToStr(lib::MD5String(enc::Utf8ToGbk(sub.Zz)));
        std::string line;
        lib::PutOpt(line, "zz", sub.Zz);
        lib::PutOpt(line, "hz", lib::EscapeStr(sub.Hz));
        lib::PutOpt(line, "lzz", sub.Lzz);
        lib::PutOpt(line, "rzz", sub.Rzz);
        lib::PutOpt(line, "lhz", lib::EscapeStr(sub.Lhz));
        lib::PutOpt(line, "rhz", lib::EscapeStr(sub.Rhz));
        lib::PutOpt(line, "exphash", sub.ExpHash);
        WriteLine(line);
    }
    WriteLine("</item>");
}

// Spans are written only when above 1, and a style only when it is not the default. Lengths are
// written only for the single-letter types in the list, so linkrpt, image and bias have none.
// Sides 0 and 1 are always listed; side 2 is added only when the cell reaches the last column, and
// side 3 only when it reaches the last row. Example: ColCount 5, column 3, span 2 makes 5, so a
// third number is added. Only the exact text "0,0" is left out; "0,0,0" is still written.
void TAbstractReportSaver::WriteCellElement(TMainCell& cell)
{
    const TTextCellInfo info = GetCellInfo(cell);
    std::string line = "<cl r=" + std::to_string(info.Row) + " c=" + std::to_string(info.Col);
    if (info.ColSpan > 1) line += " w=" + std::to_string(info.ColSpan);
    if (info.RowSpan > 1) line += " h=" + std::to_string(info.RowSpan);
    if (const int style = StyleNumber(GetStyleText(&cell))) line += " stl=" + std::to_string(style);
    if (!info.TypeText.empty()) line += " t=" + info.TypeText;
    if (info.TypeText.size() == 1 &&
        std::string_view("CDILMNT").find(info.TypeText[0]) != std::string_view::npos)
        line += " l=" + info.LengthText;
    std::string borders = std::to_string(BorderNumber(GetBorderText(cell, 0))) + "," +
                          std::to_string(BorderNumber(GetBorderText(cell, 1)));
    if (info.Col + info.ColSpan == ColCount)
        borders += "," + std::to_string(BorderNumber(GetBorderText(cell, 2)));
    if (info.Row + info.RowSpan == RowCount)
        borders += "," + std::to_string(BorderNumber(GetBorderText(cell, 3)));
    if (borders != "0,0") line += " b=" + borders;
    WriteLine(line + ">");
    WriteCellContent(cell);
    WriteLine("</cl>");
}

// The rectangle is turned into position and size, for example Left 10, Right 60 gives x=10 w=50.
// Type and length are always written together.
void TAbstractReportSaver::WriteHeadCellElement(THeadMainCell& cell)
{
    lib::TRect rect;
    std::string name, typeText, lengthText;
    GetHeadCellInfo(cell, rect, name, typeText, lengthText);
    std::string line = "<hd nm=" + name + " x=" + std::to_string(rect.Left) +
                       " y=" + std::to_string(rect.Top) + " w=" + std::to_string(rect.Right - rect.Left) +
                       " h=" + std::to_string(rect.Bottom - rect.Top);
    if (const int style = StyleNumber(GetStyleText(&cell))) line += " stl=" + std::to_string(style);
    if (!typeText.empty()) line += " t=" + typeText + " l=" + lengthText;
    WriteLine(line + ">");
    WriteHeadCellContent(cell);
    WriteLine("</hd>");
}

// The order matters: the report is set and the output cleared, the BeforeSave hook runs, then the
// size is read and styles and borders are counted, all before the sections that use their numbers.
// The option section is left out when it is empty, but its blank line stays. An exception anywhere
// before the end leaves the stream untouched, because everything is buffered in m_out until it is
// turned into GBK and written in one call.
void TAbstractReportSaver::SaveToStream(lib::TStream& stream, TReport& report)
{
    Report = &report;
    m_out.clear();
    BeforeSave();
    GetSize(RowCount, ColCount);
    CollectStylesAndBorders();

    std::string head;
    GetHeadInfo(head);
    WriteLine("<head>");
    WriteLine(head);
    WriteLine("</head>");
    WriteLine("");

    WriteLine("<style>");
    WriteLine(m_defaultStyle);
    for (const TCounted& style : m_styles) WriteLine(style.Text);
    WriteLine("</style>");
    WriteLine("");

    WriteLine("<border>");
    WriteLine(m_defaultBorder);
    for (const TCounted& border : m_borders) WriteLine(border.Text);
    WriteLine("</border>");
    WriteLine("");

    const std::string option = GetOptionText();
    if (!option.empty()) {
        WriteLine("<option>");
        WriteLine(option);
        WriteLine("</option>");
    }
    WriteLine("");

    WriteLine("<audit>");
    EnumAuditItems([this](lib::TAuditItem& item) { WriteAuditItem(item); });
    WriteLine("</audit>");
    WriteLine("");

    BeforeBody();
    WriteLine(Format("<body rowCount=%d colCount=%d>", RowCount, ColCount));
    lib::TIntPair origin;
    std::vector<std::int32_t> rowHeights, colWidths;
    GetLayout(origin, rowHeights, colWidths);
    WriteLine(Format("<layout left=%d top=%d>", origin.X, origin.Y));
    WriteLine("colwidths=" + JoinInts(colWidths));
    WriteLine("rowheights=" + JoinInts(rowHeights));
    WriteLine("</layout>");
    EnumCells([this](TMainCell& cell) { WriteCellElement(cell); });
    EnumHeadCells([this](THeadMainCell& cell) { WriteHeadCellElement(cell); });
    WriteLine("</body>");
    WriteLine("");

    WriteLine("<exp>");
    EnumExpressions([this](const std::string& line) { WriteLine(line); });
    WriteLine("</exp>");
    WriteLine("");

    WriteTrailingSections();
    WriteLine("");

    const std::string gbk = enc::Utf8ToGbk(m_out);
    m_out.clear();
    stream.WriteBuffer(gbk);
}

// The backup is made first. The whole text is built in memory before the staged file is opened, so
// a failure while building leaves the target as it was, and the file changes only on Commit.
void TAbstractReportSaver::SaveToFile(const std::string& fileName, TReport& report)
{
    lib::BackupFile(fileName);
    lib::TMemoryStream memory;
    SaveToStream(memory, report);
    lib::TStagedFile file(lib::LocalPath(fileName));
    memory.SaveToStream(file.Stream());
    file.Commit();
}

// ---- the values of the model ----

void TRpSave::SaveToFile(const std::string& fileName, TReport& report)
{
    std::string folder = fs::ToSlashes(fileName);
    const std::size_t slash = folder.find_last_of('/');
    folder = slash == std::string::npos ? std::string() : folder.substr(0, slash);
    if (enc::SameText(lib::RightStr(folder, 9), "/_reports")) folder.resize(folder.size() - 9);
    TaskFolder = folder;
    TAbstractReportSaver::SaveToFile(fileName, report);
}

// Goes row by row and passes only main cells, so a merged area is reported once, at its main cell.
void TRpSave::EnumCells(const std::function<void(TMainCell&)>& sink)
{
    for (int row = 0; row < Report->RowCount; ++row)
        for (int col = 0; col < Report->ColCount; ++col) {
            TCell* cell = Report->GetCell(row, col);
            if (cell && cell->IsMaincell()) sink(*cell->MainCell());
        }
}

void TRpSave::EnumHeadCells(const std::function<void(THeadMainCell&)>& sink)
{
    for (const auto& [name, cell] : Report->HeadCells) sink(*cell->HeadMainCell());
}

// Audit items are linked before they are listed. Items whose formula contains the fixed phrase are
// left out of the text.
void TRpSave::EnumAuditItems(const std::function<void(lib::TAuditItem&)>& sink)
{
    Report->LinkAuditItems();
    for (int i = 0; i < Report->AuditItems.Count(); ++i) {
        lib::TAuditItem& item = Report->AuditItems.GetItem(i);
        if (item.Zz.find("检查非空表元") == std::string::npos) sink(item);
    }
}

// Cells whose six expression texts are all blank are skipped. Each part is written only when its
// formula text is non-empty, so a formula of only spaces is still written. Example line:
// "cl=A1;tp=N" followed by the formula options.
void TRpSave::EnumExpressions(const std::function<void(const std::string&)>& sink)
{
    const auto blank = [](const std::string& s) { return lib::Trim(s).empty(); };
    for (TDataCell* cell : Report->DataCells) {
        const lib::TExp& f = cell->FormulaExp;
        const lib::TExp& c = cell->ConditionExp;
        const lib::TExp& d = cell->DefaultExp;
        if (blank(f.Zz) && blank(f.Hz) && blank(c.Zz) && blank(c.Hz) && blank(d.Zz) && blank(d.Hz)) continue;
        std::string text;
        lib::PutOpt(text, "tp", std::string(1, cell->GetTypeChar()));
        if (!f.Zz.empty()) {
            lib::PutOpt(text, "zz", f.Zz);
            lib::PutOpt(text, "hz", lib::EscapeStr(f.Hz));
        }
        if (!c.Zz.empty()) {
            lib::PutOpt(text, "cc_zz", c.Zz);
            lib::PutOpt(text, "cc_hz", lib::EscapeStr(c.Hz));
        }
        if (!d.Zz.empty()) {
            lib::PutOpt(text, "dv_zz", d.Zz);
            lib::PutOpt(text, "dv_hz", lib::EscapeStr(d.Hz));
        }
        sink("cl=" + cell->MainCell->GetName() + ";" + text);
    }
}

void TRpSave::GetSize(int& rowCount, int& colCount)
{
    rowCount = Report->RowCount;
    colCount = Report->ColCount;
}

// Spans come from the right column or bottom row minus the cell's own position, and are never
// below 1. The type text depends on the kind: text cells get one only when they link to a named
// report.
TTextCellInfo TRpSave::GetCellInfo(TMainCell& cell)
{
    TTextCellInfo info;
    const TCellRange range = cell.GetCellRange();
    info.Row = cell.GetCell()->Row;
    info.Col = cell.GetCell()->Col;
    info.ColSpan = std::max(1, cell.GetRightCol() - info.Col);
    info.RowSpan = std::max(1, cell.GetBottomRow() - info.Row);
    (void)range;
    switch (cell.Kind) {
    case mkData:
        if (TDataCell* data = cell.GetDataCell()) {
            info.TypeText = std::string(1, data->GetTypeChar());
            info.LengthText = LengthText(*data);
        }
        break;
    case mkText:
        if (cell.Link && !cell.Link->LinkedReport.empty()) info.TypeText = "linkrpt";
        break;
    case mkPicture: info.TypeText = "image"; break;
    case mkLines: info.TypeText = "bias"; break;
    default: break;
    }
    return info;
}

// Unlike LengthText, head data cells always write width.decimals, even for date and logical types.
void TRpSave::GetHeadCellInfo(THeadMainCell& cell, lib::TRect& rect, std::string& name, std::string& typeText,
                              std::string& lengthText)
{
    rect = cell.Position;
    name = cell.Name;
    typeText.clear();
    lengthText.clear();
    if (cell.IsDataCell()) {
        if (TDataCell* data = cell.GetDataCell()) {
            typeText = std::string(1, data->GetTypeChar());
            lengthText = std::to_string(data->Width) + "." + std::to_string(data->Decimals);
        }
    } else if (cell.IsPicture()) {
        typeText = "image";
    }
}

// A null cell gives an empty style. Font, flags and background color make up the text, so cells
// that match in all of them share one style number.
std::string TRpSave::GetStyleText(TMainCell* cell)
{
    if (!cell) return {};
    std::string text;
    lib::PutOpt(text, "fn", cell->Font.Name);
    lib::PutOptInt(text, "sz", cell->Font.Size);
    lib::PutOptInt(text, "cl", cell->Font.Color);
    lib::PutOpt(text, "stl", FontStyleLetters(cell->Font.Style));
    lib::PutOptInt(text, "lo", cell->Flags);
    lib::PutOptInt(text, "bkcl", static_cast<std::int32_t>(cell->GetColor()));
    return text;
}

// Callers pass sides 0 to 3 only, and the side indexes Borders directly.
std::string TRpSave::GetBorderText(TMainCell& cell, int side)
{
    return LineText(cell.Borders[static_cast<std::size_t>(side)]);
}

// The group line is always written empty. The hash is the report's structure digest, and the type
// name comes from the file-type code of the kind, with the information report told apart.
void TRpSave::GetHeadInfo(std::string& headText)
{
    TAbstractReportSaver::GetHeadInfo(headText);
    SetLine(headText, "name", Report->Name);
    SetLine(headText, "caption", Report->DetailName);
    SetLine(headText, "alias", Report->Alias);
    SetLine(headText, "grp", "");
    SetLine(headText, "hash", Report->GetStructureHash());
    SetLine(headText, "type", ReportTypeNameOfCode(lib::ReportKindToFileType(Report->Kind, Report->IsXxb())));
}

// Both lists are padded with 0 or cut to the report's counts. Example: RowCount 5 with three
// stored heights gives those three, then two zeros.
void TRpSave::GetLayout(lib::TIntPair& origin, std::vector<std::int32_t>& rowHeights,
                        std::vector<std::int32_t>& colWidths)
{
    origin = Report->Origin;
    rowHeights = Report->RowHeights;
    colWidths = Report->ColWidths;
    rowHeights.resize(static_cast<std::size_t>(Report->RowCount), 0);
    colWidths.resize(static_cast<std::size_t>(Report->ColCount), 0);
}

// StoreProperties refreshes PropsText before it is read. Its ';'/'=' pairs are copied when their
// values are non-empty, and the explicit properties written next replace lines of the same name.
// Specialcodelist is written once for each kind: inside the planar block for planar reports, or
// after Groupname for the others. D2KeyUnique is true whenever key cells or a code-cell name
// exist. The display condition is compiled only when its formula is non-empty.
std::string TRpSave::GetOptionText()
{
    TReport& r = *Report;
    r.StoreProperties();
    const std::string joined = lib::JoinStrings(r.PropsText, "");
    lib::TStringMap map(";", "=");
    map.SetText(joined);
    std::string text;
    for (int i = 0; i < map.Count(); ++i)
        if (!map.GetValue(i).empty()) SetLine(text, map.GetName(i), map.GetValue(i));

    const bool planar = r.Kind == rkPlanar;
    lib::WritePropInt(text, "MaxCellUniqueId", r.MaxCellUniqueId);
    lib::WritePropPoint(text, "FixRowCol", r.FixRowCol);
    SetEscapedLine(text, "viewRate", ZoomIndexName(r.viewRate));
    const std::string addprops = lib::ReadListOption(joined, "addprops");
    if (!addprops.empty()) lib::WritePropStr(text, "addprops", addprops, "");
    if (planar) {
        lib::WritePropInt(text, "Planar_DataRowHeight", r.Planar_DataRowHeight);
        const std::string keys = MergedKeyCells(r);
        lib::WritePropStr(text, "D2KeyCells", keys, "");
        lib::WritePropBool(text, "SortByKeyCell", r.SortByKeyCell != 0, false);
        lib::WritePropBool(text, "D2SubHJ", r.D2SubHJ != 0, false);
        lib::WritePropExp(text, "PlanarGatherFilter", r.PlanarGatherFilter);  // also when empty
        lib::WritePropStr(text, "D2HZCodeCellName", r.D2HZCodeCellName, "");
        lib::WritePropBool(text, "D2KeyUnique", !keys.empty() || !r.D2HZCodeCellName.empty(), false);
        lib::WritePropBool(text, "autoaddcode.addcode", r.AutoAddCode != 0, false);
        lib::WritePropBool(text, "autoaddcode.onlyleaf", r.Code_AddUser_Option.Mode == 2, false);
        lib::WritePropBool(text, "autoaddcode.copydata", r.AutoCopyPrior != 0, false);
        lib::WritePropStrings(text, "Specialcodelist", r.Specialcodelist);
    }
    lib::WritePropStr(text, "DetailName ", r.DetailName, "");
    lib::WritePropStr(text, "Alias", r.Alias, "");
    lib::WritePropBool(text, "IsAutoSum", r.IsAutoSum != 0, true);
    lib::WritePropBool(text, "NeedSubmit", r.NeedSubmit != 0, true);
    lib::WritePropBool(text, "NeedHandRound", r.NeedHandRound != 0, false);
    lib::WritePropBool(text, "IsVisible", r.IsVisible != 0, true);
    lib::WritePropBool(text, "NeedAdjust", r.NeedAdjust != 0, false);
    lib::WritePropStr(text, "Groupname", r.Groupname, "");
    if (!planar) lib::WritePropStrings(text, "Specialcodelist", r.Specialcodelist);
    lib::WritePropInt(text, "D2GatherType", r.D2GatherType);
    lib::WritePropInt(text, "Color", r.Color);
    lib::WritePropStr(text, "ColorPlan", ColorPlanText(r), "");
    lib::WritePropStr(text, "RelationshipRps", r.RelationshipRps, "");
    lib::WritePropStr(text, "dispcondition.zz", r.dispcondition, "");
    if (!r.dispcondition.empty())
        lib::WritePropStr(text, "dispcondition.hz", CompileFormulaSilent(r, "显示条件", r.dispcondition), "");
    return text;
}

// Starts from the cell's own Props pairs, then adds what its kind needs. The analysis seam's keys
// are added as raw text on a new line, and swoption is left out when it is 2. Pictures are saved
// as bitmaps named by their image id under _Resource/image in the task folder, and only when that
// folder is known. Lines and labels write their count, then B0, B1... or L0, L1... entries.
void TRpSave::WriteCellContent(TMainCell& cell)
{
    std::string text;
    lib::TStringMap props(";", "=");
    props.SetText(lib::Trim(cell.Props));
    for (int i = 0; i < props.Count(); ++i) SetLine(text, props.GetName(i), props.GetValue(i));

    if (auto* head = dynamic_cast<THeadMainCell*>(&cell)) {
        lib::WritePropStr(text, "HoriAlignOption", HoriAlignName(head->HoriAlignOption), "");
        lib::WritePropBool(text, "IsVirtual", head->Visible == 0, false);
    }
    if (cell.IsDataCell()) {
        if (TDataCell* d = cell.GetDataCell()) {
            const char type = d->GetTypeChar();
            lib::WritePropInt(text, "id", d->id);
            lib::WritePropBool(text, "Havesprt", d->Havesprt != 0, true);
            lib::WritePropBool(text, "AllowNull", d->AllowNull != 0, true);
            lib::WritePropBool(text, "autoGetPre", d->autoGetPre != 0, true);
            lib::WritePropBool(text, "isAutoSum", d->isAutoSum != 0, true);
            lib::WritePropBool(text, "IsUnitAdjust", d->IsUnitAdjust != 0, true);
            lib::WritePropStr(text, "Prefix", d->Prefix, "");
            lib::WritePropStr(text, "Suffix", d->Suffix, "");
            lib::WritePropStrings(text, "Note", d->Note);
            lib::WritePropStr(text, "DetailName", d->DetailName, "");
            lib::WritePropStr(text, "DBFieldName", d->DBFieldName, "");
            if (type == 'L') lib::WritePropInt(text, "LogicFormat", d->LogicFormat);
            if (type == 'D') lib::WritePropInt(text, "DateFormat", d->DateFormat);
            if ((type == 'C' || type == 'L') && d->CellEdit) SaveCellEditInfo(text, *d->CellEdit);
            if (d->IsCodeInput()) {
                SetEscapedLine(text, "input.type", "code");
                lib::WritePropStr(text, "input.CodeName", d->CodeName, "");
                lib::WritePropInt(text, "input.codeDisplayFormat", d->CodeDisplayFormat);
                lib::WritePropInt(text, "input.codeIndex", d->CodeIndex);
                lib::WritePropBool(text, "input.onlyAcceptLeaf", d->OnlyAcceptLeaf != 0, false);
                lib::WritePropStr(text, "input.SubTreeCode", d->GetSubTreeCode(), "");
            } else if (d->EnumInput) {
                SetEscapedLine(text, "input.type", "enum");
                lib::WritePropStrings(text, "input.enums", d->Enums);
                lib::WritePropBool(text, "input.allowkey", d->AllowKey != 0, false);
            }
            if (!d->FloatCellExp.Zz.empty()) lib::WritePropExp(text, "FloatCellExp", d->FloatCellExp);
            if (d->IsDateTime) lib::WritePropBoolText(text, "IsDateTime", true);
            if (d->OleObject) SetLine(text, "ole.displayFormat", std::to_string(d->OLEFormat));
            const std::string analysis = Seam<IAnalysisSeam>().ReportTextCellKeys(*d);
            if (!analysis.empty()) {
                if (!text.empty() && !lib::EndsWith(text, kCrLf)) text += kCrLf;
                text += analysis;
            }
            if (d->IsNumeric() && d->swoption != 2) SetLine(text, "swoption", d->swoption ? "true" : "false");
        }
    } else if (cell.Kind == mkText) {
        lib::WritePropStr(text, "Text", cell.Text, "");
        if (cell.Link) {
            SetEscapedLine(text, "linkedrpt.name", cell.Link->LinkedReport);
            lib::WritePropBoolText(text, "linkedrpt.needHj", cell.Link->NeedHj != 0);
            lib::WritePropBoolText(text, "linkedrpt.sortByKeyCell", cell.Link->SortByKeyCell != 0);
            lib::WritePropInt(text, "linkedrpt.printRowCount", cell.Link->PrintRowcount);
        }
    } else if (cell.Kind == mkPicture) {
        if (cell.Picture) {
            const std::string id = cell.Picture->GetImageId();
            SetEscapedLine(text, "imageid", id);
            try {
                if (!TaskFolder.empty()) {
                    const std::string folder = fs::CreateFolders(TaskFolder, "_Resource/image");
                    cell.Picture->SaveAsBitmap(fs::SafeJoin(folder, id + ".bmp"));
                }
            } catch (const std::exception&) {
                // A picture that cannot be saved leaves the definition written all the same.
            }
        }
    } else if (cell.Kind == mkLines) {
        if (!cell.Lines.empty()) {
            lib::WritePropInt(text, "Bcount", static_cast<std::int32_t>(cell.Lines.size()));
            for (std::size_t i = 0; i < cell.Lines.size(); ++i) {
                std::string line;
                lib::PutOptInt(line, "Scrip", cell.Lines[i].Scrip);
                lib::PutOptInt(line, "cl", cell.Lines[i].Line.Color);
                lib::PutOptInt(line, "stl", cell.Lines[i].Line.Style);
                lib::PutOptInt(line, "w", cell.Lines[i].Line.Width);
                SetEscapedLine(text, "B" + std::to_string(i), line);
            }
        }
        if (!cell.Labels.empty()) {
            lib::WritePropInt(text, "Lcount", static_cast<std::int32_t>(cell.Labels.size()));
            for (std::size_t i = 0; i < cell.Labels.size(); ++i) {
                std::string label;
                lib::PutOpt(label, "Text", cell.Labels[i].Text);
                lib::PutOptFloat(label, "HorzRate", cell.Labels[i].HorzRate);
                lib::PutOptFloat(label, "VertRate", cell.Labels[i].VertRate);
                SetEscapedLine(text, "L" + std::to_string(i), label);
            }
        }
    }
    WriteLine(text);
}

// The print options are copied from the report, with color printing always off. AutoFit gives mode
// 2 over FillScreen's 1, and rates are turned from percent to a factor, for example 150 gives 1.5.
// Only non-empty area elements are kept, and the count is the number of these. The setup is
// written only for analysis kinds that have an analyse object, and initdata comes last.
void TRpSave::WriteTrailingSections()
{
    TReport& r = *Report;
    const lib::TPrintOption& p = r.PrintOption;
    lib::TrpfPrintOption option;
    option.ColorPrint = false;
    option.MarginLeft = p.Margin.Left;
    option.MarginTop = p.Margin.Top;
    option.MarginRight = p.Margin.Right;
    option.MarginBottom = p.Margin.Bottom;
    option.VCenter = p.VCenter != 0;
    option.HCenter = p.HCenter != 0;
    option.Orient = p.Orient;
    option.PageType = p.PageType;
    option.PageSizeWidth = p.PageSizex;
    option.PageSizeHeight = p.PageSizey;
    option.PrinterName = p.PrinterName;
    option.RowsPerPage = p.RowsPerPage;
    option.AlwaysHead = p.AlwaysHead != 0;
    option.SumOnPerPage = p.SumOnPerPage;
    option.MultiPage = p.MultiPage != 0;
    option.FloatRowCount = p.FloatRowCount;
    option.FloatColCount = p.FloatColCount;
    option.FixRowCount = p.FixRowCount;
    option.FixColCount = p.FixColCount;
    option.PrintMode = p.AutoFit ? 2 : (p.FillScreen ? 1 : 0);
    option.PrintRate = p.PrintRate / 100.0L;
    option.PreViewRate = p.PreViewRate / 100.0L;
    option.PrintZero = r.PrintZero != 0;
    WriteLine("<print>");
    WriteLine(lib::Trim(lib::WritePrintSettings(r.IsPlanar(), option)));
    WriteLine("</print>");
    WriteLine("");

    IAnalysisSeam& analysis = Seam<IAnalysisSeam>();
    std::vector<std::string> areas;
    for (const auto& [name, area] : r.Fxqs) {
        std::string element = analysis.ReportTextArea(r, *area);
        if (!element.empty()) areas.push_back(std::move(element));
    }
    if (!areas.empty()) {
        WriteLine(Format("<fxqs count=%d>", static_cast<int>(areas.size()), 0));
        for (const std::string& element : areas) WriteLine(lib::Trim(element));
        WriteLine("</fxqs>");
    }
    if (r.IsAnalysisKind() && r.GetAnalyseObj()) {
        const std::string setup = analysis.ReportTextAnalyseSetup(r);
        if (!setup.empty()) {
            WriteLine("<analyseSetup>");
            WriteLine(lib::Trim(setup));
            WriteLine("</analyseSetup>");
        }
    }
    WriteInitData();
}

// Only planar reports get initdata, in up to two blocks. The code block lists every code of the
// summary-code table, and its cellid is 0 without a code cell. Leaf-only holds when the add-user
// mode is 2 or the code cell accepts only leaves.
void TRpSave::WriteInitData()
{
    TReport& r = *Report;
    if (r.Kind != rkPlanar) return;
    if (r.AutoAddCode) {
        TDataCell* codeCell = r.HzCodeCell ? r.HzCodeCell->GetDataCell() : nullptr;
        std::vector<std::string> codes;
        if (TCode* table = r.GetHzCodeTable())
            for (int i = 0; i < table->GetCount(); ++i) codes.push_back(table->GetCode(i));
        const bool onlyLeaf = r.Code_AddUser_Option.Mode == 2 || (codeCell && codeCell->OnlyAcceptLeaf);
        WriteLine("<initdata>");
        WriteLine("type=_codegroup");
        WriteLine("when=,wNewUser");
        WriteLine("whenbbh=whenBasic");
        WriteLine("rptchangedataexists=false");
        WriteLine("cellid=" + std::to_string(codeCell ? codeCell->id : 0));
        WriteLine("sltbyexp=false");
        WriteLine("filter.zzexp=");
        WriteLine(std::string("leafonly=") + (onlyLeaf ? "true" : "false"));
        WriteLine("codes=" + lib::JoinStrings(codes, ","));
        WriteLine("</initdata>");
        WriteLine("");
    }
    // Character, date and M cells are mapped to themselves, with key cells starred, for example
    // "*A>A". The entries are sorted with enc::CompareText.
    if (r.AutoCopyPrior) {
        std::vector<std::string> cells;
        for (TDataCell* cell : r.DataCells) {
            const char type = cell->GetTypeChar();
            if (type != 'C' && type != 'D' && type != 'M') continue;
            const std::string name = cell->MainCell->GetName();
            const bool key = std::find(r.KeyCells.begin(), r.KeyCells.end(), cell) != r.KeyCells.end();
            cells.push_back((key ? "*" : "") + name + ">" + name);
        }
        std::sort(cells.begin(), cells.end(),
                  [](const std::string& a, const std::string& b) { return enc::CompareText(a, b) < 0; });
        WriteLine("<initdata>");
        WriteLine("type=outtable");
        WriteLine("when=,wNewUser");
        WriteLine("whenbbh=whenBasic");
        WriteLine("rptchangedataexists=false");
        WriteLine("othertask=");
        WriteLine("otherrpt=" + r.Name);
        WriteLine("srcid=");
        WriteLine("frombbq.zzexp=-1");
        WriteLine("sltexp.zzexp=");
        WriteLine("cells=" + lib::JoinStrings(cells, ","));
        WriteLine("</initdata>");
        WriteLine("");
    }
}

// Only std::exception errors are caught; they are shown as a message and not passed on, so the
// caller cannot tell that the save failed.
void SaveReportToFile(TReport& report, const std::string& fileName)
{
    TRpSave saver;
    try {
        saver.SaveToFile(fileName, report);
    } catch (const std::exception& e) {
        ui::ShowMessage("", e.what(), ui::Icon::Error);
    }
}

// As with the file form, an error is shown and swallowed, and the stream may be left without the
// text.
void SaveReportToStream(TReport& report, lib::TStream& stream)
{
    TRpSave saver;
    try {
        saver.SaveToStream(stream, report);
    } catch (const std::exception& e) {
        ui::ShowMessage("", e.what(), ui::Icon::Error);
    }
}

}  // namespace qs::api
