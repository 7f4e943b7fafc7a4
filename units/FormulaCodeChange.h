// The batch change of unit codes by formula: a logical formula picks records of the information report
// in the chosen periods, a text formula gives each its new code, the user confirms the proposals, and the
// run changes each confirmed unit in every report of the current dataset, period by period.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qs::api {
class TTask;
}
namespace qs::lib {
class IProgress;
}

namespace qs::units {

struct TCodeChangeProposal {
    std::string Bbq, SrcId, DestId, UserName, Btype;
    std::int64_t Bookmark = 0;  // the record in the information report's table
    bool Checked = true;
    bool operator==(const TCodeChangeProposal&) const = default;
};

// The task's periods as the wizard lists them: newest first.
std::vector<std::string> PeriodsNewestFirst(const api::TTask& task);

// Compiles both formulas against the information report. False when one does not compile (the compiler
// has shown why); raises with the wizard's texts when the condition is not logical or the code formula is
// empty or not a text. An empty condition takes every record.
bool CheckCodeFormulas(api::TTask& task, const std::string& condition, const std::string& codeFormula);

// The proposals over the information report's records of the periods, in the periods' order and each
// period in key order; every proposal ticked.
std::vector<TCodeChangeProposal> ProposeCodeChanges(api::TTask& task, const std::vector<std::string>& periods,
                                                    const std::string& condition,
                                                    const std::string& codeFormula);

// Changes every ticked proposal whose new code is free in its period (the information report of the
// current dataset has no record of it); a taken one is logged with "ERR:". Returns the number changed.
// The progress's cancel check ends the run between rows; rows changed before stay changed.
int RunCodeChangeProposals(api::TTask& task, const std::vector<TCodeChangeProposal>& proposals,
                           lib::IProgress& progress);

}  // namespace qs::units
