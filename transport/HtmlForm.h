// The form of one HTTP request: ordinary fields and file parts, sent as a URL-encoded query or body (GBK)
// or as a multipart body. Request bodies stream from their files, so a large package is never held in
// memory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace qs::lib {
class TStream;
}

namespace qs::transport {

struct TFormElement {
    std::string kind;   // "file" for a file part, empty for an ordinary field
    std::string name;   // UTF-8
    std::string value;  // UTF-8; a file part's full path
};

// A request body made of byte runs and whole files, read in order. Files are opened on first read.
class TRequestBody {
public:
    TRequestBody() = default;
    ~TRequestBody();
    TRequestBody(const TRequestBody&) = delete;
    TRequestBody& operator=(const TRequestBody&) = delete;
    TRequestBody(TRequestBody&&) noexcept;
    TRequestBody& operator=(TRequestBody&&) noexcept;

    void AddBytes(std::string bytes);
    // Raises when the file cannot be read.
    void AddFile(const std::string& path);
    std::uint64_t Size() const noexcept { return m_size; }
    // The next bytes, at most count; 0 at the end. Raises when a file cannot be read any more.
    std::size_t Read(char* buffer, std::size_t count);
    // Back to the start (for a request that is sent again).
    void Rewind();

private:
    struct Segment {
        std::string bytes;
        std::string file;  // not empty: the segment is this file
        std::uint64_t size = 0;
    };
    std::vector<Segment> m_segments;
    std::uint64_t m_size = 0;
    std::size_t m_segment = 0;
    std::uint64_t m_offset = 0;
    std::FILE* m_file = nullptr;
};

class THtmlForm {
public:
    // Both raise when the field's name holds a control character.
    void AddField(const std::string& name, const std::string& value);
    // Also makes the form a multipart form.
    void AddFile(const std::string& name, const std::string& fileName);
    void Clear();

    const std::vector<TFormElement>& Elements() const noexcept { return m_elements; }
    const std::string& ContentType() const noexcept { return m_contentType; }
    bool HasSecret() const;  // a field named "pw" or "pwd" (never sent in a URL)

    // "post" with a file part; else "get", or "post" when the encoded query is longer than 300 characters.
    std::string GetMethod() const;
    // name=UrlEncode(value) pairs joined by "&"; names as they are (GBK).
    std::string GetUrlEncoded() const;
    // "--------" and 30 random characters of "/-a..zA..Z0..9".
    static std::string MakeBoundary();
    // The multipart body with the delimiter "--" + boundary. Field and file names are quoted as RFC 7578
    // says: a quote as %22, CR and LF (and other control characters) as %0D, %0A and so on.
    TRequestBody MakeMultipart(const std::string& delimiter) const;
    // The same body written into a stream (for callers that want it in memory).
    void WriteMultipart(const std::string& delimiter, lib::TStream& stream) const;

    static constexpr std::size_t kMaxGetQuery = 300;

private:
    std::vector<TFormElement> m_elements;
    std::string m_contentType;
};

}  // namespace qs::transport
