// The showcase task loaded from a fresh folder with the formula language and the analysis subsystem
// installed: thirteen units in a tree, twelve months of 2024, January current.
#pragma once

#include <string>

#include "analysis/FilterOption.h"
#include "analysis/Install.h"
#include "analysis/Objects.h"
#include "formula/Install.h"
#include "platform/base/App.h"
#include "platform/base/Seam.h"
#include "scripts/sampletask/SampleBuild.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/CalcRpf.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/seams/AnalysisSeam.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/task/Task.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace qs::analysis::test {

// A base unit of the showcase (1 to 10): the first five below Nanjing, the others below Suzhou.
inline std::string Enterprise(int i)
{
    return std::string(i <= 5 ? "3201" : "3205") + "0000000" + std::to_string(1000 + i);
}

class Showcase : public ::testing::Test {
protected:
    Showcase()
    {
        ui = &qs::test::InstallScriptedUi();
        formula::Install(app);
        Install(app);
        sample::MakeShowcaseTask(dir.Str() + "showcase");
        task.LoadFromFolder(dir.Str() + "showcase", true);
        task.GetXxbReport()->OpenDataTable();
        task.LoadBbqList();
        task.CurrentBbq = "202401--";
    }

    // A variable-length report "代码", "金额" (a code and an auto-summed amount), with or without a total row
    // below its data row.
    api::TReport& AddPlanar(const std::string& name, bool totalRow)
    {
        auto owned = sample::NewReport(task, name, api::rkPlanar, totalRow ? 3 : 2, 2);
        api::TReport& r = *owned;
        sample::Text(r, 0, 0, "代码");
        sample::Text(r, 0, 1, "金额");
        sample::Data(r, 1, 0, api::dtC, 8);
        sample::Data(r, 1, 1, api::dtN, 12).isAutoSum = 1;
        if (totalRow) {
            sample::Text(r, 2, 0, "合计");
            sample::Text(r, 2, 1, "");
        }
        r.IsAutoSum = 1;
        r.IndexCells();
        task.AddReport(api::AdoptOwned<api::TReport>(std::move(owned)));
        return r;
    }

    // Adds a query list whose cells are made (IndexCells is called here) to the task, with its analysis
    // object over the product rows of CP in January, base units only.
    TListQuery& AddProductList(std::unique_ptr<api::TcalcRpf> owned)
    {
        api::TReport& list = *owned;
        list.IndexCells();
        task.AddReport(api::AdoptOwned<api::TReport>(std::move(owned)));
        list.AnalyseObj = Seam<api::IAnalysisSeam>().MakeAnalyseObj(list.Kind, list);
        auto* query = dynamic_cast<TListQuery*>(list.AnalyseObj.get());
        EXPECT_NE(query, nullptr);
        query->PlanarRpf = "CP";
        TFilterOption& filter = *FilterOf(*query);
        filter.BBQOption.SelectKind = bsFixBBQ;
        filter.BBQOption.FixedBBQs = {"202401--"};
        filter.BtypeOption = boBasicUser;
        return *query;
    }
    // Gives a data cell of a report in the task a formula, compiled, in the report's calculation lists.
    static void SetFormula(api::TReport& report, api::TDataCell& cell, const std::string& name,
                           const std::string& formula)
    {
        cell.FormulaExp.Zz = formula;
        cell.FormulaExp.Hz = api::CompileFormula(report, name, formula);
        cell.BuildFormulaItems(cell.FormulaExp.Zz, cell.FormulaExp.Hz);
        report.IndexCells();
    }
    // Makes the list's table anew and computes the list into it.
    static void RecalcList(api::TReport& list)
    {
        list.OpenDataTableFile(list.GetDataTableFileName(), true);
        Seam<api::IAnalysisSeam>().CalcListAnalysis(list);
    }

    qs::test::TempDir dir;
    App app;
    api::TTask task;
    qs::test::ScriptedUi* ui = nullptr;
};

}  // namespace qs::analysis::test
