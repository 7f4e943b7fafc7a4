/*
 * Shared text helpers for package writers and readers. TLineWriter gathers GBK lines in one string
 * and hands them to the stream once 64 KiB has built up. TLineReader reads 64 KiB blocks and hands
 * out each line as a view into the block, or into a gathered buffer when the line spans blocks.
 * Bytes takes raw counts from the same block position, so lines and fixed-length long texts can
 * follow each other in one stream.
 */
#include "packages/PackageText.h"

#include "lib/Escape.h"
#include "lib/OptionText.h"
#include "lib/StrUtil.h"
#include "packages/Texts.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "share/api/facade/RpAbstractTask.h"

#include <algorithm>
#include <cstring>

namespace qs::packages {

namespace {
constexpr std::size_t kFlushAt = 64 * 1024;
}  // namespace

// Placeholders take the arguments in order. Extra arguments are ignored, and placeholders left
// without an argument stay literal: FillIn("%s of %d", {"a"}) gives "a of %d". "%%" has no meaning
// of its own.
std::string FillIn(std::string_view pattern, std::initializer_list<std::string_view> args)
{
    std::string out;
    auto next = args.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && (pattern[i + 1] == 's' || pattern[i + 1] == 'd') &&
            next != args.end()) {
            out += *next++;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

// A value counts as plain only when every byte lies above space and below DEL, other than
// backslash, comma and double quote. A space or any non-ASCII byte sends it through EscapeStr and
// CsvQuoteStr.
std::string EncodeValue3(std::string_view value)
{
    // Most values (numbers, codes) hold nothing to escape or quote.
    const bool plain = std::all_of(value.begin(), value.end(), [](char c) {
        return c > ' ' && c < '\x7F' && c != '\\' && c != ',' && c != '"';
    });
    return plain ? std::string(value) : lib::CsvQuoteStr(lib::EscapeStr(value), ',', '"');
}

// Unlike EncodeValue3, a space still counts as plain, and only EscapeCrLf is applied before
// quoting.
std::string EncodeValue1(std::string_view value)
{
    const bool plain = std::all_of(value.begin(), value.end(), [](char c) {
        return c >= ' ' && c < '\x7F' && c != '\\' && c != ',' && c != '"';
    });
    return plain ? std::string(value) : lib::CsvQuoteStr(lib::EscapeCrLf(value), ',', '"');
}

bool IsErrNumber(char typeLetter, std::string_view value)
{
    return (typeLetter == 'I' || typeLetter == 'N') && enc::AsciiLower(value) == "err";
}

std::string CutLoneLeadByte(std::string_view value)
{
    // A lone byte stands in memory as a private-use character (U+F780 and up, UTF-8 lead 0xEF); a text
    // without such a lead has none.
    if (value.find('\xEF') == std::string_view::npos) return std::string(value);
    const std::string gbk = enc::Utf8ToGbk(value);
    std::size_t pos = 0, last = 0;
    // Walks the GBK characters so that last ends on the start of the final one, keeping a trail
    // byte from being taken for a lead.
    while (pos < gbk.size()) {
        last = pos;
        pos += enc::GbkCharLength(gbk, pos);
    }
    if (gbk.empty()) return std::string(value);
    const auto byte = static_cast<unsigned char>(gbk[last]);
    // Only a final character of one byte in the range 0x81 to 0xFE is cut; anything else comes
    // back unchanged.
    if (last + 1 != gbk.size() || byte < 0x81 || byte > 0xFE) return std::string(value);
    return enc::GbkToUtf8(std::string_view(gbk).substr(0, last));
}

void CheckOneLine(std::string_view key, std::string_view value)
{
    if (value.find_first_of("\r\n") == std::string_view::npos) return;
    throw Exception(FillIn(texts::kLineBreakInValue, {key, lib::EscapeCrLf(value)}));
}

// A cell whose DataType is 0 is written as 'X'.
char FieldTypeLetter(const api::TRpDataCellInfo& info) { return info.DataType ? info.DataType : 'X'; }

bool IsLongTextType(char typeLetter) { return typeLetter == 'M' || typeLetter == 'X'; }

std::string ObjectText(std::string_view bytes) { return enc::GbkToUtf8(bytes); }
std::string ObjectBytes(std::string_view text) { return enc::Utf8ToGbk(text); }

std::string BannerStructureLine(api::IRpReport& report)
{
    const int count = report.GetCellCount();
    std::string ids, names;
    // ids and names each end with a trailing comma, for example "1,2,".
    for (int i = 0; i < count; ++i) {
        const api::TRpDataCellInfo info = report.GetCellInfo(i);
        ids += std::to_string(info.Id) + ',';
        names += info.FieldName + ',';
    }
    std::string line;
    lib::WriteListOption(line, "reportName", report.GetName());
    lib::WriteListOption(line, "reportType", report.GetTypeName());
    lib::WriteListOption(line, "fieldCount", std::to_string(count));
    lib::WriteListOption(line, "uniqueIDs", ids);
    lib::WriteListOption(line, "fieldNames", names);
    return line;
}

std::string CellsLine(api::IRpReport& report)
{
    std::string line = "cells=";
    const int count = report.GetCellCount();
    for (int i = 0; i < count; ++i) {
        const api::TRpDataCellInfo info = report.GetCellInfo(i);
        if (i > 0) line += ',';
        // Each cell is written as name/letter/width/id, for example "F1/N/12/3".
        line += info.FieldName + '/' + FieldTypeLetter(info) + '/' + std::to_string(info.Width) + '/' +
                std::to_string(info.Id);
    }
    return line;
}

void TLineWriter::Line(std::string_view utf8)
{
    if (enc::IsAscii(utf8))
        m_buffer += utf8;
    else
        m_buffer += enc::Utf8ToGbk(utf8);
    m_buffer += "\r\n";
    // The check comes after the append, so one long line can take the buffer well past 64 KiB
    // before it is written.
    if (m_buffer.size() >= kFlushAt) Flush();
}

void TLineWriter::Raw(std::string_view bytes)
{
    m_buffer += bytes;
    if (m_buffer.size() >= kFlushAt) Flush();
}

void TLineWriter::Flush()
{
    if (m_buffer.empty()) return;
    m_stream->WriteBuffer(m_buffer);
    // m_written grows only here, by the bytes actually passed to the stream.
    m_written += static_cast<std::int64_t>(m_buffer.size());
    m_buffer.clear();
}

void TLineWriter::SwitchTo(lib::TStream& stream)
{
    // Flushing first sends bytes buffered so far to the old stream, before later ones go to the
    // new one.
    Flush();
    m_stream = &stream;
}

std::vector<std::string> SplitCommaFields(std::string_view line)
{
    std::vector<std::string> fields;
    // Room for every comma's field at once: a row of many values is not moved as the vector grows.
    fields.reserve(static_cast<std::size_t>(std::count(line.begin(), line.end(), ',')) + 1);
    // Quoted commas merge fields, so the count from the reservation is an upper bound.
    for (lib::TFieldCursor cursor = line; cursor;) fields.push_back(lib::FetchCsvField(cursor, ',', '"'));
    return fields;
}

namespace {

// The line's bytes without their CRs: lines end in CR LF, so the usual CR is the last byte; a line with
// CRs inside is copied into scratch without them.
std::string_view WithoutCrs(std::string_view bytes, std::string& scratch)
{
    if (!bytes.empty() && bytes.back() == '\r') bytes.remove_suffix(1);
    if (bytes.find('\r') == std::string_view::npos) return bytes;
    // The view then points into scratch, so it stays valid only until the next line that needs
    // scratch.
    scratch.assign(bytes);
    std::erase(scratch, '\r');
    return scratch;
}

}  // namespace

void DecodeGbkLine(std::string_view bytes, std::string& line)
{
    // Most lines are ASCII, which needs no conversion.
    if (enc::IsAscii(bytes))
        line.assign(bytes);
    else
        line = enc::GbkToUtf8(bytes);
}

bool TLineReader::Next(std::string& line)
{
    std::string_view bytes;
    if (!NextBytes(bytes)) return false;
    DecodeGbkLine(bytes, line);
    return true;
}

// Lines are cut at LF. The LF counts in m_consumed but not in the line. Example: "a\r\nb" gives
// "a", then "b", then false. Text after the last LF comes back as a line, but an empty remainder
// does not.
bool TLineReader::NextBytes(std::string_view& bytes)
{
    // A line that lies whole in the block is handed from there; only one that spans blocks is gathered.
    m_bytes.clear();
    bool gathered = false;
    for (;;) {
        // This is also true on the first call, when the block is still empty.
        if (m_pos == m_block.size()) {
            if (m_end) break;
            m_block.resize(kBlock);
            const std::size_t got = m_stream->Read(m_block.data(), m_block.size());
            m_block.resize(got);
            m_pos = 0;
            if (got == 0) {
                m_end = true;
                break;
            }
        }
        const char* begin = m_block.data() + m_pos;
        const auto* lf = static_cast<const char*>(std::memchr(begin, '\n', m_block.size() - m_pos));
        const std::size_t length = lf ? static_cast<std::size_t>(lf - begin) : m_block.size() - m_pos;
        m_consumed += static_cast<std::int64_t>(length);
        m_pos += length;
        // The limit covers what is gathered plus this segment, checked before anything is appended
        // or returned.
        if (m_bytes.size() + length > m_maxLine)
            throw EPackageFault(FillIn(texts::kLineTooLong, {std::to_string(m_maxLine)}));
        // A line that lies whole in the current block is returned as a view into it, with no copy.
        if (lf && !gathered) {
            ++m_pos;
            ++m_consumed;
            bytes = WithoutCrs(std::string_view(begin, length), m_scratch);
            return true;
        }
        m_bytes.append(begin, length);
        gathered = true;
        if (lf) {
            ++m_pos;
            ++m_consumed;
            bytes = WithoutCrs(m_bytes, m_scratch);
            return true;
        }
    }
    if (m_bytes.empty()) return false;
    bytes = WithoutCrs(m_bytes, m_scratch);
    return true;
}

std::string TLineReader::Bytes(std::int64_t count)
{
    // A negative count, or one past the line limit, fails before anything is read.
    if (count < 0 || static_cast<std::uint64_t>(count) > m_maxLine)
        throw EPackageFault(FillIn(texts::kLongTextTooLong, {std::to_string(count)}));
    std::string bytes;
    const auto wanted = static_cast<std::size_t>(count);
    while (bytes.size() < wanted) {
        // Reading continues where NextBytes stopped in the current block. An end of stream before
        // count bytes are in fails with kLongTextCut, and a count of 0 returns empty.
        if (m_pos == m_block.size()) {
            m_block.resize(kBlock);
            const std::size_t got = m_end ? 0 : m_stream->Read(m_block.data(), m_block.size());
            m_block.resize(got);
            m_pos = 0;
            if (got == 0) {
                m_end = true;
                throw EPackageFault(FillIn(texts::kLongTextCut, {std::to_string(count)}));
            }
        }
        const std::size_t take = std::min(wanted - bytes.size(), m_block.size() - m_pos);
        bytes.append(m_block, m_pos, take);
        m_pos += take;
        m_consumed += static_cast<std::int64_t>(take);
    }
    return bytes;
}

}  // namespace qs::packages
