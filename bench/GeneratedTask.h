// The generated task of the unit and dataset benchmarks: the unit tree of UnitTree.h in `units` units,
// `reports` basic reports of one row of four cells (the information report "XXB" first, character cells;
// the others "B1".. numeric) and the twelve monthly periods of 2024, every unit with a record in every
// report and period, written through the system's own writers into folder.
#pragma once

#include "bench/UnitTree.h"
#include "platform/base/App.h"
#include "platform/xbase/Table.h"
#include "share/api/report/CalcRpf.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/Task.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace qs::bench {

inline constexpr int kPeriods = 12;

// The task alone, in the App object that exists.
struct TGeneratedTaskIn {
    api::TTask task;
    std::vector<xbase::Table*> tables;  // the reports' tables, the information table first

    TGeneratedTaskIn(const std::string& folder, int units, int reports)
    {
        task.FileName = folder + "TASK.PRJ";
        task.XxbName = "XXB";
        task.BbqType = 1;
        for (int p = 0; p < kPeriods; ++p) task.BbqList.push_back(Period(p));
        task.CurrentBbq = task.BbqList.front();
        for (int r = 0; r < reports; ++r) {
            auto report = std::make_unique<api::TcalcRpf>(&task);
            report->Name = r == 0 ? "XXB" : "B" + std::to_string(r);
            report->Kind = api::rkBasic;
            report->SetGridSize(1, 4);
            for (int c = 0; c < 4; ++c) {
                api::TDataCell& dc = *report->GetCell(0, c)->MainCell()->GetDataCell();
                dc.DataType = r == 0 ? api::dtC : api::dtN;
                dc.Width = 12;
                dc.Decimals = r == 0 ? 0 : 2;
            }
            report->IndexCells();
            report->OpenDataTable();
            tables.push_back(report->CurrentTable->Table());
            task.Reports.push_back({report->Name, api::AdoptOwned<api::TReport>(std::move(report))});
        }
        std::fprintf(stderr, "Writing %d units x %d reports x %d periods ...\n", units, reports, kPeriods);
        for (std::size_t r = 0; r < tables.size(); ++r) {
            for (int p = 0; p < kPeriods; ++p) {
                for (int u = 0; u < units; ++u) {
                    const char* btype = IsSummary(u) ? "9" : "0";
                    if (r == 0)
                        api::AppendKeyRecord(tables[r], Period(p), UnitId(u), btype,
                                             "单位" + std::to_string(u), UpidOf(u));
                    else
                        api::AppendKeyRecord(tables[r], Period(p), UnitId(u), btype, "", "");
                }
            }
            if (tables[r]->Flush() != 0) std::fprintf(stderr, "flush failed\n");
        }
    }
};

struct TAppOfTask {
    App app;
};

// The task with an App object of its own (made first, gone last).
struct TGeneratedTask : TAppOfTask, TGeneratedTaskIn {
    TGeneratedTask(const std::string& folder, int units, int reports)
        : TGeneratedTaskIn(folder, units, reports)
    {
    }
};

}  // namespace qs::bench
