// The index layer over a report-like table of 200,000 records of about 1 KB with the three tags report
// tables carry ("MainIndex" BBQ+USERID+BTYPE unique with the deleted-record filter, "TreeIndex"
// BBQ+UPID+USERID, "HZINDEX" BBQ+USERID+BTYPE+ISHJ) and memos in 20 % of the records. The peer, measured in
// the same run, is SQLite with the same rows and the same three indexes (synchronous off: the engine does
// not sync either). A second pair appends 1,000,000 small records in key order to a table with one tag, in
// one file lock against one SQLite transaction. Ratios are printed at the end, of the medians of several
// runs where a benchmark is repeated.
#include <benchmark/benchmark.h>

#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/RunFolder.h"
#include "bench/RunWithRatios.h"
#include "platform/xbase/Field.h"
#include "platform/xbase/Index.h"
#include "platform/xbase/Table.h"

namespace {

using qs::xbase::Engine;
using qs::xbase::FieldInfo;
using qs::xbase::Table;
using qs::xbase::TableIndex;
using qs::xbase::TagInfo;

constexpr int kRecords = 200000;
constexpr int kKeyFields = 7;  // BBQ USERID BTYPE UPID ISHJ OPTION SHTAG
constexpr int kNumbers = 55;
constexpr int kTexts = 25;
constexpr int kMemos = 3;

// Builds the 90 fields in the order MakeRow fills its texts: the 7 key fields, then N0..N54,
// C0..C24 and M0..M2. Field j of the table therefore takes Row::text[j-1], and fields past 7+55+25
// = 87 are the memos.
std::vector<FieldInfo> Layout()
{
    std::vector<FieldInfo> f = {{"BBQ", 'C', 8, 0, true},   {"USERID", 'C', 18, 0, true},
                                {"BTYPE", 'C', 1, 0, true}, {"UPID", 'C', 18, 0, true},
                                {"ISHJ", 'C', 1, 0, true},  {"OPTION", 'C', 12, 0, true},
                                {"SHTAG", 'C', 1, 0, true}};
    for (int i = 0; i < kNumbers; ++i) f.push_back({"N" + std::to_string(i), 'N', 12, 2, true});
    for (int i = 0; i < kTexts; ++i) f.push_back({"C" + std::to_string(i), 'C', 10, 0, true});
    for (int i = 0; i < kMemos; ++i) f.push_back({"M" + std::to_string(i), 'M', 4, 0, true});
    return f;
}

std::vector<TagInfo> Tags()
{
    // Used by EngineAppend when its first argument is set and by EngineAppendSynced; the SQLite
    // benchmarks create indexes on the same column lists.
    return {{"MainIndex", "BBQ+USERID+BTYPE", ".NOT. DELETED()", qs::xbase::code::kUniqueContinue, false},
            {"TreeIndex", "BBQ+UPID+USERID", "", 0, false},
            {"HZINDEX", "BBQ+USERID+BTYPE+ISHJ", "", 0, false}};
}

// The values of record i, as texts in field order (memos: empty for none).
struct Row {
    // One text per field in Layout order. Numbers are already formatted with two decimals, and an
    // empty text leaves the field blank on the engine side and is bound as NULL on the SQLite
    // side.
    std::vector<std::string> text;
};

std::string Bbq(int i)
{
    char b[16];
    // Eight characters: 2024, a two-digit month cycling 01..12, and two dashes. Record 13 gets
    // 202402--, so each period holds every twelfth record.
    std::snprintf(b, sizeof b, "2024%02d--", i % 12 + 1);
    return b;
}
// Ten characters for any index below 700,000: record 5 is 3202100005, and the data spans
// 3202100000..3202299999.
std::string UserId(int i) { return "3202" + std::to_string(100000 + i); }
// Every tenth record, starting with record 0, is a summary of type 9.
std::string BType(int i) { return i % 10 == 0 ? "9" : "0"; }

Row MakeRow(int i, std::mt19937& random)
{
    static const char* const words[] = {"纳税人", "应纳税额", "合计", "增值税",
                                        "所得税", "北京",     "上海", "销售额"};
    Row r;
    // UPID puts 50 consecutive records under one parent: records 0..49 get 3202100000 and 50..99
    // get 3202100001. ISHJ and OPTION are 0, and SHTAG is empty, so it stays blank.
    r.text = {Bbq(i), UserId(i), BType(i), "3202" + std::to_string(100000 + i / 50), "0", "0", ""};
    for (int k = 0; k < kNumbers; ++k) {
        char n[24];
        // Values run from 0.00 to 999999.99, at most nine characters, which fits the width of 12
        // with 2 decimals of the N fields.
        std::snprintf(n, sizeof n, "%.2f", static_cast<double>(random() % 100000000) / 100.0);
        r.text.push_back(n);
    }
    for (int k = 0; k < kTexts; ++k) r.text.push_back(words[random() % std::size(words)]);
    // Memos appear only in records divisible by 5, 20 % of them. The empty text of the others
    // makes the appends skip the memo and makes SQLite bind NULL.
    for (int k = 0; k < kMemos; ++k)
        r.text.push_back(i % 5 == 0 ? "备注说明" + std::to_string(i) : std::string());
    return r;
}

const std::vector<Row>& Rows()
{
    // Generated once, on first use, with a fixed seed, so every run and both sides store the same
    // values. Every caller fetches it before its timed loop, so the generation is never measured.
    static const std::vector<Row> rows = [] {
        std::vector<Row> out;
        std::mt19937 random(7);
        out.reserve(kRecords);
        for (int i = 0; i < kRecords; ++i) out.push_back(MakeRow(i, random));
        return out;
    }();
    return rows;
}

struct Paths {
    std::string dir, dbf, db;
};

const Paths& Files()
{
    // One run folder per process; the engine table, the SQLite database and the other benchmarks'
    // files all live in it.
    static const Paths p = [] {
        Paths x;
        x.dir = qs::bench::MakeRunFolder("cdx");
        x.dbf = x.dir + "/data.dbf";
        x.db = x.dir + "/data.sqlite";
        return x;
    }();
    return p;
}

Engine& TheEngine()
{
    // One engine for the whole program. The index layer is installed into it exactly once, by the
    // initializer of the static flag, before any table is created.
    static Engine engine;
    static const bool installed = [] {
        TableIndex::Install(engine);
        return true;
    }();
    (void)installed;
    return engine;
}

std::unique_ptr<Table>& OpenTable()
{
    // Holds the table left by the last EngineAppend run, so the seek, walk, reindex and pack
    // benchmarks work on it; main resets it at the end.
    static std::unique_ptr<Table> table;
    return table;
}

sqlite3*& Db()
{
    // The SQLite counterpart of OpenTable: opened by SqliteInsert and used by the later SQLite
    // benchmarks.
    static sqlite3* db = nullptr;
    return db;
}

void Exec(const char* sql)
{
    char* err = nullptr;
    // Any failing statement ends the program after printing SQLite's message, or ? when none was
    // given.
    if (sqlite3_exec(Db(), sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s\n", err ? err : "?");
        sqlite3_free(err);
        std::abort();
    }
}

// A key in the table's search form (field widths padded) for record i; misses use numbers past the data.
std::string EngineKey(int i, bool hit)
{
    // A miss adds kRecords to the number, so it falls past every stored id: record 5 seeks
    // 3202300005 instead of 3202100005.
    std::string user = hit ? UserId(i) : UserId(i + kRecords);
    user.resize(18, ' ');
    return Bbq(i) + user + BType(i);
}

// ---------------------------------------------------------------------------------------------------

// Arguments: with the three tags; with the file lock held around the batch (as the SQLite side holds one
// transaction) instead of the locks each append takes by itself.
void EngineAppend(benchmark::State& state)
{
    // Fetched before the timed loop, so building the 200,000 rows is not measured.
    const auto& rows = Rows();
    for (auto _ : state) {
        // Releases the table of the previous run before the same file is created again.
        OpenTable().reset();
        auto t = Table::Create(TheEngine(), Files().dbf, Layout(),
                               state.range(0) ? Tags() : std::vector<TagInfo>{});
        TableIndex& x = *TableIndex::Of(*t);
        // With the second argument, the whole batch runs under one file lock, which UnlockAll
        // releases after the last append.
        if (state.range(1) && x.LockFile() != 0) state.SkipWithError("file lock refused");
        const int fields = t->NumFields();
        for (const Row& r : rows) {
            if (t->AppendStart() != 0) state.SkipWithError("append refused");
            t->Blank();
            // Fields are numbered from 1 and texts from 0. Empty texts are skipped, so those
            // fields keep the blank value that Blank gave them.
            for (int j = 1; j <= fields; ++j) {
                const std::string& v = r.text[static_cast<std::size_t>(j - 1)];
                if (v.empty()) continue;
                // Fields 88 to 90 are the memos and go through MemoAssign; all others go through
                // Assign.
                if (j > kKeyFields + kNumbers + kTexts)
                    t->FieldJ(j).MemoAssign(v);
                else
                    t->FieldJ(j).Assign(v);
            }
            if (t->Append() != 0) state.SkipWithError("append refused");
        }
        x.UnlockAll();
        // Checked after UnlockAll, because the skip message names the header write held back while
        // the lock was held.
        if (TheEngine().TakeErrorCode() != 0) state.SkipWithError("writing the held-back header failed");
        // Runs are registered as 0/0, 0/1, 1/0, 1/1. The table kept for the later benchmarks
        // therefore has the three tags and was built under the file lock.
        OpenTable() = std::move(t);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

// What a save that survives a power cut costs: 200 appends with the three tags, each saved by itself with
// Flush (argument 0) or with Sync (argument 1, the table, memo file and index synced to the disk).
void EngineAppendSynced(benchmark::State& state)
{
    constexpr int kSaves = 200;
    const auto& rows = Rows();
    const std::string path = Files().dir + "/synced.dbf";
    for (auto _ : state) {
        state.PauseTiming();
        // Creating the table is paused, so only the 200 appends and their saves are timed.
        auto t = Table::Create(TheEngine(), path, Layout(), Tags());
        state.ResumeTiming();
        for (int i = 0; i < kSaves; ++i) {
            const Row& r = rows[static_cast<std::size_t>(i)];
            if (t->AppendStart() != 0) state.SkipWithError("append refused");
            t->Blank();
            // Only the key fields and numbers, fields 1 to 62, are filled; there are no texts or
            // memos.
            for (int j = 1; j <= kKeyFields + kNumbers; ++j) t->FieldJ(j).Assign(r.text[std::size_t(j - 1)]);
            if (t->Append() != 0) state.SkipWithError("append refused");
            // Each record is saved by itself. PrintRatios divides the time by 200 to get one save,
            // so 0.4 s for the Sync run prints 2.00 ms.
            if ((state.range(0) ? t->Sync() : t->Flush()) != 0) state.SkipWithError("save refused");
        }
    }
    state.SetItemsProcessed(state.iterations() * kSaves);
}

void SqliteInsert(benchmark::State& state)
{
    const auto& rows = Rows();
    const auto fields = Layout();
    for (auto _ : state) {
        // Each iteration starts from an empty database file, closing the connection a previous
        // iteration left open.
        if (Db()) sqlite3_close(Db());
        std::filesystem::remove(Files().db);
        sqlite3_open(Files().db.c_str(), &Db());
        Exec("PRAGMA synchronous=OFF");
        std::string create = "CREATE TABLE t(", insert = "INSERT INTO t VALUES(";
        for (std::size_t k = 0; k < fields.size(); ++k) {
            // N fields become REAL and all the rest, memos included, become TEXT. The INSERT gets
            // one placeholder per field, 90 in all.
            create += (k ? "," : "") + fields[k].name + (fields[k].type == 'N' ? " REAL" : " TEXT");
            insert += k ? ",?" : "?";
        }
        Exec((create + ")").c_str());
        // The indexes exist before the inserts, as the engine's tags do from Create, so both sides
        // maintain them row by row.
        Exec("CREATE INDEX mainindex ON t(BBQ,USERID,BTYPE)");
        Exec("CREATE INDEX treeindex ON t(BBQ,UPID,USERID)");
        Exec("CREATE INDEX hzindex ON t(BBQ,USERID,BTYPE,ISHJ)");
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(Db(), (insert + ")").c_str(), -1, &st, nullptr);
        // All 200,000 inserts run in one transaction, committed after the loop.
        Exec("BEGIN");
        for (const Row& r : rows) {
            for (std::size_t k = 0; k < fields.size(); ++k) {
                const std::string& v = r.text[k];
                const int col = static_cast<int>(k) + 1;
                // SQLITE_STATIC skips a copy and relies on Rows keeping the texts alive in its
                // static vector.
                if (v.empty())
                    sqlite3_bind_null(st, col);
                else if (fields[k].type == 'N')
                    sqlite3_bind_double(st, col, std::stod(v));
                else
                    sqlite3_bind_text(st, col, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
            }
            if (sqlite3_step(st) != SQLITE_DONE) state.SkipWithError("insert failed");
            // Resetting lets the one prepared statement serve every row; the next row's binds
            // overwrite all 90 values.
            sqlite3_reset(st);
        }
        Exec("COMMIT");
        sqlite3_finalize(st);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

// 1,000,000 records of a 12-character key and a number, appended in key order to a table with a tag on the
// key, under one file lock; SQLite inserts the same rows into a table with an index on the key in one
// transaction.
constexpr int kKeyOrderRecords = 1000000;

std::string OrderedKey(int i)
{
    char b[16];
    // Twelve characters, K and eleven zero-padded digits: 42 gives K00000000042. Text order thus
    // equals numeric order, and appends arrive in key order.
    std::snprintf(b, sizeof b, "K%011d", i);
    return b;
}

void EngineAppendKeyOrder(benchmark::State& state)
{
    const std::string path = Files().dir + "/ordered.dbf";
    for (auto _ : state) {
        // A fresh table at the same path each repetition, with the tag BYKEY over the whole key.
        auto t = Table::Create(TheEngine(), path, {{"KEY", 'C', 12}, {"VAL", 'N', 10}},
                               {{"BYKEY", "KEY", "", 0, false}});
        TableIndex& x = *TableIndex::Of(*t);
        if (x.LockFile() != 0) state.SkipWithError("file lock refused");
        // The field references are taken once and reused for every record.
        qs::xbase::Field& key = t->FieldJ(1);
        qs::xbase::Field& val = t->FieldJ(2);
        for (int i = 0; i < kKeyOrderRecords; ++i) {
            if (t->AppendStart() != 0) state.SkipWithError("append refused");
            t->Blank();
            key.Assign(OrderedKey(i));
            val.AssignLong(i);
            if (t->Append() != 0) state.SkipWithError("append refused");
        }
        x.UnlockAll();
        if (TheEngine().TakeErrorCode() != 0) state.SkipWithError("writing the held-back header failed");
        // Closed rather than kept, since no later benchmark reads this table.
        t->Close();
    }
    state.SetItemsProcessed(state.iterations() * kKeyOrderRecords);
}

void SqliteInsertKeyOrder(benchmark::State& state)
{
    const std::string path = Files().dir + "/ordered.sqlite";
    for (auto _ : state) {
        std::filesystem::remove(path);
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_exec(
            db,
            "PRAGMA synchronous=OFF; CREATE TABLE t(key TEXT, val INTEGER); CREATE INDEX bykey ON t(key);"
            "BEGIN",
            nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?,?)", -1, &st, nullptr);
        for (int i = 0; i < kKeyOrderRecords; ++i) {
            const std::string key = OrderedKey(i);
            // SQLITE_TRANSIENT makes SQLite copy the text, because key is a local rebuilt for each
            // row.
            sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(st, 2, i);
            if (sqlite3_step(st) != SQLITE_DONE) state.SkipWithError("insert failed");
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            state.SkipWithError("commit failed");
        sqlite3_close(db);
    }
    state.SetItemsProcessed(state.iterations() * kKeyOrderRecords);
}

void EngineSeek(benchmark::State& state)
{
    // Depends on the table that EngineAppend keeps in OpenTable; run alone, it reports an error
    // instead.
    if (!OpenTable()) return state.SkipWithError("needs EngineAppend/1 first");
    Table& t = *OpenTable();
    TableIndex& x = *TableIndex::Of(t);
    x.Select(x.FindTag("MainIndex"));
    // Seed 11 is shared with SqliteSeek, so both sides draw the same records and the same
    // hit-or-miss choices.
    std::mt19937 random(11);
    std::int64_t found = 0;
    for (auto _ : state) {
        int i = static_cast<int>(random() % kRecords);
        bool hit = random() % 2 == 0;
        // Seek returns 0 on a found key, so the hits counter should come out near 0.5.
        found += x.Seek(EngineKey(i, hit)) == 0;
        // Reads N0, field 8, the column SqliteSeek selects, so each side fetches one value per
        // lookup.
        benchmark::DoNotOptimize(t.FieldJ(kKeyFields + 1).Double());
    }
    state.counters["hits"] = static_cast<double>(found) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
}

void SqliteSeek(benchmark::State& state)
{
    if (!Db()) return state.SkipWithError("needs SqliteInsert first");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(Db(), "SELECT N0 FROM t WHERE BBQ=? AND USERID=? AND BTYPE=?", -1, &st, nullptr);
    std::mt19937 random(11);
    std::int64_t found = 0;
    for (auto _ : state) {
        int i = static_cast<int>(random() % kRecords);
        bool hit = random() % 2 == 0;
        // The SQLite columns hold the texts unpadded, as inserted, so the user id is bound without
        // EngineKey's padding.
        std::string bbq = Bbq(i), user = hit ? UserId(i) : UserId(i + kRecords), type = BType(i);
        sqlite3_bind_text(st, 1, bbq.data(), static_cast<int>(bbq.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 2, user.data(), static_cast<int>(user.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 3, type.data(), static_cast<int>(type.size()), SQLITE_STATIC);
        if (sqlite3_step(st) == SQLITE_ROW) {
            ++found;
            benchmark::DoNotOptimize(sqlite3_column_double(st, 0));
        }
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    state.counters["hits"] = static_cast<double>(found) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
}

// From a random key, the next 100 records in key order (the walk that reports do over equal key heads).
constexpr int kWalk = 100;

void EngineWalk(benchmark::State& state)
{
    if (!OpenTable()) return state.SkipWithError("needs EngineAppend/1 first");
    Table& t = *OpenTable();
    TableIndex& x = *TableIndex::Of(t);
    x.Select(x.FindTag("MainIndex"));
    std::mt19937 random(13);
    for (auto _ : state) {
        int i = static_cast<int>(random() % kRecords);
        // The first 14 characters are BBQ plus the first six digits of USERID. Record 123456 gives
        // 202401--320222, a head shared by 834 records. The result is not checked; the walk
        // proceeds from the current record.
        benchmark::DoNotOptimize(x.Seek(EngineKey(i, true).substr(0, 14)));
        // Stops early at the end of the main tag order, while items are still counted as kWalk per
        // iteration.
        for (int k = 0; k < kWalk && !t.Eof(); ++k) {
            benchmark::DoNotOptimize(t.FieldJ(kKeyFields + 1).Double());
            t.Skip(1);
        }
    }
    state.SetItemsProcessed(state.iterations() * kWalk);
}

void SqliteWalk(benchmark::State& state)
{
    if (!Db()) return state.SkipWithError("needs SqliteInsert first");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(
        Db(), "SELECT N0 FROM t WHERE (BBQ,USERID,BTYPE) >= (?,?,'') ORDER BY BBQ,USERID,BTYPE LIMIT 100", -1,
        &st, nullptr);
    std::mt19937 random(13);
    for (auto _ : state) {
        int i = static_cast<int>(random() % kRecords);
        std::string bbq = Bbq(i), user = UserId(i).substr(0, 6);
        sqlite3_bind_text(st, 1, bbq.data(), static_cast<int>(bbq.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 2, user.data(), static_cast<int>(user.size()), SQLITE_STATIC);
        while (sqlite3_step(st) == SQLITE_ROW) benchmark::DoNotOptimize(sqlite3_column_double(st, 0));
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    state.SetItemsProcessed(state.iterations() * kWalk);
}

void EngineReindex(benchmark::State& state)
{
    if (!OpenTable()) return state.SkipWithError("needs EngineAppend/1 first");
    TableIndex& x = *TableIndex::Of(*OpenTable());
    // Each repetition rebuilds every tag of the open table once; the ratio uses the median of
    // five.
    for (auto _ : state)
        if (x.Reindex() != 0) state.SkipWithError("reindex refused");
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void SqliteCreateIndex(benchmark::State& state)
{
    if (!Db()) return state.SkipWithError("needs SqliteInsert first");
    for (auto _ : state) {
        state.PauseTiming();
        // Dropping is paused, so only the three builds are timed, matching the engine's reindex of
        // three tags.
        Exec("DROP INDEX mainindex");
        Exec("DROP INDEX treeindex");
        Exec("DROP INDEX hzindex");
        state.ResumeTiming();
        Exec("CREATE INDEX mainindex ON t(BBQ,USERID,BTYPE)");
        Exec("CREATE INDEX treeindex ON t(BBQ,UPID,USERID)");
        Exec("CREATE INDEX hzindex ON t(BBQ,USERID,BTYPE,ISHJ)");
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

// Pack after every tenth record was marked deleted (the marking is not timed).
void EnginePack(benchmark::State& state)
{
    if (!OpenTable()) return state.SkipWithError("needs EngineAppend/1 first");
    Table& t = *OpenTable();
    TableIndex& x = *TableIndex::Of(t);
    for (auto _ : state) {
        state.PauseTiming();
        // With no tag selected, Go and RecCount use record numbers: records 1, 11, 21 and so on,
        // 20,000 of the 200,000, are marked.
        x.Select(nullptr);
        for (std::int64_t r = 1; r <= t.RecCount(); r += 10) {
            t.Go(r);
            if (t.Delete() != 0) state.SkipWithError("delete refused");
        }
        // The marks are saved before timing resumes, so Pack starts from a flushed table.
        if (t.Flush() != 0) state.SkipWithError("save refused");
        state.ResumeTiming();
        if (x.Pack() != 0) state.SkipWithError("pack refused");
    }
}

void SqliteVacuum(benchmark::State& state)
{
    if (!Db()) return state.SkipWithError("needs SqliteInsert first");
    for (auto _ : state) {
        state.PauseTiming();
        // rowid % 10 = 1 removes rowids 1, 11, 21 and so on, the same records the engine marks,
        // because SqliteInsert filled a fresh table in row order.
        Exec("DELETE FROM t WHERE rowid % 10 = 1");
        state.ResumeTiming();
        Exec("VACUUM");
    }
}

// Runs follow registration order. The append and insert runs come before the seek, walk, reindex
// and pack runs that need their table and database, and pack and VACUUM, which remove records,
// come last among those.
BENCHMARK(EngineAppend)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(SqliteInsert)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(EngineAppendSynced)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(EngineSeek)->Unit(benchmark::kMicrosecond);
BENCHMARK(SqliteSeek)->Unit(benchmark::kMicrosecond);
BENCHMARK(EngineWalk)->Unit(benchmark::kMicrosecond);
BENCHMARK(SqliteWalk)->Unit(benchmark::kMicrosecond);
BENCHMARK(EngineReindex)->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(SqliteCreateIndex)->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(EnginePack)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(SqliteVacuum)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(EngineAppendKeyOrder)->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(SqliteInsertKeyOrder)->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's time per iteration (the median of a repeated one) so that the ratios can be
// printed after the run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Runs go to the console first. Then each time per iteration is stored under its name with
    // arguments, such as EngineAppend/1/1, which is the name PrintRatios looks up.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const bool repeated = run.repetitions > 1;
            // A repeated benchmark keeps only its median aggregate, while a single one keeps its
            // iteration run.
            if (repeated ? run.aggregate_name != "median" : run.run_type != Run::RT_Iteration) continue;
            std::string name = run.run_name.function_name;
            if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
            // Seconds per iteration; with Iterations(1), this is the time of the whole batch.
            m_seconds[name] = run.real_accumulated_time / static_cast<double>(run.iterations);
        }
    }
    void PrintRatios() const
    {
        auto get = [&](const char* name) {
            auto it = m_seconds.find(name);
            // A benchmark left out of the run reads as 0, and then line prints nothing for its
            // pair.
            return it == m_seconds.end() ? 0.0 : it->second;
        };
        auto line = [&](const char* what, const char* ours, const char* peer, const char* goal) {
            double a = get(ours), b = get(peer);
            // Engine seconds over SQLite seconds: 0.8 s against 0.5 s prints 1.600.
            if (a > 0 && b > 0) std::printf("  %-44s = %.3f %s\n", what, a / b, goal);
        };
        std::printf("\nRatios (engine time / SQLite time; below 1 means the engine is faster):\n");
        line("random seek, hits and misses", "EngineSeek", "SqliteSeek", "(goal <= 1)");
        line("append 200,000 records, 3 tags, memos, file lock", "EngineAppend/1/1", "SqliteInsert",
             "(goal <= 1.5)");
        line("the same, each append locking by itself", "EngineAppend/1/0", "SqliteInsert", "");
        line("reindex 3 tags / CREATE INDEX x3 (median)", "EngineReindex", "SqliteCreateIndex", "(goal < 1)");
        line("append 1,000,000 in key order, 1 tag (median)", "EngineAppendKeyOrder", "SqliteInsertKeyOrder",
             "(goal <= 1.5)");
        line("walk of 100 records in key order", "EngineWalk", "SqliteWalk", "");
        line("pack (10 % deleted) / VACUUM", "EnginePack", "SqliteVacuum", "");
        auto flush = get("EngineAppendSynced/0"), sync = get("EngineAppendSynced/1");
        // Per save in milliseconds: seconds times 1000, divided by the 200 saves of the one
        // iteration.
        if (flush > 0 && sync > 0)
            std::printf(
                "\nA save with Sync (fdatasync of table, memo, index) costs %.2f ms, with Flush %.3f ms\n",
                sync * 1000 / 200, flush * 1000 / 200);
    }

private:
    // Seconds per iteration by benchmark name, filled by ReportRuns.
    std::map<std::string, double> m_seconds;
};

}  // namespace

int main(int argc, char** argv)
{
    // The callback prints the ratios, then closes the table and the SQLite connection that the
    // benchmarks left open.
    return qs::bench::RunWithRatios<RatioReporter>(argc, argv, [](RatioReporter& reporter) {
        reporter.PrintRatios();
        OpenTable().reset();
        if (Db()) sqlite3_close(Db());
    });
}
