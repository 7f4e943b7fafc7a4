/*
 * Moves bytes, strings and text lines between TStream objects, converting text between UTF-8 in
 * memory and GBK in the stream. The line and tag readers work byte by byte through ReadByte, which
 * reports the end of the stream as false instead of raising. Each routine therefore decides for
 * itself whether running out of bytes is an error. SkipToLine and ReadLinesUntil test AtEnd before
 * each line, so they raise their own end message instead of the one from ReadStreamLineEof.
 */
#include "lib/StreamUtil.h"

#include <algorithm>
#include <vector>

#include "lib/RtlText.h"
#include "lib/Texts.h"
#include "platform/encoding/Gbk.h"

namespace qs::lib {

namespace {

constexpr std::size_t kCopyBuffer = 32768;

bool ReadByte(TStream& stream, char& c) { return stream.Read(&c, 1) == 1; }

}  // namespace

std::int64_t CopyStreamAll(TStream& source, TStream& dest)
{
    std::vector<char> buffer(kCopyBuffer);
    std::int64_t total = 0;
    // The copy stops at the first read that yields nothing, which is taken as the end of the
    // source.
    for (std::size_t n; (n = source.Read(buffer.data(), buffer.size())) > 0;) {
        dest.WriteBuffer(buffer.data(), n);
        total += static_cast<std::int64_t>(n);
    }
    return total;
}

std::int64_t CopyStreamBytes(std::int32_t count, TStream& source, TStream& dest)
{
    if (count <= 0) return 0;
    const std::size_t want = static_cast<std::size_t>(count);
    // The buffer is no larger than the count, so a small copy does not allocate the full 32768
    // bytes.
    std::vector<char> buffer(std::min(kCopyBuffer, want));
    std::size_t total = 0;
    while (total < want) {
        const std::size_t n = source.Read(buffer.data(), std::min(buffer.size(), want - total));
        // A source that runs dry ends the copy early, and the return value then falls short of
        // count.
        if (n == 0) break;
        dest.WriteBuffer(buffer.data(), n);
        total += n;
    }
    return static_cast<std::int64_t>(total);
}

std::string ReadStreamStr(TStream& stream, int count)
{
    if (count <= 0) return std::string();
    std::string bytes(static_cast<std::size_t>(count), '\0');
    stream.ReadBuffer(bytes.data(), bytes.size());
    return bytes;
}

int WriteStreamStr(TStream& stream, std::string_view s, int count)
{
    if (count > 0 && static_cast<std::size_t>(count) < s.size())
        s = s.substr(0, static_cast<std::size_t>(count));
    stream.WriteBuffer(s);
    return static_cast<int>(s.size());
}

int WriteStreamPChar(TStream& stream, std::string_view s)
{
    std::string bytes = enc::Utf8ToGbk(s.substr(0, s.find('\0')));
    bytes += '\0';
    stream.WriteBuffer(bytes);
    return static_cast<int>(bytes.size());
}

std::string ReadStreamPChar(TStream& stream)
{
    std::string bytes;
    for (char c; ReadByte(stream, c) && c != '\0';) bytes += c;
    return enc::GbkToUtf8(bytes);
}

int WriteStreamLine(TStream& stream, std::string_view s)
{
    const std::string bytes = enc::Utf8ToGbk(s) + "\r\n";
    stream.WriteBuffer(bytes);
    return static_cast<int>(bytes.size());
}

void ReadStreamLineEof(TStream& stream, bool& eof, std::string& line)
{
    char c;
    // The first byte is read apart from the loop so that an empty stream raises, while a stream
    // that ends mid-line still returns the partial line with eof set.
    if (!ReadByte(stream, c)) throw qs::Exception(texts::kEofLine);
    std::string bytes;
    for (;;) {
        if (c == '\n' || c == '\0') break;
        // A CR is dropped wherever it sits, not only before LF.
        if (c != '\r') bytes += c;
        if (!ReadByte(stream, c)) {
            eof = true;
            break;
        }
    }
    line = enc::GbkToUtf8(bytes);
}

std::string ReadStreamLine(TStream& stream)
{
    bool eof = false;
    std::string line;
    ReadStreamLineEof(stream, eof, line);
    return line;
}

namespace {

// The next line, or false at the end of the stream.
bool NextLine(TStream& stream, std::string& line)
{
    if (stream.AtEnd()) return false;
    line = ReadStreamLine(stream);
    return true;
}

}  // namespace

void SkipToLine(TStream& stream, std::string_view line)
{
    for (std::string got; NextLine(stream, got);)
        if (got == line) return;
    throw qs::Exception(texts::kEof);
}

std::string ReadLinesUntil(TStream& stream, std::string_view endLine, bool trimLines)
{
    // With trimLines the end line is trimmed too, so "END " matches a stream line " END".
    const std::string wanted = trimLines ? Trim(endLine) : std::string(endLine);
    std::string out;
    bool first = true;
    for (std::string line; NextLine(stream, line);) {
        if (trimLines) line = Trim(line);
        if (line == wanted) return out;
        if (!first) out += "\r\n";
        out += line;
        first = false;
    }
    throw qs::Exception(texts::kEof);
}

std::string ReadUntilTag(TStream& stream, std::string_view tag)
{
    // Matching is done on GBK bytes, as the stream holds them, so no byte has to be converted
    // before it is compared.
    const std::string gbkTag = enc::Utf8ToGbk(tag);
    std::string bytes;
    for (;;) {
        if (stream.AtEnd()) throw qs::Exception(texts::kNotFindPrefix + std::string(tag) + "!");
        char c;
        // AtEnd was checked just above, so this read yields a byte.
        ReadByte(stream, c);
        bytes += c;
        // Example: tag "]]" and stream bytes "ab]]c" return "ab" and leave the position on "c".
        if (bytes.size() >= gbkTag.size() &&
            std::string_view(bytes).substr(bytes.size() - gbkTag.size()) == gbkTag) {
            bytes.resize(bytes.size() - gbkTag.size());
            return enc::GbkToUtf8(bytes);
        }
    }
}

}  // namespace qs::lib
