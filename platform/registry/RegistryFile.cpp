/*
 * Converts a registry tree to and from its line-based text and moves that text between memory and
 * disk. Lookups fold ASCII case; subkeys are kept sorted by folded name while values keep
 * insertion order. FormatTree writes each key as a [path] header followed by its values, then
 * recurses into subkeys in order; ParseTree reads the lines back, each header creating its full
 * path from the root, and fails with the file name and line number on anything malformed.
 * WriteText replaces a file through a flushed temporary file and a rename, and FolderLock
 * serializes access with flock on a .lock file in the folder.
 */
#include "platform/registry/RegistryFile.h"

#include "platform/base/Error.h"
#include "platform/fs/Path.h"
#include "platform/registry/Texts.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace qs::reg {

namespace {

// Only ASCII letters fold; bytes of UTF-8 sequences pass unchanged, so non-ASCII names compare by
// exact bytes.
char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool FoldedLess(std::string_view a, std::string_view b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // Comparing as unsigned char sorts bytes 0x80 and above after all ASCII.
        return static_cast<unsigned char>(Fold(x)) < static_cast<unsigned char>(Fold(y));
    });
}

// The length of the well-formed UTF-8 character at text[i], or 0 when the bytes there are not one.
std::size_t Utf8Length(std::string_view text, std::size_t i)
{
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t n = 0;
    // The continuation range 80..BF is narrowed for some leads below; two-byte leads start at C2
    // because C0 and C1 could only start overlong forms.
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        if (lead == 0xE0) lo = 0xA0;  // no overlong forms
        if (lead == 0xED) hi = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        if (lead == 0xF0) lo = 0x90;
        // F0 with 90 as the lowest second byte rejects overlong forms; F4 with 8F as the highest
        // rejects code points above U+10FFFF.
        if (lead == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    // Checking i + n against the size first keeps every byte read inside text.
    if (i + n > text.size() || byte(i + 1) < lo || byte(i + 1) > hi) return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    return n;
}

std::string Escape(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Printable ASCII other than the three reserved characters is written as is.
        if (c >= 0x20 && c < 0x7F && c != '%' && c != '"' && c != '\\') {
            out += static_cast<char>(c);
            ++i;
        } else if (std::size_t n = c >= 0x80 ? Utf8Length(text, i) : 0) {
            out.append(text.substr(i, n));
            i += n;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
            ++i;
        }
    }
    return out;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Reads one file line; `line` counts for the messages.
class LineParser {
public:
    LineParser(std::string_view fileName, std::size_t line) : m_fileName(fileName), m_line(line) {}

    [[noreturn]] void Fail() const
    {
        throw Exception(std::string(kDamagedFile) + std::string(m_fileName) + " (line " +
                        std::to_string(m_line) + ")");
    }

    std::string Unescape(std::string_view text) const
    {
        std::string out;
        out.reserve(text.size());
        for (std::size_t i = 0; i < text.size(); ++i) {
            // Escape never leaves a raw quote or backslash in a text, so either one means damage.
            // %HH decodes to any byte: %41 gives "A".
            if (text[i] == '"' || text[i] == '\\') Fail();
            if (text[i] != '%') {
                out += text[i];
                continue;
            }
            // hi is read only when two characters follow the %, and lo only when hi is a hex
            // digit, so a "%4" at the end fails instead of reading past the text.
            int hi = i + 2 < text.size() ? HexDigit(text[i + 1]) : -1;
            int lo = hi >= 0 ? HexDigit(text[i + 2]) : -1;
            if (lo < 0) Fail();
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        }
        return out;
    }

    // A quoted text at `pos`; `pos` moves past its closing quote.
    std::string Quoted(std::string_view line, std::size_t& pos) const
    {
        if (pos >= line.size() || line[pos] != '"') Fail();
        // Escape never leaves a raw quote inside a text, so the first quote that follows closes
        // it.
        std::size_t end = line.find('"', pos + 1);
        if (end == std::string_view::npos) Fail();
        std::string text = Unescape(line.substr(pos + 1, end - pos - 1));
        pos = end + 1;
        return text;
    }

    Key& Section(Key& root, std::string_view path) const
    {
        Key* key = &root;
        std::size_t start = 0;
        // The path is split on raw backslashes before unescaping, so a name that contains %5C
        // keeps its backslash. Each part is created when missing, so a header for a deep key
        // creates its parents; an empty part, from two backslashes in a row or one at either end,
        // is damage.
        while (start <= path.size()) {
            std::size_t end = std::min(path.find('\\', start), path.size());
            std::string part = Unescape(path.substr(start, end - start));
            if (part.empty()) Fail();
            key = &key->AddSubKey(part);
            start = end + 1;
        }
        return *key;
    }

    Value ValueLine(std::string_view line) const
    {
        Value value;
        std::size_t pos = 0;
        value.name = Quoted(line, pos);
        if (pos >= line.size() || line[pos] != '=') Fail();
        ++pos;
        constexpr std::string_view kDword = "dword:";
        // An integer is exactly "dword:" plus eight hex digits, as FormatKey writes it: 0000002a
        // gives 42, and ffffffff gives -1 after the cast to int32.
        if (line.substr(pos).starts_with(kDword)) {
            std::string_view digits = line.substr(pos + kDword.size());
            if (digits.size() != 8) Fail();
            std::uint32_t bits = 0;
            for (char c : digits) {
                int d = HexDigit(c);
                if (d < 0) Fail();
                bits = bits * 16 + static_cast<std::uint32_t>(d);
            }
            value.type = DataType::Integer;
            value.integer = static_cast<std::int32_t>(bits);
        } else {
            value.type = DataType::String;
            value.text = Quoted(line, pos);
            // Anything after the closing quote is damage.
            if (pos != line.size()) Fail();
        }
        return value;
    }

private:
    std::string_view m_fileName;
    std::size_t m_line;
};

void FormatKey(const Key& key, const std::string& path, std::string& out)
{
    // The root gets a "[]" header only when it has values; every other key gets a header even
    // without values, which keeps empty keys in the file.
    if (!path.empty() || !key.values.empty()) out += "\n[" + path + "]\n";
    for (const Value& v : key.values) {
        out += '"' + Escape(v.name) + "\"=";
        if (v.type == DataType::Integer) {
            char hex[16];
            // Printed as the unsigned 32-bit pattern so negative numbers round-trip: -1 becomes
            // ffffffff.
            std::snprintf(hex, sizeof hex, "%08x", static_cast<std::uint32_t>(v.integer));
            out += std::string("dword:") + hex + "\n";
        } else {
            out += '"' + Escape(v.text) + "\"\n";
        }
    }
    for (const auto& sub : key.subkeys)
        FormatKey(*sub, path.empty() ? Escape(sub->name) : path + "\\" + Escape(sub->name), out);
}

void ThrowErrno(const std::string& what) { throw Exception(what + ": " + std::strerror(errno)); }

}  // namespace

bool SameName(std::string_view a, std::string_view b)
{
    // Names are equal ignoring ASCII case when neither is folded-less than the other; the size
    // check rejects most mismatches before comparing.
    return a.size() == b.size() && !FoldedLess(a, b) && !FoldedLess(b, a);
}

Key* Key::FindSubKey(std::string_view subName) const
{
    for (const auto& sub : subkeys)
        if (SameName(sub->name, subName)) return sub.get();
    return nullptr;
}

Key& Key::AddSubKey(std::string_view subName)
{
    if (Key* existing = FindSubKey(subName)) return *existing;
    // upper_bound on folded names keeps subkeys sorted, which fixes the order of GetKeyNames and
    // of the sections in the file.
    auto pos = std::upper_bound(
        subkeys.begin(), subkeys.end(), subName,
        [](std::string_view n, const std::unique_ptr<Key>& k) { return FoldedLess(n, k->name); });
    auto key = std::make_unique<Key>();
    key->name = std::string(subName);
    return **subkeys.insert(pos, std::move(key));
}

bool Key::RemoveSubKey(std::string_view subName)
{
    auto it = std::find_if(subkeys.begin(), subkeys.end(),
                           [&](const std::unique_ptr<Key>& k) { return SameName(k->name, subName); });
    if (it == subkeys.end()) return false;
    subkeys.erase(it);
    return true;
}

Value* Key::FindValue(std::string_view valueName)
{
    auto it = std::find_if(values.begin(), values.end(),
                           [&](const Value& v) { return SameName(v.name, valueName); });
    return it == values.end() ? nullptr : &*it;
}

const Value* Key::FindValue(std::string_view valueName) const
{
    auto it = std::find_if(values.begin(), values.end(),
                           [&](const Value& v) { return SameName(v.name, valueName); });
    return it == values.end() ? nullptr : &*it;
}

std::string FormatTree(const Key& root, std::string_view rootName)
{
    std::string out =
        "; Quillstack registry " + std::string(rootName) +
        "\n; Texts are UTF-8; any other byte, and % \" \\ in names and texts, are written %HH.\n";
    FormatKey(root, "", out);
    return out;
}

std::unique_ptr<Key> ParseTree(std::string_view text, std::string_view fileName)
{
    auto root = std::make_unique<Key>();
    Key* current = root.get();
    std::size_t lineNo = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        if (line.ends_with('\r')) line.remove_suffix(1);  // edited on Windows
        start = end + 1;
        LineParser parser(fileName, ++lineNo);
        // Every line counts, blank and comment lines included, so a message names the line as it
        // appears in the file.
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            if (line.back() != ']') parser.Fail();
            std::string_view path = line.substr(1, line.size() - 2);
            // "[]" returns to the root. A header reuses an existing key, so a key's section may
            // appear again later in the file.
            current = path.empty() ? root.get() : &parser.Section(*root, path);
            continue;
        }
        Value value = parser.ValueLine(line);
        if (current->FindValue(value.name)) parser.Fail();  // written twice: not our file
        current->values.push_back(std::move(value));
    }
    return root;
}

std::string ReadText(const std::string& fileName)
{
    int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A missing file reads as empty text, which parses to an empty root, so a new registry
        // needs no file.
        if (errno == ENOENT) return {};
        ThrowErrno(kCannotRead + fileName);
    }
    std::string text;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        // EINTR retries the read; other errors close the descriptor with errno kept, so the
        // message names the real error.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int savedErrno = errno;
            ::close(fd);
            errno = savedErrno;
            ThrowErrno(kCannotRead + fileName);
        }
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

void WriteText(const std::string& fileName, std::string_view text)
{
    // mkstemp replaces the six X's with a unique suffix and creates the file beside the target, so
    // rename stays on one file system and replaces the target atomically.
    std::string temp = fileName + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) ThrowErrno(kCannotWrite + fileName);
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes also ends the loop; the length check below then fails.
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    // The data is flushed before the rename, so after a crash the name points at either the old
    // file or the complete new one.
    bool ok = done == text.size() && ::fsync(fd) == 0;
    ::close(fd);
    ok = ok && ::rename(temp.c_str(), fileName.c_str()) == 0;
    // On any failure the temporary file is removed and the old file is left as it was.
    if (!ok) {
        const int savedErrno = errno;
        ::unlink(temp.c_str());
        errno = savedErrno;
        ThrowErrno(kCannotWrite + fileName);
    }
}

FolderLock::FolderLock(const std::string& folder)
{
    // The folder is created first so the lock file can be opened inside it.
    fs::CreateFolders(folder);
    const std::string lockName = folder + ".lock";
    m_fd = ::open(lockName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0) ThrowErrno(kCannotLock + lockName);
    // flock waits until no other holder remains; EINTR restarts the wait.
    while (::flock(m_fd, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        const int savedErrno = errno;
        ::close(m_fd);
        errno = savedErrno;
        ThrowErrno(kCannotLock + lockName);
    }
}

// Closing the descriptor releases the flock.
FolderLock::~FolderLock() { ::close(m_fd); }

}  // namespace qs::reg
