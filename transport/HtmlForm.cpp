/*
 * Builds HTML form submissions. Fields and files gathered in THtmlForm become either a GBK query
 * string or a multipart/form-data body. TRequestBody holds that body as a list of in-memory byte
 * segments and file segments, each sized when it is added, so the total length is known before
 * sending. Read streams the file contents in rather than loading them, and Rewind lets the same
 * body be read again.
 */
#include "transport/HtmlForm.h"

#include "lib/StrUtil.h"
#include "lib/Stream.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "transport/NetFunc.h"

#include <sys/stat.h>
#include <random>

namespace qs::transport {

namespace {

// The name of a file without its folder (either separator).
std::string NameWithoutFolder(const std::string& path)
{
    // Example: "C:\dir/a.txt" gives "a.txt"; a name without any separator is returned whole.
    const std::size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The char is compared as unsigned, so GBK bytes of 0x80 and above never count as control
// characters.
bool IsControl(char ch) { return static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f; }

// A name as the quoted string of a part's Content-Disposition (RFC 7578, as browsers send it): a quote
// as %22, CR and LF as %0D and %0A, so that no name can end the string or the header line. Other control
// characters are written the same way.
std::string QuotedPartName(const std::string& name)
{
    std::string out = "\"";
    // Escaping is done on the GBK bytes. Example: a"b becomes "a%22b", with the quotes.
    for (const char ch : enc::Utf8ToGbk(name)) {
        if (ch == '"' || IsControl(ch))
            AppendPercentByte(out, static_cast<unsigned char>(ch));
        else
            out += ch;
    }
    return out + '"';
}

// Field names go into a header and into the query as they are: a control character in one is refused.
void CheckFieldName(const std::string& name)
{
    for (const char ch : name)
        if (IsControl(ch)) throw Exception("表单字段名含有控制字符:" + lib::RemoveControlChars(name));
}

}  // namespace

TRequestBody::~TRequestBody()
{
    if (m_file) std::fclose(m_file);
}

TRequestBody::TRequestBody(TRequestBody&& other) noexcept { *this = std::move(other); }

// The source gives up its file handle and reports size 0, so only one of the two bodies ever
// closes the file.
TRequestBody& TRequestBody::operator=(TRequestBody&& other) noexcept
{
    if (this != &other) {
        if (m_file) std::fclose(m_file);
        m_segments = std::move(other.m_segments);
        m_size = other.m_size;
        m_segment = other.m_segment;
        m_offset = other.m_offset;
        m_file = other.m_file;
        other.m_file = nullptr;
        other.m_size = 0;
    }
    return *this;
}

void TRequestBody::AddBytes(std::string bytes)
{
    // m_size is the sum of every segment's size, which is exactly the number of bytes the reads
    // will yield.
    m_size += bytes.size();
    Segment segment;
    segment.size = bytes.size();
    segment.bytes = std::move(bytes);
    m_segments.push_back(std::move(segment));
}

void TRequestBody::AddFile(const std::string& path)
{
    const std::string local = fs::Resolve(path);
    struct stat info {};
    // Only regular files are accepted. The size is fixed here, and a file that later grows is read
    // only up to it.
    if (::stat(local.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) throw Exception("无法打开文件:" + path);
    Segment segment;
    segment.file = local;
    segment.size = static_cast<std::uint64_t>(info.st_size);
    m_size += segment.size;
    m_segments.push_back(std::move(segment));
}

void TRequestBody::Rewind()
{
    // The segments are kept, so the same body can be sent again from its first byte.
    if (m_file) std::fclose(m_file);
    m_file = nullptr;
    m_segment = 0;
    m_offset = 0;
}

std::size_t TRequestBody::Read(char* buffer, std::size_t count)
{
    // Reads cross segment boundaries. Example: with a 10-byte segment, a 5-byte file and count 12,
    // the call copies 10 bytes, moves on, opens the file and reads 2. The next call resumes at
    // offset 2, and a return of 0 means the end.
    std::size_t done = 0;
    while (done < count && m_segment < m_segments.size()) {
        const Segment& segment = m_segments[m_segment];
        const std::uint64_t left = segment.size - m_offset;
        if (left == 0) {
            if (m_file) std::fclose(m_file);
            m_file = nullptr;
            ++m_segment;
            m_offset = 0;
            continue;
        }
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, count - done));
        if (segment.file.empty()) {
            segment.bytes.copy(buffer + done, want, static_cast<std::size_t>(m_offset));
        } else {
            if (!m_file) {
                m_file = std::fopen(segment.file.c_str(), "rb");
                // Seeking to m_offset lets the file be opened again partway through its segment
                // and still continue where reading stopped.
                if (!m_file || std::fseek(m_file, static_cast<long>(m_offset), SEEK_SET) != 0)
                    throw Exception("无法打开文件:" + segment.file);
            }
            // A file that shrank after it was measured cannot fill the length already announced.
            if (std::fread(buffer + done, 1, want, m_file) != want)
                throw Exception("读文件出错:" + segment.file);
        }
        done += want;
        m_offset += want;
    }
    return done;
}

void THtmlForm::AddField(const std::string& name, const std::string& value)
{
    CheckFieldName(name);
    // An empty kind marks a plain field. Values are kept as given and encoded only when the form
    // is sent.
    m_elements.push_back({"", name, value});
}

void THtmlForm::AddFile(const std::string& name, const std::string& fileName)
{
    CheckFieldName(name);
    m_elements.push_back({"file", name, fileName});
    // A single file is enough to make the whole form multipart.
    m_contentType = "multipart/form-data";
}

void THtmlForm::Clear()
{
    m_elements.clear();
    m_contentType.clear();
}

bool THtmlForm::HasSecret() const
{
    for (const TFormElement& element : m_elements)
        if (element.kind.empty() && (enc::SameText(element.name, "pw") || enc::SameText(element.name, "pwd")))
            return true;
    return false;
}

std::string THtmlForm::GetMethod() const
{
    // A form with a content type (set here only by AddFile) always posts. Otherwise it posts only
    // when the query would exceed kMaxGetQuery, and an empty form uses get.
    if (!m_elements.empty() && !m_contentType.empty()) return "post";
    return GetUrlEncoded().size() > kMaxGetQuery ? "post" : "get";
}

std::string THtmlForm::GetUrlEncoded() const
{
    std::string out;
    for (const TFormElement& element : m_elements) {
        if (!out.empty()) out += '&';
        // Names are converted to GBK but not URL-encoded, and CheckFieldName has already refused
        // control characters in them.
        out += enc::Utf8ToGbk(element.name);
        out += '=';
        out += UrlEncode(element.value);
    }
    return out;
}

std::string THtmlForm::MakeBoundary()
{
    // The alphabet has 64 characters, so pick's range of 0–63 never reaches the terminating NUL.
    // The result is 8 hyphens followed by 30 random characters.
    static constexpr char kAlphabet[] = "/-abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device seed;
    std::mt19937 random(seed());
    std::uniform_int_distribution<int> pick(0, 63);
    std::string out = "--------";
    for (int i = 0; i < 30; ++i) out += kAlphabet[pick(random)];
    return out;
}

TRequestBody THtmlForm::MakeMultipart(const std::string& delimiter) const
{
    TRequestBody body;
    // Headers and text values build up in head. At a file part, head is flushed as a bytes segment
    // followed by the file segment, so file contents are never copied into memory. Example: one
    // field a=1 with delimiter D gives D, CRLF, the disposition with name="a", a blank line, 1,
    // CRLF, D--, CRLF.
    std::string head;
    for (std::size_t i = 0; i < m_elements.size(); ++i) {
        const TFormElement& element = m_elements[i];
        // Each part after the first starts with a CRLF, which ends the value or file before it.
        if (i > 0) head += "\r\n";
        head += delimiter + "\r\n";
        head += "Content-Disposition: form-data; name=" + QuotedPartName(element.name);
        if (element.kind == "file") {
            head += "; filename=" + QuotedPartName(NameWithoutFolder(element.value));
            head += "\r\nContent-Type: application/octor-stream\r\n\r\n";
            body.AddBytes(std::move(head));
            head.clear();
            body.AddFile(element.value);
        } else {
            head += "\r\n\r\n" + enc::Utf8ToGbk(element.value);
        }
    }
    head += "\r\n" + delimiter + "--\r\n";
    body.AddBytes(std::move(head));
    return body;
}

void THtmlForm::WriteMultipart(const std::string& delimiter, lib::TStream& stream) const
{
    // The body is written in 64 KiB chunks until Read returns 0. File errors are thrown from Read
    // and leave the stream partly written.
    TRequestBody body = MakeMultipart(delimiter);
    char buffer[65536];
    while (const std::size_t n = body.Read(buffer, sizeof buffer)) stream.Write(buffer, n);
}

}  // namespace qs::transport
