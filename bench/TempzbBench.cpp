// The TAB exchange files of a temporary indicator table of 100,000 rows (unit code, name, staff, amount and
// a remark holding TAB, CR, LF and backslashes) against SQLite inserting the same rows in one transaction.
//   Export    every row into the files of its six-character unit-code prefix (100 files), escaped.
//   Import    the exported files read back into an empty table of the same columns, row by unit code.
//   Sqlite    the same rows inserted into a table keyed by unit code in a file database, one transaction.
// Prints export / SQLite and import / SQLite (the goal: each within 2), and whether the import gave back
// the rows exported.
// Rows: 100,000, or --rows=N as the first argument (for a quick run).
#include "analysis/TempzbTables.h"
#include "bench/RunWithRatios.h"
#include "bench/ShowcaseWorld.h"
#include "bench/SqliteExec.h"
#include "lib/RtlText.h"
#include "platform/base/Seam.h"
#include "platform/xbase/Table.h"
#include "scripts/sampletask/SampleBuild.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/LinkObj.h"
#include "share/api/report/Report.h"
#include "share/api/seams/AnalysisSeam.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/Task.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace qs;

// main may change this count from --rows=N before any benchmark runs; Generate reads it.
int g_rows = 100000;

// Every value is held as text: the same strings are written to the source table and bound to
// SQLite, where Staff and Amount are converted with atoi and atof.
struct TRow {
    std::string Code, Name, Staff, Amount, Remark;
};

class TWorld : public bench::TShowcaseWorld {
public:
    TWorld() : TShowcaseWorld("tempzb")
    {
        // source holds the generated rows; target is emptied and then refilled by each import.
        source = &AddTable("TZ");
        target = &AddTable("TZ2");
        Generate();
        settings.Folder = Folder() + "export";
        std::filesystem::create_directories(settings.Folder);
        // A prefix of six characters is "32" plus the four digits of n % 100, so n = 42 goes to
        // prefix "320042", and the rows fall into 100 files.
        settings.PrefixLength = 6;
        sqlite3_open((Folder() + "peer.db").c_str(), &db);
    }
    ~TWorld() { sqlite3_close(db); }

    api::TReport& AddTable(const std::string& name)
    {
        auto owned = sample::NewReport(task, name, api::rkQueryList, 2, 5);
        api::TReport& r = *owned;
        const char* captions[] = {"单位代码", "单位名称", "从业人数", "金额", "备注"};
        const char* zbs[] = {"ID()", "XXB->B1", "XXB->B3", "JY->C5", "B2->B2"};
        // Staff is an integer column, and Amount is numeric with two decimals (the col == 3 case
        // of the call below).
        const std::uint8_t types[] = {api::dtC, api::dtC, api::dtI, api::dtN, api::dtC};
        const int widths[] = {20, 60, 8, 14, 40};
        for (int col = 0; col < 5; ++col) {
            sample::Text(r, 0, col, captions[col]);
            // Row 0 holds the captions and row 1 the data cells, one per column.
            api::TDataCell& data = sample::Data(r, 1, col, types[col], widths[col], col == 3 ? 2 : 0);
            auto zb = std::make_unique<api::TZb>();
            zb->Expression = zbs[col];
            data.Indicator = std::move(zb);
        }
        r.AnalyseObj = Seam<api::IAnalysisSeam>().MakeAnalyseObj(r.Kind, r);
        r.IsTempIndicatorReport = 1;
        r.Alias = name;
        r.IndexCells();
        task.AddReport(api::AdoptOwned<api::TReport>(std::move(owned)));
        // This is the same call that EmptyTarget uses to start the target afresh.
        r.OpenDataTableFile(r.GetDataTableFileName(), true);
        return r;
    }

    void Generate()
    {
        // The remarks cover the cases the escaping must round-trip: empty, plain, a real TAB, a
        // backslash, CR LF, and the literal text backslash-t, which must not turn into a TAB.
        const char* remarks[] = {"", "普通", "含\t制表", "反\\斜杠", "多\r\n行", "\\t 不是制表"};
        rows.reserve(static_cast<std::size_t>(g_rows));
        for (int n = 0; n < g_rows; ++n) {
            char code[32];
            // For example, n = 123 gives "320023" followed by "00000123"; codes are unique because
            // n is, and their 14 characters fit the width of 20.
            std::snprintf(code, sizeof code, "32%04d%08d", n % 100, n);
            // Staff is n % 977; for n = 123, Amount is "123.25", with 123 % 100 / 10 = 2 as the
            // first decimal.
            rows.push_back({code, "单位" + std::to_string(n), std::to_string(n % 977),
                            std::to_string(n % 100000) + "." + std::to_string(n % 100 / 10) + "5",
                            remarks[n % 6]});
        }
        xbase::Table& t = *source->MainTable->Table();
        for (const TRow& row : rows) {
            const std::string* values[] = {&row.Code, &row.Name, &row.Staff, &row.Amount, &row.Remark};
            // Every row goes under the same fixed key values; the rows differ only in their five
            // cells, with the unit code in the ID() column.
            api::AppendKeyRecord(&t, "1900----", "Addition", "0", "", "", [&](xbase::Table& record) {
                for (int col = 0; col < 5; ++col)
                    source->DataCells[col]->WriteValueToDataset(record, *values[col]);
            });
        }
        // The program stops when flushing fails, so no benchmark runs on partly written data.
        if (t.Flush() != 0) std::exit(1);
    }

    // The returned file list is kept for Import and for the final report.
    void Export() { files = analysis::ExportTempzbText(*source, settings); }

    void EmptyTarget() { target->OpenDataTableFile(target->GetDataTableFileName(), true); }

    void Import()
    {
        analysis::ImportTempzbTexts(*target, files);
        // Flushing is timed as part of the import, so the written records count toward it.
        if (target->MainTable->Table()->Flush() != 0) std::exit(1);
    }

    void EmptyPeer()
    {
        // Dropping and recreating the table gives each SQLite iteration an empty table, like
        // EmptyTarget does for the import; the primary key makes a repeated code fail the insert.
        bench::SqlExec(db, "DROP TABLE IF EXISTS t");
        bench::SqlExec(db,
                       "CREATE TABLE t(userid TEXT PRIMARY KEY, name TEXT, staff INTEGER, amount REAL, "
                       "remark TEXT)");
    }

    void PeerInsert()
    {
        bench::SqlExec(db, "BEGIN");
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?,?,?,?,?)", -1, &insert, nullptr);
        for (const TRow& row : rows) {
            // SQLITE_STATIC means SQLite does not copy these strings; rows stays unchanged until
            // the statement is finalized.
            sqlite3_bind_text(insert, 1, row.Code.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 2, row.Name.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_int(insert, 3, std::atoi(row.Staff.c_str()));
            sqlite3_bind_double(insert, 4, std::atof(row.Amount.c_str()));
            sqlite3_bind_text(insert, 5, row.Remark.c_str(), -1, SQLITE_STATIC);
            // Any failed step, such as a repeated unit code, ends the program instead of timing a
            // partial load.
            if (sqlite3_step(insert) != SQLITE_DONE) std::exit(1);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        bench::SqlExec(db, "COMMIT");
    }

    // The rows of a table as text, in record order.
    static std::vector<std::string> Content(api::TReport& r)
    {
        std::vector<std::string> content;
        xbase::Table& t = *r.MainTable->Table();
        // Records are visited by number from 1 to RecCount, and deleted ones are skipped.
        for (std::int64_t n = 1; n <= t.RecCount(); ++n) {
            t.Go(n);
            if (t.Deleted()) continue;
            std::string line;
            // Values are trimmed because stored fields can carry padding, and '\x01' separates
            // cells because none of the generated values contains it.
            for (api::TDataCell* cell : r.DataCells) line += lib::Trim(cell->GetFieldText(t)) + '\x01';
            content.push_back(line);
        }
        // Sorting makes the comparison ignore order, since the import reads the rows back file by
        // file.
        std::sort(content.begin(), content.end());
        return content;
    }

    api::TReport* source = nullptr;
    api::TReport* target = nullptr;
    analysis::TTempzbExportSettings settings;
    std::vector<TRow> rows;
    std::vector<std::string> files;
    sqlite3* db = nullptr;
};

TWorld& World()
{
    static TWorld world;
    return world;
}

void BM_TabExport(benchmark::State& state)
{
    TWorld& world = World();  // made before the clock runs
    for (auto _ : state) world.Export();
}

void BM_TabImport(benchmark::State& state)
{
    TWorld& world = World();
    // When the import runs without the export benchmark, the files are made here, before the loop
    // and outside the timing.
    if (world.files.empty()) world.Export();
    for (auto _ : state) {
        state.PauseTiming();
        world.EmptyTarget();
        state.ResumeTiming();
        world.Import();
    }
}

void BM_SqliteInsert(benchmark::State& state)
{
    TWorld& world = World();
    for (auto _ : state) {
        state.PauseTiming();
        world.EmptyPeer();
        state.ResumeTiming();
        world.PeerInsert();
    }
}

// Each repetition runs one iteration, and the import and SQLite iterations start from an empty
// table.
BENCHMARK(BM_TabExport)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_TabImport)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_SqliteInsert)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void PrintRatios(const bench::TRatioReporter& r)
{
    // A ratio is printed only when both of its benchmarks ran.
    if (r.Ran({"BM_TabExport", "BM_SqliteInsert"}))
        std::printf("export / SQLite: %.2f (goal: at most 2)\n",
                    r.Seconds("BM_TabExport") / r.Seconds("BM_SqliteInsert"));
    if (r.Ran({"BM_TabImport", "BM_SqliteInsert"}))
        std::printf("import / SQLite: %.2f (goal: at most 2)\n",
                    r.Seconds("BM_TabImport") / r.Seconds("BM_SqliteInsert"));
    if (r.Ran({"BM_TabImport"})) {
        // The comparison is made against the target as the last import left it.
        const bool same = TWorld::Content(*World().source) == TWorld::Content(*World().target);
        std::printf("%d rows in %zu files; the import gave back the rows exported: %s\n", g_rows,
                    World().files.size(), same ? "yes" : "NO");
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // The flag is read only as the first argument; a count of zero or one that does not parse
    // leaves 100,000 rows.
    if (argc > 1 && std::strncmp(argv[1], "--rows=", 7) == 0) {
        if (std::atoi(argv[1] + 7) > 0) g_rows = std::atoi(argv[1] + 7);
        // The flag is removed from argv before the benchmark library parses the remaining
        // arguments.
        for (int i = 1; i + 1 < argc; ++i) argv[i] = argv[i + 1];
        --argc;
    }
    return qs::bench::RunWithRatios<qs::bench::TRatioReporter>(
        argc, argv, [](const bench::TRatioReporter& r) { PrintRatios(r); });
}
