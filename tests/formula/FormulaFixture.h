// A small task for the formula tests: report R (basic, 3 rows x 20 columns; numeric cells except B1 integer,
// C1 text, D1 date, E1 logical, F1 memo, T1 text, fixed text cell G1, header cell HV1 of type N), report
// OTHER (basic, numeric cells), planar report PLAN (numeric cells; B1 text), the information report XXB
// (variable-length, so other reports may not read it), the format-calculation report STAT, and calculated
// indicators, two of which refer to each other.
#pragma once

#include "platform/base/App.h"
#include "share/api/report/CalcRpf.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/task/Task.h"
#include "tests/support/ScriptedUi.h"

#include <gtest/gtest.h>

#include <string>

namespace qs::test {

// A report of rows x cols data cells added to the task; Report is the class the report is made of.
template <class Report = api::TcalcRpf>
Report& AddGridReport(api::TTask& task, const std::string& name, std::uint8_t kind, int rows, int cols)
{
    auto report = api::MakeOwned<Report>(&task);
    report->Name = name;
    report->Kind = kind;
    report->SetGridSize(rows, cols);
    Report& ref = *report;
    task.Reports.push_back({name, api::AdoptOwned<api::TReport>(std::move(report))});
    return ref;
}

inline void SetType(api::TReport& report, const std::string& cell, std::uint8_t type)
{
    report.FindDataCell(cell)->DataType = type;
}

// Shows compiled text with the item separator as "|".
inline std::string Visible(std::string text)
{
    for (char& c : text)
        if (c == '\x01') c = '|';
    return text;
}

class FormulaTask : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui = &InstallScriptedUi();
        SetType(r, "B1", api::dtI);
        SetType(r, "C1", api::dtC);
        SetType(r, "D1", api::dtD);
        SetType(r, "E1", api::dtL);
        SetType(r, "F1", api::dtM);
        SetType(r, "T1", api::dtC);
        r.GetCell(0, 6)->MainCell()->MakeTextCell("项目");
        r.AddHeadCell("HV1").MainCell()->GetDataCell()->DataType = api::dtN;
        SetType(plan, "B1", api::dtC);
        task.XxbName = "XXB";
        task.CalcItems.push_back({"TOTAL", 0, "A1+A2", "", ""});
        task.CalcItems.push_back({"TWICE", 0, "%TOTAL%*2", "", ""});
        task.CalcItems.push_back({"LOOP1", 0, "%LOOP2%+1", "", ""});
        task.CalcItems.push_back({"LOOP2", 0, "%loop1%+1", "", ""});
        task.CalcItems.push_back({"EMPTY", 0, "", "", ""});
    }

    App app;
    ScriptedUi* ui = nullptr;
    api::TTask task;
    api::TReport& r = AddGridReport(task, "R", api::rkBasic, 3, 20);
    api::TReport& other = AddGridReport(task, "OTHER", api::rkBasic, 3, 5);
    api::TReport& plan = AddGridReport(task, "PLAN", api::rkPlanar, 2, 5);
    api::TReport& xxb = AddGridReport(task, "XXB", api::rkPlanar, 2, 5);
    api::TReport& stat = AddGridReport(task, "STAT", api::rkFormatCal, 2, 5);
};

}  // namespace qs::test
