// The sample task with the code-grouped variable-length report "PX" (code A2, quantity B2, amount C2, a
// total row below) in a period of its own, its code group replaced by one where 02 has no sub-codes:
// 01 (0101, 0102), 02, 03 (0301). Rows and information records are put straight into the tables.
#pragma once

#include "audit/summary/Summary.h"
#include "formula/Install.h"
#include "lib/RtlText.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/xbase/Table.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/storage/DbfAccess.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/TablePosition.h"
#include "share/api/task/Task.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/support/api/PlanarTaskFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace qs::test {

// A row of PX: its unit, the unit's BTYPE, ISHJ, OPTION, code, quantity and amount.
struct TRow {
    // Only amount carries a default member initializer. Rows written with six values leave it
    // empty, which RowsOf shows as a trailing empty field.
    std::string unit, btype, ishj, option, code, quantity, amount = {};
};

class ListSummaryFixture : public ::testing::Test {
protected:
    // Every information record and row the helpers write is keyed by this period, and the
    // constructor makes it the task's current one.
    static constexpr const char* kPeriod = "2026----";

    // The code group file is overwritten after AddPlanarCodeReport and before LoadFromFolder, so
    // the loaded task reads the replaced group. Binary mode keeps the CRLF endings exactly as
    // written, and a failed flush throws out of the fixture's construction.
    ListSummaryFixture()
    {
        InstallScriptedUi();
        formula::Install(app);
        folder = dir.Str() + "sample/";
        sample::MakeSampleTask(folder);
        AddPlanarCodeReport(folder);
        std::ofstream out(folder + "_Resource/" + kPlanarCodeGroup + ".COD",
                          std::ios::binary | std::ios::trunc);
        for (const char* line : {"2\t2", "01\tA", "0101\tA1", "0102\tA2", "02\tB", "03\tC", "0301\tC1"})
            out << line << "\r\n";
        if (!out.flush()) throw Exception("code group not written");
        out.close();
        task.LoadFromFolder(folder, true);
        task.OpenReportTables(task.Reports);
        task.CurrentBbq = kPeriod;
    }

    api::TReport& Report() { return *task.FindReport(kPlanarCodeReport); }
    xbase::Table& Table() { return *Report().MainTable->Table(); }
    std::string FieldOf(const char* cell) { return Report().FindDataCellByName(cell)->GetDbFieldName(); }

    // Writes the unit's information record with caption "unit " + userid under upper unit upid;
    // the unit trees of the tests are built from these records.
    void Unit(const std::string& userid, const std::string& btype, const std::string& upid)
    {
        api::AppendKeyRecord(task.XxbTable(), kPeriod, userid, btype, "unit " + userid, upid);
        ASSERT_EQ(task.XxbTable()->Flush(), 0);
    }
    // Appends a keyed row with empty caption and upper unit, moves to it by the returned record
    // number, then fills ISHJ, OPTION and the A2, B2 and C2 cells. A failed flush ends only this
    // helper.
    void Put(const TRow& row)
    {
        xbase::Table& table = Table();
        api::DbfGoRecord(table, api::AppendKeyRecord(&table, kPeriod, row.unit, row.btype, "", ""));
        api::RecSetIshj(table, row.ishj);
        api::RecSetOption(table, row.option);
        api::DbfSetFieldText(table, FieldOf("A2"), row.code);
        api::DbfSetFieldText(table, FieldOf("B2"), row.quantity);
        api::DbfSetFieldText(table, FieldOf("C2"), row.amount);
        ASSERT_EQ(table.Flush(), 0);
    }
    // Compiles the text silently. The assertion needs a non-empty compiled form, so a filter that
    // does not compile stops the test instead of summing unfiltered.
    void SetGatherFilter(const std::string& text)
    {
        Report().PlanarGatherFilter = {text, api::CompileFormulaSilent(Report(), "", text)};
        ASSERT_FALSE(Report().PlanarGatherFilter.Hz.empty());
    }
    // Both flags false: only userid is summed, without first recomputing the summary units below
    // it or the units above.
    void Sum(const std::string& userid)
    {
        audit::SumUnit(task, audit::DataReports(task), userid, false, false);
    }

    // The unit's rows in a table of PX's layout as "ISHJ|OPTION|code|quantity|amount", sorted.
    std::vector<std::string> RowsOf(xbase::Table& table, const std::string& userid,
                                    const std::string& btype = "9")
    {
        std::vector<std::string> rows;
        // The scan runs on the main index tag through keep, whose scope ends with this function.
        api::TTablePosition keep(table, api::kMainIndexTag);
        const std::string key = api::MakeRecordKey(kPeriod, userid, btype);
        // SeekKey finds the first record of the period, unit and BTYPE, and SeekNextKey continues
        // while the key still matches. For example, a total row with ISHJ 1, quantity 6 and amount
        // 0 reads "1|||6|0".
        for (bool found = api::SeekKey(table, key); found; found = api::SeekNextKey(table, key)) {
            std::string line = lib::Trim(api::RecGetIshj(table)) + "|" + lib::Trim(api::RecGetOption(table));
            for (const char* cell : {"A2", "B2", "C2"})
                line += "|" + lib::Trim(api::DbfGetFieldText(table, FieldOf(cell)));
            rows.push_back(line);
        }
        // Sorting makes comparisons independent of record order.
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    std::vector<std::string> Rows(const std::string& userid) { return RowsOf(Table(), userid); }

    // Members are built in this order and destroyed in reverse, so app and dir outlive task.
    App app;
    TempDir dir;
    std::string folder;
    api::TTask task;
};

}  // namespace qs::test
