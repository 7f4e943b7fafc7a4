/*
 * Keeps the notes written for audit failures in one of two stores, and reaches them by keyed seeks
 * on each table's main index. TAuditDetail works on the report a task names as its audit detail.
 * On construction it checks that the report's main-index expression is a fixed row-key expression
 * followed by the RPNAME, PLANARKEY and AUDITTAG fields. TAuditNote works on the shared sheet
 * loaded from the program folder, with its cells found by their titles. Both open their report's
 * table on first use, and both rely on a seek leaving the found record current, so a lookup comes
 * before GetNote, Delete or SetInfo. The free functions pick the store (the detail report when the
 * task has one, else the sheet, none when NeedAuditNote is off), and TAuditNotesSeam hands them to
 * the formula audit run.
 */
#include "audit/AuditNotes.h"

#include "audit/AuditResults.h"
#include "audit/DataRanges.h"
#include "audit/Texts.h"
#include "formula/Audit.h"
#include "lib/DateUtils.h"
#include "lib/IntList.h"
#include "lib/RtlText.h"
#include "platform/base/Error.h"
#include "platform/base/Seam.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "platform/ui/UserInteraction.h"
#include "platform/xbase/Index.h"
#include "platform/xbase/Table.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/storage/DbfAccess.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/TablePosition.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "share/api/task/TaskOption.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace qs::api {

namespace {

// A cell of a report by its name, else by its title (letter case ignored).
TDataCell* NamedCell(TReport& report, const std::string& name)
{
    // Looks up by name first. The title match trims the cell's title, ignores letter case and
    // skips null entries.
    if (TDataCell* cell = report.FindDataCell(name)) return cell;
    for (TDataCell* cell : report.DataCells)
        if (cell && enc::SameText(lib::Trim(cell->DetailName), name)) return cell;
    return nullptr;
}

TRpDataset& OpenedTable(TReport& report)
{
    // Opens the data table when it is missing or inactive, so callers always get an open table.
    if (!report.MainTable || !report.MainTable->Active()) report.OpenDataTable();
    return *report.MainTable;
}

// Seeks key on the report table's main index; the table's tag is kept, the record found stays current.
bool SeekOnMainIndex(TRpDataset& table, const std::string& key)
{
    // A missing index or tag raises with the table's file name instead of seeking in some other
    // order.
    xbase::TableIndex* index = table.Index();
    if (!index || !index->FindTag(kMainIndexTag))
        throw Exception(std::string(kMainIndexTag) + ": " + table.FileNameOverride);
    TTablePosition keep(*table.Table(), kMainIndexTag);
    const bool found = table.Seek(key);
    keep.KeepRecord();
    return found;
}

void DeleteCurrent(TRpDataset& table)
{
    // The delete runs under a record lock.
    table.RecordLock();
    table.Delete();
    table.Unlock();
}

std::string Padded(const TDataCell* cell, const std::string& text)
{
    // A null cell pads to width 0.
    return enc::GbkPadRight(text, cell ? cell->Width : 0);
}

// Trimmed, then filled with '-' to kBbqWidth. Both MakeKey and the BBQ field written on append use
// this form, so a written record matches the key sought.
std::string DetailBbq(const std::string& bbq) { return enc::GbkPadRight(lib::Trim(bbq), kBbqWidth, '-'); }

// A blank or all-space row key becomes "NULL". Any other key is kept as given, untrimmed.
std::string RowKeyOrNull(const std::string& rowKey) { return lib::Trim(rowKey).empty() ? "NULL" : rowKey; }

}  // namespace

TAuditDetail::TAuditDetail(TTask& /*task*/, TReport& report) : m_report(report)
{
    // Each of the six cells is required; a missing one raises with its name and the cell suffix.
    const auto need = [&report](const char* name) {
        TDataCell* cell = NamedCell(report, name);
        if (!cell) throw Exception(std::string(name) + audit::texts::kCellSuffix);
        return cell;
    };
    m_rpName = need("RPNAME");
    m_planarKey = need("PLANARKEY");
    m_tag = need("AUDITTAG");
    m_note = need("AUDITNOTE");
    m_exp = need("AUDITEXP");
    m_info = need("AUDITINFO");
    // Notes are found and removed by seeks on the main index: an index of another key would reach the
    // notes of other items, so such a report is refused.
    const xbase::TableIndex* index = Dataset().Index();
    const xbase::IndexTag* tag = index ? index->FindTag(kMainIndexTag) : nullptr;
    // The expected text is built from the cells' actual database field names. Only blanks are
    // removed from the actual expression, and both sides are upper-cased, so "RPNAME + x" and
    // "rpname+X" compare equal. A missing tag gives an empty text, which fails the check.
    const std::string expected = std::string(kRowKeyExpr) + "+" + m_rpName->GetDbFieldName() + "+" +
                                 m_planarKey->GetDbFieldName() + "+" + m_tag->GetDbFieldName();
    std::string actual = tag ? enc::AsciiUpper(tag->Expression()) : std::string();
    actual.erase(std::remove(actual.begin(), actual.end(), ' '), actual.end());
    if (actual != enc::AsciiUpper(expected))
        throw Exception(audit::texts::kDetailIndexWrong + report.Name + " (" + actual + ")");
}

TRpDataset& TAuditDetail::Dataset() { return OpenedTable(m_report); }

xbase::Table& TAuditDetail::GetTable() { return *Dataset().Table(); }

std::string TAuditDetail::MakeKey(const TAuditNoteKey& key) const
{
    // The key segments follow the index's order, and "0" marks a base record. The period and unit
    // are trimmed before padding; the kind, report and tag are padded as given.
    return DetailBbq(key.Bbq) + PadUserid(lib::Trim(key.Userid)) + PadBtype(key.Btype) + "0" +
           Padded(m_rpName, key.Report) + Padded(m_planarKey, RowKeyOrNull(key.RowKey)) +
           Padded(m_tag, key.Code);
}

bool TAuditDetail::Locate(const TAuditNoteKey& key) { return SeekOnMainIndex(Dataset(), MakeKey(key)); }

void TAuditDetail::Write(TDataCell* cell, const std::string& value)
{
    cell->WriteValueToDataset(GetTable(), value);
}

void TAuditDetail::SaveNote(const TAuditNoteKey& key, const std::string& note)
{
    TRpDataset& table = Dataset();
    xbase::Table& t = *table.Table();
    // A new record gets every key field written the way MakeKey pads it, so a later Locate finds
    // it. An error cancels the append and is raised again.
    if (!Locate(key)) {
        table.AppendStart();
        try {
            DbfSetCharText(t, "BBQ", DetailBbq(key.Bbq));
            RecSetUserid(t, lib::Trim(key.Userid));
            DbfSetCharText(t, "BTYPE", key.Btype);
            DbfSetCharText(t, "ISHJ", "0");
            Write(m_rpName, key.Report);
            Write(m_tag, key.Code);
            Write(m_exp, key.Formula);
            Write(m_planarKey, RowKeyOrNull(key.RowKey));
            // The text "NULL" writes no note.
            if (note != "NULL") Write(m_note, note);
        } catch (...) {
            table.CancelEdit();
            throw;
        }
        table.PostAppend();
        return;
    }
    // On an existing record the note is replaced, unless it is "NULL". A blank PLANARKEY is set to
    // "NULL" so the record matches keys built by RowKeyOrNull.
    table.RecordLock();
    if (note != "NULL") Write(m_note, note);
    if (lib::Trim(m_planarKey->GetFieldText(t)).empty()) Write(m_planarKey, "NULL");
    table.Unlock();
}

void TAuditDetail::Delete() { DeleteCurrent(Dataset()); }

std::string TAuditDetail::GetNote()
{
    xbase::Table& t = GetTable();
    // At end of file there is no current record, so the note is empty.
    return t.Eof() ? std::string() : m_note->GetFieldText(t);
}

void TAuditDetail::SetInfo(const std::string& info)
{
    TRpDataset& table = Dataset();
    // With no current record, nothing is written.
    if (table.Table()->Eof()) return;
    table.RecordLock();
    Write(m_info, info);
    table.Unlock();
}

int TAuditDetail::CountUnitNotes(const std::string& bbq, const std::string& userid, const std::string& btype)
{
    TRpDataset& table = Dataset();
    xbase::Table& t = *table.Table();
    TTablePosition keep(t, kMainIndexTag);
    lib::TIntList records;
    // The key stops after the base-record "0", so it counts every report, row key and tag of that
    // unit and period.
    CollectKeyRecNos(t, DetailBbq(bbq) + PadUserid(lib::Trim(userid)) + PadBtype(btype) + "0", records);
    return records.Count();
}

}  // namespace qs::api

namespace qs::audit {

namespace {

constexpr const char* kSheetName = "AUDITNOTE_SYS";

void MoveWithoutOverwriting(const std::string& from, const std::string& to, const char* what)
{
    // When the target exists, the move is skipped without a word. A rename failure raises with the
    // target path.
    if (fs::Exists(to)) return;
    std::error_code error;
    std::filesystem::rename(from, to, error);
    if (error) throw Exception(std::string(what) + to + texts::kRepairFailedTail);
}

// The sheet's old data files: its old name in the task's main dataset.
bool IsOldSheetFile(const std::string& name) { return enc::AsciiUpper(name).starts_with("AUDITNOTE-SYS"); }

std::string StoredText(api::TDataCell* cell, xbase::Table& table)
{
    return lib::Trim(cell->GetFieldText(table));
}

}  // namespace

std::string GetAuditNoteFileName() { return fs::Resolve(fs::ProgramDir(), "Auditnote\\AUDITNOTE_SYS.RPF"); }

bool IsAuditNoteReportName(const std::string& name) { return enc::SameText(name, kSheetName); }

void RepairOldNames(api::TTask& task)
{
    const std::string old = fs::Resolve(fs::ProgramDir(), "Auditnote\\AUDITNOTE-SYS.RPF");
    // Only when the old definition exists and the new one does not.
    if (fs::FileExists(old) && !fs::Exists(GetAuditNoteFileName()))
        MoveWithoutOverwriting(old, GetAuditNoteFileName(), texts::kRepairFailedHead);
    const std::string folder = fs::Resolve(task.GetDataPath(), "main");
    if (!fs::FolderExists(folder)) return;
    std::error_code error;
    // With an error code, a folder that cannot be read ends the loop at once instead of raising.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || !IsOldSheetFile(name)) continue;
        std::string renamed = name;
        // Every '-' becomes '_'; for example "AUDITNOTE-SYS-1" becomes "AUDITNOTE_SYS_1".
        for (char& c : renamed)
            if (c == '-') c = '_';
        MoveWithoutOverwriting(entry.path().string(), (entry.path().parent_path() / renamed).string(),
                               texts::kRepairDbFailedHead);
    }
}

api::TOwned<api::TReport> MakeAuditNoteSheet(api::TTask& task)
{
    try {
        RepairOldNames(task);
        std::unique_ptr<api::TReport> sheet = Seam<api::IFormulaSeam>().MakeReport(&task);
        sheet->Name = kSheetName;
        sheet->LoadFromFile(GetAuditNoteFileName());
        sheet->IsAuditNoteReport = 1;
        // This runs before the option is switched on, so a sheet lacking a cell raises and leaves
        // notes off.
        static_cast<void>(TAuditNote(*sheet));  // every cell it needs is there
        if (task.Option) task.Option->NeedAuditNote = true;
        return api::AdoptOwned<api::TReport>(std::move(sheet));
    } catch (...) {
        if (task.Option) task.Option->NeedAuditNote = false;
        throw;
    }
}

TAuditNote::TAuditNote(api::TReport& sheet)
    : m_sheet(sheet),
      m_tag(Cell("审核代号")),
      m_report(Cell("审核报表")),
      m_rowKey(Cell("变长表关键字")),
      m_formula(Cell("审核公式")),
      m_text(Cell("提示文字")),
      m_note(Cell("情况说明")),
      m_regId(Cell("注册人代码")),
      m_time(Cell("修改日期")),
      m_item(Cell("项目"))
{
}

api::TDataCell* TAuditNote::Cell(const char* title)
{
    for (api::TDataCell* cell : m_sheet.DataCells)
        if (cell && lib::Trim(cell->DetailName) == title) return cell;
    throw Exception(std::string(title) + texts::kCellSuffix);
}

xbase::Table& TAuditNote::Table() { return *api::OpenedTable(m_sheet).Table(); }

std::string TAuditNote::Key(api::TTask& task, const std::string& report, bool planar, const std::string& tag,
                            const std::string& planarKey, const std::string& formula) const
{
    // The order is the current unit's record key, "0", tag, upper-cased report, then formula. Only
    // a list report with a non-blank row key adds the row key; otherwise the key ends after the
    // formula.
    std::string key = api::MakeRecordKey(task.CurrentBbq, task.CurrentUserid, task.CurrentBtype) + "0" +
                      api::Padded(m_tag, lib::Trim(tag)) +
                      api::Padded(m_report, enc::AsciiUpper(lib::Trim(report))) +
                      api::Padded(m_formula, lib::Trim(formula));
    if (planar && !lib::Trim(planarKey).empty()) key += api::Padded(m_rowKey, lib::Trim(planarKey));
    return key;
}

bool TAuditNote::FindNote(api::TTask& task, const std::string& report, bool planar, const std::string& tag,
                          const std::string& planarKey, const std::string& formula)
{
    return api::SeekOnMainIndex(api::OpenedTable(m_sheet), Key(task, report, planar, tag, planarKey, formula));
}

std::string TAuditNote::GetNote()
{
    xbase::Table& t = Table();
    return t.Eof() ? std::string() : m_note->GetFieldText(t);
}

void TAuditNote::DeleteNotes(api::TTask& task, api::TReport& report, int index, const std::string& planarKey,
                             const std::string& formula)
{
    // Does nothing for the sheet itself or for an item index out of range.
    if (&report == &m_sheet || index < 0 || index >= report.AuditItems.Count()) return;
    const std::string tag = report.AuditItems.GetItem(index).AuditTag;
    api::TRpDataset& table = api::OpenedTable(m_sheet);
    // Each pass deletes one; the deleted record leaves the index, so the count bounds the loop.
    for (std::int64_t left = table.Table()->RecCount(); left > 0; --left) {
        // Each pass seeks again from the key, so the loop stops as soon as no matching note is
        // left.
        if (!FindNote(task, report.Name, report.IsPlanar(), tag, planarKey, formula)) break;
        api::DeleteCurrent(table);
    }
}

void TAuditNote::SaveLine(api::TTask& task, api::TReport& report, TCheckResultItem& line)
{
    api::TRpDataset& table = api::OpenedTable(m_sheet);
    xbase::Table& t = *table.Table();
    // NoteRecNo -1 means the line has no record yet.
    const bool had = line.NoteRecNo != -1;
    // A stored record that can no longer be reached, or is deleted, raises with its number.
    if (had && (api::DbfGoRecord(t, line.NoteRecNo) <= 0 || t.Deleted()))
        throw Exception(texts::kCannotLocateRec + std::to_string(line.NoteRecNo));
    // A blank note on an existing record deletes that record and resets the line to -1.
    if (had && lib::Trim(line.Note).empty()) {
        api::DeleteCurrent(table);
        line.NoteRecNo = -1;
        return;
    }
    if (had)
        table.RecordLock();
    else
        table.AppendStart();
    try {
        // Every field is blanked first, so a reused record keeps nothing of its earlier content;
        // the save time and the registrant are then set.
        for (api::TDataCell* cell : {m_tag, m_report, m_rowKey, m_formula, m_text, m_note, m_regId, m_item})
            cell->WriteValueToDataset(t, "");
        m_time->WriteValueToDataset(t, lib::DateTimeToText(lib::NowLocal()));
        m_regId->WriteValueToDataset(t, task.RegInfo ? task.RegInfo->UserId : std::string());
        api::DbfSetCharText(t, "BBQ", task.CurrentBbq);
        api::RecSetUserid(t, task.CurrentUserid);
        api::DbfSetCharText(t, "BTYPE", task.CurrentBtype);
        api::DbfSetCharText(t, "ISHJ", "0");
        // Under the stored item's tag, as the audit run removes it; a batch item differs by its formula.
        m_tag->WriteValueToDataset(t, lib::Trim(line.Source.Code.empty() ? line.Tag : line.Source.Code));
        m_report->WriteValueToDataset(t, enc::AsciiUpper(lib::Trim(report.Name)));
        // The row key and item are written only for a list report with key cells; otherwise they
        // stay blank.
        if (report.IsPlanar() && !report.GetKeyCellNames().empty()) {
            m_rowKey->WriteValueToDataset(t, lib::Trim(line.PlanarKey));
            m_item->WriteValueToDataset(t, lib::Trim(line.PlanarKey));
        }
        m_formula->WriteValueToDataset(t, lib::Trim(line.Formula));
        m_note->WriteValueToDataset(t, line.Note);
        m_text->WriteValueToDataset(t, line.Text);
    } catch (...) {
        table.CancelEdit();
        throw;
    }
    if (had)
        table.Unlock();
    else
        table.PostAppend();
    // The record number is kept, so the next save of this line edits the same record.
    line.NoteRecNo = static_cast<int>(t.RecNo());
}

void TAuditNote::PackNotes(api::TTask& task)
{
    api::TRpDataset& table = api::OpenedTable(m_sheet);
    xbase::Table& t = *table.Table();
    api::TTablePosition keep(t);
    // A formula is compared as far as the note's field keeps it, at most 100 characters.
    const std::size_t width = std::min<std::size_t>(100, m_formula->Width);
    const std::int64_t count = t.RecCount();
    // Walks by record number, not index order, up to the count taken before any deletion.
    for (std::int64_t recNo = 1; recNo <= count; ++recNo) {
        if (api::DbfGoRecord(t, recNo) <= 0 || t.Deleted()) continue;
        api::TReport* report = task.FindReport(StoredText(m_report, t));
        if (!report || report == &m_sheet) continue;  // notes of a report that went stay
        // Audits are compiled when a report has items but none compiled yet, so its formulas can
        // be compared.
        if (report->CompiledAudits.Count() == 0 && report->AuditItems.Count() > 0)
            formula::PrepareWorkingAudits(*report);
        const std::string formula = enc::GbkCut(StoredText(m_formula, t), width);
        bool kept = false;
        for (int i = 0; i < report->CompiledAudits.Count() && !kept; ++i)
            kept = enc::SameText(enc::GbkCut(lib::Trim(report->CompiledAudits.GetItem(i).Zz), width), formula);
        if (!kept) api::DeleteCurrent(table);
    }
}

bool HasNoteStore(const api::TTask& task)
{
    // Notes switched off, or no option, means no store.
    if (!task.Option || !task.Option->NeedAuditNote) return false;
    return task.HasAuditDetailReport() || task.AuditNote != nullptr;
}

TLineNote FindLineNote(api::TTask& task, api::TReport& report, const TCheckResultItem& line)
{
    TLineNote found;
    if (!task.Option || !task.Option->NeedAuditNote) return found;
    if (task.HasAuditDetailReport()) {
        api::TAuditDetail* detail = task.GetAuditDetail();
        if (!detail) return found;
        api::TAuditNoteKey key = formula::CurrentNoteKey(task);
        key.RowKey = line.PlanarKey;
        key.Formula = line.Formula;
        key.Code = line.Tag;
        key.Report = report.Name;
        if (detail->Locate(key)) found.Note = detail->GetNote();
        return found;
    }
    // Lines with row number -1 have no sheet note.
    if (!task.AuditNote || line.RowNo == -1) return found;
    TAuditNote sheet(*task.AuditNote);
    // The sheet is sought under the stored item's code, while the detail report uses the line's
    // tag.
    if (sheet.FindNote(task, report.Name, report.IsPlanar(), line.Source.Code, line.PlanarKey, line.Formula)) {
        found.Note = sheet.GetNote();
        found.RecNo = static_cast<int>(sheet.Table().RecNo());
    }
    return found;
}

void SaveLineNote(api::TTask& task, TCheckResultItem& line, const std::string& typed)
{
    line.Note = lib::Trim(typed);
    // A placeholder text is left on the line but never stored.
    if (line.Note.starts_with(texts::kNotePlaceholder)) return;
    api::TReport* report = task.FindReport(line.ReportName);
    // Without a report, a formula or notes switched on, only line.Note changes.
    if (!report || line.Formula.empty() || !task.Option || !task.Option->NeedAuditNote) return;
    if (task.HasAuditDetailReport()) {
        api::TAuditDetail* detail = task.GetAuditDetail();
        if (!detail) return;
        api::TAuditNoteKey key = formula::CurrentNoteKey(task);
        key.RowKey = line.PlanarKey;
        key.Formula = line.Formula;
        key.Code = line.Tag;
        key.Report = report->Name;
        if (!line.Note.empty()) {
            detail->SaveNote(key, line.Note);
            // Located again so the info is written to the saved record.
            if (detail->Locate(key)) detail->SetInfo(line.Info);
        } else if (detail->Locate(key)) {
            detail->Delete();
        }
        return;
    }
    if (task.AuditNote) TAuditNote(*task.AuditNote).SaveLine(task, *report, line);
}

api::TOwned<api::TReport> TAuditNotesSeam::MakeAuditNote(api::TTask& task)
{
    try {
        return MakeAuditNoteSheet(task);
    } catch (const std::exception& error) {
        // The error is shown in a box and an empty sheet returned; MakeAuditNoteSheet has already
        // switched NeedAuditNote off.
        qs::ui::ShowMessage(texts::kErrorCaption, error.what(), qs::ui::Icon::Error);
        return api::NoOwned<api::TReport>();
    }
}

api::TOwned<api::TAuditDetail> TAuditNotesSeam::MakeAuditDetail(api::TTask& task, api::TReport& report)
{
    return api::MakeOwned<api::TAuditDetail>(task, report);
}

bool TAuditNotesSeam::FindAuditNote(api::TTask& task, const api::TAuditNoteKey& key)
{
    api::TAuditDetail* detail = task.GetAuditDetail();
    return detail && detail->Locate(key);
}

void TAuditNotesSeam::DeleteAuditNote(api::TTask& task, const api::TAuditNoteKey& key)
{
    if (api::TAuditDetail* detail = task.GetAuditDetail(); detail && detail->Locate(key)) detail->Delete();
}

void TAuditNotesSeam::DeleteSheetNotes(api::TTask& task, api::TReport& report, int itemIndex,
                                       const std::string& rowKey, const std::string& formula)
{
    if (task.AuditNote) TAuditNote(*task.AuditNote).DeleteNotes(task, report, itemIndex, rowKey, formula);
}

std::string TAuditNotesSeam::GetAuditItemNote(api::TTask& task, api::TReport& report,
                                              const api::TAuditFailure& item)
{
    TCheckResultItem line;
    line.Formula = item.Formula;
    line.RowNo = item.RowNo;
    // The failure is dressed as a result line. The row key is used only for a list report.
    line.Tag = NoteTagOf(item);
    line.PlanarKey = report.IsPlanar() ? item.RowKey : std::string();
    line.Source = item;
    return FindLineNote(task, report, line).Note;
}

int TAuditNotesSeam::DataRangeMode(api::TTask& task) { return GetDataRangeSelect(task).Mode; }

}  // namespace qs::audit
