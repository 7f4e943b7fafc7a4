// The records of the binary task and report streams: strings, counted string lists, rectangles, integer
// pairs, border lines, fonts, cell lines, diagonal-header labels, picture blocks, audit items, print
// options, calculated indicators and the stored report-kind code. Readers are strict: a record that the
// stream cannot supply in full raises EReadError.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lib/Records.h"
#include "lib/Stream.h"

namespace qs::lib {

class TAuditItem;
class TAuditItemList;

// An object that writes itself to a stream and reads itself back (pictures, OLE objects).
class IStreamPersist {
public:
    virtual ~IStreamPersist() = default;
    virtual void SaveToStream(TStream& stream) const = 0;
    virtual void LoadFromStream(TStream& stream) = 0;
};

void WriteCStr(std::string_view s, TStream& stream);
// A string and its terminator; EReadError when the stream ends before the terminator.
void ReadCStr(std::string& s, TStream& stream);
std::string ReadCStr(TStream& stream);

// At most 255 entries; the 255th holds every further line joined by CR LF.
void WriteStringsToStream(const std::vector<std::string>& list, TStream& stream);
void ReadStringsFromStream(std::vector<std::string>& list, TStream& stream);

void WriteRect(const TRect& rect, TStream& stream);
void ReadRect(TRect& rect, TStream& stream);
void WriteIntPair(const TIntPair& pair, TStream& stream);
void ReadIntPair(TIntPair& pair, TStream& stream);

void InitBorderLine(TBorderLine& line);
void WriteBorderLine(const TBorderLine& line, TStream& stream);
void ReadBorderLine(TBorderLine& line, TStream& stream);

// The name is stored as its index in the report's font-name list.
void WriteFontRecord(const std::vector<std::string>& fontNames, const TFont& font, TStream& stream);
// Sets size, styles and colour. Returns -1 after setting the name "宋体", else the name index read.
int ReadFontRecord(TFont& font, TStream& stream);

void WriteCellLine(const TCellLine& line, TStream& stream);
void ReadCellLine(TCellLine& line, TStream& stream);
void WriteBiasLabel(const TBiasLabelInfo& label, TStream& stream);
void ReadBiasLabel(TBiasLabelInfo& label, TStream& stream);

// Picture blocks: the length, then the bytes the object writes; the Ex form repeats the length after.
void WriteObjectBlock(const IStreamPersist& object, TStream& stream);
void WriteObjectBlockEx(const IStreamPersist& object, TStream& stream);
inline void WriteGraphicBlock(const IStreamPersist& graphic, TStream& stream)
{
    WriteObjectBlock(graphic, stream);
}
void ReadGraphicBlock(IStreamPersist& graphic, TStream& stream);
void ReadGraphicBlockEx(IStreamPersist& graphic, TStream& stream);

// The audit items of a report after the built-in first item. Writing sets a level outside 1-5 to 1.
void WriteReportAudits(TAuditItemList& audits, TStream& stream);
// Clears the list, reads the items and puts the built-in item in front.
void ReadReportAudits(TAuditItemList& audits, TStream& stream, bool replaceNulls);
// The audit line of one item, and the item of one line (numbered by the caller).
std::string AuditItemToLine(TAuditItem& item);
void LineToAuditItem(std::string_view line, TAuditItem& item);

// The print options; rows per page and the sum flag only for report kinds 1 and 3.
void WritePrintOption(int reportKind, const TPrintOption& options, TStream& stream);
void ReadPrintOption(int reportKind, TPrintOption& options, TStream& stream);

std::string CalcItemToText(const TCalcItem& item);
std::string TextToCalcItem(std::string_view text, TCalcItem& item);  // returns the name
std::vector<std::string> CalcItemsToList(const std::vector<TCalcItem>& items);
std::vector<TCalcItem> ListToCalcItems(const std::vector<std::string>& list);

// The kind byte of a report file. The information report is stored as 4 whatever its kind.
std::uint8_t ReportKindToFileType(int kind, bool isXxb);
// -1 for a code that names no kind.
int FileTypeToReportKind(std::uint8_t code);

}  // namespace qs::lib
