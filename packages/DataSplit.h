// The data split: one data file per direct subordinate of the registered unit, written by the submit
// driver, so that an upper level can hand each subordinate its own data.
#pragma once

#include "lib/uProgress.h"

#include <cstdint>
#include <string>

namespace qs::api {
class ITask;
}

namespace qs::packages {

// The file-name pattern of the split ("%s" stands for a unit code) for a task with this import prefix and
// its code, by the period. The pattern is not cleaned of "--".
std::string SplitFilePattern(const std::string& prefix, std::int32_t code, bool sdms, const std::string& bbq);

class TDataSplite {
public:
    TDataSplite(lib::TIntfPtr<api::ITask> task, lib::TIntfPtr<lib::IProgress> progress, std::string folder);
    // Writes the files of the current period; the number of files written.
    int Run();

private:
    void WriteUnit(int recNo, const std::string& pattern);

    lib::TIntfPtr<api::ITask> m_task;
    lib::TIntfPtr<lib::IProgress> m_progress;
    std::string m_folder;
};

}  // namespace qs::packages
