// The reply of the report server: a head of tagged blocks ("<result>", "<message>", "<exception>",
// "<option>", other blocks skipped) and, after the line "<detail>", a payload of raw bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qs::transport {

// Where the bytes of a payload go as they arrive.
using TPayloadSink = std::function<void(std::string_view bytes)>;

class TServerResult {
public:
    // Reads a reply (GBK bytes). Raises for an empty reply, an HTML error page (its text shown) and a
    // block that is not closed ("Eof"). The payload is what follows the "<detail>" line.
    void Parse(std::string_view reply);
    void Clear();

    // The same reading of a reply as it arrives: Begin, Feed with the bytes as they come, End. The head
    // (up to the "<detail>" line) is kept, at most maxHead bytes, and read as soon as it is whole, so a
    // sink may ask IsZip; the payload goes to the sink when one is given, else into Payload(), at most
    // maxPayload bytes. A longer head or payload raises "too large" at once.
    void Begin(std::uint64_t maxHead, std::uint64_t maxPayload, TPayloadSink sink = {});
    void Feed(std::string_view bytes);
    void End();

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
    void ReadHead();
    void Deliver(std::string_view payload);

    std::string m_result;
    std::string m_message;
    std::string m_exception;
    std::string m_option;
    std::string m_payload;
    bool m_hasPayload = false;
    // The reply being read.
    std::string m_head;
    std::size_t m_scanned = 0;  // the head's bytes whose lines were looked at
    std::string m_closing;      // the closing line of the block being read; empty outside blocks
    std::uint64_t m_received = 0;
    std::uint64_t m_maxHead = 0;
    std::uint64_t m_maxPayload = 0;
    TPayloadSink m_sink;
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

// Inflating a zlib stream piece by piece into a sink, at most maxBytes bytes out; raises for damaged data
// or a larger result. Finish raises when the stream did not end.
class TInflater {
public:
    TInflater(std::uint64_t maxBytes, TPayloadSink sink);
    ~TInflater();
    TInflater(const TInflater&) = delete;
    TInflater& operator=(const TInflater&) = delete;
    void Write(std::string_view deflated);
    void Finish();
    bool Ended() const noexcept { return m_ended; }

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    std::uint64_t m_maxBytes;
    std::uint64_t m_written = 0;
    TPayloadSink m_sink;
    bool m_ended = false;
};

// An inflated zlib stream of at most maxBytes bytes; raises for damaged data or a larger result.
std::string InflateCapped(std::string_view deflated, std::uint64_t maxBytes);

}  // namespace qs::transport
