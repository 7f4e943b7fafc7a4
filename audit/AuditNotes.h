// The explanations users write for audit failures, in the two stores a task may have: the audit-detail
// report the task names (one record per period, unit, report, row key and item tag), or else the shared
// audit-note sheet "AUDITNOTE_SYS" defined beside the program, whose records live in the task's main
// dataset. A note is found again by the same key the audit run uses, removed when its item passes, and
// packed away when its formula no longer exists.
#pragma once

#include "formula/AuditSeam.h"
#include "share/api/seams/AuditSeam.h"

#include <string>

namespace qs::xbase {
class Table;
}

namespace qs::api {

class TDataCell;
class TRpDataset;
class TReport;
class TTask;

// The audit-detail report's records. Its cells RPNAME, PLANARKEY, AUDITTAG, AUDITNOTE, AUDITEXP and
// AUDITINFO are found by name or title; its main index orders the records by MakeKey's text.
class TAuditDetail {
public:
    // Opens the report's table when it is closed; raises when a cell is missing.
    TAuditDetail(TTask& task, TReport& report);

    // Period filled with "-" to 8, unit to 18, kind, "0", then the report, the row key ("NULL" for none)
    // and the tag, each filled with blanks to its cell's width.
    std::string MakeKey(const TAuditNoteKey& key) const;
    // Seeks the key on the main index (the table's tag is kept); the record found becomes current.
    bool Locate(const TAuditNoteKey& key);
    // Writes the note onto the key's record, appended when missing; "NULL" leaves the note as it is.
    void SaveNote(const TAuditNoteKey& key, const std::string& note);
    // The current record: deleted, its note, its failure text.
    void Delete();
    std::string GetNote();
    void SetInfo(const std::string& info);
    xbase::Table& GetTable();
    TReport& Report() const { return m_report; }
    // The number of notes kept for a unit of a period (base records, ISHJ "0").
    int CountUnitNotes(const std::string& bbq, const std::string& userid, const std::string& btype);

private:
    TRpDataset& Dataset();
    void Write(TDataCell* cell, const std::string& value);

    TReport& m_report;
    TDataCell* m_rpName = nullptr;
    TDataCell* m_planarKey = nullptr;
    TDataCell* m_tag = nullptr;
    TDataCell* m_note = nullptr;
    TDataCell* m_exp = nullptr;
    TDataCell* m_info = nullptr;
};

}  // namespace qs::api

namespace qs::audit {

struct TCheckResultItem;

// "Auditnote\AUDITNOTE_SYS.RPF" under the program folder, and the sheet's name test.
std::string GetAuditNoteFileName();
bool IsAuditNoteReportName(const std::string& name);

// Moves the files of the sheet's old name ("AUDITNOTE-SYS") to the new one, the definition beside the
// program and the data in the task's main dataset; a file of the new name is never overwritten.
void RepairOldNames(api::TTask& task);
// The sheet made for the task: old names repaired, the definition loaded, its nine cells checked, and
// the task's "NeedAuditNote" switched on. A failure switches notes off and raises.
api::TOwned<api::TReport> MakeAuditNoteSheet(api::TTask& task);

// The sheet's records through its nine cells, found by their titles.
class TAuditNote {
public:
    // Raises "<title>表元" for a cell the definition lacks; opens the sheet's table when it is closed.
    explicit TAuditNote(api::TReport& sheet);

    // The note of the tag, report, formula (and row key of a list report) of the task's current unit;
    // the record found becomes current.
    bool FindNote(api::TTask& task, const std::string& report, bool planar, const std::string& tag,
                  const std::string& planarKey, const std::string& formula);
    std::string GetNote();  // of the current record
    // Deletes every note of the report's stored item at index for the row key and formula.
    void DeleteNotes(api::TTask& task, api::TReport& report, int index, const std::string& planarKey,
                     const std::string& formula);
    // Writes the line's note (new record when the line has none); a blank note of an existing record
    // deletes it. Keeps the line's record number.
    void SaveLine(api::TTask& task, api::TReport& report, TCheckResultItem& line);
    // Deletes the notes whose report still exists but holds no item with the note's formula (the first
    // 100 characters, letter case ignored). The table's position and tag are kept.
    void PackNotes(api::TTask& task);
    xbase::Table& Table();

private:
    api::TDataCell* Cell(const char* title);
    std::string Key(api::TTask& task, const std::string& report, bool planar, const std::string& tag,
                    const std::string& planarKey, const std::string& formula) const;

    api::TReport& m_sheet;
    api::TDataCell* m_tag;
    api::TDataCell* m_report;
    api::TDataCell* m_rowKey;
    api::TDataCell* m_formula;
    api::TDataCell* m_text;
    api::TDataCell* m_note;
    api::TDataCell* m_regId;
    api::TDataCell* m_time;
    api::TDataCell* m_item;
};

// The stored note of a result line and its record in the sheet (-1 in the detail report, or none).
struct TLineNote {
    std::string Note;
    int RecNo = -1;
};
TLineNote FindLineNote(api::TTask& task, api::TReport& report, const TCheckResultItem& line);

// Stores the text typed for the line as the task keeps notes. A text that begins with the invitation to
// write one is never stored; an empty one removes the detail record. Nothing without a store.
void SaveLineNote(api::TTask& task, TCheckResultItem& line, const std::string& typed);
// Whether the task has a store for the line's note.
bool HasNoteStore(const api::TTask& task);

// The audit seam of the formula language with the note stores: the audit-note sheet made for a task, the
// audit-detail table, and the notes the audit run finds and removes. The result windows build on it.
class TAuditNotesSeam : public formula::TFormulaAuditSeam {
public:
    // A sheet that cannot be made is reported; the task then runs without notes.
    api::TOwned<api::TReport> MakeAuditNote(api::TTask& task) override;
    api::TOwned<api::TAuditDetail> MakeAuditDetail(api::TTask& task, api::TReport& report) override;
    bool FindAuditNote(api::TTask& task, const api::TAuditNoteKey& key) override;
    void DeleteAuditNote(api::TTask& task, const api::TAuditNoteKey& key) override;
    void DeleteSheetNotes(api::TTask& task, api::TReport& report, int itemIndex, const std::string& rowKey,
                          const std::string& formula) override;
    std::string GetAuditItemNote(api::TTask& task, api::TReport& report,
                                 const api::TAuditFailure& item) override;
    // The mode of the open task's value-range selection.
    int DataRangeMode(api::TTask& task) override;
};

}  // namespace qs::audit
