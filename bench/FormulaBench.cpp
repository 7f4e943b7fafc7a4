// Compiling the formulas of a large generated task: 10,000 formulas of mixed shapes (sums over ranges, IF
// chains, other-report and earlier-period references, conditional clauses) on a task of three reports.
// The peer is a plain lexer pass over the same texts, the floor that no compiler can go below. Prints
// formulas per second and the ratio to the lexer.
#include "bench/RunWithRatios.h"
#include "formula/Compiler.h"
#include "platform/base/App.h"
#include "platform/ui/UserInteraction.h"
#include "share/api/report/CalcRpf.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Report.h"
#include "share/api/task/Task.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qs;

// The count of generated texts. Both Compile and Lex report it per iteration, so formulas/s is
// this number divided by the time of one pass over the whole list.
constexpr int kFormulas = 10000;

// Fixture shared by both benchmarks: an App, a task of three reports and the generated formula
// texts. Declaring app before task makes the App exist first and go last.
struct TBenchTask {
    App app;
    api::TTask task;
    // The report every formula is compiled against. It points at the object owned by task.Reports,
    // which stays valid after the move in Add.
    api::TReport* main = nullptr;
    std::vector<std::string> formulas;

    TBenchTask()
    {
        // The grid sizes match the ranges Cell is called with: 200×40 by default for MAIN, and
        // 50×20 and 2×20 in Shape for SIDE and LIST, so every generated reference lies inside its
        // report.
        main = &Add("MAIN", api::rkBasic, 200, 40);
        Add("SIDE", api::rkBasic, 50, 20);
        Add("LIST", api::rkPlanar, 2, 20);
        for (int i = 0; i < kFormulas; ++i) formulas.push_back(Shape(i));
    }

    api::TReport& Add(const std::string& name, std::uint8_t kind, int rows, int cols)
    {
        auto report = api::MakeOwned<api::TcalcRpf>(&task);
        report->Name = name;
        report->Kind = kind;
        report->SetGridSize(rows, cols);
        // The reference is taken before the move on the next line, because report is empty
        // afterwards and only the task's copy remains.
        api::TReport& ref = *report;
        task.Reports.push_back({name, api::AdoptOwned<api::TReport>(std::move(report))});
        return ref;
    }

    // Maps i onto a row-major cell name in a rows×cols grid: columns A..Z, then "A" plus a second
    // letter, and row i / cols % rows + 1. For example, i = 27 with the defaults gives column 27
    // ("AB") and row 27 / 40 % 200 + 1 = 1, so "AB1".
    static std::string Cell(int i, int rows = 200, int cols = 40)
    {
        const int col = i % cols;
        std::string letters = col < 26 ? std::string(1, static_cast<char>('A' + col))
                                       : std::string("A") + static_cast<char>('A' + col - 26);
        return letters + std::to_string(i / cols % rows + 1);
    }

    // Picks one of six shapes by i % 6. b and c use the scaled indexes i*7+3 and i*13+5, so the
    // three operands usually name different cells. For example, i = 2 gives shape 2, with a =
    // "C1", Cell(2,50,20) = "C1" and Cell(3,50,20) = "D1", so the result is
    // "SIDE->C1+@-1C1-@-12SIDE->D1".
    static std::string Shape(int i)
    {
        const std::string a = Cell(i), b = Cell(i * 7 + 3), c = Cell(i * 13 + 5);
        switch (i % 6) {
        case 0: return "SUM(" + a + ":" + Cell(i + 25) + ")+" + b + "*2-" + c;
        case 1: return "IF(" + a + ">0,IF(" + b + "<10," + c + "," + b + "/2),ROUND(" + a + "*1.5,2))";
        case 2: return "SIDE->" + Cell(i, 50, 20) + "+@-1" + a + "-@-12SIDE->" + Cell(i + 1, 50, 20);
        case 3:
            return "SUMIF(LIST," + Cell(i, 2, 20) + "," + Cell(i + 1, 2, 20) + ">0)+COUNTIF(@-1LIST," +
                   Cell(i, 2, 20) + "<>1)";
        case 4: return "(" + a + "+" + b + ")*(" + c + "-" + a + ")/MAX(" + b + "," + c + ",1)";
        default: return "(ABS(" + a + "-" + b + ")<=0.01) & (" + c + ">=0) | (!(" + a + "=" + b + "))";
        }
    }
};

// The function-local static builds the fixture on first use. The reports and the 10,000 texts are
// therefore made once, outside the timed loops.
TBenchTask& Task()
{
    static TBenchTask task;
    return task;
}

void Compile(benchmark::State& state)
{
    TBenchTask& t = Task();
    api::TSwitchGuard quiet(api::CalcSwitches().FormulaErrorBoxFlag, false);
    std::size_t bytes = 0;
    std::string failed;
    for (auto _ : state)
        for (const std::string& f : t.formulas) {
            // An empty result counts as a failure. Only the first failing text and its message are
            // kept, so the error names one concrete formula.
            const std::string compiled = formula::CompileFormula(*t.main, "", f);
            // Summing the output sizes and passing the total to DoNotOptimize keeps the results of
            // the compile calls in use.
            bytes += compiled.size();
            if (compiled.empty() && failed.empty()) failed = f + ": " + formula::LastFormulaMessage();
        }
    // Reported after the loop, so the timing still covers every formula; the whole run is then
    // marked as failed.
    if (!failed.empty()) state.SkipWithError(("a generated formula does not compile: " + failed).c_str());
    benchmark::DoNotOptimize(bytes);
    // kIsIterationInvariantRate multiplies the value by the iteration count and divides by the
    // time, which gives formulas per second.
    state.counters["formulas/s"] =
        benchmark::Counter(static_cast<double>(kFormulas), benchmark::Counter::kIsIterationInvariantRate);
}

void Lex(benchmark::State& state)
{
    TBenchTask& t = Task();
    // The compiler object serves only as a tokenizer here: NextToken advances pos through f until
    // it returns kEndToken.
    formula::TFormulaCompiler lexer(*t.main);
    std::size_t tokens = 0;
    for (auto _ : state)
        for (const std::string& f : t.formulas) {
            std::size_t pos = 0;
            while (lexer.NextToken(f, pos) != formula::kEndToken) ++tokens;
        }
    benchmark::DoNotOptimize(tokens);
    state.counters["formulas/s"] =
        benchmark::Counter(static_cast<double>(kFormulas), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(Compile)->Unit(benchmark::kMillisecond);
BENCHMARK(Lex)->Unit(benchmark::kMillisecond);

void PrintRatios(const bench::TRatioReporter& r)
{
    // Both timings are read before the Ran check but used only when both benchmarks ran.
    const double compile = r.Seconds("Compile"), lex = r.Seconds("Lex");
    if (!r.Ran({"Compile", "Lex"})) return;
    std::printf("\nCompiling %d formulas: %.1f ms, %.0f formulas/s (goal: well under a second)\n", kFormulas,
                compile * 1000, kFormulas / compile);
    // A value above 1 means compiling is slower than lexing. For example, 30 ms against 10 ms
    // prints 3.0.
    std::printf("Ratio to a plain lexer pass over the same texts: %.1f\n", compile / lex);
}

}  // namespace

int main(int argc, char** argv)
{
    return qs::bench::RunWithRatios<qs::bench::TRatioReporter>(argc, argv, PrintRatios);
}
