/*
 * Keeps the program-wide analysis switches in the App and turns each check failure into an
 * exception or an error box.
 */
#include "analysis/Errors.h"

#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/ui/UserInteraction.h"

namespace qs::analysis {

TAnalysisSwitches& AnalysisSwitches() { return App::Instance().GetOrCreate<TAnalysisSwitches>(); }

void ReportAnalysisError(const std::string& text)
{
    if (AnalysisSwitches().RaiseErrors) throw Exception(text);
    ui::ShowError(text);
}

}  // namespace qs::analysis
