// Option texts: name=value pairs inside a plain text, read and written one pair at a time without
// building a map. The list form separates pairs by ";", the default form by CR LF; both use "=".
// A value that starts with a double quote and has another one later is a quoted string with doubled
// inner quotes. Names match ignoring ASCII case; nothing is trimmed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qs::lib {

// One pair found by TOptionPairReader, as offsets into the text.
struct TOptionPair {
    std::size_t nameBegin = 0, nameEnd = 0;    // the name
    std::size_t valueBegin = 0, valueEnd = 0;  // the value as written (with its quotes)
    std::string value;                         // the value as meant (quotes removed)
};

// Walks the pairs of a text. Shared by the option texts and the text form of TStringMap, so that both
// read a text the same way. With the separator CR LF a bare LF ends a line as well.
class TOptionPairReader {
public:
    TOptionPairReader(std::string_view text, std::string_view lineSep, std::string_view kvSep)
        : m_text(text), m_lineSep(lineSep), m_kvSep(kvSep)
    {
    }
    // The next pair; false when the text holds no further name + separator.
    bool Next(TOptionPair& pair);
    // The length of a line separator standing at pos, 0 when none does.
    std::size_t SeparatorAt(std::size_t pos) const noexcept;
    // True when a value must be written quoted to read back unchanged.
    static bool NeedsQuotes(std::string_view value, std::string_view lineSep);

private:
    std::string_view m_text, m_lineSep, m_kvSep;
    std::size_t m_cursor = 0;
    bool m_done = false;
};

bool FindOptionValue(std::string_view text, std::string_view name, std::string& value,
                     std::string_view lineSep, std::string_view kvSep);
void SetOptionValue(std::string& text, std::string_view name, std::string_view value,
                    std::string_view lineSep, std::string_view kvSep);
std::string TakeOption(std::string& text, std::string_view name, std::string_view lineSep,
                       std::string_view kvSep);
bool FindOptionInt(std::string_view text, std::string_view name, std::int32_t& value,
                   std::string_view lineSep, std::string_view kvSep);
void SetOptionInt(std::string& text, std::string_view name, std::int32_t value, std::string_view lineSep,
                  std::string_view kvSep);
bool FindOptionBool(std::string_view text, std::string_view name, bool& value, std::string_view lineSep,
                    std::string_view kvSep);
void SetOptionBool(std::string& text, std::string_view name, bool value, std::string_view lineSep,
                   std::string_view kvSep);
void SetOptionFloat(std::string& text, std::string_view name, long double value, std::string_view lineSep,
                    std::string_view kvSep);

// Both separators in one argument: LineSep "|" KvSep (";|=", " |="); empty means CR LF and "=".
std::string ReadOption(std::string_view text, std::string_view name, std::string_view seps = {});

// The pairs of a text walked once, for a reader that asks for several names of the same text (a tag
// line's attributes): Read(name) is ReadOption(text, name, seps). The text must outlive the object.
class TOptionPairs {
public:
    TOptionPairs(std::string_view text, std::string_view seps);
    std::string Read(std::string_view name) const;

private:
    struct TEntry {
        std::string_view name;
        std::string value;
    };
    std::vector<TEntry> m_entries;
};
void WriteOption(std::string& text, std::string_view name, std::string_view value, std::string_view seps = {});
// WriteOption of a name the text does not hold yet, without reading the text: for texts built pair by pair.
void AppendOption(std::string& text, std::string_view name, std::string_view value, std::string_view seps = {});

// The list forms (";" and "=").
bool FindListOption(std::string_view text, std::string_view name, std::string& value);
void SetListOption(std::string& text, std::string_view name, std::string_view value);
bool FindListOptionInt(std::string_view text, std::string_view name, std::int32_t& value);
void SetListOptionInt(std::string& text, std::string_view name, std::int32_t value);
bool FindListOptionBool(std::string_view text, std::string_view name, bool& value);
void SetListOptionBool(std::string& text, std::string_view name, bool value);
std::string ReadListOption(std::string_view text, std::string_view name);
void WriteListOption(std::string& text, std::string_view name, std::string_view value);

}  // namespace qs::lib
