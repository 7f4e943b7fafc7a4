// What the harnesses over the analysis readers share: one App with the analysis subsystem installed, and a
// report and a task for the objects to belong to.
#pragma once

#include <memory>

#include "analysis/Install.h"
#include "platform/base/App.h"
#include "share/api/report/CalcRpf.h"
#include "share/api/task/Task.h"

namespace qs::fuzz {

struct AnalysisWorld {
    AnalysisWorld()
    {
        analysis::Install(app);
        task.XxbName = "XXB";
        sheet.Name = "S";
    }
    App app;
    api::TTask task;
    api::TcalcRpf sheet{&task};
};

inline AnalysisWorld& World()
{
    static auto* world = new AnalysisWorld();  // lives to the end of the process, as the fuzzer does
    return *world;
}

}  // namespace qs::fuzz
