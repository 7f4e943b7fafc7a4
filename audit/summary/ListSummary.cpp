#include "audit/summary/ListSummary.h"

#include "audit/summary/Texts.h"
#include "lib/NumberText.h"
#include "lib/RtlText.h"
#include "lib/StrUtil.h"
#include "lib/uProgress.h"
#include "platform/base/Error.h"
#include "platform/base/Seam.h"
#include "platform/encoding/Gbk.h"
#include "platform/xbase/Field.h"
#include "platform/xbase/Index.h"
#include "platform/xbase/Table.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/storage/Code.h"
#include "share/api/storage/CodeDictionary.h"
#include "share/api/storage/DbfAccess.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/TablePosition.h"
#include "share/api/task/Task.h"
#include "share/api/task/TaskOption.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qs::audit {

namespace {

using api::TReport;
using api::TTask;

// The standard fields BBQ, USERID, BTYPE, OPTION, SHTAG and ISHJ precede the cells' fields.
constexpr int kFirstCellField = 7;

void FlushTable(xbase::Table& table)
{
    if (int rc = table.Flush()) throw xbase::XbaseError(rc, "can not write " + table.Path());
}

void GoTo(xbase::Table& table, std::int64_t recNo)
{
    if (api::DbfGoRecord(table, recNo) < 0) throw Exception("d4go failed!");
}

void DeleteCurrent(xbase::Table& table)
{
    if (int rc = table.Delete()) {
        table.GetEngine().TakeErrorCode();
        throw xbase::XbaseError(rc, "can not delete in " + table.Path());
    }
    FlushTable(table);
}

bool IsSummedType(char type) { return type == 'B' || type == 'I' || type == 'N'; }
bool IsNumberType(char type) { return IsSummedType(type) || type == 'F'; }
bool IsSubtotalOption(const std::string& option) { return !option.empty() && option[0] == '1'; }

// Sets the key fields of a blank row of the unit as a new record of it gets them.
void SetRowKey(xbase::Table& table, const std::string& bbq, const std::string& userid, const std::string& btype)
{
    api::CheckUseridFits(userid);
    api::SetKeyFields(table, bbq, userid, btype, "", "");
}

}  // namespace

namespace listsum {

// One field of the report's table as the working table sees it.
struct TFieldPlan {
    xbase::Field* Field = nullptr;
    bool Numeric = false;  // B, I or N: summed as an 8-byte float
    bool AutoSum = false;  // its data cell is an auto-sum cell
};

// The working table: one record per code (ways 3 and 4) or the single record of the empty key (ways 0
// and 2), numbers per numeric field and trimmed texts per other field, records in the order first met.
// Keys are compared without regard to case.
class TWorkTable {
public:
    explicit TWorkTable(std::size_t fieldCount) : m_fieldCount(fieldCount) {}

    int Record(const std::string& key)
    {
        const auto [it, added] = m_index.try_emplace(enc::AsciiUpper(key), static_cast<int>(Keys.size()));
        if (added) {
            Keys.push_back(key);
            Numbers.emplace_back(m_fieldCount, 0.0);
            Texts.emplace_back(m_fieldCount);
        }
        return it->second;
    }
    int Count() const { return static_cast<int>(Keys.size()); }

    std::vector<std::string> Keys;
    std::vector<std::vector<double>> Numbers;
    std::vector<std::vector<std::string>> Texts;

private:
    std::size_t m_fieldCount;
    std::unordered_map<std::string, int> m_index;
};

// The summary unit's rows as they are written: each takes the next of the unit's old records (in record
// order, so that rows of equal keys keep the order they are written in) or is appended, its fields set
// before the index sees it, so the index changes only where a key did. The old records left over are
// deleted at the end.
class TRowSlots {
public:
    TRowSlots(xbase::Table& table, std::vector<std::int64_t> old) : m_table(table), m_old(std::move(old))
    {
        std::sort(m_old.begin(), m_old.end());
    }
    // fill sets the row's fields on a blank record; the row is left current, to be written by the caller.
    void Put(const std::function<void(xbase::Table&)>& fill)
    {
        if (m_next >= m_old.size()) {
            GoTo(m_table, api::AppendFilledRecord(m_table, fill));
            return;
        }
        GoTo(m_table, m_old[m_next++]);
        if (int rc = m_table.Blank()) {
            m_table.GetEngine().TakeErrorCode();
            throw xbase::XbaseError(rc, "can not write " + m_table.Path());
        }
        fill(m_table);
    }
    void DeleteRest()
    {
        for (; m_next < m_old.size(); ++m_next) {
            GoTo(m_table, m_old[m_next]);
            DeleteCurrent(m_table);
        }
    }

private:
    xbase::Table& m_table;
    std::vector<std::int64_t> m_old;
    std::size_t m_next = 0;
};

// Way 2: a lower unit's list row, written with the summary unit's other rows.
struct TListRow {
    const api::TRecordImage* Total = nullptr;  // the lower unit's total row; nullptr when it has none
    std::string Bbq, Userid, Btype, Username, Upid;
};

// One row of a unit as TListRows keeps it: the ISHJ character of its key, whether it is a subtotal row,
// and where its values are.
struct TKeptRow {
    std::size_t Numbers = 0;  // the first of its numbers, when its way reads them
    std::size_t Texts = 0;    // the first of its texts, likewise
    std::size_t Image = 0;    // way 2's total rows: 1 + the index of the record's image; else 0
    char Ishj = ' ';
    bool Subtotal = false;
};

}  // namespace listsum

using listsum::TFieldPlan;
using listsum::TKeptRow;
using listsum::TListRow;
using listsum::TRowSlots;
using listsum::TWorkTable;

int GatherWayOf(const TReport& report) { return std::min<int>(report.D2GatherType, 4); }

std::vector<std::int64_t> KeyRecords(xbase::Table& table, const std::string& prefix, std::int64_t limit)
{
    std::vector<std::int64_t> recNos;
    xbase::TableIndex* index = xbase::TableIndex::Of(table);
    if (!index || !index->Selected()) return recNos;
    index->ForEachRecNo(
        prefix,
        [&recNos, limit](std::int64_t recNo) {
            recNos.push_back(recNo);
            return limit <= 0 || static_cast<std::int64_t>(recNos.size()) < limit;
        },
        nullptr, nullptr, limit);
    return recNos;
}

// The most rows of a period TListRows reads at once (about 100 bytes each kept); a larger period's rows
// are read unit by unit.
constexpr std::size_t kMostKeptRows = 1'000'000;

struct TListRows::TImpl {
    TImpl(TReport& r, xbase::Table& t, bool whole) : table(t), wholePeriod(whole)
    {
        const int way = GatherWayOf(r);
        // Way 0 reads the numbers of total rows, ways 3 and 4 the numbers and texts of ordinary rows, way 1
        // the texts of every row, way 2 whether ordinary rows exist and the total row as it is.
        numbersOf = way == 0 ? '1' : way == 3 || way == 4 ? '0' : 0;
        textsOf = way == 1 ? '*' : way == 3 || way == 4 ? '0' : 0;
        imagesOf = way == 2 ? '1' : 0;
        readOption = way == 1 || way == 3 || way == 4;
        for (int j = 1; j <= table.NumFields(); ++j) {
            const xbase::Field* field = &table.FieldJ(j);
            fields.push_back(field);
            const bool numeric = IsSummedType(field->Type());
            numberSlots.push_back(numeric ? numberCount++ : -1);
            // Ways 3 and 4 read the texts of the other fields only; way 1 copies every field's text.
            readText.push_back(way == 1 || !numeric);
        }
        optionField = table.FieldByName("OPTION");
    }

    // The unit's rows in key order, reading them first when needed; empty when it has none.
    const std::vector<TKeptRow>& RowsOf(const std::string& bbq, const std::string& userid,
                                        const std::string& btype)
    {
        if (bbq != period || !started) Start(bbq);
        const std::string key = api::MakeRecordKey(bbq, userid, btype);
        const std::string entry = UnitEntry(key);
        const bool written = stale.contains(entry);
        if (const auto found = units.find(entry); found != units.end() && !written) return found->second;
        if (wholePeriod && !written) return noRows;
        stale.erase(entry);
        return Read(key);
    }

    // The unit's rows were written: they are read again when next asked for (most summary units' rows are
    // read by the unit above; the topmost unit's never).
    void MarkWritten(const std::string& bbq, const std::string& userid, const std::string& btype)
    {
        if (!started || bbq != period) return;
        stale.insert(UnitEntry(api::MakeRecordKey(bbq, userid, btype)));
    }

    double Number(const TKeptRow& row, std::size_t field) const
    {
        return numbers[row.Numbers + static_cast<std::size_t>(numberSlots[field])];
    }
    std::string_view Text(const TKeptRow& row, std::size_t field) const
    {
        const std::size_t begin = textEnds[row.Texts + field];
        return std::string_view(textArena).substr(begin, textEnds[row.Texts + field + 1] - begin);
    }
    const api::TRecordImage* Image(const TKeptRow& row) const
    {
        return row.Image > 0 ? &images[row.Image - 1] : nullptr;
    }

private:
    // A unit's entry from the main tag's key of its rows (GBK; the unit's part, without ISHJ): the USERID
    // without its trailing blanks, then the BTYPE. The period is the same for all: what is left is short
    // enough to be held in place, which keeps the lookups of many units quick.
    std::string UnitEntryOfIndexKey(std::string_view unitKey) const
    {
        std::string_view userid = unitKey.substr(bbqLength, unitKey.size() - bbqLength - 1);
        userid = userid.substr(0, userid.find_last_not_of(' ') + 1);
        std::string entry(userid);
        entry += '\0';
        entry += unitKey.back();
        return entry;
    }
    // The same from a key of MakeRecordKey.
    std::string UnitEntry(const std::string& key) const { return UnitEntryOfIndexKey(enc::Utf8ToGbk(key)); }

    void Start(const std::string& bbq)
    {
        started = true;
        period = bbq;
        bbqLength = enc::Utf8ToGbk(api::PadBbq(bbq)).size();
        unitLength = enc::Utf8ToGbk(api::MakeRecordKey(bbq, "", "")).size();
        units.clear();
        stale.clear();
        numbers.clear();
        textArena.clear();
        textEnds.clear();
        images.clear();
        if (wholePeriod) Read(api::PadBbq(bbq));
    }

    // Reads the rows whose main key begins with prefix (a period or a unit's key), in one walk of the index
    // and then of the records in key order, and answers the last unit's rows. The units met replace what
    // was kept of them; a unit's own key gets its entry also when it has no rows.
    const std::vector<TKeptRow>& Read(const std::string& prefix)
    {
        api::TTablePosition main(table, api::kMainIndexTag);
        main.KeepRecord();
        std::vector<TKeptRow>* last = nullptr;
        if (prefix.size() >= static_cast<std::size_t>(api::kRecordKeyWidth)) {
            last = &units[UnitEntry(prefix)];
            last->clear();
        }
        xbase::TableIndex* index = xbase::TableIndex::Of(table);
        if (!index || !index->Selected()) return last ? *last : noRows;
        struct TEntry {
            std::int64_t RecNo;
            std::vector<TKeptRow>* Rows;
            char Ishj;
        };
        std::vector<TEntry> entries;
        std::string unit;
        const bool wholeWalk = prefix.size() < static_cast<std::size_t>(api::kRecordKeyWidth);
        bool skipped = false;
        index->ForEachKey(prefix, [&](std::string_view key, std::int64_t recNo) {
            if (key.size() <= unitLength) return true;
            if (!last || key.compare(0, unitLength, unit) != 0) {
                unit.assign(key.substr(0, unitLength));
                // Over a period, summary units (BTYPE "9") are left to be read when asked for: a run sums
                // most of them before it reads them.
                skipped = wholeWalk && key[unitLength - 1] == '9';
                const std::string entry = UnitEntryOfIndexKey(unit);
                if (skipped) stale.insert(entry);
                last = &units[entry];
                last->clear();
            }
            if (!skipped) entries.push_back({recNo, last, key[unitLength]});
            return true;
        });
        if (wholeWalk && entries.size() > kMostKeptRows) {
            // Too many rows to keep at once: each unit's are read when asked for, as for a single summary.
            wholePeriod = false;
            units.clear();
            stale.clear();
            return noRows;
        }
        // The records this run wrote are read from the file, not from what was read ahead before.
        table.DropReadAhead();
        for (const TEntry& entry : entries) {
            if (table.GoAlong(entry.RecNo) != 0) continue;
            entry.Rows->push_back(Keep(entry.Ishj));
        }
        return last ? *last : noRows;
    }

    static bool Kept(char of, char ishj) { return of == '*' || (of != 0 && of == ishj); }

    // What the way reads of the current record.
    TKeptRow Keep(char ishj)
    {
        TKeptRow row;
        row.Ishj = ishj;
        if (readOption && optionField) {
            api::DbfFieldToText(optionField, scratch);
            row.Subtotal = IsSubtotalOption(scratch);
        }
        row.Numbers = numbers.size();
        if (Kept(numbersOf, ishj))
            for (std::size_t f = 0; f < fields.size(); ++f)
                if (numberSlots[f] >= 0) numbers.push_back(api::DbfFieldToFloat(fields[f]));
        row.Texts = textEnds.size();
        if (Kept(textsOf, ishj)) {
            // The texts one after another; a row's ends begin with where its first text starts.
            textEnds.push_back(textArena.size());
            for (std::size_t f = 0; f < fields.size(); ++f) {
                if (readText[f]) {
                    api::DbfFieldToText(fields[f], scratch);
                    textArena += scratch;
                }
                textEnds.push_back(textArena.size());
            }
        }
        if (Kept(imagesOf, ishj)) {
            images.push_back(api::TakeRecordImage(table));
            row.Image = images.size();
        }
        return row;
    }

    xbase::Table& table;
    bool wholePeriod;
    // The ISHJ of the rows whose numbers, texts and images are kept ('*' every row, 0 none).
    char numbersOf = 0, textsOf = 0, imagesOf = 0;
    bool readOption = false;
    std::vector<const xbase::Field*> fields;
    std::vector<int> numberSlots;  // per field: its place among a row's numbers, -1 when not summed
    int numberCount = 0;
    std::vector<bool> readText;
    const xbase::Field* optionField = nullptr;

    bool started = false;
    std::string period;
    std::size_t bbqLength = 0, unitLength = 0;  // of the period's part and the unit's part of the index keys
    std::unordered_map<std::string, std::vector<TKeptRow>> units;  // by UnitEntry
    std::unordered_set<std::string> stale;                         // units written since they were read
    std::vector<double> numbers;
    std::string textArena;                 // the kept texts, one after another
    std::vector<std::size_t> textEnds;     // per kept row: where its texts start, then where each ends
    std::deque<api::TRecordImage> images;  // a deque: the list rows of a summary unit point into it
    std::string scratch;
    const std::vector<TKeptRow> noRows;
};

TListRows::TListRows(TReport& report, xbase::Table& table, bool wholePeriod)
    : m(std::make_unique<TImpl>(report, table, wholePeriod))
{
}

TListRows::~TListRows() = default;

struct TListSummer::TImpl {
    TImpl(TTask& t, TReport& r, xbase::Table& tab, TListRows::TImpl& kept)
        : task(t), report(r), table(tab), rows(kept), way(GatherWayOf(r))
    {
        for (int j = 1; j <= table.NumFields(); ++j) {
            TFieldPlan plan;
            plan.Field = &table.FieldJ(j);
            plan.Numeric = IsSummedType(plan.Field->Type());
            if (const api::TDataCell* cell = report.FindCellByFieldName(plan.Field->Name()))
                plan.AutoSum = cell->IsAutoSum();
            fields.push_back(plan);
        }
        if (way == 3 || way == 4) {
            codeCell = report.FindDataCellByName(report.D2HZCodeCellName);
            if (codeCell) {
                codeField = table.FieldByName(codeCell->GetDbFieldName());
                codeIndex = FieldIndex(codeField);
                codeGroup = codeCell->CodeName;
                codes = task.CodeDictionary ? task.CodeDictionary->FindCode(codeGroup) : nullptr;
            }
            for (const std::string& code : report.Specialcodelist)
                for (const std::string& part : lib::SplitStr(code, ","))
                    if (!lib::Trim(part).empty()) specials.insert(enc::AsciiUpper(lib::Trim(part)));
        }
    }

    bool NeedsCodeCell() const { return way == 3 || way == 4; }
    std::size_t FieldIndex(const xbase::Field* field) const
    {
        for (std::size_t f = 0; f < fields.size(); ++f)
            if (fields[f].Field == field) return f;
        return fields.size();
    }
    bool Skipped() const { return NeedsCodeCell() && !codeField; }
    bool IsSpecial(const std::string& code) const { return specials.contains(enc::AsciiUpper(code)); }

    // Adds the numbers of the table's current record.
    void AddNumbers(int rec)
    {
        for (std::size_t f = 0; f < fields.size(); ++f)
            if (fields[f].Numeric) work->Numbers[rec][f] += api::DbfFieldToFloat(fields[f].Field);
    }
    void AddNumbers(int rec, const TKeptRow& row)
    {
        for (std::size_t f = 0; f < fields.size(); ++f)
            if (fields[f].Numeric) work->Numbers[rec][f] += rows.Number(row, f);
    }

    void AddChild(xbase::Table& xxb);
    void WriteListRow(TRowSlots& slots, const TListRow& row);
    void Write(const std::string& bbq, const std::string& userid, const std::string& btype);
    void WriteRow(TRowSlots& slots, int rec, const TWorkTable& from, const std::string& bbq,
                  const std::string& userid, const std::string& btype, bool subtotal,
                  std::vector<long double>& totals);
    void WriteCopies(const std::string& bbq, const std::string& userid);

    TTask& task;
    TReport& report;
    xbase::Table& table;
    TListRows::TImpl& rows;
    int way;
    std::vector<TFieldPlan> fields;
    const api::TDataCell* codeCell = nullptr;
    xbase::Field* codeField = nullptr;
    std::size_t codeIndex = 0;  // the code field's place among fields
    std::string codeGroup;
    api::TCode* codes = nullptr;
    std::set<std::string> specials;  // upper case
    std::unique_ptr<TWorkTable> work;
    std::vector<TListRow> listRows;  // way 2, in the lower units' order
};

TListSummer::TListSummer(TTask& task, TReport& report, xbase::Table& table, TListRows& rows)
    : m(std::make_unique<TImpl>(task, report, table, *rows.m))
{
}

TListSummer::~TListSummer() = default;

void TListSummer::Prepare()
{
    if (m->way == 1 || m->Skipped()) return;
    m->work = std::make_unique<TWorkTable>(m->fields.size());
    m->listRows.clear();
}

void TListSummer::AddChild(xbase::Table& xxb)
{
    if (m->way == 1 || m->Skipped()) return;
    m->AddChild(xxb);
}

void TListSummer::TImpl::AddChild(xbase::Table& xxb)
{
    if (way == 2 && !report.PlanarGatherFilter.Hz.empty() &&
        api::EvaluateCompiled(report, report.PlanarGatherFilter.Hz) == "FALSE")
        return;
    const std::vector<TKeptRow>& kept =
        rows.RowsOf(api::RecGetBbq(xxb), api::RecGetUserid(xxb), api::RecGetBtype(xxb));
    // The unit's first row of an ISHJ, in key order; nullptr when it has none.
    auto firstOf = [&kept](char ishj) -> const TKeptRow* {
        const auto found =
            std::find_if(kept.begin(), kept.end(), [ishj](const TKeptRow& row) { return row.Ishj == ishj; });
        return found == kept.end() ? nullptr : &*found;
    };
    if (way == 0 || way == 2) {
        // A unit without ordinary rows gets no list row.
        if (way == 2 && !firstOf('0')) return;
        const TKeptRow* totalRow = firstOf('1');
        if (way == 0) {
            if (totalRow) AddNumbers(work->Record(""), *totalRow);
            return;
        }
        listRows.push_back({totalRow ? rows.Image(*totalRow) : nullptr, api::RecGetBbq(xxb),
                            api::RecGetUserid(xxb), api::RecGetBtype(xxb), api::RecGetUsername(xxb),
                            api::RecGetUpid(xxb)});
        return;
    }
    // Ways 3 and 4: the ordinary rows by their codes.
    for (const TKeptRow& row : kept) {
        if (row.Ishj != '0' || row.Subtotal) continue;
        const int rec = work->Record(lib::Trim(rows.Text(row, codeIndex)));
        for (std::size_t f = 0; f < fields.size(); ++f) {
            if (fields[f].Numeric)
                work->Numbers[rec][f] += rows.Number(row, f);
            else
                work->Texts[rec][f] = lib::Trim(rows.Text(row, f));
        }
    }
}

// Way 2: a lower unit's list row, a copy of its total row (or a blank row) as a row of its upper unit.
void TListSummer::TImpl::WriteListRow(TRowSlots& slots, const TListRow& row)
{
    const bool hasTotalRow = row.Total != nullptr;
    slots.Put([&](xbase::Table& t) {
        if (hasTotalRow)
            api::PutRecordImage(t, *row.Total);
        else
            SetRowKey(t, row.Bbq, row.Userid, row.Btype);
        api::RecSetBbq(t, row.Bbq);
        for (api::TDataCell* cell : report.DataCells) {
            if (!cell) continue;
            xbase::Field* field = t.FieldByName(cell->GetDbFieldName());
            if (!field || (hasTotalRow && IsSummedType(field->Type()))) continue;
            std::string text;
            if (cell->DetailName.find("单位名称") != std::string::npos)
                text = row.Username;
            else if (cell->DetailName.find("单位代码") != std::string::npos)
                text = row.Userid;
            api::DbfFieldSetText(t, *field, text);
        }
        api::RecSetUserid(t, lib::Trim(row.Upid));
        api::RecSetBtype(t, "9");
        api::RecSetIshj(t, "0");
    });
    FlushTable(table);
    AddNumbers(work->Record(""));
}

void TListSummer::Write(const std::string& bbq, const std::string& userid, const std::string& btype)
{
    if (m->way == 1) {
        if (lib::Trim(btype) != "9") return;
        m->WriteCopies(bbq, userid);
    } else {
        if (m->Skipped() || !m->work) return;
        api::TSwitchGuard sheetMode(api::CalcSwitches().SheetModeFlag, false);
        m->Write(bbq, userid, btype);
    }
    // The units above read the rows as they are now. Way 1 writes them under BTYPE "9", the other ways
    // under btype and delete the old ones under "9".
    m->rows.MarkWritten(bbq, userid, "9");
    if (lib::Trim(btype) != "9") m->rows.MarkWritten(bbq, userid, btype);
}

void TListSummer::TImpl::Write(const std::string& bbq, const std::string& userid, const std::string& btype)
{
    api::TTablePosition keep(table, api::kMainIndexTag);
    // The old rows go and the new ones are written in one run: records and index pages reach the disk
    // once, at its end.
    xbase::BulkWrite bulk(table);
    // The unit's records of the period make way for the new rows: ordinary, subtotal and total rows.
    TRowSlots slots(table, KeyRecords(table, api::MakeRecordKey(bbq, userid, "9")));
    for (const TListRow& row : listRows) WriteListRow(slots, row);
    std::vector<long double> totals(fields.size(), 0.0L);
    if (NeedsCodeCell() && (report.D2SubHJ || way == 3)) {
        // Every code adds to the codes above it: itself first when it is no leaf, then its parents.
        TWorkTable rollup(fields.size());
        for (int rec = 0; rec < work->Count(); ++rec) {
            const std::string& code = work->Keys[rec];
            if (IsSpecial(code)) continue;
            std::vector<std::string> above;
            if (!(codes && codes->IsLeafCode(code))) above.push_back(code);
            std::set<std::string> seen{code};  // a code table whose parents run in a circle ends the walk
            for (std::string parent = codes ? codes->GetParentCode(code) : std::string();
                 !parent.empty() && seen.insert(parent).second; parent = codes->GetParentCode(parent))
                above.push_back(parent);
            for (const std::string& target : above) {
                const int to = rollup.Record(target);
                for (std::size_t f = 0; f < fields.size(); ++f)
                    if (fields[f].Numeric) rollup.Numbers[to][f] += work->Numbers[rec][f];
            }
        }
        for (int rec = 0; rec < rollup.Count(); ++rec) {
            if (way == 3 && !(codes && codes->IsTopCode(rollup.Keys[rec]))) continue;
            WriteRow(slots, rec, rollup, bbq, userid, btype, way == 4, totals);
        }
    }
    if (way == 0 || way == 4)
        for (int rec = 0; rec < work->Count(); ++rec)
            WriteRow(slots, rec, *work, bbq, userid, btype, false, totals);
    if (way == 2 && work->Count() > 0)
        for (std::size_t f = 0; f < fields.size(); ++f) totals[f] = work->Numbers[0][f];

    slots.Put([&](xbase::Table& t) {
        SetRowKey(t, bbq, userid, btype);
        for (std::size_t f = 0; f < fields.size(); ++f)
            if (fields[f].Numeric)
                api::DbfFieldSetText(t, *fields[f].Field, lib::FloatToStrGeneral(totals[f]));
        api::RecSetIshj(t, "1");
    });
    Seam<api::IFormulaSeam>().RecalcReportCells(report, false, false);
    FlushTable(table);
    slots.DeleteRest();
    bulk.End();
}

void TListSummer::TImpl::WriteRow(TRowSlots& slots, int rec, const TWorkTable& from, const std::string& bbq,
                                  const std::string& userid, const std::string& btype, bool subtotal,
                                  std::vector<long double>& totals)
{
    const std::string& code = from.Keys[rec];
    slots.Put([&](xbase::Table& t) {
        SetRowKey(t, bbq, userid, btype);
        for (std::size_t f = 0; f < fields.size(); ++f) {
            if (!fields[f].Numeric)
                api::DbfFieldSetText(t, *fields[f].Field, from.Texts[rec][f]);
            else if (fields[f].AutoSum)
                api::DbfFieldSetText(t, *fields[f].Field, lib::FloatToStrGeneral(from.Numbers[rec][f]));
        }
        if (codeField) api::DbfFieldSetText(t, *codeField, code);
        api::RecSetBbq(t, bbq);
        api::RecSetUserid(t, userid);
        api::RecSetBtype(t, btype);
        api::RecSetOption(t, subtotal ? "1" : "0");
        api::RecSetIshj(t, "0");
    });
    Seam<api::IFormulaSeam>().RecalcReportCells(report, true, false);
    FlushTable(table);
    if (subtotal || IsSpecial(code)) return;
    for (std::size_t f = 0; f < fields.size(); ++f)
        if (fields[f].AutoSum) totals[f] += api::DbfFieldToFloat(fields[f].Field);
}

// Way 1: the lower units' rows copied into the summary unit's rows, reusing its ordinary rows in place.
void TListSummer::TImpl::WriteCopies(const std::string& bbq, const std::string& userid)
{
    xbase::Table* xxb = task.XxbTable();
    if (!xxb) return;
    api::TTablePosition keep(table, api::kMainIndexTag);
    const std::string unitKey = api::MakeRecordKey(bbq, userid, "9");
    const bool allRows = !task.Option || task.Option->PlanarHjAsXiaoJi;
    // The lower units' userid and btype, in key order.
    std::vector<std::pair<std::string, std::string>> children;
    {
        api::TTablePosition tree(*xxb, api::kTreeIndexTag);
        for (std::int64_t child : KeyRecords(*xxb, api::PadBbq(bbq) + api::PadUpid(userid))) {
            GoTo(*xxb, child);
            children.emplace_back(api::RecGetUserid(*xxb), api::RecGetBtype(*xxb));
        }
    }
    // The first cell of the data row names a subtotal row when it holds text.
    const xbase::Field* captionField = nullptr;
    if (const int row = report.FirstDataRow(); row >= 0)
        if (api::TCell* cell = report.GetCell(row, 0))
            if (api::TMainCell* main = cell->MainCell(); main && main->IsDataCell())
                if (const api::TDataCell* data = main->GetDataCell(); data && data->DataType == api::dtC)
                    captionField = table.FieldByName(data->GetDbFieldName());

    const int fieldCount = table.NumFields();
    const auto fieldSlots = static_cast<std::size_t>(fieldCount) + 1;
    std::vector<long double> totals(fieldSlots, 0.0L);
    // Every lower unit's rows are written: the records and index pages go to disk once, at the end.
    xbase::BulkWrite bulk(table);
    TRowSlots slots(table, KeyRecords(table, unitKey + "0"));
    std::size_t copied = 0;
    const std::size_t ishjIndex = FieldIndex(table.FieldByName("ISHJ"));
    for (const auto& [childId, childBtype] : children) {
        // The unit's rows in key order (only its ordinary rows unless every row is copied); the kept rows
        // are read before the summary unit's rows are written, and not again meanwhile.
        for (const TKeptRow& row : rows.RowsOf(bbq, childId, childBtype)) {
            if (!allRows && (row.Ishj != '0' || row.Subtotal)) continue;
            const bool totalRow = ishjIndex < fields.size() && lib::Trim(rows.Text(row, ishjIndex)) == "1";
            // A total row's texts of the cells stay blank.
            auto value = [&](int j) -> std::string_view {
                const std::size_t f = static_cast<std::size_t>(j - 1);
                return totalRow && j >= kFirstCellField && fields[f].Field->Type() == 'C'
                           ? std::string_view("")
                           : rows.Text(row, f);
            };
            if (copied++ % lib::THZWaitObj::kEveryStepCount == 0) lib::HZWaitObj().Step();
            slots.Put([&](xbase::Table& t) {
                SetRowKey(t, bbq, userid, "9");
                for (int j = 1; j <= fieldCount; ++j) api::DbfFieldSetText(t, t.FieldJ(j), value(j));
                api::RecSetUserid(t, userid);
                api::RecSetBtype(t, "9");
                if (totalRow) {
                    if (captionField) api::DbfSetFieldText(t, captionField->Name(), texts::kSubtotalCaption);
                    api::RecSetOption(t, "A");
                }
                api::RecSetShtag(t, "1");
                api::RecSetIshj(t, "0");
            });
            FlushTable(table);
            const std::string option = lib::Trim(api::RecGetOption(table));
            if (option.empty() || option == "0")
                for (int j = kFirstCellField; j <= fieldCount; ++j)
                    if (IsNumberType(table.FieldJ(j).Type()))
                        totals[j] += api::DbfFieldToFloat(&table.FieldJ(j));
        }
    }
    if (copied == 0) {
        api::DeleteRecordsOfKey(table, bbq, userid, "9", nullptr);
        bulk.End();
        return;
    }
    slots.DeleteRest();
    if (!report.HasRowsAfterDataRow()) {
        bulk.End();
        return;
    }
    if (!api::SeekKey(table, unitKey + "1"))
        GoTo(table, api::AppendFilledRecord(table, [&](xbase::Table& t) { SetRowKey(t, bbq, userid, "9"); }));
    api::RecSetUserid(table, userid);
    api::RecSetBtype(table, "9");
    api::RecSetBbq(table, bbq);
    api::RecSetShtag(table, "1");
    api::RecSetIshj(table, "1");
    api::RecSetOption(table, "A");
    for (int j = kFirstCellField; j <= fieldCount; ++j)
        if (IsNumberType(table.FieldJ(j).Type()))
            api::DbfFieldSetText(table, table.FieldJ(j), lib::FloatToStrGeneral(totals[j]));
    FlushTable(table);
    bulk.End();
}

namespace {

void CopyRowsBelow(TTask& task, xbase::Table& xxb, const std::string& bbq, const std::string& parent,
                   const std::string& userId, bool recursive, xbase::Table& source, xbase::Table& dest,
                   bool totalRows, std::set<std::string>& walked)
{
    if (!walked.insert(parent).second) return;  // a unit tree that runs in a circle is walked once
    api::TTablePosition tree(xxb, api::kTreeIndexTag);
    for (std::int64_t child : KeyRecords(xxb, api::PadBbq(bbq) + api::PadUpid(parent))) {
        GoTo(xxb, child);
        const std::string childId = api::RecGetUserid(xxb);
        const bool summaryUnit = api::RecIsSummaryUnit(xxb);
        const std::string key =
            api::MakeRecordKey(bbq, childId, api::RecGetBtype(xxb)) + (totalRows ? "1" : "0");
        for (std::int64_t recNo : KeyRecords(source, key)) {
            GoTo(source, recNo);
            if (IsSubtotalOption(api::RecGetOption(source))) continue;
            api::AppendCopyOfRecord(dest, source);
            api::RecSetIshj(dest, "0");
            api::RecSetUserid(dest, userId);
            api::RecSetBtype(dest, "9");
            api::RecSetOption(dest, "0");
            FlushTable(dest);
        }
        if (recursive && summaryUnit)
            CopyRowsBelow(task, xxb, bbq, childId, userId, true, source, dest, totalRows, walked);
    }
}

}  // namespace

void CopySubordinateRows(TTask& task, const std::string& bbq, const std::string& userId, TReport& report,
                         bool recursive, xbase::Table& source, xbase::Table& dest, bool totalRows)
{
    xbase::Table* xxb = task.XxbTable();
    if (!report.IsPlanar() || !xxb) return;
    api::TTablePosition keep(source, api::kMainIndexTag);
    std::set<std::string> walked;
    CopyRowsBelow(task, *xxb, bbq, lib::Trim(userId), lib::Trim(userId), recursive, source, dest, totalRows,
                  walked);
}

}  // namespace qs::audit
