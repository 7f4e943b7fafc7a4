/*
 * Reads a server reply. Its head is a run of blocks, each "<tag>" line closed by "</tag>",
 * optionally followed by a "<detail>" line after which every byte is payload. Begin, any number of
 * Feed calls, then End must come in that order; Parse does all three. Feed finds the end of the
 * head as lines arrive and passes the payload to a sink or keeps it in memory, and ReadHead fills
 * result, message, exception and option. The option block is "key=value" lines read through
 * TPairs, and TInflater inflates zlib data in chunks with a cap on its output.
 */
#include "transport/ServerResult.h"

#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "transport/Texts.h"

#include <zlib.h>

#include <algorithm>

namespace qs::transport {

namespace {

// The reply's lines, read one by one; CR bytes are dropped.
class TLineReader {
public:
    explicit TLineReader(std::string_view bytes) : m_bytes(bytes) {}
    bool AtEnd() const noexcept { return m_pos >= m_bytes.size(); }
    std::size_t Position() const noexcept { return m_pos; }
    // The next line (without its end, CR bytes dropped); raises "Eof" past the end.
    std::string Next()
    {
        // A block whose closing line never comes makes ReadBlock step past the end and raise here.
        if (AtEnd()) throw Exception(texts::kReplyEof);
        std::size_t end = m_bytes.find('\n', m_pos);
        if (end == std::string_view::npos) end = m_bytes.size();
        std::string line;
        for (std::size_t i = m_pos; i < end; ++i)
            if (m_bytes[i] != '\r') line += m_bytes[i];
        // A last line with no "\n" sets the position one past the end, which AtEnd also takes as
        // the end.
        m_pos = end + 1;
        return line;
    }

private:
    std::string_view m_bytes;
    std::size_t m_pos = 0;
};

// The lines up to the closing tag, joined by CR LF (GBK to UTF-8).
std::string ReadBlock(TLineReader& reader, const std::string& closing)
{
    std::string text;
    // Example: lines "a", "b", "</result>" give "a\r\nb", since the CR LF after the last line is
    // trimmed. The closing line must match exactly once CR bytes are dropped.
    for (std::string line = reader.Next(); line != closing; line = reader.Next()) text += line + "\r\n";
    if (text.size() >= 2) text.resize(text.size() - 2);
    return enc::GbkToUtf8(text);
}

// The text of an HTML page without its tags, for a message.
std::string PageText(std::string_view page)
{
    std::string text;
    bool inTag = false;
    for (const char ch : page) {
        // Everything between "<" and ">" is dropped, so "<p>Error</p>" gives "Error".
        if (ch == '<')
            inTag = true;
        else if (ch == '>')
            inTag = false;
        else if (!inTag && ch != '\r')
            text += ch;
    }
    return enc::GbkCut(enc::GbkToUtf8(text), TServerResult::kMaxPageText);
}

}  // namespace

void TServerResult::Clear()
{
    m_result.clear();
    m_message.clear();
    m_exception.clear();
    m_option.clear();
    m_payload.clear();
    m_hasPayload = false;
}

void TServerResult::Parse(std::string_view reply)
{
    // No limits apply: the whole reply is already in memory.
    Begin(UINT64_MAX, UINT64_MAX);
    Feed(reply);
    End();
}

void TServerResult::Begin(std::uint64_t maxHead, std::uint64_t maxPayload, TPayloadSink sink)
{
    Clear();
    m_head.clear();
    // All scan state is reset, so one object can read several replies in turn.
    m_scanned = 0;
    m_closing.clear();
    m_received = 0;
    m_maxHead = maxHead;
    m_maxPayload = maxPayload;
    m_sink = std::move(sink);
}

namespace {

std::string WithoutCr(std::string_view line)
{
    std::string text;
    for (const char ch : line)
        if (ch != '\r') text += ch;
    return text;
}

// The line that closes the block a line opens ("<tag>" gives "</tag>").
std::string ClosingOf(const std::string& line)
{
    // The first and last characters are dropped whatever they are: "<result>" gives "</result>",
    // and a line of two or fewer characters gives "</>".
    return "</" + (line.size() > 2 ? line.substr(1, line.size() - 2) : std::string()) + ">";
}

}  // namespace

void TServerResult::Feed(std::string_view bytes)
{
    m_received += bytes.size();
    if (!m_hasPayload) {
        // The bytes from m_scanned to the old end of m_head hold no "\n", or they would have been
        // read, so the search starts at the new bytes. Lines are still taken from m_scanned, so a
        // line split over two chunks arrives whole.
        const std::size_t searchFrom = std::max(m_scanned, m_head.size());
        m_head.append(bytes);
        // Only the "<detail>" line outside every block ends the head, as the head's reading sees it.
        for (std::size_t end = m_head.find('\n', searchFrom); end != std::string::npos;
             end = m_head.find('\n', m_scanned)) {
            const std::size_t start = m_scanned;
            const std::string line = WithoutCr(std::string_view(m_head).substr(start, end - start));
            m_scanned = end + 1;
            // Lines inside a block are skipped until its closing line, so a "<detail>" line inside
            // a message does not end the head.
            if (!m_closing.empty()) {
                if (line == m_closing) m_closing.clear();
            } else if (line == "<detail>") {
                const std::string rest = m_head.substr(m_scanned);
                // The head is cut before the "<detail>" line and read now, so an error page raises
                // before any payload reaches the sink. Bytes already received after that line are
                // payload.
                m_head.resize(start);
                m_hasPayload = true;
                ReadHead();
                if (!rest.empty()) Deliver(rest);
                return;
            } else if (!line.empty()) {
                m_closing = ClosingOf(line);
            }
        }
        // Only the head counts against maxHead, and the check comes after the whole chunk is
        // scanned, so a head ending in this chunk is never refused.
        if (m_head.size() > m_maxHead) throw Exception(texts::kReplyTooLarge);
        return;
    }
    Deliver(bytes);
}

void TServerResult::Deliver(std::string_view bytes)
{
    // A sink gets every payload byte with no cap here; maxPayload bounds only the copy kept in
    // memory.
    if (m_sink) {
        m_sink(bytes);
        return;
    }
    if (m_payload.size() + bytes.size() > m_maxPayload) throw Exception(texts::kReplyTooLarge);
    m_payload.append(bytes);
}

void TServerResult::End()
{
    // The head was already read when "<detail>" arrived.
    if (m_hasPayload) return;
    // The last line may come without its end.
    if (m_closing.empty() && m_scanned < m_head.size() &&
        WithoutCr(std::string_view(m_head).substr(m_scanned)) == "<detail>") {
        m_head.resize(m_scanned);
        m_hasPayload = true;
    }
    // An empty reply would leave an empty message, which reads as a silent cancel.
    if (m_received == 0) throw Exception(texts::kEmptyReply);
    ReadHead();
}

void TServerResult::ReadHead()
{
    // The match ignores case, so "<html>" also counts; the error carries the page's text without
    // its tags.
    if (m_received > 6 && m_head.size() >= 6 &&
        enc::AsciiUpper(std::string_view(m_head).substr(0, 6)) == "<HTML>")
        throw Exception(std::string(texts::kErrorPage) + "\r\n" + PageText(m_head));
    TLineReader reader(m_head);
    while (!reader.AtEnd()) {
        const std::string line = reader.Next();
        if (line.empty()) continue;
        if (line == "<result>")
            m_result = ReadBlock(reader, "</result>");
        else if (line == "<message>")
            m_message = ReadBlock(reader, "</message>");
        else if (line == "<exception>")
            m_exception = ReadBlock(reader, "</exception>");
        else if (line == "<option>")
            m_option = ReadBlock(reader, "</option>");
        else
            ReadBlock(reader, ClosingOf(line));
    }
}

// The "format" key matches without regard to case; the value must be exactly "zip".
bool TServerResult::IsZip() const { return TPairs(m_option).Value("format") == "zip"; }

std::string TServerResult::PayloadBytes(std::uint64_t maxBytes) const
{
    if (IsZip()) return InflateCapped(m_payload, maxBytes);
    if (m_payload.size() > maxBytes) throw Exception(texts::kReplyTooLarge);
    return m_payload;
}

void TPairs::SetText(std::string_view text)
{
    m_items.clear();
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        // Example: "format=zip\r" gives format and zip. Lines with no "=" or a leading "=" are
        // skipped, and a repeated key keeps its first position and its last value.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::size_t eq = line.find('=');
        if (eq != std::string_view::npos && eq > 0)
            Set(std::string(line.substr(0, eq)), std::string(line.substr(eq + 1)));
        start = end + 1;
    }
}

std::string TPairs::Value(std::string_view key) const
{
    for (const auto& [name, value] : m_items)
        if (enc::SameText(name, key)) return value;
    return {};
}

bool TPairs::Has(std::string_view key) const
{
    for (const auto& item : m_items)
        if (enc::SameText(item.first, key)) return true;
    return false;
}

void TPairs::Set(const std::string& key, const std::string& value)
{
    for (auto& item : m_items)
        if (enc::SameText(item.first, key)) {
            item.second = value;
            return;
        }
    m_items.emplace_back(key, value);
}

std::string TPairs::Text() const
{
    std::string text;
    for (const auto& [name, value] : m_items) {
        if (!text.empty()) text += "\r\n";
        text += name + "=" + value;
    }
    return text;
}

struct TInflater::Impl {
    z_stream zs{};
};

TInflater::TInflater(std::uint64_t maxBytes, TPayloadSink sink)
    : m_impl(std::make_unique<Impl>()), m_maxBytes(maxBytes), m_sink(std::move(sink))
{
    if (inflateInit(&m_impl->zs) != Z_OK) throw Exception(texts::kBadDeflate);
}

TInflater::~TInflater() { inflateEnd(&m_impl->zs); }

void TInflater::Write(std::string_view deflated)
{
    z_stream& zs = m_impl->zs;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.data()));
    zs.avail_in = static_cast<uInt>(deflated.size());
    char buffer[65536];
    // What follows the end of the stream is not part of it.
    while (!m_ended) {
        zs.next_out = reinterpret_cast<Bytef*>(buffer);
        zs.avail_out = sizeof buffer;
        const int rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) throw Exception(texts::kBadDeflate);
        const std::size_t got = sizeof buffer - zs.avail_out;
        if (got > 0) {
            m_written += got;
            // The count runs over all Write calls, and the chunk that passes maxBytes is never
            // handed to the sink.
            if (m_written > m_maxBytes) throw Exception(texts::kReplyTooLarge);
            m_sink(std::string_view(buffer, got));
        }
        if (rc == Z_STREAM_END) m_ended = true;
        // Z_BUF_ERROR means inflate could make no progress. When the input is used up and the
        // buffer was not filled, all output so far has been passed on. Either way the loop waits
        // for more input.
        if (rc == Z_BUF_ERROR || (zs.avail_in == 0 && zs.avail_out != 0)) break;
    }
}

void TInflater::Finish()
{
    // A stream cut short before its end raises here, even when every byte given so far inflated.
    if (!m_ended) throw Exception(texts::kBadDeflate);
}

std::string InflateCapped(std::string_view deflated, std::uint64_t maxBytes)
{
    std::string out;
    TInflater inflater(maxBytes, [&](std::string_view bytes) { out.append(bytes); });
    inflater.Write(deflated);
    inflater.Finish();
    return out;
}

}  // namespace qs::transport
