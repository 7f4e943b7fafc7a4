// The tables of other tasks that formulas read (TC, TASK_CELL on a related task): one open table per file
// for the rest of the run, on its index "MainIndex", each knowing whether its rows are records of a
// variable-length report and which report periods it holds.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qs::api {
class TRpDataset;
}
namespace qs::xbase {
class Table;
}

namespace qs::formula {

struct TOutTable {
    std::unique_ptr<api::TRpDataset> Dataset;
    bool Planar = false;  // the table has the ISHJ field of row tables
    // The report periods that have records, sorted; read on first request, in the period kind given then.
    std::vector<std::string> Periods;
    bool PeriodsRead = false;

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
    // Closes every table (they open again on the next request).
    void Clear() { m_tables.clear(); }

private:
    std::map<std::string, std::unique_ptr<TOutTable>> m_tables;  // by the resolved file name, upper case
};

// The program-wide collection, owned by the App.
TOutTableCollection& GetOutTableCollection();

}  // namespace qs::formula
