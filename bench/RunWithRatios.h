// The main() of the benchmark programs that print ratios against their peers once the run is over, and the
// reporter that keeps each benchmark's time for those ratios.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qs::bench {

// Prints the runs as the console reporter does and keeps, per benchmark (its function name), the processor
// (or wall) time of one iteration: the shortest over its repetitions. On a shared machine the wall time
// mostly measures the other programs, and the shortest run is the one they disturbed least.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations <= 0) continue;
            const double seconds = (m_wall ? run.real_accumulated_time : run.cpu_accumulated_time) /
                                   static_cast<double>(run.iterations);
            auto [it, added] = m_seconds.emplace(run.run_name.function_name, seconds);
            if (!added) it->second = std::min(it->second, seconds);
        }
    }
    // Seconds per iteration of the benchmark; 0 when it did not run.
    double Seconds(const std::string& name) const
    {
        const auto it = m_seconds.find(name);
        return it == m_seconds.end() ? 0.0 : it->second;
    }
    // Every named benchmark ran (with a time above 0).
    bool Ran(std::initializer_list<const char*> names) const
    {
        return std::all_of(names.begin(), names.end(), [&](const char* name) { return Seconds(name) > 0; });
    }

protected:
    bool m_wall = false;

private:
    std::map<std::string, double> m_seconds;
};

// The same with wall time: for benchmarks whose work is done by another process (a server, a peer program).
class TWallRatioReporter : public TRatioReporter {
public:
    TWallRatioReporter() { m_wall = true; }
};

// Runs the benchmarks the command line asks for through a Reporter, then `after` with it (the ratios; the
// run folders go by themselves, see RunFolder.h).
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
