#include "units/UnitChanges.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>
#include <unordered_set>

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
std::string KindKey(const std::string& btype)
{
    // A stored kind is one digit: the number is the digit itself.
    if (btype.size() == 1 && btype[0] >= '0' && btype[0] <= '9') return btype;
    // Longer or padded kinds are trimmed. An empty or non-numeric kind is returned as it stands.
    const std::string kind = lib::Trim(btype);
    if (kind.empty() || kind.find_first_not_of("0123456789") != std::string::npos) return kind;
    // Only the first 9 digits are read, so stoll cannot overflow. For example, " 09" becomes "09"
    // and then "9", matching a stored "9".
    return std::to_string(std::stoll(kind.substr(0, 9)));
}

// RecNo stays 0 for units taken from the unit list, which have no information record. FillDetails
// skips such units.
struct TUnitRecord {
    std::string UserId, Btype, Upid, UserName;
    std::int64_t RecNo = 0;
};

// Appends a field's part of an index key as the record gives it, without blanks on either side: GBK read as
// text (an ASCII part goes in without a copy of its own).
void AppendKeyPart(std::string& out, std::string_view key, std::size_t at, std::size_t width)
{
    // An offset past the key's end gives an empty part, so short keys add nothing.
    std::string_view raw = at < key.size() ? key.substr(at, width) : std::string_view();
    // For a non-ASCII part, only trailing blanks are cut before conversion, and the converted text
    // is trimmed. An ASCII part loses every byte up to and including space at both ends.
    if (!enc::IsAscii(raw)) {
        while (!raw.empty() && raw.back() == ' ') raw.remove_suffix(1);
        out += lib::Trim(enc::GbkToUtf8(raw));
        return;
    }
    while (!raw.empty() && static_cast<unsigned char>(raw.front()) <= ' ') raw.remove_prefix(1);
    while (!raw.empty() && static_cast<unsigned char>(raw.back()) <= ' ') raw.remove_suffix(1);
    out += raw;
}

// A unit of a period as the main tag gives it: its compare key (code, NUL, kind) and its record number.
struct TPeriodUnit {
    std::string Key;
    std::int64_t RecNo = 0;
};

// The live units of the period in the information table, in key order: code, kind and record number from
// the main tag alone (the tag holds live records only), so no record is read; the table does not move.
std::vector<TPeriodUnit> ReadPeriod(xbase::Table& table, const std::string& bbq, const TUnitChanges::TStep& step)
{
    std::vector<TPeriodUnit> units;
    api::TTablePosition keep(table, api::kMainIndexTag);
    // Without an index or a selected tag the period reads as empty. Every comparison then treats
    // all units on the other side as differences.
    xbase::TableIndex* index = xbase::TableIndex::Of(table);
    if (!index || !index->Selected()) return units;
    // Visits the keys that begin with the padded period. Returning true keeps the walk going to
    // the last such key.
    index->ForEachKey(api::PadBbq(bbq), [&](std::string_view key, std::int64_t recNo) {
        if (step) step();
        // A stored kind is one character, its own compare key.
        std::string compareKey;
        // The key holds the period, then the code, then the kind, each at its fixed width.
        AppendKeyPart(compareKey, key, api::kBbqWidth, api::kUseridWidth);
        // A NUL splits code from kind, so UnitOf can cut the key apart again. It also means a code
        // and kind cannot run together into another pair's key.
        compareKey += '\0';
        AppendKeyPart(compareKey, key, api::kBbqWidth + api::kUseridWidth, api::kBtypeWidth);
        units.push_back({std::move(compareKey), recNo});
        return true;
    });
    return units;
}

// The unit of a compare key (its upper code and name not read yet).
TUnitRecord UnitOf(const TPeriodUnit& u)
{
    const std::size_t cut = u.Key.find('\0');
    // The kind keeps its stored form. Upper code and name stay empty until FillDetails.
    return {u.Key.substr(0, cut), u.Key.substr(cut + 1), {}, {}, u.RecNo};
}

// The upper code and name of the units that show among the changes, from their records, read in record
// order (along the table's read-ahead).
void FillDetails(xbase::Table& table, std::vector<TUnitRecord>& units)
{
    std::vector<TUnitRecord*> order;
    order.reserve(units.size());
    for (TUnitRecord& u : units) order.push_back(&u);
    // Only the pointers are sorted by record number, so the caller's vector keeps its order while
    // records are visited in ascending order.
    std::sort(order.begin(), order.end(),
              [](const TUnitRecord* a, const TUnitRecord* b) { return a->RecNo < b->RecNo; });
    for (TUnitRecord* r : order) {
        // A unit with no record number, or one whose record cannot be reached, keeps an empty
        // upper code and name.
        if (r->RecNo < 1 || table.GoAlong(r->RecNo) != xbase::code::kSuccess) continue;
        r->Upid = lib::Trim(api::RecGetUpid(table));
        r->UserName = api::RecGetUsername(table);
    }
}

// The list side's key. KindKey makes a padded list kind such as " 9" meet the stored "9".
std::string CompareKey(const TUnitRecord& r) { return r.UserId + '\0' + KindKey(r.Btype); }

// Compare keys for lookups; the views point into the units they were taken from.
using TCompareKeys = std::unordered_set<std::string_view>;

// The set's views point into the units' Key strings, so it must not outlive the vector it was
// built from.
TCompareKeys KeysOf(const std::vector<TPeriodUnit>& units)
{
    TCompareKeys keys;
    keys.reserve(units.size());
    for (const TPeriodUnit& u : units) keys.insert(u.Key);
    return keys;
}

// The units of the period whose keys `keys` lacks, in their order.
std::vector<TUnitRecord> Lacking(const std::vector<TPeriodUnit>& units, const TCompareKeys& keys)
{
    std::vector<TUnitRecord> lacking;
    for (const TPeriodUnit& u : units)
        if (!keys.count(u.Key)) lacking.push_back(UnitOf(u));
    return lacking;
}

// Every comparison and edit passes through here, so a task without an information table stops with
// kNoInfoTable before any work.
xbase::Table& XxbTableOf(api::TTask& task)
{
    xbase::Table* table = task.XxbTable();
    if (!table) throw Exception(texts::kNoInfoTable);
    return *table;
}

// The main data table of a report, opened on demand; nullptr for kinds without data.
xbase::Table* ReportTable(api::TReport& report)
{
    // Calculation-sheet reports have no data table and are skipped by InsertUnit.
    if (report.IsCalcSheetKind()) return nullptr;
    // Opens the data table only when it is missing or inactive. The second test covers an open
    // that failed.
    if (!report.CurrentTable || !report.CurrentTable->Active()) report.OpenDataTable();
    return report.CurrentTable && report.CurrentTable->Active() ? report.CurrentTable->Table() : nullptr;
}

// Yes, No and Cancel are mapped to their meanings by InsertMissing and DeleteAdded.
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

// Sorts the rows into the order of the result: code blank-padded, then the kind's text in the byte order of
// its stored form (rows that tie keep their order). The GBK forms are made once per row.
void SortInMainOrder(std::vector<TUnitChangeRow>& rows)
{
    struct TSortKey {
        std::string code, kind;
        std::size_t at;
    };
    // Converting once per row avoids two GBK conversions in every comparison the sort makes.
    std::vector<TSortKey> keys;
    keys.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        keys.push_back({enc::Utf8ToGbk(rows[i].UserId), enc::Utf8ToGbk(UnitKindText(rows[i].Btype)), i});
    std::stable_sort(keys.begin(), keys.end(), [](const TSortKey& a, const TSortKey& b) {
        const int byCode = enc::CompareGbkText(a.code, b.code);
        if (byCode != 0) return byCode < 0;
        return enc::CompareGbkText(a.kind, b.kind) < 0;
    });
    std::vector<TUnitChangeRow> sorted;
    sorted.reserve(rows.size());
    // Rows are moved out by their original index. The old vector is left with moved-from rows and
    // then replaced.
    for (const TSortKey& k : keys) sorted.push_back(std::move(rows[k.at]));
    rows = std::move(sorted);
}

}  // namespace

std::string UnitKindText(const std::string& btype)
{
    // Only a trimmed "9" counts as summary. Empty and every other kind read as base.
    return lib::Trim(btype) == "9" ? texts::kSummaryKind : texts::kBaseKind;
}

std::string ChangeText(bool added) { return added ? texts::kAddedText : texts::kMissingText; }

TUnitChanges::TUnitChanges(api::TTask& task) : m_task(task)
{
    // Keeps the task's period order. SourcePeriodOf searches in this order and takes the first
    // period that has the unit.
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
    // Remembered for AllDifferences, SourcePeriodOf and the insert and delete paths.
    m_comparePeriod = comparePeriod;
    m_display = display;
    // An empty compare period means the comparison is against the unit list.
    if (comparePeriod.empty())
        CompareWithList(display, step);
    else
        CompareWithPeriod(comparePeriod, display, step);
    SortInMainOrder(m_rows);
}

void TUnitChanges::CompareWithPeriod(const std::string& other, TChangeDisplay display, const TStep& step)
{
    xbase::Table& table = XxbTableOf(m_task);
    // Both periods are read from the same table through the main tag, each as a key-ordered list.
    const std::vector<TPeriodUnit> current = ReadPeriod(table, m_task.CurrentBbq, step);
    const std::vector<TPeriodUnit> compared = ReadPeriod(table, other, step);
    // Holds the position while FillDetails and the name lookups move the table.
    api::TTablePosition keep(table);
    const bool all = display == TChangeDisplay::All;
    if (display != TChangeDisplay::AddedOnly) {
        // Missing units are those in the compared period that the current period lacks.
        std::vector<TUnitRecord> missing = Lacking(compared, KeysOf(current));
        FillDetails(table, missing);
        for (const TUnitRecord& r : missing) {
            // The upper unit's name is taken from the other period first. Only the All display
            // falls back to the current period, and the fallback is the registered name or the
            // code itself.
            std::string upName = UpNameInPeriod(other, r.Upid);
            if (upName.empty() && all) upName = UpNameInPeriod(m_task.CurrentBbq, r.Upid);
            m_rows.push_back({r.UserId, r.UserName, r.Btype, r.Upid,
                              upName.empty() ? UpNameFallback(r.Upid) : upName, false});
        }
    }
    if (display != TChangeDisplay::MissingOnly) {
        // Added units are those in the current period that the compared period lacks.
        std::vector<TUnitRecord> added = Lacking(current, KeysOf(compared));
        FillDetails(table, added);
        for (const TUnitRecord& r : added) {
            std::string upName = UpNameInPeriod(m_task.CurrentBbq, r.Upid);
            if (upName.empty() && all) upName = UpNameInPeriod(other, r.Upid);
            m_rows.push_back({r.UserId, r.UserName, r.Btype, r.Upid,
                              upName.empty() ? UpNameFallback(r.Upid) : upName, true});
        }
    }
}

void TUnitChanges::CompareWithList(TChangeDisplay display, const TStep& step)
{
    // Throws kNoUnitListToCompare when the list file does not exist.
    if (!HasUnitList()) throw Exception(texts::kNoUnitListToCompare);
    xbase::Table& table = XxbTableOf(m_task);
    const std::vector<TPeriodUnit> current = ReadPeriod(table, m_task.CurrentBbq, step);
    api::TUserList& list = m_task.GetUserList();
    std::vector<TUnitRecord> units;
    {
        xbase::Table* data = list.GetData4();
        // Remembers the list's record so the walk below can return to it. Zero means the list was
        // at its end and is not moved back.
        const std::int64_t keep = data && !data->Eof() ? data->RecNo() : 0;
        for (bool ok = list.First(); ok; ok = list.Next()) {
            if (step) step();
            // Deleted list records are skipped, so they never show as missing units.
            if (data && data->Deleted()) continue;
            units.push_back({lib::Trim(list.GetUserId()), lib::Trim(list.GetBtype()),
                             lib::Trim(list.GetUpid()), lib::Trim(list.GetUserName()), 0});
        }
        if (keep > 0) list.GotoRecNo(static_cast<int>(keep));
    }
    api::TTablePosition keep(table);
    const bool all = display == TChangeDisplay::All;
    if (display != TChangeDisplay::AddedOnly) {
        const TCompareKeys here = KeysOf(current);
        for (const TUnitRecord& u : units) {
            // A listed unit whose key the current period lacks is missing from the period.
            if (here.count(CompareKey(u))) continue;
            std::string upName = UpNameInList(u.Upid);
            if (upName.empty() && all) upName = UpNameInPeriod(m_task.CurrentBbq, u.Upid);
            m_rows.push_back({u.UserId, u.UserName, u.Btype, u.Upid,
                              upName.empty() ? UpNameFallback(u.Upid) : upName, false});
        }
    }
    if (display != TChangeDisplay::MissingOnly) {
        std::vector<std::string> listedKeys;
        listedKeys.reserve(units.size());
        for (const TUnitRecord& u : units) listedKeys.push_back(CompareKey(u));
        // The set views listedKeys, which lives until the end of this block, so the views stay
        // valid through Lacking.
        std::vector<TUnitRecord> added = Lacking(current, TCompareKeys(listedKeys.begin(), listedKeys.end()));
        FillDetails(table, added);
        for (const TUnitRecord& r : added) {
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
    // The memo key begins "B" plus the period, kept apart from the list's "L" keys. Empty names
    // are memoised too, so a failed lookup runs once per Refresh.
    const std::string memo = "B" + bbq + "\t" + upid;
    if (const auto it = m_upNames.find(memo); it != m_upNames.end()) return it->second;
    api::TTablePosition keep(*table, api::kMainIndexTag);
    // Only a summary record (kind "9") of the upper code gives a name.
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
    // The list's position is restored below, so CompareWithList's walk is not disturbed.
    std::string name = list.Locate(upid, "9") ? lib::Trim(list.GetUserName()) : std::string();
    if (keep > 0) list.GotoRecNo(static_cast<int>(keep));
    return m_upNames.emplace(memo, std::move(name)).first->second;
}

std::string TUnitChanges::UpNameFallback(const std::string& upid) const
{
    // The registered unit's own code shows its registered name. Any other unknown upper code shows
    // as itself.
    if (m_task.RegInfo && !upid.empty() && upid == lib::Trim(m_task.RegInfo->UserId))
        return m_task.RegInfo->UserName;
    return upid;
}

std::string TUnitChanges::CountText() const
{
    // For example, 3 rows with 2 added give the added count 2 and the missing count 1. The All
    // display shows both counts.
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
    // The key pads the upper code to 18 and puts "0" before added rows, so added rows come first
    // in each group. The key is rebuilt on every comparison.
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
        // A dashed header with the upper code and its name starts each run of rows that share an
        // upper code.
        if (!previous || previous->Upid != row->Upid)
            text += dashes + "\r\n" + enc::GbkPadRight(row->Upid, 18) + "\t" +
                    enc::GbkPadRight(row->UpName, 100) + "\r\n" + dashes + "\r\n";
        // Code, name and kind are padded to 20, 100 and 6 and separated by tabs, then followed by
        // the change text.
        text += enc::GbkPadRight(row->UserId, 20) + "\t" + enc::GbkPadRight(row->UserName, 100) + "\t" +
                enc::GbkPadRight(UnitKindText(row->Btype), 6) + "\t" + ChangeText(row->Added) + "\r\n";
        previous = row;
    }
    return text;
}

std::vector<TUnitChangeRow> TUnitChanges::AllDifferences(bool added)
{
    // Runs Refresh again for one kind of difference without losing what is shown. The rows and
    // display are swapped back afterwards, and the compare period is reset to the same value.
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
    // Against a period, that period is the source. Against the list, the first other period
    // holding the unit is used, and empty means InsertUnit writes a fresh key record.
    if (!m_comparePeriod.empty()) return m_comparePeriod;
    for (const std::string& bbq : m_otherPeriods)
        if (api::XxbContainsRecord(m_task, bbq, userid, btype)) return bbq;
    return {};
}

bool TUnitChanges::InsertUnit(const std::string& source, const TUnitChangeRow& row)
{
    xbase::Table& xxb = XxbTableOf(m_task);
    const std::string& bbq = m_task.CurrentBbq;
    // The kind is normalised to "9" or "0" before every lookup and write below.
    const std::string btype = lib::Trim(row.Btype) == "9" ? "9" : "0";
    // A unit already present in the current period is not inserted and not counted.
    if (api::XxbContainsRecord(m_task, bbq, row.UserId, btype)) return false;
    // The sheet-mode switch is off only for this call.
    api::TSwitchGuard sheetMode(api::CalcSwitches().SheetModeFlag, false);
    {
        api::TTablePosition keep(xxb, api::kMainIndexTag);
        try {
            // Copies the unit's record from the source period, then rewrites its key fields and
            // name for the current period.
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
    // Each report other than the information table gets an empty key record for the unit in the
    // current period.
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
    // With no selection nothing is asked, and every missing unit is inserted.
    if (!selected.empty()) {
        const ui::Answer answer = AskThreeWay(texts::kInsertQuestion);
        if (answer == ui::Answer::Cancel) return -1;
        // Yes inserts the selected missing rows only. No inserts every missing unit found by a
        // fresh comparison.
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
        // Yes deletes the selected added rows only. No deletes every added unit found by a fresh
        // comparison.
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
            // Rows whose record is gone from the current period are skipped and not counted.
            if (!api::SeekRecordKey(xxb, m_task.CurrentBbq, row.UserId, row.Btype)) continue;
            // Only the information record goes; the unit's other reports keep their records.
            api::DeleteRecordsOfKey(xxb, m_task.CurrentBbq, row.UserId, row.Btype, nullptr);
            // Each deletion is flushed at once. A failure throws and stops the rest unflushed.
            if (const int rc = xxb.Flush()) throw xbase::XbaseError(rc, "can not write " + xxb.Path());
            ++count;
        }
    }
    Inform(count ? texts::kDeletedUnits + std::to_string(count) + texts::kUnitsWord : texts::kNothingToDelete);
    return count;
}

}  // namespace qs::units
