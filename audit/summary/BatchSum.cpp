/*
 * Sums the task's registered unit in each chosen period in turn, publishing the progress window
 * through a function-local slot so that the summary reports its steps to it while the batch runs.
 * A guard object clears that slot, finishes the window and restores the previously current period
 * on every exit.
 */
#include "audit/summary/BatchSum.h"

#include "audit/summary/Summary.h"
#include "audit/summary/Texts.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/TablePosition.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "share/api/task/UnitRecords.h"

namespace qs::audit {

namespace {

IBatchSumProgress*& BatchWaitSlot()
{
    static IBatchSumProgress* progress = nullptr;
    return progress;
}

}  // namespace

IBatchSumProgress* BatchWaitMode() { return BatchWaitSlot(); }

void BatchSum(api::TTask& task, const std::vector<std::string>& periods, IBatchSumProgress& progress)
{
    // Built before the slot is set, so its destructor undoes the batch state on normal return, on
    // a failure and on an abort alike.
    struct TRestore {
        api::TTask& task;
        IBatchSumProgress& progress;
        std::string period;
        ~TRestore()
        {
            BatchWaitSlot() = nullptr;
            progress.Finish();
            task.CurrentBbq = period;
        }
    } restore{task, progress, task.CurrentBbq};
    BatchWaitSlot() = &progress;
    progress.Start(texts::kSumming, static_cast<int>(periods.size()) + 1);
    progress.SetText(texts::kSumming, true);
    progress.SetText(texts::kSumming, false);
    xbase::Table* xxb = task.XxbTable();
    const std::string unit = task.RegInfo ? task.RegInfo->UserId : std::string();
    for (const std::string& bbq : periods) {
        task.CurrentBbq = bbq;
        bool hasRecords = false;
        if (xxb && !unit.empty()) {
            api::TTablePosition keep(*xxb, api::kMainIndexTag);
            hasRecords = api::SeekKey(*xxb, api::PadBbq(bbq));
        }
        if (hasRecords) {
            progress.SetText(task.BbqToCaption(bbq), false);
            // The registered summary records are added only when the period has no record of BTYPE
            // "9" for the unit.
            if (!api::XxbContainsRecord(task, bbq, unit, "9")) api::AddRegisteredSummaryRecords(task);
            PrepareLowerSummaryRecords(task, unit);
            SumUnit(task, DataReports(task), unit, true, false);
        }
        // Reached for a period without records too, so every period advances the outer bar.
        progress.StepOuter();
    }
}

}  // namespace qs::audit
