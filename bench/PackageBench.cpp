// Writing data packages of a large task: a generated task of 20,000 units with three reports (the
// information report with 10 text fields, two basic reports with 25 number fields each: 60 fields).
// Measured: the banner package (".QYD") and the report server's data file (".JMZ") of every unit, written
// by the submit drivers. The floor, measured in the same run: the table engine reading the same records
// along their main tags (a seek per unit and report, every field read), plus zlib deflating the same
// inflated text at the default level. The ratios say how far each writer stays above that floor.
// Loading: the same two files loaded into an empty copy of the task (through the read buffer and a
// streaming inflate), against SQLite inserting the same rows into three keyed tables in one transaction
// in the same run; the peak resident size after each load is printed, so that its growth with the package
// shows. QS_PACKAGE_BENCH_UNITS sets another number of units (the load figures are asked for at 50,000).
#include <benchmark/benchmark.h>

#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/PackageTask.h"
#include "bench/RunWithRatios.h"
#include "lib/IntList.h"
#include "lib/Stream.h"
#include "lib/ZStream.h"
#include "packages/BrindlenSubmit.h"
#include "packages/Install.h"
#include "packages/LoadData.h"
#include "platform/base/App.h"
#include "platform/xbase/Field.h"
#include "platform/xbase/Index.h"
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

namespace {

using namespace qs;

using bench::Folder;
using bench::kBbq;
using Task = bench::TPackageTask;
using bench::UnitId;
using bench::Units;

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

// The load target: an empty copy of the task; every load replaces the units of the one before.
Task& Target()
{
    static Task t(Folder() + "target/", false);
    return t;
}

long PeakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

long g_rssAfterBanner = 0, g_rssAfterServerFile = 0;

void Load(benchmark::State& state, const std::string& fileName, long& rss)
{
    if (!TheTask().WritePackage(fileName)) state.SkipWithError("nothing written");
    Task& target = Target();
    // Units are known already after the first load; the driver's question is answered by the unit checks.
    for (auto _ : state) {
        auto loader = lib::TMyInterfacedObject::Create<packages::TBrindlenLoadData>();
        loader->SetTask(target.facade);
        bool accepted = false;
        loader->BeginLoad(Folder() + fileName, target.facade, accepted, 0);
        if (!loader->Load(nullptr, Folder() + fileName)) state.SkipWithError("load failed");
    }
    rss = PeakRssKiB();
}

void LoadBanner(benchmark::State& state) { Load(state, "data.QYD", g_rssAfterBanner); }
void LoadServerFile(benchmark::State& state) { Load(state, "data.JMZ", g_rssAfterServerFile); }

// SQLite inserting the same rows (key and every field of the three reports) in one transaction.
void SqliteInsert(benchmark::State& state)
{
    Task& t = TheTask();
    const std::string db = Folder() + "peer.sqlite";
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(db);
        sqlite3* handle = nullptr;
        sqlite3_open(db.c_str(), &handle);
        state.ResumeTiming();
        sqlite3_exec(handle, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
        sqlite3_exec(handle, "BEGIN", nullptr, nullptr, nullptr);
        for (std::size_t r = 0; r < t.tables.size(); ++r) {
            std::string create = "CREATE TABLE t" + std::to_string(r) + "(bbq TEXT, userid TEXT, btype TEXT";
            std::string insert = "INSERT INTO t" + std::to_string(r) + " VALUES(?,?,?";
            for (std::size_t c = 0; c < t.fields[r].size(); ++c) {
                create += std::string(", f") + std::to_string(c) + (r == 0 ? " TEXT" : " REAL");
                insert += ",?";
            }
            sqlite3_exec(handle, (create + ", PRIMARY KEY(bbq, userid, btype))").c_str(), nullptr, nullptr,
                         nullptr);
            sqlite3_stmt* stmt = nullptr;
            sqlite3_prepare_v2(handle, (insert + ")").c_str(), -1, &stmt, nullptr);
            for (int u = 0; u < Units(); ++u) {
                const std::string id = UnitId(u);
                sqlite3_bind_text(stmt, 1, kBbq, -1, SQLITE_STATIC);
                sqlite3_bind_text(stmt, 2, id.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(stmt, 3, u == 0 ? "9" : "0", -1, SQLITE_STATIC);
                for (std::size_t c = 0; c < t.fields[r].size(); ++c) {
                    const int column = static_cast<int>(c) + 4;
                    if (r == 0) {
                        const std::string value = "单位" + std::to_string(u) + "-" + std::to_string(c);
                        sqlite3_bind_text(stmt, column, value.c_str(), -1, SQLITE_TRANSIENT);
                    } else {
                        sqlite3_bind_double(stmt, column, u * 31 + static_cast<double>(c) + 0.25);
                    }
                }
                if (sqlite3_step(stmt) != SQLITE_DONE) state.SkipWithError("sqlite insert failed");
                sqlite3_reset(stmt);
            }
            sqlite3_finalize(stmt);
        }
        sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(handle);
    }
}

BENCHMARK(WriteBanner)->Iterations(2)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteServerFile)->Iterations(2)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(EngineRead)->Iterations(2)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(DeflateBanner)->Iterations(2)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(DeflateServerFile)->Iterations(2)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadBanner)->Iterations(2)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadServerFile)->Iterations(2)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(SqliteInsert)->Iterations(2)->Repetitions(3)->Unit(benchmark::kMillisecond);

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
        for (const auto& [loader, rss] :
             {std::pair{"LoadBanner", g_rssAfterBanner}, std::pair{"LoadServerFile", g_rssAfterServerFile}}) {
            if (!Ran({loader, "SqliteInsert"})) continue;
            std::printf("  %-16s %.1f ms, SQLite inserting the same rows %.1f ms: %.2f x; peak RSS %ld KiB\n",
                        loader, Seconds(loader) * 1000, Seconds("SqliteInsert") * 1000,
                        Seconds(loader) / Seconds("SqliteInsert"), rss);
        }
    }
};

}  // namespace

int main(int argc, char** argv)
{
    return qs::bench::RunWithRatios<RatioReporter>(argc, argv,
                                                   [](RatioReporter& reporter) { reporter.PrintRatios(); });
}
