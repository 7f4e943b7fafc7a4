/*
 * Collects record numbers into a TIntList from one of three sources, copies them into a vector
 * and, when asked and the information table exists, sorts them by the table's key. Without
 * allOfPeriod it asks the main window through the messenger, falling back to the current unit's
 * records when nothing is selected.
 */
#include "workbook/engine/SelectedUnits.h"

#include <cstdint>

#include "lib/IntList.h"
#include "lib/RtlText.h"
#include "share/api/task/Task.h"
#include "share/api/task/UnitRecords.h"
#include "workbook/engine/Messenger.h"

namespace qs::workbook {

std::vector<int> SelectedUnitRecNos(api::TTask& task, bool allOfPeriod, bool sorted)
{
    lib::TIntList list;
    if (allOfPeriod) {
        // Every record of the current period.
        task.FindXxbRecNos(list, task.CurrentBbq);
    } else {
        Messenger().GetSelectedUnits(list);
        // An empty selection combined with a blank current user id leaves the result empty.
        if (list.Count() == 0 && !lib::Trim(task.CurrentUserid).empty())
            task.FindXxbRecNos(
                list, api::TTask::MakeRecordKey(task.CurrentBbq, task.CurrentUserid, task.CurrentBtype));
    }
    std::vector<int> units;
    for (int i = 0; i < list.Count(); ++i) units.push_back(list.Get(i));
    xbase::Table* table = task.XxbTable();
    // Without a table, the numbers stay in the order the list gave them, even when sorted is set.
    if (sorted && table) {
        // Copied into std::int32_t because that is the element type SortRecNosByKey takes.
        std::vector<std::int32_t> recNos(units.begin(), units.end());
        api::SortRecNosByKey(*table, recNos);  // puts the table back on its record
        units.assign(recNos.begin(), recNos.end());
    }
    return units;
}

}  // namespace qs::workbook
