// The adjustment tool's fixture: the same-unit dataset "同户1" (the sample's units in its first period, two
// base units also in the second) made current, and a query list "QL1" of unit names and codes whose rows
// a case writes.
#pragma once

#include "tests/support/api/units/SameUnitFixture.h"

#include "analysis/Install.h"
#include "platform/base/Seam.h"
#include "scripts/sampletask/SampleBuild.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/LinkObj.h"
#include "share/api/seams/AnalysisSeam.h"
#include "units/Install.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace qs::units::sameunit::test {

// A row of the query list.
struct TListRow {
    std::string Name;
    std::string Code;
    std::string Option;  // "1..." marks a row that is skipped
    std::string Ishj = "0";
};

class SameUnitToolTest : public SameUnitTest {
protected:
    SameUnitToolTest()
    {
        units::Install(app);     // the unit seam finds the mark column
        analysis::Install(app);  // the list's analysis object and indicators
        MakeSameUnitDataset("同户1");
        for (std::size_t u : {1, 2})
            AddRecord("同户1", "XXB", sample.Periods[1], sample.Units[u].UserId, "0", sample.Units[u].UserName);
        task.SetCurrentDataset("同户1");
        task.LoadBbqList();  // as the main window does after the switch
    }
    ~SameUnitToolTest() override
    {
        if (list) list->MainTable.reset();
    }

    // "QL1": a header row, then the template row: the unit's name ("username()") and code ("ID()").
    api::TReport& MakeList(const std::vector<TListRow>& rows)
    {
        list = sample::NewReport(task, "QL1", api::rkQueryList, 2, 2);
        sample::Text(*list, 0, 0, "名称");
        sample::Text(*list, 0, 1, "代码");
        const char* zbs[] = {"username()", "ID()"};
        for (int col = 0; col < 2; ++col) {
            api::TDataCell& data = sample::Data(*list, 1, col, api::dtC, 20);
            auto zb = std::make_unique<api::TZb>();
            zb->Expression = zbs[col];
            data.Indicator = std::move(zb);
        }
        list->AnalyseObj = Seam<api::IAnalysisSeam>().MakeAnalyseObj(list->Kind, *list);
        list->IndexCells();
        list->OpenDataTableFile(dir.Str() + "ql/QL1.Dbf", true);
        xbase::Table& table = *list->MainTable->Table();
        for (const TListRow& row : rows) {
            const int rec = api::AppendKeyRecord(&table, "1900----", "Addition", "0", "", "");
            api::DbfGoRecord(table, rec);
            list->DataCells[0]->WriteValueToDataset(table, row.Name);
            list->DataCells[1]->WriteValueToDataset(table, row.Code);
            api::RecSetOption(table, row.Option);
            api::RecSetIshj(table, row.Ishj);
            EXPECT_EQ(table.Flush(), 0);
        }
        return *list;
    }

    // A row of the sample's unit.
    TListRow Row(std::size_t unit) const
    {
        TListRow row;
        row.Name = sample.Units[unit].UserName;
        row.Code = sample.Units[unit].UserId;
        return row;
    }

    // Every file of a folder (not below it) with its bytes.
    static std::map<std::string, std::string> FolderBytes(const std::string& folder)
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.is_regular_file()) {
                std::ifstream in(entry.path(), std::ios::binary);
                files[entry.path().filename().string()] = {std::istreambuf_iterator<char>(in), {}};
            }
        return files;
    }

    // The tool table's rows as the independent reader sees them: "code:DELTAG" in key order of the reader.
    std::multiset<std::string> ToolRows()
    {
        std::multiset<std::string> rows;
        datasets::test::TDatasetRows tables = datasets::test::ReadDataset(task.Folder() + "tempsamebbh");
        for (const auto& [key, lines] : tables["SAMEBBH_0"])
            for (const std::string& line : lines) {
                const auto field = [&line](const std::string& name) {
                    const auto at = line.find(";" + name + "=");
                    return line.substr(at + name.size() + 2, line.find(';', at + 1) - at - name.size() - 2);
                };
                rows.insert(field("C2") + ":" + field("DELTAG"));
            }
        return rows;
    }

    std::unique_ptr<api::TcalcRpf> list;
};

}  // namespace qs::units::sameunit::test
