// INI files as Windows profile files behave: sections and keys match without regard to case, values are
// read trimmed (and without one pair of enclosing quotes), a write changes only the line of its key (or adds
// one to its section, or adds the section at the end), and every other line of the file is kept as it was.
// The file is GBK on disk and UTF-8 in memory.
//
// Changes are kept in memory until UpdateFile, which replaces the file atomically (a crash leaves the old
// file or the new one, never half of either).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qs::lib {

class TIniFile {
public:
    // Reads the file when it exists; a missing file reads as empty. An unreadable file raises.
    explicit TIniFile(std::string fileName);
    // An empty INI text in memory, tied to no file (UpdateFile raises): copies of definitions go through it.
    static TIniFile InMemory();

    const std::string& FileName() const { return m_fileName; }

    std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
    // The value as an integer (decimal, or hexadecimal after "$" or "0x"); def when absent or not a number.
    int ReadInteger(std::string_view section, std::string_view key, int def) const;
    // An integer value other than 0 is true.
    bool ReadBool(std::string_view section, std::string_view key, bool def) const;

    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int value);
    // Writes 1 or 0.
    void WriteBool(std::string_view section, std::string_view key, bool value);

    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;
    // The key names of a section, in file order.
    std::vector<std::string> ReadSection(std::string_view section) const;
    // The section names, in file order.
    std::vector<std::string> ReadSections() const;

    void EraseSection(std::string_view section);
    void DeleteKey(std::string_view section, std::string_view key);

    bool Modified() const { return m_modified; }
    // Writes the file when something changed (creating it when it was missing). Raises when it cannot be
    // written; the file on disk is then unchanged.
    void UpdateFile();

private:
    struct Line {
        std::string text;  // without its line end
        std::string end;   // "\r\n", "\n" or "" for a last line without one
    };
    struct Range {
        std::size_t header;  // index of the "[section]" line
        std::size_t end;     // one past the last line of the section
    };

    bool FindSection(std::string_view section, Range& range) const;
    // Index of the key line within the section, or npos.
    std::size_t FindKey(const Range& range, std::string_view key) const;
    std::string NewLineEnd() const;

    std::string m_fileName;
    std::vector<Line> m_lines;
    bool m_modified = false;
};

// One value of an INI file, read as the Windows profile function does with its 2048-byte buffer: longer
// values are cut to 2047 GBK bytes on a whole character.
std::string ReadIniString(std::string_view section, std::string_view key, std::string_view def,
                          const std::string& fileName);

}  // namespace qs::lib
