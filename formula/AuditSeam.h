// The audit seam while no audit subsystem is installed: the formula language builds the reports' working
// audit items, audits a report through its evaluation and shows the failures in a message, and reads the
// task's value-range option; audit notes, the audit-note report and the balance keep the absent behaviour.
#pragma once

#include <memory>

namespace qs::api {
class IAuditSeam;
}

namespace qs::formula {

std::unique_ptr<api::IAuditSeam> MakeAuditSeam();

}  // namespace qs::formula
