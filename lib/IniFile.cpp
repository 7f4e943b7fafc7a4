/*
 * Keeps an INI file as a vector of lines, each with its own line end, so that joining them gives
 * back the file byte for byte except for changed lines. Every lookup scans the lines again:
 * FindSection gives the span from a header to the next header, and FindKey searches that span.
 * Reads and writes are built on these two. Changes touch only m_lines and m_modified; UpdateFile
 * is the only step that writes to disk.
 */
#include "lib/IniFile.h"

#include "lib/FileUtils.h"
#include "lib/NumberText.h"
#include "lib/RtlText.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"

#include <filesystem>
#include <optional>

namespace qs::lib {

namespace {

constexpr std::size_t npos = std::string::npos;

// The name of a "[section]" line, or false when the line is not one.
bool SectionName(std::string_view line, std::string& name)
{
    std::string t = Trim(line);
    if (t.empty() || t.front() != '[') return false;
    // Takes the text between "[" and the first "]"; without a "]" the rest of the line is the
    // name, so "[abc" names "abc".
    name = Trim(std::string_view(t).substr(1, t.find(']') - 1));
    return true;
}

// Key and value of a line inside a section; a line without "=" is a key without a value.
bool KeyValue(std::string_view line, std::string& key, std::string& value)
{
    std::string t = Trim(line);
    // Comments (";") and headers are not key lines; "a=b=c" gives key "a" and value "b=c".
    if (t.empty() || t.front() == ';' || t.front() == '[') return false;
    std::size_t eq = t.find('=');
    key = Trim(std::string_view(t).substr(0, eq));
    value = eq == npos ? std::string() : Trim(std::string_view(t).substr(eq + 1));
    return true;
}

bool SameName(std::string_view a, std::string_view b) { return enc::SameText(a, b); }

}  // namespace

TIniFile::TIniFile(std::string fileName) : m_fileName(std::move(fileName))
{
    // An empty name is the in-memory form, and nothing is read.
    if (m_fileName.empty()) return;
    std::optional<std::string> bytes = TryLoadFile(m_fileName);
    if (!bytes) return;
    std::string text = enc::GbkToUtf8(*bytes);
    std::size_t pos = 0;
    // Splits on LF and keeps any CR in the line end, so "a\r\nb" becomes {"a","\r\n"} and
    // {"b",""}. A text that ends with a line end adds no empty last line.
    while (pos < text.size()) {
        std::size_t nl = text.find('\n', pos);
        Line line;
        if (nl == npos) {
            line.text = text.substr(pos);
            pos = text.size();
        } else {
            std::size_t end = nl;
            if (end > pos && text[end - 1] == '\r') --end;
            line.text = text.substr(pos, end - pos);
            line.end = text.substr(end, nl + 1 - end);
            pos = nl + 1;
        }
        m_lines.push_back(std::move(line));
    }
}

bool TIniFile::FindSection(std::string_view section, Range& range) const
{
    std::string name;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        // Only the first section of that name is found. Its range runs to the next header line or
        // to the end, blank lines included.
        if (!SectionName(m_lines[i].text, name) || !SameName(name, section)) continue;
        range.header = i;
        range.end = i + 1;
        while (range.end < m_lines.size() && !SectionName(m_lines[range.end].text, name)) ++range.end;
        return true;
    }
    return false;
}

std::size_t TIniFile::FindKey(const Range& range, std::string_view key) const
{
    std::string k, v;
    for (std::size_t i = range.header + 1; i < range.end; ++i)
        if (KeyValue(m_lines[i].text, k, v) && SameName(k, key)) return i;
    return npos;
}

std::string TIniFile::NewLineEnd() const
{
    // New lines follow the file's own habit; a new file gets CR LF as on Windows.
    for (const Line& l : m_lines)
        if (!l.end.empty()) return l.end;
    return "\r\n";
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const
{
    Range r;
    if (!FindSection(section, r)) return std::string(def);
    std::size_t i = FindKey(r, key);
    if (i == npos) return std::string(def);
    std::string k, v;
    KeyValue(m_lines[i].text, k, v);
    // Only one matching pair of quotes is removed: 'x' gives x, while "x' stays as it is.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

int TIniFile::ReadInteger(std::string_view section, std::string_view key, int def) const
{
    // Reads with an empty default, so a missing key and a value that is not a number both end in
    // def.
    return StrToIntDefault(ReadString(section, key, ""), def);
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const
{
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    // Set first, even when the new value equals the old one.
    m_modified = true;
    Range r;
    if (!FindSection(section, r)) {
        // A new section goes at the end, after a blank line unless the last line is already blank.
        // A last line without a line end gets one first, so the header starts its own line.
        std::string end = NewLineEnd();
        if (!m_lines.empty()) {
            if (m_lines.back().end.empty()) m_lines.back().end = end;
            if (!Trim(m_lines.back().text).empty()) m_lines.push_back(Line{"", end});
        }
        m_lines.push_back(Line{"[" + std::string(section) + "]", end});
        m_lines.push_back(Line{std::string(key) + "=" + std::string(value), end});
        return;
    }
    std::size_t i = FindKey(r, key);
    if (i != npos) {
        // The key keeps the spelling it has in the file.
        std::string k, v;
        // The rewritten line loses the spaces around "=": " Key = 1 " becomes "Key=" + value.
        KeyValue(m_lines[i].text, k, v);
        m_lines[i].text = k + "=" + std::string(value);
        return;
    }
    // After the last non-blank line of the section, so that a blank line before the next section stays.
    std::size_t at = r.end;
    while (at > r.header + 1 && Trim(m_lines[at - 1].text).empty()) --at;
    // Example: header at 3, "a=1" at 4, a blank at 5 and the next header at 6. Here at becomes 5,
    // and the key goes between "a=1" and the blank.
    std::string end = NewLineEnd();
    // Only the file's last line can lack a line end; it gets one so that the inserted line does
    // not join it.
    if (m_lines[at - 1].end.empty()) m_lines[at - 1].end = end;
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(at),
                   Line{std::string(key) + "=" + std::string(value), end});
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int value)
{
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

bool TIniFile::SectionExists(std::string_view section) const
{
    Range r;
    return FindSection(section, r);
}

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const
{
    Range r;
    return FindSection(section, r) && FindKey(r, key) != npos;
}

std::vector<std::string> TIniFile::ReadSection(std::string_view section) const
{
    std::vector<std::string> keys;
    Range r;
    if (!FindSection(section, r)) return keys;
    std::string k, v;
    for (std::size_t i = r.header + 1; i < r.end; ++i)
        if (KeyValue(m_lines[i].text, k, v)) keys.push_back(k);
    return keys;
}

std::vector<std::string> TIniFile::ReadSections() const
{
    std::vector<std::string> names;
    std::string name;
    for (const Line& l : m_lines)
        if (SectionName(l.text, name)) names.push_back(name);
    return names;
}

void TIniFile::EraseSection(std::string_view section)
{
    Range r;
    // Repeats because FindSection finds only the first header of a name, so every duplicate
    // section goes. m_modified is set only when something was erased.
    while (FindSection(section, r)) {
        m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(r.header),
                      m_lines.begin() + static_cast<std::ptrdiff_t>(r.end));
        m_modified = true;
    }
}

void TIniFile::DeleteKey(std::string_view section, std::string_view key)
{
    Range r;
    if (!FindSection(section, r)) return;
    std::size_t i = FindKey(r, key);
    if (i == npos) return;
    m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(i));
    m_modified = true;
}

TIniFile TIniFile::InMemory()
{
    TIniFile ini{std::string()};
    return ini;
}

void TIniFile::UpdateFile()
{
    if (m_fileName.empty()) throw Exception("an INI text in memory has no file to write");
    // An unchanged object still writes when the file is missing, creating it from the lines in
    // memory.
    if (!m_modified && std::filesystem::exists(m_fileName)) return;
    std::string text;
    for (const Line& l : m_lines) {
        text += l.text;
        text += l.end;
    }
    WriteFileAtomic(m_fileName, enc::Utf8ToGbk(text));
    // Cleared only after the write returns; when the write raises, the changes stay marked.
    m_modified = false;
}

std::string ReadIniString(std::string_view section, std::string_view key, std::string_view def,
                          const std::string& fileName)
{
    // Each call reads the file anew.
    return enc::GbkCut(TIniFile(fileName).ReadString(section, key, def), 2047);
}

}  // namespace qs::lib
