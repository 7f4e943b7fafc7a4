// The task's area of the main window: the workbook's task book over the open task, through which the
// main window's actions save, calculate, delete, audit, copy and print.
#pragma once

#include "shell/ui/MainWindow.h"

#include <functional>

namespace qs::workbook {
class TTaskBook;
}

namespace qs::app {

// The workbook's dialogs that the task area runs in a modal loop of their own. They start as the
// workbook's; a test puts in its own to see them called without a box to close.
struct TAreaDialogs {
    std::function<void(api::TReport*)> FormulaTree;
    std::function<void(api::TReport&)> Evaluate;
    std::function<void(workbook::TTaskBook&)> ScaleCells;
    std::function<void(api::TTask&, QWidget*)> CodeGroupEditor;
};
TAreaDialogs& AreaDialogs();

// Makes the main window show the task book in its task area.
void UseTaskBook();

}  // namespace qs::app
