// Uploading a 64 MiB data package to the report server's stand-in (tests/transport/peers, started on a
// loopback port for the run): whole through the older upload page, and in 5 MiB pieces through the upload
// protocol (split, pieces, merge poll, commit); and downloading a 300 MiB task package. Peers in the same
// run: curl(1) posting the same file to the same page as a multipart form, and fetching the same download.
// Wall time per transfer; the ratios against curl are printed at the end, with the program's peak resident
// memory (bodies stream from the file, so it does not grow with the package) and the peak of the download
// alone (the reply streams into its file: goal under 64 MiB).
#include "bench/ReportServerPeer.h"
#include "bench/RunFolder.h"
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

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

namespace {

namespace fsys = std::filesystem;
constexpr std::size_t kPackageSize = 64u << 20;
constexpr std::size_t kDownloadSize = 300u << 20;

// A kibibyte figure of /proc/self/status ("VmRSS", "VmHWM") in bytes.
long long StatusBytes(const char* key)
{
    std::ifstream status("/proc/self/status");
    const std::string prefix = std::string(key) + ":";
    for (std::string line; std::getline(status, line);)
        if (line.rfind(prefix, 0) == 0) return std::atoll(line.c_str() + prefix.size()) * 1024;
    return -1;
}

// The highest peak of resident memory of a download, above what the process held when it began.
long long g_downloadPeak = -1;

using qs::bench::SpawnQuiet;

struct TData {
    fsys::path dir;
    fsys::path package;
    std::unique_ptr<qs::bench::TReportServerPeer> server;
    std::unique_ptr<qs::App> app;

    TData()
    {
        dir = qs::bench::MakeRunFolder("transport");
        package = dir / "package.JMZ";
        qs::bench::WriteRandomFile(package, kPackageSize, 7);
        server = std::make_unique<qs::bench::TReportServerPeer>(
            dir / "state",
            R"({"datafilemaxsize": "5242880", "generated_task": )" + std::to_string(kDownloadSize) + "}");
        setenv("QUILLSTACK_HOME", dir.string().c_str(), 1);
        app = std::make_unique<qs::App>();
    }
    ~TData()
    {
        app.reset();
        server.reset();
    }
    std::string Url() const { return server->Url(); }
};

TData& Data()
{
    static TData data;
    return data;
}

// curl(1) with the arguments once per iteration, bytes transferred each time.
void RunCurl(benchmark::State& state, const std::vector<std::string>& argv, std::size_t bytes)
{
    for (auto _ : state) {
        const pid_t pid = SpawnQuiet(argv);
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("curl failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void CurlWhole(benchmark::State& state)
{
    TData& d = Data();
    const std::string url = "http://" + d.Url() + "/client/uploaddata.jsp";
    RunCurl(state,
            {"curl", "-s", "-o", "/dev/null", "-F", "taskid=T1", "-F", "pkg=@" + d.package.string(), url},
            kPackageSize);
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

void CurlDownload(benchmark::State& state)
{
    TData& d = Data();
    const std::string url = "http://" + d.Url() + "/client/downloadtask.jsp";
    RunCurl(state, {"curl", "-s", "-o", (d.dir / "curl.JWT").string(), "-d", "taskid=T1", url}, kDownloadSize);
}
BENCHMARK(CurlDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->Iterations(1);

void ClientDownload(benchmark::State& state)
{
    TData& d = Data();
    qs::transport::TRpServer server;
    server.SetServerUrl(d.Url());
    const std::string file = (d.dir / "task.JWT").string();
    for (auto _ : state) {
        std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from the present
        const long long before = StatusBytes("VmRSS");
        server.DownloadTask("T1", file, "");
        g_downloadPeak = std::max(g_downloadPeak, StatusBytes("VmHWM") - before);
        if (fsys::file_size(file) != kDownloadSize) state.SkipWithError("short download");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kDownloadSize));
}
BENCHMARK(ClientDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->Iterations(1);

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
    if (get("CurlDownload") > 0)
        std::printf("  300 MiB download / curl   = %.3f\n", get("ClientDownload") / get("CurlDownload"));
    std::printf("  peak resident memory      = %ld MiB (package %zu MiB)\n", usage.ru_maxrss / 1024,
                kPackageSize >> 20);
    std::printf("  download's peak memory    = %lld MiB (download %zu MiB; goal < 64)\n",
                g_downloadPeak >> 20, kDownloadSize >> 20);
}

}  // namespace

int main(int argc, char** argv)
{
    return qs::bench::RunWithRatios<qs::bench::TWallRatioReporter>(argc, argv, PrintRatios);
}
