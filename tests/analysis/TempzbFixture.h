// A showcase task with temporary-table-shaped query lists: unit code (ID()), unit name, staff, remark.
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "analysis/TempzbTables.h"
#include "lib/RtlText.h"
#include "platform/xbase/Table.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/LinkObj.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "tests/analysis/Showcase.h"

namespace qs::analysis::test {

// Builds reports shaped like temporary indicator tables on the showcase task and reads their rows
// back as trimmed text for comparison.
class TempzbFixture : public Showcase {
protected:
    // Empties the collection GetTempzbTables returns, so the next test starts with no tables
    // listed.
    ~TempzbFixture() override { GetTempzbTables().Clear(); }

    // A table of the query-list kind: unit code, unit name, staff, remark.
    api::TReport& AddTable(const std::string& name, bool temporary)
    {
        auto owned = sample::NewReport(task, name, api::rkQueryList, 2, 4);
        api::TReport& r = *owned;
        const char* captions[] = {"单位代码", "单位名称", "从业人数", "备注"};
        // These are parallel to captions, types and widths by column; column 0's "ID()" is the
        // unit code the imports merge on.
        const char* zbs[] = {"ID()", "XXB->B1", "XXB->B3", "B2->B2"};
        const std::uint8_t types[] = {api::dtC, api::dtC, api::dtI, api::dtC};
        const int widths[] = {20, 60, 8, 40};
        for (int col = 0; col < 4; ++col) {
            sample::Text(r, 0, col, captions[col]);
            api::TDataCell& data = sample::Data(r, 1, col, types[col], widths[col]);
            auto zb = std::make_unique<api::TZb>();
            zb->Expression = zbs[col];
            data.Indicator = std::move(zb);
        }
        r.AnalyseObj = Seam<api::IAnalysisSeam>().MakeAnalyseObj(r.Kind, r);
        r.IsTempIndicatorReport = temporary ? 1 : 0;
        r.Alias = name;
        r.IndexCells();
        // Moving the unique_ptr hands the report to the task without moving the report itself, so
        // r still refers to it.
        task.AddReport(api::AdoptOwned<api::TReport>(std::move(owned)));
        r.OpenDataTableFile(r.GetDataTableFileName(), true);
        return r;
    }

    static void AddRow(api::TReport& r, const std::vector<std::string>& values)
    {
        xbase::Table& table = *r.MainTable->Table();
        // Each row gets the same fixed key values; reading the raw file gives keys like
        // "320100001|Addition|1900----".
        const int recNo = api::AppendKeyRecord(&table, "1900----", "Addition", "0", "", "");
        api::DbfGoRecord(table, recNo);
        // Values go to DataCells in order, so {code, name, staff, remark} fills the four columns;
        // fewer values leave the rest unwritten.
        for (std::size_t i = 0; i < values.size(); ++i) r.DataCells[i]->WriteValueToDataset(table, values[i]);
        // A fatal assertion here ends only this helper, not the calling test.
        ASSERT_EQ(table.Flush(), 0);
    }

    // Every shown row's trimmed values, in record order.
    static std::vector<std::vector<std::string>> Rows(api::TReport& r)
    {
        std::vector<std::vector<std::string>> rows;
        xbase::Table& table = *r.MainTable->Table();
        for (std::int64_t n = 1; n <= table.RecCount(); ++n) {
            table.Go(n);
            // Record numbers start at 1, and deleted records are skipped, so rows removed by an
            // import do not show.
            if (table.Deleted()) continue;
            std::vector<std::string> row;
            for (api::TDataCell* cell : r.DataCells) row.push_back(lib::Trim(cell->GetFieldText(table)));
            rows.push_back(row);
        }
        return rows;
    }

    static std::string ReadBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        // Reads in binary so GBK bytes and CR LF stay as written; a file that cannot be opened
        // yields an empty string.
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

}  // namespace qs::analysis::test
