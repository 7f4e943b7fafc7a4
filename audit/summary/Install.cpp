/*
 * Installs into the App a summary seam that forwards each SumUnit call to the audit summary,
 * passing the task's data reports.
 */
#include "audit/summary/Install.h"

#include "audit/summary/Summary.h"
#include "platform/base/Seam.h"
#include "share/api/seams/SummarySeam.h"

#include <memory>

namespace qs::audit {

namespace {

class TSummarySeam : public api::ISummarySeam {
public:
    bool SumUnit(api::TTask& task, const std::string& userid, bool recursive, bool upward) override
    {
        return audit::SumUnit(task, DataReports(task), userid, recursive, upward);
    }
};

}  // namespace

void InstallSummary(App& app) { InstallSeam<api::ISummarySeam>(app, std::make_unique<TSummarySeam>()); }

}  // namespace qs::audit
