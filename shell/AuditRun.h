// The options of one audit run started from the main window: which reports, which formulas (within a
// report, between reports), which levels, one row only; the fixed record of each audit action, and what a
// run derives from it (the kind of a batch audit, the task's level-scope mode while it runs).
#pragma once

#include <bitset>
#include <cstdint>
#include <optional>
#include <string_view>

namespace qs::shell {

struct TAuditRunOption {
    bool OnlyCurrent = false;  // the active sheet (or its current row), else all reports of the units
    bool Inner = true;         // formulas within a report
    bool Inter = true;         // formulas between reports
    std::bitset<256> Levels;   // 0 the reasonableness audit, 1 to 5 the ordinary audit
    bool RowAudit = false;     // only the current row of a variable-length sheet
    bool Flag = true;
    bool AllUnits = false;  // the batch audit covers every unit with data in the period
    bool operator==(const TAuditRunOption&) const = default;
};

// The template: all reports, within and between, levels 1 to 5, selected units only.
TAuditRunOption DefaultAuditOption();

// The options of the last audit run (the template until one ran), which re-audit runs again; and the
// record the detailed audit's dialog edits, kept from one detailed audit to the next. Both live as long
// as the program's App.
TAuditRunOption& CurrentAuditOption();
TAuditRunOption& DetailedAuditOption();

// The record an audit action passes; none for a name that is no such action.
std::optional<TAuditRunOption> AuditOptionOfAction(std::string_view action);

// The kind of a batch audit: 0 within and between reports, 1 within only, 2 between only.
int BatchAuditKind(const TAuditRunOption& option);

// The task's level-scope mode for a level set: exactly {0} -> 1, 0 with more levels -> 2, no 0 -> 0.
std::uint8_t AuditScopeModeOf(const std::bitset<256>& levels);

}  // namespace qs::shell
