#include "transport/ServerResult.h"

#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "transport/Texts.h"

#include <zlib.h>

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
        if (AtEnd()) throw Exception(texts::kReplyEof);
        std::size_t end = m_bytes.find('\n', m_pos);
        if (end == std::string_view::npos) end = m_bytes.size();
        std::string line;
        for (std::size_t i = m_pos; i < end; ++i)
            if (m_bytes[i] != '\r') line += m_bytes[i];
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
    Clear();
    // An empty reply would leave an empty message, which reads as a silent cancel.
    if (reply.empty()) throw Exception(texts::kEmptyReply);
    if (reply.size() > 6 && enc::AsciiUpper(reply.substr(0, 6)) == "<HTML>")
        throw Exception(std::string(texts::kErrorPage) + "\r\n" + PageText(reply));
    TLineReader reader(reply);
    while (!reader.AtEnd()) {
        const std::string line = reader.Next();
        if (line.empty()) continue;
        if (line == "<detail>") {
            m_payload.assign(reply.substr(reader.Position() > reply.size() ? reply.size() : reader.Position()));
            m_hasPayload = true;
            return;
        }
        if (line == "<result>")
            m_result = ReadBlock(reader, "</result>");
        else if (line == "<message>")
            m_message = ReadBlock(reader, "</message>");
        else if (line == "<exception>")
            m_exception = ReadBlock(reader, "</exception>");
        else if (line == "<option>")
            m_option = ReadBlock(reader, "</option>");
        else
            ReadBlock(reader,
                      "</" + (line.size() > 2 ? line.substr(1, line.size() - 2) : std::string()) + ">");
    }
}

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

std::string InflateCapped(std::string_view deflated, std::uint64_t maxBytes)
{
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) throw Exception(texts::kBadDeflate);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.data()));
    zs.avail_in = static_cast<uInt>(deflated.size());
    std::string out;
    char buffer[65536];
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        zs.next_out = reinterpret_cast<Bytef*>(buffer);
        zs.avail_out = sizeof buffer;
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            inflateEnd(&zs);
            throw Exception(texts::kBadDeflate);
        }
        out.append(buffer, sizeof buffer - zs.avail_out);
        if (out.size() > maxBytes) {
            inflateEnd(&zs);
            throw Exception(texts::kReplyTooLarge);
        }
    }
    inflateEnd(&zs);
    return out;
}

}  // namespace qs::transport
