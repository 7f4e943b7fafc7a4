// Copying and building datasets in a generated task (bench/GeneratedTask.h): 10,000 units, 20 reports and
// the twelve months of 2024, the same rows also in SQLite (one table per report, indexed by period, code
// and kind like the tables' main tag). Measured in the same run:
//   Copy       every unit of one period (the root and its subtree) copied into a new dataset (CopyDataset);
//              SQLite: a new database file with the same tables and indexes, filled by INSERT ... SELECT of
//              the period's rows of every table in one transaction.
//   SameUnit   the same-unit dataset over the twelve periods (BuildSameBbhDataset); SQLite: the information
//              rows of the twelve periods whose upper-cased code and kind are in the INTERSECT of the
//              periods' keys, inserted into a table of another database file in one transaction.
// Neither side syncs to disk (SQLite with synchronous=OFF). Prints the ratios and checks that both sides
// wrote the same number of records. QS_DATASET_BENCH_UNITS sets another number of units.
#include "bench/GeneratedTask.h"
#include "bench/RunFolder.h"
#include "bench/RunWithRatios.h"
#include "bench/SqliteExec.h"
#include "lib/IntList.h"
#include "platform/xbase/Field.h"
#include "units/datasets/DatasetFolders.h"
#include "units/datasets/ExportData.h"
#include "units/datasets/SameBbhFactory.h"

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

constexpr int kReports = 20;
constexpr int kCopiedPeriod = 5;
constexpr char kSameUnitName[] = "SAMEUNIT";

int Units()
{
    static const int units = [] {
        const char* e = std::getenv("QS_DATASET_BENCH_UNITS");
        return e && std::atoi(e) > bench::kGroups + 1 ? std::atoi(e) : 10000;
    }();
    return units;
}

std::string Folder()
{
    static const std::string dir = bench::MakeRunFolder("dataset");
    return dir;
}

void Exec(sqlite3* db, const std::string& sql) { bench::SqlExec(db, sql); }

std::int64_t Count(sqlite3* db, const std::string& sql)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    const std::int64_t n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    sqlite3_finalize(st);
    return n;
}

// The table's fields as SQLite columns (numbers REAL, the rest TEXT).
std::string Columns(const xbase::Table& table)
{
    std::string columns;
    for (int j = 1; j <= table.NumFields(); ++j) {
        const xbase::Field& f = table.FieldJ(j);
        columns += (j > 1 ? ", " : "") + f.Name() + (f.Type() == 'N' || f.Type() == 'F' ? " REAL" : " TEXT");
    }
    return columns;
}

std::string TableName(int r) { return "t" + std::to_string(r); }

struct TWorld : bench::TGeneratedTask {
    sqlite3* db = nullptr;
    int copies = 0;

    TWorld() : TGeneratedTask(Folder(), Units(), kReports)
    {
        sqlite3_open((Folder() + "source.db").c_str(), &db);
        Exec(db, "PRAGMA synchronous=OFF");
        Exec(db, "BEGIN");
        for (int r = 0; r < kReports; ++r) {
            xbase::Table& table = *tables[r];
            Exec(db, "CREATE TABLE " + TableName(r) + "(" + Columns(table) + ")");
            std::string marks;
            for (int j = 1; j <= table.NumFields(); ++j) marks += j > 1 ? ",?" : "?";
            sqlite3_stmt* insert = nullptr;
            sqlite3_prepare_v2(db, ("INSERT INTO " + TableName(r) + " VALUES(" + marks + ")").c_str(), -1,
                               &insert, nullptr);
            for (int rc = table.Top(); rc == 0 && !table.Eof(); rc = table.Skip(1)) {
                for (int j = 1; j <= table.NumFields(); ++j)
                    sqlite3_bind_text(insert, j, table.FieldJ(j).Str().c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_step(insert);
                sqlite3_reset(insert);
            }
            sqlite3_finalize(insert);
            Exec(db, "CREATE INDEX " + TableName(r) + "main ON " + TableName(r) + "(bbq, userid, btype)");
        }
        Exec(db, "COMMIT");
        task.CurrentBbq = bench::Period(kCopiedPeriod);
        task.CurrentUserid = bench::UnitId(0);
        task.CurrentBtype = "9";
        task.CurrentUpid = "";
    }
    ~TWorld() { sqlite3_close(db); }

    // A new dataset of every unit of the period; its records in all tables.
    std::string Copy()
    {
        const std::string name = "COPY" + std::to_string(++copies);
        lib::TIntList selected;
        units::datasets::CopyDataset(task, selected, name, units::datasets::ooOverwrite);
        return name;
    }

    // The same rows into a new database file; its file name.
    std::string SqlCopy()
    {
        const std::string file = Folder() + "copy" + std::to_string(++copies) + ".db";
        Exec(db, "ATTACH DATABASE '" + file + "' AS target");
        Exec(db, "PRAGMA target.synchronous=OFF");
        Exec(db, "BEGIN");
        for (int r = 0; r < kReports; ++r) {
            const std::string t = TableName(r);
            Exec(db, "CREATE TABLE target." + t + "(" + Columns(*tables[r]) + ")");
            Exec(db, "CREATE INDEX target." + t + "main ON " + t + "(bbq, userid, btype)");
            Exec(db, "INSERT INTO target." + t + " SELECT * FROM main." + t + " WHERE bbq='" +
                         bench::Period(kCopiedPeriod) + "'");
        }
        Exec(db, "COMMIT");
        Exec(db, "DETACH DATABASE target");
        return file;
    }

    void SameUnit() { units::datasets::BuildSameBbhDataset(task, kSameUnitName, task.BbqList); }

    void SqlSameUnit()
    {
        const std::string file = Folder() + "sameunit.db";
        Exec(db, "ATTACH DATABASE '" + file + "' AS target");
        Exec(db, "PRAGMA target.synchronous=OFF");
        Exec(db, "BEGIN");
        Exec(db, "CREATE TABLE IF NOT EXISTS target.t0(" + Columns(*tables[0]) + ")");
        Exec(db, "DELETE FROM target.t0");
        std::string keys;
        for (int p = 0; p < bench::kPeriods; ++p)
            keys += std::string(p ? " INTERSECT " : "") +
                    "SELECT upper(userid) || btype FROM t0 WHERE bbq='" + bench::Period(p) + "'";
        Exec(db, "INSERT INTO target.t0 SELECT * FROM main.t0 WHERE bbq BETWEEN '" + bench::Period(0) +
                     "' AND '" + bench::Period(bench::kPeriods - 1) + "' AND upper(userid) || btype IN (" +
                     keys + ")");
        Exec(db, "COMMIT");
        Exec(db, "DETACH DATABASE target");
    }

    // The records of the information table of a dataset.
    std::int64_t InfoRecords(const std::string& dataset)
    {
        api::TRpDataset t;
        t.FileNameOverride = units::datasets::DatasetFolder(task, dataset) + "/XXB.Dbf";
        t.Open();
        std::int64_t n = 0;
        for (int rc = t.Table()->Top(); rc == 0 && !t.Table()->Eof(); rc = t.Table()->Skip(1))
            n += t.Table()->Deleted() ? 0 : 1;
        return n;
    }
};

TWorld& World()
{
    static TWorld world;
    return world;
}

void RemoveDataset(const std::string& name)
{
    std::filesystem::remove_all(units::datasets::DatasetFolder(World().task, name));
}

void BM_Copy(benchmark::State& state)
{
    for (auto _ : state) {
        const std::string name = World().Copy();
        state.PauseTiming();
        RemoveDataset(name);
        state.ResumeTiming();
    }
}

void BM_SqlCopy(benchmark::State& state)
{
    for (auto _ : state) {
        const std::string file = World().SqlCopy();
        state.PauseTiming();
        std::filesystem::remove(file);
        state.ResumeTiming();
    }
}

void BM_SameUnit(benchmark::State& state)
{
    for (auto _ : state) World().SameUnit();
}

void BM_SqlSameUnit(benchmark::State& state)
{
    for (auto _ : state) World().SqlSameUnit();
}

BENCHMARK(BM_Copy)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_SqlCopy)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_SameUnit)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_SqlSameUnit)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void PrintRatios(const bench::TRatioReporter& r)
{
    TWorld& w = World();
    std::printf("\n%d units, %d reports, %d periods:\n", Units(), kReports, bench::kPeriods);
    if (r.Ran({"BM_Copy", "BM_SqlCopy"})) {
        const std::string name = w.Copy();
        const std::string file = w.SqlCopy();
        sqlite3* copy = nullptr;
        sqlite3_open(file.c_str(), &copy);
        std::printf(
            "  copy of a period:  %.2f x SQLite's INSERT ... SELECT; information records %lld (SQLite "
            "%lld)\n",
            r.Seconds("BM_Copy") / r.Seconds("BM_SqlCopy"), static_cast<long long>(w.InfoRecords(name)),
            static_cast<long long>(Count(copy, "SELECT count(*) FROM t0")));
        sqlite3_close(copy);
    }
    if (r.Ran({"BM_SameUnit", "BM_SqlSameUnit"})) {
        w.SameUnit();
        w.SqlSameUnit();
        sqlite3* same = nullptr;
        sqlite3_open((Folder() + "sameunit.db").c_str(), &same);
        std::printf(
            "  same-unit build:   %.2f x SQLite's INTERSECT; information records %lld (SQLite %lld)\n",
            r.Seconds("BM_SameUnit") / r.Seconds("BM_SqlSameUnit"),
            static_cast<long long>(w.InfoRecords(kSameUnitName)),
            static_cast<long long>(Count(same, "SELECT count(*) FROM t0")));
        sqlite3_close(same);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    return qs::bench::RunWithRatios<qs::bench::TRatioReporter>(
        argc, argv, [](const bench::TRatioReporter& r) { PrintRatios(r); });
}
