// The choice of audit items for the next audit: the reports and their stored items that match a level set
// and the kinds of formulas (within a report, between reports), and the items a user ticked, which alone
// take part until every item is selected again.
#pragma once

#include <bitset>
#include <vector>

namespace qs::api {
class TReport;
class TTask;
}  // namespace qs::api

namespace qs::audit {

// A report that offers formulas, with the rows of its stored items (the built-in not-null check is 0).
struct TrpfAudit {
    api::TReport* Report = nullptr;
    std::vector<int> Rows;
};
using TAudits = std::vector<TrpfAudit>;

// Marks every stored item of every report of the task as taking part (or not) in the next audit.
void SetAllAuditItemsSelected(api::TTask& task, bool selected);

// The stored item takes part in an audit of those formulas: the built-in check counts as within a report.
bool ItemMatches(const api::TReport& report, int row, const std::bitset<256>& levels, bool inner, bool inter);

// The reports of the choice: the active one only (onlyCurrent), else every report of the task in order;
// each with its stored items of the levels and kinds. Reports without such an item are left out.
TAudits CollectAuditChoices(api::TTask& task, api::TReport* active, bool onlyCurrent,
                            const std::bitset<256>& levels, bool inner, bool inter);

// Deselects every stored item of the task, then selects the rows listed for each report.
void SelectAuditChoices(api::TTask& task, const TAudits& chosen);

}  // namespace qs::audit
