// The text layer that the package writers and readers share: the package IDs, the encoding of values on
// value lines, the check that keeps head and unit values on their line, the structure lines, and the line
// writer that puts UTF-8 lines on disk as GBK lines ended by CR LF.
#pragma once

#include "lib/Stream.h"
#include "platform/base/Error.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace qs::api {
class IRpReport;
struct TRpDataCellInfo;
}  // namespace qs::api

namespace qs::packages {

// Version 3.0 packages and server data files.
inline constexpr char kPackageId3[] = "{8289FDC7-3AA6-4EF6-85FE-5B94A234BA0A}";
// Banner (version 1.0) packages.
inline constexpr char kBannerId[] = "quillstack data package version 1.0";

// The pattern with each "%s" or "%d" replaced by the next argument, in order.
std::string FillIn(std::string_view pattern, std::initializer_list<std::string_view> args);

// A value of a version 3.0 value line: escaped with EscapeStr, then quoted (inner quotes doubled) when it
// holds a comma or a double quote.
std::string EncodeValue3(std::string_view value);
// A value of a banner package, a unit text file or a data log: EscapeCrLf, then quoted the same way.
std::string EncodeValue1(std::string_view value);
// Numbers that failed to calculate hold "err" (any case); packages carry them empty.
bool IsErrNumber(char typeLetter, std::string_view value);
// The value without a last lone lead byte of a double-byte character (a cut character in a C field).
std::string CutLoneLeadByte(std::string_view value);
// Raises the line-break message when the value holds CR or LF: a head or unit value so written would
// split its line and every reader would lose the package's layout.
void CheckOneLine(std::string_view key, std::string_view value);

// The type letter of a field as packages write it ('X' for the long-text object type).
char FieldTypeLetter(const api::TRpDataCellInfo& info);
// Long texts (M and X) travel in their own blocks in fixed-layout reports.
bool IsLongTextType(char typeLetter);
// Object (X) cells hold bytes (their hexadecimal text while the task reads them so): on value lines
// they travel as the text those bytes read as GBK, which the escapes and the line's GBK form give back
// byte for byte; ObjectBytes turns such a value, once unescaped, into the bytes again.
std::string ObjectText(std::string_view bytes);
std::string ObjectBytes(std::string_view text);

// The structure line of a banner package: reportName, reportType, fieldCount, uniqueIDs, fieldNames.
std::string BannerStructureLine(api::IRpReport& report);
// The "cells=" line of a version 3.0 structure entry: name/type/width/id, joined by ",".
std::string CellsLine(api::IRpReport& report);

// Writes UTF-8 lines as GBK with CR LF, and raw bytes, through a buffer.
class TLineWriter {
public:
    explicit TLineWriter(lib::TStream& stream) : m_stream(&stream) {}
    ~TLineWriter() = default;
    TLineWriter(const TLineWriter&) = delete;
    TLineWriter& operator=(const TLineWriter&) = delete;

    void Line(std::string_view utf8);
    // GBK bytes, written as they are.
    void Raw(std::string_view bytes);
    // Writes what is buffered; must be called before the stream is switched or finished.
    void Flush();
    // Flushes, then writes to another stream (the compressor after the head).
    void SwitchTo(lib::TStream& stream);
    // Bytes handed to the writer so far.
    std::int64_t Written() const noexcept { return m_written; }

private:
    lib::TStream* m_stream;
    std::string m_buffer;
    std::int64_t m_written = 0;
};

// A fault of a file being read (damaged, cut or hostile); the reader's caller adds the file's name.
class EPackageFault : public qs::Exception {
public:
    using qs::Exception::Exception;
};

// The longest line a package reader takes (GBK bytes); a longer one means a damaged or hostile file.
inline constexpr std::size_t kMaxPackageLine = 64u << 20;

// The comma fields of a value line; double quotes enclose a field that holds commas. The line may be the
// GBK bytes of the file as well: neither a comma nor a double quote is ever part of a GBK character.
std::vector<std::string> SplitCommaFields(std::string_view line);
// GBK line bytes as UTF-8, into line (whose room is reused).
void DecodeGbkLine(std::string_view bytes, std::string& line);

// Reads GBK lines ended by LF (CR dropped) as UTF-8, a block at a time, refusing lines longer than the
// limit. Consumed counts the bytes of the lines returned, so that a caller can go on from there in the
// stream underneath (the compressed body after a head line).
class TLineReader {
public:
    explicit TLineReader(lib::TStream& stream, std::size_t maxLine = kMaxPackageLine)
        : m_stream(&stream), m_maxLine(maxLine)
    {
    }

    // The next line; false when the stream has no byte left.
    bool Next(std::string& line);
    // The next line's GBK bytes as the file holds them (CRs dropped), valid until the next call: for
    // value lines, whose fields are cut and unescaped before they are converted.
    bool NextBytes(std::string_view& bytes);
    std::int64_t Consumed() const noexcept { return m_consumed; }
    // Exactly count raw bytes (a long text of a known length); a fault when the stream ends earlier or
    // count passes the limit.
    std::string Bytes(std::int64_t count);

private:
    static constexpr std::size_t kBlock = 65536;

    lib::TStream* m_stream;
    std::size_t m_maxLine;
    std::string m_block;
    std::string m_bytes;    // a line that spans blocks, gathered
    std::string m_scratch;  // a line with CRs inside, without them
    std::size_t m_pos = 0;
    bool m_end = false;
    std::int64_t m_consumed = 0;
};

}  // namespace qs::packages
