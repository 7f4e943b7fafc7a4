/*
 * Chooses which stored audit items of a task take part in the next audit. CollectAuditChoices
 * filters each report's items by level and formula kind through ItemMatches, and returns
 * per-report row lists. SelectAuditChoices first clears every item's Selected flag, then sets it
 * only for the listed rows, so items of reports left out of the list stay deselected.
 */
#include "audit/DetailedAudit.h"

#include "formula/Audit.h"
#include "lib/AuditItem.h"
#include "share/api/report/Report.h"
#include "share/api/task/Task.h"

#include <algorithm>

namespace qs::audit {

namespace {

// Visits reports in task order, skipping empty report entries, and hands work the report, the row
// index and the item.
template <class Work>
void ForEachStoredItem(api::TTask& task, Work work)
{
    for (api::TReportItem& entry : task.Reports)
        if (api::TReport* report = entry.Object.get())
            for (int i = 0; i < report->AuditItems.Count(); ++i)
                work(*report, i, report->AuditItems.GetItem(i));
}

}  // namespace

void SetAllAuditItemsSelected(api::TTask& task, bool selected)
{
    ForEachStoredItem(task,
                      [selected](api::TReport&, int, lib::TAuditItem& item) { item.Selected = selected; });
}

bool ItemMatches(const api::TReport& report, int row, const std::bitset<256>& levels, bool inner, bool inter)
{
    // A row outside the stored items never matches.
    if (row < 0 || row >= report.AuditItems.Count()) return false;
    const lib::TAuditItem& item = report.AuditItems.GetItem(row);
    // A level outside 0..255 is rejected here, because std::bitset::test would throw for it.
    if (item.Level < 0 || item.Level > 255 || !levels.test(static_cast<std::size_t>(item.Level)))
        return false;
    // Row 0 is never taken as between reports, so it always follows the inner flag.
    const bool between = row != 0 && formula::IsInterReportFormula(item.Zz);
    return between ? inter : inner;
}

TAudits CollectAuditChoices(api::TTask& task, api::TReport* active, bool onlyCurrent,
                            const std::bitset<256>& levels, bool inner, bool inter)
{
    std::vector<api::TReport*> reports;
    if (onlyCurrent) {
        // With onlyCurrent and no active report the result is empty.
        if (active) reports.push_back(active);
    } else {
        for (api::TReportItem& entry : task.Reports)
            if (api::TReport* report = entry.Object.get()) reports.push_back(report);
    }
    TAudits chosen;
    for (api::TReport* report : reports) {
        TrpfAudit offer{report, {}};
        for (int row = 0; row < report->AuditItems.Count(); ++row)
            if (ItemMatches(*report, row, levels, inner, inter)) offer.Rows.push_back(row);
        if (!offer.Rows.empty()) chosen.push_back(std::move(offer));
    }
    return chosen;
}

void SelectAuditChoices(api::TTask& task, const TAudits& chosen)
{
    // Clearing first is what makes the listed rows the only selected ones.
    SetAllAuditItemsSelected(task, false);
    for (const TrpfAudit& offer : chosen)
        for (int row : offer.Rows)
            if (offer.Report && row >= 0 && row < offer.Report->AuditItems.Count())
                offer.Report->AuditItems.GetItem(row).Selected = true;
}

}  // namespace qs::audit
