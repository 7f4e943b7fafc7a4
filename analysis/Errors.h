// How the checks of analysis objects report what they find.
#pragma once

#include <string>

namespace qs::analysis {

// The program-wide switches of the analysis objects (owned by the App, made on first use).
struct TAnalysisSwitches {
    // Errors found by the checks are raised as exceptions instead of being shown in a box (off at start).
    bool RaiseErrors = false;
    // Indicator candidates come from every sheet of the task, not only the active analysis sheet.
    bool ZbsFromWholeTask = true;
};
TAnalysisSwitches& AnalysisSwitches();

// Raises the text as an exception while RaiseErrors is on; otherwise shows it in an error box ("错误",
// topmost, error icon) and returns.
void ReportAnalysisError(const std::string& text);

}  // namespace qs::analysis
