// The main window's unit panel over a generated task (bench/GeneratedTask.h: the information report alone,
// the twelve months of 2024) of 50,000 units against the same over 1,000 units in one run:
//   Open    the grid's model reloaded for a period (what choosing a period or opening the task does) and its
//           first screen of rows read;
//   Last    the same, then the rows fetched to the end and the last unit's row read (scrolling to the end);
//   Move    the same as Open, then the row of a unit in the middle of the period found and read (another
//           unit chosen in the tree or by its code).
// A period read whole is kept by the list until its index changes, so Last and Move are measured twice: on a
// period seen before (what the goal is about: choosing units and scrolling in the period one works in) and on
// its first visit (the kept lists forgotten before each run).
// Prints each ratio (goal: within 1.5x). Also "列出全部基层单位" over the 50,000 units (the filter's query
// run over the period and the grid reloaded with its first screen) against SQLite selecting the same rows in
// key order from a table of the same records (goal: within 2x).
#include "bench/GeneratedTask.h"
#include "bench/RunFolder.h"
#include "bench/RunWithRatios.h"
#include "bench/SqliteExec.h"
#include "formula/Install.h"
#include "lib/IntList.h"
#include "platform/base/App.h"
#include "shell/UnitList.h"
#include "shell/ui/UnitGridModel.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qs;

constexpr int kLarge = 50000;
constexpr int kSmall = 1000;
constexpr int kScreen = 40;  // the rows a screen of the grid shows

std::string Folder()
{
    static const std::string dir = bench::MakeRunFolder("unitpanel");
    return dir;
}

struct TPanel {
    std::unique_ptr<bench::TGeneratedTaskIn> task;
    shell::ui::TUnitGridModel model;

    explicit TPanel(int count) : units(count)
    {
        const std::string folder = Folder() + std::to_string(count) + "/";
        std::filesystem::create_directories(folder);
        task = std::make_unique<bench::TGeneratedTaskIn>(folder, count, 1);
        task->task.CurrentBbq = bench::Period(6);
    }

    enum class TThen { Nothing, Last, Middle };

    // Reloads the period and reads the first screen, then what `then` says: the rows shown.
    int Open(TThen then)
    {
        model.Reload(&task->task);
        int rows = 0;
        for (int row = 0; row < kScreen && row < model.rowCount(); ++row, ++rows)
            benchmark::DoNotOptimize(model.data(model.index(row, 0), Qt::DisplayRole));
        if (then == TThen::Last) {
            while (model.canFetchMore({})) model.fetchMore({});
            benchmark::DoNotOptimize(model.data(model.index(model.rowCount() - 1, 0), Qt::DisplayRole));
        } else if (then == TThen::Middle) {
            const int row = model.Units().RowOfUnit(bench::UnitId(units / 2), "");
            if (row < 0) std::abort();
            benchmark::DoNotOptimize(model.data(model.index(row, 0), Qt::DisplayRole));
        }
        return rows;
    }
    int units = 0;
};

// Both tasks live in one App: the engine is the App's.
struct TWorld {
    App app;
    bool formulas = (formula::Install(app), true);
    TPanel large{kLarge};
    TPanel small{kSmall};
    sqlite3* db = nullptr;
    std::string bbq = bench::Period(6);

    TWorld()
    {
        // The peer: the information records of every period, keyed as the information table's main tag.
        sqlite3_open((Folder() + "xxb.db").c_str(), &db);
        bench::SqlExec(db, "CREATE TABLE xxb(bbq TEXT, userid TEXT, btype TEXT, username TEXT, upid TEXT)");
        bench::SqlExec(db, "BEGIN");
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO xxb VALUES(?,?,?,?,?)", -1, &insert, nullptr);
        for (int p = 0; p < bench::kPeriods; ++p)
            for (int u = 0; u < kLarge; ++u) {
                const std::string values[] = {bench::Period(p), bench::UnitId(u),
                                              bench::IsSummary(u) ? "9" : "0", "单位" + std::to_string(u),
                                              bench::UpidOf(u)};
                for (int j = 0; j < 5; ++j)
                    sqlite3_bind_text(insert, j + 1, values[j].c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_step(insert);
                sqlite3_reset(insert);
            }
        sqlite3_finalize(insert);
        bench::SqlExec(db, "COMMIT");
        bench::SqlExec(db, "CREATE INDEX main ON xxb(bbq, userid, btype)");
    }
    ~TWorld() { sqlite3_close(db); }

    // "列出全部基层单位": the filter's condition run over the period, the grid reloaded on what matched.
    int BaseUnits()
    {
        api::TTask& task = large.task->task;
        const shell::TUnitFilter& filter = *shell::FindUnitFilter("aBtypeFilter");
        task.ClearQbeItems();
        task.QueryRecNos->Clear();
        task.SetQbeCondition(task.GetXxbReport(), shell::UnitFilterCondition(task, filter));
        shell::RunQbeQuery(task);
        return large.Open(TPanel::TThen::Nothing) + task.QueryRecNos->Count();
    }
    int SqlBaseUnits()
    {
        sqlite3_stmt* select = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT rowid FROM xxb WHERE bbq = ? AND btype = '0' ORDER BY bbq, userid, btype",
                           -1, &select, nullptr);
        sqlite3_bind_text(select, 1, bbq.c_str(), -1, SQLITE_TRANSIENT);
        std::vector<std::int64_t> rows;
        while (sqlite3_step(select) == SQLITE_ROW) rows.push_back(sqlite3_column_int64(select, 0));
        sqlite3_finalize(select);
        return static_cast<int>(rows.size());
    }
};

TWorld& World()
{
    static TWorld world;
    return world;
}

using TThen = TPanel::TThen;

template <TThen then, bool large, bool firstVisit = false>
void BM_Panel(benchmark::State& state)
{
    TPanel& p = large ? World().large : World().small;
    for (auto _ : state) {
        if (firstVisit) shell::ForgetKeptPeriods();
        benchmark::DoNotOptimize(p.Open(then));
    }
}

void BM_BaseUnits(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(World().BaseUnits());
    World().large.task->task.ClearQbeItems();
    World().large.task->task.QueryRecNos->Clear();
}

void BM_SqlBaseUnits(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(World().SqlBaseUnits());
}

BENCHMARK(BM_Panel<TThen::Nothing, true>)->Name("BM_OpenLarge")->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_Panel<TThen::Nothing, false>)->Name("BM_OpenSmall")->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_Panel<TThen::Last, true>)->Name("BM_LastLarge")->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_Panel<TThen::Last, false>)->Name("BM_LastSmall")->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_Panel<TThen::Middle, true>)->Name("BM_MoveLarge")->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_Panel<TThen::Middle, false>)->Name("BM_MoveSmall")->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_Panel<TThen::Last, true, true>)
    ->Name("BM_LastLargeFirst")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3);
BENCHMARK(BM_Panel<TThen::Last, false, true>)
    ->Name("BM_LastSmallFirst")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3);
BENCHMARK(BM_Panel<TThen::Middle, true, true>)
    ->Name("BM_MoveLargeFirst")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3);
BENCHMARK(BM_Panel<TThen::Middle, false, true>)
    ->Name("BM_MoveSmallFirst")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3);
BENCHMARK(BM_BaseUnits)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_SqlBaseUnits)->Unit(benchmark::kMillisecond)->Repetitions(3);

}  // namespace

int main(int argc, char** argv)
{
    return qs::bench::RunWithRatios<qs::bench::TRatioReporter>(argc, argv, [](const bench::TRatioReporter& r) {
        World().large.model.Reload(&World().large.task->task);  // without the filter of the last run
        std::printf("\n%d units against %d (rows in the period: %d and %d):\n", kLarge, kSmall,
                    World().large.model.Units().Count(), World().small.model.Units().Count());
        const std::pair<const char*, const char*> pairs[] = {
            {"BM_OpenLarge", "BM_OpenSmall"},           {"BM_LastLarge", "BM_LastSmall"},
            {"BM_MoveLarge", "BM_MoveSmall"},           {"BM_LastLargeFirst", "BM_LastSmallFirst"},
            {"BM_MoveLargeFirst", "BM_MoveSmallFirst"}, {"BM_BaseUnits", "BM_SqlBaseUnits"}};
        for (const auto& [large, small] : pairs)
            if (r.Ran({large, small}))
                std::printf("  %-18s %.3f ms against %.3f ms: %.2f x\n", large + 3, r.Seconds(large) * 1000,
                            r.Seconds(small) * 1000, r.Seconds(large) / r.Seconds(small));
    });
}
