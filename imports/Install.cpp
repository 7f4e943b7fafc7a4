/*
 * Registers the accumulator with the App through its seam: an adapter forwards the settings and
 * pair-check calls to the imports functions and makes a TcalcAccum for a task and report.
 */
#include "imports/Install.h"

#include "imports/Accumulate.h"
#include "platform/base/Seam.h"

#include <memory>

namespace qs::imports {

namespace {

class TAccumSeam : public api::IAccumSeam {
public:
    bool ReadAccumSettings(const api::TTask& task, api::TAccumSettings& settings) override
    {
        return imports::ReadAccumSettings(task, settings);
    }
    void WriteAccumSettings(const api::TTask& task, const api::TAccumSettings& settings) override
    {
        imports::WriteAccumSettings(task, settings);
    }
    bool CheckAccumPair(api::TTask& task, api::TReport& report, const std::string& thisCells,
                        const std::string& sumCells) override
    {
        return imports::CheckAccumPair(task, report, thisCells, sumCells);
    }
    std::unique_ptr<api::IAccumulator> MakeAccumulator(api::TTask& task, api::TReport& report) override
    {
        // Each call makes a new accumulator owned by the caller; Prepare must run on it before
        // either run.
        return std::make_unique<TcalcAccum>(task, report);
    }
};

}  // namespace

void Install(App& app) { InstallSeam<api::IAccumSeam>(app, std::make_unique<TAccumSeam>()); }

}  // namespace qs::imports
