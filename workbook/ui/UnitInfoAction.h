// The main window's "应用到其他报表期": the attributes of the units selected in the task book's unit list
// (the current unit when none is selected) copied into their records of every other report period.
#pragma once

namespace qs::workbook {

class TTaskBook;

// Runs the operation over the book's task and its shown sheet; on completion says "完成" and returns true
// (the caller then refreshes the main window); false when the user stopped it or the book has no task.
bool RunApplyToOtherPeriods(TTaskBook& book);

}  // namespace qs::workbook
