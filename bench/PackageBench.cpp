// Writing data packages of a large task: a generated task of 20,000 units with three reports (the
// information report with 10 text fields, two basic reports with 25 number fields each: 60 fields).
// Measured: the banner package (".QYD") and the report server's data file (".JMZ") of every unit, written
// by the submit drivers. The floor, measured in the same run: the table engine reading the same records
// along their main tags (a seek per unit and report, every field read), plus zlib deflating the same
// inflated text at the default level. The ratios say how far each writer stays above that floor.
// QS_PACKAGE_BENCH_UNITS sets another number of units.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/RunWithRatios.h"
#include "lib/IntList.h"
#include "lib/Stream.h"
#include "lib/ZStream.h"
#include "packages/BrindlenSubmit.h"
#include "packages/Install.h"
#include "platform/base/App.h"
#include "platform/xbase/Field.h"
#include "platform/xbase/Index.h"
#include "platform/xbase/Table.h"
#include "share/api/report/CalcRpf.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "share/api/task/TaskOption.h"

namespace {

using namespace qs;

constexpr char kBbq[] = "2024----";
const int kFields[] = {10, 25, 25};

int Units()
{
    static const int units = [] {
        const char* e = std::getenv("QS_PACKAGE_BENCH_UNITS");
        return e && std::atoi(e) > 1 ? std::atoi(e) : 20000;
    }();
    return units;
}

std::string Folder()
{
    static const std::string dir = [] {
        char tmpl[] = "/tmp/qs-package-bench-XXXXXX";
        return std::string(::mkdtemp(tmpl)) + "/";
    }();
    return dir;
}

std::string UnitId(int u) { return "3202" + std::to_string(1000000 + u); }

struct Task {
    App app;
    api::TTask task;
    std::vector<xbase::Table*> tables;             // the information table first
    std::vector<std::vector<std::string>> fields;  // their data fields
    lib::TIntfPtr<api::ITask> facade;
    lib::TIntList units;

    Task()
    {
        packages::Install(app);
        task.FileName = Folder() + "TASK.PRJ";
        task.Name = "BENCH";
        task.Caption = "测试任务";
        task.XxbName = "XXB";
        task.UserNameCell = "A1";
        task.BbqType = 0;
        task.BbqList = {kBbq};
        task.CurrentBbq = kBbq;
        task.RegInfo->Guid = "{0C7A3E1F-5B21-4D7A-9E55-2A6F0D9B1C33}";
        task.RegInfo->MajorVersion = "{5D2E8A40-1F3B-4C6D-8E7F-901A2B3C4D5E}";
        task.RegInfo->UserId = UnitId(0);
        task.RegInfo->UserName = "总局";
        task.RegInfo->RegisterType = 0;
        task.Option->UpLoadErrUserMode = 2;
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
                dc.Width = r == 0 ? 30 : 14;
                dc.Decimals = r == 0 ? 0 : 2;
                dc.id = c + 1;
            }
            report->IndexCells();
            report->OpenDataTable();
            tables.push_back(report->CurrentTable->Table());
            fields.emplace_back();
            for (const api::TDataCell* cell : report->DataCells)
                fields.back().push_back(cell->GetDbFieldName());
            task.Reports.push_back({report->Name, api::AdoptOwned<api::TReport>(std::move(report))});
        }
        std::fprintf(stderr, "Writing %d units x 3 reports ...\n", Units());
        for (std::size_t r = 0; r < tables.size(); ++r) {
            xbase::Table& table = *tables[r];
            for (int u = 0; u < Units(); ++u) {
                const int rec = api::AppendKeyRecord(&table, kBbq, UnitId(u), u == 0 ? "9" : "0",
                                                     "单位" + std::to_string(u), u == 0 ? "" : UnitId(0));
                api::DbfGoRecord(table, rec);
                if (r == 0) {
                    api::RecSetOption(table, "1");
                    units.Add(rec);
                }
                for (std::size_t c = 0; c < fields[r].size(); ++c) {
                    const std::string value = r == 0 ? "单位" + std::to_string(u) + "-" + std::to_string(c)
                                                     : std::to_string(u * 31 + static_cast<int>(c)) + ".25";
                    api::RecSetField(table, fields[r][c], value);
                }
            }
            if (table.Flush() != 0) std::fprintf(stderr, "flush failed\n");
        }
        facade = task.GetNetTaskIntf();
    }

    // Writes the package; false when the driver wrote nothing.
    bool WritePackage(const std::string& fileName)
    {
        auto driver = lib::TMyInterfacedObject::Create<packages::TBrindlenSubmit>();
        driver->SetTask(facade);
        driver->SetUpLoadOption(packages::kUpAll);
        driver->SetSubmitUsers(units);
        return driver->MakePackage(units, nullptr, Folder() + fileName);
    }
};

Task& TheTask()
{
    static Task t;
    return t;
}

void WriteBanner(benchmark::State& state)
{
    for (auto _ : state)
        if (!TheTask().WritePackage("data.QYD")) state.SkipWithError("nothing written");
}

void WriteServerFile(benchmark::State& state)
{
    for (auto _ : state)
        if (!TheTask().WritePackage("data.JMZ")) state.SkipWithError("nothing written");
}

// The inflated body of a package written once: after the head line of a banner package, after "</head>"
// of a server data file.
std::string InflatedBody(const std::string& fileName, bool banner)
{
    if (!TheTask().WritePackage(fileName)) return {};
    const std::string bytes = lib::ReadFileToString(Folder() + fileName);
    const std::size_t start =
        banner ? bytes.find("\r\n", bytes.find("\r\n") + 2) + 2 : bytes.find("</head>\r\n") + 9;
    lib::TMemoryStream source(bytes.substr(start));
    lib::TDecompressionStream zip(source);
    std::string text;
    char buffer[65536];
    for (std::size_t n; (n = zip.Read(buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    return text;
}

const std::string& BannerText()
{
    static const std::string text = InflatedBody("probe.QYD", true);
    return text;
}

const std::string& ServerText()
{
    static const std::string text = InflatedBody("probe.JMZ", false);
    return text;
}

void Deflate(benchmark::State& state, const std::string& text)
{
    std::vector<Bytef> out(compressBound(text.size()));
    for (auto _ : state) {
        uLongf size = out.size();
        if (compress2(out.data(), &size, reinterpret_cast<const Bytef*>(text.data()), text.size(),
                      Z_DEFAULT_COMPRESSION) != Z_OK)
            state.SkipWithError("deflate failed");
        benchmark::DoNotOptimize(size);
    }
}

void DeflateBanner(benchmark::State& state) { Deflate(state, BannerText()); }
void DeflateServerFile(benchmark::State& state) { Deflate(state, ServerText()); }

// The same records read by the engine: a seek on the main tag per unit and report, every field read.
void EngineRead(benchmark::State& state)
{
    Task& t = TheTask();
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (std::size_t r = 0; r < t.tables.size(); ++r) {
            xbase::Table& table = *t.tables[r];
            xbase::TableIndex& index = *xbase::TableIndex::Of(table);
            index.Select(index.FindTag(api::kMainIndexTag));
            std::vector<const xbase::Field*> fields;
            for (const std::string& name : t.fields[r]) fields.push_back(table.FieldByName(name));
            for (int u = 0; u < Units(); ++u) {
                if (index.Seek(api::MakeRecordKey(kBbq, UnitId(u), u == 0 ? "9" : "0")) != 0)
                    state.SkipWithError("unit missing");
                for (const xbase::Field* field : fields) bytes += field->Str().size();
            }
        }
    }
    benchmark::DoNotOptimize(bytes);
}

BENCHMARK(WriteBanner)->Iterations(2)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteServerFile)->Iterations(2)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(EngineRead)->Iterations(2)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(DeflateBanner)->Iterations(2)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(DeflateServerFile)->Iterations(2)->Repetitions(3)->Unit(benchmark::kMillisecond);

class RatioReporter : public bench::TRatioReporter {
public:
    void PrintRatios() const
    {
        std::printf("\n%d units, 3 reports, 60 fields:\n", Units());
        const std::pair<const char*, const char*> pairs[] = {{"WriteBanner", "DeflateBanner"},
                                                             {"WriteServerFile", "DeflateServerFile"}};
        for (const auto& [writer, deflate] : pairs) {
            if (!Ran({writer, deflate, "EngineRead"})) continue;
            const double floor = Seconds("EngineRead") + Seconds(deflate);
            std::printf("  %-16s %.1f ms, floor %.1f ms (read %.1f + deflate %.1f): %.2f x the floor\n",
                        writer, Seconds(writer) * 1000, floor * 1000, Seconds("EngineRead") * 1000,
                        Seconds(deflate) * 1000, Seconds(writer) / floor);
        }
    }
};

}  // namespace

int main(int argc, char** argv)
{
    return qs::bench::RunWithRatios<RatioReporter>(argc, argv, [](RatioReporter& reporter) {
        reporter.PrintRatios();
        std::filesystem::remove_all(Folder());
    });
}
