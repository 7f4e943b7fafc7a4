// The multi-period summary: the task's registered unit, with all its lower summary units, summed in each
// chosen period.
#pragma once

#include <string>
#include <vector>

namespace qs::api {
class TTask;
}

namespace qs::audit {

// The two-bar wait window the batch reports to: the outer bar counts periods, the inner line names the one
// being summed. StepOuter raises the silent abort once the user confirmed stopping.
class IBatchSumProgress {
public:
    virtual ~IBatchSumProgress() = default;
    virtual void Start(const std::string& caption, int outerMax) = 0;
    virtual void SetText(const std::string& text, bool outer) = 0;
    virtual void StepOuter() = 0;
    // One unit added by the summary of a period (raises the silent abort alike).
    virtual void StepInner() = 0;
    virtual void Finish() noexcept = 0;
};

// The batch wait mode, on while a batch runs: the summary then reports its steps to the batch's window
// instead of starting the progress object. nullptr while off.
IBatchSumProgress* BatchWaitMode();

// Sums the periods in order with the batch wait mode on; a period without information records is passed
// over but still stepped. The period current before is current again afterwards, the mode off and the
// window finished, also after a failure or an abort (the periods summed so far keep their results).
void BatchSum(api::TTask& task, const std::vector<std::string>& periods, IBatchSumProgress& progress);

}  // namespace qs::audit
