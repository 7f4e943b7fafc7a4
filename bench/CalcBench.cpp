// Calculating a generated task for every unit in table mode: 10,000 units, each with a basic report DATA of
// 2,000 numeric cells (40 rows by 50 columns, N 12.2) whose last 500 cells carry formulas (sums, products,
// IF, range sums, chains over earlier formula cells, and one in six reading the report REF), the task
// written through the system's own writers and opened with the formula language.
//   Calc    the calculation runs of DATA for every unit, the information report's table on the unit's
//           record (the cells read from and written to the report tables).
//   Engine  the table engine's own share of that work: for every unit, the seeks of DATA and REF, every
//           field the formulas read, and the 500 results written and flushed.
//   Memory  the limit: the same arithmetic as a plain C++ loop over the values held in memory.
//   BatchCalc "当前表计算全部" of the task book (the sheet of DATA shown, every unit selected): the same
//           calculation of the same units through the book's run with its progress window, key and modes.
// Prints BatchCalc / Calc (goal: within 1.2), the time per unit, Calc / Memory, and the shares of Calc spent
// in the engine and in formula handling (the goal: the engine's share the larger, so that the engine bounds
// the calculation). Units: 10,000, or QS_CALC_BENCH_UNITS, or --units=N as the first argument (for a quick
// run).
#include "bench/ConfirmingPort.h"
#include "bench/RunFolder.h"
#include "bench/RunWithRatios.h"
#include "formula/CalcReport.h"
#include "formula/Install.h"
#include "lib/IntList.h"
#include "lib/NumFormat.h"
#include "lib/NumberText.h"
#include "platform/base/App.h"
#include "platform/fs/Path.h"
#include "platform/ui/UserInteraction.h"
#include "platform/xbase/Field.h"
#include "platform/xbase/Table.h"
#include "scripts/sampletask/SampleBuild.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/Task.h"
#include "winkit/Install.h"
#include "workbook/engine/Messenger.h"
#include "workbook/ui/Install.h"
#include "workbook/ui/TaskBook.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace qs;

constexpr int kRows = 40;
constexpr int kCols = 50;
constexpr int kCells = kRows * kCols;
constexpr int kFormulas = 500;
constexpr int kInputs = kCells - kFormulas;  // cells 0 .. kInputs-1 (row by row) hold data
constexpr int kRefCells = 50;
const char* const kBbq = "2024----";

int g_units = 10000;

std::string UnitId(int u) { return "3202" + std::to_string(100000 + u); }
std::string CellName(int k) { return lib::CellName(k / kCols, k % kCols); }

// The values of DATA's inputs and REF's cells: sixteen patterns, unit u taking pattern u % 16.
constexpr int kPatterns = 16;
constexpr int kValues = kInputs + kRefCells;  // DATA's inputs, then REF's cells

double PatternValue(int p, int k)
{
    return static_cast<double>((p * 7919 + k * 104729) % 1000000) / 100.0 - 2000.0;
}

// A formula: its shape and the cells it reads (DATA's inputs or earlier formula cells by cell number, REF's
// cells by their column).
struct TShape {
    int kind;
    int a, b, c, d;
};

TShape ShapeOf(int i)
{
    auto input = [](int n) { return (n * 131 + 17) % kInputs; };
    const int a = input(i), b = input(i * 7 + 3), c = input(i * 13 + 5), d = input(i * 3 + 11);
    switch (i % 6) {
    case 0: return {0, a, b, c, d};
    case 1: return {1, a, b, c, d};
    case 2: return {2, a, b, 0, 0};
    case 3: return {3, input(i) % (kInputs - 5 * kCols), 0, 0, 0};  // five cells down a column
    case 4: return {4, a, i % kRefCells, 0, 0};
    default: return {5, kInputs + i - 1, a, 0, 0};  // the formula before it and an input
    }
}

std::string FormulaText(const TShape& s)
{
    const std::string a = CellName(s.a), b = CellName(s.b), c = CellName(s.c), d = CellName(s.d);
    switch (s.kind) {
    case 0: return a + "+" + b + "+" + c + "+" + d;
    case 1: return a + "*" + b + "-" + c + "*" + d;
    case 2: return "IF(" + a + ">" + b + "," + a + "-" + b + "," + b + "-" + a + ")";
    case 3: return "SUM(" + a + ":" + CellName(s.a + 4 * kCols) + ")";
    case 4: return "REF->" + lib::CellName(0, s.b) + "*" + a;
    default: return a + "+" + b;
    }
}

double Round2(double x) { return std::round(x * 100.0) / 100.0; }

// The formula over values held in memory (v: DATA's cells, then REF's), rounded as the N 12.2 cell stores
// it.
double Compute(const TShape& s, const double* v)
{
    switch (s.kind) {
    case 0: return Round2(v[s.a] + v[s.b] + v[s.c] + v[s.d]);
    case 1: return Round2(v[s.a] * v[s.b] - v[s.c] * v[s.d]);
    case 2: return Round2(v[s.a] > v[s.b] ? v[s.a] - v[s.b] : v[s.b] - v[s.a]);
    case 3: {
        double sum = 0;
        for (int r = 0; r < 5; ++r) sum += v[s.a + r * kCols];
        return Round2(sum);
    }
    case 4: return Round2(v[kCells + s.b] * v[s.a]);
    default: return Round2(v[s.a] + v[s.b]);
    }
}

// The fields each formula reads, as cell numbers (REF's cells after DATA's).
std::vector<int> FieldsRead(const TShape& s)
{
    switch (s.kind) {
    case 0:
    case 1: return {s.a, s.b, s.c, s.d};
    case 2: return {s.a, s.b};
    case 3: return {s.a, s.a + kCols, s.a + 2 * kCols, s.a + 3 * kCols, s.a + 4 * kCols};
    case 4: return {kCells + s.b, s.a};
    default: return {s.a, s.b};
    }
}

std::string Folder()
{
    static const std::string dir = bench::MakeRunFolder("calc");
    return dir;
}

// Writes the task's definition: the information report XXB (the unit's name), REF (one row of 50 numbers)
// and DATA with its formulas in their order.
void WriteDefinition(const std::string& folder)
{
    api::TTask task;
    task.FileName = folder + "TASK.PRJ";
    task.Version = 2.0;
    task.Name = "CALCBENCH";
    task.XxbName = "XXB";
    task.UserNameCell = "A1";
    for (const char* name : {"XXB", "REF", "DATA"}) task.Reports.push_back(api::TReportItem{name});
    auto xxb = sample::NewReport(task, "XXB", api::rkBasic, 1, 1);
    sample::Data(*xxb, 0, 0, api::dtC, 40);
    auto ref = sample::NewReport(task, "REF", api::rkBasic, 1, kRefCells);
    for (int c = 0; c < kRefCells; ++c) sample::Data(*ref, 0, c, api::dtN, 12, 2);
    auto data = sample::NewReport(task, "DATA", api::rkBasic, kRows, kCols);
    std::string order;
    for (int k = 0; k < kCells; ++k) {
        api::TDataCell& cell = sample::Data(*data, k / kCols, k % kCols, api::dtN, 12, 2);
        if (k < kInputs) continue;
        cell.FormulaExp.Zz = FormulaText(ShapeOf(k - kInputs));
        order += (order.empty() ? "" : " ") + CellName(k);
    }
    data->ExpCalcSequence = order;
    fs::CreateFolders(folder, "_Reports");
    for (auto* r : {xxb.get(), ref.get(), data.get()}) {
        r->IndexCells();
        r->SaveToFile(folder + "_Reports/" + r->Name + ".RPF");
    }
    task.SaveToFile(task.FileName);
}

struct TBench {
    App app;
    api::TTask task;
    api::TReport* xxb = nullptr;
    api::TReport* ref = nullptr;
    api::TReport* data = nullptr;
    std::vector<TShape> shapes;
    std::vector<double> patterns;  // kPatterns x (kCells + kRefCells): DATA's cells (formulas 0), REF's
    double generateSeconds = 0;

    TBench()
    {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kFormulas; ++i) shapes.push_back(ShapeOf(i));
        patterns.assign(std::size_t(kPatterns) * (kCells + kRefCells), 0.0);
        for (int p = 0; p < kPatterns; ++p) {
            double* v = &patterns[std::size_t(p) * (kCells + kRefCells)];
            for (int k = 0; k < kInputs; ++k) v[k] = PatternValue(p, k);
            for (int c = 0; c < kRefCells; ++c) v[kCells + c] = PatternValue(p, kInputs + c);
        }
        formula::Install(app);
        const std::string folder = fs::CreateFolders(Folder());
        WriteDefinition(folder);
        task.LoadFromFolder(folder, true);
        task.OpenReportTables(task.Reports);
        xxb = task.FindReport("XXB");
        ref = task.FindReport("REF");
        data = task.FindReport("DATA");
        if (!data || dynamic_cast<formula::TcalcRpf*>(data)->CalcCellList.size() != kFormulas)
            throw std::runtime_error("the formulas of DATA did not load");
        WriteData();
        generateSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    // Every unit's records, appended straight through the engine.
    void WriteData()
    {
        xbase::Table& x = *xxb->MainTable->Table();
        xbase::Table& r = *ref->MainTable->Table();
        xbase::Table& d = *data->MainTable->Table();
        std::vector<xbase::Field*> inputs, refs;
        for (int k = 0; k < kInputs; ++k) inputs.push_back(d.FieldByName(CellName(k)));
        for (int c = 0; c < kRefCells; ++c) refs.push_back(r.FieldByName(lib::CellName(0, c)));
        for (xbase::Table* t : {&x, &r, &d}) t->SetSoleWriter(true);
        for (int u = 0; u < g_units; ++u) {
            const double* v = Pattern(u);
            api::AppendKeyRecord(&x, kBbq, UnitId(u), "0", "unit " + std::to_string(u), "");
            Append(r, u, [&] {
                for (int c = 0; c < kRefCells; ++c) refs[std::size_t(c)]->AssignDouble(v[kCells + c]);
            });
            Append(d, u, [&] {
                for (int k = 0; k < kInputs; ++k) inputs[std::size_t(k)]->AssignDouble(v[k]);
            });
        }
        for (xbase::Table* t : {&x, &r, &d}) {
            t->SetSoleWriter(false);
            if (t->Flush() != 0) throw std::runtime_error("data not written");
        }
    }
    template <class Fill>
    static void Append(xbase::Table& t, int u, Fill fill)
    {
        if (t.AppendStart() != 0) throw std::runtime_error("record not started");
        t.Blank();
        api::RecSetBbq(t, kBbq);
        api::RecSetUserid(t, UnitId(u));
        api::RecSetBtype(t, "0");
        fill();
        if (t.Append() != 0) throw std::runtime_error("record not appended");
    }
    const double* Pattern(int u) const
    {
        return &patterns[std::size_t(u % kPatterns) * (kCells + kRefCells)];
    }
};

TBench& Bench()
{
    static TBench bench;
    return bench;
}

void Calc(benchmark::State& state)
{
    TBench& b = Bench();
    xbase::Table& x = *b.xxb->MainTable->Table();
    api::TSwitchGuard tableMode(api::CalcSwitches().SheetModeFlag, false);
    for (auto _ : state)
        for (int u = 0; u < g_units; ++u) {
            api::DbfGoRecord(x, u + 1);
            formula::CalcFormulaCells(*b.data, false);
            formula::CalcSequenceCells(*b.data, false, false);
        }
    if (b.data->MainTable->Table()->Flush() != 0) state.SkipWithError("results not written");
    // The last unit's results against the plain loop's.
    std::vector<double> v(b.Pattern(g_units - 1), b.Pattern(g_units - 1) + kCells + kRefCells);
    xbase::Table& d = *b.data->MainTable->Table();
    for (int i = 0; i < kFormulas; ++i) {
        v[std::size_t(kInputs + i)] = Compute(b.shapes[std::size_t(i)], v.data());
        const double stored = d.FieldByName(CellName(kInputs + i))->Double();
        if (std::fabs(stored - v[std::size_t(kInputs + i)]) > 0.011) {
            state.SkipWithError(("formula " + std::to_string(i) + " gives another value").c_str());
            break;
        }
    }
}

// The task book over the same task: DATA's sheet shown, every unit selected (as the unit list would report
// them), the first unit current.
struct TBook {
    std::unique_ptr<workbook::TTaskBook> book;

    explicit TBook(TBench& b)
    {
        ui::InstallPort(std::make_unique<bench::TConfirmingPort>());
        winkit::Install(b.app);
        workbook::ui::Install(b.app);
        b.task.CurrentBbq = kBbq;
        b.task.CurrentUserid = UnitId(0);
        b.task.CurrentBtype = "0";
        workbook::Messenger().OnGetSelectedUnits = [](lib::TIntList& list) {
            for (int u = 0; u < g_units; ++u) list.Add(u + 1);
        };
        book = std::make_unique<workbook::TTaskBook>(nullptr);
        book->SetTask(&b.task);
        book->ShowReport(*b.data);
    }
};

std::unique_ptr<TBook> g_book;

TBook& Book()
{
    if (!g_book) g_book = std::make_unique<TBook>(Bench());
    return *g_book;
}

// The first formula's result of the unit (its cell emptied first, so that the run is seen to calculate).
xbase::Field& FirstResult(TBench& b, int u)
{
    xbase::Table& d = *b.data->MainTable->Table();
    if (!api::SeekRecordKey(d, kBbq, UnitId(u), "0")) throw std::runtime_error("unit missing");
    return *d.FieldByName(CellName(kInputs));
}

void BatchCalc(benchmark::State& state)
{
    TBench& b = Bench();
    TBook& book = Book();
    const double expected = Compute(b.shapes[0], b.Pattern(g_units - 1));
    for (auto _ : state) {
        state.PauseTiming();
        FirstResult(b, g_units - 1).AssignDouble(expected + 1);
        if (b.data->MainTable->Table()->Flush() != 0) state.SkipWithError("not written");
        state.ResumeTiming();
        if (!book.book->CalculateActiveForUnits()) state.SkipWithError("no unit calculated");
    }
    if (std::fabs(FirstResult(b, g_units - 1).Double() - expected) > 0.011)
        state.SkipWithError("the last unit was not calculated");
    if (b.task.CurrentUserid != UnitId(0)) state.SkipWithError("the current unit was not restored");
}

void Engine(benchmark::State& state)
{
    TBench& b = Bench();
    xbase::Table& r = *b.ref->MainTable->Table();
    xbase::Table& d = *b.data->MainTable->Table();
    std::vector<std::vector<xbase::Field*>> reads;
    std::vector<xbase::Field*> results;
    for (const TShape& s : b.shapes) {
        std::vector<xbase::Field*>& fields = reads.emplace_back();
        for (int k : FieldsRead(s))
            fields.push_back(k >= kCells ? r.FieldByName(lib::CellName(0, k - kCells))
                                         : d.FieldByName(CellName(k)));
    }
    for (int i = 0; i < kFormulas; ++i) results.push_back(d.FieldByName(CellName(kInputs + i)));
    double sum = 0;
    for (auto _ : state)
        for (int u = 0; u < g_units; ++u) {
            if (!api::SeekRecordKey(d, kBbq, UnitId(u), "0") || !api::SeekRecordKey(r, kBbq, UnitId(u), "0"))
                state.SkipWithError("unit missing");
            for (int i = 0; i < kFormulas; ++i) {
                double x = 0;
                for (xbase::Field* f : reads[std::size_t(i)]) x += f->Double();
                results[std::size_t(i)]->AssignDouble(x);
                sum += x;
            }
        }
    if (d.Flush() != 0) state.SkipWithError("results not written");
    benchmark::DoNotOptimize(sum);
}

void Memory(benchmark::State& state)
{
    TBench& b = Bench();
    std::vector<double> v(kCells + kRefCells);
    double sum = 0;
    for (auto _ : state)
        for (int u = 0; u < g_units; ++u) {
            std::memcpy(v.data(), b.Pattern(u), v.size() * sizeof(double));
            for (int i = 0; i < kFormulas; ++i)
                v[std::size_t(kInputs + i)] = Compute(b.shapes[std::size_t(i)], v.data());
            sum += v[kCells - 1];
        }
    benchmark::DoNotOptimize(sum);
}

BENCHMARK(Calc)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(Engine)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(Memory)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BatchCalc)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void PrintRatios(const bench::TRatioReporter& r)
{
    if (r.Ran({"Calc", "BatchCalc"}))
        std::printf(
            "\n%d units: the book's batch calculation %.1f ms, the calculation %.1f ms; batch / "
            "calculation = %.2f (goal: within 1.2)\n",
            g_units, r.Seconds("BatchCalc") * 1000, r.Seconds("Calc") * 1000,
            r.Seconds("BatchCalc") / r.Seconds("Calc"));
    if (!r.Ran({"Calc", "Engine", "Memory"})) return;
    const double calc = r.Seconds("Calc"), engine = r.Seconds("Engine"), memory = r.Seconds("Memory");
    const double n = g_units;
    std::printf("\n%d units of %d cells and %d formulas (task generated in %.1f s):\n", g_units, kCells,
                kFormulas, Bench().generateSeconds);
    std::printf("  per unit: calculation %.3f ms, engine's read/write %.3f ms, plain loop %.4f ms\n",
                calc * 1000 / n, engine * 1000 / n, memory * 1000 / n);
    std::printf("  calculation / plain loop = %.0f; calculation / engine = %.2f\n", calc / memory,
                calc / engine);
    const double engineShare = std::min(1.0, engine / calc);
    std::printf(
        "  shares of the calculation: table engine %.0f%%, formula handling %.0f%% (goal: the engine's "
        "the larger)\n",
        engineShare * 100, (1 - engineShare) * 100);
}

}  // namespace

int main(int argc, char** argv)
{
    if (const char* e = std::getenv("QS_CALC_BENCH_UNITS"); e && std::atoi(e) > 0) g_units = std::atoi(e);
    if (argc > 1 && std::strncmp(argv[1], "--units=", 8) == 0) {
        if (std::atoi(argv[1] + 8) > 0) g_units = std::atoi(argv[1] + 8);
        for (int i = 1; i + 1 < argc; ++i) argv[i] = argv[i + 1];
        --argc;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication qt(argc, argv);
    return qs::bench::RunWithRatios<qs::bench::TRatioReporter>(argc, argv, [](const bench::TRatioReporter& r) {
        PrintRatios(r);
        g_book.reset();
    });
}
