// A task read only to look at its definition (the period type of a related task, the two versions of a
// merge). It is no opening of the task: when it goes, it leaves the folder's period list and report
// history alone.
#pragma once

#include "share/api/task/Task.h"

namespace qs::api {

class TScratchTask {
public:
    TScratchTask() = default;
    ~TScratchTask() { task.FileName.clear(); }
    TScratchTask(const TScratchTask&) = delete;
    TScratchTask& operator=(const TScratchTask&) = delete;
    TTask task;
};

}  // namespace qs::api
