// A unit's records across a large task: a generated task of 10,000 units (a root, 100 summary units under
// it, the base units spread under those), 20 basic reports (the information report first) and 12 monthly
// periods. Measured: changing a base unit's code in every report and period (ChangeUnitCode, 240 tables
// and periods), and collecting a summary unit's subtree in the information table (CollectUnitTreeRecords,
// recursive). Peers in the same run over the same tables: the engine called directly — a seek and a
// write of USERID per report and period, and the seeks on the tree tag down the same subtree.
// QS_UNITS_BENCH_UNITS sets another number of units.
// The changes between two periods ("报表户变更清单") of a second task of 50,000 units (its information
// report only; 5 % of the units gone from the later period, as many new ones in it) against SQLite's
// EXCEPT both ways over the same keys (QS_UNITS_BENCH_COMPARE sets another number of units).
// The batch change of 500 base units' codes by list over two datasets of the first task (the list window's
// run with its pending list) against the same ChangeUnitCode calls made directly (which move the codes
// back).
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

#include "bench/GeneratedTask.h"
#include "bench/RunFolder.h"
#include "bench/RunWithRatios.h"
#include "bench/SqliteExec.h"
#include "lib/IntList.h"
#include "platform/base/App.h"
#include "platform/xbase/Field.h"
#include "platform/xbase/Index.h"
#include "platform/xbase/Table.h"
#include "share/api/report/CalcRpf.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/Task.h"
#include "share/api/task/UnitRecords.h"
#include "units/BatchCodeChange.h"
#include "units/UnitChanges.h"

namespace {

using namespace qs;

constexpr int kReports = 20;
using bench::IsSummary;
using bench::kGroups;
using bench::kPeriods;
using bench::Period;
using bench::UnitId;
using bench::UpidOf;

int Units()
{
    static const int units = [] {
        const char* e = std::getenv("QS_UNITS_BENCH_UNITS");
        return e && std::atoi(e) > kGroups + 1 ? std::atoi(e) : 10000;
    }();
    return units;
}

std::string Folder()
{
    static const std::string dir = bench::MakeRunFolder("units");
    return dir;
}

struct Task : bench::TGeneratedTask {
    Task() : TGeneratedTask(Folder(), Units(), kReports) {}
};

Task& TheTask()
{
    static Task t;
    return t;
}

// A base unit in the middle of the key order; its code moves between two values.
int Changed() { return kGroups + 1 + (Units() - kGroups - 1) / 2; }
std::string NewCode(int round) { return round % 2 ? UnitId(Changed()) : "3202X" + std::to_string(Changed()); }

void ModelChangeCode(benchmark::State& state)
{
    Task& t = TheTask();
    int round = 0;
    for (auto _ : state) {
        const std::string from = NewCode(round + 1), to = NewCode(round);
        api::ChangeUnitCode(t.task, true, UpidOf(Changed()), from, "0", UpidOf(Changed()), to, "");
        ++round;
    }
    if (round % 2)
        api::ChangeUnitCode(t.task, true, UpidOf(Changed()), NewCode(0), "0", UpidOf(Changed()), NewCode(1),
                            "");
}

std::string Key(const std::string& bbq, const std::string& userid, const char* btype)
{
    std::string user = userid;
    user.resize(18, ' ');
    return bbq + user + btype;
}

void EngineChangeCode(benchmark::State& state)
{
    Task& t = TheTask();
    int round = 0;
    for (auto _ : state) {
        const std::string from = NewCode(round + 1), to = NewCode(round);
        for (xbase::Table* table : t.tables) {
            xbase::TableIndex& index = *xbase::TableIndex::Of(*table);
            index.Select(index.FindTag(api::kMainIndexTag));
            xbase::Field& userid = *table->FieldByName("USERID");
            for (int p = 0; p < kPeriods; ++p) {
                if (index.Seek(Key(Period(p), from, "0")) != 0) state.SkipWithError("unit missing");
                userid.Assign(to);
                if (table->Flush() != 0) state.SkipWithError("write refused");
            }
        }
        ++round;
    }
    if (round % 2) {  // back to the code the model's run starts from
        for (xbase::Table* table : t.tables) {
            xbase::TableIndex& index = *xbase::TableIndex::Of(*table);
            for (int p = 0; p < kPeriods; ++p)
                if (index.Seek(Key(Period(p), NewCode(0), "0")) == 0) {
                    table->FieldByName("USERID")->Assign(NewCode(1));
                    (void)table->Flush();
                }
        }
    }
}

void ModelCollectTree(benchmark::State& state)
{
    Task& t = TheTask();
    std::int64_t found = 0;
    for (auto _ : state) {
        lib::TIntList list;
        api::CollectUnitTreeRecords(list, t.task, Period(5), true, UnitId(0));
        found = list.Count();
    }
    if (found != Units()) state.SkipWithError("subtree incomplete");
}

// The same walk on the tree tag: the root's children, and the children of each summary unit among them.
void EngineCollectTree(benchmark::State& state)
{
    Task& t = TheTask();
    xbase::Table& xxb = *t.tables.front();
    xbase::TableIndex& index = *xbase::TableIndex::Of(xxb);
    std::int64_t found = 0;
    for (auto _ : state) {
        index.Select(index.FindTag(api::kTreeIndexTag));
        std::vector<std::int64_t> recNos;
        std::vector<std::string> pending{UnitId(0)};
        while (!pending.empty()) {
            std::string upid = pending.back();
            pending.pop_back();
            upid.resize(18, ' ');
            const std::string prefix = Period(5) + upid;
            for (int rc = index.Seek(prefix); rc == 0; rc = index.SeekNext(prefix)) {
                recNos.push_back(xxb.RecNo());
                if (xxb.FieldByName("BTYPE")->Str() == "9") pending.push_back(api::RecGetUserid(xxb));
            }
        }
        index.Select(index.FindTag(api::kMainIndexTag));
        found = static_cast<std::int64_t>(recNos.size()) + 1;  // and the root's own record
    }
    if (found != Units()) state.SkipWithError("subtree incomplete");
}

constexpr int kBatchPairs = 500;

// The base units the batch moves (every few units, so that they spread over the key order) and their
// second code.
std::vector<std::pair<std::string, std::string>> BatchPairs()
{
    std::vector<std::pair<std::string, std::string>> pairs;
    const int step = std::max(1, (Units() - kGroups - 1) / kBatchPairs);
    for (int u = kGroups + 1; u < Units() && static_cast<int>(pairs.size()) < kBatchPairs; u += step)
        if (u != Changed()) pairs.emplace_back(UnitId(u), "3203X" + std::to_string(u));
    return pairs;
}

// The first task with a second dataset: a copy of its main one.
Task& TheTaskWithTwoDatasets()
{
    Task& t = TheTask();
    static const bool copied = [&t] {
        for (xbase::Table* table : t.tables) (void)table->Flush();
        const std::string data = t.task.GetDataPath();
        std::filesystem::copy(data + "main", data + "second", std::filesystem::copy_options::recursive);
        return true;
    }();
    (void)copied;
    return t;
}

void ModelBatchCodeChange(benchmark::State& state)
{
    Task& t = TheTaskWithTwoDatasets();
    for (auto _ : state) {
        units::TUpdateUserinfos list;
        for (const auto& [from, to] : BatchPairs()) list.Items.push_back({from, to, "", units::usWaiting});
        units::RunBatchCodeChange(t.task, list, {});
        for (const units::TUpdateUserinfo& item : list.Items)
            if (item.State != units::usDone) state.SkipWithError("item not done");
    }
}

void DirectBatchCodeChange(benchmark::State& state)
{
    Task& t = TheTaskWithTwoDatasets();
    for (auto _ : state) {
        for (const auto& [from, to] : BatchPairs())
            for (const std::string& dataset : units::DatasetFolderNames(t.task))
                api::ChangeUnitCode(t.task, true, "", to, "0", "", from, dataset);
        t.task.CloseDatasetTables();
    }
    if (!api::XxbContainsRecord(t.task, Period(0), BatchPairs().front().first, "0"))
        state.SkipWithError("codes not moved back");
}

int CompareUnits()
{
    static const int units = [] {
        const char* e = std::getenv("QS_UNITS_BENCH_COMPARE");
        return e && std::atoi(e) > kGroups + 1 ? std::atoi(e) : 50000;
    }();
    return units;
}

// Every 20th base unit leaves the second period, and as many new codes come into it.
struct CompareTask : bench::TGeneratedTask {
    CompareTask() : TGeneratedTask(CompareFolder(), CompareUnits(), 1)
    {
        xbase::Table& xxb = *tables.front();
        for (int u = kGroups + 1; u < CompareUnits(); u += 20) {
            api::DeleteRecordsOfKey(xxb, Period(1), UnitId(u), "0", nullptr);
            api::AppendKeyRecord(&xxb, Period(1), "3299" + std::to_string(u), "0", "新单位", UpidOf(u));
            ++changed;
        }
        if (xxb.Flush() != 0) std::fprintf(stderr, "flush failed\n");
        task.CurrentBbq = Period(1);
    }
    static std::string CompareFolder()
    {
        std::filesystem::create_directories(Folder() + "compare/");
        return Folder() + "compare/";
    }
    int changed = 0;
};

CompareTask& TheCompareTask()
{
    static CompareTask t;
    return t;
}

void ModelUnitChanges(benchmark::State& state)
{
    CompareTask& t = TheCompareTask();
    std::size_t rows = 0;
    for (auto _ : state) {
        units::TUnitChanges changes(t.task);
        changes.Refresh(Period(0), units::TChangeDisplay::All);
        rows = changes.Rows().size();
    }
    if (rows != static_cast<std::size_t>(2 * t.changed)) state.SkipWithError("wrong number of changes");
}

void SqliteUnitChanges(benchmark::State& state)
{
    CompareTask& t = TheCompareTask();
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    bench::SqlExec(db, "CREATE TABLE p0(userid TEXT, btype TEXT); CREATE TABLE p1(userid TEXT, btype TEXT);");
    bench::SqlExec(db, "BEGIN");
    xbase::Table& xxb = *t.tables.front();
    for (int p = 0; p < 2; ++p)
        for (int rc = xxb.Top(); rc == 0 && !xxb.Eof(); rc = xxb.Skip(1))
            if (!xxb.Deleted() && api::RecGetBbq(xxb) == Period(p))
                bench::SqlExec(db, "INSERT INTO p" + std::to_string(p) + " VALUES('" +
                                       api::RecGetUserid(xxb) + "','" + api::RecGetBtype(xxb) + "')");
    bench::SqlExec(db, "COMMIT");
    std::int64_t rows = 0;
    const char* sql =
        "SELECT count(*) FROM (SELECT userid, btype FROM p1 EXCEPT SELECT userid, btype FROM p0 "
        "UNION ALL SELECT userid, btype FROM p0 EXCEPT SELECT userid, btype FROM p1)";
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    for (auto _ : state) {
        sqlite3_reset(stmt);
        if (sqlite3_step(stmt) == SQLITE_ROW) rows = sqlite3_column_int64(stmt, 0);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    if (rows <= 0) state.SkipWithError("no changes");
}

BENCHMARK(ModelChangeCode)->Iterations(20)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(EngineChangeCode)->Iterations(20)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(ModelCollectTree)->Iterations(5)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(EngineCollectTree)->Iterations(5)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(ModelBatchCodeChange)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(DirectBatchCodeChange)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ModelUnitChanges)->Iterations(3)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(SqliteUnitChanges)->Iterations(3)->Repetitions(3)->Unit(benchmark::kMillisecond);

class RatioReporter : public bench::TRatioReporter {
public:
    void PrintRatios() const
    {
        std::printf("\n%d units, %d reports, %d periods:\n", Units(), kReports, kPeriods);
        const std::pair<const char*, const char*> pairs[] = {
            {"ModelChangeCode", "EngineChangeCode"},
            {"ModelCollectTree", "EngineCollectTree"},
            {"ModelUnitChanges", "SqliteUnitChanges"},
            {"ModelBatchCodeChange", "DirectBatchCodeChange"}};
        for (const auto& [model, engine] : pairs) {
            if (!Ran({model, engine})) continue;
            std::printf("  %-17s %.3f ms, engine %.3f ms: %.2f x the peer\n", model, Seconds(model) * 1000,
                        Seconds(engine) * 1000, Seconds(model) / Seconds(engine));
        }
    }
};

}  // namespace

int main(int argc, char** argv)
{
    return qs::bench::RunWithRatios<RatioReporter>(argc, argv,
                                                   [](RatioReporter& reporter) { reporter.PrintRatios(); });
}
