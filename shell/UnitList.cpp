#include "shell/UnitList.h"

#include "lib/IntList.h"
#include "lib/RtlText.h"
#include "lib/uProgress.h"
#include "platform/base/Error.h"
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
#include <unordered_set>

namespace qs::shell {

namespace {

// Rows read from the table at a time: a screenful and some, so scrolling reads in few steps.
constexpr int kReadBlock = 64;

std::string FieldOrEmpty(const xbase::Table& table, const char* name)
{
    return table.FieldByName(name) ? lib::Trim(api::RecGetField(table, name)) : std::string();
}

}  // namespace

void TUnitList::Clear()
{
    m_task = nullptr;
    m_recNos.clear();
    m_rowOfRecNo.clear();
    m_rows.clear();
}

void TUnitList::Load(api::TTask* task)
{
    Clear();
    m_task = task;
    if (!task || task->CurrentBbq.empty() || !task->XxbTable()) return;
    lib::TIntList recNos;
    task->FindXxbRecNos(recNos, api::PadBbq(task->CurrentBbq));
    const lib::TIntList& matching = *task->QueryRecNos;
    // Query items that matched nothing leave the list whole; a matching list narrows it.
    const bool filtered = matching.Count() > 0;
    std::unordered_set<int> shown;
    for (int i = 0; i < matching.Count(); ++i) shown.insert(matching.Get(i));
    m_recNos.reserve(static_cast<std::size_t>(recNos.Count()));
    for (int i = 0; i < recNos.Count(); ++i) {
        const int recNo = recNos.Get(i);
        if (filtered && shown.count(recNo) == 0) continue;
        m_rowOfRecNo.emplace(recNo, static_cast<int>(m_recNos.size()));
        m_recNos.push_back(recNo);
    }
    m_rows.resize(m_recNos.size());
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

void TUnitList::ReadRows(int first, int last) const
{
    xbase::Table* table = m_task ? m_task->XxbTable() : nullptr;
    if (!table) return;
    api::TTablePosition keep(*table);
    for (int row = first; row <= last; ++row) {
        auto& slot = m_rows[static_cast<std::size_t>(row)];
        if (slot) continue;
        const int recNo = m_recNos[static_cast<std::size_t>(row)];
        slot = api::DbfGoRecord(*table, recNo) > 0 ? ReadCurrentRecord(*table, recNo)
                                                   : TUnitRow{recNo, {}, {}, {}, {}, {}, {}};
    }
}

const TUnitRow& TUnitList::Row(int row) const
{
    auto& slot = m_rows.at(static_cast<std::size_t>(row));
    if (!slot) {
        const int first = row - row % kReadBlock;
        ReadRows(first, std::min(Count(), first + kReadBlock) - 1);
    }
    if (!slot) slot = TUnitRow{RecNo(row), {}, {}, {}, {}, {}, {}};
    return *slot;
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
    const auto it = m_rowOfRecNo.find(recNo);
    return it == m_rowOfRecNo.end() ? -1 : it->second;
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
    for (int row = 0; row < Count(); ++row)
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
        lib::TIntList found;
        api::CollectQbeUnitRecords(task, found);
        for (int i = 0; i < found.Count(); ++i) matching.Add(found.Get(i));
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
