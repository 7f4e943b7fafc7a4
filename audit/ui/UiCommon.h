// What the audit windows share: saving result lines as the user asks, and running a button's work.
#pragma once

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace qs::api {
class TTask;
}

namespace qs::workbook {
class TTaskBook;
}

namespace qs::audit::ui {

// The file is chosen in the result folder (the window hidden while the file dialog is open) and, when it
// exists, the lines are appended or replace it as the user answers.
void AskAndSaveResultLines(QWidget& window, const api::TTask* task, const std::vector<std::string>& lines,
                           bool manyUnits);
// The open task book, nullptr when none is.
workbook::TTaskBook* OpenTaskBook();
// Runs a button's work; what it raises is shown as the program shows errors.
void Guarded(const std::function<void()>& work);

}  // namespace qs::audit::ui
