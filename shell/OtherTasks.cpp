/*
 * Support for showing another task's data in a running copy of the program. OtherTaskRequest
 * builds the request text and ChooseTaskCopy picks which running copy gets it. When none can take
 * it, NewCopyArguments gives the command line for a new copy. The subordinate-unit menu is built
 * from the upper unit found by SubordinateUpperUnit, through SubordinateItems, and
 * SubordinateMenuEnabled decides whether it is offered.
 */
#include "shell/OtherTasks.h"

#include "lib/OptionText.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "platform/xbase/Table.h"
#include "share/api/storage/TablePosition.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "share/api/task/UnitRecords.h"
#include "shell/UnitList.h"

namespace qs::shell {

std::string OtherTaskRequest(const std::string& bbq, const std::string& bbh, const std::string& btype)
{
    std::string request;
    lib::WriteOption(request, "bbq", bbq);
    lib::WriteOption(request, "bbh", bbh);
    lib::WriteOption(request, "btype", btype);
    return request;
}

std::int32_t ChooseTaskCopy(const std::vector<std::int32_t>& copies,
                            const std::function<std::string(std::int32_t)>& activeTask, const std::string& file)
{
    std::int32_t free = 0;
    // Example: copies {3, 5, 7}, where 3 has another task and 5 and 7 none, gives 7; if 5 had the
    // file open, 5 would be returned at once.
    for (const std::int32_t copy : copies) {
        const std::string open = activeTask(copy);
        if (enc::SameText(open, file)) return copy;
        if (open.empty()) free = copy;
    }
    return free;
}

std::vector<std::string> NewCopyArguments(const std::string& program, const std::string& taskFile,
                                          const std::string& request)
{
    const std::string file = fs::ToSlashes(taskFile);
    // The folder keeps its trailing "/": "/data/t/task.tsk" gives "/data/t/". A name without any
    // "/" gives an empty folder, since npos + 1 is 0.
    return {program, file.substr(0, file.find_last_of('/') + 1), request};
}

namespace {

// The unit of that key in the current period, when the information table has it (its position kept).
bool ReadCurrentPeriodUnit(api::TTask& task, const std::string& userid, const std::string& btype, TUnitRow& unit)
{
    xbase::Table* table = task.XxbTable();
    if (!table || userid.empty()) return false;
    std::int64_t recNo = 0;
    {
        api::TTablePosition keep(*table);
        if (!api::XxbHasRecord(task, task.CurrentBbq, userid, btype)) return false;
        // The record number is taken inside the block, while the table stands on the found record;
        // keep's scope ends before ReadUnitRecord reads that record by number.
        recNo = table->RecNo();
    }
    unit = ReadUnitRecord(task, static_cast<int>(recNo));
    return true;
}

}  // namespace

TUpperUnitOffer SubordinateUpperUnit(api::TTask& task)
{
    TUnitRow unit;
    // A summary unit offers itself; any other unit is looked up by its Upid as a summary record
    // ("9") of the current period.
    if (task.CurrentBtype == "9" && ReadCurrentPeriodUnit(task, task.CurrentUserid, "9", unit))
        return {unit.Userid, unit.Username};
    if (task.CurrentBtype != "9" && ReadCurrentPeriodUnit(task, task.CurrentUpid, "9", unit))
        return {unit.Userid, unit.Username};
    // Without registration information the offer is empty: no userid and no name.
    if (!task.RegInfo) return {};
    return {task.RegInfo->UserId, task.RegInfo->UserName};
}

std::vector<TSubordinateItem> SubordinateItems(const TUpperUnitOffer& upper)
{
    const std::string caption = upper.Name + "（" + upper.Userid + "）";
    // The quotes as the menus always had them: the summary item closes with an opening quote.
    return {{"增加“" + caption + "“的下级汇总报表", upper.Userid, "9"},
            {"增加“" + caption + "”的下级报表", upper.Userid, "0"}};
}

bool SubordinateMenuEnabled(const api::TTask& task)
{
    return task.AllowInputSubNodeData && task.CurrentBtype == "9";
}

}  // namespace qs::shell
