// Copying data between two generated tasks (bench/GeneratedTask.h) through an update script: 10,000 units
// x 10 reports of four cells, every report paired with the report of the same name and every cell with the
// cell of the same field name (field to field, no formulas), the last period copied over the destination's
// records of that period. Peer in the same run: SQLite holding both tasks' rows (one table per report,
// unique on period, code and kind like the tables' main tag), one INSERT OR REPLACE ... SELECT per report
// with the same column mapping, in one transaction. Neither side syncs to disk (SQLite with
// synchronous=OFF). Prints the ratio (goal: within 2x) and checks that both sides copied every unit.
// QS_TASKCOPY_BENCH_UNITS sets another number of units.
#include "bench/ConfirmingPort.h"
#include "bench/GeneratedTask.h"
#include "bench/RunFolder.h"
#include "bench/RunWithRatios.h"
#include "bench/SqliteExec.h"
#include "formula/Install.h"
#include "lib/Progress.h"
#include "platform/ui/UserInteraction.h"
#include "platform/xbase/Field.h"
#include "share/api/report/Report.h"
#include "share/api/storage/RpRecord.h"
#include "units/scripts/UpdateScript.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qs;

constexpr int kReports = 10;

int Units()
{
    static const int units = [] {
        const char* e = std::getenv("QS_TASKCOPY_BENCH_UNITS");
        return e && std::atoi(e) > bench::kGroups + 1 ? std::atoi(e) : 10000;
    }();
    return units;
}

std::string Folder()
{
    static const std::string dir = bench::MakeRunFolder("taskcopy");
    return dir;
}

std::string Make(const std::string& path)
{
    std::filesystem::create_directories(path);
    return path;
}

// The table fields of a report's four cells.
std::vector<std::string> CellFields(const api::TTask& task, int r)
{
    std::vector<std::string> names;
    const api::TReport& report = *task.Reports[static_cast<std::size_t>(r)].Object;
    for (int c = 0; c < 4; ++c)
        names.push_back(report.GetCell(0, c)->MainCell()->GetDataCell()->GetDbFieldName());
    return names;
}

std::string TableName(const char* side, int r) { return std::string(side) + std::to_string(r); }

struct TWorld : bench::TGeneratedTask {
    bench::TGeneratedTaskIn dest;
    units::scripts::TUpdateScript script;
    sqlite3* db = nullptr;

    TWorld()
        : TGeneratedTask(Make(Folder() + "src/"), Units(), kReports),
          dest(Make(Folder() + "dst/"), Units(), kReports)
    {
        formula::Install(app);
        // "覆盖" with "以后不再询问" for the units the destination holds already.
        ui::InstallPort(std::make_unique<bench::TConfirmingPort>(0 | ui::kChoiceCheck1));
        // Values to copy: the source's four cells of every record.
        for (std::size_t r = 1; r < tables.size(); ++r) {
            xbase::Table& t = *tables[r];
            const std::vector<std::string> fields = CellFields(task, static_cast<int>(r));
            for (int rc = t.Top(); rc == 0 && !t.Eof(); rc = t.Skip(1)) {
                for (int c = 0; c < 4; ++c)
                    t.FieldByName(fields[static_cast<std::size_t>(c)])
                        ->AssignDouble(static_cast<double>(t.RecNo() * (c + 1)) / 4);
                if (t.Flush() != 0) std::fprintf(stderr, "flush failed\n");
            }
        }
        script.SetTasks(&task, &dest.task);
        script.AutoPairReports(0);
        script.AutoPairCells(2);  // by field name: the generated cells carry no numbers of their own
        script.DatasetPairs = "main\tmain";
        script.BbqCopyType = 1;  // the last period

        sqlite3_open((Folder() + "tasks.db").c_str(), &db);
        bench::SqlExec(db, "PRAGMA synchronous=OFF");
        bench::SqlExec(db, "BEGIN");
        for (int r = 0; r < kReports; ++r)
            for (const char* side : {"s", "d"}) {
                const std::string t = TableName(side, r);
                bench::SqlExec(db,
                               "CREATE TABLE " + t +
                                   "(bbq TEXT, userid TEXT, btype TEXT, c1 REAL, c2 REAL, c3 REAL, c4 REAL)");
                bench::SqlExec(db, "CREATE UNIQUE INDEX " + t + "main ON " + t + "(bbq, userid, btype)");
            }
        for (int r = 0; r < kReports; ++r) {
            sqlite3_stmt* insert[2] = {};
            for (int k = 0; k < 2; ++k)
                sqlite3_prepare_v2(
                    db, ("INSERT INTO " + TableName(k ? "d" : "s", r) + " VALUES(?,?,?,?,?,?,?)").c_str(), -1,
                    &insert[k], nullptr);
            xbase::Table& t = *tables[static_cast<std::size_t>(r)];
            const std::vector<std::string> fields = CellFields(task, r);
            for (int rc = t.Top(); rc == 0 && !t.Eof(); rc = t.Skip(1)) {
                for (sqlite3_stmt* st : insert) {
                    for (int j = 1; j <= 3; ++j)
                        sqlite3_bind_text(st, j,
                                          t.FieldByName(j == 1   ? "BBQ"
                                                        : j == 2 ? "USERID"
                                                                 : "BTYPE")
                                              ->Str()
                                              .c_str(),
                                          -1, SQLITE_TRANSIENT);
                    for (int c = 0; c < 4; ++c)
                        sqlite3_bind_double(st, 4 + c,
                                            t.FieldByName(fields[static_cast<std::size_t>(c)])->Double());
                    sqlite3_step(st);
                    sqlite3_reset(st);
                }
            }
            for (sqlite3_stmt* st : insert) sqlite3_finalize(st);
        }
        bench::SqlExec(db, "COMMIT");
    }
    ~TWorld() { sqlite3_close(db); }

    int Copy()
    {
        lib::TProgress progress;
        script.Execute(progress);
        return script.CopiedCount;
    }

    // Units of the last period whose four cells in every report of the destination hold the source's values.
    int CopiedUnits()
    {
        const std::string last = bench::Period(bench::kPeriods - 1);
        int units = Units();
        for (std::size_t r = 1; r < tables.size(); ++r) {
            xbase::Table& src = *tables[r];
            xbase::Table& dst = *dest.tables[r];
            const std::vector<std::string> sf = CellFields(task, static_cast<int>(r));
            const std::vector<std::string> df = CellFields(dest.task, static_cast<int>(r));
            int same = 0;
            for (int u = 0; u < Units(); ++u) {
                const std::string key =
                    api::MakeRecordKey(last, bench::UnitId(u), bench::IsSummary(u) ? "9" : "0");
                if (!api::SeekKey(src, key) || !api::SeekKey(dst, key)) continue;
                bool equal = true;
                for (std::size_t c = 0; c < 4; ++c)
                    equal = equal && dst.FieldByName(df[c])->Double() == src.FieldByName(sf[c])->Double();
                same += equal ? 1 : 0;
            }
            units = std::min(units, same);
        }
        return units;
    }

    // The same for the SQLite tables.
    int SqlCopiedUnits()
    {
        const std::string last = bench::Period(bench::kPeriods - 1);
        int units = Units();
        for (int r = 0; r < kReports; ++r) {
            const std::string s = TableName("s", r), d = TableName("d", r);
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(
                db,
                ("SELECT count(*) FROM " + d + " JOIN " + s + " USING(bbq, userid, btype) WHERE bbq='" +
                 last + "' AND " + d + ".c1=" + s + ".c1 AND " + d + ".c2=" + s + ".c2 AND " + d +
                 ".c3=" + s + ".c3 AND " + d + ".c4=" + s + ".c4")
                    .c_str(),
                -1, &st, nullptr);
            const int same = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : 0;
            sqlite3_finalize(st);
            units = std::min(units, same);
        }
        return units;
    }

    void SqlCopy()
    {
        const std::string last = bench::Period(bench::kPeriods - 1);
        bench::SqlExec(db, "BEGIN");
        for (int r = 0; r < kReports; ++r)
            bench::SqlExec(db, "INSERT OR REPLACE INTO " + TableName("d", r) +
                                   " SELECT bbq, userid, btype, c1, c2, c3, c4 FROM " + TableName("s", r) +
                                   " WHERE bbq='" + last + "'");
        bench::SqlExec(db, "COMMIT");
    }
};

TWorld& World()
{
    static TWorld world;
    return world;
}

void ScriptCopy(benchmark::State& state)
{
    TWorld& w = World();
    int copied = 0;
    for (auto _ : state) copied = w.Copy();
    const int same = w.CopiedUnits();
    if (copied != Units() || same != Units())
        state.SkipWithError(("copied " + std::to_string(copied) + " units, " + std::to_string(same) +
                             " hold the source's values")
                                .c_str());
    state.SetItemsProcessed(state.iterations() * Units() * kReports);
}

void SqliteInsertSelect(benchmark::State& state)
{
    TWorld& w = World();
    for (auto _ : state) w.SqlCopy();
    if (const int same = w.SqlCopiedUnits(); same != Units())
        state.SkipWithError((std::to_string(same) + " units hold the source's values").c_str());
    state.SetItemsProcessed(state.iterations() * Units() * kReports);
}

BENCHMARK(ScriptCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(SqliteInsertSelect)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return bench::RunWithRatios<bench::TWallRatioReporter>(argc, argv, [](bench::TWallRatioReporter& reporter) {
        if (reporter.Ran({"ScriptCopy", "SqliteInsertSelect"}))
            std::printf("\nRatio (wall time): script copy / SQLite INSERT ... SELECT = %.3f (goal <= 2)\n",
                        reporter.Seconds("ScriptCopy") / reporter.Seconds("SqliteInsertSelect"));
    });
}
