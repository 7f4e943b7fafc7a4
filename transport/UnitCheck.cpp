#include "transport/UnitCheck.h"

#include "lib/RtlText.h"
#include "platform/base/Error.h"
#include "platform/xbase/Table.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/TablePosition.h"
#include "share/api/storage/UserList.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "share/api/task/TaskOption.h"
#include "transport/Texts.h"

#include <set>
#include <string>
#include <utility>

namespace qs::transport {

void CheckUnitsBeforeUpload(api::TTask& task)
{
    if (!task.RegInfo || task.RegInfo->RegisterType != 0 || !task.Option || !task.Option->IsSubmitAllInBbhList)
        return;
    // The units of the current period, by code and kind (kept apart, so that no two units read alike).
    std::set<std::pair<std::string, std::string>> period;
    std::size_t periodCount = 0;
    if (xbase::Table* xxb = task.XxbTable()) {
        api::TTablePosition keep(*xxb, "MainIndex");
        const std::string key = api::PadBbq(task.CurrentBbq);
        for (bool found = api::SeekKey(*xxb, key); found; found = api::SeekNextKey(*xxb, key)) {
            // A deleted record is no unit of the period, as the unit list leaves its deleted ones out.
            if (xxb->Deleted()) continue;
            period.emplace(api::RecGetUserid(*xxb), lib::Trim(api::RecGetBtype(*xxb)));
            ++periodCount;
        }
    }
    api::TUserList& units = task.GetUserList();
    units.ReloadUsers("");
    if (static_cast<std::size_t>(units.UserCount()) != periodCount) throw Exception(texts::kUnitsDisagree);
    for (int i = 0; i < units.UserCount(); ++i) {
        const api::TUser& unit = *units.GetUser(i);
        if (!period.count({unit.UserId, unit.Btype}))
            throw Exception(std::string(texts::kUnitsDisagree) + "\r\n" + texts::kUnitMissingHead +
                            unit.UserId + "(" + unit.UserName + ")" + texts::kUnitMissingTail);
    }
}

}  // namespace qs::transport
