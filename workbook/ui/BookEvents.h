// Program-wide state of the workbook that the main window and the picking forms share with the sheets
// and the task book. Their events go through the event hub (workbook/engine/Messenger.h); what stays
// here is state that is no event.
#pragma once

#include <string>

namespace qs::workbook {

struct TBookEvents {
    // The caption of the unit list's filter, set with the filter (for the units that failed an audit).
    std::string UnitFilterCaption;
    // Set while the formula wizard is open: in a query mode clicks then pick cells instead of editing.
    bool FormulaWizardOpen = false;
};

// The program's state (owned by the App, made on first use).
TBookEvents& BookEvents();

}  // namespace qs::workbook
