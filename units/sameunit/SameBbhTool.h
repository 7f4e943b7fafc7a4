// The same-unit adjustment tool: a query list shown over a same-unit dataset is copied into a report of its
// own ("samebbh_" + n, its table in the task's "tempsamebbh" folder) with a first column "是否删除" whose
// logical field DELTAG marks the rows (the unit seam's FindDelTagCell finds it); every row starts marked.
// Deleting removes the marked units (kind "0", every period of the task) from the same-unit dataset's
// information table only; the linked dataset's tables are never touched.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace qs::api {
class TReport;
}
namespace qs::lib {
class IProgress;
}

namespace qs::units::sameunit {

// The tool accepts the report: the task's current dataset is a same-unit dataset, the report is a query
// list and one of its data cells shows the unit code ("ID()" or "USERID()").
bool CanRunSameBbhTool(api::TReport& report);

// What "执行删除" removed.
struct TSameBbhDeleteCounts {
    int Rows = 0;   // marked rows taken out of the tool's table
    int Units = 0;  // distinct unit codes deleted from the information table
};

class TsamebbhrpfFactory {
public:
    explicit TsamebbhrpfFactory(api::TReport& queryList);
    ~TsamebbhrpfFactory();
    TsamebbhrpfFactory(const TsamebbhrpfFactory&) = delete;
    TsamebbhrpfFactory& operator=(const TsamebbhrpfFactory&) = delete;

    // Makes the tool report and opens its table; an empty table is filled from the query list, a table
    // left by an earlier run is kept with its marks.
    void Build(lib::IProgress* progress);
    // Every row of the query list (skipped and total rows left out) copied into the emptied tool table,
    // marked.
    void ImportListData(lib::IProgress* progress);
    // "刷新数据": the tool table's files are made anew and filled again.
    void RebuildTable(lib::IProgress* progress);
    // "执行删除": the units of the marked rows go from the information table of the current (same-unit)
    // dataset in every period of the task, then the marked rows from the tool table. The information table
    // is changed in a copy of the dataset folder that takes the folder's place when complete, so that a
    // failure, an abort or a kill leaves the dataset as it was.
    TSameBbhDeleteCounts DeleteMarkedUnits(lib::IProgress* progress);

    api::TReport& Report() const { return *m_report; }
    api::TReport& QueryList() const { return m_list; }
    // "target=source" lines: the standard fields, then each query-list cell and the tool cell to its right.
    std::vector<std::string> FieldMap() const;

private:
    void AddMarkColumn();
    void SetSelfFormulas();

    api::TReport& m_list;
    std::unique_ptr<api::TReport> m_report;
};

}  // namespace qs::units::sameunit
