// The sample task written into a test's folder and opened on one of its periods and units, as the
// program opens a task folder.
#pragma once

#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/Report.h"
#include "share/api/task/RegisterInfo.h"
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

// Writes the sample task into folder and loads it into task with its report tables open.
inline sample::TSampleTask LoadSampleTask(api::TTask& task, const std::string& folder)
{
    sample::TSampleTask sample = sample::MakeSampleTask(folder);
    task.LoadFromFolder(folder, true);
    task.OpenReportTables(task.Reports);
    return sample;
}

// Puts the task on one of the sample's units in one of its periods (indexes into the sample's lists), in
// the sheets and on the information report's record, and reads that unit's records of XXB, B1 and B2.
// False when the information report holds no such record.
inline bool PutSampleTaskOn(api::TTask& task, const sample::TSampleTask& sample, std::size_t unit,
                            std::size_t period)
{
    const sample::TSampleUnit& u = sample.Units[unit];
    task.CurrentBbq = sample.Periods[period];
    task.CurrentUserid = u.UserId;
    task.CurrentUpid = u.Upid;
    task.CurrentBtype = u.Btype;
    if (!task.FindReport("XXB")->SeekKey(task.CurrentBbq, u.UserId, u.Btype)) return false;
    for (const char* name : {"XXB", "B1", "B2"}) task.FindReport(name)->LoadCurrentRecord(0);
    return true;
}

// Registers the sample task written into folder (ending with "/") as the installation of its summary unit,
// so that the program opens it without asking.
inline void RegisterSampleTask(const std::string& folder, const sample::TSampleTask& sample)
{
    api::TRegisterInfo reg;
    reg.Guid = "{5B0E2A41-0C3D-4F5E-8A9B-1C2D3E4F5A6B}";
    reg.MajorVersion = "{6C1F3B52-1D4E-4A6F-9B0C-2D3E4F5A6B7C}";
    reg.RegisterType = 0;
    reg.UserId = sample.Units[0].UserId;
    reg.UserName = sample.Units[0].UserName;
    reg.SaveToFiles(folder + "task.ini", folder + "Userinfo.ini");
}

}  // namespace qs::test
