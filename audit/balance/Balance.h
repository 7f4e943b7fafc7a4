// The rounding balance of a task: the equations its reports state (plain-sum formulas and logic audit
// lines), the balance of the current unit with the results kept in the data cells' balance state or
// written into the report tables, the balance roots and the magnitude change.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "audit/balance/Solver.h"

namespace qs::api {
class TDataCell;
class TReport;
class TTask;
}  // namespace qs::api

namespace qs::audit::balance {

// The task's coefficient, decimals and spreading method.
TBalanceSettings SettingsOf(const api::TTask& task);
// The task's reports that take part, in task order: NeedAdjust on, not the information report, not an
// analysis report.
std::vector<api::TReport*> BalanceReportList(api::TTask& task);
// A variable-length table of the task's data (not an analysis kind): balanced row by row.
bool IsBalancedList(const api::TReport& report);

// The cells of the fixed reports in data-cell order (variable-length tables give theirs row by row), their
// unbalanced values read by value.
// room: the cells that will be appended after them (variable-length tables'), room made for them at once.
using TValueReader = std::function<std::string(api::TDataCell&)>;
std::vector<TBalanceCell> CollectBalanceCells(const std::vector<api::TReport*>& reports,
                                              std::vector<api::TDataCell*>& dataCells,
                                              const TValueReader& value, std::size_t room = 0);
// What a report states between its cells: the target, "=" for a sum formula or the operator of an audit
// line, the description and the signed terms ("-" before subtracted cells), cells named as written.
struct TReportRelation {
    std::string Target;
    std::string Operator;
    std::string Description;
    std::vector<std::string> Terms;
};
std::vector<TReportRelation> ReportRelations(api::TReport& report);
// The numeric cells by their keys (report->cell, any case); the first of cells with the same key.
class TCellIndex {
public:
    // base: an index of the cells before this one's, looked in first (it stays as it is while this is used).
    explicit TCellIndex(const TCellIndex* base = nullptr) : m_base(base) {}
    void Add(const std::string& key, int cell) { AddKey(TextKey(key), cell); }
    void AddKey(std::string textKey, int cell)
    {
        if (!m_cells.contains(textKey)) m_cells.emplace(m_owned.emplace_back(std::move(textKey)), cell);
    }
    // A key made by TextKey and kept elsewhere, unchanged for as long as the index is used.
    void AddView(std::string_view textKey, int cell) { m_cells.emplace(textKey, cell); }
    void Reserve(std::size_t cells) { m_cells.reserve(cells); }
    // The cell of the key, -1 when none.
    int Find(std::string_view key) const { return FindKey(TextKey(key)); }
    // The same for a key made by TextKey already.
    int FindKey(std::string_view textKey) const
    {
        if (m_base)
            if (const int cell = m_base->FindKey(textKey); cell >= 0) return cell;
        const auto at = m_cells.find(textKey);
        return at == m_cells.end() ? -1 : at->second;
    }

private:
    const TCellIndex* m_base;
    std::unordered_map<std::string_view, int> m_cells;  // by TextKey
    std::deque<std::string> m_owned;                    // the keys added as texts
};
// The index views the cells' key texts: the cells stay as they are while it is used.
TCellIndex IndexBalanceCells(const std::vector<TBalanceCell>& cells);
// Adds the relation (target and terms as full keys) unless a cell it names is not among the cells.
void AddBalanceEquation(const TCellIndex& index, const std::vector<TBalanceCell>& cells,
                        const std::string& report, const TReportRelation& relation, TBalanceSolver& solver);
// The equations of the fixed reports: each data cell whose formula is a plain sum of cells, each line of a
// logic audit item that relates a cell to a sum of cells. An equation naming a cell outside the
// reports is left out: nothing can balance against a value that is not converted.
void BuildBalanceEquations(const std::vector<api::TReport*>& reports, const std::vector<TBalanceCell>& cells,
                           TBalanceSolver& solver);
// The same with the cells' index made already.
void BuildBalanceEquations(const std::vector<api::TReport*>& reports, const std::vector<TBalanceCell>& cells,
                           const TCellIndex& index, TBalanceSolver& solver);

// Balances the reports: afterwards each data cell holds PendingValue, AdjustedText (its pending text),
// Settled, BoundKind, BoundValue and BalanceOrder. Values are those the sheets show in sheet mode, else
// the report tables' record of the information table's current unit. A variable-length table is read
// from the unit's rows, and its tables stay open on its balance copy, which holds the balanced rows,
// until the planar balance is restored (PlanarBalance.h); a failure restores it at once.
void BalanceReports(api::TTask& task, const std::vector<api::TReport*>& reports, bool withFormulas);
// Balances the current unit; outside sheet mode the pending texts are written into the unit's records
// and cleared, and variable-length tables get the balanced rows written back.
void BalanceTask(api::TTask& task, bool withFormulas);

// Balances each unit of the information table's records (their numbers given) with sheet mode off, the
// results written into the current dataset's tables; the wait window "正在对所有报表户进行舍位平衡..."
// counts the units and its abort ends the run. Sheet mode, the running mark and the task's current unit
// are restored also on failure.
void BatchBalance(api::TTask& task, const std::vector<int>& unitRecords);

// The value of a data cell as the balance reads it.
std::string UnbalancedValue(api::TDataCell& cell);

// The adjustable sum cells of the report that are no term, directly or through other sum cells, of
// another adjustable sum cell of the report; sum formulas that refer to each other in a cycle end the walk.
std::vector<std::string> FindBalanceRoots(api::TReport& report);
// Stores FindBalanceRoots in each report's BalanceRoots.
void SetBalanceRoots(const std::vector<api::TReport*>& reports);
// A data cell whose calculation formula is a plain sum; its signed terms in terms.
bool IsSumFormulaCell(api::TReport& report, api::TDataCell& cell, std::vector<std::string>* terms = nullptr);

// Divides the adjustable I and N values of the information table's current unit (in every report but
// the information report, every record of a list report) by the coefficient, rounded to the cell's own
// decimals; an empty value counts as 0.
void MagnitudeChangeUnit(api::TTask& task, double coefficient);

}  // namespace qs::audit::balance
