// The sample task written into a test's folder and opened on one of its periods and units, as the
// program opens a task folder.
#pragma once

#include "scripts/sampletask/SampleTask.h"
#include "share/api/task/Task.h"

#include <memory>
#include <string>

namespace qs::test {

// Writes the sample task into folder and opens it on period and unit (indexes into the sample's lists).
inline std::unique_ptr<api::TTask> OpenSampleTask(const std::string& folder, sample::TSampleTask& sample,
                                                  int period, int unit)
{
    sample = sample::MakeSampleTask(folder);
    auto task = std::make_unique<api::TTask>();
    task->LoadFromFolder(folder, true);
    task->CurrentBbq = sample.Periods[static_cast<std::size_t>(period)];
    task->CurrentUserid = sample.Units[static_cast<std::size_t>(unit)].UserId;
    task->CurrentBtype = sample.Units[static_cast<std::size_t>(unit)].Btype;
    return task;
}

}  // namespace qs::test
