// The rounding balance of variable-length tables. For one balancing a table's rows of the current unit
// are copied, in main-index order, into its balance copy (the saved balance data's ".dbf", numbers as
// 8-byte floating-point fields) and the report's table is reopened on it; each row's numeric cells
// become balance cells named by column and row (PX->C7 for column C of row 7), tied by the report's own
// equations repeated on every row, by one equation per code group (a parent code's row is the sum of the
// rows under it) and by the total row. The balanced values go into the copy, which the sheet shows while
// balance mode lasts; restoring reopens the normal table, with the balanced rows written into it first
// when asked (the whole-task balance).
#pragma once

#include <memory>
#include <string>
#include <vector>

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
    std::string UnitKey;                 // MakeRecordKey of the current unit
    bool Way1Summary = false;            // a summary unit of a report summed by copying every row
    std::vector<api::TDataCell*> Cells;  // the template row's numeric cells
    std::vector<std::string> Columns;    // their columns ("B", "C")
    std::vector<std::string> Fields;     // their fields
    int Rows = 0;
    std::vector<int> RecNos;         // per row: its record in the copy
    std::vector<std::string> Texts;  // per row and column: the value before the balance
    std::vector<std::string> Codes;  // per row: the code cell's text ("" without a code cell)
    std::vector<bool> Subtotal;      // per row: OPTION begins with "1"
    std::vector<bool> Total;         // per row: ISHJ "1"
    int FirstCell = -1;              // where the rows' cells begin among the balancing's cells
};

}  // namespace qs::audit::balance

namespace qs::api {

// The task's planar balance (TTask::PlanarBalance): the entries of the running or shown balancing.
class TPlanarSWPH {
public:
    std::vector<std::unique_ptr<audit::balance::TPlanarEntry>> Entries;
};

}  // namespace qs::api

namespace qs::audit::balance {

// The task's planar balance, made on first use.
api::TPlanarSWPH& PlanarBalanceOf(api::TTask& task);

// "C5" gives "C"; a term of another report ("R->C5", any case of the name) is kept whole; a leading "+"
// goes, a leading "-" stays in front.
std::string ColumnTerm(const std::string& term, const std::string& reportName);
// The column letters of a cell name.
std::string ColumnOf(const std::string& cellName);

// Makes the report's balance copy of the current unit's rows and reopens the report's table on it; an
// entry for the report from before is restored first. Gives the entry (owned by the task's planar
// balance).
TPlanarEntry& PreparePlanarReport(api::TTask& task, api::TReport& report);
// The entry of the report in the running balancing, nullptr when none.
TPlanarEntry* FindPlanarEntry(api::TTask& task, const api::TReport& report);

// Appends one cell per row and numeric column of the entry (its values read from the copy) and records
// where they begin.
void CollectPlanarCells(TPlanarEntry& entry, std::vector<TBalanceCell>& cells);
// The entry's equations: the report's own per row, the code groups' and the total row's.
void BuildPlanarEquations(api::TTask& task, const TPlanarEntry& entry, const std::vector<TBalanceCell>& cells,
                          TBalanceSolver& solver);
// The pending texts of the entry's cells written into the copy's rows.
void FinishPlanarEntry(const TPlanarEntry& entry, const std::vector<TBalanceCell>& cells);

// Ends the shown or failed balancing: each entry's report reopened on its normal table, with writeBack
// the balanced rows first replacing the unit's rows there (a way-1 summary unit's total row only).
// Without entries (saved balance data were loaded), every variable-length table open on another file than
// its normal table is reopened on it. Gives the reports reopened; the entries are freed.
std::vector<api::TReport*> RestorePlanarBalance(api::TTask& task, bool writeBack);
// Frees the entries; a report still open on its copy is reopened on its normal table (nothing written).
void ClearPlanarBalance(api::TTask& task);

}  // namespace qs::audit::balance
