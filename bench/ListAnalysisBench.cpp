// List analysis over 100,000 product rows (the showcase task's product report, ten enterprises with
// 10,000 generated rows each in January) against SQLite computing the same list from a copy of the rows.
//   Plain     every row listed with three indicator columns and a percentage, a total row of a sum, a
//             maximum and a percentage of sums, sequence numbers; SQLite: INSERT … SELECT of the rows into a
//             result table, then the three totals.
//   Top50     the 50 largest outputs, ties at the boundary kept; SQLite: the 50th value by ORDER BY …
//             LIMIT 1 OFFSET 49, then every row at or above it into the result table.
//   Grouped   every row listed under the groups of a three-level code table ("Xd", "Xdd", "Xddd" over the
//             rows' codes "Xddd"), a group row per code and the grand total, each with the sums of output
//             and sales and the percentage of sums; SQLite: the rows into a result table, then GROUP BY
//             substr of the code per level into a group table.
// The totals of each list are checked against SQLite's after the run (a difference ends the program).
// Prints the ratios, the rows written, the filter's index seeks per source row and the top-N comparisons
// per source row (an ordered input costs one).
// Rows per enterprise: 10,000, or --rows=N as the first argument (for a quick run).
#include "analysis/FilterCalc.h"
#include "analysis/GroupDefCell.h"
#include "analysis/GroupedList.h"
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
#include "share/api/storage/CodeDictionary.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/TablePosition.h"
#include "share/api/task/Task.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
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
        Exec(db, "CREATE TABLE grp(code TEXT, made REAL, sold REAL, rate REAL)");
        Generate();
        MakeList();
        MakeCodeTable();
        MakeGroupedList();
    }
    ~TWorld() { sqlite3_close(db); }

    void Generate()
    {
        xbase::Table& rows = *cp->MainTable->Table();
        std::mt19937 rng(46);
        Exec(db, "BEGIN");
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO cp VALUES('202401--',?,'0',?,?,?)", -1, &insert, nullptr);
        // The showcase's own rows of the month are listed too.
        for (int rc = rows.Top(); rc == 0 && !rows.Eof(); rc = rows.Skip(1)) {
            if (rows.Deleted() || api::RecGetBbq(rows) != "202401--" || api::RecGetBtype(rows) != "0")
                continue;
            const std::string userid = api::RecGetUserid(rows);
            const std::string code = lib::Trim(cp->DataCells[0]->GetFieldText(rows));
            sqlite3_bind_text(insert, 1, userid.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, code.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(insert, 3, std::stod("0" + lib::Trim(cp->DataCells[3]->GetFieldText(rows))));
            sqlite3_bind_double(insert, 4, std::stod("0" + lib::Trim(cp->DataCells[4]->GetFieldText(rows))));
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        for (int u = 1; u <= kUnits; ++u) {
            const std::string userid =
                std::string(u <= 5 ? "3201" : "3205") + "0000000" + std::to_string(1000 + u);
            for (int k = 0; k < g_rowsPerUnit; ++k) {
                const int rec = api::AppendKeyRecord(&rows, "202401--", userid, "0", "", "");
                api::DbfGoRecord(rows, rec);
                char code[8];
                std::snprintf(code, sizeof code, "X%03d", k % 1000);
                const int made = 100 + static_cast<int>(rng() % 5000);
                const int sold = made - static_cast<int>(rng() % 50);
                api::RecSetField(rows, cp->DataCells[0]->GetDbFieldName(), code);
                api::RecSetField(rows, cp->DataCells[3]->GetDbFieldName(), std::to_string(made));
                api::RecSetField(rows, cp->DataCells[4]->GetDbFieldName(), std::to_string(sold));
                sqlite3_bind_text(insert, 1, userid.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(insert, 2, code, -1, SQLITE_TRANSIENT);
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
    // "XCODE": levels of 2, 1 and 1 characters, every code of "X0".."X999" in the rows' form.
    void MakeCodeTable()
    {
        const std::string folder = task.CodeDictionary->Folder();
        std::ofstream out(folder + "XCODE.COD", std::ios::binary | std::ios::trunc);
        out << "2\t1\t1\r\n";
        for (int a = 0; a < 10; ++a) {
            out << "X" << a << "\tG" << a << "\r\n";
            for (int b = 0; b < 10; ++b) {
                out << "X" << a << b << "\tG" << a << b << "\r\n";
                for (int c = 0; c < 10; ++c) out << "X" << a << b << c << "\tG" << a << b << c << "\r\n";
            }
        }
        out.close();
        task.CodeDictionary->LoadFromFolder(folder);
    }

    // The group cell over "XCODE" three levels deep, output and sales summed, the percentage of sums.
    void MakeGroupedList()
    {
        auto owned = sample::NewReport(task, "GQL", api::rkQueryList, 2, 4);
        grouped = owned.get();
        const char* heads[] = {"产品", "产量", "销售量", "销售率"};
        for (int c = 0; c < 4; ++c) sample::Text(*grouped, 0, c, heads[c]);
        auto group = std::make_unique<analysis::TGroupDefCell>();
        group->Grouptype = analysis::gtCodeGroup;
        group->CodeGroup = "XCODE";
        group->SelectExp.Zz = "A2";
        group->Selectfileds = 3;
        sample::Data(*grouped, 1, 0, api::dtC, 60).Indicator = std::move(group);
        Zb(sample::Data(*grouped, 1, 1, api::dtN, 14, 0), "D2", 0).isAutoSum = 1;
        Zb(sample::Data(*grouped, 1, 2, api::dtN, 14, 0), "E2", 0).isAutoSum = 1;
        Zb(sample::Data(*grouped, 1, 3, api::dtN, 14, 4), "E2/D2", 8).isAutoSum = 1;
        grouped->IndexCells();
        task.AddReport(api::AdoptOwned<api::TReport>(std::move(owned)));
        grouped->AnalyseObj = Seam<api::IAnalysisSeam>().MakeAnalyseObj(grouped->Kind, *grouped);
        auto* q = dynamic_cast<analysis::TListQuery*>(grouped->AnalyseObj.get());
        q->PlanarRpf = "CP";
        analysis::TFilterOption& filter = *analysis::FilterOf(*q);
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

    void RefreshGrouped()
    {
        grouped->OpenDataTableFile(grouped->GetDataTableFileName(), true);
        auto* q = dynamic_cast<analysis::TListQuery*>(grouped->AnalyseObj.get());
        q->CollectZbs();
        analysis::TcalcListAnalysisFactory1 factory;
        factory.ListReport = grouped;
        factory.Prepare();
        factory.Run();
        written = factory.Written;
        seeks = factory.Seeks;
    }

    api::TReport* cp = nullptr;
    api::TReport* list = nullptr;
    api::TReport* grouped = nullptr;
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

// The result table filled by insert, then its three totals.
void SqlList(const char* insert)
{
    sqlite3* db = World().db;
    Exec(db, "DELETE FROM out");
    Exec(db, insert);
    Exec(db, "SELECT SUM(made), MAX(sold), SUM(sold) * 100.0 / SUM(made) FROM out");
}

void SqlPlainOnce()
{
    SqlList(
        "INSERT INTO out SELECT row_number() OVER (), code, made, sold, "
        "CASE WHEN made = 0 THEN 0 ELSE sold * 100.0 / made END FROM cp "
        "WHERE bbq = '202401--' AND ishj = '0'");
}

void BM_SqlPlain(benchmark::State& state)
{
    for (auto _ : state) SqlPlainOnce();
}

void BM_ListTop50(benchmark::State& state)
{
    for (auto _ : state) World().Refresh(true);
}

void SqlTop50Once()
{
    SqlList(
        "INSERT INTO out SELECT row_number() OVER (ORDER BY made DESC), code, made, sold, "
        "sold * 100.0 / made FROM cp WHERE bbq = '202401--' AND ishj = '0' AND made >= "
        "(SELECT made FROM cp WHERE bbq = '202401--' AND ishj = '0' ORDER BY made DESC LIMIT 1 OFFSET "
        "49)");
}

void BM_SqlTop50(benchmark::State& state)
{
    for (auto _ : state) SqlTop50Once();
}

void BM_ListGrouped(benchmark::State& state)
{
    for (auto _ : state) World().RefreshGrouped();
}

void BM_SqlGrouped(benchmark::State& state)
{
    sqlite3* db = World().db;
    for (auto _ : state) {
        Exec(db, "DELETE FROM out");
        Exec(db, "DELETE FROM grp");
        Exec(db,
             "INSERT INTO out SELECT NULL, code, made, sold, "
             "CASE WHEN made = 0 THEN 0 ELSE sold * 100.0 / made END FROM cp "
             "WHERE bbq = '202401--' AND ishj = '0'");
        Exec(db,
             "INSERT INTO grp SELECT CASE level WHEN 0 THEN '' ELSE substr(code, 1, level + 1) END, "
             "SUM(made), SUM(sold), SUM(sold) * 100.0 / SUM(made) FROM out, "
             "(SELECT 0 AS level UNION ALL SELECT 1 UNION ALL SELECT 2 UNION ALL SELECT 3) "
             "GROUP BY level, CASE level WHEN 0 THEN '' ELSE substr(code, 1, level + 1) END");
    }
}

// The rows of a query on SQLite's side, each as text per column.
std::vector<std::vector<std::string>> SqlRows(const std::string& sql)
{
    std::vector<std::vector<std::string>> rows;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(World().db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) std::exit(1);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            const unsigned char* text = sqlite3_column_text(stmt, c);
            row.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(stmt);
    return rows;
}

double Number(const std::string& text) { return text.empty() ? 0 : std::stod(text); }

// A value of ours against SQLite's; a difference beyond the list's rounding ends the program.
void Check(const std::string& what, const std::string& ours, double theirs, double tolerance)
{
    if (std::fabs(Number(lib::Trim(ours)) - theirs) <= tolerance) return;
    std::fprintf(stderr, "%s: %s here, %.6f in SQLite\n", what.c_str(), lib::Trim(ours).c_str(), theirs);
    std::exit(1);
}

// The plain or top-50 list's total row against SQLite's totals of its result table.
void CheckTotals(const char* what)
{
    api::TReport& list = *World().list;
    xbase::Table& t = *list.MainTable->Table();
    api::TTablePosition keep(t);
    const auto sql = SqlRows("SELECT SUM(made), MAX(sold), SUM(sold) * 100.0 / SUM(made), COUNT(*) FROM out");
    int rows = 0;
    bool total = false;
    for (int rc = t.Top(); rc == 0 && !t.Eof(); rc = t.Skip(1)) {
        if (t.Deleted()) continue;
        if (api::RecGetIshj(t) != "1") {
            ++rows;
            continue;
        }
        total = true;
        Check(std::string(what) + " total output", list.DataCells[2]->GetFieldText(t), Number(sql[0][0]), 0.5);
        Check(std::string(what) + " largest sales", list.DataCells[3]->GetFieldText(t), Number(sql[0][1]), 0.5);
        Check(std::string(what) + " sales rate", list.DataCells[4]->GetFieldText(t), Number(sql[0][2]), 1e-4);
    }
    if (!total || rows != static_cast<int>(Number(sql[0][3]))) {
        std::fprintf(stderr, "%s: %d rows here, %s in SQLite\n", what, rows, sql[0][3].c_str());
        std::exit(1);
    }
}

// The grouped list's group rows against SQLite's group table: every code's sums and rate, and no group
// row either side lacks.
void CheckGroups()
{
    api::TReport& list = *World().grouped;
    xbase::Table& t = *list.MainTable->Table();
    api::TTablePosition keep(t);
    std::map<std::string, std::vector<std::string>> theirs;
    for (auto& row : SqlRows("SELECT code, made, sold, rate FROM grp")) theirs[row[0]] = row;
    int matched = 0;
    for (int rc = t.Top(); rc == 0 && !t.Eof(); rc = t.Skip(1)) {
        if (t.Deleted() || lib::Trim(api::RecGetOption(t)) != "1") continue;
        const std::string code = lib::Trim(api::RecGetField(t, "CODETAG"));
        const auto it = theirs.find(code);
        // The showcase's own products (codes outside "X") are grouped by the first two characters in
        // SQLite alone: only "X" groups and the grand total are compared.
        if (!code.empty() && !code.starts_with("X")) continue;
        if (it == theirs.end()) {
            std::fprintf(stderr, "group %s not in SQLite\n", code.c_str());
            std::exit(1);
        }
        ++matched;
        Check("group " + code + " output", list.DataCells[1]->GetFieldText(t), Number(it->second[1]), 0.5);
        Check("group " + code + " sales", list.DataCells[2]->GetFieldText(t), Number(it->second[2]), 0.5);
        Check("group " + code + " rate", list.DataCells[3]->GetFieldText(t), Number(it->second[3]), 1e-4);
    }
    const auto ours = std::count_if(theirs.begin(), theirs.end(),
                                    [](const auto& g) { return g.first.empty() || g.first.starts_with("X"); });
    if (matched != ours) {
        std::fprintf(stderr, "%d group rows here, %zu in SQLite\n", matched, theirs.size());
        std::exit(1);
    }
}

BENCHMARK(BM_ListPlain)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(2);
BENCHMARK(BM_SqlPlain)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(2);
BENCHMARK(BM_ListTop50)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(2);
BENCHMARK(BM_SqlTop50)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(2);
BENCHMARK(BM_ListGrouped)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(2);
BENCHMARK(BM_SqlGrouped)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(2);

void PrintRatios(const bench::TRatioReporter& r)
{
    const double rows = static_cast<double>(SourceRows());
    if (r.Ran({"BM_ListPlain", "BM_SqlPlain"}))
        std::printf("plain list / SQLite: %.2f\n", r.Seconds("BM_ListPlain") / r.Seconds("BM_SqlPlain"));
    if (r.Ran({"BM_ListTop50", "BM_SqlTop50"})) {
        std::printf("top 50 / SQLite: %.2f\n", r.Seconds("BM_ListTop50") / r.Seconds("BM_SqlTop50"));
        World().Refresh(true);
        SqlTop50Once();
        CheckTotals("top 50");
        std::printf("top 50: %lld rows written, %.3f comparisons per source row\n",
                    static_cast<long long>(World().written), static_cast<double>(World().comparisons) / rows);
    }
    if (r.Ran({"BM_ListGrouped", "BM_SqlGrouped"})) {
        std::printf("grouped list / SQLite: %.2f\n",
                    r.Seconds("BM_ListGrouped") / r.Seconds("BM_SqlGrouped"));
        World().RefreshGrouped();
        CheckGroups();
        std::printf("grouped: %lld rows written, %.4f index seeks per source row, 1 pass\n",
                    static_cast<long long>(World().written), static_cast<double>(World().seeks) / rows);
    }
    World().Refresh(false);
    SqlPlainOnce();
    CheckTotals("plain");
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
