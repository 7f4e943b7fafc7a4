// A horizontal list "HL" over three rows of a variable-length report "PL" of the showcase task: the captions
// "代码" and "金额" down column A, the record block (a code and an amount) in column B.
#pragma once

#include <memory>
#include <string>

#include "analysis/Objects.h"
#include "lib/RtlText.h"
#include "platform/base/Seam.h"
#include "platform/xbase/Table.h"
#include "scripts/sampletask/SampleBuild.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/seams/AnalysisSeam.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "tests/analysis/Showcase.h"

#include <gtest/gtest.h>

namespace qs::analysis::test {

// Adds to any fixture that provides task and AddPlanar: three records for enterprise 1 in period
// 202401-- (codes A01 to A03, amounts 10, 25 and 30) in PL, and a 2-by-2 list HL whose analysis
// object reads PL through a fixed-period filter.
template <class Base>
class HoriListOf : public Base {
protected:
    HoriListOf()
    {
        // task is reached through this because Base is a dependent base class of the template.
        api::TTask& t = this->task;
        api::TReport& pl = this->AddPlanar("PL", false);
        pl.OpenDataTable();
        xbase::Table& rows = *pl.MainTable->Table();
        const char* codes[] = {"A01", "A02", "A03"};
        const char* amounts[] = {"10", "25", "30"};
        for (int i = 0; i < 3; ++i) {
            api::DbfGoRecord(rows, api::AppendKeyRecord(&rows, "202401--", Enterprise(1), "0", "", ""));
            api::RecSetField(rows, pl.DataCells[0]->GetDbFieldName(), codes[i]);
            api::RecSetField(rows, pl.DataCells[1]->GetDbFieldName(), amounts[i]);
            // Each appended record is flushed and checked before the next is appended.
            EXPECT_EQ(rows.Flush(), 0);
        }

        auto owned = sample::NewReport(t, "HL", api::rkHoriList, 2, 2);
        list = owned.get();
        sample::Text(*list, 0, 0, "代码");
        sample::Text(*list, 1, 0, "金额");
        Zb(sample::Data(*list, 0, 1, api::dtC, 8), "A2");
        Zb(sample::Data(*list, 1, 1, api::dtN, 12, 2), "B2");
        // The cells are indexed once both data cells exist, before the report goes to the task.
        list->IndexCells();
        t.AddReport(api::AdoptOwned<api::TReport>(std::move(owned)));
        // The analysis object is made through the seam for the list's own kind, then used as a
        // THoriList to name the planar report and set its filter.
        list->AnalyseObj = Seam<api::IAnalysisSeam>().MakeAnalyseObj(list->Kind, *list);
        hori = dynamic_cast<THoriList*>(list->AnalyseObj.get());
        hori->PlanarRpf = "PL";
        TFilterOption& filter = *FilterOf(*hori);
        filter.BBQOption.SelectKind = bsFixBBQ;
        filter.BBQOption.FixedBBQs = {"202401--"};
        filter.BtypeOption = boBasicUser;
        filter.IncludeMultiRow = true;
    }
    // Gives the cell an indicator whose expression is the given text.
    static void Zb(api::TDataCell& cell, const std::string& expression)
    {
        auto zb = std::make_unique<api::TZb>();
        zb->Expression = expression;
        cell.Indicator = std::move(zb);
    }
    // Gives nullptr when the cell has no main cell or is not a data cell.
    static api::TDataCell* DataAt(api::TReport& r, int row, int col)
    {
        api::TMainCell* main = r.GetCell(row, col)->MainCell();
        return main && main->IsDataCell() ? main->GetDataCell() : nullptr;
    }
    static double Number(api::TReport& r, int row, int col)
    {
        // Expects a data cell whose trimmed value parses as a number.
        return std::stod(lib::Trim(DataAt(r, row, col)->Value));
    }

    api::TReport* list = nullptr;
    THoriList* hori = nullptr;
};

}  // namespace qs::analysis::test
