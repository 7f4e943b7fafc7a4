// List analysis over 100,000 product rows (the showcase task's product report, ten enterprises with
// 10,000 generated rows each in January) against SQLite computing the same list from a copy of the rows.
//   Plain     every row listed with three indicator columns and a percentage, a total row of a sum, a
//             maximum and a percentage of sums, sequence numbers; SQLite: INSERT … SELECT of the rows into a
//             result table, then the three totals.
//   Top50     the 50 largest outputs, ties at the boundary kept; SQLite: the 50th value by ORDER BY …
//             LIMIT 1 OFFSET 49, then every row at or above it into the result table.
// Prints the ratios, the rows written, the filter's index seeks per source row and the top-N comparisons
// per source row (an ordered input costs one).
// Rows per enterprise: 10,000, or --rows=N as the first argument (for a quick run).
#include "analysis/FilterCalc.h"
#include "analysis/ListAnalysis.h"
#include "analysis/Objects.h"
#include "bench/RunWithRatios.h"
#include "bench/ShowcaseWorld.h"
#include "bench/SqliteExec.h"
#include "lib/RtlText.h"
#include "platform/base/Seam.h"
#include "platform/xbase/Table.h"
#include "scripts/sampletask/SampleBuild.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/GroupDef.h"
#include "share/api/report/LinkObj.h"
#include "share/api/report/Report.h"
#include "share/api/seams/AnalysisSeam.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/Task.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

namespace {

using namespace qs;

int g_rowsPerUnit = 10000;
constexpr int kUnits = 10;

void Exec(sqlite3* db, const std::string& sql) { bench::SqlExec(db, sql); }

class TWorld : public bench::TShowcaseWorld {
public:
    TWorld() : TShowcaseWorld("listanalysis")
    {
        cp = task.FindReport("CP");
        cp->OpenDataTable();
        sqlite3_open(":memory:", &db);
        Exec(db, "CREATE TABLE cp(bbq TEXT, userid TEXT, ishj TEXT, code TEXT, made REAL, sold REAL)");
        Exec(db, "CREATE INDEX cpkey ON cp(bbq, userid, ishj)");
        Exec(db, "CREATE TABLE out(seq INTEGER, code TEXT, made REAL, sold REAL, rate REAL)");
        Generate();
        MakeList();
    }
    ~TWorld() { sqlite3_close(db); }

    void Generate()
    {
        xbase::Table& rows = *cp->MainTable->Table();
        std::mt19937 rng(46);
        Exec(db, "BEGIN");
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO cp VALUES('202401--',?,'0',?,?,?)", -1, &insert, nullptr);
        for (int u = 1; u <= kUnits; ++u) {
            const std::string userid =
                std::string(u <= 5 ? "3201" : "3205") + "0000000" + std::to_string(1000 + u);
            for (int k = 0; k < g_rowsPerUnit; ++k) {
                const int rec = api::AppendKeyRecord(&rows, "202401--", userid, "0", "", "");
                api::DbfGoRecord(rows, rec);
                const std::string code = "X" + std::to_string(k);
                const int made = 100 + static_cast<int>(rng() % 5000);
                const int sold = made - static_cast<int>(rng() % 50);
                api::RecSetField(rows, cp->DataCells[0]->GetDbFieldName(), code);
                api::RecSetField(rows, cp->DataCells[3]->GetDbFieldName(), std::to_string(made));
                api::RecSetField(rows, cp->DataCells[4]->GetDbFieldName(), std::to_string(sold));
                sqlite3_bind_text(insert, 1, userid.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(insert, 2, code.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_double(insert, 3, made);
                sqlite3_bind_double(insert, 4, sold);
                sqlite3_step(insert);
                sqlite3_reset(insert);
            }
        }
        sqlite3_finalize(insert);
        Exec(db, "COMMIT");
        if (rows.Flush() != 0) std::exit(1);
    }

    void MakeList()
    {
        auto owned = sample::NewReport(task, "QL", api::rkQueryList, 3, 5);
        list = owned.get();
        const char* heads[] = {"序号", "代码", "产量", "销售量", "销售率"};
        for (int c = 0; c < 5; ++c) sample::Text(*list, 0, c, heads[c]);
        sample::Data(*list, 1, 0, api::dtI, 8);
        Zb(sample::Data(*list, 1, 1, api::dtC, 8), "A2", 0);
        Zb(sample::Data(*list, 1, 2, api::dtN, 14, 0), "D2", 0).isAutoSum = 1;
        Zb(sample::Data(*list, 1, 3, api::dtN, 14, 0), "E2", 3).isAutoSum = 1;
        Zb(sample::Data(*list, 1, 4, api::dtN, 14, 4), "E2/D2", 8).isAutoSum = 1;
        for (int c = 0; c < 5; ++c) sample::Text(*list, 2, c, c == 0 ? "合计" : "");
        list->IndexCells();
        task.AddReport(api::AdoptOwned<api::TReport>(std::move(owned)));
        list->AnalyseObj = Seam<api::IAnalysisSeam>().MakeAnalyseObj(list->Kind, *list);
        query = dynamic_cast<analysis::TListQuery*>(list->AnalyseObj.get());
        query->PlanarRpf = "CP";
        analysis::TFilterOption& filter = *analysis::FilterOf(*query);
        filter.BBQOption.SelectKind = analysis::bsFixBBQ;
        filter.BBQOption.FixedBBQs = {"202401--"};
        filter.BtypeOption = analysis::boBasicUser;
    }
    static api::TDataCell& Zb(api::TDataCell& cell, const std::string& text, int kind)
    {
        auto zb = std::make_unique<api::TZb>();
        zb->Expression = text;
        cell.Indicator = std::move(zb);
        api::WriteGroupMethod(kind, cell.MainCell->Props);
        return cell;
    }

    // One refresh; the factory's counts kept.
    void Refresh(bool top)
    {
        query->ReturnTop = top;
        query->SortZbs = top ? "D2" : "";
        query->SortDescending = top;
        query->ReturnRecords = 50;
        list->OpenDataTableFile(list->GetDataTableFileName(), true);
        query->CollectZbs();
        analysis::TcalcListAnalysisFactory factory;
        factory.ListReport = list;
        factory.Prepare();
        factory.Run();
        written = factory.Written;
        seeks = factory.Seeks;
        comparisons = factory.TopItems.Comparisons;
    }

    api::TReport* cp = nullptr;
    api::TReport* list = nullptr;
    analysis::TListQuery* query = nullptr;
    sqlite3* db = nullptr;
    std::int64_t written = 0, seeks = 0, comparisons = 0;
};

TWorld& World()
{
    static TWorld world;
    return world;
}

std::int64_t SourceRows() { return static_cast<std::int64_t>(kUnits) * g_rowsPerUnit + 2 * kUnits; }

void BM_ListPlain(benchmark::State& state)
{
    for (auto _ : state) World().Refresh(false);
}

void BM_SqlPlain(benchmark::State& state)
{
    sqlite3* db = World().db;
    for (auto _ : state) {
        Exec(db, "DELETE FROM out");
        Exec(db,
             "INSERT INTO out SELECT row_number() OVER (), code, made, sold, "
             "CASE WHEN made = 0 THEN 0 ELSE sold * 100.0 / made END FROM cp "
             "WHERE bbq = '202401--' AND ishj = '0'");
        Exec(db, "SELECT SUM(made), MAX(sold), SUM(sold) * 100.0 / SUM(made) FROM out");
    }
}

void BM_ListTop50(benchmark::State& state)
{
    for (auto _ : state) World().Refresh(true);
}

void BM_SqlTop50(benchmark::State& state)
{
    sqlite3* db = World().db;
    for (auto _ : state) {
        Exec(db, "DELETE FROM out");
        Exec(db,
             "INSERT INTO out SELECT row_number() OVER (ORDER BY made DESC), code, made, sold, "
             "sold * 100.0 / made FROM cp WHERE bbq = '202401--' AND ishj = '0' AND made >= "
             "(SELECT made FROM cp WHERE bbq = '202401--' AND ishj = '0' ORDER BY made DESC LIMIT 1 OFFSET "
             "49)");
        Exec(db, "SELECT SUM(made), MAX(sold), SUM(sold) * 100.0 / SUM(made) FROM out");
    }
}

BENCHMARK(BM_ListPlain)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(2);
BENCHMARK(BM_SqlPlain)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(2);
BENCHMARK(BM_ListTop50)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(2);
BENCHMARK(BM_SqlTop50)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(2);

void PrintRatios(const bench::TRatioReporter& r)
{
    const double rows = static_cast<double>(SourceRows());
    if (r.Ran({"BM_ListPlain", "BM_SqlPlain"}))
        std::printf("plain list / SQLite: %.2f\n", r.Seconds("BM_ListPlain") / r.Seconds("BM_SqlPlain"));
    if (r.Ran({"BM_ListTop50", "BM_SqlTop50"})) {
        std::printf("top 50 / SQLite: %.2f\n", r.Seconds("BM_ListTop50") / r.Seconds("BM_SqlTop50"));
        World().Refresh(true);
        std::printf("top 50: %lld rows written, %.3f comparisons per source row\n",
                    static_cast<long long>(World().written), static_cast<double>(World().comparisons) / rows);
    }
    World().Refresh(false);
    std::printf("plain: %lld rows written of %.0f source rows, %.4f index seeks per source row, 1 pass\n",
                static_cast<long long>(World().written), rows, static_cast<double>(World().seeks) / rows);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strncmp(argv[1], "--rows=", 7) == 0) {
        if (std::atoi(argv[1] + 7) > 0) g_rowsPerUnit = std::atoi(argv[1] + 7);
        for (int i = 1; i + 1 < argc; ++i) argv[i] = argv[i + 1];
        --argc;
    }
    return qs::bench::RunWithRatios<qs::bench::TRatioReporter>(
        argc, argv, [](const bench::TRatioReporter& r) { PrintRatios(r); });
}
