/*
 * Stores name/value text pairs in one vector. When m_sorted is set, the vector is kept sorted by
 * case-insensitive name so that Find can binary-search; otherwise it stays in insertion order and
 * Find scans it. Every public read or write takes the optional lock through Guard; Find itself
 * takes none and relies on its callers to hold it. The lock is recursive because AddFrom and
 * SetText call WriteString while already holding it. Writes and removals set m_modified, which
 * loading clears afterwards, and the text and file forms pass through GBK on the way in and out.
 */
#include "lib/StringMap.h"

#include <algorithm>

#include "lib/FileUtils.h"
#include "lib/IntList.h"
#include "lib/NumberText.h"
#include "lib/OptionText.h"
#include "lib/StrUtil.h"
#include "lib/Stream.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"

namespace qs::lib {

// Holds the map's lock for a scope; does nothing for maps made without one.
class TStringMap::Guard {
public:
    // m_section is null for maps made without threadSafe, and then the guard never locks.
    explicit Guard(const TStringMap& map) : m_mutex(map.m_section.get())
    {
        if (m_mutex) m_mutex->lock();
    }
    ~Guard()
    {
        if (m_mutex) m_mutex->unlock();
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    std::recursive_mutex* m_mutex;
};

namespace {

// Values are kept as NUL-terminated copies, so a value ends at its first NUL byte.
std::string_view CutAtNul(std::string_view value) { return value.substr(0, value.find('\0')); }

}  // namespace

TStringMap::TStringMap(std::string lineSep, std::string kvSep, bool threadSafe)
    : m_lineSep(std::move(lineSep)), m_kvSep(std::move(kvSep))
{
    if (threadSafe) m_section = std::make_unique<std::recursive_mutex>();
}

TStringMap::~TStringMap() = default;

// Lock and Unlock let a caller hold the lock across several calls; the calls made meanwhile on the
// same thread lock again, which the recursive mutex allows.
void TStringMap::Lock()
{
    if (m_section) m_section->lock();
}

void TStringMap::Unlock()
{
    if (m_section) m_section->unlock();
}

void TStringMap::Clear()
{
    Guard guard(*this);
    m_pairs.clear();
}

void TStringMap::SetSorted(bool sorted)
{
    // Sorting happens only on the change from off to on, and turning it off keeps the present
    // order.
    if (sorted && !m_sorted) {
        std::stable_sort(m_pairs.begin(), m_pairs.end(),
                         [](const auto& a, const auto& b) { return enc::CompareText(a.first, b.first) < 0; });
    }
    m_sorted = sorted;
}

int TStringMap::Find(std::string_view name, std::size_t* insertAt) const
{
    if (m_sorted) {
        // lower_bound uses the same comparison as the sort, so it yields both the match and the
        // place that keeps the vector sorted.
        const auto it = std::lower_bound(
            m_pairs.begin(), m_pairs.end(), name,
            [](const auto& pair, std::string_view n) { return enc::CompareText(pair.first, n) < 0; });
        if (insertAt) *insertAt = static_cast<std::size_t>(it - m_pairs.begin());
        if (it != m_pairs.end() && enc::CompareText(it->first, name) == 0)
            return static_cast<int>(it - m_pairs.begin());
        return -1;
    }
    // Unsorted maps append new names at the end.
    if (insertAt) *insertAt = m_pairs.size();
    for (std::size_t i = 0; i < m_pairs.size(); ++i)
        if (enc::CompareText(m_pairs[i].first, name) == 0) return static_cast<int>(i);
    return -1;
}

std::string TStringMap::ReadString(std::string_view name, std::string_view defaultValue) const
{
    Guard guard(*this);
    const int i = Find(name);
    return i < 0 ? std::string(defaultValue) : m_pairs[static_cast<std::size_t>(i)].second;
}

std::int32_t TStringMap::ReadInteger(std::string_view name, std::int32_t defaultValue) const
{
    // An absent name is handed on as empty text, which leaves the fallback to StrToIntDefault.
    return StrToIntDefault(ReadString(name, ""), defaultValue);
}

long double TStringMap::ReadFloat(std::string_view name, long double defaultValue) const
{
    return StrToExtendedDef(ReadString(name, ""), defaultValue);
}

bool TStringMap::ReadBool(std::string_view name, bool defaultValue) const
{
    // Any other text, including that of an absent name, gives the default.
    const std::string value = enc::AsciiLower(ReadString(name, ""));
    if (value == "true") return true;
    if (value == "false") return false;
    return defaultValue;
}

bool TStringMap::Exists(std::string_view name) const
{
    Guard guard(*this);
    return Find(name) >= 0;
}

std::string TStringMap::WriteString(std::string_view name, std::string_view value)
{
    // With an empty name, nothing is stored, m_modified stays as it is and empty text is returned.
    if (name.empty()) return std::string();
    Guard guard(*this);
    std::size_t insertAt = 0;
    const int i = Find(name, &insertAt);
    std::string previous;
    if (i >= 0) {
        // An existing name keeps its original spelling; only its value changes.
        previous = std::exchange(m_pairs[static_cast<std::size_t>(i)].second, std::string(CutAtNul(value)));
    } else {
        m_pairs.emplace(m_pairs.begin() + static_cast<std::ptrdiff_t>(insertAt), std::string(name),
                        std::string(CutAtNul(value)));
    }
    // The map is marked modified even when the new value equals the old one.
    m_modified = true;
    return previous;
}

std::int32_t TStringMap::WriteInteger(std::string_view name, std::int32_t value)
{
    // The previous text is converted with 0 as its fallback, so writing a new name returns 0.
    return StrToIntDefault(WriteString(name, std::to_string(value)), 0);
}

bool TStringMap::WriteBool(std::string_view name, bool value)
{
    return WriteString(name, BoolToText(value)) == "true";
}

std::string TStringMap::Remove(std::string_view name)
{
    Guard guard(*this);
    const int i = Find(name);
    // An absent name leaves m_modified untouched.
    if (i < 0) return std::string();
    std::string value = std::move(m_pairs[static_cast<std::size_t>(i)].second);
    m_pairs.erase(m_pairs.begin() + i);
    m_modified = true;
    return value;
}

void TStringMap::AddFrom(const TStringMap& other)
{
    Guard guard(*this);
    // Both maps stay locked for the whole copy; when other is this map, the recursive mutex lets
    // the second lock succeed.
    Guard otherGuard(other);
    for (const auto& [name, value] : other.m_pairs) WriteString(name, value);
}

void TStringMap::CheckIndex(int index) const
{
    // An index outside 0..Count()-1 raises through RaiseListIndexError.
    if (index < 0 || index >= Count()) RaiseListIndexError(index);
}

const std::string& TStringMap::GetName(int index) const
{
    CheckIndex(index);
    return m_pairs[static_cast<std::size_t>(index)].first;
}

const std::string& TStringMap::GetValue(int index) const
{
    CheckIndex(index);
    return m_pairs[static_cast<std::size_t>(index)].second;
}

std::string TStringMap::GetText() const { return GetTextOpt(false, ""); }

std::string TStringMap::GetTextOpt(bool skipEmpty, std::string_view pairSep) const
{
    Guard guard(*this);
    const std::string_view sep = pairSep.empty() ? std::string_view(m_lineSep) : pairSep;
    std::string out;
    for (const auto& [name, value] : m_pairs) {
        if (skipEmpty && value.empty()) continue;
        if (!out.empty()) out += sep;
        out += name;
        out += m_kvSep;
        // Values that NeedsQuotes flags against the line separator are written in double quotes so
        // that SetText can read each back as one value; names are never quoted.
        out += TOptionPairReader::NeedsQuotes(value, m_lineSep) ? QuoteStrWith(value, '"') : value;
    }
    return out;
}

void TStringMap::SetText(std::string_view text)
{
    Guard guard(*this);
    TOptionPairReader reader(text, m_lineSep, m_kvSep);
    TOptionPair pair;
    // Each pair goes through WriteString, so names already held are overwritten, others are kept,
    // and the map is marked modified.
    while (reader.Next(pair))
        WriteString(text.substr(pair.nameBegin, pair.nameEnd - pair.nameBegin), pair.value);
}

void TStringMap::LoadFromStream(TStream& stream)
{
    const std::int64_t left = stream.Size() - stream.Position();
    if (left > 0) {
        std::string bytes(static_cast<std::size_t>(left), '\0');
        // The text is shrunk to the bytes actually read, in case the stream yields fewer than it
        // reports.
        bytes.resize(stream.Read(bytes.data(), bytes.size()));
        SetText(enc::GbkToUtf8(bytes));
    }
    // m_modified is cleared after SetText so that loading does not count as a change. The map is
    // not emptied first, so the loaded pairs merge with those it already holds.
    m_modified = false;
}

void TStringMap::LoadFromFile(const std::string& fileName)
{
    TFileStream file(fileName, TFileStream::Mode::OpenRead);
    LoadFromStream(file);
}

void TStringMap::SaveToStream(TStream& stream) const { stream.WriteBuffer(enc::Utf8ToGbk(GetText())); }

void TStringMap::SaveToFile(const std::string& fileName) const
{
    TFileStream file(fileName, TFileStream::Mode::Create);
    SaveToStream(file);
    file.Close();
}

void TStringMap::SaveToPrivateFile(const std::string& fileName) const
{
    WriteFileAtomic(fileName, enc::Utf8ToGbk(GetText()), FileAccess::OwnerOnly);
}

}  // namespace qs::lib
