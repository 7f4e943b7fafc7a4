// The check that a unit's stored record agrees with its report's formulas, and the showcase task opened on
// one of its units as the task book opens it.
#pragma once

#include "lib/NumberText.h"
#include "lib/RtlText.h"
#include "platform/base/Seam.h"
#include "platform/xbase/Table.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/Task.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace qs::test {

// Writes the showcase task into folder and loads it into task with its report tables open.
inline void LoadShowcaseTask(api::TTask& task, const std::string& folder)
{
    sample::MakeShowcaseTask(folder);
    task.LoadFromFolder(folder, true);
    task.OpenReportTables(task.Reports);
}

// Puts the task on a unit in a period, on the information report's record and in the sheets (every fixed
// report reads the unit's record). False when the information report holds no such record.
inline bool PutTaskOnUnit(api::TTask& task, const std::string& bbq, const std::string& userid,
                          const std::string& btype)
{
    api::TReport* xxb = task.GetXxbReport();
    if (!xxb || !xxb->SeekKey(bbq, userid, btype)) return false;
    task.CurrentBbq = bbq;
    task.CurrentUserid = userid;
    task.CurrentBtype = btype;
    task.CurrentUpid = lib::Trim(api::RecGetUpid(*xxb->MainTable->Table()));
    for (const api::TReportItem& item : task.Reports)
        if (item.Object && item.Object->IsBasicKind() && !item.Object->IsPlanar())
            item.Object->LoadCurrentRecord(0);
    return true;
}

// A figure typed into a cell of the unit the task is on and saved, as the task book saves it: the reports
// that read the report calculate, then every report posts the unit's record.
inline void SaveTypedFigure(api::TTask& task, api::TReport& report, const std::string& cell,
                            const std::string& text)
{
    api::TSwitchGuard sheetMode(api::CalcSwitches().SheetModeFlag, true);
    api::TDataCell* typed = report.FindDataCell(cell);
    ASSERT_TRUE(typed) << cell;
    typed->SetText(text);
    Seam<api::IFormulaSeam>().CalcRelatedReports(report);
    for (const api::TReportItem& item : task.Reports)
        if (item.Object) item.Object->PostCurrentRecord();
}

// Every formula cell of the report holds, in the unit's stored record (the information report's current
// record), what its formula gives over the stored values: numbers to within half a unit of their last
// decimal, an empty number counting as 0. With ownReportOnly only the cells whose formulas read no other
// report.
inline void ExpectStoredFormulasHold(api::TReport& report, const std::string& what, bool ownReportOnly = false)
{
    api::TSwitchGuard tableMode(api::CalcSwitches().SheetModeFlag, false);
    api::IFormulaSeam& formulas = Seam<api::IFormulaSeam>();
    xbase::Table* xxb = report.Task ? report.Task->XxbTable() : nullptr;
    xbase::Table* table = report.MainTable ? report.MainTable->Table() : nullptr;
    ASSERT_TRUE(xxb && table && !xxb->Eof()) << what;
    ASSERT_TRUE(api::SeekRecordKey(*table, api::RecGetBbq(*xxb), api::RecGetUserid(*xxb), api::RecGetBtype(*xxb)))
        << what;
    for (api::TDataCell* cell : report.DataCells) {
        if (!cell || cell->FormulaExp.Hz.empty() || !cell->MainCell) continue;
        if (ownReportOnly && cell->FormulaExp.Zz.find("->") != std::string::npos) continue;
        const std::string expected = formulas.FormatCalcResult(
            report, cell->GetTypeChar(), cell->Decimals, formulas.Evaluate(report, cell->FormulaExp.Hz));
        const std::string stored = lib::Trim(cell->GetFieldText(*table));
        const std::string name = what + " " + report.Name + "->" + cell->MainCell->GetName();
        if (!cell->IsNumeric()) {
            EXPECT_EQ(stored, expected) << name;
            continue;
        }
        const double want = expected.empty() ? 0 : lib::StrToDoubleDef(expected, NAN);
        const double have = stored.empty() ? 0 : lib::StrToDoubleDef(stored, NAN);
        EXPECT_NEAR(have, want, 0.5 * std::pow(10.0, -cell->Decimals) + 1e-9)
            << name << " = " << cell->FormulaExp.Zz;
    }
}

}  // namespace qs::test
