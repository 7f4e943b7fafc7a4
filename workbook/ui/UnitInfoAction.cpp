/*
 * Hands the book's task, active report and selected units to ApplyUnitInfoToPeriods, then shows a
 * completion box.
 */
#include "workbook/ui/UnitInfoAction.h"

#include "winkit/Dialogs.h"
#include "workbook/rules/PropTexts.h"
#include "workbook/rules/UnitInfoPeriods.h"
#include "workbook/ui/TaskBook.h"

namespace qs::workbook {

bool RunApplyToOtherPeriods(TTaskBook& book)
{
    api::TTask* task = book.Task();
    if (!task) return false;
    // A false result from the copy returns before the info box, so the box appears only after a
    // completed run.
    if (!ApplyUnitInfoToPeriods(*task, book.GetActiveReport(), book.GetSelectedUnits(false))) return false;
    winkit::ShowInfoBox(kApplyDone);
    return true;
}

}  // namespace qs::workbook
