// Same-unit detection and the duplicate-code scan over a generated information table: 12 monthly periods
// of 50,000 base units; between two periods 5 % of the units change their code, half of those keeping
// their name (a new code altogether: found by the name rule), the other half their legal-person part
// under another city of the same province with a new name (found by the legal-person rule); 500 more
// units of another province repeat the legal-person part of 500 units (duplicate codes). The same rows
// also in SQLite (one table: period, code, legal-person part, name). Measured in the same run:
//   Search     the search without filters (TSameBbhCalcFactory: LoadPeriods and Find over the 12
//              periods); SQLite: three joins of the 12 periods, on the code, on the legal-person part
//              within the province and on the name, each counting its matches (its automatic indexes
//              made at query time, as the search makes its own).
//   Duplicates the duplicate-code scan of the last period (ScanDuplicateCodes); SQLite: GROUP BY the code
//              part ignoring case, HAVING more than one.
// Prints the ratios and what each side found. QS_SAMEUNIT_BENCH_UNITS sets another number of units.
#include "bench/RunFolder.h"
#include "bench/RunWithRatios.h"
#include "bench/SqliteExec.h"
#include "bench/UnitTree.h"
#include "platform/base/App.h"
#include "platform/xbase/Table.h"
#include "share/api/report/CalcRpf.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/Task.h"
#include "units/sameunit/DuplicateCodes.h"
#include "units/sameunit/SameBbhCalc.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace qs;

constexpr int kTwins = 500;
constexpr int kPeriods = 12;

int Units()
{
    static const int units = [] {
        const char* e = std::getenv("QS_SAMEUNIT_BENCH_UNITS");
        return e && std::atoi(e) > kTwins ? std::atoi(e) : 50000;
    }();
    return units;
}

std::string Folder()
{
    static const std::string dir = bench::MakeRunFolder("sameunit");
    return dir;
}

// A unit's code and name in one period.
struct TUnitState {
    std::string Code, Name;
};

std::string Legal(int u, int version)
{
    return "L" + std::to_string(10000000 + u) + "V" + std::to_string(version);
}

std::int64_t Count(sqlite3* db, const std::string& sql)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    const std::int64_t n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    sqlite3_finalize(st);
    return n;
}

struct TWorld {
    App app;
    api::TTask task;
    sqlite3* db = nullptr;

    TWorld()
    {
        task.FileName = Folder() + "TASK.PRJ";
        task.XxbName = "XXB";
        task.BbqType = 1;
        for (int p = 0; p < kPeriods; ++p) task.BbqList.push_back(bench::Period(p));
        task.CurrentBbq = task.BbqList.back();
        auto report = std::make_unique<api::TcalcRpf>(&task);
        report->Name = "XXB";
        report->Kind = api::rkBasic;
        report->SetGridSize(1, 2);
        for (int c = 0; c < 2; ++c) {
            api::TDataCell& dc = *report->GetCell(0, c)->MainCell()->GetDataCell();
            dc.DataType = api::dtC;
            dc.Width = 20;
        }
        report->IndexCells();
        report->OpenDataTable();
        xbase::Table& table = *report->CurrentTable->Table();
        task.Reports.push_back({report->Name, api::AdoptOwned<api::TReport>(std::move(report))});

        sqlite3_open((Folder() + "units.db").c_str(), &db);
        bench::SqlExec(db, "PRAGMA synchronous=OFF");
        bench::SqlExec(db, "BEGIN");
        bench::SqlExec(db, "CREATE TABLE u(bbq TEXT, code TEXT, legal TEXT, name TEXT)");
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO u VALUES(?,?,?,?)", -1, &insert, nullptr);

        std::fprintf(stderr, "Writing %d units x %d periods ...\n", Units(), kPeriods);
        std::vector<TUnitState> units(static_cast<std::size_t>(Units()));
        for (int u = 0; u < Units(); ++u)
            units[static_cast<std::size_t>(u)] = {"320100" + Legal(u, 0), "企业" + std::to_string(u)};
        for (int p = 0; p < kPeriods; ++p) {
            const std::string bbq = bench::Period(p);
            for (int u = 0; u < Units(); ++u) {
                TUnitState& s = units[static_cast<std::size_t>(u)];
                if (p > 0 && (u + p * 7919) % 20 == 0) {
                    if ((u / 20 + p) % 2 == 0)
                        s.Code = "3203" + std::to_string(10 + p) + Legal(u, p);  // a new code, the name kept
                    else
                        s = {"32" + std::to_string(10 + p) + "00" + s.Code.substr(6),  // the legal part kept
                             "企业" + std::to_string(u) + "-" + std::to_string(p)};
                }
            }
            auto write = [&](const std::string& code, const std::string& name) {
                api::AppendKeyRecord(&table, bbq, code, "0", name, "");
                sqlite3_bind_text(insert, 1, bbq.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(insert, 2, code.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(insert, 3, code.substr(6).c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(insert, 4, name.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_step(insert);
                sqlite3_reset(insert);
            };
            for (const TUnitState& s : units) write(s.Code, s.Name);
            for (int u = 0; u < kTwins; ++u)
                write("330100" + units[static_cast<std::size_t>(u)].Code.substr(6), "外省" + std::to_string(u));
        }
        if (table.Flush() != 0) std::fprintf(stderr, "flush failed\n");
        sqlite3_finalize(insert);
        bench::SqlExec(db, "COMMIT");
    }
    ~TWorld() { sqlite3_close(db); }

    // The suspected and exact units of the first period.
    std::pair<std::size_t, std::size_t> Search()
    {
        units::sameunit::TSameBbhOption option;
        option.Periods = task.BbqList;
        units::sameunit::TSameBbhCalcFactory factory(task, option, nullptr);
        factory.LoadPeriods();
        factory.Find();
        return {factory.Exact().front().Users.size(), factory.Suspected().front().Users.size()};
    }

    // The matches of the three joins.
    std::int64_t SqlJoin(const std::string& on)
    {
        std::string sql = "SELECT count(*) FROM u p0";
        for (int p = 1; p < kPeriods; ++p) {
            const std::string t = "p" + std::to_string(p), prev = "p" + std::to_string(p - 1);
            std::string cond = on;
            for (std::size_t at; (at = cond.find("$")) != std::string::npos;) cond.replace(at, 1, t);
            for (std::size_t at; (at = cond.find("#")) != std::string::npos;) cond.replace(at, 1, prev);
            sql += " JOIN u " + t + " ON " + t + ".bbq='" + bench::Period(p) + "' AND " + cond;
        }
        return Count(db, sql + " WHERE p0.bbq='" + bench::Period(0) + "'");
    }
    std::int64_t SqlSearch()
    {
        return SqlJoin("$.code=#.code") +
               SqlJoin("$.legal=#.legal AND substr($.code,1,2)=substr(#.code,1,2)") +
               SqlJoin("$.name=#.name");
    }

    // The units in duplicate groups.
    std::size_t Duplicates()
    {
        const units::sameunit::TDuplicateClasses classes =
            units::sameunit::ScanDuplicateCodes(task, {}, nullptr);
        return classes[0].size() + classes[1].size() + classes[2].size();
    }
    std::int64_t SqlDuplicates()
    {
        return Count(db, "SELECT sum(n) FROM (SELECT count(*) AS n FROM u WHERE bbq='" + task.CurrentBbq +
                             "' AND length(code)>6 GROUP BY lower(substr(code,7)) HAVING count(*)>1)");
    }
};

TWorld& World()
{
    static TWorld world;
    return world;
}

void BM_Search(benchmark::State& state)
{
    World();  // made before the timing
    for (auto _ : state) benchmark::DoNotOptimize(World().Search());
}

void BM_SqlSearch(benchmark::State& state)
{
    World();  // made before the timing
    for (auto _ : state) benchmark::DoNotOptimize(World().SqlSearch());
}

void BM_Duplicates(benchmark::State& state)
{
    World();  // made before the timing
    for (auto _ : state) benchmark::DoNotOptimize(World().Duplicates());
}

void BM_SqlDuplicates(benchmark::State& state)
{
    World();  // made before the timing
    for (auto _ : state) benchmark::DoNotOptimize(World().SqlDuplicates());
}

BENCHMARK(BM_Search)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqlSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Duplicates)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqlDuplicates)->Unit(benchmark::kMillisecond);

void PrintRatios(const bench::TRatioReporter& r)
{
    TWorld& w = World();
    std::printf("\n%d base units, %d periods:\n", Units(), kPeriods);
    if (r.Ran({"BM_Search", "BM_SqlSearch"})) {
        const auto [exact, suspected] = w.Search();
        std::printf(
            "  search without filters: %.2f x SQLite's joins (goal 3); exact %zu, suspected %zu "
            "(SQLite: code %lld, legal part %lld, name %lld)\n",
            r.Seconds("BM_Search") / r.Seconds("BM_SqlSearch"), exact, suspected,
            static_cast<long long>(w.SqlJoin("$.code=#.code")),
            static_cast<long long>(w.SqlJoin("$.legal=#.legal AND substr($.code,1,2)=substr(#.code,1,2)")),
            static_cast<long long>(w.SqlJoin("$.name=#.name")));
    }
    if (r.Ran({"BM_Duplicates", "BM_SqlDuplicates"}))
        std::printf("  duplicate-code scan:    %.2f x SQLite's GROUP BY (goal 2); units %zu (SQLite %lld)\n",
                    r.Seconds("BM_Duplicates") / r.Seconds("BM_SqlDuplicates"), w.Duplicates(),
                    static_cast<long long>(w.SqlDuplicates()));
}

}  // namespace

int main(int argc, char** argv)
{
    return qs::bench::RunWithRatios<qs::bench::TRatioReporter>(
        argc, argv, [](const bench::TRatioReporter& r) { PrintRatios(r); });
}
