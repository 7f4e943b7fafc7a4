// Grid set-up shared by the report and cell tests.
#pragma once

#include "share/api/report/CalcRpf.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/task/Task.h"

#include <memory>
#include <string>

namespace qs::test {

// Merges rows r0..r1 and columns c0..c1 into one area.
inline void Merge(api::TReport& report, int r0, int c0, int r1, int c1)
{
    report.MergeArea({c0, r0, r1 - r0 + 1, c1 - c0 + 1});
}

// Adds to the task a report of one row of data cells of the type (width 8, one decimal), indexed.
inline api::TReport& AddTaskReport(api::TTask& task, const std::string& name, int kind, int cells,
                                   std::uint8_t type)
{
    auto r = std::make_unique<api::TcalcRpf>(&task);
    r->Name = name;
    r->Kind = static_cast<std::uint8_t>(kind);
    r->SetGridSize(1, cells);
    for (int col = 0; col < cells; ++col) {
        api::TDataCell& dc = *r->GetCell(0, col)->MainCell()->GetDataCell();
        dc.DataType = type;
        dc.Width = 8;
        dc.Decimals = 1;
    }
    r->IndexCells();
    api::TReport& ref = *r;
    task.Reports.push_back(api::TReportItem{name, api::AdoptOwned<api::TReport>(std::move(r))});
    return ref;
}

}  // namespace qs::test
