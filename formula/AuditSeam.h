// The audit seam while no audit subsystem is installed: the formula language builds the reports' working
// audit items, audits a report (or a list report's rows) through its evaluation and gives the failures
// to the task book, shows them in a message (no audit window stays open), shows a batch audit's message
// lines, and reads the task's value-range option. Audit notes, the audit-note report and the balance keep
// the absent behaviour; the summary and the rounding balance tell the user that they are not available.
#pragma once

#include <memory>

namespace qs::api {
class IAuditSeam;
}

namespace qs::formula {

std::unique_ptr<api::IAuditSeam> MakeAuditSeam();

}  // namespace qs::formula
