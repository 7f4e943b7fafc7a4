// The search for units whose audit failures are mostly unexplained: every unit of the current period is
// audited over all its reports, its failures counted against its notes in the audit-detail report.
#pragma once

#include <vector>

namespace qs::api {
class TTask;
}

namespace qs::audit {

// A unit with failures failures and notes notes is listed when fewer notes than failures stand and either
// none or fewer than half; with ignoreExplained (explained failures are not reported) whenever fewer.
bool LacksNotes(int failures, int notes, bool ignoreExplained);

struct TUnitFailures {
    int Logic = 0;  // failed items of a level above 0
    int Other = 0;  // plausibility items and value ranges
    int Total() const { return Logic + Other; }
};

// Audits every report of the unit the information table stands on (a list report's every row), except
// the audit-detail report and the note sheet, collecting every failure.
TUnitFailures AuditUnitFailures(api::TTask& task);

// Adds to found the information table's record numbers of the current period's units (in index order) that
// failed and lack notes. Every audit level takes part for the search; a progress "查询中" counts the units
// and an abort ends the search at its next unit (what was found so far stays in found).
void SearchUnitsWithoutAuditNote(api::TTask& task, std::vector<int>& found);

}  // namespace qs::audit
