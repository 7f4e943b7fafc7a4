// The main window's unit panel over a generated task (bench/GeneratedTask.h: the information report alone,
// the twelve months of 2024) of 50,000 units against the same over 1,000 units in one run:
//   Open    the grid's model reloaded for a period (what choosing a period or opening the task does) and its
//           first screen of rows read;
//   Last    the same, then the last unit's row read (scrolling to the end).
// Prints each ratio (goal: within 1.5x).
#include "bench/GeneratedTask.h"
#include "bench/RunWithRatios.h"
#include "platform/base/App.h"
#include "shell/ui/UnitGridModel.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace qs;

constexpr int kLarge = 50000;
constexpr int kSmall = 1000;
constexpr int kScreen = 40;  // the rows a screen of the grid shows

std::string Folder()
{
    static const std::string dir = [] {
        char tmpl[] = "/tmp/qs-unitpanel-bench-XXXXXX";
        return std::string(::mkdtemp(tmpl)) + "/";
    }();
    return dir;
}

struct TPanel {
    std::unique_ptr<bench::TGeneratedTaskIn> task;
    shell::ui::TUnitGridModel model;

    explicit TPanel(int units)
    {
        const std::string folder = Folder() + std::to_string(units) + "/";
        std::filesystem::create_directories(folder);
        task = std::make_unique<bench::TGeneratedTaskIn>(folder, units, 1);
        task->task.CurrentBbq = bench::Period(6);
    }

    // Reloads the period and reads the first screen (and the last row): the rows shown.
    int Open(bool last)
    {
        model.Reload(&task->task);
        int rows = 0;
        for (int row = 0; row < kScreen && row < model.rowCount(); ++row, ++rows)
            benchmark::DoNotOptimize(model.data(model.index(row, 0), Qt::DisplayRole));
        if (last) benchmark::DoNotOptimize(model.data(model.index(model.rowCount() - 1, 0), Qt::DisplayRole));
        return rows;
    }
};

// Both tasks live in one App: the engine is the App's.
struct TWorld {
    App app;
    TPanel large{kLarge};
    TPanel small{kSmall};
};

TWorld& World()
{
    static TWorld world;
    return world;
}

void BM_OpenLarge(benchmark::State& state)
{
    TPanel& p = World().large;
    for (auto _ : state) benchmark::DoNotOptimize(p.Open(false));
}

void BM_OpenSmall(benchmark::State& state)
{
    TPanel& p = World().small;
    for (auto _ : state) benchmark::DoNotOptimize(p.Open(false));
}

void BM_LastLarge(benchmark::State& state)
{
    TPanel& p = World().large;
    for (auto _ : state) benchmark::DoNotOptimize(p.Open(true));
}

void BM_LastSmall(benchmark::State& state)
{
    TPanel& p = World().small;
    for (auto _ : state) benchmark::DoNotOptimize(p.Open(true));
}

BENCHMARK(BM_OpenLarge)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_OpenSmall)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_LastLarge)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_LastSmall)->Unit(benchmark::kMillisecond)->Repetitions(3);

}  // namespace

int main(int argc, char** argv)
{
    return qs::bench::RunWithRatios<qs::bench::TRatioReporter>(argc, argv, [](const bench::TRatioReporter& r) {
        std::printf("\n%d units against %d (rows in the period: %d and %d):\n", kLarge, kSmall,
                    World().large.model.rowCount(), World().small.model.rowCount());
        const std::pair<const char*, const char*> pairs[] = {{"BM_OpenLarge", "BM_OpenSmall"},
                                                             {"BM_LastLarge", "BM_LastSmall"}};
        for (const auto& [large, small] : pairs)
            if (r.Ran({large, small}))
                std::printf("  %-13s %.3f ms against %.3f ms: %.2f x\n", large + 3, r.Seconds(large) * 1000,
                            r.Seconds(small) * 1000, r.Seconds(large) / r.Seconds(small));
        std::filesystem::remove_all(Folder());
    });
}
