// The main window's actions of the filter and analysis-range tools: the filter manager ("afiltermanage"),
// the analysis range of the shown analysis sheet ("aeditanysysrange") and the analysis plans
// ("aeditanalysisPlan").
#pragma once

#include <functional>
#include <map>
#include <string>

namespace qs::shell::ui {

class TMainForm;

void InstallAnalysisToolActions(TMainForm& form, std::map<std::string, std::function<void()>>& handlers);

}  // namespace qs::shell::ui
