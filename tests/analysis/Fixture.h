// A task in memory with the analysis subsystem installed: monthly periods of 2024 (the current one March),
// an information report "XXB", and sheets made on request.
#pragma once

#include <string>

#include "analysis/Install.h"
#include "lib/RpBbq.h"
#include "platform/base/App.h"
#include "share/api/report/CalcRpf.h"
#include "share/api/report/Report.h"
#include "share/api/task/Task.h"
#include "tests/support/ScriptedUi.h"

namespace qs::analysis::test {

class AnalysisTask {
public:
    AnalysisTask() : ui(qs::test::InstallScriptedUi())
    {
        Install(app);
        task.BbqType = lib::bkMonth;
        for (int m = 1; m <= 12; ++m)
            task.BbqList.push_back("2024" + std::string(m < 10 ? "0" : "") + std::to_string(m) + "--");
        task.CurrentBbq = "202403--";
        task.XxbName = "XXB";
        AddSheet("XXB", api::rkBasic, 4, 4);
    }

    // A report of the task with a grid of rows x cols text cells.
    api::TReport& AddSheet(const std::string& name, std::uint8_t kind, int rows, int cols)
    {
        auto sheet = api::MakeOwned<api::TcalcRpf>(&task);
        sheet->Name = name;
        sheet->Kind = kind;
        sheet->SetGridSize(rows, cols);
        api::TReport& ref = *sheet;
        task.AddReport(api::AdoptOwned<api::TReport>(std::move(sheet)));
        return ref;
    }

    App app;
    qs::test::ScriptedUi& ui;
    api::TTask task;
};

}  // namespace qs::analysis::test
