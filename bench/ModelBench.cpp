// The report model at scale: a generated task with one basic report of 2,000 numeric cells (40 rows by 50
// columns, N 12.2) and 10,000 units. Writing posts every unit's record through the model (cell values,
// PostCurrentRecord); loading reads every unit's record back into the cells (LoadCurrentRecord, values and
// display texts). Peers measured in the same run: the table engine called directly on a table of the same
// layout and tag (seek, assign or read 2,000 numbers, flush), and SQLite with the unit's key and a blob of
// 2,000 doubles (synchronous off, one statement per unit). The goal: the model at most twice the engine.
// Every unit's record is written once before the runs, so that each run changes records in place and the
// runs need no order: they are interleaved at random (the machine's load then falls on all alike), and the
// ratios come from the median processor time of each. QS_MODEL_BENCH_UNITS sets another number of units.
#include <benchmark/benchmark.h>

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/RunFolder.h"
#include "bench/RunWithRatios.h"
#include "platform/base/App.h"
#include "platform/xbase/Field.h"
#include "platform/xbase/Index.h"
#include "platform/xbase/Table.h"
#include "share/api/report/CalcRpf.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/task/Task.h"

namespace {

using namespace qs;

constexpr int kRows = 40;
constexpr int kCols = 50;
constexpr int kCells = kRows * kCols;
const char* const kBbq = "2024----";

int Units()
{
    static const int units = [] {
        const char* e = std::getenv("QS_MODEL_BENCH_UNITS");
        return e && std::atoi(e) > 0 ? std::atoi(e) : 10000;
    }();
    return units;
}

std::string UnitId(int u) { return "3202" + std::to_string(100000 + u); }

// The value of cell k of unit u, and its text as the model holds it: sixteen patterns of values made
// before the run, so that making texts is not part of what is measured.
constexpr int kPatterns = 16;

const std::vector<double>& Values()
{
    static const std::vector<double> values = [] {
        std::vector<double> v(std::size_t(kPatterns) * kCells);
        for (int p = 0; p < kPatterns; ++p)
            for (int k = 0; k < kCells; ++k)
                v[std::size_t(p * kCells + k)] =
                    static_cast<double>((p * 7919 + k * 104729) % 10000000) / 100.0;
        return v;
    }();
    return values;
}

const std::vector<std::string>& Texts()
{
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> t;
        for (double v : Values()) {
            char b[32];
            std::snprintf(b, sizeof b, "%.2f", v);
            t.emplace_back(b);
        }
        return t;
    }();
    return texts;
}

double ValueOf(int u, int k) { return Values()[std::size_t((u % kPatterns) * kCells + k)]; }
const std::string& TextOf(int u, int k) { return Texts()[std::size_t((u % kPatterns) * kCells + k)]; }

std::string Folder()
{
    static const std::string dir = bench::MakeRunFolder("model");
    return dir;
}

// ---------------------------------------------------------------------------------------------------
// The model

struct Model {
    App app;
    api::TTask task;
    std::unique_ptr<api::TcalcRpf> report;

    Model()
    {
        task.FileName = Folder() + "TASK.PRJ";
        task.CurrentBbq = kBbq;
        task.CurrentBtype = "0";
        report = std::make_unique<api::TcalcRpf>(&task);
        report->Name = "B1";
        report->Kind = api::rkBasic;
        report->SetGridSize(kRows, kCols);
        for (int r = 0; r < kRows; ++r) {
            for (int c = 0; c < kCols; ++c) {
                api::TDataCell& dc = *report->GetCell(r, c)->MainCell()->GetDataCell();
                dc.DataType = api::dtN;
                dc.Width = 12;
                dc.Decimals = 2;
            }
        }
        report->IndexCells();
        report->OpenDataTable();
        Write();
    }
    void Write()
    {
        api::TReport& r = *report;
        for (int u = 0; u < Units(); ++u) {
            task.CurrentUserid = UnitId(u);
            int k = 0;
            for (api::TDataCell* cell : r.DataCells) cell->Value = TextOf(u, k++);
            r.Modified = 1;
            r.PostCurrentRecord();
        }
    }
};

Model& TheModel()
{
    static Model m;
    return m;
}

void ModelWrite(benchmark::State& state)
{
    Model& m = TheModel();
    for (auto _ : state) m.Write();
}

void ModelLoad(benchmark::State& state)
{
    Model& m = TheModel();
    api::TReport& r = *m.report;
    double sum = 0;
    for (auto _ : state) {
        for (int u = 0; u < Units(); ++u) {
            m.task.CurrentUserid = UnitId(u);
            r.LoadCurrentRecord(0);
            sum += static_cast<double>(r.DataCells.back()->Value.size());
        }
    }
    if (sum == 0) state.SkipWithError("nothing loaded");
}

// ---------------------------------------------------------------------------------------------------
// The engine called directly

struct Direct {
    xbase::Engine engine;
    std::unique_ptr<xbase::Table> table;
    xbase::TableIndex* index = nullptr;

    Direct()
    {
        xbase::TableIndex::Install(engine);
        std::vector<xbase::FieldInfo> fields = {
            {"BBQ", 'C', 8, 0, true}, {"USERID", 'C', 18, 0, true}, {"BTYPE", 'C', 1, 0, true}};
        for (int k = 0; k < kCells; ++k) fields.push_back({"F" + std::to_string(k), 'N', 12, 2, true});
        table = xbase::Table::Create(engine, Folder() + "direct.dbf", fields,
                                     {{"MAININDEX", "BBQ+USERID+BTYPE", ".NOT. DELETED()", 0, false}});
        index = xbase::TableIndex::Of(*table);
        index->Select(index->FindTag("MAININDEX"));
        if (!Write()) std::abort();
    }
    bool Write()
    {
        xbase::Table& t = *table;
        for (int u = 0; u < Units(); ++u) {
            if (index->Seek(Key(u)) != 0) {
                if (t.AppendStart() != 0) return false;
                t.Blank();
                t.FieldJ(1).Assign(kBbq);
                t.FieldJ(2).Assign(UnitId(u));
                t.FieldJ(3).Assign("0");
            }
            for (int k = 0; k < kCells; ++k) t.FieldJ(k + 4).AssignDouble(ValueOf(u, k));
            if ((t.Appending() ? t.Append() : t.Flush()) != 0) return false;
        }
        return true;
    }
    std::string Key(int u) const
    {
        std::string user = UnitId(u);
        user.resize(18, ' ');
        return std::string(kBbq) + user + "0";
    }
};

Direct& TheDirect()
{
    static Direct d;
    return d;
}

void EngineWrite(benchmark::State& state)
{
    Direct& d = TheDirect();
    for (auto _ : state)
        if (!d.Write()) state.SkipWithError("write refused");
}

void EngineLoad(benchmark::State& state)
{
    Direct& d = TheDirect();
    xbase::Table& t = *d.table;
    std::vector<double> values(kCells);
    for (auto _ : state) {
        for (int u = 0; u < Units(); ++u) {
            if (d.index->Seek(d.Key(u)) != 0) state.SkipWithError("unit missing");
            for (int k = 0; k < kCells; ++k) values[std::size_t(k)] = t.FieldJ(k + 4).Double();
            benchmark::DoNotOptimize(values.data());
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// SQLite: the unit's key and a blob of its numbers

// Writes every unit's key and numbers; false when a statement failed.
bool SqliteWriteAll(sqlite3* db)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO t VALUES(?,?)", -1, &st, nullptr);
    std::vector<double> values(kCells);
    bool ok = true;
    for (int u = 0; u < Units(); ++u) {
        const std::string key = std::string(kBbq) + UnitId(u) + "0";
        for (int k = 0; k < kCells; ++k) values[std::size_t(k)] = ValueOf(u, k);
        sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_blob(st, 2, values.data(), static_cast<int>(values.size() * sizeof(double)),
                          SQLITE_STATIC);
        ok = sqlite3_step(st) == SQLITE_DONE && ok;
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    return ok;
}

sqlite3* Db()
{
    static sqlite3* db = [] {
        sqlite3* h = nullptr;
        sqlite3_open((Folder() + "units.sqlite").c_str(), &h);
        sqlite3_exec(h, "PRAGMA synchronous=OFF; CREATE TABLE t(key TEXT PRIMARY KEY, data BLOB)", nullptr,
                     nullptr, nullptr);
        if (!SqliteWriteAll(h)) std::abort();
        return h;
    }();
    return db;
}

void SqliteWrite(benchmark::State& state)
{
    for (auto _ : state)
        if (!SqliteWriteAll(Db())) state.SkipWithError("insert failed");
}

void SqliteLoad(benchmark::State& state)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(Db(), "SELECT data FROM t WHERE key=?", -1, &st, nullptr);
    std::vector<double> values(kCells);
    for (auto _ : state) {
        for (int u = 0; u < Units(); ++u) {
            const std::string key = std::string(kBbq) + UnitId(u) + "0";
            sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
            if (sqlite3_step(st) != SQLITE_ROW) state.SkipWithError("unit missing");
            std::memcpy(values.data(), sqlite3_column_blob(st, 0), values.size() * sizeof(double));
            benchmark::DoNotOptimize(values.data());
            sqlite3_reset(st);
        }
    }
    sqlite3_finalize(st);
}

BENCHMARK(ModelWrite)->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(EngineWrite)->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(SqliteWrite)->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(ModelLoad)->Iterations(1)->Repetitions(7)->Unit(benchmark::kMillisecond);
BENCHMARK(EngineLoad)->Iterations(1)->Repetitions(7)->Unit(benchmark::kMillisecond);
BENCHMARK(SqliteLoad)->Iterations(1)->Repetitions(7)->Unit(benchmark::kMillisecond);

// Keeps the median run of each benchmark for the ratios, in processor time: on a shared machine the wall
// time mostly measures the other programs.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                m_seconds[run.run_name.function_name].push_back(run.cpu_accumulated_time /
                                                                static_cast<double>(run.iterations));
    }
    void PrintRatios() const
    {
        auto get = [&](const char* name) {
            auto it = m_seconds.find(name);
            if (it == m_seconds.end()) return 0.0;
            std::vector<double> runs = it->second;
            std::sort(runs.begin(), runs.end());
            const std::size_t n = runs.size();
            return n % 2 ? runs[n / 2] : (runs[n / 2 - 1] + runs[n / 2]) / 2;
        };
        std::printf("\nPer unit of %d cells (%d units):\n", kCells, Units());
        for (const char* what : {"Write", "Load"}) {
            const double model = get((std::string("Model") + what).c_str()),
                         engine = get((std::string("Engine") + what).c_str()),
                         sqlite = get((std::string("Sqlite") + what).c_str());
            if (model <= 0 || engine <= 0 || sqlite <= 0) continue;
            const double n = Units();
            std::printf(
                "  %-5s model %.3f ms, engine %.3f ms, SQLite %.3f ms; model / engine = %.2f (goal <= 2), "
                "engine / SQLite = %.2f\n",
                what, model * 1000 / n, engine * 1000 / n, sqlite * 1000 / n, model / engine, engine / sqlite);
        }
    }

private:
    std::map<std::string, std::vector<double>> m_seconds;
};

}  // namespace

int main(int argc, char** argv)
{
    // The runs interleaved at random unless the command line says otherwise.
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    if (std::none_of(args.begin(), args.end(),
                     [](const char* a) { return std::strstr(a, "random_interleaving") != nullptr; }))
        args.insert(args.begin() + 1, interleave);
    argc = static_cast<int>(args.size());
    args.push_back(nullptr);
    // The tables are made and filled before any run is timed.
    TheModel();
    TheDirect();
    Db();
    return qs::bench::RunWithRatios<RatioReporter>(argc, args.data(),
                                                   [](RatioReporter& reporter) { reporter.PrintRatios(); });
}
