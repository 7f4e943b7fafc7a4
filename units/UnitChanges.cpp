#include "units/UnitChanges.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "lib/RtlText.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "platform/ui/UserInteraction.h"
#include "platform/xbase/Index.h"
#include "platform/xbase/Table.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Report.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/TablePosition.h"
#include "share/api/storage/UserList.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "share/api/task/UnitRecords.h"
#include "units/Texts.h"

namespace qs::units {

namespace {

// A unit as both sides compare it: the code without blanks and the kind read as a number where it is one
// (the unit list keys the kind as a number).
using TCompareKey = std::pair<std::string, std::string>;

std::string KindKey(const std::string& btype)
{
    const std::string kind = lib::Trim(btype);
    if (kind.empty() || kind.find_first_not_of("0123456789") != std::string::npos) return kind;
    return std::to_string(std::stoll(kind.substr(0, 9)));
}

struct TUnitRecord {
    std::string UserId, Btype, Upid, UserName;
    std::int64_t RecNo = 0;
};

// A field's part of an index key as the record gives it: GBK read as text, trailing blanks dropped.
std::string KeyPart(std::string_view key, std::size_t at, std::size_t width)
{
    std::string_view raw = at < key.size() ? key.substr(at, width) : std::string_view();
    while (!raw.empty() && raw.back() == ' ') raw.remove_suffix(1);
    return enc::IsAscii(raw) ? std::string(raw) : enc::GbkToUtf8(raw);
}

// The live units of the period in the information table, in key order: code, kind and record number from
// the main tag alone (the tag holds live records only), so no record is read; the table does not move.
std::vector<TUnitRecord> ReadPeriod(xbase::Table& table, const std::string& bbq, const TUnitChanges::TStep& step)
{
    std::vector<TUnitRecord> records;
    api::TTablePosition keep(table, api::kMainIndexTag);
    xbase::TableIndex* index = xbase::TableIndex::Of(table);
    if (!index || !index->Selected()) return records;
    index->ForEachKey(api::PadBbq(bbq), [&](std::string_view key, std::int64_t recNo) {
        if (step) step();
        records.push_back({lib::Trim(KeyPart(key, api::kBbqWidth, api::kUseridWidth)),
                           lib::Trim(KeyPart(key, api::kBbqWidth + api::kUseridWidth, api::kBtypeWidth)),
                           {},
                           {},
                           recNo});
        return true;
    });
    return records;
}

// The upper code and name of a unit that shows among the changes, from its record.
TUnitRecord WithDetails(xbase::Table& table, TUnitRecord r)
{
    if (api::DbfGoRecord(table, r.RecNo) > 0) {
        r.Upid = lib::Trim(api::RecGetUpid(table));
        r.UserName = api::RecGetUsername(table);
    }
    return r;
}

// The units' compare keys, sorted for lookups.
std::vector<TCompareKey> KeysOf(const std::vector<TUnitRecord>& records)
{
    std::vector<TCompareKey> keys;
    keys.reserve(records.size());
    for (const TUnitRecord& r : records) keys.emplace_back(r.UserId, KindKey(r.Btype));
    std::sort(keys.begin(), keys.end());
    return keys;
}

bool HasKey(const std::vector<TCompareKey>& keys, const TUnitRecord& r)
{
    return std::binary_search(keys.begin(), keys.end(), TCompareKey(r.UserId, KindKey(r.Btype)));
}

xbase::Table& XxbTableOf(api::TTask& task)
{
    xbase::Table* table = task.XxbTable();
    if (!table) throw Exception(texts::kNoInfoTable);
    return *table;
}

// The main data table of a report, opened on demand; nullptr for kinds without data.
xbase::Table* ReportTable(api::TReport& report)
{
    if (report.IsCalcSheetKind()) return nullptr;
    if (!report.CurrentTable || !report.CurrentTable->Active()) report.OpenDataTable();
    return report.CurrentTable && report.CurrentTable->Active() ? report.CurrentTable->Table() : nullptr;
}

ui::Answer AskThreeWay(const std::string& text)
{
    ui::MessageBoxRequest request;
    request.caption = texts::kConfirmCaption;
    request.text = text;
    request.icon = ui::Icon::Question;
    request.buttons = ui::Buttons::YesNoCancel;
    request.topmost = true;
    return ui::Port().ShowMessage(request);
}

void Inform(const std::string& text) { ui::ShowMessage(texts::kInfoCaption, text); }

// The order of the result: code blank-padded, then the kind's text in the byte order of its stored form.
bool MainOrder(const TUnitChangeRow& a, const TUnitChangeRow& b)
{
    const int byCode = enc::CompareGbkText(enc::Utf8ToGbk(a.UserId), enc::Utf8ToGbk(b.UserId));
    if (byCode != 0) return byCode < 0;
    return enc::CompareGbkText(enc::Utf8ToGbk(UnitKindText(a.Btype)), enc::Utf8ToGbk(UnitKindText(b.Btype))) <
           0;
}

}  // namespace

std::string UnitKindText(const std::string& btype)
{
    return lib::Trim(btype) == "9" ? texts::kSummaryKind : texts::kBaseKind;
}

std::string ChangeText(bool added) { return added ? texts::kAddedText : texts::kMissingText; }

TUnitChanges::TUnitChanges(api::TTask& task) : m_task(task)
{
    for (const std::string& bbq : task.BbqList)
        if (bbq != task.CurrentBbq) m_otherPeriods.push_back(bbq);
}

bool TUnitChanges::HasUnitList() const { return fs::FileExists(m_task.GetUserListFileName()); }

void TUnitChanges::Refresh(const std::string& comparePeriod, TChangeDisplay display, const TStep& step)
{
    m_rows.clear();
    // The names are kept for this comparison only: they may change once rows are inserted or deleted.
    struct TForget {
        std::map<std::string, std::string>& names;
        ~TForget() { names.clear(); }
    } forget{m_upNames};
    m_comparePeriod = comparePeriod;
    m_display = display;
    if (comparePeriod.empty())
        CompareWithList(display, step);
    else
        CompareWithPeriod(comparePeriod, display, step);
    std::stable_sort(m_rows.begin(), m_rows.end(), MainOrder);
}

void TUnitChanges::CompareWithPeriod(const std::string& other, TChangeDisplay display, const TStep& step)
{
    xbase::Table& table = XxbTableOf(m_task);
    const std::vector<TUnitRecord> current = ReadPeriod(table, m_task.CurrentBbq, step);
    const std::vector<TUnitRecord> compared = ReadPeriod(table, other, step);
    api::TTablePosition keep(table);
    const bool all = display == TChangeDisplay::All;
    if (display != TChangeDisplay::AddedOnly) {
        const std::vector<TCompareKey> here = KeysOf(current);
        for (const TUnitRecord& unit : compared) {
            if (HasKey(here, unit)) continue;
            const TUnitRecord r = WithDetails(table, unit);
            std::string upName = UpNameInPeriod(other, r.Upid);
            if (upName.empty() && all) upName = UpNameInPeriod(m_task.CurrentBbq, r.Upid);
            m_rows.push_back({r.UserId, r.UserName, r.Btype, r.Upid,
                              upName.empty() ? UpNameFallback(r.Upid) : upName, false});
        }
    }
    if (display != TChangeDisplay::MissingOnly) {
        const std::vector<TCompareKey> there = KeysOf(compared);
        for (const TUnitRecord& unit : current) {
            if (HasKey(there, unit)) continue;
            const TUnitRecord r = WithDetails(table, unit);
            std::string upName = UpNameInPeriod(m_task.CurrentBbq, r.Upid);
            if (upName.empty() && all) upName = UpNameInPeriod(other, r.Upid);
            m_rows.push_back({r.UserId, r.UserName, r.Btype, r.Upid,
                              upName.empty() ? UpNameFallback(r.Upid) : upName, true});
        }
    }
}

void TUnitChanges::CompareWithList(TChangeDisplay display, const TStep& step)
{
    if (!HasUnitList()) throw Exception(texts::kNoUnitListToCompare);
    xbase::Table& table = XxbTableOf(m_task);
    const std::vector<TUnitRecord> current = ReadPeriod(table, m_task.CurrentBbq, step);
    api::TUserList& list = m_task.GetUserList();
    std::vector<TUnitRecord> units;
    {
        xbase::Table* data = list.GetData4();
        const std::int64_t keep = data && !data->Eof() ? data->RecNo() : 0;
        for (bool ok = list.First(); ok; ok = list.Next()) {
            if (step) step();
            if (data && data->Deleted()) continue;
            units.push_back({lib::Trim(list.GetUserId()), lib::Trim(list.GetBtype()),
                             lib::Trim(list.GetUpid()), lib::Trim(list.GetUserName()), 0});
        }
        if (keep > 0) list.GotoRecNo(static_cast<int>(keep));
    }
    api::TTablePosition keep(table);
    const bool all = display == TChangeDisplay::All;
    if (display != TChangeDisplay::AddedOnly) {
        const std::vector<TCompareKey> here = KeysOf(current);
        for (const TUnitRecord& u : units) {
            if (HasKey(here, u)) continue;
            std::string upName = UpNameInList(u.Upid);
            if (upName.empty() && all) upName = UpNameInPeriod(m_task.CurrentBbq, u.Upid);
            m_rows.push_back({u.UserId, u.UserName, u.Btype, u.Upid,
                              upName.empty() ? UpNameFallback(u.Upid) : upName, false});
        }
    }
    if (display != TChangeDisplay::MissingOnly) {
        const std::vector<TCompareKey> listed = KeysOf(units);
        for (const TUnitRecord& unit : current) {
            if (HasKey(listed, unit)) continue;
            const TUnitRecord r = WithDetails(table, unit);
            std::string upName = UpNameInPeriod(m_task.CurrentBbq, r.Upid);
            if (upName.empty() && all) upName = UpNameInList(r.Upid);
            m_rows.push_back({r.UserId, r.UserName, r.Btype, r.Upid,
                              upName.empty() ? UpNameFallback(r.Upid) : upName, true});
        }
    }
}

std::string TUnitChanges::UpNameInPeriod(const std::string& bbq, const std::string& upid) const
{
    xbase::Table* table = m_task.XxbTable();
    if (!table || upid.empty()) return {};
    const std::string memo = "B" + bbq + "\t" + upid;
    if (const auto it = m_upNames.find(memo); it != m_upNames.end()) return it->second;
    api::TTablePosition keep(*table, api::kMainIndexTag);
    std::string name = api::SeekRecordKey(*table, bbq, upid, "9") ? api::RecGetUsername(*table) : std::string();
    return m_upNames.emplace(memo, std::move(name)).first->second;
}

std::string TUnitChanges::UpNameInList(const std::string& upid) const
{
    if (upid.empty() || !HasUnitList()) return {};
    const std::string memo = "L\t" + upid;
    if (const auto it = m_upNames.find(memo); it != m_upNames.end()) return it->second;
    api::TUserList& list = m_task.GetUserList();
    xbase::Table* data = list.GetData4();
    const std::int64_t keep = data && !data->Eof() ? data->RecNo() : 0;
    std::string name = list.Locate(upid, "9") ? lib::Trim(list.GetUserName()) : std::string();
    if (keep > 0) list.GotoRecNo(static_cast<int>(keep));
    return m_upNames.emplace(memo, std::move(name)).first->second;
}

std::string TUnitChanges::UpNameFallback(const std::string& upid) const
{
    if (m_task.RegInfo && !upid.empty() && upid == lib::Trim(m_task.RegInfo->UserId))
        return m_task.RegInfo->UserName;
    return upid;
}

std::string TUnitChanges::CountText() const
{
    const auto added = std::count_if(m_rows.begin(), m_rows.end(), [](const auto& r) { return r.Added; });
    const auto missing = static_cast<std::ptrdiff_t>(m_rows.size()) - added;
    switch (m_display) {
    case TChangeDisplay::AddedOnly: return texts::kAddedCount + std::to_string(added);
    case TChangeDisplay::MissingOnly: return texts::kMissingCount + std::to_string(missing);
    case TChangeDisplay::All: break;
    }
    return texts::kAddedCount + std::to_string(added) + "  " + texts::kMissingCount + std::to_string(missing);
}

std::string TUnitChanges::ResultText() const
{
    // Grouped as the upper-code order shows them: upper code, added mark ("0" added, "1" missing), code.
    std::vector<const TUnitChangeRow*> order;
    for (const TUnitChangeRow& row : m_rows) order.push_back(&row);
    std::stable_sort(order.begin(), order.end(), [](const TUnitChangeRow* a, const TUnitChangeRow* b) {
        const auto key = [](const TUnitChangeRow& r) {
            return enc::Utf8ToGbk(enc::GbkPadRight(r.Upid, 18) + (r.Added ? "0" : "1") +
                                  enc::GbkPadRight(r.UserId, 20) + UnitKindText(r.Btype));
        };
        return enc::CompareGbkText(key(*a), key(*b)) < 0;
    });
    const std::string stars(61, '*');
    const std::string dashes(61, '-');
    std::string text = stars + "\r\n" + texts::kResultHeader + "\r\n" + stars + "\r\n";
    const TUnitChangeRow* previous = nullptr;
    for (const TUnitChangeRow* row : order) {
        if (!previous || previous->Upid != row->Upid)
            text += dashes + "\r\n" + enc::GbkPadRight(row->Upid, 18) + "\t" +
                    enc::GbkPadRight(row->UpName, 100) + "\r\n" + dashes + "\r\n";
        text += enc::GbkPadRight(row->UserId, 20) + "\t" + enc::GbkPadRight(row->UserName, 100) + "\t" +
                enc::GbkPadRight(UnitKindText(row->Btype), 6) + "\t" + ChangeText(row->Added) + "\r\n";
        previous = row;
    }
    return text;
}

std::vector<TUnitChangeRow> TUnitChanges::AllDifferences(bool added)
{
    const std::string period = m_comparePeriod;
    const TChangeDisplay display = m_display;
    std::vector<TUnitChangeRow> keep;
    keep.swap(m_rows);
    Refresh(period, added ? TChangeDisplay::AddedOnly : TChangeDisplay::MissingOnly);
    std::vector<TUnitChangeRow> rows;
    rows.swap(m_rows);
    m_rows.swap(keep);
    m_display = display;
    return rows;
}

std::string TUnitChanges::SourcePeriodOf(const std::string& userid, const std::string& btype) const
{
    if (!m_comparePeriod.empty()) return m_comparePeriod;
    for (const std::string& bbq : m_otherPeriods)
        if (api::XxbContainsRecord(m_task, bbq, userid, btype)) return bbq;
    return {};
}

bool TUnitChanges::InsertUnit(const std::string& source, const TUnitChangeRow& row)
{
    xbase::Table& xxb = XxbTableOf(m_task);
    const std::string& bbq = m_task.CurrentBbq;
    const std::string btype = lib::Trim(row.Btype) == "9" ? "9" : "0";
    if (api::XxbContainsRecord(m_task, bbq, row.UserId, btype)) return false;
    api::TSwitchGuard sheetMode(api::CalcSwitches().SheetModeFlag, false);
    {
        api::TTablePosition keep(xxb, api::kMainIndexTag);
        try {
            if (!source.empty() && api::SeekRecordKey(xxb, source, row.UserId, btype)) {
                api::AppendCopyWithinTable(xxb);
                api::RecSetBbq(xxb, bbq);
                api::RecSetUserid(xxb, row.UserId);
                api::RecSetUpid(xxb, row.Upid);
                api::RecSetBtype(xxb, btype);
                api::RecSetUsername(xxb, row.UserName);
                if (const int rc = xxb.Flush()) throw xbase::XbaseError(rc, "can not write " + xxb.Path());
            } else {
                api::AppendKeyRecord(&xxb, bbq, row.UserId, btype, row.UserName, row.Upid);
            }
        } catch (const xbase::XbaseError&) {
            throw Exception(texts::kAppendStartFailed);
        }
    }
    for (api::TReportItem& item : m_task.Reports) {
        if (!item.Object || m_task.IsXxbName(item.Object->Name)) continue;
        xbase::Table* table = ReportTable(*item.Object);
        // Records that a deletion left behind in the other reports are the unit's again, not doubled.
        if (!table || api::KeyExists(*table, api::MakeRecordKey(bbq, row.UserId, btype))) continue;
        api::AppendKeyRecord(table, bbq, row.UserId, btype, "", "");
    }
    return true;
}

int TUnitChanges::InsertMissing(const std::vector<TUnitChangeRow>& selected)
{
    bool onlySelected = false;
    if (!selected.empty()) {
        const ui::Answer answer = AskThreeWay(texts::kInsertQuestion);
        if (answer == ui::Answer::Cancel) return -1;
        onlySelected = answer == ui::Answer::Yes;
    }
    std::vector<TUnitChangeRow> rows;
    if (onlySelected) {
        for (const TUnitChangeRow& row : selected)
            if (!row.Added) rows.push_back(row);
    } else if (!m_comparePeriod.empty() || HasUnitList()) {
        rows = AllDifferences(false);
    }
    int count = 0;
    for (const TUnitChangeRow& row : rows)
        if (InsertUnit(SourcePeriodOf(row.UserId, row.Btype), row)) ++count;
    if (count == 0)
        Inform(texts::kNothingToInsert);
    else
        Inform((onlySelected ? texts::kAddedUnits : texts::kInsertedUnits) + std::to_string(count) +
               texts::kUnitsWord);
    return count;
}

int TUnitChanges::DeleteAdded(const std::vector<TUnitChangeRow>& selected)
{
    bool onlySelected = false;
    if (!selected.empty()) {
        const ui::Answer answer = AskThreeWay(texts::kDeleteQuestion);
        if (answer == ui::Answer::Cancel) return -1;
        onlySelected = answer == ui::Answer::Yes;
    }
    std::vector<TUnitChangeRow> rows;
    if (onlySelected) {
        for (const TUnitChangeRow& row : selected)
            if (row.Added) rows.push_back(row);
    } else if (!m_comparePeriod.empty() || HasUnitList()) {
        rows = AllDifferences(true);
    }
    xbase::Table& xxb = XxbTableOf(m_task);
    api::TSwitchGuard sheetMode(api::CalcSwitches().SheetModeFlag, false);
    int count = 0;
    {
        api::TTablePosition keep(xxb, api::kMainIndexTag);
        for (const TUnitChangeRow& row : rows) {
            if (!api::SeekRecordKey(xxb, m_task.CurrentBbq, row.UserId, row.Btype)) continue;
            // Only the information record goes; the unit's other reports keep their records.
            api::DeleteRecordsOfKey(xxb, m_task.CurrentBbq, row.UserId, row.Btype, nullptr);
            if (const int rc = xxb.Flush()) throw xbase::XbaseError(rc, "can not write " + xxb.Path());
            ++count;
        }
    }
    Inform(count ? texts::kDeletedUnits + std::to_string(count) + texts::kUnitsWord : texts::kNothingToDelete);
    return count;
}

}  // namespace qs::units
