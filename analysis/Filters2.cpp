/*
 * Reads and writes the named filter list in two text forms. The current form holds "<filter>"
 * blocks with name=, group=, zzexp=, hzexp= and rpf= lines. LoadFromText parses each block with
 * ParseFilter into a local list and replaces the items only once every block has closed. The older
 * form (LoadOldText) reads a filterCount and numbered "filter<i>" entries and appends them. Files
 * are GBK on disk and UTF-8 in memory, converted around the text functions; saving goes through
 * BuildText and an atomic write.
 */
#include "analysis/Filters2.h"

#include "analysis/Texts.h"
#include "lib/FileUtils.h"
#include "lib/OptionText.h"
#include "lib/RtlText.h"
#include "lib/StrUtil.h"
#include "lib/TextLoader.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"

namespace qs::analysis {

namespace {

constexpr char kCrLf[] = "\r\n";

// A formula line's value: quoted when it begins with a quote or holds a line break.
std::string FormulaValue(const std::string& value)
{
    // Quoting is needed in both cases: the reader treats a value that starts with a quote as a
    // quoted value, and an unquoted line break would split the value across lines.
    const bool quote =
        (!value.empty() && value.front() == '"') || value.find_first_of("\r\n") != std::string::npos;
    return quote ? lib::QuoteStrWith(value, '"') : value;
}

// With no '=' in the line, find gives npos and npos + 1 wraps to 0, so the whole line is returned.
std::string AfterEquals(const std::string& line) { return line.substr(line.find('=') + 1); }

// One filter from the lines between "<filter>" and "</filter>".
std::unique_ptr<TFilter2> ParseFilter(const std::string& body)
{
    auto filter = std::make_unique<TFilter2>();
    // A quoted value is read from the whole body rather than from the one split line, because its
    // quotes may enclose line breaks; an unquoted value is the rest of the trimmed line.
    const auto quotedOrRest = [&](const std::string& line, const char* key, std::string& field) {
        const std::string prefix = std::string(key) + "=";
        if (line.size() > prefix.size() && line[prefix.size()] == '"')
            lib::FindOptionValue(body, key, field, kCrLf, "=");
        else
            field = AfterEquals(line);
    };
    // Lines that match no key are ignored; a repeated name= or group= line overwrites the earlier
    // one.
    for (const std::string& raw : lib::SplitStr(body, kCrLf)) {
        const std::string line = lib::Trim(raw);
        if (lib::StartsWith(line, "name="))
            filter->Name = AfterEquals(line);
        else if (lib::StartsWith(line, "group="))
            filter->Group = AfterEquals(line);
        else if (lib::StartsWith(line, "zzexp="))
            quotedOrRest(line, "zzexp", filter->zzexp);
        else if (lib::StartsWith(line, "hzexp="))
            quotedOrRest(line, "hzexp", filter->hzexp);
        else if (lib::StartsWith(line, "rpf="))
            quotedOrRest(line, "rpf", filter->rpf);
    }
    return filter;
}

}  // namespace

int TFilters2::Add(std::unique_ptr<TFilter2> filter)
{
    // A null filter is dropped as well; the result carries no information.
    if (filter && IndexOf(filter.get()) < 0) m_items.push_back(std::move(filter));
    return 0;
}

// No name check, so duplicate names are possible. The reference stays valid while the filter is
// listed, because each filter lives on the heap and vector growth moves only the pointers.
TFilter2& TFilters2::AddNew(const std::string& name, const std::string& zzexp)
{
    auto filter = std::make_unique<TFilter2>();
    filter->Name = name;
    filter->zzexp = zzexp;
    m_items.push_back(std::move(filter));
    return *m_items.back();
}

void TFilters2::Delete(int index)
{
    if (index >= 0 && index < Count()) m_items.erase(m_items.begin() + index);
}

int TFilters2::IndexOfName(std::string_view name) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_items[static_cast<std::size_t>(i)]->Name == name) return i;
    return -1;
}

int TFilters2::IndexOf(const TFilter2* filter) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_items[static_cast<std::size_t>(i)].get() == filter) return i;
    return -1;
}

void TFilters2::LoadFromFile(const std::string& fileName)
{
    // A missing or unreadable file leaves the list untouched.
    if (const auto bytes = lib::TryLoadFile(fileName)) LoadFromText(enc::GbkToUtf8(*bytes));
}

void TFilters2::LoadFromText(const std::string& text)
{
    // Blocks collect here first, so a throw part-way through leaves m_items as it was.
    std::vector<std::unique_ptr<TFilter2>> read;
    const std::vector<std::string> lines = lib::SplitTextLines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!lib::TTextLoader::IsTag(lib::Trim(lines[i]), "<filter>")) continue;
        std::string body;
        std::size_t end = i + 1;
        // The closing tag is matched after trimming. Body lines keep their own spacing and are
        // joined with CRLF, with no leading break; ParseFilter trims each line.
        for (; end < lines.size() && lib::Trim(lines[end]) != "</filter>"; ++end) {
            if (end > i + 1) body += kCrLf;
            body += lines[end];
        }
        // The text ended inside a block.
        if (end >= lines.size()) throw Exception("Eof");
        read.push_back(ParseFilter(body));
        // Scanning resumes after the closing tag; lines outside blocks, such as "<filters>", are
        // skipped.
        i = end;
    }
    m_items = std::move(read);
}

void TFilters2::LoadOldFormat(const std::string& fileName)
{
    if (const auto bytes = lib::TryLoadFile(fileName)) LoadOldText(enc::GbkToUtf8(*bytes));
}

void TFilters2::LoadOldText(const std::string& text)
{
    std::int32_t count = 0;
    lib::FindListOptionInt(text, "filterCount", count);
    // Every entry takes at least its key: a larger count than the text can hold is damage.
    if (count < 0 || static_cast<std::size_t>(count) > text.size() / 8)
        throw Exception(texts::kOldFiltersDamaged);
    std::vector<std::unique_ptr<TFilter2>> read;
    // Entries must run filter0 to filter<count-1>. A missing one throws before anything is
    // appended.
    for (std::int32_t i = 0; i < count; ++i) {
        std::string entry;
        if (!lib::FindListOption(text, "filter" + std::to_string(i), entry))
            throw Exception(texts::kOldFiltersDamaged);
        auto filter = std::make_unique<TFilter2>();
        filter->Name = lib::ReadListOption(entry, "name");
        filter->rpf = lib::ReadListOption(entry, "rpf");
        // The two formula texts are nested inside the entry's "exp" value.
        const std::string exp = lib::ReadListOption(entry, "exp");
        filter->zzexp = lib::ReadListOption(exp, "zzexp");
        filter->hzexp = lib::ReadListOption(exp, "hzexp");
        read.push_back(std::move(filter));
    }
    // Appends, never replaces; Group stays empty for imported filters.
    for (auto& filter : read) m_items.push_back(std::move(filter));
}

std::string TFilters2::BuildText(bool withHz) const
{
    // An empty list saves as empty text, not as an empty "<filters>" block.
    if (m_items.empty()) return {};
    std::string text = "<filters>\r\n";
    for (const auto& filter : m_items) {
        std::string lines = "name=" + filter->Name + kCrLf + "group=" + filter->Group + kCrLf +
                            "zzexp=" + FormulaValue(filter->zzexp);
        // Without withHz no hzexp line is written, so reloading gives empty compiled texts.
        if (withHz) lines += kCrLf + std::string("hzexp=") + FormulaValue(filter->hzexp);
        lib::SetOptionValue(lines, "rpf", filter->rpf, kCrLf, "=");
        text += "<filter>\r\n" + lines + kCrLf + "</filter>" + kCrLf;
    }
    return text + "</filters>";
}

void TFilters2::SaveToFile(const std::string& fileName, bool withHz) const
{
    // Converted back to GBK, matching the loaders.
    lib::WriteFileAtomic(fileName, enc::Utf8ToGbk(BuildText(withHz)));
}

}  // namespace qs::analysis
