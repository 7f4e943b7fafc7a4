// The reply of the report server: a head of tagged blocks ("<result>", "<message>", "<exception>",
// "<option>", other blocks skipped) and, after the line "<detail>", a payload of raw bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qs::transport {

class TServerResult {
public:
    // Reads a reply (GBK bytes). Raises for an empty reply, an HTML error page (its text shown) and a
    // block that is not closed ("Eof"). The payload is what follows the "<detail>" line.
    void Parse(std::string_view reply);
    void Clear();

    bool IsOk() const { return m_result == "OK"; }
    // The option "format" is "zip": the payload is a zlib stream.
    bool IsZip() const;
    bool HasPayload() const noexcept { return m_hasPayload; }

    const std::string& Result() const noexcept { return m_result; }
    const std::string& Message() const noexcept { return m_message; }
    const std::string& ExceptionText() const noexcept { return m_exception; }
    const std::string& Option() const noexcept { return m_option; }
    const std::string& Payload() const noexcept { return m_payload; }  // raw bytes
    // The payload inflated when IsZip, else as it is; at most maxBytes bytes.
    std::string PayloadBytes(std::uint64_t maxBytes) const;

    // The most text of an HTML error page shown to the user.
    static constexpr std::size_t kMaxPageText = 2000;

private:
    std::string m_result;
    std::string m_message;
    std::string m_exception;
    std::string m_option;
    std::string m_payload;
    bool m_hasPayload = false;
};

// The pairs of "key=value" lines (LF or CR LF) as a lookup ignoring case; the first "=" splits.
class TPairs {
public:
    TPairs() = default;
    explicit TPairs(std::string_view text) { SetText(text); }
    void SetText(std::string_view text);
    std::string Value(std::string_view key) const;
    bool Has(std::string_view key) const;
    void Set(const std::string& key, const std::string& value);
    const auto& Items() const noexcept { return m_items; }
    std::string Text() const;  // "key=value" lines joined by CR LF, in the order read

private:
    std::vector<std::pair<std::string, std::string>> m_items;
};

// An inflated zlib stream of at most maxBytes bytes; raises for damaged data or a larger result.
std::string InflateCapped(std::string_view deflated, std::uint64_t maxBytes);

}  // namespace qs::transport
