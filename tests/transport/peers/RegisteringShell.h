// The main window's part in loading a task, for the tests: registering as the window does (the
// registration information taken as the task has it), and the task it has open.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "share/api/folder/TaskRegMgr.h"
#include "share/api/seams/ShellSeam.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"

namespace qs::transport::test {

class TRegisteringShell : public api::TAbsentShellSeam {
public:
    api::TTask* GetOpenTask() override { return openTask; }
    bool CloseOpenTask() override
    {
        ++closed;
        openTask = nullptr;
        return true;
    }
    bool RegisterTaskFile(const std::string& taskFile, bool open) override
    {
        if (decline) return false;
        auto task = api::TTask::Open(taskFile, true);
        api::TRpTaskRegMgr& registry = api::GetRpTaskRegMgr();
        registry.RegisterTask(task->RegInfo->Guid, task->RegInfo->MajorVersion, task->RegInfo->MinorVersion,
                              task->Caption, task->FileName);
        registry.SaveToRegistry();
        registered.push_back(taskFile);
        opened.push_back(open);
        return true;
    }

    api::TTask* openTask = nullptr;
    bool decline = false;
    int closed = 0;
    std::vector<std::string> registered;
    std::vector<bool> opened;
};

}  // namespace qs::transport::test
