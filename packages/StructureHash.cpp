/*
 * Fingerprints structures from text lines. AddLine gathers lines, SortedText stable-sorts a copy
 * so gathering order does not matter, and GetHash gives the MD5 of its GBK form. Report digests
 * feed task digests as lines, and BannerStructureDigest builds both layers from plain entries.
 */
#include "packages/StructureHash.h"

#include "lib/Md5.h"
#include "platform/encoding/Gbk.h"
#include "share/api/facade/RpAbstractTask.h"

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
    // Upper-casing the name keeps a change of case in a report name from changing the task digest.
    AddLine(enc::AsciiUpper(name) + '\t' + typeName + '\t' + digest);
}

std::string BannerStructureDigest(const std::vector<TBannerStructureEntry>& entries)
{
    TTaskStructureHash task;
    for (const TBannerStructureEntry& entry : entries) {
        // Each entry gets a fresh report hash, so no lines carry over between reports.
        TReportStructureHash report;
        report.AddProperty("reportName", entry.Name);
        report.AddProperty("reportType", entry.Type);
        report.AddProperty("fieldCount", entry.FieldCount);
        task.AddReport(entry.Name, entry.Type, report.GetHash());
    }
    return task.GetHash();
}

std::vector<TBannerStructureEntry> BannerStructureEntries(api::ITask& task)
{
    std::vector<TBannerStructureEntry> entries;
    const int count = task.GetReportCount();
    for (int i = 0; i < count; ++i) {
        lib::TIntfPtr<api::IRpReport> report = task.GetReport(i);
        // Index 0 is always taken when present, whatever IsDataReport says. Every later report
        // must be a data report.
        if (report && (i == 0 || report->IsDataReport()))
            entries.push_back(
                {report->GetName(), report->GetTypeName(), std::to_string(report->GetCellCount())});
    }
    return entries;
}

}  // namespace qs::packages
