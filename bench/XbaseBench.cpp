// The table engine over a generated report-like table: 200,000 records of about 1 KB (5 key fields and 95
// nullable data fields: numbers, GBK texts, dates, memos in 20 % of the records). Peers measured in the
// same run: a plain read() loop over the file (the physical limit) and shapelib scanning the same DBF.
// The ratios are printed at the end.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <shapefil.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/RunFolder.h"
#include "bench/RunWithRatios.h"
#include "platform/xbase/Field.h"
#include "platform/xbase/Table.h"

namespace {

using qs::xbase::Engine;
using qs::xbase::Field;
using qs::xbase::FieldInfo;
using qs::xbase::Table;

// Number of records the fixture writes. EngineUpdateOneField draws record numbers 1..kRecords from
// it, so it must match what Data() actually appends.
constexpr int kRecords = 200000;
// Field counts per group. With the five key fields they make 5 + 55 + 30 + 5 + 5 = 100 fields.
// FillRecord walks the fields by number in this same order.
constexpr int kNumbers = 55;
constexpr int kTexts = 30;
constexpr int kDates = 5;
constexpr int kMemos = 5;

// Builds the field list in a fixed order: the five key text fields, then the N0.., C0.., D0.. and
// M0.. groups. FillRecord writes by field number (keys 1..5, data from 6), so any reordering here
// must be mirrored there. The declared widths add up to 40 + 660 + 300 + 40 + 20 = 1060 bytes.
std::vector<FieldInfo> Layout()
{
    std::vector<FieldInfo> f = {{"BBQ", 'C', 8, 0, true},
                                {"USERID", 'C', 18, 0, true},
                                {"BTYPE", 'C', 1, 0, true},
                                {"OPTION", 'C', 12, 0, true},
                                {"SHTAG", 'C', 1, 0, true}};
    // Width 12 with 2 decimals holds the largest value FillRecord writes: 99999999 / 100 =
    // 999999.99, which is 9 characters.
    for (int i = 0; i < kNumbers; ++i) f.push_back({"N" + std::to_string(i), 'N', 12, 2, true});
    for (int i = 0; i < kTexts; ++i) f.push_back({"C" + std::to_string(i), 'C', 10, 0, true});
    for (int i = 0; i < kDates; ++i) f.push_back({"D" + std::to_string(i), 'D', 8, 0, true});
    for (int i = 0; i < kMemos; ++i) f.push_back({"M" + std::to_string(i), 'M', 4, 0, true});
    return f;
}

// Text pool for the C fields. FillRecord picks one entry per cell with random() % 8.
const char* const kWords[] = {"纳税人", "应纳税额", "合计", "增值税", "所得税", "北京", "上海", "销售额"};

// Fills the buffer of the table with record i (the table is appending).
void FillRecord(Table& t, int i, std::mt19937& random)
{
    // "2024" plus a two-digit month plus "--" is 8 characters, filling the 8-wide BBQ field. For
    // example, i = 13 gives month 13 % 12 + 1 = 2, so "202402--".
    char bbq[16];
    std::snprintf(bbq, sizeof bbq, "2024%02d--", i % 12 + 1);
    t.FieldJ(1).Assign(bbq);
    // For i from 0 to 199999 this gives "3202100000".."3202299999": always 10 characters, within
    // the 18-wide USERID field.
    t.FieldJ(2).Assign("3202" + std::to_string(100000 + i));
    // Every tenth record (i = 0, 10, 20, …) gets BTYPE "9"; all others get "0".
    t.FieldJ(3).Assign(i % 10 == 0 ? "9" : "0");
    t.FieldJ(4).Assign("0");
    t.FieldJ(5).Assign("");
    int j = 6;
    for (int k = 0; k < kNumbers; ++k, ++j) {
        // One cell in eight on average keeps whatever Blank() left. The test itself consumes a
        // draw, so the generated values depend on this exact call sequence as well as on the seed.
        if (random() % 8 == 0) continue;  // some cells stay NULL
        t.FieldJ(j).AssignDouble(static_cast<double>(random() % 100000000) / 100.0);
    }
    // j is not reset between groups: texts land on fields 61..90, dates on 91..95 and memos on
    // 96..100.
    for (int k = 0; k < kTexts; ++k, ++j) t.FieldJ(j).Assign(kWords[random() % std::size(kWords)]);
    for (int k = 0; k < kDates; ++k, ++j) t.FieldJ(j).Assign("20240131");
    for (int k = 0; k < kMemos; ++k, ++j) {
        // Only records with i % 5 == 0 get memos, and then in all five memo fields. That gives the
        // 20 % of records mentioned above.
        if (i % 5 == 0) t.FieldJ(j).MemoAssign(std::string("备注说明") + std::to_string(i));
    }
}

// Shared by all benchmarks. size is the byte count of data.dbf only; the memo file is not
// included. Every scan reports its bytes per second against this size.
struct Fixture {
    std::string dir;
    std::string path;
    std::uint64_t size = 0;
};

const Fixture& Data()
{
    // A function-local static, so the table is generated once per process, on the first call, and
    // that cost falls outside the timed loops. If generation throws, the language retries the
    // initialisation on the next call.
    static const Fixture fixture = [] {
        Fixture f;
        f.dir = qs::bench::MakeRunFolder("xbase");
        f.path = f.dir + "/data.dbf";
        Engine engine;
        auto t = Table::Create(engine, f.path, Layout());
        // A fixed seed gives identical table contents on every run.
        std::mt19937 random(7);
        for (int i = 0; i < kRecords; ++i) {
            // Each record goes through AppendStart, Blank, FillRecord, then Append. A nonzero
            // status from either append call aborts generation with an exception.
            if (t->AppendStart() != 0) throw std::runtime_error("append refused");
            t->Blank();
            FillRecord(*t, i, random);
            if (t->Append() != 0) throw std::runtime_error("append refused");
        }
        // The table is closed before its size is read.
        t->Close();
        f.size = std::filesystem::file_size(f.path);
        return f;
    }();
    return fixture;
}

void ReadLoop(benchmark::State& state)
{
    const Fixture& f = Data();
    // Reads in 64 KiB chunks and sums one byte per chunk, so the data read is used without adding
    // per-byte work.
    std::vector<char> buf(64 * 1024);
    for (auto _ : state) {
        int fd = ::open(f.path.c_str(), O_RDONLY);
        std::uint64_t sum = 0;
        ssize_t n;
        // The loop ends when read() returns 0 at end of file or a negative value.
        while ((n = ::read(fd, buf.data(), buf.size())) > 0)
            sum += static_cast<unsigned char>(buf[std::size_t(n) / 2]);
        ::close(fd);
        benchmark::DoNotOptimize(sum);
    }
    // Uses the same bytes-per-iteration basis as the other scans, so their bytes-per-second
    // figures can be divided in PrintRatios.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.size));
}

void ShapelibFullScan(benchmark::State& state)
{
    const Fixture& f = Data();
    for (auto _ : state) {
        // shapelib opens the file inside every iteration. EngineFullScan and EngineScan3 open
        // their table once, before the loop.
        DBFHandle h = DBFOpen(f.path.c_str(), "rb");
        if (!h) {
            state.SkipWithError("shapelib cannot open the table");
            return;
        }
        int fields = DBFGetFieldCount(h);
        int records = DBFGetRecordCount(h);
        std::size_t sum = 0;
        // Every field of every record is fetched as a string and only its length is summed. No
        // numeric conversion takes place.
        for (int r = 0; r < records; ++r)
            for (int j = 0; j < fields; ++j) sum += std::strlen(DBFReadStringAttribute(h, r, j));
        DBFClose(h);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.size));
}

// Every field decoded by its type: texts to UTF-8, numbers to double, memos read from the memo file when
// the state's argument is 1 (shapelib never reads memos, so 0 compares like with like).
void EngineFullScan(benchmark::State& state)
{
    const Fixture& f = Data();
    // The argument comes from the Arg(0) and Arg(1) registrations below.
    bool memos = state.range(0) != 0;
    Engine engine;
    auto t = Table::Open(engine, f.path, true);
    std::vector<Field*> fields;
    // Field pointers are collected once, outside the timed loop. Field numbers start at 1.
    for (int j = 1; j <= t->NumFields(); ++j) fields.push_back(&t->FieldJ(j));
    for (auto _ : state) {
        std::size_t sum = 0;
        double total = 0;
        // Each iteration restarts at Top(). The scan continues while the status is 0, so any
        // nonzero status from Top or Skip ends it.
        for (int rc = t->Top(); rc == 0; rc = t->Skip()) {
            for (Field* field : fields) {
                switch (field->Type()) {
                // Numbers are decoded to double, memos are read only when memos is set, and every
                // other type (texts, dates) goes through Str().
                case 'N': total += field->Double(); break;
                case 'M':
                    if (memos) sum += field->MemoStr().size();
                    break;
                default: sum += field->Str().size();
                }
            }
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.size));
}

void EngineScan3(benchmark::State& state)
{
    const Fixture& f = Data();
    Engine engine;
    auto t = Table::Open(engine, f.path, true);
    // Only three fields are read per record. Bytes processed is still the whole file size, so its
    // rate is a file-throughput figure comparable with ReadLoop.
    Field* bbq = t->FieldByName("BBQ");
    Field* userid = t->FieldByName("USERID");
    Field* n7 = t->FieldByName("N7");
    for (auto _ : state) {
        std::size_t sum = 0;
        double total = 0;
        for (int rc = t->Top(); rc == 0; rc = t->Skip()) {
            sum += bbq->Str().size() + userid->Str().size();
            total += n7->Double();
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.size));
}

void EngineAppend(benchmark::State& state)
{
    const Fixture& f = Data();
    Engine engine;
    std::mt19937 random(11);
    // Writes to a separate append.dbf, created once before the loop. The table grows by one record
    // per iteration and i keeps counting, so each iteration appends the next record number.
    std::string path = f.dir + "/append.dbf";
    auto t = Table::Create(engine, path, Layout());
    int i = 0;
    for (auto _ : state) {
        if (t->AppendStart() != 0) state.SkipWithError("append refused");
        t->Blank();
        FillRecord(*t, i++, random);
        if (t->Append() != 0) state.SkipWithError("append refused");
    }
    state.SetItemsProcessed(state.iterations());
    // Bytes are counted as iterations × the table's record length, not as file size.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * t->RecordLength());
}

void EngineUpdateOneField(benchmark::State& state)
{
    const Fixture& f = Data();
    std::string path = f.dir + "/update.dbf";
    // Both the table and its memo file are copied, so the updates never touch the data.dbf that
    // the scans read. Overwriting makes each run start from freshly generated contents.
    std::filesystem::copy_file(f.path, path, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(f.dir + "/data.fpt", f.dir + "/update.fpt",
                               std::filesystem::copy_options::overwrite_existing);
    Engine engine;
    auto t = Table::Open(engine, path);
    Field* n3 = t->FieldByName("N3");
    std::mt19937 random(5);
    for (auto _ : state) {
        // random() % kRecords + 1 gives a record number in 1..200000.
        t->Go(static_cast<std::int64_t>(random() % kRecords) + 1);
        // Writes a value between 0.00 and 9999.99.
        n3->AssignDouble(static_cast<double>(random() % 1000000) / 100.0);
        // Flush runs after each single-field change, so every iteration's time includes writing
        // the record back.
        if (t->Flush() != 0) state.SkipWithError("save refused");
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(ReadLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(ShapelibFullScan)->Unit(benchmark::kMillisecond);
// The two registrations report as "EngineFullScan/0" and "EngineFullScan/1". PrintRatios looks
// them up under exactly those names.
BENCHMARK(EngineFullScan)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(EngineScan3)->Unit(benchmark::kMillisecond);
BENCHMARK(EngineAppend)->Unit(benchmark::kMicrosecond);
BENCHMARK(EngineUpdateOneField)->Unit(benchmark::kMicrosecond);

// Keeps each benchmark's bytes per second so that the ratios can be printed after the run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // The console output is printed first. Then each run's bytes_per_second counter is stored
    // under its benchmark name; a later run with the same name replaces the earlier value.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            auto it = run.counters.find("bytes_per_second");
            if (it != run.counters.end()) m_bytesPerSecond[run.benchmark_name()] = it->second.value;
        }
    }
    void PrintRatios() const
    {
        // Any benchmark that has no stored rate yields 0.0.
        auto get = [&](const char* name) {
            auto it = m_bytesPerSecond.find(name);
            return it == m_bytesPerSecond.end() ? 0.0 : it->second;
        };
        double read = get("ReadLoop");
        double shapelib = get("ShapelibFullScan");
        double scan3 = get("EngineScan3");
        double full = get("EngineFullScan/0");
        double fullMemo = get("EngineFullScan/1");
        std::printf("\nRatios (bytes of DBF per second):\n");
        // Ratios are printed only when the divisor is positive. A numerator of 0 (benchmark
        // filtered out) prints as 0.000.
        if (read > 0) {
            std::printf("  3-field scan / read() loop        = %.3f (goal >= 0.333)\n", scan3 / read);
            std::printf("  full decode / read() loop         = %.3f\n", full / read);
        }
        if (shapelib > 0) {
            std::printf("  full decode / shapelib full scan  = %.3f (goal >= 1)\n", full / shapelib);
            std::printf("  full decode with memos / shapelib = %.3f\n", fullMemo / shapelib);
        }
    }

private:
    std::map<std::string, double> m_bytesPerSecond;
};

}  // namespace

int main(int argc, char** argv)
{
    // Runs the benchmarks with RatioReporter; the callback prints the collected ratios from that
    // reporter.
    return qs::bench::RunWithRatios<RatioReporter>(argc, argv,
                                                   [](RatioReporter& reporter) { reporter.PrintRatios(); });
}
