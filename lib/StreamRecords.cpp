/*
 * Encodes and decodes the fixed-layout records of the binary report streams. Each Write routine
 * lays down exactly the bytes its Read partner takes back, in the same order, so the two must
 * change together. Texts use the NUL-terminated GBK form from StreamUtil, and numbers use its
 * little-endian values. Several records pack booleans and "usual value" markers into one leading
 * flag byte, so common values cost no further bytes. Higher records build on lower ones: audit
 * items and calculated indicators become text lines stored as a counted string list, and a cell
 * line wraps a border line.
 */
#include "lib/StreamRecords.h"

#include <algorithm>

#include "lib/AuditItem.h"
#include "lib/NumberText.h"
#include "lib/RtlText.h"
#include "lib/ShortOption.h"
#include "lib/StrUtil.h"
#include "lib/StreamUtil.h"
#include "platform/encoding/Gbk.h"

namespace qs::lib {

namespace {

// One count byte limits a list to 255 entries, and the last slot carries the overflow.
constexpr std::size_t kMaxListEntries = 255;
// Separates the five fields of a calculated indicator's text form, so a field must not contain
// this byte itself.
constexpr char kCalcItemSep = '\x02';

}  // namespace

void WriteCStr(std::string_view s, TStream& stream) { WriteStreamPChar(stream, s); }

void ReadCStr(std::string& s, TStream& stream)
{
    std::string bytes;
    for (;;) {
        char c;
        // Unlike ReadStreamPChar, running out of bytes before the NUL is an error here, so a
        // truncated record is not taken for a short string.
        if (stream.Read(&c, 1) != 1) throw EReadError();
        if (c == '\0') break;
        bytes += c;
    }
    s = enc::GbkToUtf8(bytes);
}

std::string ReadCStr(TStream& stream)
{
    std::string s;
    ReadCStr(s, stream);
    return s;
}

void WriteStringsToStream(const std::vector<std::string>& list, TStream& stream)
{
    // Below 255 entries, each line is its own entry and the count byte is exact.
    if (list.size() < kMaxListEntries) {
        WriteValue<std::uint8_t>(stream, static_cast<std::uint8_t>(list.size()));
        for (const std::string& line : list) WriteCStr(line, stream);
        return;
    }
    WriteValue<std::uint8_t>(stream, static_cast<std::uint8_t>(kMaxListEntries));
    for (std::size_t i = 0; i + 1 < kMaxListEntries; ++i) WriteCStr(list[i], stream);
    const std::vector<std::string> rest(list.begin() + kMaxListEntries - 1, list.end());
    WriteCStr(JoinStrings(rest, "\r\n"), stream);
}

void ReadStringsFromStream(std::vector<std::string>& list, TStream& stream)
{
    list.clear();
    const std::size_t n = ReadValue<std::uint8_t>(stream);
    for (std::size_t i = 0; i < n; ++i) {
        std::string line = ReadCStr(stream);
        // Only the entry at index 254 can hold joined lines; splitting it restores the overflow
        // written by WriteStringsToStream.
        if (i + 1 == kMaxListEntries) {
            for (std::string& piece : SplitStr(line, "\r\n")) list.push_back(std::move(piece));
        } else {
            list.push_back(std::move(line));
        }
    }
}

void WriteRect(const TRect& rect, TStream& stream)
{
    for (std::int32_t v : {rect.Left, rect.Top, rect.Right, rect.Bottom}) WriteValue(stream, v);
}

void ReadRect(TRect& rect, TStream& stream)
{
    for (std::int32_t* v : {&rect.Left, &rect.Top, &rect.Right, &rect.Bottom})
        *v = ReadValue<std::int32_t>(stream);
}

void WriteIntPair(const TIntPair& pair, TStream& stream)
{
    WriteValue(stream, pair.X);
    WriteValue(stream, pair.Y);
}

void ReadIntPair(TIntPair& pair, TStream& stream)
{
    pair.X = ReadValue<std::int32_t>(stream);
    pair.Y = ReadValue<std::int32_t>(stream);
}

void InitBorderLine(TBorderLine& line)
{
    line.Width = 0;
    line.Style = psClear;
}

void WriteBorderLine(const TBorderLine& line, TStream& stream)
{
    // The low nibble is the style, bit 0x10 stands for width 1 and bit 0x20 for colour 0, and
    // those values then write no bytes of their own. Example: style 2, width 1 and colour 0 make
    // the single byte 0x32.
    std::uint8_t flags = line.Style & 0x0F;
    if (line.Width == 1) flags |= 0x10;
    if (line.Color == 0) flags |= 0x20;
    WriteValue(stream, flags);
    if (line.Width != 1) WriteValue(stream, line.Width);
    if (line.Color != 0) WriteValue(stream, line.Color);
}

void ReadBorderLine(TBorderLine& line, TStream& stream)
{
    const auto flags = ReadValue<std::uint8_t>(stream);
    line.Style = flags & 0x0F;
    // A width other than 1 is read back as one byte.
    line.Width = (flags & 0x10) ? 1 : ReadValue<std::uint8_t>(stream);
    line.Color = (flags & 0x20) ? 0 : ReadValue<std::int32_t>(stream);
}

namespace {

const char* const kDefaultFontName = "宋体";

}  // namespace

void WriteFontRecord(const std::vector<std::string>& fontNames, const TFont& font, TStream& stream)
{
    // One byte holds the size, so a size of 256 or more is stored as 20.
    WriteValue<std::uint8_t>(stream, font.Size >= 256 ? 20 : static_cast<std::uint8_t>(font.Size));
    // The default name is marked by flag 0x20, and then no index byte follows.
    const bool defaultName = font.Name == kDefaultFontName;
    std::uint8_t flags = font.Style & 0x0F;
    if (font.Color == 0) flags |= 0x10;
    if (defaultName) flags |= 0x20;
    WriteValue(stream, flags);
    if (font.Color != 0) WriteValue(stream, font.Color);
    if (!defaultName) {
        const auto it = std::find_if(fontNames.begin(), fontNames.end(),
                                     [&](const std::string& n) { return enc::SameText(n, font.Name); });
        // A name missing from the list, or found past index 255, is stored as index 0, so it reads
        // back as the first name of the list.
        const std::size_t index = it == fontNames.end() ? 0 : static_cast<std::size_t>(it - fontNames.begin());
        WriteValue<std::uint8_t>(stream, index > 255 ? 0 : static_cast<std::uint8_t>(index));
    }
}

int ReadFontRecord(TFont& font, TStream& stream)
{
    font.Size = ReadValue<std::uint8_t>(stream);
    const auto flags = ReadValue<std::uint8_t>(stream);
    font.Style = flags & 0x0F;
    font.Color = (flags & 0x10) ? 0 : ReadValue<std::int32_t>(stream);
    if (flags & 0x20) {
        font.Name = kDefaultFontName;
        // The caller resolves a returned index against its own font-name list; -1 tells it the
        // name is already set.
        return -1;
    }
    return ReadValue<std::uint8_t>(stream);
}

void WriteCellLine(const TCellLine& line, TStream& stream)
{
    WriteValue(stream, line.Scrip);
    WriteBorderLine(line.Line, stream);
}

void ReadCellLine(TCellLine& line, TStream& stream)
{
    line.Scrip = ReadValue<std::uint16_t>(stream);
    ReadBorderLine(line.Line, stream);
}

void WriteBiasLabel(const TBiasLabelInfo& label, TStream& stream)
{
    WriteCStr(label.Text, stream);
    WriteValue(stream, label.HorzRate);
    WriteValue(stream, label.VertRate);
}

void ReadBiasLabel(TBiasLabelInfo& label, TStream& stream)
{
    ReadCStr(label.Text, stream);
    label.HorzRate = ReadValue<double>(stream);
    label.VertRate = ReadValue<double>(stream);
}

namespace {

// Saves the object into memory first so that its length can precede its bytes, and returns that
// length for the Ex form.
std::int32_t WriteBlock(const IStreamPersist& object, TStream& stream)
{
    TMemoryStream memory;
    object.SaveToStream(memory);
    const auto length = static_cast<std::int32_t>(memory.Bytes().size());
    WriteValue(stream, length);
    stream.WriteBuffer(memory.Bytes());
    return length;
}

void ReadBlock(IStreamPersist& graphic, TStream& stream)
{
    const auto length = ReadValue<std::int32_t>(stream);
    // The length is checked against the bytes left before anything is allocated, so a damaged
    // length raises EReadError instead of reading past the block.
    if (length < 0 || length > stream.Size() - stream.Position()) throw EReadError();
    // The object loads from a memory stream of its own, so it cannot read beyond its block in the
    // outer stream.
    TMemoryStream memory(ReadStreamStr(stream, length));
    graphic.LoadFromStream(memory);
}

}  // namespace

void WriteObjectBlock(const IStreamPersist& object, TStream& stream) { WriteBlock(object, stream); }

void WriteObjectBlockEx(const IStreamPersist& object, TStream& stream)
{
    // The length is written a second time, after the bytes.
    WriteValue(stream, WriteBlock(object, stream));
}

void ReadGraphicBlock(IStreamPersist& graphic, TStream& stream) { ReadBlock(graphic, stream); }

void ReadGraphicBlockEx(IStreamPersist& graphic, TStream& stream)
{
    ReadBlock(graphic, stream);
    // The trailing copy of the length is read and dropped; it must still be consumed to keep the
    // stream position in step.
    ReadValue<std::int32_t>(stream);
}

std::string AuditItemToLine(TAuditItem& item)
{
    // The first character records whether a note is present; LineToAuditItem does not use it.
    std::string line = item.Note.empty() ? "0" : "1";
    // A Kind item writes level '0'. Other items have their level clamped to 1..5, which changes
    // the item itself, so '0' can only mean Kind on reading.
    if (item.Kind) {
        line += '0';
    } else {
        if (item.Level < 1 || item.Level > 5) item.Level = 1;
        line += static_cast<char>('0' + item.Level);
    }
    line += item.InitialFormula() + "\t" + item.InitialCompiled();
    if (!item.AuditTag.empty()) line += "\t" + item.AuditTag;
    const std::string details = item.InfoDetail.GetText();
    // The edit flag and the detail are written together, and only when the flag is set or the
    // detail is not empty.
    if (item.CanEditAuditNote || !details.empty()) {
        std::string detailText;
        PutOpt(detailText, "infodetail", details);
        line += "\t" + BoolToText(item.CanEditAuditNote) + "\t" + detailText;
    }
    // The note always comes last, because the reader takes everything left as the note. Example:
    // level 3, no tag, flag or detail, and note "n" give "13", the formula, a tab, the compiled
    // text, a tab and "n".
    line += "\t" + item.Note;
    return line;
}

void LineToAuditItem(std::string_view line, TAuditItem& item)
{
    // A line shorter than two characters gives level 0 and Kind false.
    const char levelChar = line.size() > 1 ? line[1] : '\0';
    item.Kind = levelChar == '0';
    item.Level = levelChar >= '0' && levelChar <= '9' ? levelChar - '0' : 0;
    std::string rest(line.size() > 2 ? line.substr(2) : std::string_view());
    // The first two tab-separated fields go to Zz and Hz, the positions where AuditItemToLine
    // writes InitialFormula and InitialCompiled.
    item.Zz = FetchToken(rest, "\t");
    item.Hz = FetchToken(rest, "\t");
    PopAuditTag(rest, item.AuditTag);
    // The optional fields are recognised only by a further tab; with none, the remainder is the
    // note.
    if (rest.find('\t') != std::string::npos) {
        item.CanEditAuditNote = enc::AsciiUpper(FetchToken(rest, "\t")) == "TRUE";
        if (rest.find('\t') != std::string::npos) {
            item.InfoDetail.Clear();
            item.InfoDetail.SetText(GetOpt(FetchToken(rest, "\t"), "infodetail"));
        }
    }
    item.Note = rest;
}

void WriteReportAudits(TAuditItemList& audits, TStream& stream)
{
    std::vector<std::string> lines;
    // Index 0 holds the built-in item, which is not stored; ReadReportAudits puts it back.
    for (int i = 1; i < audits.Count(); ++i) lines.push_back(AuditItemToLine(audits.GetItem(i)));
    WriteStringsToStream(lines, stream);
}

void ReadReportAudits(TAuditItemList& audits, TStream& stream, bool replaceNulls)
{
    std::vector<std::string> lines;
    ReadStringsFromStream(lines, stream);
    audits.Clear();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Empty lines are skipped but still counted, so numbers follow the stored position: the
        // lines "a", "" and "b" become items numbered 1 and 3.
        if (lines[i].empty()) continue;
        auto item = std::make_unique<TAuditItem>();
        LineToAuditItem(lines[i], *item);
        item->Number = static_cast<std::int32_t>(i + 1);
        if (replaceNulls) item->ReplaceNullWithZero();
        audits.Add(std::move(item));
    }
    // The built-in item is inserted after the loop so that the loaded items end up at indices from
    // 1, as WriteReportAudits expects.
    audits.Insert(0, MakeBuiltinAuditItem());
}

namespace {

bool HasRowsPerPage(int reportKind) { return reportKind == 1 || reportKind == 3; }

}  // namespace

void WritePrintOption(int reportKind, const TPrintOption& options, TStream& stream)
{
    std::uint8_t flags = 0;
    if (options.VCenter) flags |= 0x01;
    if (options.HCenter) flags |= 0x02;
    // Only orientation 1 sets this bit, so any other orientation reads back as 0.
    if (options.Orient == 1) flags |= 0x04;
    if (options.AutoFit) flags |= 0x08;
    if (options.FillScreen) flags |= 0x10;
    if (options.AlwaysHead) flags |= 0x20;
    WriteValue(stream, flags);
    WriteRect(options.Margin, stream);
    WriteValue(stream, options.PrintRate);
    WriteValue(stream, options.PreViewRate);
    // Writer and reader must be given the same report kind, or the stream falls out of step by the
    // rows-per-page fields.
    if (HasRowsPerPage(reportKind)) {
        WriteValue(stream, options.RowsPerPage);
        WriteValue(stream, options.SumOnPerPage);
    }
}

void ReadPrintOption(int reportKind, TPrintOption& options, TStream& stream)
{
    const auto flags = ReadValue<std::uint8_t>(stream);
    options.VCenter = (flags & 0x01) ? 1 : 0;
    options.HCenter = (flags & 0x02) ? 1 : 0;
    options.Orient = (flags & 0x04) ? 1 : 0;
    options.AutoFit = (flags & 0x08) ? 1 : 0;
    options.FillScreen = (flags & 0x10) ? 1 : 0;
    options.AlwaysHead = (flags & 0x20) ? 1 : 0;
    ReadRect(options.Margin, stream);
    options.PrintRate = ReadValue<std::int32_t>(stream);
    options.PreViewRate = ReadValue<std::int32_t>(stream);
    if (HasRowsPerPage(reportKind)) {
        options.RowsPerPage = ReadValue<std::int32_t>(stream);
        options.SumOnPerPage = ReadValue<std::uint8_t>(stream);
    }
}

std::string CalcItemToText(const TCalcItem& item)
{
    const std::string sep(1, kCalcItemSep);
    return item.Name + sep + item.Formula + sep + std::to_string(item.Mode) + sep + item.Compiled + sep +
           item.Group;
}

std::string TextToCalcItem(std::string_view text, TCalcItem& item)
{
    std::string rest(text);
    const std::string sep(1, kCalcItemSep);
    item.Name = FetchToken(rest, sep);
    item.Formula = FetchToken(rest, sep);
    // Any mode text other than "0" reads as 1; for example, a stored "2" becomes mode 1.
    item.Mode = FetchToken(rest, sep) == "0" ? 0 : 1;
    item.Compiled = FetchToken(rest, sep);
    // Only the group is trimmed; the other fields keep their spaces.
    item.Group = Trim(FetchToken(rest, sep));
    return item.Name;
}

std::vector<std::string> CalcItemsToList(const std::vector<TCalcItem>& items)
{
    std::vector<std::string> list;
    for (const TCalcItem& item : items) list.push_back(CalcItemToText(item));
    return list;
}

std::vector<TCalcItem> ListToCalcItems(const std::vector<std::string>& list)
{
    // Items start default-constructed and each is filled from the line at its index, so the result
    // holds one item per line.
    std::vector<TCalcItem> items(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) TextToCalcItem(list[i], items[i]);
    return items;
}

std::uint8_t ReportKindToFileType(int kind, bool isXxb)
{
    // The table is indexed by report kind: kind 3, for example, is stored as 5.
    static constexpr std::uint8_t kCodes[8] = {0, 1, 2, 5, 6, 7, 8, 10};
    // The flag is checked before the kind, so it alone decides the code.
    if (isXxb) return 4;
    return kind >= 0 && kind < 8 ? kCodes[kind] : 0;
}

int FileTypeToReportKind(std::uint8_t code)
{
    // The table is indexed by the stored code: code 5 reads back as kind 3, codes 3 and 4 read as
    // kind 0, and code 9 or above gives -1.
    static constexpr int kKinds[9] = {0, 1, 2, 0, 0, 3, 4, 5, 6};
    return code < 9 ? kKinds[code] : -1;
}

}  // namespace qs::lib
