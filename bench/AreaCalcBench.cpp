// The analysis areas of a fixed sheet over a generated task of 20,000 units in the twelve months of 2024
// (the showcase task's business report "JY" with the units of bench/UnitTree.h added, income C4 and main
// income C5 in every month) against SQLite computing the same statistics over a copy of the records.
//   Areas     30 areas of 20 conditions x 10 indicators: ten areas over the sheet's option (December),
//             ten over an option of their own (June) and ten over another (the first quarter), so three
//             passes. The conditions are twenty bands of income; the indicators sums, averages, maxima,
//             minima, percentages and counts of expressions that differ from area to area. SQLite: per
//             option one GROUP BY over a CASE of the bands with the 100 aggregates.
// Every crossing cell is checked against SQLite's value after the run (a difference ends the program).
// Prints the ratio, the passes, the records visited and the index seeks per visited record.
// Units: 20,000, or --units=N as the first argument (for a quick run).
#include "analysis/AreaCalc.h"
#include "analysis/FilterCalc.h"
#include "analysis/Objects.h"
#include "bench/RunWithRatios.h"
#include "bench/ShowcaseWorld.h"
#include "bench/SqliteExec.h"
#include "bench/UnitTree.h"
#include "lib/RtlText.h"
#include "platform/base/Seam.h"
#include "platform/xbase/Table.h"
#include "scripts/sampletask/SampleBuild.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/seams/AnalysisSeam.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/Task.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace qs;

int g_units = 20000;
constexpr int kAreasPerOption = 10;
constexpr int kOptions = 3;
constexpr int kConditions = 20;
constexpr int kZbs = 10;
constexpr int kMonths = 12;
constexpr int kBand = 250;  // income bands of 250 over 0..4999

void Exec(sqlite3* db, const std::string& sql) { bench::SqlExec(db, sql); }

// The months of each option: December (the sheet's), June, the first quarter.
std::vector<std::string> OptionMonths(int option)
{
    if (option == 0) return {bench::Period(11)};
    if (option == 1) return {bench::Period(5)};
    return {bench::Period(0), bench::Period(1), bench::Period(2)};
}

// Indicator j of the area numbered k (1..10 within its option): its statistic, its expression in the
// sheet and in SQL.
struct TZbDef {
    std::uint8_t kind;
    std::string expression;
    std::string sql;
};

TZbDef ZbOf(int j, int k)
{
    const std::string n = std::to_string(k);
    switch (j) {
    case 0: return {analysis::fkSum, "C4*" + n, "SUM(c4*" + n + ")"};
    case 1: return {analysis::fkAverage, "C5*" + n, "AVG(c5*" + n + ")"};
    case 2: return {analysis::fkMax, "C4+" + n, "MAX(c4+" + n + ")"};
    case 3: return {analysis::fkMin, "C5+" + n, "MIN(c5+" + n + ")"};
    case 4:
        return {analysis::fkPercent, "C5/(C4+" + n + ")",
                "CASE WHEN abs(SUM(c4+" + n + ")) <= 1e-6 THEN NULL ELSE SUM(c5)*100/SUM(c4+" + n + ") END"};
    case 5: return {analysis::fkCount, "C4", "COUNT(*)"};
    case 6: return {analysis::fkSum, "C4-C5*" + n, "SUM(c4-c5*" + n + ")"};
    case 7: return {analysis::fkAverage, "C4+C5*" + n, "AVG(c4+c5*" + n + ")"};
    case 8: return {analysis::fkMax, "C5*" + n + "-C4", "MAX(c5*" + n + "-c4)"};
    default: return {analysis::fkMin, "C4*" + n + "-C5", "MIN(c4*" + n + "-c5)"};
    }
}

std::string Condition(int i)
{
    return "(C4>=" + std::to_string(i * kBand) + ")&(C4<" + std::to_string((i + 1) * kBand) + ")";
}

class TWorld : public bench::TShowcaseWorld {
public:
    TWorld() : TShowcaseWorld("areacalc")
    {
        jy = task.FindReport("JY");
        jy->OpenDataTable();
        sqlite3_open(":memory:", &db);
        Exec(db, "CREATE TABLE jy(bbq TEXT, userid TEXT, btype TEXT, c4 REAL, c5 REAL)");
        Generate();
        Exec(db, "CREATE INDEX jykey ON jy(bbq, userid, btype)");
        MakeSheet();
    }
    ~TWorld() { sqlite3_close(db); }

    // The generated units in the information table and in JY, every month; JY's rows of the showcase's
    // own base units are copied to SQLite too.
    void Generate()
    {
        xbase::Table& xxb = *task.XxbTable();
        xbase::Table& rows = *jy->MainTable->Table();
        const std::string c4 = jy->FindDataCell("C4")->GetDbFieldName();
        const std::string c5 = jy->FindDataCell("C5")->GetDbFieldName();
        Exec(db, "BEGIN");
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO jy VALUES(?,?,?,?,?)", -1, &insert, nullptr);
        const auto insertRow = [&](const std::string& bbq, const std::string& userid,
                                   const std::string& btype, double v4, double v5) {
            sqlite3_bind_text(insert, 1, bbq.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, userid.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, btype.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(insert, 4, v4);
            sqlite3_bind_double(insert, 5, v5);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        };
        for (int rc = rows.Top(); rc == 0 && !rows.Eof(); rc = rows.Skip(1))
            if (!rows.Deleted())
                insertRow(api::RecGetBbq(rows), api::RecGetUserid(rows), api::RecGetBtype(rows),
                          std::atof(api::RecGetField(rows, c4).c_str()),
                          std::atof(api::RecGetField(rows, c5).c_str()));
        std::mt19937 rng(140);
        for (int p = 0; p < kMonths; ++p)
            for (int u = 0; u < g_units; ++u) {
                const std::string btype = bench::IsSummary(u) ? "9" : "0";
                const std::string id = bench::UnitId(u);
                api::AppendKeyRecord(&xxb, bench::Period(p), id, btype, "单位" + std::to_string(u),
                                     bench::UpidOf(u));
                const int v4 = static_cast<int>(rng() % (kConditions * kBand));
                const int v5 = static_cast<int>(rng() % 3000);
                api::AppendKeyRecord(&rows, bench::Period(p), id, btype, "", "", [&](xbase::Table& t) {
                    api::RecSetField(t, c4, std::to_string(v4));
                    api::RecSetField(t, c5, std::to_string(v5));
                });
                insertRow(bench::Period(p), id, btype, v4, v5);
            }
        sqlite3_finalize(insert);
        Exec(db, "COMMIT");
        if (xxb.Flush() != 0 || rows.Flush() != 0) std::exit(1);
    }

    // Area a covers grid rows 1 + 20a .. 20 + 20a, the indicators columns 1..10.
    void MakeSheet()
    {
        const int areas = kAreasPerOption * kOptions;
        auto owned = sample::NewReport(task, "FX", api::rkFormatCal, 1 + areas * kConditions, 1 + kZbs);
        sheet = owned.get();
        for (int r = 1; r <= areas * kConditions; ++r)
            for (int c = 1; c <= kZbs; ++c) sample::Data(*sheet, r, c, api::dtN, 16, 2);
        sheet->IndexCells();
        task.AddReport(api::AdoptOwned<api::TReport>(std::move(owned)));
        sheet->AnalyseObj = Seam<api::IAnalysisSeam>().MakeAnalyseObj(sheet->Kind, *sheet);
        SetOption(*analysis::FilterOf(*sheet->AnalyseObj), 0);
        std::vector<std::string> texts;
        for (int i = 0; i < kConditions; ++i) texts.push_back(Condition(i));
        for (int a = 0; a < areas; ++a) {
            auto made = Seam<api::IAnalysisSeam>().MakeFxq(sheet);
            auto* area = dynamic_cast<analysis::TFXQ*>(made.get());
            area->exprpf = "JY";
            area->RowisCondition = true;
            const int top = 2 + a * kConditions;
            area->FxqRect = {2, top, 1 + kZbs, top - 1 + kConditions};
            area->CalcConditions = texts;
            for (int j = 0; j < kZbs; ++j) {
                const TZbDef zb = ZbOf(j, 1 + a % kAreasPerOption);
                area->AddZb(zb.expression, zb.kind);
            }
            const int option = a / kAreasPerOption;
            if (option > 0) {
                area->DeaultOption = false;
                SetOption(*analysis::FilterOf(*area), option);
            }
            sheet->Fxqs.emplace_back("JY", std::move(made));
        }
    }
    static void SetOption(analysis::TFilterOption& filter, int option)
    {
        filter.BBQOption.SelectKind = analysis::bsFixBBQ;
        filter.BBQOption.FixedBBQs = OptionMonths(option);
        filter.BtypeOption = analysis::boBasicUser;
    }

    // One calculation through a factory of its own, its counts kept.
    void RunCounted()
    {
        analysis::TFxqCalcFactory factory(task);
        factory.AddReport(*sheet);
        std::int64_t before = 0;
        for (const auto& pass : factory.Passes) before += pass->Filter->Seeks;
        factory.Run();
        seeks = -before;
        for (const auto& pass : factory.Passes) seeks += pass->Filter->Seeks;
        passes = static_cast<std::int64_t>(factory.Passes.size());
        conditions = 0;
        for (const auto& pass : factory.Passes)
            conditions += static_cast<std::int64_t>(pass->Conditions.size());
        visited = factory.Visited;
        flatValues = factory.FlatValues;
    }

    // SQLite's statistics of one option, by band: band → the 100 values (NaN for NULL).
    std::vector<std::vector<double>> Sql(int option)
    {
        std::string months;
        for (const std::string& m : OptionMonths(option)) months += (months.empty() ? "'" : ",'") + m + "'";
        std::string band = "CASE";
        for (int i = 0; i < kConditions; ++i)
            band += " WHEN c4>=" + std::to_string(i * kBand) + " AND c4<" + std::to_string((i + 1) * kBand) +
                    " THEN " + std::to_string(i);
        band += " END";
        std::string sql = "SELECT " + band + " AS band";
        for (int k = 1; k <= kAreasPerOption; ++k)
            for (int j = 0; j < kZbs; ++j) sql += ", " + ZbOf(j, k).sql;
        sql += " FROM jy WHERE bbq IN (" + months + ") AND btype='0' GROUP BY band";
        std::vector<std::vector<double>> out(kConditions,
                                             std::vector<double>(kAreasPerOption * kZbs, std::nan("")));
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
            std::exit(1);
        }
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            if (sqlite3_column_type(stmt, 0) == SQLITE_NULL) continue;
            const int b = sqlite3_column_int(stmt, 0);
            for (int c = 0; c < kAreasPerOption * kZbs; ++c)
                if (sqlite3_column_type(stmt, c + 1) != SQLITE_NULL)
                    out[b][c] = sqlite3_column_double(stmt, c + 1);
        }
        sqlite3_finalize(stmt);
        return out;
    }

    // Every crossing cell against SQLite's value within the rounding to the cell's two decimals; an empty
    // cell where SQLite has no rows.
    void Check()
    {
        for (int option = 0; option < kOptions; ++option) {
            const auto expected = Sql(option);
            for (int k = 0; k < kAreasPerOption; ++k) {
                const int a = option * kAreasPerOption + k;
                for (int i = 0; i < kConditions; ++i)
                    for (int j = 0; j < kZbs; ++j) {
                        const int row = 1 + a * kConditions + i;
                        const std::string ours =
                            lib::Trim(sheet->GetCell(row, 1 + j)->MainCell()->GetDataCell()->Value);
                        const double theirs = expected[i][k * kZbs + j];
                        // Half a unit of the last decimal either way: a value on the half rounds
                        // away from zero here, and SQLite's double may sit just below it.
                        const bool same = std::isnan(theirs)
                                              ? ours.empty()
                                              : !ours.empty() && std::fabs(std::stod(ours) - theirs) <= 0.0051;
                        if (same) continue;
                        std::fprintf(stderr, "area %d, condition %s, %s: \"%s\" here, %.6f in SQLite\n", a,
                                     Condition(i).c_str(), ZbOf(j, k + 1).expression.c_str(), ours.c_str(),
                                     theirs);
                        std::exit(1);
                    }
            }
        }
    }

    api::TReport* jy = nullptr;
    api::TReport* sheet = nullptr;
    sqlite3* db = nullptr;
    std::int64_t seeks = 0, passes = 0, conditions = 0, visited = 0, flatValues = 0;
};

TWorld& World()
{
    static TWorld world;
    return world;
}

void BM_Areas(benchmark::State& state)
{
    for (auto _ : state) analysis::CalcReportFxqs(*World().sheet);
}

void BM_SqlAreas(benchmark::State& state)
{
    for (auto _ : state)
        for (int option = 0; option < kOptions; ++option) benchmark::DoNotOptimize(World().Sql(option));
}

BENCHMARK(BM_Areas)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(2);
BENCHMARK(BM_SqlAreas)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(2);

void PrintRatios(const bench::TRatioReporter& r)
{
    if (r.Ran({"BM_Areas", "BM_SqlAreas"}))
        std::printf("areas / SQLite: %.2f\n", r.Seconds("BM_Areas") / r.Seconds("BM_SqlAreas"));
    World().RunCounted();
    World().Check();
    const double visited = static_cast<double>(World().visited);
    std::printf(
        "areas: %lld passes, %lld conditions, %lld records visited, %.4f index seeks per visited "
        "record, %.1f values and condition outcomes per record read through number steps; every "
        "cell as in SQLite\n",
        static_cast<long long>(World().passes), static_cast<long long>(World().conditions),
        static_cast<long long>(World().visited), static_cast<double>(World().seeks) / visited,
        static_cast<double>(World().flatValues) / visited);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strncmp(argv[1], "--units=", 8) == 0) {
        if (std::atoi(argv[1] + 8) > bench::kGroups) g_units = std::atoi(argv[1] + 8);
        for (int i = 1; i + 1 < argc; ++i) argv[i] = argv[i + 1];
        --argc;
    }
    return qs::bench::RunWithRatios<qs::bench::TRatioReporter>(
        argc, argv, [](const bench::TRatioReporter& r) { PrintRatios(r); });
}
