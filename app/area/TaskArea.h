// The task's area of the main window: the workbook's task book over the open task, through which the
// main window's actions save, calculate, delete, audit, copy and print.
#pragma once

#include "shell/ui/MainWindow.h"

namespace qs::app {

// Makes the main window show the task book in its task area.
void UseTaskBook();

}  // namespace qs::app
