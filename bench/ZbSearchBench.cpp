// The indicator search over 200 basic reports of 2,000 data cells each (40 rows x 50 columns, one cell per
// report named "主营业务收入", the others "指标r_c"), added to the showcase task.
//   Window    the result window's run as the main window starts it: every cell told to the window, which
//             lets pending events through, then the hits listed (the goal: under a second).
//   Engine    the same walk with the place callback keeping the cell's name only.
//   Plain     the peer: the same 400,000 indicator names in one vector, upper-cased and searched.
// Prints the window's seconds against the goal, window / plain and engine / plain, and the hits found.
#include "analysis/ZbSearch.h"
#include "analysis/ui/ZbSearchDialogs.h"
#include "bench/RunWithRatios.h"
#include "bench/ShowcaseWorld.h"
#include "platform/encoding/Gbk.h"
#include "scripts/sampletask/SampleBuild.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/task/Task.h"

#include <QApplication>
#include <QListWidget>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace qs;

constexpr int kReports = 200;
constexpr int kRows = 40;
constexpr int kCols = 50;
constexpr char kWanted[] = "主营业务收入";

class TWorld : public bench::TShowcaseWorld {
public:
    TWorld() : TShowcaseWorld("zbsearch", TData::Closed)
    {
        for (int n = 0; n < kReports; ++n) {
            auto owned = sample::NewReport(task, "S" + std::to_string(n), api::rkBasic, kRows, kCols);
            api::TReport& r = *owned;
            for (int row = 0; row < kRows; ++row)
                for (int col = 0; col < kCols; ++col) {
                    api::TDataCell& data = sample::Data(r, row, col, api::dtN, 14, 2);
                    data.DetailName = row == 5 && col == 5
                                          ? std::string(kWanted)
                                          : "指标" + std::to_string(row) + "_" + std::to_string(col);
                    names.push_back(data.DetailName);
                }
            r.IndexCells();
            task.AddReport(api::AdoptOwned<api::TReport>(std::move(owned)));
        }
    }

    std::vector<std::string> names;
    std::size_t hits = 0;
};

TWorld& World()
{
    static TWorld world;
    return world;
}

void BM_SearchWindow(benchmark::State& state)
{
    TWorld& world = World();
    for (auto _ : state) {
        analysis::ui::TfrmSearchResult window(world.task, {});
        window.Run(kWanted, analysis::kSearchBasicReports);
        world.hits = static_cast<std::size_t>(window.list->count());
    }
}

void BM_SearchEngine(benchmark::State& state)
{
    TWorld& world = World();
    std::string place;
    for (auto _ : state) {
        const auto hits = analysis::SearchZbs(world.task, kWanted, analysis::kSearchBasicReports,
                                              [&place](const api::TReport&, const std::string& name) {
                                                  place = name;
                                                  return true;
                                              });
        benchmark::DoNotOptimize(hits.size());
    }
}

void BM_PlainScan(benchmark::State& state)
{
    TWorld& world = World();
    const std::string wanted = enc::AsciiUpper(kWanted);
    for (auto _ : state) {
        std::size_t found = 0;
        for (const std::string& name : world.names)
            if (enc::AsciiUpper(name).find(wanted) != std::string::npos) ++found;
        benchmark::DoNotOptimize(found);
    }
}

BENCHMARK(BM_SearchWindow)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_SearchEngine)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_PlainScan)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void PrintRatios(const bench::TWallRatioReporter& r)
{
    if (r.Ran({"BM_SearchWindow"}))
        std::printf("search window over %d reports of %d cells: %.3f s (goal: under 1 s), %zu hits\n",
                    kReports, kRows * kCols, r.Seconds("BM_SearchWindow"), World().hits);
    if (r.Ran({"BM_SearchWindow", "BM_PlainScan"}))
        std::printf("window / plain scan: %.2f\n", r.Seconds("BM_SearchWindow") / r.Seconds("BM_PlainScan"));
    if (r.Ran({"BM_SearchEngine", "BM_PlainScan"}))
        std::printf("engine / plain scan: %.2f\n", r.Seconds("BM_SearchEngine") / r.Seconds("BM_PlainScan"));
}

}  // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication qt(argc, argv);
    return qs::bench::RunWithRatios<qs::bench::TWallRatioReporter>(
        argc, argv, [](const bench::TWallRatioReporter& r) { PrintRatios(r); });
}
