/*
 * Lists summary units, checks a typed upper code, and writes that code into base-unit records of
 * the information table. BatchSetUpId first collects the base units' codes, either from the
 * selected record numbers or from the current period's key range. It then seeks each code in each
 * chosen period and flushes each write. The table's tag and record are saved on entry and restored
 * before the task's current unit is read back from the current record.
 */
#include "units/BatchUpId.h"

#include <algorithm>

#include "lib/RtlText.h"
#include "lib/uProgress.h"
#include "platform/xbase/Table.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/TablePosition.h"
#include "share/api/task/Task.h"
#include "units/Texts.h"

namespace qs::units {

std::vector<std::string> SummaryUnitItems(api::TTask& task)
{
    std::vector<std::string> items;
    xbase::Table* table = task.XxbTable();
    if (!table) return items;
    api::TTablePosition keep(*table, api::kMainIndexTag);
    const std::string prefix = api::PadBbq(task.CurrentBbq);
    // Walks the current period's key range in the main index, keeping live records of kind "9".
    for (bool found = api::SeekKey(*table, prefix); found; found = api::SeekNextKey(*table, prefix))
        if (!table->Deleted() && lib::Trim(api::RecGetBtype(*table)) == "9")
            items.push_back(api::RecGetUserid(*table) + "," + api::RecGetUsername(*table));
    return items;
}

std::string ReadUpId(const std::string& text, std::string& upid)
{
    // With no comma the whole text is the code. E.g. "+123,Head" gives "+123" and passes, while
    // "-" alone, a letter, or nineteen digits are refused as not numeric.
    upid = text.substr(0, text.find(','));
    if (upid.empty()) return texts::kUpIdEmpty;
    // Codes are up to 18 characters, so an upper code may be any whole number of that many digits.
    const std::size_t digits = upid[0] == '+' || upid[0] == '-' ? 1 : 0;
    if (upid.size() == digits || upid.size() - digits > 18 ||
        upid.find_first_not_of("0123456789", digits) != std::string::npos)
        return texts::kUpIdNotNumeric;
    return {};
}

std::vector<std::string> PeriodsBetween(const api::TTask& task, const std::string& period1,
                                        const std::string& period2)
{
    const auto& list = task.BbqList;
    const auto a = std::find(list.begin(), list.end(), period1);
    const auto b = std::find(list.begin(), list.end(), period2);
    if (a == list.end() || b == list.end()) return {};
    // E.g. periods P1 to P4 with bounds P3 and P1 give P1, P2 and P3, in the task's order.
    return std::vector<std::string>(std::min(a, b), std::max(a, b) + 1);
}

int BatchSetUpId(api::TTask& task, const TBatchSetUpIdInfo& info,
                 const std::vector<std::int64_t>& selectedRecNos, lib::IProgress* progress)
{
    xbase::Table* table = task.XxbTable();
    if (!table) return 0;
    const std::vector<std::string> periods = info.CurrentPeriodOnly
                                                 ? std::vector<std::string>{task.CurrentBbq}
                                                 : PeriodsBetween(task, info.Period1, info.Period2);
    std::vector<std::string> units;
    int written = 0;
    {
        api::TTablePosition keep(*table, api::kMainIndexTag);
        auto take = [&] {
            // Only live base records (kind "0") are taken, whatever period a selected record
            // belongs to.
            if (!table->Deleted() && lib::Trim(api::RecGetBtype(*table)) == "0")
                units.push_back(api::RecGetUserid(*table));
        };
        if (info.SelectedOnly) {
            for (std::int64_t recNo : selectedRecNos)
                if (api::DbfGoRecord(*table, recNo) >= 0) take();
        } else {
            const std::string prefix = api::PadBbq(task.CurrentBbq);
            for (bool found = api::SeekKey(*table, prefix); found; found = api::SeekNextKey(*table, prefix))
                take();
        }
        // This return is inside the block, so the saved position is still restored.
        if (periods.empty() || units.empty()) return 0;
        api::TSwitchGuard sheetMode(api::CalcSwitches().SheetModeFlag, false);
        if (progress) {
            progress->SetCaption(texts::kBatchUpIdCaption);
            // The range is periods times units, but the bar steps only on records actually
            // written.
            progress->SetRange(0, static_cast<int>(periods.size() * units.size()), 1, 0);
        }
        for (const std::string& bbq : periods)
            for (const std::string& userid : units) {
                if (progress) progress->CheckCancel();
                // A unit without a base record in that period is skipped for that period.
                if (!api::SeekRecordKey(*table, bbq, userid, "0")) continue;
                api::RecSetUpid(*table, info.UpId);
                // Each record is flushed at once; a failing write raises and stops the run.
                if (const int rc = table->Flush())
                    throw xbase::XbaseError(rc, "can not write " + table->Path());
                ++written;
                if (progress) progress->StepIt(0);
            }
    }
    // Runs after the position is restored, so the task's current unit follows the restored record
    // unless the table is at its end.
    if (!table->Eof()) {
        task.CurrentBbq = api::RecGetBbq(*table);
        task.CurrentUserid = api::RecGetUserid(*table);
        task.CurrentUpid = lib::Trim(api::RecGetUpid(*table));
        task.CurrentBtype = lib::Trim(api::RecGetBtype(*table));
    }
    return written;
}

}  // namespace qs::units
