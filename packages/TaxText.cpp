/*
 * Turns a tax text data file's name and lines into unit heads and value lists. TaxTextHeadFromName
 * seeds a head from the upper-cased file name, ApplyTaxTextHeader overwrites its fields from
 * KEY=value lines, and SplitTaxReportLine separates a report name from its values. CorrectKtValues
 * and TaxTextValues then adjust and split those values. The functions keep no state: the caller
 * owns the head and decides the order in which lines reach these functions.
 */
#include "packages/TaxText.h"

#include "lib/Escape.h"
#include "lib/RtlText.h"
#include "packages/FilePrefix.h"
#include "packages/PackageText.h"
#include "platform/encoding/Gbk.h"

#include <algorithm>

namespace qs::packages {

namespace {

std::string_view NameOnly(std::string_view fileName)
{
    // Either separator counts, so both backslash and slash paths reduce to the last component; a
    // name with no separator comes back whole.
    const std::size_t slash = fileName.find_last_of("\\/");
    return slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
}

// The statistics system's files name the unit by everything after the period.
std::string KtUnit(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    const std::string_view stem = dot == std::string_view::npos ? name : name.substr(0, dot);
    // Drops the extension, then skips the stem's first six characters: "ABCDEF123.XYZ" gives stem
    // "ABCDEF123" and unit "123". A stem of six characters or fewer gives an empty unit.
    return stem.size() > 6 ? std::string(stem.substr(6)) : std::string();
}

}  // namespace

TTaxTextHead TaxTextHeadFromName(std::string_view fileName, const std::string& registeredId)
{
    // Upper-casing once here means the prefix and period lookups below only ever see one case.
    const std::string name = enc::AsciiUpper(NameOnly(fileName));
    TTaxTextHead head;
    head.Bbq = PeriodFromFileName(name);
    head.UserId = FilePrefixCode(name) == kPrefixKT ? KtUnit(name) : UnitFromFileName(name);
    head.Btype = "0";
    head.Upid = registeredId;
    return head;
}

bool ApplyTaxTextHeader(std::string_view line, TTaxTextHead& head)
{
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return false;
    // The key is trimmed and upper-cased, so " bbq = x1 " matches BBQ; the value is trimmed but
    // keeps its case.
    const std::string key = enc::AsciiUpper(lib::Trim(line.substr(0, eq)));
    const std::string value = lib::Trim(line.substr(eq + 1));
    if (key == "ID" || key == "USERID")
        head.UserId = value;
    else if (key == "NAME" || key == "USERNAME")
        head.UserName = value;
    else if (key == "BBQ")
        head.Bbq = value;
    else if (key == "BTYPE")
        head.Btype = value;
    else if (key == "UPID")
        head.Upid = value;
    else
        return false;
    return true;
}

bool SplitTaxReportLine(std::string_view line, std::string& name, std::string& values)
{
    // Only the first colon splits, so any later colons stay inside the values, which are left
    // untrimmed, unlike the name.
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return false;
    name = lib::Trim(line.substr(0, colon));
    if (name.empty()) return false;
    values = std::string(line.substr(colon + 1));
    return true;
}

std::string CorrectKtValues(std::string_view values, int fieldCount, bool hasHH100)
{
    std::string text(values);
    const auto commas = static_cast<int>(std::count(text.begin(), text.end(), ','));
    // A trailing comma closes the list instead of starting a value: "a,b,c" counts 2+1=3, "a,b,c,"
    // counts 3+0=3, and empty text counts 1.
    const int count = commas + (text.empty() || text.back() != ',' ? 1 : 0);
    const bool leading = !text.empty() && text.front() == ',';
    // The HH100 case is tested first. With fieldCount 3, ",a,b" counts 3 and becomes "a,b," only
    // when hasHH100; otherwise no branch matches and it stays as given.
    if (count == fieldCount && hasHH100 && leading)
        text = text.substr(1) + ',';
    else if (count == fieldCount + 1 && leading)
        text.erase(0, 1);
    else if (fieldCount == count + 1)
        text += ',';
    return text;
}

std::vector<std::string> TaxTextValues(std::string_view values)
{
    std::vector<std::string> fields = SplitCommaFields(values);
    if (!values.empty() && values.back() == ',' && !fields.empty() && fields.back().empty())
        fields.pop_back();
    // Unescaping runs per field after the split, so escaped line breaks never affect where fields
    // divide.
    for (std::string& field : fields) field = lib::UnescapeCrLf(field);
    return fields;
}

}  // namespace qs::packages
