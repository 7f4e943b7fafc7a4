#include "packages/DataSplit.h"

#include "lib/IntList.h"
#include "packages/CustomSubmit.h"
#include "packages/DefaultSubmit.h"
#include "packages/FilePrefix.h"
#include "platform/encoding/Gbk.h"
#include "share/api/facade/RpAbstractTask.h"

#include <utility>
#include <vector>

namespace qs::packages {

namespace {

// The 1-based characters from..from+count-1 of the period, as far as it has them.
std::string PeriodPart(const std::string& bbq, std::size_t from, std::size_t count)
{
    return bbq.size() >= from ? bbq.substr(from - 1, count) : std::string();
}

std::string ReplaceUnitCode(const std::string& pattern, const std::string& code)
{
    std::string name = pattern;
    const std::size_t at = name.find("%s");
    if (at != std::string::npos) name.replace(at, 2, code);
    return name;
}

// The records below a summary unit in the tree index, down every level (the unit's own record not).
void CollectSubtree(api::IRpReportData& xxb, const std::string& bbq, const std::string& upid,
                    lib::TIntList& units)
{
    std::vector<std::pair<int, std::string>> summaries;
    for (bool found = xxb.SeekTree(bbq, upid); found; found = xxb.SeekTreeNext(bbq, upid)) {
        units.Add(xxb.GetBookmark());
        if (xxb.GetBtype() == "9") summaries.emplace_back(xxb.GetBookmark(), xxb.GetUserId());
    }
    for (const auto& [rec, id] : summaries) CollectSubtree(xxb, bbq, id, units);
}

}  // namespace

std::string SplitFilePattern(const std::string& prefix, std::int32_t code, bool sdms, const std::string& bbq)
{
    if (sdms) return prefix + bbq + "(%s).QYD";
    const auto letter = [&](int limit) {
        int n = std::atoi(PeriodPart(bbq, 7, 2).c_str());
        if (limit > 0 && n > limit) n = limit;
        return std::string(1, static_cast<char>('A' + n - 1));
    };
    switch (code) {
    case kPrefixDB:
    case kPrefixFP:
    case kPrefixHG:
    case kPrefixJS:
    case kPrefixKT: return prefix + PeriodPart(bbq, 3, 4) + "%s.txt";
    case kPrefixPG: return prefix + PeriodPart(bbq, 3, 2) + "%s.txt";
    case kPrefixWB: return prefix + PeriodPart(bbq, 3, 4) + letter(6) + "%s.txt";
    case kPrefixXB: return prefix + PeriodPart(bbq, 3, 4) + letter(0) + "%s.txt";
    default: return prefix + bbq + "(%s).QYD";
    }
}

TDataSplite::TDataSplite(lib::TIntfPtr<api::ITask> task, lib::TIntfPtr<lib::IProgress> progress,
                         std::string folder)
    : m_task(std::move(task)), m_progress(std::move(progress)), m_folder(std::move(folder))
{
}

int TDataSplite::Run()
{
    std::string prefix = enc::AsciiUpper(m_task->GetOption("TaskTag"));
    if (prefix.empty()) prefix = TaskCaptionToFilePrefix(m_task->GetCaption());
    const std::int32_t code = prefix.empty() ? 0 : FilePrefixCode(prefix);
    const std::string bbq = m_task->GetCurrentBbq();
    std::string folder = m_folder;
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
    const std::string pattern =
        folder + SplitFilePattern(prefix, code, m_task->GetBoolOption("IsSDMSReport"), bbq);
    const std::string registered = m_task->GetUserId();
    lib::TIntfPtr<api::IRpReportData> xxb = m_task->GetXxbReport()->GetData();

    int count = 0;
    int remembered = -1;
    const auto restore = [&] {
        if (remembered > 0) xxb->GoToBookmark(remembered);
        xxb->SelectMainIndex();
    };
    try {
        xxb->SelectTreeIndex();
        for (bool found = xxb->SeekTree(bbq, registered); found; found = xxb->SeekTreeNext(bbq, registered)) {
            remembered = xxb->GetBookmark();
            WriteUnit(remembered, pattern);
            ++count;
            xxb->SelectTreeIndex();
            xxb->GoToBookmark(remembered);
        }
    } catch (...) {
        restore();
        throw;
    }
    restore();
    return count;
}

void TDataSplite::WriteUnit(int recNo, const std::string& pattern)
{
    lib::TIntfPtr<api::IRpReportData> xxb = m_task->GetXxbReport()->GetData();
    xxb->GoToBookmark(recNo);
    const std::string bbq = xxb->GetBbq();
    const std::string id = xxb->GetUserId();
    lib::TIntList units;
    if (xxb->GetBtype() == "9")
        CollectSubtree(*xxb, bbq, id, units);
    else
        units.Add(recNo);
    xxb->SelectMainIndex();
    auto driver = lib::TMyInterfacedObject::Create<uDefaultSubmit::TDefaultCustomSubmit>();
    driver->SetTask(m_task);
    driver->SetUpLoadOption(kUpSelected);
    driver->SetSubmitUsers(units);
    driver->MakePackage(units, m_progress, ReplaceUnitCode(pattern, id));
}

}  // namespace qs::packages
