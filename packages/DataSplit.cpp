/*
 * Splits the task's data of the current period into one package file per unit, either by walking
 * the tree index of the information report from the registered unit or by grouping the base units
 * a query list shows under the registered unit's direct subordinates. Both paths build a file name
 * from SplitFilePattern with the unit code put in for "%s", gather record bookmarks into a
 * TIntList and hand them to a default submit driver, whose MakePackage writes the file. The
 * information report's cursor and index are shared with the driver, so each path moves the cursor
 * and puts back its bookmark on return or on exception.
 */
#include "packages/DataSplit.h"

#include "lib/FolderOps.h"
#include "lib/IntList.h"
#include "lib/OptionText.h"
#include "lib/RtlText.h"
#include "packages/CustomSubmit.h"
#include "packages/DefaultSubmit.h"
#include "packages/FilePrefix.h"
#include "packages/Texts.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "platform/xbase/Table.h"
#include "share/api/facade/RpAbstractTask.h"
#include "share/api/folder/FolderTransaction.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/LinkObj.h"
#include "share/api/report/Report.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/Task.h"

#include <map>
#include <set>
#include <utility>
#include <vector>

namespace qs::packages {

namespace {

// The 1-based characters from..from+count-1 of the period, as far as it has them.
std::string PeriodPart(const std::string& bbq, std::size_t from, std::size_t count)
{
    // For a period of length 4, from 3 gives substr(2, count), clipped to what is left; from 5
    // gives an empty string rather than an out-of-range substr.
    return bbq.size() >= from ? bbq.substr(from - 1, count) : std::string();
}

// Puts the code in place of the first "%s" only, and a pattern without "%s" comes back unchanged:
// "X(%s).QYD" with code 12 gives "X(12).QYD".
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
    // Summary children are gathered first and descended into only after the sibling scan ends,
    // because the recursive SeekTree would move the cursor that SeekTreeNext continues from.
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
    // The SDMS flag outranks the prefix code: such tasks always get the bracketed .QYD pattern
    // with the whole period.
    if (sdms) return prefix + bbq + "(%s).QYD";
    // The letter comes from period characters 7–8: "09" gives n = 9, capped to 6 for WB so 'F',
    // and left uncapped for XB so 'I'.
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
    // These prefixes take period characters 3–6 and PG only 3–4; any code without a case here, 0
    // included, falls to the bracketed pattern.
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

std::string SplitFilePattern(api::ITask& task)
{
    // The TaskTag option wins, upper-cased; only when it is empty is a prefix derived from the
    // caption, and an empty result gives code 0 and so the default pattern.
    std::string prefix = enc::AsciiUpper(task.GetOption("TaskTag"));
    if (prefix.empty()) prefix = TaskCaptionToFilePrefix(task.GetCaption());
    const std::int32_t code = prefix.empty() ? 0 : FilePrefixCode(prefix);
    return SplitFilePattern(prefix, code, task.GetBoolOption("IsSDMSReport"), task.GetCurrentBbq());
}

int TDataSplite::Run()
{
    const std::string bbq = m_task->GetCurrentBbq();
    const std::string pattern = SplitFilePattern(*m_task);
    const std::string registered = m_task->GetUserId();
    lib::TIntfPtr<api::IRpReportData> xxb = m_task->GetXxbReport()->GetData();

    int count = 0;
    // Stays -1 until the walk reaches a record, so restore moves the cursor only when some child
    // was visited.
    int remembered = -1;
    const auto restore = [&] {
        if (remembered > 0) xxb->GoToBookmark(remembered);
        xxb->SelectMainIndex();
    };
    try {
        xxb->SelectTreeIndex();
        // Walks the registered unit's direct children in the tree index, one file each.
        for (bool found = xxb->SeekTree(bbq, registered); found; found = xxb->SeekTreeNext(bbq, registered)) {
            remembered = xxb->GetBookmark();
            WriteUnit(remembered, pattern);
            ++count;
            // WriteUnit moves the cursor and switches to the main index, so the tree index and
            // this child's bookmark are put back before SeekTreeNext continues from it.
            xxb->SelectTreeIndex();
            xxb->GoToBookmark(remembered);
        }
    } catch (...) {
        // Whether the walk ends or fails, the cursor is left on the last child visited, under the
        // main index.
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
    // A record of btype 9 packs everything below it in the tree but not itself; any other record
    // packs only itself.
    if (xxb->GetBtype() == "9")
        CollectSubtree(*xxb, bbq, id, units);
    else
        units.Add(recNo);
    // CollectSubtree leaves the tree index selected; the main index is set back before the driver
    // packs the units.
    xxb->SelectMainIndex();
    auto driver = lib::TMyInterfacedObject::Create<uDefaultSubmit::TDefaultCustomSubmit>();
    driver->SetTask(m_task);
    driver->SetUpLoadOption(kUpSelected);
    driver->SetSubmitUsers(units);
    // The file is named by the pattern with this child's own code, inside the output folder.
    driver->MakePackage(units, m_progress, fs::SafeJoinName(m_folder, ReplaceUnitCode(pattern, id)));
}

api::TDataCell* QueryUnitCodeCell(const api::TReport& query)
{
    // Cells are checked in list order and the first match wins; null cells and indicators of
    // another kind are passed over, and the expression is trimmed and lower-cased before the
    // compare.
    for (api::TDataCell* cell : query.DataCells) {
        const api::TLinkObj* link = cell ? cell->Indicator.get() : nullptr;
        if (!link || link->Kind() != api::lkZb) continue;
        const std::string expression =
            enc::AsciiLower(lib::Trim(static_cast<const api::TZb&>(*link).Expression));
        if (expression == "id()" || expression == "userid()") return cell;
    }
    return nullptr;
}

namespace {

// The direct subordinate of the registered unit that a base unit of the period lies under, as its
// group key (USERID blank-padded to 18, then BTYPE); empty when the unit is no base unit of the period or
// its upper chain does not reach the registered unit. The cursor ends on some record of the chain.
std::string SubordinateKey(api::IRpReportData& xxb, const std::string& bbq, const std::string& id,
                           const std::string& registered)
{
    // Only a record of btype 0 with this code starts a chain; each step up looks the upper code up
    // among btype 9 records.
    if (!xxb.Locate(bbq, id, "0")) return {};
    std::set<std::string> seen;  // a chain that runs in a circle reaches nobody
    for (;;) {
        const std::string upid = lib::Trim(xxb.GetUpid());
        if (upid == registered) {
            std::string key = xxb.GetUserId();
            // Padding to 18 keeps code and btype apart: "A1" becomes "A1" plus 16 spaces and then
            // the btype, and Run splits the last character off again.
            key.resize(std::max<std::size_t>(key.size(), 18), ' ');
            return key + xxb.GetBtype();
        }
        // An empty or "--" upper code ends the chain without reaching the registered unit, and a
        // code seen before means the chain loops.
        if (upid.empty() || upid == "--" || !seen.insert(upid).second) return {};
        if (!xxb.Locate(bbq, upid, "9")) return {};
    }
}

}  // namespace

TdataSplitByQuery::TdataSplitByQuery(api::TReport& query, lib::TIntfPtr<lib::IProgress> progress,
                                     std::string folder)
    : m_query(query), m_progress(std::move(progress)), m_folder(std::move(folder))
{
}

int TdataSplitByQuery::Run()
{
    api::TDataCell* codeCell = QueryUnitCodeCell(m_query);
    if (!codeCell) throw Exception(texts::kNoUnitCodeCell);
    lib::TIntfPtr<api::ITask> task = m_query.Task->GetNetTaskIntf();
    const std::string pattern = SplitFilePattern(*task);
    const std::string bbq = task->GetCurrentBbq();
    const std::string registered = task->GetUserId();
    lib::TIntfPtr<api::IRpReportData> xxb = task->GetXxbReport()->GetData();
    // The cursor is put back here on every exit, since SubordinateKey and Locate leave it
    // elsewhere.
    const int home = xxb->GetBookmark();

    // Group the listed units; records are taken as the list shows them, a unit listed twice once.
    std::map<std::string, lib::TIntList> groups;
    std::set<int> taken;
    // The list's table is opened only when the query has none open yet.
    if (!m_query.MainTable || !m_query.MainTable->Table()) m_query.OpenDataTable();
    xbase::Table& list = *m_query.MainTable->Table();
    const std::string field = codeCell->GetDbFieldName();
    // Table records are 1-based, up to RecCount.
    for (std::int64_t rec = 1; rec <= list.RecCount(); ++rec) {
        api::DbfGoRecord(list, rec);
        const std::string id = lib::Trim(api::RecGetField(list, field));
        if (id.empty()) continue;
        const std::string key = SubordinateKey(*xxb, bbq, id, registered);
        if (key.empty()) continue;
        // SubordinateKey left the cursor up the chain, so the base unit is found again to take its
        // own bookmark.
        if (!xxb->Locate(bbq, id, "0")) continue;
        // The set keeps a unit listed twice from being packed twice; the map orders groups by key,
        // so files are written in code order.
        if (taken.insert(xxb->GetBookmark()).second) groups[key].Add(xxb->GetBookmark());
    }

    // Every file is written into a private folder first and reaches the output folder only when all are.
    lib::TPrivateTempFolder staging;
    api::TFolderTransaction output;
    int count = 0;
    try {
        for (const auto& [key, units] : groups) {
            if (m_progress) m_progress->CheckCancel();
            // The key's last character is the btype; the rest, trimmed of padding, is the
            // subordinate's code.
            const std::string id = lib::Trim(key.substr(0, key.size() - 1));
            const std::string btype = key.substr(key.size() - 1);
            const std::string name = m_query.Name + "_" + ReplaceUnitCode(pattern, id);
            // Each group gets its own numbered subfolder of the staging folder, so equal file
            // names cannot overwrite each other there.
            const std::string staged = staging.Path() + std::to_string(count) + "/";
            fs::CreateFolders(staged);

            auto driver = lib::TMyInterfacedObject::Create<uDefaultSubmit::TDefaultCustomSubmit>();
            // The head override is set only when the driver's wrapped object is a
            // TDefaultCustomSubmit; the lambda copies its values because it runs later, inside
            // MakePackage.
            if (auto* writer = dynamic_cast<TDefaultCustomSubmit*>(driver->Wrapped())) {
                std::string username;
                const bool found = xxb->Locate(bbq, id, btype);
                if (found) username = xxb->GetUserName();
                // userid is always the subordinate's code; username, btype and an upper code of
                // "--" are written only when the subordinate's record was found.
                writer->OnHead = [id, username, btype, found](std::string& head) {
                    lib::WriteListOption(head, "userid", id);
                    if (!found) return;
                    lib::WriteListOption(head, "username", username);
                    lib::WriteListOption(head, "btype", btype);
                    lib::WriteListOption(head, "upid", "--");
                };
            }
            driver->SetTask(task);
            driver->SetUpLoadOption(kUpSelected);
            driver->SetSubmitUsers(units);
            const std::string file = fs::SafeJoinName(staged, name);
            driver->MakePackage(units, m_progress, file);
            // The finished file is queued for the output folder in a subfolder named by the code,
            // with the query's name before the pattern.
            output.Copy(file, fs::SafeJoinName(fs::SafeJoinName(m_folder, id), name));
            ++count;
        }
        // Commit comes only after every group has been written and queued.
        output.Commit();
    } catch (...) {
        xxb->GoToBookmark(home);
        throw;
    }
    xxb->GoToBookmark(home);
    return count;
}

}  // namespace qs::packages
