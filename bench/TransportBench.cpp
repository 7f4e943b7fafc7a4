// Uploading a 64 MiB data package to the report server's stand-in (tests/transport/peers, started on a
// loopback port for the run): whole through the older upload page, and in 5 MiB pieces through the upload
// protocol (split, pieces, merge poll, commit). Peer in the same run: curl(1) posting the same file to
// the same page as a multipart form. Wall time per upload; the ratios against curl are printed at the end,
// with the program's peak resident memory (bodies stream from the file, so it does not grow with the
// package).
#include "bench/ReportServerPeer.h"
#include "bench/RunWithRatios.h"
#include "bench/SpawnQuiet.h"

#include "lib/StringMap.h"
#include "platform/base/App.h"
#include "transport/NewUploadData.h"
#include "transport/RpServer.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

namespace {

namespace fsys = std::filesystem;
constexpr std::size_t kPackageSize = 64u << 20;

using qs::bench::SpawnQuiet;

struct TData {
    fsys::path dir;
    fsys::path package;
    std::unique_ptr<qs::bench::TReportServerPeer> server;
    std::unique_ptr<qs::App> app;

    TData()
    {
        dir = fsys::temp_directory_path() / ("qs_transport_bench_" + std::to_string(getpid()));
        fsys::create_directories(dir);
        package = dir / "package.JMZ";
        qs::bench::WriteRandomFile(package, kPackageSize, 7);
        server =
            std::make_unique<qs::bench::TReportServerPeer>(dir / "state", R"({"datafilemaxsize": "5242880"})");
        setenv("QUILLSTACK_HOME", dir.string().c_str(), 1);
        app = std::make_unique<qs::App>();
    }
    ~TData()
    {
        app.reset();
        server.reset();
        std::error_code ignored;
        fsys::remove_all(dir, ignored);
    }
    std::string Url() const { return server->Url(); }
};

TData& Data()
{
    static TData data;
    return data;
}

void CurlWhole(benchmark::State& state)
{
    TData& d = Data();
    const std::string url = "http://" + d.Url() + "/client/uploaddata.jsp";
    for (auto _ : state) {
        const pid_t pid = SpawnQuiet(
            {"curl", "-s", "-o", "/dev/null", "-F", "taskid=T1", "-F", "pkg=@" + d.package.string(), url});
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("curl failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPackageSize));
}
BENCHMARK(CurlWhole)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->Iterations(1);

void ClientWhole(benchmark::State& state)
{
    TData& d = Data();
    qs::transport::TRpServer server;
    server.SetServerUrl(d.Url());
    for (auto _ : state) server.UploadData("T1", d.package.string(), "", "", "", "");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPackageSize));
}
BENCHMARK(ClientWhole)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->Iterations(1);

void ClientPieces(benchmark::State& state)
{
    TData& d = Data();
    qs::transport::TRpServer server;
    server.SetServerUrl(d.Url());
    qs::lib::TStringMap options;
    for (auto _ : state) {
        qs::transport::TNewUploadData upload(server, options, "", (d.dir / "datapkg").string(),
                                             d.package.string(), "T1");
        upload.Upload(nullptr);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPackageSize));
}
BENCHMARK(ClientPieces)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->Iterations(1);

// The ratios against curl and the peak resident memory, once the runs are over.
void PrintRatios(const qs::bench::TWallRatioReporter& reporter)
{
    const auto get = [&](const char* name) { return reporter.Seconds(name); };
    const double curl = get("CurlWhole");
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("\nRatios (wall time of one 64 MiB upload against curl(1) posting it whole):\n");
    if (curl > 0) {
        std::printf("  whole upload / curl       = %.3f (goal <= 1.3)\n", get("ClientWhole") / curl);
        std::printf("  5 MiB pieces / curl       = %.3f (goal <= 1.3)\n", get("ClientPieces") / curl);
    }
    std::printf("  peak resident memory      = %ld MiB (package %zu MiB)\n", usage.ru_maxrss / 1024,
                kPackageSize >> 20);
}

}  // namespace

int main(int argc, char** argv)
{
    return qs::bench::RunWithRatios<qs::bench::TWallRatioReporter>(argc, argv, PrintRatios);
}
