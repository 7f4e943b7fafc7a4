/*
 * Reads and edits name=value pairs stored in a plain text, working on offsets into that text
 * rather than building a map. TOptionPairReader::Next is the one parser. Each lookup goes through
 * FindPair, which walks the pairs in order and stops at the first name that matches ignoring ASCII
 * case, so with duplicate names only the first is read, replaced or removed. Writers quote a value
 * through WrittenValue, then either replace the written span of the found pair or append a new
 * pair at the end. The entry points that take one seps string split it with SplitSeps; the list
 * forms fix ";" and "=".
 */
#include "lib/OptionText.h"

#include "lib/NumberText.h"
#include "lib/StrUtil.h"

namespace qs::lib {

namespace {

// Compared by content, not by address: any lineSep equal to CR LF also accepts a bare LF in
// SeparatorAt, Next and WrittenValue.
constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kListLineSep = ";";
constexpr std::string_view kKvSep = "=";

// Only A to Z are folded, so any other byte, UTF-8 included, must match exactly.
bool SameAsciiText(std::string_view a, std::string_view b) noexcept
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

bool FindPair(std::string_view text, std::string_view name, TOptionPair& pair, std::string_view lineSep,
              std::string_view kvSep)
{
    TOptionPairReader reader(text, lineSep, kvSep);
    while (reader.Next(pair))
        if (SameAsciiText(text.substr(pair.nameBegin, pair.nameEnd - pair.nameBegin), name)) return true;
    return false;
}

// Splits at the first '|': ";|=" gives ";" and "=". Without a bar, kvSep is empty and Next yields
// no pair, so every lookup finds nothing.
void SplitSeps(std::string_view seps, std::string_view& lineSep, std::string_view& kvSep)
{
    if (seps.empty()) {
        lineSep = kCrLf;
        kvSep = kKvSep;
        return;
    }
    const std::size_t bar = seps.find('|');
    lineSep = seps.substr(0, bar);
    kvSep = bar == std::string_view::npos ? std::string_view() : seps.substr(bar + 1);
}

}  // namespace

// Under CR LF a lone LF counts as a one-byte separator, but a CR not followed by LF is ordinary
// text. At pos == size the substr is empty, so the result is 0, which TakeOption relies on for a
// pair that ends the text.
std::size_t TOptionPairReader::SeparatorAt(std::size_t pos) const noexcept
{
    if (m_text.substr(pos, m_lineSep.size()) == m_lineSep) return m_lineSep.size();
    if (m_lineSep == kCrLf && pos < m_text.size() && m_text[pos] == '\n') return 1;
    return 0;
}

bool TOptionPairReader::NeedsQuotes(std::string_view value, std::string_view lineSep)
{
    return value.find(lineSep) != std::string_view::npos || value.find('"') != std::string_view::npos ||
           (lineSep == kCrLf && value.find('\n') != std::string_view::npos);
}

bool TOptionPairReader::Next(TOptionPair& pair)
{
    // An empty separator would match at every position, so the reader yields nothing instead.
    if (m_done || m_lineSep.empty() || m_kvSep.empty()) return false;
    // Separators in a row are skipped, so empty lines or ";;" produce no empty pair.
    while (m_cursor < m_text.size()) {
        const std::size_t sep = SeparatorAt(m_cursor);
        if (sep == 0) break;
        m_cursor += sep;
    }
    if (m_cursor >= m_text.size()) return false;
    const std::size_t kv = m_text.find(m_kvSep, m_cursor);
    // No kvSep left means no further pair anywhere, so m_done stops later calls from searching
    // again.
    if (kv == std::string_view::npos) {
        m_done = true;
        return false;
    }
    pair.nameBegin = m_cursor;
    pair.nameEnd = kv;
    pair.valueBegin = kv + m_kvSep.size();
    const std::string_view rest = m_text.substr(pair.valueBegin);
    // A leading quote with no closing quote is read as plain text up to the separator. With ";",
    // the text b="x;y";c=1 gives b the value x;y, because the separator inside the quotes does not
    // end the value.
    if (!rest.empty() && rest[0] == '"' && rest.find('"', 1) != std::string_view::npos) {
        std::size_t end;
        pair.value = ExtractQuoted(rest, '"', end);
        pair.valueEnd = pair.valueBegin + end;
        m_cursor = pair.valueEnd;
        return true;
    }
    // A separator begins with its first byte (or is the LF of the CR LF form): only there is it looked for.
    std::size_t end = pair.valueBegin;
    // A hit that is not a whole separator is stepped over by ++end and the search goes on. Under
    // CR LF this is a lone CR; otherwise it is a first byte not followed by the rest of a longer
    // lineSep.
    for (;; ++end) {
        end = m_lineSep == kCrLf ? m_text.find_first_of("\r\n", end) : m_text.find(m_lineSep.front(), end);
        if (end == std::string_view::npos) {
            end = m_text.size();
            break;
        }
        if (SeparatorAt(end) != 0) break;
    }
    pair.valueEnd = end;
    pair.value = std::string(m_text.substr(pair.valueBegin, end - pair.valueBegin));
    m_cursor = end;
    if (end >= m_text.size()) m_done = true;
    return true;
}

bool FindOptionValue(std::string_view text, std::string_view name, std::string& value,
                     std::string_view lineSep, std::string_view kvSep)
{
    TOptionPair pair;
    if (!FindPair(text, name, pair, lineSep, kvSep)) return false;
    value = std::move(pair.value);
    return true;
}

namespace {

// Option texts quote a value that holds a separator or begins with a quote; an inner quote alone stays as
// it is (the reader takes a value as quoted only when it begins with one).
std::string WrittenValue(std::string_view value, std::string_view lineSep, std::string_view kvSep)
{
    // kvSep is tested too, so a value such as a=b is written quoted. A value starting with a quote
    // is quoted, while ab"c stays bare.
    const bool quote = value.find(lineSep) != std::string_view::npos ||
                       (lineSep == kCrLf && value.find('\n') != std::string_view::npos) ||
                       value.find(kvSep) != std::string_view::npos || (!value.empty() && value.front() == '"');
    return quote ? QuoteStrWith(value, '"') : std::string(value);
}

void AppendPair(std::string& text, std::string_view name, const std::string& written,
                std::string_view lineSep, std::string_view kvSep)
{
    // No separator is added to an empty text or to one already ending in lineSep, so a trailing
    // separator left by TakeOption is reused rather than creating an empty line.
    if (!text.empty() && !EndsWith(text, lineSep)) text += lineSep;
    text.append(name).append(kvSep).append(written);
}

}  // namespace

void SetOptionValue(std::string& text, std::string_view name, std::string_view value,
                    std::string_view lineSep, std::string_view kvSep)
{
    const std::string written = WrittenValue(value, lineSep, kvSep);
    TOptionPair pair;
    if (FindPair(text, name, pair, lineSep, kvSep)) {
        // Only the written span, quotes included, is replaced. The name keeps its spelling in the
        // text, and later pairs of the same name stay untouched.
        text.replace(pair.valueBegin, pair.valueEnd - pair.valueBegin, written);
        return;
    }
    AppendPair(text, name, written, lineSep, kvSep);
}

std::string TakeOption(std::string& text, std::string_view name, std::string_view lineSep,
                       std::string_view kvSep)
{
    TOptionPair pair;
    if (!FindPair(text, name, pair, lineSep, kvSep)) return std::string();
    // The fresh reader serves only for SeparatorAt. The pair and one following separator are
    // erased: from "a=1\r\nb=2", taking a leaves "b=2", and taking b leaves "a=1\r\n". A missing
    // name and an empty value both return "".
    const std::size_t sep = TOptionPairReader(text, lineSep, kvSep).SeparatorAt(pair.valueEnd);
    text.erase(pair.nameBegin, pair.valueEnd + sep - pair.nameBegin);
    return std::move(pair.value);
}

bool FindOptionInt(std::string_view text, std::string_view name, std::int32_t& value,
                   std::string_view lineSep, std::string_view kvSep)
{
    std::string found;
    // Also false when the value exists but TryStrToInt rejects it, as for "1.5".
    return FindOptionValue(text, name, found, lineSep, kvSep) && TryStrToInt(found, value);
}

void SetOptionInt(std::string& text, std::string_view name, std::int32_t value, std::string_view lineSep,
                  std::string_view kvSep)
{
    SetOptionValue(text, name, std::to_string(value), lineSep, kvSep);
}

bool FindOptionBool(std::string_view text, std::string_view name, bool& value, std::string_view lineSep,
                    std::string_view kvSep)
{
    std::string found;
    if (!FindOptionValue(text, name, found, lineSep, kvSep)) return false;
    // Only the exact lower-case "true" gives true. "True" or "1" read as false, yet the name still
    // counts as found.
    value = found == "true";
    return true;
}

void SetOptionBool(std::string& text, std::string_view name, bool value, std::string_view lineSep,
                   std::string_view kvSep)
{
    SetOptionValue(text, name, BoolToText(value), lineSep, kvSep);
}

void SetOptionFloat(std::string& text, std::string_view name, long double value, std::string_view lineSep,
                    std::string_view kvSep)
{
    // Written with at most 15 significant digits and "." as the decimal point, whatever the
    // locale.
    SetOptionValue(text, name, FloatToStrGeneral(value), lineSep, kvSep);
}

std::string ReadOption(std::string_view text, std::string_view name, std::string_view seps)
{
    std::string_view lineSep, kvSep;
    SplitSeps(seps, lineSep, kvSep);
    std::string value;
    // The found flag is dropped, so a missing name and an empty value both give "".
    FindOptionValue(text, name, value, lineSep, kvSep);
    return value;
}

TOptionPairs::TOptionPairs(std::string_view text, std::string_view seps)
{
    std::string_view lineSep, kvSep;
    SplitSeps(seps, lineSep, kvSep);
    TOptionPairReader reader(text, lineSep, kvSep);
    // Every pair is kept in text order, duplicates included. Names are views into text; values are
    // copies with quotes removed.
    for (TOptionPair pair; reader.Next(pair);)
        m_entries.push_back({text.substr(pair.nameBegin, pair.nameEnd - pair.nameBegin), std::move(pair.value)});
}

std::string TOptionPairs::Read(std::string_view name) const
{
    // The first pair of the name, as FindPair takes it.
    for (const TEntry& entry : m_entries)
        if (SameAsciiText(entry.name, name)) return entry.value;
    return std::string();
}

void WriteOption(std::string& text, std::string_view name, std::string_view value, std::string_view seps)
{
    std::string_view lineSep, kvSep;
    SplitSeps(seps, lineSep, kvSep);
    SetOptionValue(text, name, value, lineSep, kvSep);
}

void AppendOption(std::string& text, std::string_view name, std::string_view value, std::string_view seps)
{
    std::string_view lineSep, kvSep;
    SplitSeps(seps, lineSep, kvSep);
    // Nothing checks whether the name is already present. A duplicate appended here is shadowed by
    // the earlier pair, since lookups take the first match.
    AppendPair(text, name, WrittenValue(value, lineSep, kvSep), lineSep, kvSep);
}

bool FindListOption(std::string_view text, std::string_view name, std::string& value)
{
    // The list form's ";" line separator gets no bare-LF tolerance, so line breaks inside a value
    // are plain text.
    return FindOptionValue(text, name, value, kListLineSep, kKvSep);
}

void SetListOption(std::string& text, std::string_view name, std::string_view value)
{
    SetOptionValue(text, name, value, kListLineSep, kKvSep);
}

bool FindListOptionInt(std::string_view text, std::string_view name, std::int32_t& value)
{
    return FindOptionInt(text, name, value, kListLineSep, kKvSep);
}

void SetListOptionInt(std::string& text, std::string_view name, std::int32_t value)
{
    SetOptionInt(text, name, value, kListLineSep, kKvSep);
}

bool FindListOptionBool(std::string_view text, std::string_view name, bool& value)
{
    return FindOptionBool(text, name, value, kListLineSep, kKvSep);
}

void SetListOptionBool(std::string& text, std::string_view name, bool value)
{
    SetOptionBool(text, name, value, kListLineSep, kKvSep);
}

std::string ReadListOption(std::string_view text, std::string_view name)
{
    std::string value;
    FindListOption(text, name, value);
    return value;
}

void WriteListOption(std::string& text, std::string_view name, std::string_view value)
{
    SetListOption(text, name, value);
}

}  // namespace qs::lib
