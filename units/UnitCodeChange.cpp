/*
 * Checks and applies a new code and upper code for the task's current unit. CheckCurrentUnitCodes
 * only reads and returns the refusal text. ChangeCurrentUnitCode rewrites the unit first in the
 * main tables (empty dataset name), then once per tax-authority dataset flagged in the unit's
 * attribute, and only then moves the task's current unit to the new codes.
 */
#include "units/UnitCodeChange.h"

#include "lib/RtlText.h"
#include "share/api/folder/TaskFolder.h"
#include "share/api/storage/UserList.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "share/api/task/UnitRecords.h"
#include "units/Texts.h"

namespace qs::units {

std::string CheckCurrentUnitCodes(api::TTask& task, const std::string& newCode, const std::string& newUpid)
{
    const std::string code = lib::Trim(newCode);
    const std::string upid = lib::Trim(newUpid);
    const std::string regCode = task.RegInfo ? lib::Trim(task.RegInfo->UserId) : std::string();
    const std::string regUpid = task.RegInfo ? lib::Trim(task.RegInfo->UpId) : std::string();
    // The upper code passes when it is unchanged, is the registered code, is a kind "9" unit of
    // the unit list file, or when code and upper code together are the registered pair.
    if (upid != lib::Trim(task.CurrentUpid) && upid != regCode &&
        !api::UnitExistsInFile(upid, "9", task.GetUserListFileName()) && !(code == regCode && upid == regUpid))
        return texts::kUpperNotSummary;
    // The kind stays the same, so a changed code is refused when the current period already holds
    // that code with this kind.
    if (code != lib::Trim(task.CurrentUserid) &&
        api::XxbContainsRecord(task, task.CurrentBbq, code, task.CurrentBtype))
        return texts::kUnitExists;
    return {};
}

void ChangeCurrentUnitCode(api::TTask& task, bool allPeriods, const std::string& newUpid,
                           const std::string& newCode)
{
    // The old codes are held as values because the task's current fields are reassigned only after
    // every table has been changed.
    const std::string oldUpid = task.CurrentUpid;
    const std::string oldCode = task.CurrentUserid;
    const std::string btype = task.CurrentBtype;
    const std::string upid = lib::Trim(newUpid);
    const std::string code = lib::Trim(newCode);
    // The attribute is read on the unit's record before its code changes.
    const std::string attribute = task.UsesTaxAuthorityDatasets() ? task.GetCurrentTaxAuthorityText() : "";
    api::ChangeUnitCode(task, allPeriods, oldUpid, oldCode, btype, upid, code, "");
    if (!attribute.empty()) {
        // Each '1' among the first three places picks the dataset name at the same index.
        const std::string places = api::TTask::TaxMaskPlaces(attribute);
        const char* const names[] = {"外税", "国税", "地税"};
        for (std::size_t i = 0; i < 3; ++i) {
            if (places[i] != '1') continue;
            api::ChangeUnitCode(task, allPeriods, oldUpid, oldCode, btype, upid, code, names[i]);
            api::RewindTaxDatasets(task);
        }
    }
    task.CurrentUserid = code;
    task.CurrentUpid = upid;
}

}  // namespace qs::units
