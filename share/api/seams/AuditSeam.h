// What the report model uses of the audit subsystem: compiling a report's audit items into the list the
// audit runs over, the shared audit-note report and the planar rounding balance (its object lives in
// TTask::PlanarBalance). That subsystem installs these into the App at start. Without them no audit item
// is compiled (a report's CompiledAudits stays empty), no audit-note report is made and no balance has
// run (nothing to restore, no working reports).
#pragma once

#include <functional>

#include "share/api/task/TaskParts.h"

namespace qs::lib {
class TAuditItemList;
}

namespace qs::api {

class TTask;

struct TAuditServices {
    // Adds to compiled the compiled items of every audit item of the report, the per-cell not-null checks
    // included.
    std::function<void(TReport& report, lib::TAuditItemList& compiled)> InitAudits;
    // The audit-note report over the program folder's "Auditnote\AUDITNOTE_SYS.RPF", made for the task.
    std::function<TOwned<TReport>(TTask& task)> MakeAuditNote;
    // The planar rounding balance: frees its working reports; restores the data of before the balance
    // when it holds working reports; the working report for a variable-length report.
    std::function<void(TTask& task)> ClearPlanarBalance;
    std::function<void(TTask& task, bool flag)> RestorePlanarBalance;
    std::function<TReport*(TTask& task, TReport& report)> GetBalanceWorkReport;
    // The audit-detail table object over the task's audit-detail report.
    std::function<TOwned<TAuditDetail>(TTask& task, TReport& report)> MakeAuditDetail;
};

void InstallAuditServices(TAuditServices services);
// The installed services, or nullptr.
const TAuditServices* AuditServices();

}  // namespace qs::api
