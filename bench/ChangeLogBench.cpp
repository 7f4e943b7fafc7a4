// The change-log viewer over a large log: its model (the viewer's grid reads nothing else) opened on a log
// of 500,000 rows and queried for one month of every unit, the first page read, against the same over a log
// of 5,000 rows of the same make-up (the twelve months of 2024, every other row of the queried report, so
// that the first page is full on both sides). The model reads the query's key range page by page, so both
// should take the same time.
// Prints the ratio (goal: within 1.5x) and the rows of the first page on both sides.
#include "audit/ChangeLogView.h"
#include "audit/ui/ChangeLogViewer.h"
#include "bench/RunFolder.h"
#include "bench/RunWithRatios.h"
#include "bench/UnitTree.h"
#include "platform/base/App.h"
#include "share/api/task/ChangeLog.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

using namespace qs;

constexpr int kLargeLog = 500000;
constexpr int kSmallLog = 5000;
const char* const kReports[] = {"JY", "SF"};

std::string Folder()
{
    static const std::string dir = bench::MakeRunFolder("changelog");
    return dir;
}

// A log of rows rows: row i changes cell i % 28 of report (i / 12) % 2 of unit (i / 48) % 1000 in month
// i % 12.
std::string WriteLog(int rows)
{
    const std::string folder = Folder() + std::to_string(rows) + "/";
    std::filesystem::create_directories(folder);
    const std::string file = api::GetChangeLogFileName(folder);
    api::TUpdatelogTable log;
    log.FileNameOverride = file;
    log.Open();
    std::fprintf(stderr, "Writing a change log of %d rows ...\n", rows);
    for (int i = 0; i < rows; ++i) {
        const std::string value = std::to_string(1000 + i % 977);
        const char* report = kReports[(i / 12) % 2];
        log.WriteRow({bench::Period(i % 12), bench::UnitId(1 + (i / 48) % 1000), "0", "R1", "PC", "录入员",
                      report, std::string(report) + "->C" + std::to_string(4 + i % 28), value, "0",
                      46000.0 + i % 300, ""});
    }
    return file;
}

struct TWorld {
    App app;
    std::string large = WriteLog(kLargeLog);
    std::string small = WriteLog(kSmallLog);
};

TWorld& World()
{
    static TWorld world;
    return world;
}

audit::TChangeLogQuery MonthQuery()
{
    audit::TChangeLogQuery query;
    query.Bbq = bench::Period(6);
    query.Report = "JY";
    return query;
}

// The viewer's model opened and queried: its first page read.
int FirstPage(const std::string& file)
{
    audit::ui::TChangeLogModel model(file);
    model.Query(MonthQuery());
    return model.rowCount();
}

void BM_FirstPageLargeLog(benchmark::State& state)
{
    const std::string& file = World().large;  // written before the clock runs
    for (auto _ : state) benchmark::DoNotOptimize(FirstPage(file));
}

void BM_FirstPageSmallLog(benchmark::State& state)
{
    const std::string& file = World().small;
    for (auto _ : state) benchmark::DoNotOptimize(FirstPage(file));
}

BENCHMARK(BM_FirstPageLargeLog)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_FirstPageSmallLog)->Unit(benchmark::kMillisecond)->Repetitions(3);

}  // namespace

int main(int argc, char** argv)
{
    return qs::bench::RunWithRatios<qs::bench::TRatioReporter>(argc, argv, [](const bench::TRatioReporter& r) {
        if (r.Ran({"BM_FirstPageLargeLog", "BM_FirstPageSmallLog"}))
            std::printf("\nfirst page over %d log rows: %.2f x over %d rows (rows shown: %d and %d)\n",
                        kLargeLog, r.Seconds("BM_FirstPageLargeLog") / r.Seconds("BM_FirstPageSmallLog"),
                        kSmallLog, FirstPage(World().large), FirstPage(World().small));
    });
}
