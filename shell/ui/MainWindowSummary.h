// The main window's summary action: the summary of the current unit, or of its upper unit, along the unit
// tree, after the summary confirmation.
#pragma once

#include <functional>
#include <map>
#include <string>

namespace qs::shell::ui {

class TMainForm;

// Adds the handlers of the summary actions to the window's handler table.
void InstallSummaryActions(TMainForm& form, std::map<std::string, std::function<void()>>& handlers);

// The question of the summary confirmation for the current unit: a repeated summary names the unit
// ("重新"), a new one the upper unit that the summary will produce.
std::string SummaryQuestion(bool summaryRecordExists, const std::string& unitName,
                            const std::string& upperName);

}  // namespace qs::shell::ui
