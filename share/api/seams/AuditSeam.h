// What the report model uses of the audit (subsystem 7): compiling a report's audit items into the list
// the audit runs over, the shared audit-note report, the planar rounding balance (its object lives in
// TTask::PlanarBalance), the audit-detail table and the writer of change-log rows. Without it no audit
// item is compiled (a report's CompiledAudits stays empty), no audit-note report is made, no balance has
// run (nothing to restore, no working reports) and change-log rows go to the task's own table.
#pragma once

#include "share/api/task/TaskParts.h"

#include <string>
#include <vector>

namespace qs::lib {
class TAuditItemList;
}

namespace qs::api {

class TTask;
struct TChangeLogRow;

// What identifies the audit note of one failure: the unit's key, the row of a list report ("NULL" for a
// fixed report), the failed formula, the item code and the report.
struct TAuditNoteKey {
    std::string Bbq, Userid, Btype, RowKey, Formula, Code, Report;
};

// One failed item of a report's audit.
struct TAuditFailure {
    std::string Message;
    int Level = 0;
    // The comparison's two sides rendered with their values and the difference text; without a left side
    // the related indicators stand instead.
    bool HasSides = false;
    std::string Left;
    std::string Right;
    std::string Difference;
    std::string RelatedIndicators;
    int ItemIndex = -1;  // in the report's compiled audit items
    // What the audit window lists of it: the item code ("CHECKRANGE" for a value range), the formula,
    // the mark ("●" level 0, else "▲") and the detail lines "name=value" joined by CR LF.
    // (Initialised here so that brace lists naming only the fields above stay complete.)
    std::string Code{};
    std::string Formula{};
    std::string Mark{};
    std::string Detail{};
    // What the result window keeps of the item: its row in the report's stored list (-1 for a value
    // range), whether a note may be written for it and whether a batch formula made it; the cells each
    // side read ("A1;A2/B1", upper case), the record number and, for a list report, the key of the row.
    int RowNo = -1;
    bool CanEditNote = false;
    bool Expanded = false;
    std::string Cells{};
    int RecNo = -1;
    std::string RowKey{};
};

// What one audit of a report gives: the failed items and the levels of the failed items joined with ","
// (for a list report also the keys of the rows that failed).
struct TReportAudit {
    std::vector<TAuditFailure> Items;
    std::string FailedCodes;
    std::vector<std::string> FailedRowKeys;
};

class IAuditSeam {
public:
    virtual ~IAuditSeam() = default;
    static IAuditSeam& Absent();

    // Adds to compiled the compiled items of every audit item of the report, the per-cell not-null checks
    // included.
    virtual void InitAudits(TReport& report, lib::TAuditItemList& compiled) = 0;
    // The audit-note report over the program folder's "Auditnote\AUDITNOTE_SYS.RPF", made for the task.
    virtual TOwned<TReport> MakeAuditNote(TTask& task) = 0;
    // The planar rounding balance: frees its working reports; restores the data of before the balance
    // when it holds working reports; the working report for a variable-length report.
    virtual void ClearPlanarBalance(TTask& task) = 0;
    virtual void RestorePlanarBalance(TTask& task, bool flag) = 0;
    virtual TReport* GetBalanceWorkReport(TTask& task, TReport& report) = 0;
    // The audit-detail table object over the task's audit-detail report.
    virtual TOwned<TAuditDetail> MakeAuditDetail(TTask& task, TReport& report) = 0;
    // Writes a row of the task's change log.
    virtual void WriteChangeLogRow(TTask& task, const TChangeLogRow& row) = 0;
    // Audits the report's values of the current unit as they stand (nothing is saved first; allRows: every
    // row of a list report) and shows the failures, or with showOk "审核无误！" when there are none. False
    // when no audit ran.
    virtual bool AuditReport(TTask& task, TReport& report, bool allRows, bool showOk) = 0;
    // The audit note of a failure in the task's audit-detail table: whether one is recorded, and its
    // deletion (when an item passes again).
    virtual bool FindAuditNote(TTask& task, const TAuditNoteKey& key) = 0;
    virtual void DeleteAuditNote(TTask& task, const TAuditNoteKey& key) = 0;
    // Deletes the audit-note sheet's notes of the report's defined item itemIndex for the row key and formula.
    virtual void DeleteSheetNotes(TTask& task, TReport& report, int itemIndex, const std::string& rowKey,
                                  const std::string& formula) = 0;
    // How value ranges take part in audits: 0 not, 1 as logic audit, 2 as plausibility audit.
    virtual int DataRangeMode(TTask& task) = 0;
    // Audits the report's values of the current unit with the mode and gives the failures.
    virtual TReportAudit AuditReportItems(TTask& task, TReport& report, int mode) = 0;
    // Audits the current row of a list report's grid, or every row with allRows.
    virtual TReportAudit AuditPlanarRows(TTask& task, TReport& report, bool allRows) = 0;
    // The audit window: whether it (or the check-all window) is shown; emptied; given the results of one
    // report (batch: one unit's reports collected into it) and shown.
    virtual bool IsAuditWindowShown(TTask& task) = 0;
    virtual void ResetAuditWindow(TTask& task) = 0;
    virtual void ShowAuditResults(TTask& task, TReport& report, const TReportAudit& audit, bool batch) = 0;
    // The note recorded for a failed item of the current unit.
    virtual std::string GetAuditItemNote(TTask& task, TReport& report, const TAuditFailure& item) = 0;
    // The audit result viewer over the message lines of a batch audit, under the title.
    virtual void ShowAuditMessages(TTask& task, const std::string& title,
                                   const std::vector<std::string>& lines) = 0;
    // The rounding balance of the current unit again, with formulas.
    virtual void RebalanceCurrentUnit(TTask& task) = 0;
};

class TAbsentAuditSeam : public IAuditSeam {
public:
    void InitAudits(TReport&, lib::TAuditItemList&) override {}  // nothing is compiled
    TOwned<TReport> MakeAuditNote(TTask&) override;              // none: the task has no audit-note report
    void ClearPlanarBalance(TTask&) override {}                  // nothing
    void RestorePlanarBalance(TTask&, bool) override {}          // nothing
    TReport* GetBalanceWorkReport(TTask&, TReport&) override { return nullptr; }  // none: the report itself
    TOwned<TAuditDetail> MakeAuditDetail(TTask&, TReport&) override;              // none
    void WriteChangeLogRow(TTask& task, const TChangeLogRow& row) override;  // into the task's change-log table
    bool AuditReport(TTask&, TReport&, bool, bool) override { return false; }    // nothing is audited
    bool FindAuditNote(TTask&, const TAuditNoteKey&) override { return false; }  // no note
    void DeleteAuditNote(TTask&, const TAuditNoteKey&) override {}               // nothing
    void DeleteSheetNotes(TTask&, TReport&, int, const std::string&, const std::string&) override {
    }                                                                               // nothing
    int DataRangeMode(TTask&) override { return 0; }                                // ranges take no part
    TReportAudit AuditReportItems(TTask&, TReport&, int) override { return {}; }    // nothing fails
    TReportAudit AuditPlanarRows(TTask&, TReport&, bool) override { return {}; }    // nothing fails
    bool IsAuditWindowShown(TTask&) override { return false; }                      // no window
    void ResetAuditWindow(TTask&) override {}                                       // nothing
    void ShowAuditResults(TTask&, TReport&, const TReportAudit&, bool) override {}  // nothing shown
    std::string GetAuditItemNote(TTask&, TReport&, const TAuditFailure&) override { return {}; }     // none
    void ShowAuditMessages(TTask&, const std::string&, const std::vector<std::string>&) override {}  // nothing
    void RebalanceCurrentUnit(TTask&) override {}  // nothing
};

}  // namespace qs::api
