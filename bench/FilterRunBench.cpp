// The filter run over a generated task of 20,000 units in the twelve months of 2024 (the showcase task's
// information table with the generated units added: a six-level tree of 340 summary units over 19,660 base
// units, each with an industry code) against SQLite selecting the same records by its indexes.
//   All       every base unit of every month passing the filter (LEFT(B7,1)="C") & (B7<>"C17"); SQLite: the
//             same predicate over each month's rows by the (bbq, userid, btype) index.
//   Subtree   every unit below the root unit of the generated tree, depth first, passing the filter; SQLite:
//             a recursive query along the (bbq, upid) index.
// Prints the ratios, the records handed over, the index seeks per visited record and the index pages the
// last timed run read from the file (those the page cache did not keep from the runs before).
#include "analysis/FilterCalc.h"
#include "bench/RunWithRatios.h"
#include "bench/ShowcaseWorld.h"
#include "bench/SqliteExec.h"
#include "lib/RtlText.h"
#include "platform/xbase/CdxFile.h"
#include "platform/xbase/Index.h"
#include "platform/xbase/Table.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/Task.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace qs;

constexpr int kUnits = 20000;
constexpr int kMonths = 12;
constexpr int kBranching = 4;  // summary units below each summary unit of levels 0 to 3
constexpr char kFilter[] = "(LEFT(B7,1)=\"C\") & (B7<>\"C17\")";
const char* const kIndustries[] = {"C31", "C26", "C39", "C17", "C13", "G", "A", "C31"};

void Exec(sqlite3* db, const std::string& sql) { bench::SqlExec(db, sql); }

std::string Month(int m)
{
    char b[16];
    std::snprintf(b, sizeof b, "2024%02d--", m + 1);
    return b;
}

// Unit 0 is the root; units 1..340 the summary units of levels 1 to 4 (4, 16, 64, 256), numbered level by
// level; the rest base units under the 256 units of level 4.
std::string UnitId(int u) { return "339" + std::to_string(100000000000 + u); }
constexpr int kSummaries = 4 + 16 + 64 + 256;
bool IsSummary(int u) { return u <= kSummaries; }
int UpperOf(int u)
{
    if (u <= kSummaries) return (u - 1) / kBranching;
    return kSummaries - 255 + (u - kSummaries - 1) % 256;
}

class TWorld : public bench::TShowcaseWorld {
public:
    TWorld() : TShowcaseWorld("filterrun")
    {
        industry = task.GetXxbReport()->FindDataCell("B7")->GetDbFieldName();
        sqlite3_open(":memory:", &db);
        Exec(db, "CREATE TABLE xxb(bbq TEXT, userid TEXT, btype TEXT, upid TEXT, hy TEXT)");
        Generate();
        Exec(db, "CREATE INDEX xxbmain ON xxb(bbq, userid, btype)");
        Exec(db, "CREATE INDEX xxbtree ON xxb(bbq, upid)");
        filter = std::make_unique<analysis::TFilterCalcFactory>(nullptr, &task);
        filter->BBQOption.SelectKind = analysis::bsFixBBQ;
        for (int m = 0; m < kMonths; ++m) filter->BBQOption.FixedBBQs.push_back(Month(m));
        filter->Filter.Zz = kFilter;
    }
    ~TWorld() { sqlite3_close(db); }

    void Generate()
    {
        xbase::Table& xxb = *task.XxbTable();
        Exec(db, "BEGIN");
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO xxb VALUES(?,?,?,?,?)", -1, &insert, nullptr);
        const auto insertRow = [&](const std::string(&values)[5]) {
            for (int i = 0; i < 5; ++i)
                sqlite3_bind_text(insert, i + 1, values[i].c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        };
        // The showcase's own units are in the table too.
        for (int rc = xxb.Top(); rc == 0 && !xxb.Eof(); rc = xxb.Skip(1))
            if (!xxb.Deleted())
                insertRow({api::RecGetBbq(xxb), api::RecGetUserid(xxb), api::RecGetBtype(xxb),
                           lib::Trim(api::RecGetUpid(xxb)), lib::Trim(api::RecGetField(xxb, industry))});
        for (int m = 0; m < kMonths; ++m)
            for (int u = 0; u < kUnits; ++u) {
                const std::string btype = IsSummary(u) ? "9" : "0";
                const std::string upid = u == 0 ? std::string() : UnitId(UpperOf(u));
                const std::string hy = kIndustries[u % 8];
                api::DbfGoRecord(xxb, api::AppendKeyRecord(&xxb, Month(m), UnitId(u), btype, "", upid));
                api::RecSetField(xxb, industry, hy);
                insertRow({Month(m), UnitId(u), btype, upid, hy});
            }
        sqlite3_finalize(insert);
        Exec(db, "COMMIT");
        if (xxb.Flush() != 0) std::exit(1);
    }

    // One run; the records handed over and the seeks kept.
    void Run(bool subtree)
    {
        filter->BBhRange = subtree ? analysis::brAllsubNodesofCurrentNode : analysis::brAllBBH;
        filter->BtypeOption = subtree ? analysis::BoAllUser : analysis::boBasicUser;
        task.CurrentUserid = UnitId(0);
        const std::int64_t before = filter->Seeks;
        const xbase::CdxFile* cdx = xbase::TableIndex::Of(*task.XxbTable())->Cdx();
        const std::uint64_t pagesBefore = cdx ? cdx->PagesRead() : 0;
        handed = 0;
        filter->ForEachMatch([this](api::TReport&) { ++handed; });
        seeks = filter->Seeks - before;
        pagesRead[subtree ? 1 : 0] = (cdx ? cdx->PagesRead() : 0) - pagesBefore;
    }

    // The records of the selection with the predicate, or without it (every record the run visits).
    std::int64_t Sql(bool subtree, bool withPredicate = true)
    {
        std::int64_t rows = 0;
        const auto count = [](void* n, int, char**, char**) {
            ++*static_cast<std::int64_t*>(n);
            return 0;
        };
        const std::string predicate = withPredicate ? "substr(hy,1,1)='C' AND hy<>'C17'" : "1";
        for (int m = 0; m < kMonths; ++m) {
            const std::string bbq = "'" + Month(m) + "'";
            const std::string sql =
                subtree ? "WITH RECURSIVE sub(userid, btype, hy) AS (SELECT userid, btype, hy FROM xxb WHERE "
                          "bbq=" +
                              bbq + " AND upid='" + UnitId(0) +
                              "' UNION ALL SELECT x.userid, x.btype, x.hy FROM sub JOIN xxb x ON x.bbq=" + bbq +
                              " AND x.upid=sub.userid WHERE sub.btype='9') SELECT userid FROM sub WHERE " +
                              predicate
                        : "SELECT userid FROM xxb INDEXED BY xxbmain WHERE bbq=" + bbq +
                              (withPredicate ? " AND btype='0' AND " : " AND ") + predicate;
            char* error = nullptr;
            if (sqlite3_exec(db, sql.c_str(), count, &rows, &error) != SQLITE_OK) {
                std::fprintf(stderr, "%s\n", error ? error : "?");
                std::exit(1);
            }
        }
        return rows;
    }

    std::string industry;
    sqlite3* db = nullptr;
    std::unique_ptr<analysis::TFilterCalcFactory> filter;
    std::int64_t handed = 0, seeks = 0;
    // Per kind of run (all, subtree): the index pages its last run read from the file (not found cached).
    std::uint64_t pagesRead[2] = {0, 0};
};

TWorld& World()
{
    static TWorld world;
    return world;
}

void BM_FilterAll(benchmark::State& state)
{
    for (auto _ : state) World().Run(false);
}

void BM_SqlAll(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(World().Sql(false));
}

void BM_FilterSubtree(benchmark::State& state)
{
    for (auto _ : state) World().Run(true);
}

void BM_SqlSubtree(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(World().Sql(true));
}

BENCHMARK(BM_FilterAll)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_SqlAll)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_FilterSubtree)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_SqlSubtree)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void PrintRatios(const bench::TRatioReporter& r)
{
    const auto report = [&](const char* what, const char* mine, const char* peer, bool subtree) {
        if (!r.Ran({mine, peer})) return;
        const std::uint64_t pagesRead = World().pagesRead[subtree ? 1 : 0];  // of the last timed run
        World().Run(subtree);
        const std::int64_t sqlRows = World().Sql(subtree);
        // The records the run walks: every unit of the months, or of the tree below the root.
        const double visited = static_cast<double>(World().Sql(subtree, false));
        std::printf(
            "%s: %.2f x SQLite's time; %lld records handed over (SQLite %lld); %.4f index seeks per "
            "visited record; %llu index pages read from the file\n",
            what, r.Seconds(mine) / r.Seconds(peer), static_cast<long long>(World().handed),
            static_cast<long long>(sqlRows), static_cast<double>(World().seeks) / visited,
            static_cast<unsigned long long>(pagesRead));
    };
    report("all units", "BM_FilterAll", "BM_SqlAll", false);
    report("subtree", "BM_FilterSubtree", "BM_SqlSubtree", true);
}

}  // namespace

int main(int argc, char** argv)
{
    return qs::bench::RunWithRatios<qs::bench::TRatioReporter>(
        argc, argv, [](const bench::TRatioReporter& r) { PrintRatios(r); });
}
