// Marks of units in the information table: the two marks of OPTION, suspected wrong filing, the analysis
// and change marks, field writers and returned data.
#include "share/api/task/Task.h"

#include "lib/IntList.h"
#include "lib/RtlText.h"
#include "platform/encoding/Gbk.h"
#include "share/api/Texts.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/seams/WorkbookSeam.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/TablePosition.h"

#include <algorithm>
#include <functional>

namespace qs::api {

namespace {

// Writes the record being built or edited: an append is completed, an edit flushed.
void CommitRecord(TReport& report, xbase::Table& table)
{
    // An append in progress is completed through the report's main table with PostAppend rather
    // than flushed on this table, so the report passed in should be the one whose main table is
    // this table.
    if (table.Appending()) {
        report.MainTable->PostAppend();
        return;
    }
    // A nonzero Flush result is an error code. The engine's pending error is taken and the record
    // is refreshed before an XbaseError with that code and the table's path is thrown.
    if (const int rc = table.Flush()) {
        table.GetEngine().TakeErrorCode();
        table.RefreshRecord();
        throw xbase::XbaseError(rc, texts::kWriteRecordFailed + table.Path());
    }
}

// Runs work on each listed record that exists; the table's record and index are restored (with tag, that
// index is selected meanwhile).
void ForRecords(xbase::Table& table, const lib::TIntList& recNos, std::string_view tag,
                const std::function<void()>& work)
{
    // The keeper restores the record and index when it goes out of scope, including when work
    // throws out of the loop.
    TTablePosition keep(table, tag);
    // Record numbers that DbfGoRecord cannot reach (result 0 or less) are skipped without notice.
    // A number listed twice runs work twice.
    for (int i = 0; i < recNos.Count(); ++i)
        if (DbfGoRecord(table, recNos.Get(i)) > 0) work();
}

// An empty name counts as absent without asking the table. A field name looked up by note that
// came back empty therefore turns the readers and writers below into no-ops.
bool HasField(const xbase::Table& table, const std::string& name)
{
    return !name.empty() && table.FieldByName(name) != nullptr;
}

}  // namespace

// With positioned, the record is found by the current bbq, userid and btype under the main index.
// Otherwise the table's current record is used as it stands.
xbase::Table* TTask::XxbRecord(bool positioned)
{
    xbase::Table* table = XxbTable();
    if (!table) return nullptr;
    if (positioned) {
        // If the seek fails, the keeper puts the table back where it was and null is returned.
        TTablePosition keep(*table, kMainIndexTag);
        if (!SeekRecordKey(*table, CurrentBbq, CurrentUserid, CurrentBtype)) return nullptr;
        // After a successful seek the found record stays current instead of being restored, so the
        // caller reads and writes that record.
        keep.KeepRecord();
        return table;
    }
    // An append in progress counts as a record even at Eof. Only Eof without an append yields
    // null.
    return table->Eof() && !table->Appending() ? nullptr : table;
}

// ---- the two marks of OPTION ----

bool TTask::IsMarkASet(bool positioned)
{
    const xbase::Table* table = XxbRecord(positioned);
    // Null when no record could be reached, so a missing table reads as unmarked.
    return table && RecIsOptionMarked(*table);
}

// Mark A is the first character of OPTION. Empty OPTION is first widened to one character so index
// 0 exists.
void TTask::SetMarkA(bool flag, bool positioned)
{
    xbase::Table* table = XxbRecord(positioned);
    if (!table) return;
    std::string option = RecGetOption(*table);
    if (option.empty()) option = " ";
    option[0] = flag ? '1' : '0';
    // Every space in the whole string becomes '0', not only the first character. Example: " 1 "
    // with flag true becomes "11 " and then "110".
    std::replace(option.begin(), option.end(), ' ', '0');
    RecSetOption(*table, option);
    // The record is committed on every call, even when OPTION already had the requested value.
    CommitRecord(*GetXxbReport(), *table);
}

bool TTask::IsXxbRecordFlagSet(bool positioned)
{
    const xbase::Table* table = XxbRecord(positioned);
    return table && RecIsOptionMarkBSet(*table);
}

// Mark B is the second character of OPTION.
void TTask::SetXxbRecordFlag(bool flag, bool positioned)
{
    xbase::Table* table = XxbRecord(positioned);
    if (!table) return;
    std::string option = RecGetOption(*table);
    // resize pads a short value with '0' and cuts a longer one to two characters. Example: "1"
    // becomes "10", then "11" with flag true; "1101" becomes "11".
    option.resize(2, '0');
    option[1] = flag ? '1' : '0';
    RecSetOption(*table, option);
    CommitRecord(*GetXxbReport(), *table);
}

// ---- suspected wrong filing ----

std::string TTask::FindFieldByNote(const std::string& note, char typeLetter) const
{
    // The result is the cell's full name with everything up to and including the first "->"
    // removed. Example: "T->F" gives "F", and a name without "->" is returned whole. It is empty
    // when no cell carries the note or it has no main cell.
    const TDataCell* cell = FindXxbCellByNote(note, typeLetter);
    if (!cell || !cell->MainCell) return {};
    const std::string full = cell->MainCell->GetFullName();
    const std::size_t arrow = full.find("->");
    return arrow == std::string::npos ? full : full.substr(arrow + 2);
}

std::string TTask::GetSuspectField()
{
    // Empty means not looked up yet. When no cell carries the note, the lookup therefore runs
    // again on every call.
    if (SuspectField.empty()) SuspectField = FindFieldByNote(texts::kSuspectNote, 'C');
    return SuspectField;
}

void TTask::LoadSuspectUnits()
{
    // The list is cleared first so that a missing table or field leaves it empty rather than
    // stale.
    SuspectUnits.clear();
    const std::string field = GetSuspectField();
    xbase::Table* table = XxbTable();
    if (!table || !HasField(*table, field)) return;
    lib::TIntList recNos;
    // Only records of the current bbq are visited; the bbq is padded before matching.
    FindXxbRecNos(recNos, PadBbq(CurrentBbq));
    ForRecords(*table, recNos, kMainIndexTag, [&] {
        // Only a trimmed value of exactly "01" marks a unit. AddSuspectUnit keeps the list sorted
        // and free of duplicates.
        if (lib::Trim(RecGetField(*table, field)) == "01") AddSuspectUnit(RecGetUserid(*table));
    });
}

bool TTask::IsSuspectUnit(const std::string& userid) const
{
    // binary_search needs SuspectUnits sorted. AddSuspectUnit and RemoveSuspectUnit keep that
    // order by working at lower_bound.
    return std::binary_search(SuspectUnits.begin(), SuspectUnits.end(), userid);
}

void TTask::AddSuspectUnit(const std::string& userid)
{
    const auto at = std::lower_bound(SuspectUnits.begin(), SuspectUnits.end(), userid);
    // Inserting at lower_bound keeps the order. A userid already present is not added again.
    if (at == SuspectUnits.end() || *at != userid) SuspectUnits.insert(at, userid);
}

void TTask::RemoveSuspectUnit(const std::string& userid)
{
    const auto at = std::lower_bound(SuspectUnits.begin(), SuspectUnits.end(), userid);
    // Removing a userid that is not listed does nothing.
    if (at != SuspectUnits.end() && *at == userid) SuspectUnits.erase(at);
}

void TTask::SetSuspect(bool flag, const std::string& fieldName)
{
    // Works on the table's current record (no seek). SetSuspectForRecords relies on this after
    // moving to each record.
    xbase::Table* table = XxbRecord(false);
    if (!table || !HasField(*table, fieldName)) return;
    const std::string userid = RecGetUserid(*table);
    // Example: a field holding " 01" counts as marked after trimming, so setting the flag changes
    // nothing in the table.
    const bool marked = lib::Trim(RecGetField(*table, fieldName)) == "01";
    bool changed = false;
    if (flag) {
        if (!marked) {
            RecSetField(*table, fieldName, "01");
            changed = true;
        }
        // The in-memory list is updated even when the field already held the requested value, so
        // it catches up with the table.
        AddSuspectUnit(userid);
    } else {
        if (marked) {
            RecSetField(*table, fieldName, "");
            changed = true;
        }
        RemoveSuspectUnit(userid);
    }
    // Commit and OnSuspectChanged happen only when the field was actually rewritten.
    if (!changed) return;
    CommitRecord(*GetXxbReport(), *table);
    if (OnSuspectChanged) OnSuspectChanged(flag);
}

void TTask::SetSuspectForRecords(const lib::TIntList& recNos, bool flag)
{
    xbase::Table* table = XxbTable();
    if (!table) return;
    const std::string field = GetSuspectField();
    // No tag is passed, so the table's current index stays selected while moving to each record.
    // The field name is looked up once before the loop.
    ForRecords(*table, recNos, {}, [&] { SetSuspect(flag, field); });
}

// ---- analysis and change marks ----

std::string TTask::GetSmarkField()
{
    // Unlike SuspectField, "\x01" marks not looked up yet. An empty result is therefore kept and
    // not searched again.
    if (SmarkField == "\x01") SmarkField = FindFieldByNote(GetSmarkDetailName(), 'C');
    return SmarkField;
}

std::string TTask::GetQmarkField()
{
    if (QmarkField == "\x01") QmarkField = FindFieldByNote(GetQmarkDetailName(), 'C');
    return QmarkField;
}

// Writes "1" or "0" into the current record. Returns true only when the field existed, its trimmed
// value differed and the record was committed.
bool TTask::WriteMarkField(const std::string& field, bool value)
{
    xbase::Table* table = XxbRecord(false);
    if (!table || !HasField(*table, field)) return false;
    const char* text = value ? "1" : "0";
    // An unchanged value returns false without a commit, so callers fire their change notice only
    // on a real change.
    if (lib::Trim(RecGetField(*table, field)) == text) return false;
    RecSetField(*table, field, text);
    CommitRecord(*GetXxbReport(), *table);
    return true;
}

void TTask::SetSmark(bool value)
{
    // OnMarkChanged fires only when WriteMarkField reports a written change.
    if (WriteMarkField(GetSmarkField(), value) && OnMarkChanged) OnMarkChanged();
}

// The change mark is written like the analysis mark but fires no notice.
void TTask::SetQmark(bool value) { WriteMarkField(GetQmarkField(), value); }

void TTask::SetSmarkForRecords(const lib::TIntList& recNos, bool value)
{
    // Each listed record is made current and then SetSmark works on it through XxbRecord(false).
    if (xbase::Table* table = XxbTable()) ForRecords(*table, recNos, kMainIndexTag, [&] { SetSmark(value); });
}

void TTask::SetQmarkForRecords(const lib::TIntList& recNos, bool value)
{
    if (xbase::Table* table = XxbTable()) ForRecords(*table, recNos, kMainIndexTag, [&] { SetQmark(value); });
}

bool TTask::IsSmarkSet()
{
    const xbase::Table* table = XxbRecord(false);
    const std::string field = GetSmarkField();
    // True only for a trimmed value of "1". "0", empty, a missing field or no record all read as
    // false.
    return table && HasField(*table, field) && lib::Trim(RecGetField(*table, field)) == "1";
}

bool TTask::IsQmarkSet()
{
    const xbase::Table* table = XxbRecord(false);
    const std::string field = GetQmarkField();
    return table && HasField(*table, field) && lib::Trim(RecGetField(*table, field)) == "1";
}

// ---- field writers ----

void TTask::SetRecordFields(TReport& report, const std::vector<std::string>& names,
                            const std::vector<std::string>& values)
{
    // Only basic reports with an open main table and as many values as names are written.
    // Otherwise the call does nothing.
    if (report.Kind != rkBasic || !report.MainTable || !report.MainTable->Table() ||
        names.size() != values.size())
        return;
    xbase::Table& table = *report.MainTable->Table();
    // Needs a current record or an append in progress.
    if (table.Eof() && !table.Appending()) return;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (HasField(table, names[i])) RecSetField(table, names[i], values[i]);
    CommitRecord(report, table);
}

void TTask::SetRecordFieldsForRecords(const lib::TIntList& recNos, TReport& report,
                                      const std::vector<std::string>& names,
                                      const std::vector<std::string>& values)
{
    if (!report.MainTable || !report.MainTable->Table()) return;
    // SetRecordFields rechecks the report kind for every record, so for a non-basic report the
    // loop writes nothing.
    ForRecords(*report.MainTable->Table(), recNos, kMainIndexTag,
               [&] { SetRecordFields(report, names, values); });
}

void TTask::SetRecordField(TReport& report, const std::string& name, const std::string& value)
{
    // A one-element form of SetRecordFields; the sizes always match.
    SetRecordFields(report, {name}, {value});
}

void TTask::SetRecordFieldForRecords(const lib::TIntList& recNos, TReport& report, const std::string& name,
                                     const std::string& value)
{
    SetRecordFieldsForRecords(recNos, report, {name}, {value});
}

// ---- returned data ----

std::string TTask::GetBackUserCondition() const
{
    // Example: XxbName "X" and BackUserCell "B" give X->B<>"". The result is empty when no cell is
    // set.
    return BackUserCell.empty() ? std::string() : XxbName + "->" + BackUserCell + "<>\"\"";
}

std::string TTask::GetBackUpdateCondition() const
{
    const std::string first = GetBackUserCondition();
    if (first.empty() || BackupDateCell.empty()) return {};
    // Example, continuing: with BackupDateCell "D" the result is (X->B<>"") & (X->D= "1" ). It is
    // empty unless both cells are set.
    return "(" + first + ") & (" + XxbName + "->" + BackupDateCell + "= \"1\" )";
}

void TTask::ClearBackData()
{
    lib::TIntList recNos;
    // The record numbers are collected for the current bbq before the table is checked.
    FindXxbRecNos(recNos, PadBbq(CurrentBbq));
    if (xbase::Table* table = XxbTable()) {
        // Restores the record and index after ClearBackDataForRecords has moved through the
        // records.
        TTablePosition keep(*table);
        ClearBackDataForRecords(recNos);
    }
}

void TTask::ClearBackDataForRecords(const lib::TIntList& recNos)
{
    TReport* xxb = GetXxbReport();
    xbase::Table* table = XxbTable();
    if (!table) return;
    for (int i = 0; i < recNos.Count(); ++i) {
        if (DbfGoRecord(*table, recNos.Get(i)) <= 0) continue;
        bool changed = false;
        // These two field names are fixed here, independent of BackUserCell and BackupDateCell.
        for (const char* field : {"BACKUSER", "BACKUPDATE"})
            if (HasField(*table, field) && !RecGetField(*table, field).empty()) {
                RecSetField(*table, field, "");
                changed = true;
            }
        // Only records that had a non-empty field are committed; untouched records are not
        // flushed.
        if (changed) CommitRecord(*xxb, *table);
    }
}

bool TTask::GetBackInfo(const std::string& userid, std::string& backUser, std::string& backDate)
{
    backUser.clear();
    backDate.clear();
    xbase::Table* table = XxbTable();
    if (!table) return false;
    // The keeper is never told to keep the record, so the table returns to its earlier position
    // after the read.
    TTablePosition keep(*table, kMainIndexTag);
    // Looks up the given userid in the current bbq with btype "0", not the current btype.
    if (!SeekRecordKey(*table, CurrentBbq, userid, "0")) return false;
    if (HasField(*table, "BACKUSER")) backUser = RecGetField(*table, "BACKUSER");
    if (HasField(*table, "BACKUPDATE")) backDate = RecGetField(*table, "BACKUPDATE");
    // Returns true whenever the record exists, even if neither field exists and both outputs stay
    // empty.
    return true;
}

}  // namespace qs::api
