// The database repair's raw copy and the search for tasks, against their peers in the same run:
// - CopyRawRecords over 1,000,000 report-like records with memos (text and binary) against the table engine
//   reading the same table in record order and appending each record into a new table (goal: within 2x);
// - SearchFolder over a tree of 20,000 folders (a few task folders and packages among them) against a plain
//   recursive directory walk of the same tree (goal: within 1.5x).
// The ratios are printed at the end.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/RunFolder.h"
#include "bench/RunWithRatios.h"
#include "platform/xbase/Field.h"
#include "platform/xbase/Table.h"
#include "shell/DatabaseRepair.h"
#include "shell/TaskSearch.h"

namespace {

namespace stdfs = std::filesystem;
using qs::xbase::Engine;
using qs::xbase::FieldInfo;
using qs::xbase::Table;

// Both copy benchmarks check their last count against this.
constexpr int kRecords = 1000000;
constexpr int kTopFolders = 200;
constexpr int kSubFolders = 99;  // 200 + 200 * 99 = 20,000 folders

// The source and both targets use this layout, so field j in one table matches field j in the
// other (1-based: BBQ is 1, BLOB is 10).
std::vector<FieldInfo> Layout()
{
    return {{"BBQ", 'C', 8, 0, false}, {"USERID", 'C', 18, 0, false}, {"BTYPE", 'C', 1, 0, false},
            {"A1", 'N', 14, 2, true},  {"A2", 'N', 14, 2, true},      {"A3", 'B', 8, 2, false},
            {"CNT", 'I', 4, 0, false}, {"NAME", 'C', 20, 0, false},   {"NOTE", 'M', 4, 0, true},
            {"BLOB", 'G', 4, 0, false}};
}

const std::string& Dir()
{
    static const std::string dir = qs::bench::MakeRunFolder("repair");
    return dir;
}

// The old table: every record with numbers, a text, a memo in every fourth record and a binary memo in
// every tenth.
const std::string& OldTable()
{
    // Built once, on the first call; the benchmarks call it before their timed loop, so building
    // it is never timed.
    static const std::string path = [] {
        const std::string p = Dir() + "/old.dbf";
        Engine engine;
        auto t = Table::Create(engine, p, Layout());
        // Set only for the bulk load and reset before Close.
        t->SetSoleWriter(true);
        char bbq[16];
        for (int i = 0; i < kRecords; ++i) {
            // A refused append throws, because a partial table would make the "records lost"
            // checks meaningless.
            if (t->AppendStart() != 0) throw std::runtime_error("append refused");
            t->Blank();
            // A period from i%12+1: i=13 gives "202402--"; the 16-byte buffer holds the 8
            // characters and the terminator.
            std::snprintf(bbq, sizeof bbq, "2024%02d--", i % 12 + 1);
            t->FieldJ(1).Assign(bbq);
            // Twelve consecutive records share a code: i=0..11 gives "3202100000".
            t->FieldJ(2).Assign("3202" + std::to_string(100000 + i / 12));
            t->FieldJ(3).Assign(i % 10 == 0 ? "9" : "0");
            t->FieldJ(4).AssignDouble(i * 0.5);
            // A2 is nullable and stays unset when i is a multiple of 7, so copying meets null
            // values.
            if (i % 7) t->FieldJ(5).AssignDouble(i * 1.25);
            t->FieldJ(6).AssignDouble(i / 3.0);
            t->FieldJ(7).AssignLong(i);
            t->FieldJ(8).Assign("纳税人" + std::to_string(i % 1000));
            // Record 0 gets both a text memo and a binary memo; the binary one starts with a zero
            // byte.
            if (i % 4 == 0) t->FieldJ(9).MemoAssign("备注说明" + std::to_string(i));
            if (i % 10 == 0) t->FieldJ(10).MemoAssignBytes(std::string(1, '\0') + std::to_string(i));
            if (t->Append() != 0) throw std::runtime_error("append refused");
        }
        t->SetSoleWriter(false);
        t->Close();
        return p;
    }();
    return path;
}

// The memo file is removed in both case spellings so a fresh Create meets no leftover; removing a
// missing path only returns false.
void RemoveTable(const std::string& dbf)
{
    stdfs::remove(dbf);
    stdfs::remove(stdfs::path(dbf).replace_extension(".fpt"));
    stdfs::remove(stdfs::path(dbf).replace_extension(".FPT"));
}

void RepairCopy(benchmark::State& state)
{
    const std::string& old = OldTable();
    const std::string target = Dir() + "/repaired.dbf";
    std::int64_t copied = 0;
    for (auto _ : state) {
        // Clearing and creating the target are not timed; the timed part is CopyRawRecords plus
        // Close.
        state.PauseTiming();
        RemoveTable(target);
        Engine engine;
        auto t = Table::Create(engine, target, Layout());
        state.ResumeTiming();
        const qs::shell::TRawCopyResult result = qs::shell::CopyRawRecords(old, *t, nullptr, nullptr);
        t->Close();
        // Only the last iteration's count is kept and checked after the loop.
        copied = result.appended;
    }
    if (copied != kRecords) state.SkipWithError("records lost");
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void EngineReadAppend(benchmark::State& state)
{
    const std::string& old = OldTable();
    const std::string target = Dir() + "/appended.dbf";
    std::int64_t copied = 0;
    for (auto _ : state) {
        state.PauseTiming();
        RemoveTable(target);
        Engine engine;
        auto to = Table::Create(engine, target, Layout());
        state.ResumeTiming();
        // Opening the source is timed, as in RepairCopy, where CopyRawRecords takes the path.
        auto from = Table::Open(engine, old);
        to->SetSoleWriter(true);
        copied = 0;
        // Top and Skip return 0 on success; the walk stops on any other value or at Eof.
        for (int rc = from->Top(); rc == 0 && !from->Eof(); rc = from->Skip()) {
            if (to->AppendStart() != 0) state.SkipWithError("append refused");
            to->Blank();
            for (int j = 1; j <= from->NumFields(); ++j) {
                const qs::xbase::Field& f = from->FieldJ(j);
                qs::xbase::Field& g = to->FieldJ(j);
                // A memo is copied as bytes only when it is non-empty, and is left as Blank() set
                // it otherwise; a null field stays null, and every other field is copied raw,
                // without conversion.
                if (f.IsMemo()) {
                    if (f.MemoLen() > 0) g.MemoAssignBytes(f.MemoBytes());
                } else if (f.IsNull()) {
                    g.AssignNull();
                } else {
                    g.AssignRaw(f.Raw());
                }
            }
            if (to->Append() != 0) state.SkipWithError("append refused");
            ++copied;
        }
        to->SetSoleWriter(false);
        to->Close();
        from->Close();
    }
    // The count from the last iteration must match kRecords.
    if (copied != kRecords) state.SkipWithError("records lost");
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void Touch(const std::string& path)
{
    std::ofstream out(path, std::ios::binary);
    out << "x";
}

// 20,000 folders; every hundredth top folder holds a task folder, every tenth a task package.
const std::string& SearchTree()
{
    // 200 top folders with 99 subfolders each make 200 + 19,800 = 20,000 folders; each top has
    // readme.txt in s0, and i = 0, 10, …, 190 also gets P<i>.QZW in s1, 20 packages in all.
    static const std::string root = [] {
        const std::string r = Dir() + "/tree";
        for (int i = 0; i < kTopFolders; ++i) {
            const std::string top = r + "/d" + std::to_string(i);
            for (int j = 0; j < kSubFolders; ++j) stdfs::create_directories(top + "/s" + std::to_string(j));
            Touch(top + "/s0/readme.txt");
            if (i % 10 == 0) Touch(top + "/s1/P" + std::to_string(i) + ".QZW");
        }
        return r;
    }();
    return root;
}

void SearchTaskPackages(benchmark::State& state)
{
    const std::string& root = SearchTree();
    int found = 0;
    for (auto _ : state)
        found = qs::shell::SearchFolder(root, true, qs::shell::TSearchKind::TaskPackages, {});
    // found holds the last iteration's result, which must be 200 / 10 = 20.
    if (found != kTopFolders / 10) state.SkipWithError("packages missed");
}

void PlainDirectoryWalk(benchmark::State& state)
{
    const std::string& root = SearchTree();
    for (auto _ : state) {
        std::size_t entries = 0;
        for (auto it = stdfs::recursive_directory_iterator(root); it != stdfs::recursive_directory_iterator();
             ++it)
            entries += it->is_directory() ? 1 : 2;
        benchmark::DoNotOptimize(entries);
    }
}

BENCHMARK(RepairCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(EngineReadAppend)->Unit(benchmark::kMillisecond);
BENCHMARK(SearchTaskPackages)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainDirectoryWalk)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // The wall reporter keeps, per benchmark, the shortest wall time of one iteration over its
    // repetitions.
    return qs::bench::RunWithRatios<qs::bench::TWallRatioReporter>(
        argc, argv, [](qs::bench::TWallRatioReporter& reporter) {
            std::printf("\nRatios (wall time):\n");
            // Each ratio prints only when both benchmarks ran with a time above 0, so a filter
            // that drops one never divides by zero.
            if (reporter.Ran({"RepairCopy", "EngineReadAppend"}))
                std::printf("  CopyRawRecords / engine read and append = %.3f (goal <= 2)\n",
                            reporter.Seconds("RepairCopy") / reporter.Seconds("EngineReadAppend"));
            if (reporter.Ran({"SearchTaskPackages", "PlainDirectoryWalk"}))
                std::printf("  SearchFolder / plain directory walk     = %.3f (goal <= 1.5)\n",
                            reporter.Seconds("SearchTaskPackages") / reporter.Seconds("PlainDirectoryWalk"));
        });
}
