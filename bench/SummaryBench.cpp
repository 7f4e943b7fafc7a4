// The summary of a generated task of 10,000 units against SQLite: the summary of the root along the unit
// tree and the selective summary of every base unit, each against a GROUP BY of the same rows in an
// in-memory SQLite database: the query alone (the rows loaded beforehand, with an index), and the query
// after the rows were read from the task's tables into it. Reports B1 and B2 have four
// auto-sum cells, filled for the base units in the first period.
#include "audit/summary/SelectiveSum.h"
#include "audit/summary/Summary.h"
#include "bench/GeneratedTask.h"
#include "bench/RunWithRatios.h"
#include "bench/SqliteExec.h"
#include "share/api/storage/DbfAccess.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace qs {
namespace {

using bench::kGroups;
using bench::Period;
using bench::UnitId;

constexpr int kReports = 3;  // XXB, B1, B2

int Units()
{
    static const int units = [] {
        const char* e = std::getenv("QS_SUMMARY_BENCH_UNITS");
        return e && std::atoi(e) > kGroups + 1 ? std::atoi(e) : 10000;
    }();
    return units;
}

std::string Folder()
{
    static const std::string dir = [] {
        char tmpl[] = "/tmp/qs-summary-bench-XXXXXX";
        return std::string(::mkdtemp(tmpl)) + "/";
    }();
    return dir;
}

double Amount(std::int64_t recNo, int cell)
{
    return static_cast<double>((recNo * 37 + cell * 11) % 1000) / 4.0;
}

struct SumTask : bench::TGeneratedTask {
    sqlite3* db = nullptr;

    SumTask() : TGeneratedTask(Folder(), Units(), kReports)
    {
        sqlite3_open(":memory:", &db);
        bench::SqlExec(db, "BEGIN");
        for (int r = 1; r < kReports; ++r) {
            api::TReport& report = *task.Reports[static_cast<std::size_t>(r)].Object;
            report.IsAutoSum = 1;
            for (api::TDataCell* cell : report.DataCells) cell->isAutoSum = 1;
            const std::string name = "b" + std::to_string(r);
            bench::SqlExec(db,
                           "CREATE TABLE " + name +
                               "(bbq TEXT, userid TEXT, upid TEXT, btype TEXT, c0 REAL, c1 REAL, c2 REAL, "
                               "c3 REAL)");
            xbase::Table& table = *tables[static_cast<std::size_t>(r)];
            xbase::Table& xxb = *tables.front();
            for (int rc = table.Top(); rc == 0 && !table.Eof(); rc = table.Skip(1)) {
                if (api::RecGetBbq(table) != Period(0) || api::RecGetBtype(table) != "0") continue;
                std::string values;
                for (int c = 0; c < 4; ++c) {
                    const double amount = Amount(table.RecNo(), c);
                    api::DbfSetFloat(table, report.DataCells[static_cast<std::size_t>(c)]->GetDbFieldName(),
                                     amount);
                    values += "," + std::to_string(amount);
                }
                const std::string userid = api::RecGetUserid(table);
                api::SeekRecordKey(xxb, Period(0), userid, "0");
                bench::SqlExec(db, "INSERT INTO " + name + " VALUES('" + Period(0) + "','" + userid + "','" +
                                       api::RecGetUpid(xxb) + "','0'" + values + ")");
            }
            if (table.Flush() != 0) std::fprintf(stderr, "flush failed\n");
            bench::SqlExec(db, "CREATE INDEX " + name + "_key ON " + name + "(bbq, btype, upid)");
        }
        bench::SqlExec(db, "COMMIT");
        task.CurrentBbq = Period(0);
        task.CurrentUserid = UnitId(0);
        task.CurrentBtype = "9";
    }
    ~SumTask() { sqlite3_close(db); }
};

SumTask& TheTask()
{
    static SumTask t;
    return t;
}

void SummaryRoot(benchmark::State& state)
{
    SumTask& t = TheTask();
    const std::vector<api::TReport*> reports = audit::DataReports(t.task);
    for (auto _ : state) audit::SumUnit(t.task, reports, UnitId(0), true, false);
    xbase::Table& b1 = *t.tables[1];
    if (!api::SeekRecordKey(b1, Period(0), UnitId(0), "9") ||
        api::DbfGetFloat(b1, t.task.Reports[1].Object->DataCells[0]->GetDbFieldName()) <= 0)
        state.SkipWithError("the root holds no sum");
}

void SelectiveAll(benchmark::State& state)
{
    SumTask& t = TheTask();
    audit::TSelectiveSumOption option;
    option.Reports = "B1;B2";
    option.UnitId = UnitId(0);
    for (auto _ : state) audit::RunSelectiveSum(t.task, option);
    if (t.task.Reports[1].Object->DataCells[0]->Value.empty()) state.SkipWithError("no sum shown");
}

void SqliteGroupBy(benchmark::State& state)
{
    SumTask& t = TheTask();
    double total = 0;
    std::vector<sqlite3_stmt*> statements;
    for (const char* name : {"b1", "b2"}) {
        const std::string sql =
            std::string("SELECT upid, sum(c0), sum(c1), sum(c2), sum(c3), count(*) FROM ") + name +
            " WHERE bbq = '" + Period(0) + "' AND btype = '0' GROUP BY upid";
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(t.db, sql.c_str(), -1, &stmt, nullptr);
        statements.push_back(stmt);
    }
    for (auto _ : state) {
        total = 0;
        for (sqlite3_stmt* stmt : statements) {
            sqlite3_reset(stmt);
            while (sqlite3_step(stmt) == SQLITE_ROW) total += sqlite3_column_double(stmt, 1);
        }
    }
    for (sqlite3_stmt* stmt : statements) sqlite3_finalize(stmt);
    if (total <= 0) state.SkipWithError("no rows summed");
}

// The same GROUP BY with the rows read from the task's tables into SQLite first, as a summary must read them.
void SqliteLoadAndGroupBy(benchmark::State& state)
{
    SumTask& t = TheTask();
    double total = 0;
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open(":memory:", &db);
        total = 0;
        for (int r = 1; r < kReports; ++r) {
            bench::SqlExec(db, "CREATE TABLE b(upid TEXT, c0 REAL, c1 REAL, c2 REAL, c3 REAL)");
            sqlite3_stmt* insert = nullptr;
            sqlite3_prepare_v2(db, "INSERT INTO b VALUES(?, ?, ?, ?, ?)", -1, &insert, nullptr);
            bench::SqlExec(db, "BEGIN");
            api::TReport& report = *t.task.Reports[static_cast<std::size_t>(r)].Object;
            std::vector<const xbase::Field*> fields;
            for (api::TDataCell* cell : report.DataCells)
                fields.push_back(t.tables[static_cast<std::size_t>(r)]->FieldByName(cell->GetDbFieldName()));
            xbase::Table& table = *t.tables[static_cast<std::size_t>(r)];
            xbase::Table& xxb = *t.tables.front();
            for (bool found = api::SeekKey(table, api::PadBbq(Period(0))); found;
                 found = api::SeekNextKey(table, api::PadBbq(Period(0)))) {
                if (api::RecGetBtype(table) != "0") continue;
                api::SeekRecordKey(xxb, Period(0), api::RecGetUserid(table), "0");
                const std::string upid = api::RecGetUpid(xxb);
                sqlite3_reset(insert);
                sqlite3_bind_text(insert, 1, upid.c_str(), -1, SQLITE_TRANSIENT);
                for (int c = 0; c < 4; ++c)
                    sqlite3_bind_double(insert, c + 2,
                                        api::DbfFieldToFloat(fields[static_cast<std::size_t>(c)]));
                sqlite3_step(insert);
            }
            sqlite3_finalize(insert);
            bench::SqlExec(db, "COMMIT");
            sqlite3_stmt* stmt = nullptr;
            sqlite3_prepare_v2(
                db, "SELECT upid, sum(c0), sum(c1), sum(c2), sum(c3), count(*) FROM b GROUP BY upid", -1,
                &stmt, nullptr);
            while (sqlite3_step(stmt) == SQLITE_ROW) total += sqlite3_column_double(stmt, 1);
            sqlite3_finalize(stmt);
            bench::SqlExec(db, "DROP TABLE b");
        }
        sqlite3_close(db);
    }
    if (total <= 0) state.SkipWithError("no rows summed");
}

BENCHMARK(SummaryRoot)->Iterations(3)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(SelectiveAll)->Iterations(3)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(SqliteGroupBy)->Iterations(3)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(SqliteLoadAndGroupBy)->Iterations(3)->Repetitions(3)->Unit(benchmark::kMillisecond);

class RatioReporter : public bench::TRatioReporter {
public:
    void PrintRatios() const
    {
        std::printf("\n%d units, reports B1 and B2 of four auto-sum cells:\n", Units());
        for (const char* model : {"SummaryRoot", "SelectiveAll"})
            for (const char* peer : {"SqliteGroupBy", "SqliteLoadAndGroupBy"}) {
                if (!Ran({model, peer})) continue;
                std::printf("  %-13s %.3f ms, %-20s %.3f ms: %.2f x the peer (goal <= 1)\n", model,
                            Seconds(model) * 1000, peer, Seconds(peer) * 1000, Seconds(model) / Seconds(peer));
            }
    }
};

}  // namespace
}  // namespace qs

int main(int argc, char** argv)
{
    return qs::bench::RunWithRatios<qs::RatioReporter>(argc, argv, [](qs::RatioReporter& reporter) {
        reporter.PrintRatios();
        std::filesystem::remove_all(qs::Folder());
    });
}
