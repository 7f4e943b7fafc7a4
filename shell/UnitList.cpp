#include "shell/UnitList.h"

#include "lib/IntList.h"
#include "lib/RtlText.h"
#include "lib/uProgress.h"
#include "platform/base/Error.h"
#include "platform/xbase/Index.h"
#include "platform/xbase/Table.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Report.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/TablePosition.h"
#include "share/api/task/Qbe.h"
#include "share/api/task/Task.h"
#include "share/api/task/UnitRecords.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>

namespace qs::shell {

namespace {

// Rows read from the table at a time: a screenful and some, so scrolling reads in few steps.
constexpr int kReadBlock = 64;
// Rows taken from the index when the list is loaded and each time more are wanted before a given row.
constexpr int kFetchBlock = 1024;

std::string FieldOrEmpty(const xbase::Table& table, const char* name)
{
    return table.FieldByName(name) ? lib::Trim(api::RecGetField(table, name)) : std::string();
}

// The record numbers of whole periods read before, kept while their index stays as it was: choosing a
// period again, scrolling to its end or finding a unit in it then walks none of its entries. A handful of
// periods (a few hundred KiB each at 50,000 units); the most recently used last.
struct TKeptPeriod {
    xbase::TableIndex::ChangeStamp stamp;
    std::string prefix;
    std::shared_ptr<std::vector<int>> recNos;
};
constexpr std::size_t kKeptPeriods = 8;
std::mutex g_keptLock;
std::vector<TKeptPeriod> g_kept;

std::shared_ptr<std::vector<int>> FindKeptPeriod(const xbase::TableIndex::ChangeStamp& stamp,
                                                 const std::string& prefix)
{
    std::lock_guard lock(g_keptLock);
    for (auto it = g_kept.begin(); it != g_kept.end(); ++it)
        if (it->stamp == stamp && it->prefix == prefix) {
            std::rotate(it, it + 1, g_kept.end());
            return g_kept.back().recNos;
        }
    return nullptr;
}

void KeepPeriod(const xbase::TableIndex::ChangeStamp& stamp, const std::string& prefix,
                std::shared_ptr<std::vector<int>> recNos)
{
    std::lock_guard lock(g_keptLock);
    // An older picture of the same handle's period is of no further use.
    std::erase_if(g_kept,
                  [&](const TKeptPeriod& k) { return k.stamp.handle == stamp.handle && k.prefix == prefix; });
    if (g_kept.size() >= kKeptPeriods) g_kept.erase(g_kept.begin());
    g_kept.push_back(TKeptPeriod{stamp, prefix, std::move(recNos)});
}

}  // namespace

void ForgetKeptPeriods()
{
    std::lock_guard lock(g_keptLock);
    g_kept.clear();
}

void TUnitList::Clear()
{
    m_task = nullptr;
    m_prefix.clear();
    m_shown.clear();
    m_filtered = false;
    m_complete = true;
    m_started = false;
    m_afterKey.clear();
    m_afterRecNo = 0;
    m_stamp = {};
    m_recNos = std::make_shared<std::vector<int>>();
    m_blocks.clear();
}

void TUnitList::Load(api::TTask* task)
{
    Clear();
    m_task = task;
    if (!task || task->CurrentBbq.empty() || !task->XxbTable()) return;
    m_prefix = api::PadBbq(task->CurrentBbq);
    const lib::TIntList& matching = *task->QueryRecNos;
    // Query items that matched nothing leave the list whole; a matching list narrows it.
    m_filtered = matching.Count() > 0;
    const std::span<const std::int32_t> shown(matching.GetList(), static_cast<std::size_t>(matching.Count()));
    if (m_filtered)
        m_shown.resize(static_cast<std::size_t>(std::max(0, *std::ranges::max_element(shown))) + 1);
    for (const std::int32_t recNo : shown)
        if (recNo >= 0) m_shown[static_cast<std::size_t>(recNo)] = true;
    m_complete = false;
    xbase::Table& table = *task->XxbTable();
    if (xbase::TableIndex* index = xbase::TableIndex::Of(table); index && !m_filtered) {
        api::TTablePosition keep(table, api::kMainIndexTag);
        m_stamp = index->Stamp();
        if (auto kept = FindKeptPeriod(m_stamp, m_prefix)) {
            m_recNos = std::move(kept);
            m_complete = true;
            return;
        }
    }
    Fetch(kFetchBlock, false);
}

int TUnitList::Fetch(int n, bool tell) const
{
    if (m_complete || n <= 0) return 0;
    xbase::Table* table = m_task ? m_task->XxbTable() : nullptr;
    xbase::TableIndex* index = table ? xbase::TableIndex::Of(*table) : nullptr;
    std::vector<int> got;
    bool more = false;
    if (index) {
        api::TTablePosition keep(*table, api::kMainIndexTag);
        const xbase::TableIndex::KeyPlace after{m_afterKey, m_afterRecNo};
        if (m_filtered) {
            index->ForEachKey(
                m_prefix,
                [&](std::string_view key, std::int64_t recNo) {
                    m_started = true;
                    m_afterKey.assign(key);
                    m_afterRecNo = recNo;
                    if (!Shown(static_cast<int>(recNo))) return true;
                    got.push_back(static_cast<int>(recNo));
                    more = static_cast<int>(got.size()) < n;
                    return more;
                },
                m_started ? &after : nullptr);
            // Stopped at n rows: there may be more behind; a walk that ran out ends the list.
            more = !more && static_cast<int>(got.size()) == n;
        } else {
            // Every entry is a row: the record numbers alone, n of them.
            xbase::TableIndex::KeyPlace reached;
            got.reserve(static_cast<std::size_t>(n));
            index->ForEachRecNo(
                m_prefix,
                [&](std::int64_t recNo) {
                    got.push_back(static_cast<int>(recNo));
                    return true;
                },
                m_started ? &after : nullptr, &reached, n);
            if (!got.empty()) {
                m_started = true;
                m_afterKey = std::move(reached.key);
                m_afterRecNo = reached.recNo;
            }
            more = static_cast<int>(got.size()) == n;
        }
    }
    m_complete = !more;
    const int first = Loaded(), last = first + static_cast<int>(got.size()) - 1;
    if (!got.empty()) {
        if (tell && m_grow) m_grow(first, last, false);
        m_recNos->insert(m_recNos->end(), got.begin(), got.end());
        if (tell && m_grow) m_grow(first, last, true);
    }
    // The whole period read under the index as Load found it: kept for the next Load. (When the index
    // changed on the way, the stamp no longer matches and the list is never taken again.)
    if (m_complete && !m_filtered && m_stamp.handle != 0) KeepPeriod(m_stamp, m_prefix, m_recNos);
    return static_cast<int>(got.size());
}

int TUnitList::FetchMore(int n) const { return Fetch(n, true); }

void TUnitList::ReachRow(int row) const
{
    while (row >= Loaded() && !m_complete) Fetch(std::max(kFetchBlock, row + 1 - Loaded()), true);
}

int TUnitList::Count() const
{
    while (!m_complete) Fetch(std::max(kFetchBlock, Loaded()), true);
    return Loaded();
}

int TUnitList::RecNo(int row) const
{
    ReachRow(row);
    return m_recNos->at(static_cast<std::size_t>(row));
}

namespace {

TUnitRow ReadCurrentRecord(const xbase::Table& table, int recNo)
{
    TUnitRow r;
    r.RecNo = recNo;
    r.Userid = api::RecGetUserid(table);
    r.Upid = lib::Trim(api::RecGetUpid(table));
    r.Btype = lib::Trim(api::RecGetBtype(table));
    r.Username = api::RecGetUsername(table);
    r.BackMark = FieldOrEmpty(table, "BACKUSER");
    r.BackChanged = FieldOrEmpty(table, "BACKUPDATE");
    return r;
}

}  // namespace

TUnitRow ReadUnitRecord(api::TTask& task, int recNo)
{
    xbase::Table* table = task.XxbTable();
    if (!table) return TUnitRow{recNo, {}, {}, {}, {}, {}, {}};
    api::TTablePosition keep(*table);
    if (api::DbfGoRecord(*table, recNo) <= 0) return TUnitRow{recNo, {}, {}, {}, {}, {}, {}};
    return ReadCurrentRecord(*table, recNo);
}

void TUnitList::ReadRows(std::vector<TUnitRow>& block, int first, int last) const
{
    xbase::Table* table = m_task ? m_task->XxbTable() : nullptr;
    std::optional<api::TTablePosition> keep;
    if (table) keep.emplace(*table);
    for (int row = first; row <= last; ++row) {
        const int recNo = (*m_recNos)[static_cast<std::size_t>(row)];
        block.push_back(table && api::DbfGoRecord(*table, recNo) > 0 ? ReadCurrentRecord(*table, recNo)
                                                                     : TUnitRow{recNo, {}, {}, {}, {}, {}, {}});
    }
}

const TUnitRow& TUnitList::Row(int row) const
{
    ReachRow(row);
    if (row < 0 || row >= Loaded()) throw std::out_of_range("unit row");
    const auto b = static_cast<std::size_t>(row / kReadBlock);
    if (m_blocks.size() <= b) m_blocks.resize(b + 1);
    auto& block = m_blocks[b];
    if (!block) {
        block = std::make_unique<std::vector<TUnitRow>>();
        block->reserve(kReadBlock);  // never moves: rows handed out stay valid
    }
    const int first = static_cast<int>(b) * kReadBlock;
    const int have = first + static_cast<int>(block->size());
    if (row >= have) ReadRows(*block, have, std::min(Loaded(), first + kReadBlock) - 1);
    return (*block)[static_cast<std::size_t>(row - first)];
}

std::string TUnitList::CodeText(int row) const
{
    const TUnitRow& r = Row(row);
    return (r.IsSummary() ? "*" : "") + r.Userid;
}

TUnitColour TUnitList::Colour(int row) const
{
    const TUnitRow& r = Row(row);
    if (m_task && m_task->IsSuspectUnit(r.Userid)) return TUnitColour::Suspect;
    if (m_task && !m_task->BackUserCell.empty() && !r.BackMark.empty())
        return r.BackChanged == "1" ? TUnitColour::ReturnedChanged : TUnitColour::Returned;
    return TUnitColour::Normal;
}

int TUnitList::RowOfRecNo(int recNo) const
{
    if (recNo <= 0 || (m_filtered && !Shown(recNo))) return -1;
    // Looked up seldom (a unit chosen elsewhere): a scan of the numbers beats keeping a map of them. A unit
    // beyond the rows read has the rest of the list read, whole when it is not narrowed, so that the
    // period is kept for the next lookups.
    for (std::size_t from = 0;;) {
        const std::vector<int>& recNos = *m_recNos;
        const auto it = std::find(recNos.begin() + static_cast<std::ptrdiff_t>(from), recNos.end(), recNo);
        if (it != recNos.end()) return static_cast<int>(it - recNos.begin());
        if (m_complete) return -1;
        from = recNos.size();
        if (m_filtered)
            Fetch(std::max(kFetchBlock, Loaded()), true);
        else
            Count();
    }
}

int TUnitList::RowOfUnit(const std::string& userid, const std::string& btype) const
{
    if (!m_task || userid.empty()) return -1;
    lib::TIntList recNos;
    std::string key = UnitSearchKey(m_task->CurrentBbq, userid);
    if (!btype.empty()) key += api::PadBtype(btype);
    m_task->FindXxbRecNos(recNos, key);
    for (int i = 0; i < recNos.Count(); ++i)
        if (const int row = RowOfRecNo(recNos.Get(i)); row >= 0) return row;
    return -1;
}

std::vector<int> TUnitList::RowsWhere(const std::function<bool(const TUnitRow&)>& test) const
{
    std::vector<int> rows;
    const int count = Count();
    for (int row = 0; row < count; ++row)
        if (test(Row(row))) rows.push_back(row);
    return rows;
}

bool IsBaseUnitRow(const TUnitRow& row) { return row.Btype == "0"; }

bool IsReturnedRow(const api::TTask& task, const TUnitRow& row)
{
    return !task.BackUserCell.empty() && !row.IsSummary() && !row.BackMark.empty();
}

bool IsReturnedChangedRow(const api::TTask& task, const TUnitRow& row)
{
    return IsReturnedRow(task, row) && row.BackChanged == "1";
}

const std::vector<TUnitFilter>& UnitFilters()
{
    using E = TEmptyFilter;
    static const std::vector<TUnitFilter> filters = {
        {"aShFilter", "CheckTag", "报表户全部通过审核!", "【未通过审核】", E::Raise, false},
        {"aListUncheckedBBH", "WCheckTag", "报表户全部通过合理性审核!", "【未通过合理性审核】", E::Raise, false},
        {"aListOrphanNode", "UPIDEXIST", "报表户全部在树型结构中!", "【不在树型结构中】", E::RemoveItems, false},
        {"aBtypeFilter", "BTYPE=0", "找不到基层单位!", "【基层单位】", E::Raise, true},
        {"aUserlistFilter", "USERLIST", "找不到不在报表户列表中的报表户!", "【不在报表户列表中】", E::ShowAll,
         false},
        {"aInUserlistFilter", "INUSERLIST", "找不到存在于报表户列表中的报表户!", "【存在于报表户列表中】",
         E::ShowAll, false},
        {"aListBackData", "", "没有退回的数据!", "【退回数据】", E::Raise, true},
        {"aListBackDataUpdate", "", "没有退回已修改的数据!", "【退回已修改数据】", E::Raise, true},
    };
    return filters;
}

const TUnitFilter* FindUnitFilter(std::string_view action)
{
    for (const TUnitFilter& filter : UnitFilters())
        if (action == filter.Action) return &filter;
    return nullptr;
}

std::string UnitFilterCondition(api::TTask& task, const TUnitFilter& filter)
{
    const std::string action = filter.Action;
    if (action != "aListBackData" && action != "aListBackDataUpdate") return filter.Condition;
    const bool changed = action == "aListBackDataUpdate";
    const std::string condition = changed ? task.GetBackUpdateCondition() : task.GetBackUserCondition();
    if (condition.empty()) throw Exception(changed ? "任务中未设置退回修改字段" : "任务中未设置退回标记字段");
    api::TReport* xxb = task.GetXxbReport();
    if (!xxb) throw Exception(changed ? "任务中未设置退回修改字段" : "任务中未设置退回标记字段");
    return api::CompileFormulaSilent(*xxb, filter.Suffix, condition);
}

void RunQbeQuery(api::TTask& task)
{
    if (task.GetQbeItems().Count() == 0) return;
    lib::TIntList& matching = *task.QueryRecNos;
    matching.Clear();
    lib::THZWaitObj& progress = lib::HZWaitObj();
    progress.Start("正在查询...");
    progress.SetMax(100);
    try {
        // Each record is tested on itself, not on the unit the sheets show.
        api::TSwitchGuard records(api::CalcSwitches().SheetModeFlag, false);
        // Found in key order; the matching list is sorted by record number, and taking the numbers in their
        // order adds each at its end instead of moving the rest of the list.
        std::vector<std::int32_t> found;
        api::CollectQbeUnitRecords(task, found);
        std::sort(found.begin(), found.end());
        matching.SetCapacity(static_cast<std::int32_t>(found.size()));
        for (const std::int32_t recNo : found) matching.Add(recNo);
    } catch (...) {
        matching.Clear();
        progress.Finish();
        throw;
    }
    progress.Finish();
    task.ClearQueryConditions();
}

std::string UnitSearchKey(const std::string& bbq, const std::string& userid)
{
    return api::PadBbq(bbq) + api::PadUserid(userid);
}

int FindUnitByCode(api::TTask& task, const std::string& userid)
{
    lib::TIntList recNos;
    task.FindXxbRecNos(recNos, UnitSearchKey(task.CurrentBbq, userid));
    return recNos.Count() > 0 ? recNos.Get(0) : -1;
}

}  // namespace qs::shell
