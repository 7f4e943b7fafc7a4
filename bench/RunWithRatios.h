// The main() of the benchmark programs that print ratios against their peers once the run is over.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>

namespace qs::bench {

// Runs the benchmarks the command line asks for through a Reporter, then `after` with it (the ratios,
// and the clean-up of what the benchmarks left).
template <class Reporter>
int RunWithRatios(int argc, char** argv, const std::function<void(Reporter&)>& after)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    after(reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace qs::bench
