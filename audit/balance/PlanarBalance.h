// The rounding balance of variable-length tables. For one balancing a table's rows of the current unit
// are copied, in main-index order, into its balance copy (the saved balance data's ".dbf", numbers as
// 8-byte floating-point fields) and the report's table is reopened on it; each row's numeric cells
// become balance cells named by column and row (PX->C7 for column C of row 7), tied by the report's own
// equations repeated on every row, by one equation per code group (a parent code's row is the sum of the
// rows under it) and by the total row. The balanced values go into the copy, which the sheet shows while
// balance mode lasts; restoring reopens the normal table, with the balanced rows written into it first
// when asked (the whole-task balance).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "audit/balance/Balance.h"
#include "audit/balance/Solver.h"

namespace qs::api {
class TDataCell;
class TReport;
class TTask;
}  // namespace qs::api

namespace qs::audit::balance {

// One variable-length table taking part in the running balancing.
struct TPlanarEntry {
    api::TReport* Report = nullptr;
    std::string NormalFile;  // the table the report had open before
    std::string CopyFile;
    // The copy while it is balanced, staged as a table rebuilt in place (xbase::Table::kRebuildStage); it
    // takes the copy's name once the balance is done.
    std::string WorkFile;
    std::string UnitKey;                 // MakeRecordKey of the current unit
    bool Way1Summary = false;            // a summary unit of a report summed by copying every row
    std::vector<api::TDataCell*> Cells;  // the template row's numeric cells
    std::vector<std::string> Columns;    // their columns ("B", "C")
    std::vector<std::string> Fields;     // their fields
    int Rows = 0;
    std::vector<int> RecNos;         // per row: its record in the copy
    std::vector<int> SourceRecNos;   // per row: the record it was copied from in the normal table
    std::vector<std::string> Texts;  // per row and column: the value before the balance
    std::vector<std::string> Codes;  // per row: the code cell's text ("" without a code cell)
    std::vector<bool> Subtotal;      // per row: OPTION begins with "1"
    std::vector<bool> Total;         // per row: ISHJ "1"
    std::vector<bool> LowerTotal;    // per row: a lower unit's total row copied by the summary (OPTION "A")
    // Per row: the unit whose rows it belongs to. A way-1 summary unit with a total row is balanced with
    // its lower units: group 0 is its total row, each lower unit's rows a group of their own (numbered from
    // 1, in tree order), and its own ordinary rows, copies of theirs, come last in group -1 (shown, only
    // rounded). Every row of any other unit is in group 0.
    std::vector<int> Group;
    std::vector<bool> DirectGroup;  // per group: its unit is a direct lower unit of the summary unit
    int FirstCell = -1;             // where the rows' cells begin among the balancing's cells
    // Per row and column: the number the copy holds and whether it is NULL, kept when the copy was
    // written with the balanced values and all its balanced fields are 8-byte numbers, so that a balance
    // writing back at once need not open the copy again.
    std::vector<double> CopyNumbers;
    std::vector<char> CopyNulls;
    bool WorkWritten = false;  // the work file holds the rows
    bool Committed = false;    // the work file took the copy's name
};

}  // namespace qs::audit::balance

namespace qs::api {

// The task's planar balance (TTask::PlanarBalance): the entries of the running or shown balancing.
class TPlanarSWPH {
public:
    std::vector<std::unique_ptr<audit::balance::TPlanarEntry>> Entries;
    // Per report: the files of its empty balance copy, made once and written out for each balancing in
    // place of creating the table anew, with the fields, tags and day it was made for.
    struct TEmptyCopy {
        std::string Structure;
        std::vector<std::pair<std::string, std::string>> Files;  // extension, bytes
    };
    std::map<const TReport*, TEmptyCopy> EmptyCopies;
    // Per report: the files of its work file and of its balance copy (per extension of a table: dbf, cdx,
    // fpt) as found on disk, resolved once for the copy they were found for. The work files are this
    // program's own and the copy's files are renamed from them, so the spelling holds from one balancing
    // to the next.
    struct TCopyPaths {
        std::string CopyFile;
        std::vector<std::string> Work, Copy;
    };
    std::map<const TReport*, TCopyPaths> CopyPaths;
};

}  // namespace qs::api

namespace qs::audit::balance {

// The file a variable-length table's rows live in, in the current dataset: a same-unit dataset takes its
// tables from the dataset it is linked to.
std::string GetNormalTableFileName(api::TTask& task, api::TReport& report);

// The task's planar balance, made on first use.
api::TPlanarSWPH& PlanarBalanceOf(api::TTask& task);

// "C5" gives "C"; a term of another report ("R->C5", any case of the name) is kept whole; a leading "+"
// goes, a leading "-" stays in front.
std::string ColumnTerm(const std::string& term, const std::string& reportName);
// The column letters of a cell name.
std::string ColumnOf(const std::string& cellName);

// Reads the current unit's rows of the report (in one walk of its main index) into a new entry, the
// report's table staying on its normal table; an entry for the report from before is restored first.
// FinishPlanarEntry writes the balance copy then, with the balanced values, in one run. Gives the entry
// (owned by the task's planar balance).
TPlanarEntry& ReadPlanarReport(api::TTask& task, api::TReport& report);
// ReadPlanarReport, then the balance copy made of the rows as they are and the report's table reopened
// on it (the work report the calculation sees while a balance is prepared).
TPlanarEntry& PreparePlanarReport(api::TTask& task, api::TReport& report);
// The entry of the report in the running balancing, nullptr when none.
TPlanarEntry* FindPlanarEntry(api::TTask& task, const api::TReport& report);

// The cells CollectPlanarCells appends for the entries: one per row and numeric column.
std::size_t PlanarCellCount(const std::vector<TPlanarEntry*>& entries);
// Appends one cell per row and numeric column of the entry (its values read from the copy) and records
// where they begin.
void CollectPlanarCells(TPlanarEntry& entry, std::vector<TBalanceCell>& cells);
// The entry's equations: the report's own per row, the code groups' and the total row's.
void BuildPlanarEquations(api::TTask& task, const TPlanarEntry& entry, const std::vector<TBalanceCell>& cells,
                          TBalanceSolver& solver);
// The same with the cells' index made already (IndexBalanceCells).
void BuildPlanarEquations(api::TTask& task, const TPlanarEntry& entry, const std::vector<TBalanceCell>& cells,
                          const TCellIndex& index, TBalanceSolver& solver);
// The pending texts of the entry's cells written into the copy's rows; an entry only read has its copy
// made with them.
void FinishPlanarEntry(TPlanarEntry& entry, const std::vector<TBalanceCell>& cells);

// The balanced copies take their names (the saved balance data); with open the reports are opened on
// them (a report that had its copy open always is), else they stay on their normal tables, for a
// restore that writes the balanced rows back at once. Until then a stopped or failed balance leaves the
// copies of an earlier one as they were.
void CommitPlanarCopies(api::TTask& task, bool open = true);

// Ends the shown or failed balancing: each entry's report reopened on its normal table, with writeBack
// the balanced rows first replacing the unit's rows there (a way-1 summary unit's total row only).
// Without entries (saved balance data were loaded), every variable-length table open on another file than
// its normal table is reopened on it. Gives the reports reopened; the entries are freed.
std::vector<api::TReport*> RestorePlanarBalance(api::TTask& task, bool writeBack);
// The saved balance copy of a variable-length table: none, one whose fields fit the report, or another.
enum class TSavedCopy { Missing, Fits, OtherStructure };
TSavedCopy CheckSavedPlanarCopy(api::TTask& task, api::TReport& report);
// Reopens the report's table on its saved balance copy (until the planar balance is restored); false when
// there is none or it does not open (the report then stays on its normal table).
bool OpenSavedPlanarCopy(api::TTask& task, api::TReport& report);

// Frees the entries; a report still open on its copy is reopened on its normal table (nothing written), and
// copies not yet committed are removed.
void ClearPlanarBalance(api::TTask& task);

}  // namespace qs::audit::balance
