/*
 * Checks the binary and text record formats for string lists, rectangles, border lines, fonts,
 * picture blocks, print options, audit items, calculation items and report kind codes. Most binary
 * cases go through RoundTrip, which writes a value, reads it back from the start of the same
 * memory stream, and writes the result again. So each record must reread to an equal value and
 * rewrite to identical bytes. Expected byte strings are spelled out in full, with multi-byte
 * integers little-endian, so a change to any field's width or order shows up as a byte mismatch.
 * Truncated inputs must raise EReadError rather than yield partial values.
 */
#include "lib/StreamRecords.h"

#include <gtest/gtest.h>

#include <functional>

#include "lib/AuditItem.h"
#include "lib/StreamUtil.h"

namespace qs::lib {
namespace {

// Write, read, write: the second write must give the same bytes, and the value must survive.
template <class T>
std::string RoundTrip(const T& value, const std::function<void(const T&, TStream&)>& write,
                      const std::function<void(T&, TStream&)>& read)
{
    TMemoryStream first;
    write(value, first);
    // Rewinding is required because after writing the position sits at the end, and the reader
    // starts from the current position.
    first.SetPosition(0);
    // T must be default-constructible and comparable with ==, since the read target starts
    // value-initialised and is checked against the original.
    T back{};
    read(back, first);
    // A reader that stops early or reads into a following record fails here even when the value
    // compares equal.
    EXPECT_EQ(first.Position(), first.Size()) << "the reader must take the whole record";
    EXPECT_TRUE(back == value);
    TMemoryStream second;
    // The value read back is rewritten, not the original, which catches fields that are read but
    // dropped or stored in another form.
    write(back, second);
    EXPECT_EQ(second.Bytes(), first.Bytes());
    // Returns the first encoding so callers can compare it with literal bytes.
    return first.Bytes();
}

// Builds line0 to line{n-1}, so Lines(255) ends with line254, the string the 255-line case expects
// at the end of the bytes.
std::vector<std::string> Lines(int n)
{
    std::vector<std::string> lines;
    for (int i = 0; i < n; ++i) lines.push_back("line" + std::to_string(i));
    return lines;
}

TEST(StreamRecords, StringLists)
{
    using List = std::vector<std::string>;
    const auto write = [](const List& l, TStream& s) { WriteStringsToStream(l, s); };
    const auto read = [](List& l, TStream& s) { ReadStringsFromStream(l, s); };
    // An empty list is the single count byte 0; two lines are the count 2 followed by each line as
    // GBK text with a NUL terminator, six bytes in all.
    EXPECT_EQ(RoundTrip<List>({}, write, read), std::string(1, '\0'));
    EXPECT_EQ(RoundTrip<List>({"a", "税"}, write, read), std::string("\x02"
                                                                     "a\0\xCB\xB0\0",
                                                                     6));
    // 255 lines: N = 255 and the 255th line alone.
    const std::string bytes = RoundTrip<List>(Lines(255), write, read);
    // The count sits in one byte, and the last of the 255 lines is the final NUL-terminated
    // string.
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 255);
    EXPECT_TRUE(bytes.ends_with(std::string("line254\0", 8)));
    // 300 lines do not fit a one-byte count and must still round-trip.
    RoundTrip<List>(Lines(300), write, read);
    // A CR LF inside one of the first 254 lines survives; beyond them it splits the line.
    List withBreak = Lines(300);
    withBreak[3] = "a\r\nb";
    // A CR LF at index 3, within the first 254 lines, rereads unchanged.
    RoundTrip<List>(withBreak, write, read);
    // At index 280 the break splits on reading: 300 lines plus one gives 301, so this case
    // bypasses RoundTrip.
    withBreak[280] = "c\r\nd";
    TMemoryStream stream;
    WriteStringsToStream(withBreak, stream);
    stream.SetPosition(0);
    List back;
    ReadStringsFromStream(back, stream);
    EXPECT_EQ(back.size(), 301u);
}

TEST(StreamRecords, TruncatedRecordsRaise)
{
    // The count promises two strings but the stream ends before the second NUL.
    TMemoryStream list(
        std::string("\x02"
                    "a\0b",
                    4));  // the second string has no terminator
    std::vector<std::string> lines;
    EXPECT_THROW(ReadStringsFromStream(lines, list), EReadError);
    // A rectangle record is 16 bytes, so 15 bytes is one short.
    TMemoryStream rect(std::string(15, '\0'));
    TRect r;
    EXPECT_THROW(ReadRect(r, rect), EReadError);
}

TEST(StreamRecords, RectsPairsAndLabels)
{
    // Four 32-bit little-endian integers: -2 becomes FE FF FF FF in two's complement and
    // 0x01020304 is stored as 04 03 02 01.
    EXPECT_EQ(RoundTrip<TRect>({1, -2, 3, 0x01020304}, WriteRect, ReadRect),
              std::string("\x01\0\0\0\xFE\xFF\xFF\xFF\x03\0\0\0\x04\x03\x02\x01", 16));
    RoundTrip<TIntPair>({7, -8}, WriteIntPair, ReadIntPair);
    RoundTrip<TBiasLabelInfo>({"项目", 0.25, 0.75}, WriteBiasLabel, ReadBiasLabel);
}

TEST(StreamRecords, BorderLines)
{
    struct Case {
        TBorderLine line;
        std::string bytes;
    };
    // The cases show the first byte's 0x20 bit standing for colour 0 and its 0x10 bit for width 1,
    // each dropping that field. Otherwise width takes one byte and colour four; -16777211 is
    // 0xFF000005, stored as 05 00 00 FF.
    const Case cases[] = {
        {{0, 1, psSolid}, "\x30"},                                   // width 1 and colour 0 are flags
        {{0, 2, psDash}, std::string("\x21\x02", 2)},                // width follows
        {{0x00FF0000, 1, psDot}, std::string("\x12\0\0\xFF\0", 5)},  // colour follows
        {{-16777211, 0, psClear}, std::string("\x05\x00\x05\0\0\xFF", 6)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RoundTrip<TBorderLine>(c.line, WriteBorderLine, ReadBorderLine), c.bytes);
    TBorderLine line{0x123, 3, psDot};
    // InitBorderLine keeps the colour but resets width to 0 and style to psClear.
    InitBorderLine(line);
    EXPECT_EQ(line, (TBorderLine{0x123, 0, psClear}));
    RoundTrip<TCellLine>({0x0102, {0, 1, psSolid}}, WriteCellLine, ReadCellLine);
}

TEST(StreamRecords, Fonts)
{
    // Font records store a name only as an index into this list.
    const std::vector<std::string> names = {"宋体", "黑体", "Arial"};
    struct Case {
        TFont font;
        std::string bytes;
        int nameIndex;
    };
    // Each record starts with the size byte, then a byte whose value depends on the style; colour
    // and name index can follow. The reader returns the stored index, or -1 when the record
    // carries none, as for 宋体 here.
    const Case cases[] = {
        {{"宋体", 9, 0, 0}, std::string("\x09\x30", 2), -1},
        {{"Arial", 12, fsBold | fsItalic, 0}, std::string("\x0C\x13\x02", 3), 2},
        {{"黑体", 10, fsUnderline, 0x0000FF}, std::string("\x0A\x04\xFF\0\0\0\x01", 7), 1},
        {{"Missing", 10, 0, 0}, std::string("\x0A\x10\x00", 3), 0},
        {{"宋体", 300, 0, 0}, std::string("\x14\x30", 2), -1},  // a size of 256 or more is written as 20
    };
    for (const Case& c : cases) {
        TMemoryStream stream;
        WriteFontRecord(names, c.font, stream);
        EXPECT_EQ(stream.Bytes(), c.bytes) << c.font.Name;
        stream.SetPosition(0);
        TFont back;
        // Pre-filling the name shows whether the reader touches it; only a non-negative index is
        // resolved against the list.
        back.Name = "unset";
        EXPECT_EQ(ReadFontRecord(back, stream), c.nameIndex);
        if (c.nameIndex >= 0) back.Name = names[static_cast<std::size_t>(c.nameIndex)];
        if (c.font.Name == "Missing")
            continue;  // an unknown name is stored as index 0: it reads back as 宋体
        TMemoryStream again;
        // Rewriting the reread font must give the same bytes, so the size clamp and name index are
        // stable.
        WriteFontRecord(names, back, again);
        EXPECT_EQ(again.Bytes(), c.bytes);
    }
}

// Minimal IStreamPersist whose saved form is exactly its bytes. Loading takes Size() bytes from
// the stream it is handed; in PictureBlocks the expected results show that stream holds only the
// block's payload.
class Blob : public IStreamPersist {
public:
    explicit Blob(std::string bytes = {}) : m_bytes(std::move(bytes)) {}
    void SaveToStream(TStream& stream) const override { stream.WriteBuffer(m_bytes); }
    void LoadFromStream(TStream& stream) override
    {
        m_bytes = ReadStreamStr(stream, static_cast<int>(stream.Size()));
    }
    const std::string& Bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

TEST(StreamRecords, PictureBlocks)
{
    TMemoryStream stream;
    // Each block starts with a four-byte little-endian payload length, 3 for PNG and 4 for OLE!.
    // The Ex block takes four bytes more after its payload: 7 + 12 + 1 = 20 bytes in all.
    WriteGraphicBlock(Blob("PNG"), stream);
    WriteObjectBlockEx(Blob("OLE!"), stream);
    WriteValue<std::uint8_t>(stream, 0x7E);
    EXPECT_EQ(stream.Bytes(), std::string("\x03\0\0\0PNG\x04\0\0\0OLE!\x04\0\0\0\x7E", 20));
    stream.SetPosition(0);
    Blob a, b;
    ReadGraphicBlock(a, stream);
    ReadGraphicBlockEx(b, stream);
    EXPECT_EQ(a.Bytes(), "PNG");
    EXPECT_EQ(b.Bytes(), "OLE!");
    // Reading the trailing byte last proves each block reader consumed exactly its own bytes.
    EXPECT_EQ(ReadValue<std::uint8_t>(stream), 0x7E);
    TMemoryStream lying(std::string("\x10\0\0\0abc", 7));  // claims 16 bytes, holds 3
    // A length beyond the stream raises instead of returning the three bytes present.
    EXPECT_THROW(ReadGraphicBlock(a, lying), EReadError);
}

TEST(StreamRecords, PrintOptions)
{
    TPrintOption options;
    options.Orient = 1;
    options.AutoFit = 0;
    options.Margin = {10, 11, 12, 13};
    options.RowsPerPage = 40;
    options.SumOnPerPage = 0;
    for (int kind : {0, 1, 2, 3}) {
        TMemoryStream stream;
        WritePrintOption(kind, options, stream);
        // The flag byte sums 1 + 2 + 4 + 0x10 + 0x20 = 0x37, so all five listed flags are set for
        // these options whatever the kind.
        const bool listKind = kind == 1 || kind == 3;
        // flags: VCenter 1, HCenter 2, landscape 4, fillscreen 0x10, AlwaysHead 0x20.
        EXPECT_EQ(static_cast<unsigned char>(stream.Bytes()[0]), 0x37);
        // Kinds 1 and 3 take five bytes more, 30 against 25, and only they keep RowsPerPage; the
        // others reread it as 0.
        EXPECT_EQ(stream.Bytes().size(), listKind ? 30u : 25u);
        stream.SetPosition(0);
        TPrintOption back;
        ReadPrintOption(kind, back, stream);
        EXPECT_EQ(back.Margin, options.Margin);
        EXPECT_EQ(back.Orient, 1);
        EXPECT_EQ(back.AutoFit, 0);
        EXPECT_EQ(back.RowsPerPage, listKind ? 40 : 0);
        TMemoryStream again;
        WritePrintOption(kind, back, again);
        // Rewriting the reread options must reproduce the bytes even where RowsPerPage came back
        // as 0.
        EXPECT_EQ(again.Bytes(), stream.Bytes());
    }
}

TEST(StreamRecords, AuditLines)
{
    TAuditItem item;
    item.Zz = "A1>0";
    item.Hz = "Nc1";
    item.Level = 0;  // outside 1-5: written, and set, as 1
    // The line is two digits, Kind then Level, then tab-separated fields, with a trailing tab even
    // when nothing follows.
    EXPECT_EQ(AuditItemToLine(item), "01A1>0\tNc1\t");
    // Writing the line also changes the item: Level is corrected in place.
    EXPECT_EQ(item.Level, 1);
    TAuditItem back;
    back.Note = "old";
    // Reading resets fields the line leaves out, here clearing the old note.
    LineToAuditItem("01A1>0\tNc1\t", back);
    EXPECT_EQ(back.Note, "");
    EXPECT_EQ(back.Zz, "A1>0");
    EXPECT_EQ(back.Hz, "Nc1");

    TAuditItem full;
    full.Zz = "f";
    full.Hz = "c";
    full.Kind = true;
    full.Note = "失败";
    full.AuditTag = "SH00000012";
    full.CanEditAuditNote = true;
    full.InfoDetail.WriteString("k", "v");
    full.SetInitialTexts("f0", "c0");
    // The line carries the texts given to SetInitialTexts, not Zz and Hz. With Kind set the digits
    // are 1 then 0, and the tag, edit flag, detail map and note follow in that order.
    EXPECT_EQ(AuditItemToLine(full), "10f0\tc0\tSH00000012\ttrue\tinfodetail=\"k=v\"\t失败");
    TAuditItem read;
    LineToAuditItem(AuditItemToLine(full), read);
    EXPECT_TRUE(read.Kind);
    EXPECT_EQ(read.Level, 0);
    EXPECT_EQ(read.AuditTag, "SH00000012");
    EXPECT_TRUE(read.CanEditAuditNote);
    EXPECT_EQ(read.InfoDetail.ReadString("k", ""), "v");
    EXPECT_EQ(read.Note, "失败");
    // The reread item must rewrite to the same line, so every piece round-trips.
    EXPECT_EQ(AuditItemToLine(read), AuditItemToLine(full));

    TAuditItem notTag;  // a first piece that is not a tag stays part of the note
    // The third piece is ten characters but fails IsValidAuditTag, so it stays as the note.
    LineToAuditItem("03z\th\tABCDEFGHIJ", notTag);
    EXPECT_EQ(notTag.AuditTag, "");
    EXPECT_EQ(notTag.Level, 3);
    EXPECT_EQ(notTag.Note, "ABCDEFGHIJ");
}

TEST(StreamRecords, ReportAuditsRoundTrip)
{
    TAuditItemList list;
    // The built-in item comes first and carries the tag SH00000000; on reading, Number is set to
    // each item's position.
    list.Add(MakeBuiltinAuditItem());
    for (int i = 0; i < 3; ++i) {
        auto item = std::make_unique<TAuditItem>();
        item->Zz = "A" + std::to_string(i);
        item->Hz = "NULL+" + std::to_string(i);
        item->Level = 2;
        item->Note = i == 1 ? "" : "note";
        list.Add(std::move(item));
    }
    TMemoryStream first;
    WriteReportAudits(list, first);
    first.SetPosition(0);
    TAuditItemList back;
    // With false, compiled texts are kept as written.
    ReadReportAudits(back, first, false);
    ASSERT_EQ(back.Count(), 4);
    EXPECT_EQ(back.GetItem(0).AuditTag, "SH00000000");
    EXPECT_EQ(back.GetItem(0).Number, 0);
    EXPECT_EQ(back.GetItem(2).Number, 2);
    TMemoryStream second;
    WriteReportAudits(back, second);
    EXPECT_EQ(second.Bytes(), first.Bytes());

    first.SetPosition(0);
    // Passing true rewrites Hz, here NULL+0 into 0+0. InitialCompiled keeps the text read, and
    // that is what WriteReportAudits stores.
    ReadReportAudits(back, first, true);
    EXPECT_EQ(back.GetItem(1).Hz, "0+0");
    EXPECT_EQ(back.GetItem(1).InitialCompiled(), "NULL+0");
    TMemoryStream third;  // the stored form keeps the compiled text as first given
    WriteReportAudits(back, third);
    EXPECT_EQ(third.Bytes(), first.Bytes());
}

TEST(StreamRecords, CalcItems)
{
    const TCalcItem item{"合计", 1, "A1+B1", "Nc1\x01+", "grp"};
    // Fields are joined by 0x02 in the order name, formula, mode, compiled text, group; a 0x01
    // inside a field is kept as is.
    const std::string text = CalcItemToText(item);
    EXPECT_EQ(text,
              "合计\x02"
              "A1+B1\x02"
              "1\x02"
              "Nc1\x01+\x02"
              "grp");
    TCalcItem back;
    // TextToCalcItem returns the name as well as filling the item.
    EXPECT_EQ(TextToCalcItem(text, back), "合计");
    EXPECT_EQ(back, item);
    TCalcItem partial;
    TextToCalcItem(
        "n\x02"
        "f\x02"
        "7\x02"
        "c\x02"
        "  g  ",
        partial);
    // A mode of 7 is read as 1, and the group is trimmed.
    EXPECT_EQ(partial.Mode, 1);
    EXPECT_EQ(partial.Group, "g");
    // With a single piece every other field is reset, so values left from the previous call do not
    // survive.
    TextToCalcItem("only", partial);
    EXPECT_EQ(partial, (TCalcItem{"only", 1, "", "", ""}));
    EXPECT_EQ(ListToCalcItems(CalcItemsToList({item, partial})), (std::vector<TCalcItem>{item, partial}));
}

TEST(StreamRecords, ReportKindCodes)
{
    // Kind k maps to codes[k], for example kind 3 to 5; with the flag true every kind maps to 4.
    const int codes[8] = {0, 1, 2, 5, 6, 7, 8, 10};
    for (int kind = 0; kind < 8; ++kind) {
        EXPECT_EQ(ReportKindToFileType(kind, false), codes[kind]);
        EXPECT_EQ(ReportKindToFileType(kind, true), 4);
    }
    // The reverse table sends 5 back to 3 and both 3 and 4 to kind 0. 10 is not in it and gives
    // -1, although kind 7 writes 10.
    const int kinds[9] = {0, 1, 2, 0, 0, 3, 4, 5, 6};
    for (int code = 0; code < 9; ++code)
        EXPECT_EQ(FileTypeToReportKind(static_cast<std::uint8_t>(code)), kinds[code]);
    EXPECT_EQ(FileTypeToReportKind(10), -1);
}

}  // namespace
}  // namespace qs::lib

namespace qs::lib {
namespace {

TEST(AuditTags, ValidTagsAndTaggedLists)
{
    struct Case {
        const char* tag;
        bool valid;
    } cases[] = {{"SH00000001", true},  {"XY12345678", true},  {"SH0000001", false}, {"SH00000001 ", false},
                 {"SH-0000001", false}, {"SHabcdefgh", false}, {"", false}};
    // The valid cases are ten characters, two letters then eight digits; a short digit run, a
    // trailing space, a dash, lowercase letters and an empty string fail.
    for (const Case& c : cases) EXPECT_EQ(IsValidAuditTag(c.tag), c.valid) << c.tag;

    TAuditItemList list;
    list.Add(MakeBuiltinAuditItem());  // "SH00000000" does not count
    EXPECT_FALSE(HasTaggedAudits(list));
    auto untagged = std::make_unique<TAuditItem>();
    untagged->AuditTag = "note";
    list.Add(std::move(untagged));
    // A tag that fails IsValidAuditTag does not make the list tagged.
    EXPECT_FALSE(HasTaggedAudits(list));
    auto tagged = std::make_unique<TAuditItem>();
    tagged->AuditTag = "SH00000012";
    list.Add(std::move(tagged));
    EXPECT_TRUE(HasTaggedAudits(list));

    // A tag is taken off the front of a text only when it is valid.
    std::string rest = "SH00000012\tA1>0", tag;
    // PopAuditTag removes a valid tag and its tab from the front and returns it in tag. Otherwise
    // it clears tag, dropping the value from the previous call, and leaves the text whole.
    PopAuditTag(rest, tag);
    EXPECT_EQ(tag, "SH00000012");
    EXPECT_EQ(rest, "A1>0");
    rest = "SH0000001\tA1>0";
    PopAuditTag(rest, tag);
    EXPECT_EQ(tag, "");
    EXPECT_EQ(rest, "SH0000001\tA1>0");
}

}  // namespace
}  // namespace qs::lib
