#include "packages/StructureHash.h"

#include "lib/Md5.h"
#include "platform/encoding/Gbk.h"

#include <algorithm>

namespace qs::packages {

void TStructureHash::Reset() { m_lines.clear(); }

std::string TStructureHash::SortedText() const
{
    std::vector<std::string> lines = m_lines;
    std::stable_sort(lines.begin(), lines.end(), enc::TextLess());
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

std::string TStructureHash::GetHash()
{
    return lib::MD5DigestToStr(lib::MD5String(enc::Utf8ToGbk(SortedText())));
}

void TReportStructureHash::AddField(const std::string& name, char typeLetter, int /*decimals*/, int width)
{
    switch (typeLetter) {
    case 'D':
    case 'M':
    case 'X': width = 20; break;
    case 'I':
    case 'N': width = 8; break;
    default: break;
    }
    AddLine(name + '\t' + typeLetter + '\t' + std::to_string(width));
}

void TReportStructureHash::AddProperty(const std::string& name, const std::string& value)
{
    AddLine(name + '\t' + value);
}

void TTaskStructureHash::AddReport(const std::string& name, const std::string& typeName,
                                   const std::string& digest)
{
    AddLine(enc::AsciiUpper(name) + '\t' + typeName + '\t' + digest);
}

}  // namespace qs::packages
