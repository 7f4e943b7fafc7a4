// The workbook's entry point: installs the model's workbook seam, through which the report model reaches
// the task book and its sheets.
#pragma once

namespace qs {
class App;
}

namespace qs::workbook::ui {

void Install(App& app);

}  // namespace qs::workbook::ui
