// The selective summary: the sum of a chosen set of units shown in the open report set without being
// stored. Fixed reports receive the sums in their cells (in memory, as if typed); variable-length tables
// receive rows in their summary view tables ("Hz_" + report + ".Dbf" in the dataset folder), summed in
// the way their D2GatherType names; the reports not chosen are emptied. Only StoreSelectiveSumResult
// writes the shown result into a dataset.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qs::api {
class TTask;
}

namespace qs::audit {

struct TSelectiveSumOption {
    bool OnlySelected = false;        // only the units selected in the unit list
    std::vector<std::int64_t> Units;  // their records in the information table
    std::string Condition;            // on the information report; empty: every unit
    int FirstPeriod = 0;              // indexes into the task's period list
    int LastPeriod = 0;
    std::string Reports;   // the chosen reports' names joined by ";"
    std::string UnitId;    // the unit the result belongs to
    std::string UnitName;  // shown as the summed unit's name when not empty
};

// Sums and shows. A condition that does not compile raises before anything changes; an abort in the
// progress window ends the run at its next step with the cells as far as they were given and the reports
// not chosen left as they were. SheetMode is restored in every case.
void RunSelectiveSum(api::TTask& task, const TSelectiveSumOption& option);

// Stores the report set now shown (fixed reports' cells, the variable-length tables' summary view rows)
// under the key (period, unit code, BTYPE) in the dataset, its folder and tables made when missing; the
// information record takes the name and upper code. The key's earlier records in that dataset go first.
void StoreSelectiveSumResult(api::TTask& task, const std::string& dataset, const std::string& bbq,
                             const std::string& userName, const std::string& btype, const std::string& userid,
                             const std::string& upid);

}  // namespace qs::audit
