// Evaluating 1,000,000 arithmetic formulas (sums, products, IF, comparisons over cells): 1,000 formulas of
// six shapes over the cells of a report in sheet mode, each evaluated 1,000 times, through the text
// evaluator (Evaluate, which reads the compiled text, and EvaluateItems, which reads the pre-split items
// the calculation runs use) and through muparser over the same expressions with the cells as variables.
// Prints the ratios of both to muparser, each the fastest of three runs, and that of EvaluateItems measured
// in alternating blocks (goal for EvaluateItems: no worse than 10).
#include "bench/RunWithRatios.h"
#include "formula/CalcContext.h"
#include "formula/Compiler.h"
#include "lib/NumFormat.h"
#include "platform/base/App.h"
#include "share/api/report/CalcRpf.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/task/Task.h"

#include <benchmark/benchmark.h>
#include <muParser.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace qs;

constexpr int kFormulas = 1000;
constexpr int kPasses = 1000;
constexpr int kRows = 50;
constexpr int kCols = 20;

struct TBench {
    App app;
    api::TTask task;
    api::TReport* report = nullptr;
    std::vector<std::string> compiled;
    std::vector<lib::TExpItemList> items;
    std::vector<char> types;     // the result type letters, kept apart as a calculation run has them at hand
    std::vector<double> values;  // the cells' values for muparser, row by row
    std::vector<std::unique_ptr<mu::Parser>> parsers;

    TBench()
    {
        auto owned = api::MakeOwned<api::TcalcRpf>(&task);
        owned->Name = "MAIN";
        owned->SetGridSize(kRows, kCols);
        report = owned.get();
        task.Reports.push_back({"MAIN", api::AdoptOwned<api::TReport>(std::move(owned))});
        api::CalcSwitches().SheetModeFlag = true;
        values.resize(kRows * kCols);
        for (int row = 0; row < kRows; ++row)
            for (int col = 0; col < kCols; ++col) {
                api::TDataCell& cell = *report->GetCell(row, col)->MainCell()->GetDataCell();
                cell.Decimals = 2;
                const double v = (row * kCols + col) % 97 * 1.25 - 20;
                values[static_cast<std::size_t>(row * kCols + col)] = v;
                cell.Value = lib::FormatNumberPlain(2, v);
            }
        api::TSwitchGuard quiet(api::CalcSwitches().FormulaErrorBoxFlag, false);
        items.resize(kFormulas);
        for (int i = 0; i < kFormulas; ++i) {
            std::string ours, theirs;
            Shape(i, ours, theirs);
            compiled.push_back(formula::CompileFormula(*report, "", ours));
            if (compiled.back().empty()) throw std::runtime_error("does not compile: " + ours);
            formula::BuildExpItemList(*report, compiled.back(), items[static_cast<std::size_t>(i)]);
            types.push_back(compiled.back()[0]);
            auto parser = std::make_unique<mu::Parser>();
            for (int row = 0; row < kRows; ++row)
                for (int col = 0; col < kCols; ++col)
                    if (theirs.find(Name(row, col)) != std::string::npos)
                        parser->DefineVar(Name(row, col), &values[static_cast<std::size_t>(row * kCols + col)]);
            parser->SetExpr(theirs);
            parser->Eval();
            parsers.push_back(std::move(parser));
        }
    }

    static std::string Name(int row, int col)
    {
        return std::string(1, static_cast<char>('A' + col)) + std::to_string(row + 1);
    }

    // The same expression in our formula language and in muparser's.
    static void Shape(int i, std::string& ours, std::string& theirs)
    {
        const std::string a = Name(i % kRows, i % kCols), b = Name(i * 7 % kRows, (i + 3) % kCols),
                          c = Name(i * 13 % kRows, (i + 5) % kCols), d = Name(i * 3 % kRows, (i + 11) % kCols);
        switch (i % 6) {
        case 0: ours = theirs = a + "+" + b + "+" + c + "+" + d; break;
        case 1: ours = theirs = a + "*" + b + "-" + c + "*" + d; break;
        case 2:
            ours = "IF(" + a + ">" + b + "," + a + "-" + b + "," + b + "-" + a + ")";
            theirs = a + ">" + b + "?" + a + "-" + b + ":" + b + "-" + a;
            break;
        case 3: ours = theirs = "(" + a + "+" + b + ")*(" + c + "-" + d + ")/4"; break;
        case 4:
            ours = "IF(" + a + ">=" + c + "," + b + "*2," + d + "+1)";
            theirs = a + ">=" + c + "?" + b + "*2:" + d + "+1";
            break;
        default:
            ours = "IF(" + a + "<" + b + "," + c + "," + d + ")+" + a + "*0.5";
            theirs = "(" + a + "<" + b + "?" + c + ":" + d + ")+" + a + "*0.5";
            break;
        }
    }
};

TBench& Bench()
{
    static TBench bench;
    return bench;
}

void Evaluate(benchmark::State& state)
{
    TBench& b = Bench();
    formula::TCalcContext context(*b.report);
    std::size_t bytes = 0;
    for (auto _ : state)
        for (int pass = 0; pass < kPasses; ++pass)
            for (const std::string& c : b.compiled) bytes += context.Evaluate(c).size();
    benchmark::DoNotOptimize(bytes);
}

void EvaluateItems(benchmark::State& state)
{
    TBench& b = Bench();
    formula::TCalcContext context(*b.report);
    std::size_t bytes = 0;
    for (auto _ : state)
        for (int pass = 0; pass < kPasses; ++pass)
            for (int i = 0; i < kFormulas; ++i)
                bytes += context
                             .EvaluateItems(b.items[static_cast<std::size_t>(i)],
                                            b.types[static_cast<std::size_t>(i)])
                             .size();
    benchmark::DoNotOptimize(bytes);
}

void MuParser(benchmark::State& state)
{
    TBench& b = Bench();
    double sum = 0;
    for (auto _ : state)
        for (int pass = 0; pass < kPasses; ++pass)
            for (const auto& parser : b.parsers) sum += parser->Eval();
    benchmark::DoNotOptimize(sum);
}

BENCHMARK(Evaluate)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(EvaluateItems)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(MuParser)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The ratio of EvaluateItems to muparser measured in alternating blocks of passes, each block's first pass
// warming the caches for the rest, so that both meet the same load of a shared machine: the median over the
// blocks, steadier than the ratio of two runs made seconds apart.
double InterleavedRatio()
{
    constexpr int kBlocks = 100, kBlockPasses = 11;
    TBench& b = Bench();
    formula::TCalcContext context(*b.report);
    std::size_t bytes = 0;
    double sum = 0;
    auto ours = [&] {
        for (int i = 0; i < kFormulas; ++i)
            bytes +=
                context
                    .EvaluateItems(b.items[static_cast<std::size_t>(i)], b.types[static_cast<std::size_t>(i)])
                    .size();
    };
    auto theirs = [&] {
        for (const auto& parser : b.parsers) sum += parser->Eval();
    };
    auto timed = [](const auto& pass) {
        pass();
        const double start = ThreadSeconds();
        for (int k = 1; k < kBlockPasses; ++k) pass();
        return ThreadSeconds() - start;
    };
    std::vector<double> ratios;
    for (int block = 0; block < kBlocks; ++block) {
        const double a = timed(ours), p = timed(theirs);
        if (p > 0) ratios.push_back(a / p);
    }
    benchmark::DoNotOptimize(bytes);
    benchmark::DoNotOptimize(sum);
    if (ratios.empty()) return 0;
    std::nth_element(ratios.begin(), ratios.begin() + static_cast<std::ptrdiff_t>(ratios.size() / 2),
                     ratios.end());
    return ratios[ratios.size() / 2];
}

void PrintRatios(const bench::TRatioReporter& r)
{
    if (!r.Ran({"Evaluate", "EvaluateItems", "MuParser"})) return;
    const double text = r.Seconds("Evaluate"), items = r.Seconds("EvaluateItems"),
                 peer = r.Seconds("MuParser");
    const double n = static_cast<double>(kFormulas) * kPasses;
    std::printf("\n%.0f formulas: Evaluate %.0f ns, EvaluateItems %.0f ns, muparser %.0f ns per formula\n", n,
                text / n * 1e9, items / n * 1e9, peer / n * 1e9);
    std::printf(
        "Ratio to muparser: Evaluate %.1f, EvaluateItems %.1f (goal: EvaluateItems no worse than 10)\n",
        text / peer, items / peer);
    std::printf("Ratio to muparser in alternating blocks (median of 100): EvaluateItems %.1f\n",
                InterleavedRatio());
}

}  // namespace

int main(int argc, char** argv)
{
    return qs::bench::RunWithRatios<qs::bench::TRatioReporter>(argc, argv, PrintRatios);
}
