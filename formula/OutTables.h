// The program-wide cache of open report data tables by file name: the tables of other tasks that formulas
// read (TC, TASK_CELL on a related task), and the tables that copies and merges between datasets write.
// One entry per file, on its index "MainIndex", each knowing whether its rows are records of a
// variable-length report and which report periods it holds. An entry either owns its table or uses a
// report's table that the open task already has over that file.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qs::api {
class TRpDataset;
class TTask;
}  // namespace qs::api
namespace qs::xbase {
class Table;
}

namespace qs::formula {

struct TOutTable {
    std::unique_ptr<api::TRpDataset> Dataset;  // owned, or
    api::TRpDataset* Borrowed = nullptr;       // a report's current table of the open task
    bool Planar = false;                       // the table has the ISHJ field of row tables
    // The report periods that have records, sorted; read on first request, in the period kind given then.
    std::vector<std::string> Periods;
    bool PeriodsRead = false;

    api::TRpDataset& Data() const { return Dataset ? *Dataset : *Borrowed; }
    xbase::Table& Table() const;
    const std::vector<std::string>& PeriodList(int bbqType);
};

class TOutTableCollection {
public:
    TOutTableCollection();
    ~TOutTableCollection();
    TOutTableCollection(const TOutTableCollection&) = delete;
    TOutTableCollection& operator=(const TOutTableCollection&) = delete;

    // The entry of that table file, opened on first use; raises when the file cannot be opened or has no
    // index "MainIndex".
    TOutTable& GetOutTable(const std::string& fileName);
    // The entry of that table file (the name compared ignoring case): the report table of the task whose
    // current file it is (not owned), else a table opened over the file, on "MainIndex" where it has it.
    TOutTable& FindOrOpen(const std::string& fileName, api::TTask* task);
    // Closes every table (they open again on the next request).
    void Clear();
    // Closes the tables of the files in that folder (a dataset about to be replaced or emptied).
    void CloseFolder(const std::string& folder);
    bool Empty() const { return m_tables.empty(); }

private:
    std::map<std::string, std::unique_ptr<TOutTable>> m_tables;  // by the resolved file name, upper case
};

// The program-wide collection, owned by the App.
TOutTableCollection& GetOutTableCollection();

}  // namespace qs::formula
