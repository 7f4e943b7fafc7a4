// The generated task of the package benchmarks: 20,000 units (QS_PACKAGE_BENCH_UNITS sets another number)
// with three reports: the information report with 10 text fields, two basic reports with 25 number fields
// each (60 fields), one period, written through the system's own writers into a temporary folder.
#pragma once

#include "bench/RunFolder.h"
#include "lib/IntList.h"
#include "packages/BrindlenSubmit.h"
#include "packages/Install.h"
#include "platform/base/App.h"
#include "platform/xbase/Table.h"
#include "share/api/report/CalcRpf.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/UserList.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "share/api/task/TaskOption.h"

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace qs::bench {

inline constexpr char kBbq[] = "2024----";
inline constexpr int kFields[] = {10, 25, 25};

inline int Units()
{
    // Read from the environment once, on the first call; later calls, including each check of the
    // write loops below, reuse it. Values of 1 or below, a missing variable or text that atoi
    // reads as 0 fall back to 20000, so "1" gives 20000 and "500" gives 500.
    static const int units = [] {
        const char* e = std::getenv("QS_PACKAGE_BENCH_UNITS");
        return e && std::atoi(e) > 1 ? std::atoi(e) : 20000;
    }();
    return units;
}

inline std::string Folder()
{
    // Made once per process, ending in "/", so the file names below can be appended straight to
    // it.
    static const std::string dir = bench::MakeRunFolder("package");
    return dir;
}

// A fixed-width code per unit: u=0 gives "32021000000" and u=42 gives "32021000042".
inline std::string UnitId(int u) { return "3202" + std::to_string(1000000 + u); }

struct TPackageTask {
    App app;
    api::TTask task;
    std::vector<xbase::Table*> tables;             // the information table first
    std::vector<std::vector<std::string>> fields;  // their data fields
    // Taken only after the reports and the user list exist; WritePackage hands it to the driver.
    lib::TIntfPtr<api::ITask> facade;
    // Record numbers of the units in the information table, in unit order; empty when the
    // constructor is not asked to fill.
    lib::TIntList units;

    // The task in the folder, with every unit's records when filled.
    explicit TPackageTask(const std::string& folder = Folder(), bool fill = true)
    {
        packages::Install(app);
        // Does nothing when the folder already exists; TASK.PRJ and the report tables are made
        // inside it.
        std::filesystem::create_directories(folder);
        task.FileName = folder + "TASK.PRJ";
        task.Name = "BENCH";
        task.Caption = "测试任务";
        task.XxbName = "XXB";
        task.UserNameCell = "A1";
        task.BbqType = 0;
        task.BbqList = {kBbq};
        task.CurrentBbq = kBbq;
        task.RegInfo->Guid = "{0C7A3E1F-5B21-4D7A-9E55-2A6F0D9B1C33}";
        task.RegInfo->MajorVersion = "{5D2E8A40-1F3B-4C6D-8E7F-901A2B3C4D5E}";
        // Registered under a code that carries no change log, so that loading asks nothing.
        task.RegInfo->UserId = "320200000001";
        task.RegInfo->UserName = "总局";
        task.RegInfo->RegisterType = 0;
        task.Option->UpLoadErrUserMode = 2;
        // Report 0 is named XXB, matching XxbName, and gets 10 text fields; reports 1 and 2 are B1
        // and B2 with 25 number fields each.
        for (int r = 0; r < 3; ++r) {
            auto report = std::make_unique<api::TcalcRpf>(&task);
            report->Name = r == 0 ? "XXB" : "B" + std::to_string(r);
            report->Kind = api::rkBasic;
            report->SetGridSize(1, kFields[r]);
            for (int c = 0; c < kFields[r]; ++c) {
                api::TMainCell& mc = *report->GetCell(0, c)->MainCell();
                mc.Kind = api::mkData;
                api::TDataCell& dc = *mc.GetDataCell();
                dc.DataType = r == 0 ? api::dtC : api::dtN;
                // Width 14 with 2 decimals holds the largest default value, 19999*31+24 = 619993,
                // written as "619993.25".
                dc.Width = r == 0 ? 30 : 14;
                dc.Decimals = r == 0 ? 0 : 2;
                dc.id = c + 1;
            }
            // The cells are indexed before the data table is opened, and both happen before
            // DataCells is read for the field names.
            report->IndexCells();
            report->OpenDataTable();
            // The table pointer is taken before the report is moved into task.Reports, so
            // tables[r] and fields[r] line up with report r.
            tables.push_back(report->CurrentTable->Table());
            fields.emplace_back();
            for (const api::TDataCell* cell : report->DataCells)
                fields.back().push_back(cell->GetDbFieldName());
            // After the move, report is empty and must not be used.
            task.Reports.push_back({report->Name, api::AdoptOwned<api::TReport>(std::move(report))});
        }
        // An empty unit list: the loader places units without an upper unit along it.
        std::filesystem::create_directories(std::filesystem::path(task.GetUserListFileName()).parent_path());
        // A list opened and dropped at once, with no unit added.
        api::TUserList().Open(task.GetUserListFileName(), true);
        facade = task.GetNetTaskIntf();
        // Without filling, the tables stay empty and units stays empty.
        if (!fill) return;
        std::fprintf(stderr, "Writing %d units x 3 reports ...\n", Units());
        for (std::size_t r = 0; r < tables.size(); ++r) {
            xbase::Table& table = *tables[r];
            for (int u = 0; u < Units(); ++u) {
                // Unit 0 gets "9" and an empty last argument; every other unit gets "0" and unit
                // 0's code there.
                const int rec = api::AppendKeyRecord(&table, kBbq, UnitId(u), u == 0 ? "9" : "0",
                                                     "单位" + std::to_string(u), u == 0 ? "" : UnitId(0));
                // The field writes below go to the record just appended.
                api::DbfGoRecord(table, rec);
                if (r == 0) {
                    // Only information-table records get option "1" and go into units, so each
                    // unit is listed once.
                    api::RecSetOption(table, "1");
                    units.Add(rec);
                }
                for (std::size_t c = 0; c < fields[r].size(); ++c) {
                    // A text value, e.g. u=3, c=4 gives "单位3-4"; a number value, e.g. u=2, c=5
                    // gives "67.25".
                    const std::string value = r == 0 ? "单位" + std::to_string(u) + "-" + std::to_string(c)
                                                     : std::to_string(u * 31 + static_cast<int>(c)) + ".25";
                    api::RecSetField(table, fields[r][c], value);
                }
            }
            // Each table is flushed once after all its records; a failure is only printed.
            if (table.Flush() != 0) std::fprintf(stderr, "flush failed\n");
        }
    }

    // Writes the package; false when the driver wrote nothing.
    bool WritePackage(const std::string& fileName)
    {
        // A new driver on each call, with nothing shared between packages.
        auto driver = lib::TMyInterfacedObject::Create<packages::TBrindlenSubmit>();
        driver->SetTask(facade);
        driver->SetUpLoadOption(packages::kUpAll);
        // The same record list is used for the submit users and for the package contents.
        driver->SetSubmitUsers(units);
        // The package goes into the shared Folder(), not into the folder given to the constructor.
        return driver->MakePackage(units, nullptr, Folder() + fileName);
    }
};

}  // namespace qs::bench
