// Writing and unpacking the task package (".QZW") of the showcase task grown to 200 reports (the business
// report "JY" copied under new names), against tar(1) with gzip packing and unpacking the same files (the
// package's entries, unpacked once before the runs) in the same run. Wall time per package; the ratios
// are printed at the end (goal: within 1.5x of tar czf and tar xzf).
#include "bench/RunFolder.h"
#include "bench/RunWithRatios.h"
#include "bench/SpawnQuiet.h"

#include "packages/Install.h"
#include "platform/base/App.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/Report.h"
#include "share/api/task/Task.h"
#include "transport/PackageReportFile.h"
#include "transport/TaskPackage.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fsys = std::filesystem;
// The showcase task is grown until it lists this many reports; Grow adds copies from the current
// report count up to index kReports - 1.
constexpr int kReports = 200;

// Setup shared by every benchmark, built once on the first Data() call so that making the task,
// growing it and writing and unpacking the first package all stay outside the timed loops.
struct TData {
    fsys::path dir;
    std::string task, package, files, tarball;
    std::unique_ptr<qs::App> app;

    TData()
    {
        dir = qs::bench::MakeRunFolder("taskpackage");
        // The home folder is pointed at this run's folder before the App is constructed.
        setenv("QUILLSTACK_HOME", dir.string().c_str(), 1);
        app = std::make_unique<qs::App>();
        qs::packages::Install(*app);
        qs::transport::Install(*app);
        // The trailing slash lets the code append "TASK.PRJ" and other names directly to this
        // path.
        task = (dir / "Showcase.QVF").string() + "/";
        qs::sample::MakeShowcaseTask(task);
        // Growing comes before the first package is written, so the package and the unpacked files
        // hold all kReports reports.
        Grow();
        package = (dir / "showcase.QZW").string();
        files = (dir / "files").string() + "/";
        tarball = (dir / "files.tgz").string();
        auto opened = qs::api::TTask::Open(task + "TASK.PRJ", true);
        // This package is the input of UnpackPackage, and its unpacked entries in files are what
        // tar packs, so both sides handle the same content.
        qs::transport::WriteTaskPackage(*opened, package, nullptr, "");
        qs::transport::ExtractTaskPackage(package, nullptr, files, nullptr);
    }
    ~TData() { app.reset(); }
    // Copies of "JY" as "G004".."G199", listed in the task.
    void Grow()
    {
        auto opened = qs::api::TTask::Open(task + "TASK.PRJ", false);
        const fsys::path reports = fsys::path(task) / "_Reports";
        // For example, if the task lists 4 reports, i runs from 4 to 199, giving G004 to G199, 196
        // copies in all.
        for (int i = static_cast<int>(opened->Reports.size()); i < kReports; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "G%03d", i);
            // With default options, copy_file fails when the target file already exists.
            fsys::copy_file(reports / "JY.RPF", reports / (std::string(name) + ".RPF"));
            opened->Reports.push_back(qs::api::TReportItem{name});
        }
        // Saving the report list makes the next Open of the task include the copies.
        opened->SaveToFile(opened->FileName);
    }
};

TData& Data()
{
    static TData data;
    return data;
}

void WritePackage(benchmark::State& state)
{
    TData& d = Data();
    // The task is opened once, outside the loop, so only writing the package is timed.
    auto task = qs::api::TTask::Open(d.task + "TASK.PRJ", true);
    const std::string out = (d.dir / "written.QZW").string();
    for (auto _ : state) qs::transport::WriteTaskPackage(*task, out, nullptr, "");
}
// UseRealTime reports wall time, because tar does its work in a child process whose CPU time this
// process does not count.
BENCHMARK(WritePackage)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->Iterations(2);

void TarCzf(benchmark::State& state)
{
    TData& d = Data();
    for (auto _ : state)
        if (!qs::bench::RunQuiet({"tar", "czf", d.tarball, "-C", d.files, "."}))
            state.SkipWithError("tar failed");
}
BENCHMARK(TarCzf)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->Iterations(2);

void UnpackPackage(benchmark::State& state)
{
    TData& d = Data();
    const fsys::path out = d.dir / "unpacked";
    for (auto _ : state) {
        // Each iteration unpacks into a folder emptied outside the timing.
        state.PauseTiming();
        fsys::remove_all(out);
        state.ResumeTiming();
        qs::transport::ExtractTaskPackage(d.package, nullptr, out.string() + "/", nullptr);
    }
}
BENCHMARK(UnpackPackage)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->Iterations(2);

void TarXzf(benchmark::State& state)
{
    TData& d = Data();
    // The tarball is made here when TarCzf has not run, for example when it was filtered out.
    if (!fsys::exists(d.tarball)) qs::bench::RunQuiet({"tar", "czf", d.tarball, "-C", d.files, "."});
    const fsys::path out = d.dir / "untarred";
    for (auto _ : state) {
        state.PauseTiming();
        fsys::remove_all(out);
        // tar -C needs the target folder to exist already.
        fsys::create_directories(out);
        state.ResumeTiming();
        if (!qs::bench::RunQuiet({"tar", "xzf", d.tarball, "-C", out.string()}))
            state.SkipWithError("tar failed");
    }
}
BENCHMARK(TarXzf)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->Iterations(2);

void PrintRatios(const qs::bench::TWallRatioReporter& reporter)
{
    const auto get = [&](const char* name) { return reporter.Seconds(name); };
    std::printf("\nRatios (wall time, the showcase task of %d reports):\n", kReports);
    // Each ratio is printed only when the tar time is positive, so a missing peer never becomes a
    // divisor.
    if (get("TarCzf") > 0)
        std::printf("  write package / tar czf   = %.3f (goal <= 1.5)\n",
                    get("WritePackage") / get("TarCzf"));
    if (get("TarXzf") > 0)
        std::printf("  unpack package / tar xzf  = %.3f (goal <= 1.5)\n",
                    get("UnpackPackage") / get("TarXzf"));
}

}  // namespace

int main(int argc, char** argv)
{
    return qs::bench::RunWithRatios<qs::bench::TWallRatioReporter>(argc, argv, PrintRatios);
}
