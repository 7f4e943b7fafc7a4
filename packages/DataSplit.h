// The data split: one data file per direct subordinate of the registered unit, written by the submit
// driver, so that an upper level can hand each subordinate its own data.
#pragma once

#include "lib/uProgress.h"

#include <cstdint>
#include <string>

namespace qs::api {
class ITask;
class TReport;
class TDataCell;
}  // namespace qs::api

namespace qs::packages {

// The file-name pattern of the split ("%s" stands for a unit code) for a task with this import prefix and
// its code, by the period. The pattern is not cleaned of "--".
std::string SplitFilePattern(const std::string& prefix, std::int32_t code, bool sdms, const std::string& bbq);
// The same for the task's own import prefix and current period.
std::string SplitFilePattern(api::ITask& task);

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

// The unit-code column of a query list: its first data cell whose indicator is "id()" or "userid()" (any
// letter case); nullptr when it has none.
api::TDataCell* QueryUnitCodeCell(const api::TReport& query);

// The base units a query list shows, grouped by the direct subordinate of the registered unit they lie
// under, one file per subordinate in a folder named after it. Nothing reaches the output folder until
// every file is written: a failure or a cancel leaves it as it was.
class TdataSplitByQuery {
public:
    TdataSplitByQuery(api::TReport& query, lib::TIntfPtr<lib::IProgress> progress, std::string folder);
    // Writes the files of the task's current period; the number of files written. Raises
    // "找不到单位代码表元!" when the list has no unit-code column.
    int Run();

private:
    api::TReport& m_query;
    lib::TIntfPtr<lib::IProgress> m_progress;
    std::string m_folder;
};

}  // namespace qs::packages
