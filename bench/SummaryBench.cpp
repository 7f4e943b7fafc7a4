// The summary of a generated task of 10,000 units against SQLite: the summary of the root along the unit
// tree and the selective summary of every base unit, each against a GROUP BY of the same rows in an
// in-memory SQLite database: the query alone (the rows loaded beforehand, with an index), and the query
// after the rows were read from the task's tables into it. Reports B1 and B2 have four
// auto-sum cells, filled for the base units in the first period.
// The variable-length reports: a task of its own with the same unit tree and five reports L0..L4 summed in
// ways 0 to 4 (a code column of a two-level code group, two auto-sum amounts, a total row); every base
// unit has four rows and its total row in each. SummaryLists sums the root along the tree over them,
// against SQLite computing what each way writes, level by level, from the same rows: rows already in
// SQLite (SqliteListSums), and rows read from each list's table into SQLite first (SqliteLoadAndListSums).
#include "audit/summary/SelectiveSum.h"
#include "audit/summary/Summary.h"
#include "bench/GeneratedTask.h"
#include "bench/RunFolder.h"
#include "bench/RunWithRatios.h"
#include "bench/SqliteExec.h"
#include "lib/RtlText.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "platform/xbase/Index.h"
#include "scripts/sampletask/SampleBuild.h"
#include "share/api/storage/DbfAccess.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/TablePosition.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace qs {
namespace {

using bench::kGroups;
using bench::Period;
using bench::UnitId;

// The reports are numbered as in the task and its tables: index 0 is the information report, so
// the loops that fill and sum the amounts start at 1 and touch only B1 and B2.
constexpr int kReports = 3;  // XXB, B1, B2

// Read once per process. The unit count comes from QS_SUMMARY_BENCH_UNITS only when it exceeds
// kGroups + 1: the lists give rows only to units from kGroups + 1 on, so a smaller value would
// leave no base unit. An unset or non-numeric variable, where atoi gives 0, falls back to 10000.
int Units()
{
    static const int units = [] {
        const char* e = std::getenv("QS_SUMMARY_BENCH_UNITS");
        return e && std::atoi(e) > kGroups + 1 ? std::atoi(e) : 10000;
    }();
    return units;
}

// Made on first call and kept for the process, so both generated tasks and the list task share one
// run folder. The path is returned by value each time.
std::string Folder()
{
    static const std::string dir = bench::MakeRunFolder("summary");
    return dir;
}

// A fixed amount from the record number and the cell index, in quarter steps from 0 to 249.75. For
// example, record 5, cell 2: (185 + 22) % 1000 = 207, which gives 51.75. Quarters are exact binary
// fractions, so the text copy sent to SQLite holds the same value.
double Amount(std::int64_t recNo, int cell)
{
    return static_cast<double>((recNo * 37 + cell * 11) % 1000) / 4.0;
}

// A generated task whose B1 and B2 hold amounts, together with an in-memory SQLite copy of the
// same base rows. The copy goes into tables b1 and b2, each row carrying its unit's upper unit so
// that SQLite can group by it.
struct SumTask : bench::TGeneratedTask {
    // Owned here: opened by the constructor, closed by the destructor.
    sqlite3* db = nullptr;

    SumTask() : TGeneratedTask(Folder(), Units(), kReports)
    {
        // The database lives only in this connection and disappears when it closes.
        sqlite3_open(":memory:", &db);
        // A single transaction around every insert of both tables, committed after the indexes are
        // made.
        bench::SqlExec(db, "BEGIN");
        for (int r = 1; r < kReports; ++r) {
            api::TReport& report = *task.Reports[static_cast<std::size_t>(r)].Object;
            // Both the report and each of its data cells are marked auto-sum, so the summary
            // benchmarks add these cells.
            report.IsAutoSum = 1;
            for (api::TDataCell* cell : report.DataCells) cell->isAutoSum = 1;
            const std::string name = "b" + std::to_string(r);
            bench::SqlExec(db,
                           "CREATE TABLE " + name +
                               "(bbq TEXT, userid TEXT, upid TEXT, btype TEXT, c0 REAL, c1 REAL, c2 REAL, "
                               "c3 REAL)");
            // The tables are indexed like task.Reports, and the information table is the first
            // one.
            xbase::Table& table = *tables[static_cast<std::size_t>(r)];
            xbase::Table& xxb = *tables.front();
            // Walks every record of the report's table in its current order, and stops at end of
            // file or on a failed move.
            for (int rc = table.Top(); rc == 0 && !table.Eof(); rc = table.Skip(1)) {
                // Only base rows (btype "0") of the first period get amounts and a SQLite row.
                // Other rows keep whatever the generator wrote.
                if (api::RecGetBbq(table) != Period(0) || api::RecGetBtype(table) != "0") continue;
                std::string values;
                // Only the first four data cells are filled, matching columns c0..c3, so each
                // report needs at least four data cells.
                for (int c = 0; c < 4; ++c) {
                    const double amount = Amount(table.RecNo(), c);
                    api::DbfSetFloat(table, report.DataCells[static_cast<std::size_t>(c)]->GetDbFieldName(),
                                     amount);
                    values += "," + std::to_string(amount);
                }
                // The upper unit is taken from the information table's record of the same unit,
                // period and btype "0".
                const std::string userid = api::RecGetUserid(table);
                api::SeekRecordKey(xxb, Period(0), userid, "0");
                bench::SqlExec(db, "INSERT INTO " + name + " VALUES('" + Period(0) + "','" + userid + "','" +
                                       api::RecGetUpid(xxb) + "','0'" + values + ")");
            }
            // Flushed so that the summary, which reads the tables, sees the amounts. A failure is
            // only reported.
            if (table.Flush() != 0) std::fprintf(stderr, "flush failed\n");
            // The index covers the WHERE columns and the GROUP BY column of SqliteGroupBy's query.
            bench::SqlExec(db, "CREATE INDEX " + name + "_key ON " + name + "(bbq, btype, upid)");
        }
        bench::SqlExec(db, "COMMIT");
        // The task's current record is set to the root's summary record (btype "9"), the record
        // the summaries fill.
        task.CurrentBbq = Period(0);
        task.CurrentUserid = UnitId(0);
        task.CurrentBtype = "9";
    }
    // Only the SQLite connection is closed here. The tables belong to the generated task.
    ~SumTask() { sqlite3_close(db); }
};

// Built on first use and only once, so benchmarks that are filtered out cost nothing. The build
// happens before a benchmark's timed loop.
SumTask& TheTask()
{
    static SumTask t;
    return t;
}

// Times summing the root along the unit tree. Each iteration rewrites the same root records.
// Afterwards the root's B1 summary record must exist and hold a positive first amount, which shows
// that rows were actually added.
void SummaryRoot(benchmark::State& state)
{
    SumTask& t = TheTask();
    // The report list is made once, outside the timed loop.
    const std::vector<api::TReport*> reports = audit::DataReports(t.task);
    for (auto _ : state) audit::SumUnit(t.task, reports, UnitId(0), true, false);
    xbase::Table& b1 = *t.tables[1];
    if (!api::SeekRecordKey(b1, Period(0), UnitId(0), "9") ||
        api::DbfGetFloat(b1, t.task.Reports[1].Object->DataCells[0]->GetDbFieldName()) <= 0)
        state.SkipWithError("the root holds no sum");
}

// Times the selective summary of B1 and B2 named by text, from the root, and then checks that B1's
// first cell shows a value.
void SelectiveAll(benchmark::State& state)
{
    SumTask& t = TheTask();
    audit::TSelectiveSumOption option;
    option.Reports = "B1;B2";
    option.UnitId = UnitId(0);
    for (auto _ : state) audit::RunSelectiveSum(t.task, option);
    if (t.task.Reports[1].Object->DataCells[0]->Value.empty()) state.SkipWithError("no sum shown");
}

// Times only the two GROUP BY queries. They are prepared once outside the loop, and total (the sum
// of every group's sum(c0)) is reset each iteration so that the final check sees one run.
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
            // A statement that reached its end must be reset before it can be stepped again.
            sqlite3_reset(stmt);
            while (sqlite3_step(stmt) == SQLITE_ROW) total += sqlite3_column_double(stmt, 1);
        }
    }
    // Finalized once after all iterations, since the same two statements serve each one.
    for (sqlite3_stmt* stmt : statements) sqlite3_finalize(stmt);
    if (total <= 0) state.SkipWithError("no rows summed");
}

// The same GROUP BY with the rows read from the task's tables into SQLite first, as a summary must read them.
void SqliteLoadAndGroupBy(benchmark::State& state)
{
    // Unlike SqliteGroupBy, each iteration pays for opening a database and loading the rows as
    // well as the query.
    SumTask& t = TheTask();
    double total = 0;
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open(":memory:", &db);
        total = 0;
        for (int r = 1; r < kReports; ++r) {
            // One table b serves both reports in turn: it is created, filled, grouped and then
            // dropped before the next report.
            bench::SqlExec(db, "CREATE TABLE b(upid TEXT, c0 REAL, c1 REAL, c2 REAL, c3 REAL)");
            sqlite3_stmt* insert = nullptr;
            // A prepared insert with bound values, reset and reused for each row instead of
            // building SQL text per row.
            sqlite3_prepare_v2(db, "INSERT INTO b VALUES(?, ?, ?, ?, ?)", -1, &insert, nullptr);
            bench::SqlExec(db, "BEGIN");
            api::TReport& report = *t.task.Reports[static_cast<std::size_t>(r)].Object;
            // Field handles are looked up once per report. DbfFieldToFloat then reads the current
            // record's value through them.
            std::vector<const xbase::Field*> fields;
            for (api::TDataCell* cell : report.DataCells)
                fields.push_back(t.tables[static_cast<std::size_t>(r)]->FieldByName(cell->GetDbFieldName()));
            xbase::Table& table = *t.tables[static_cast<std::size_t>(r)];
            xbase::Table& xxb = *t.tables.front();
            // Seeks the first key of the padded period and then moves while the key still matches.
            // Only the first period's records are visited, in key order, unlike the constructor's
            // walk of the whole table.
            for (bool found = api::SeekKey(table, api::PadBbq(Period(0))); found;
                 found = api::SeekNextKey(table, api::PadBbq(Period(0)))) {
                // Summary rows are skipped, so a root written by an earlier summary benchmark does
                // not enter the sums.
                if (api::RecGetBtype(table) != "0") continue;
                // The upper unit is looked up in the information table for each row.
                api::SeekRecordKey(xxb, Period(0), api::RecGetUserid(table), "0");
                const std::string upid = api::RecGetUpid(xxb);
                sqlite3_reset(insert);
                // SQLITE_TRANSIENT makes SQLite copy the text, because upid is gone at the end of
                // this iteration.
                sqlite3_bind_text(insert, 1, upid.c_str(), -1, SQLITE_TRANSIENT);
                for (int c = 0; c < 4; ++c)
                    sqlite3_bind_double(insert, c + 2,
                                        api::DbfFieldToFloat(fields[static_cast<std::size_t>(c)]));
                sqlite3_step(insert);
            }
            sqlite3_finalize(insert);
            // Commits the report's rows before the query reads them.
            bench::SqlExec(db, "COMMIT");
            sqlite3_stmt* stmt = nullptr;
            sqlite3_prepare_v2(
                db, "SELECT upid, sum(c0), sum(c1), sum(c2), sum(c3), count(*) FROM b GROUP BY upid", -1,
                &stmt, nullptr);
            while (sqlite3_step(stmt) == SQLITE_ROW) total += sqlite3_column_double(stmt, 1);
            sqlite3_finalize(stmt);
            // The table is dropped so that the next report can create b again from empty.
            bench::SqlExec(db, "DROP TABLE b");
        }
        // Closing frees the whole in-memory database built in this iteration.
        sqlite3_close(db);
    }
    if (total <= 0) state.SkipWithError("no rows summed");
}

// ---- variable-length reports ----

constexpr int kWays = 5;
// Rows 0..3 are ordinary rows. Row kListRows is the unit's total row, whose amounts are the sums
// of the four.
constexpr int kListRows = 4;  // a base unit's ordinary rows; its total row follows
// Four leaf codes under two top codes, "01" and "02", which are their first two characters.
const char* const kCodes[] = {"0101", "0102", "0201", "0202"};
// The code group's name is also its file name in _Resource, with the .COD extension.
const char* const kCodeGroup = "LDM";

// A fixed amount in quarter steps from 0 to 124.75. For example, unit 10, row 1, column 0: (310 +
// 7) % 500 = 317, which gives 79.25.
double ListAmount(int u, int row, int c)
{
    return static_cast<double>((u * 31 + row * 7 + c * 3) % 500) / 4.0;
}

// The definition: XXB and L0..L4, L<w> summed in way w (subtotals of parent codes in way 4).
void WriteListDefinition(const std::string& folder)
{
    {
        // The inner block closes the code file before the task is written. Each line is converted
        // from UTF-8 to GBK and ended with CRLF.
        std::ofstream out(fs::CreateFolders(folder, "_Resource") + kCodeGroup + ".COD",
                          std::ios::binary | std::ios::trunc);
        for (const char* line :
             {"2\t2", "01\t钢材", "0101\t螺纹钢", "0102\t线材", "02\t水泥", "0201\t普通", "0202\t特种"})
            out << enc::Utf8ToGbk(line) << "\r\n";
        // A failed write stops the build, since the lists' code cells depend on this group.
        if (!out.flush()) throw std::runtime_error("code group not written");
    }
    api::TTask task;
    task.FileName = folder + "TASK.PRJ";
    task.Version = 2.0;
    task.Name = "LISTSUMBENCH";
    task.XxbName = "XXB";
    task.UserNameCell = "A1";
    std::vector<std::unique_ptr<api::TcalcRpf>> reports;
    // The information report is one character cell, 40 wide.
    auto& xxb = reports.emplace_back(sample::NewReport(task, "XXB", api::rkBasic, 1, 1));
    sample::Data(*xxb, 0, 0, api::dtC, 40);
    for (int way = 0; way < kWays; ++way) {
        // Each list is 3 by 3: row 0 holds column headings, row 1 holds the code cell A2 and the
        // amounts B2 and C2, and row 2 holds the total row's label.
        auto& r = reports.emplace_back(sample::NewReport(task, "L" + std::to_string(way), api::rkPlanar, 3, 3));
        for (int col = 0; col < 3; ++col) sample::Text(*r, 0, col, "栏" + std::to_string(col));
        api::TDataCell& code = sample::Data(*r, 1, 0, api::dtC, 8);
        code.CodeName = kCodeGroup;
        code.SetCodeInput(true);
        // B2 and C2 are numeric, width 14 with 2 decimals, and marked auto-sum.
        for (int col = 1; col < 3; ++col) sample::Data(*r, 1, col, api::dtN, 14, 2).isAutoSum = 1;
        sample::Text(*r, 2, 0, "合计");
        for (int col = 1; col < 3; ++col) sample::Text(*r, 2, col, "");
        r->IsAutoSum = 1;
        // List L<way> is given gather type way, with A2 as the cell it groups by. The subtotal
        // flag is set for way 4 only.
        r->D2GatherType = static_cast<std::uint8_t>(way);
        r->D2HZCodeCellName = "A2";
        r->D2SubHJ = way == 4;
    }
    sample::SaveReports(task, folder, reports);
}

// A task of its own under the run folder's lists/ subfolder. lists[w] is L<w>, and r holds one
// copy of the base rows that every list holds.
struct ListTask : bench::TAppOfTask {
    api::TTask task;
    std::vector<api::TReport*> lists;
    sqlite3* db = nullptr;

    ListTask()
    {
        const std::string folder = fs::CreateFolders(Folder() + "lists/");
        WriteListDefinition(folder);
        task.LoadFromFolder(folder, true);
        // All report tables are opened before rows are written into them.
        task.OpenReportTables(task.Reports);
        for (int way = 0; way < kWays; ++way) lists.push_back(task.FindReport("L" + std::to_string(way)));
        sqlite3_open(":memory:", &db);
        // In r, ishj is "1" on total rows, and top is the first two characters of the code (empty
        // on total rows).
        bench::SqlExec(db,
                       "CREATE TABLE r(upid TEXT, userid TEXT, ishj TEXT, code TEXT, top TEXT, c0 REAL, "
                       "c1 REAL)");
        std::fprintf(stderr, "Writing %d units x %d lists ...\n", Units(), kWays);
        xbase::Table& xxb = *task.XxbTable();
        // The sole-writer setting is switched on only for the bulk appends, and switched off
        // before the flush.
        xxb.SetSoleWriter(true);
        // Each unit gets an information record: btype "9" for summary units and "0" otherwise,
        // with its upper unit from UpidOf.
        for (int u = 0; u < Units(); ++u)
            api::AppendKeyRecord(&xxb, Period(0), UnitId(u), bench::IsSummary(u) ? "9" : "0",
                                 "单位" + std::to_string(u), bench::UpidOf(u));
        xxb.SetSoleWriter(false);
        if (xxb.Flush() != 0) throw std::runtime_error("units not written");
        bench::SqlExec(db, "BEGIN");
        for (std::size_t w = 0; w < lists.size(); ++w) {
            api::TReport& report = *lists[w];
            xbase::Table& t = *report.MainTable->Table();
            const std::string code = report.FindDataCellByName("A2")->GetDbFieldName();
            const std::string amount[2] = {report.FindDataCellByName("B2")->GetDbFieldName(),
                                           report.FindDataCellByName("C2")->GetDbFieldName()};
            t.SetSoleWriter(true);
            // Only units from kGroups + 1 on receive list rows. The lower-numbered units get
            // theirs from the summary.
            for (int u = kGroups + 1; u < Units(); ++u) {
                double totals[2] = {0, 0};
                for (int row = 0; row <= kListRows; ++row) {
                    const bool total = row == kListRows;
                    // The append returns the new record's number, and the record is then made
                    // current so that the following setters write into it.
                    api::DbfGoRecord(t, api::AppendKeyRecord(&t, Period(0), UnitId(u), "0", "", ""));
                    api::RecSetIshj(t, total ? "1" : "0");
                    // The code rotates with the unit. For unit 6, rows 0..3 get 0201, 0202, 0101
                    // and 0102, so each unit uses each code once.
                    const std::string c = total ? "" : kCodes[(u + row) % kListRows];
                    if (!total) api::DbfSetFieldText(t, code, c);
                    std::string values;
                    for (int k = 0; k < 2; ++k) {
                        // The total row writes the accumulated sums. Only ordinary rows add to
                        // them.
                        const double x = total ? totals[k] : ListAmount(u, row, k);
                        if (!total) totals[k] += x;
                        api::DbfSetFloat(t, amount[k], x);
                        values += "," + std::to_string(x);
                    }
                    // Every list holds the same rows, so only the first list's pass inserts them
                    // into r.
                    if (w == 0)
                        bench::SqlExec(db, "INSERT INTO r VALUES('" + bench::UpidOf(u) + "','" + UnitId(u) +
                                               "','" + (total ? "1" : "0") + "','" + c + "','" +
                                               c.substr(0, 2) + "'" + values + ")");
                }
            }
            t.SetSoleWriter(false);
            if (t.Flush() != 0) throw std::runtime_error("rows not written");
        }
        // The index is on the upper unit and the total mark, the columns the ways group and filter
        // by.
        bench::SqlExec(db, "CREATE INDEX r_up ON r(upid, ishj)");
        bench::SqlExec(db, "COMMIT");
        // The current record is set to the root's summary record, as in SumTask.
        task.CurrentBbq = Period(0);
        task.CurrentUserid = UnitId(0);
        task.CurrentBtype = "9";
    }
    ~ListTask() { sqlite3_close(db); }
};

// Built on first use and only once, before the timed loop of the first list benchmark that runs.
ListTask& TheListTask()
{
    static ListTask t;
    return t;
}

// The first amount of the root's total row in the list.
double RootTotal(api::TReport& report)
{
    // Appending "1" to the key of the root's summary record reaches its total row. A missing row
    // gives 0, which fails the check unless the expected sum is near zero.
    xbase::Table& table = *report.MainTable->Table();
    const std::string key = api::MakeRecordKey(Period(0), UnitId(0), "9") + "1";
    return api::SeekKey(table, key)
               ? api::DbfGetFloat(table, report.FindDataCellByName("B2")->GetDbFieldName())
               : 0;
}

// One summary of the root over all five lists. Then every list's root total must equal the sum of
// c0 over all of r's total rows, within 0.5 % plus 0.01. For an expected sum of 1,000,000 that
// allows 5,000.01.
void SummaryLists(benchmark::State& state)
{
    ListTask& t = TheListTask();
    for (auto _ : state) audit::SumUnit(t.task, t.lists, UnitId(0), true, false);
    double expected = 0;
    {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(t.db, "SELECT sum(c0) FROM r WHERE ishj = '1'", -1, &stmt, nullptr);
        if (sqlite3_step(stmt) == SQLITE_ROW) expected = sqlite3_column_double(stmt, 0);
        sqlite3_finalize(stmt);
    }
    for (api::TReport* report : t.lists)
        if (std::abs(RootTotal(*report) - expected) > 0.005 * std::abs(expected) + 0.01)
            state.SkipWithError((report->Name + ": the root's total is not the sum of the units'").c_str());
}

// Per way, what it writes for the summary units (s1, from the base units' rows in r) and then for the root
// (s2, from the summary units' rows), each level's rows stored as a summary stores them.
const char* const kListLevels[kWays][2] = {
    {"SELECT upid, '' AS code, sum(c0) AS c0, sum(c1) AS c1 FROM r WHERE ishj = '1' GROUP BY upid",
     "SELECT sum(c0), sum(c1) FROM s1"},
    {"SELECT upid, userid, ishj, code, c0, c1 FROM r ORDER BY upid, userid",
     "SELECT userid, ishj, code, c0, c1 FROM s1 ORDER BY upid, userid"},
    {"SELECT upid, userid, c0, c1 FROM r WHERE ishj = '1' ORDER BY upid, userid",
     "SELECT upid, sum(c0), sum(c1) FROM s1 GROUP BY upid"},
    {"SELECT upid, top AS code, sum(c0) AS c0, sum(c1) AS c1 FROM r WHERE ishj = '0' GROUP BY upid, top",
     "SELECT code, sum(c0), sum(c1) FROM s1 GROUP BY code"},
    {"SELECT upid, code, sum(c0) AS c0, sum(c1) AS c1 FROM r WHERE ishj = '0' GROUP BY upid, code UNION "
     "ALL "
     "SELECT upid, top, sum(c0), sum(c1) FROM r WHERE ishj = '0' GROUP BY upid, top",
     "SELECT code, sum(c0), sum(c1) FROM s1 GROUP BY code"},
};

// Runs one way's two levels over the rows in r; the number of the root's rows.
double ListLevels(sqlite3* db, int way)
{
    // Materializes the way's first level as s1 from r and its second level as s2 from s1. It
    // returns how many rows s2 holds, so that a positive total shows the queries yielded rows.
    double count = 0;
    // CREATE TEMP TABLE AS stores each level's rows, as a summary stores its output, instead of
    // leaving them in a view.
    bench::SqlExec(db, std::string("CREATE TEMP TABLE s1 AS ") + kListLevels[way][0]);
    bench::SqlExec(db, std::string("CREATE TEMP TABLE s2 AS ") + kListLevels[way][1]);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM s2", -1, &stmt, nullptr);
    if (sqlite3_step(stmt) == SQLITE_ROW) count = sqlite3_column_double(stmt, 0);
    sqlite3_finalize(stmt);
    // Both tables are dropped so that the next way can create them again under the same names.
    bench::SqlExec(db, "DROP TABLE s1");
    bench::SqlExec(db, "DROP TABLE s2");
    return count;
}

// The ways' sums on rows already in SQLite (one table of the rows every list holds, with an index).
void SqliteListSums(benchmark::State& state)
{
    // All five ways over the one shared r table with its index. No loading is timed.
    ListTask& t = TheListTask();
    double total = 0;
    for (auto _ : state) {
        total = 0;
        for (int way = 0; way < kWays; ++way) total += ListLevels(t.db, way);
    }
    if (total <= 0) state.SkipWithError("no rows summed");
}

// The same sums with each list's rows read from its table through the engine into SQLite first, as a
// summary must read them: the base units' rows of the period in key order, each unit's upper unit from
// the information table.
void SqliteLoadAndListSums(benchmark::State& state)
{
    // Unlike SqliteListSums, each way builds a fresh database from that list's own table, so the
    // reading and inserting are timed too.
    ListTask& t = TheListTask();
    xbase::Table& xxb = *t.task.XxbTable();
    double total = 0;
    for (auto _ : state) {
        total = 0;
        for (int way = 0; way < kWays; ++way) {
            api::TReport& report = *t.lists[static_cast<std::size_t>(way)];
            xbase::Table& table = *report.MainTable->Table();
            api::TTablePosition main(table, api::kMainIndexTag);
            // Field handles are looked up once per way. DbfFieldToFloat and DbfFieldToText then
            // read the current record through them.
            const xbase::Field* code = table.FieldByName(report.FindDataCellByName("A2")->GetDbFieldName());
            const xbase::Field* amount[2] = {
                table.FieldByName(report.FindDataCellByName("B2")->GetDbFieldName()),
                table.FieldByName(report.FindDataCellByName("C2")->GetDbFieldName())};
            sqlite3* db = nullptr;
            sqlite3_open(":memory:", &db);
            bench::SqlExec(db,
                           "CREATE TABLE r(upid TEXT, userid TEXT, ishj TEXT, code TEXT, top TEXT, c0 REAL, "
                           "c1 REAL)");
            sqlite3_stmt* insert = nullptr;
            sqlite3_prepare_v2(db, "INSERT INTO r VALUES(?, ?, ?, ?, ?, ?, ?)", -1, &insert, nullptr);
            bench::SqlExec(db, "BEGIN");
            // userid and upid cache the last unit seen. The walk follows key order, where a unit's
            // rows lie together, so the information table is sought once per unit rather than once
            // per row.
            std::string userid, upid;
            const std::string period = api::PadBbq(Period(0));
            // The engine's quickest walk of a key range: one index walk, the records read ahead.
            xbase::TableIndex::Of(table)->ForEachRecord(period, [&] {
                // Only base rows go in. Returning true moves the walk on to the next record.
                if (api::RecGetBtype(table) != "0") return true;
                if (const std::string unit = api::RecGetUserid(table); unit != userid) {
                    userid = unit;
                    api::SeekRecordKey(xxb, Period(0), userid, "0");
                    upid = api::RecGetUpid(xxb);
                }
                // Both values are trimmed, so SQLite receives the codes and marks without their
                // field padding. A total row's empty code gives an empty top.
                const std::string ishj = lib::Trim(api::RecGetIshj(table));
                const std::string c = lib::Trim(api::DbfFieldToText(table, code));
                const std::string top = c.substr(0, 2);
                sqlite3_reset(insert);
                sqlite3_bind_text(insert, 1, upid.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(insert, 2, userid.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(insert, 3, ishj.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(insert, 4, c.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(insert, 5, top.c_str(), -1, SQLITE_TRANSIENT);
                for (int k = 0; k < 2; ++k)
                    sqlite3_bind_double(insert, k + 6, api::DbfFieldToFloat(amount[k]));
                sqlite3_step(insert);
                return true;
            });
            sqlite3_finalize(insert);
            bench::SqlExec(db, "COMMIT");
            // The way's two levels run on this way's own copy, which is then closed and freed.
            total += ListLevels(db, way);
            sqlite3_close(db);
        }
    }
    if (total <= 0) state.SkipWithError("no rows summed");
}

// The first four benchmarks run 3 iterations per repetition. The list benchmarks run one, since a
// run covers five lists.
BENCHMARK(SummaryRoot)->Iterations(3)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(SelectiveAll)->Iterations(3)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(SqliteGroupBy)->Iterations(3)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(SqliteLoadAndGroupBy)->Iterations(3)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(SummaryLists)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(SqliteListSums)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(SqliteLoadAndListSums)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

// Prints each model's time against each SQLite peer from the reporter's recorded wall times. A
// pair is skipped unless both of its benchmarks ran.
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
        // The peer on rows already in SQLite, and the one that reads them from the tables first.
        for (const char* peer : {"SqliteListSums", "SqliteLoadAndListSums"}) {
            if (!Ran({"SummaryLists", peer})) continue;
            // The goal is printed only against the peer that loads its rows, since the other one
            // starts with the rows already in SQLite.
            const bool loads = std::string(peer) == "SqliteLoadAndListSums";
            std::printf(
                "  lists L0..L4 (ways 0-4, %d rows a base unit): SummaryLists %.1f ms, %s %.1f ms: %.2f x "
                "the "
                "peer%s\n",
                kListRows + 1, Seconds("SummaryLists") * 1000, peer, Seconds(peer) * 1000,
                Seconds("SummaryLists") / Seconds(peer), loads ? " (goal <= 1)" : "");
        }
    }
};

}  // namespace
}  // namespace qs

int main(int argc, char** argv)
{
    // Runs the registered benchmarks and then hands the reporter to the callback, which prints the
    // ratios.
    return qs::bench::RunWithRatios<qs::RatioReporter>(
        argc, argv, [](qs::RatioReporter& reporter) { reporter.PrintRatios(); });
}
