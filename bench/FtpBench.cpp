// Streaming a 200 MiB package through FTP to and from pyftpdlib (tests/transport/peers/ftp_server.py,
// started on a loopback port for the run): TFTP's upload and download against curl(1) moving the same file
// with the same server in the same run. Wall time per transfer; the ratios against curl are printed at the
// end, with the program's peak resident memory (transfers stream through the file, so it stays flat).
#include "bench/RunFolder.h"
#include "bench/RunWithRatios.h"
#include "bench/SpawnQuiet.h"

#include "platform/base/App.h"
#include "transport/Ftp.h"

#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <stdexcept>
#include <thread>

namespace {

namespace fsys = std::filesystem;
// 200u << 20 = 209,715,200 bytes. The same constant sets the bytes processed and is printed back
// in MiB with >> 20.
constexpr std::size_t kPackageSize = 200u << 20;
// Passed to the server on its command line and used, with user "chroot", by both curl and TFTP.
constexpr const char* kPassword = "bench pass";

using qs::bench::RunQuiet;
using qs::bench::SpawnQuiet;

// Fixture shared by all four benchmarks: the run folder, the random package, the spawned server's
// pid and port, and an App made once the server is up.
struct TData {
    fsys::path dir;
    fsys::path package;
    pid_t server = -1;
    int port = 0;
    // Held by unique_ptr so the destructor can release the App before it stops the server.
    std::unique_ptr<qs::App> app;

    TData()
    {
        dir = qs::bench::MakeRunFolder("ftp");
        fsys::create_directories(dir / "root");
        package = dir / "package.QZW";
        qs::bench::WriteRandomFile(package, kPackageSize, 11);
        const std::string portFile = (dir / "port").string();
        // The Debian interpreter, which has pyftpdlib (another python3 may come first in PATH).
        server = SpawnQuiet({"/usr/bin/python3",
                             std::string(QS_SOURCE_DIR) + "/tests/transport/peers/ftp_server.py", "--root",
                             (dir / "root").string(), "--password", kPassword, "--port-file", portFile});
        // Polls for up to 1000 × 20 ms = 20 s until the server has written its port file.
        for (int i = 0; i < 1000 && !fsys::exists(portFile); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // If the file never appears or holds no number, port stays 0 and construction throws.
        std::ifstream(portFile) >> port;
        if (port == 0) throw std::runtime_error("the FTP peer did not start");
        // Both download benchmarks fetch this copy.
        fsys::copy_file(package, dir / "root" / "down.QZW");
        app = std::make_unique<qs::App>();
    }
    // Releases the App first, then sends SIGTERM to the server and waits for it, so the child is
    // reaped before the program exits.
    ~TData()
    {
        app.reset();
        if (server > 0) {
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
        }
    }
    // Used only by the curl runs; TFTP takes host and port separately in Configure.
    std::string Url(const std::string& name) const
    {
        return "ftp://127.0.0.1:" + std::to_string(port) + "/" + name;
    }
    void Configure(qs::transport::TFTP& ftp) const
    {
        ftp.host = "127.0.0.1";
        ftp.port = port;
        ftp.user = "chroot";
        ftp.password = kPassword;
        ftp.pump = nullptr;
    }
};

// The static makes the 200 MiB file and the server exist once, on the first benchmark, and tears
// them down at program exit.
TData& Data()
{
    static TData data;
    return data;
}

void CurlUpload(benchmark::State& state)
{
    TData& d = Data();
    // With Iterations(1) and Repetitions(3) below, each repetition times one transfer. A failing
    // curl marks the run as failed.
    for (auto _ : state)
        if (!RunQuiet({"curl", "-s", "--user", std::string("chroot:") + kPassword, "-T", d.package.string(),
                       d.Url("curl-up.QZW")}))
            state.SkipWithError("curl failed");
    // With one iteration this is 209,715,200 bytes per repetition.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPackageSize));
}
// UseRealTime is needed because the transfer runs in the curl child and the server, so this
// process's CPU time would not measure it.
BENCHMARK(CurlUpload)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->Iterations(1);

void ClientUpload(benchmark::State& state)
{
    TData& d = Data();
    qs::transport::TFTP ftp;
    d.Configure(ftp);
    // Connect runs before the loop, so login is not timed and each iteration times only the
    // transfer.
    ftp.Connect();
    // The upload target differs from down.QZW, so the file the downloads fetch is never
    // overwritten.
    for (auto _ : state) ftp.Upload(d.package.string(), "client-up.QZW");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPackageSize));
}
BENCHMARK(ClientUpload)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->Iterations(1);

void CurlDownload(benchmark::State& state)
{
    TData& d = Data();
    const std::string local = (d.dir / "curl-down.QZW").string();
    for (auto _ : state)
        if (!RunQuiet(
                {"curl", "-s", "--user", std::string("chroot:") + kPassword, "-o", local, d.Url("down.QZW")}))
            state.SkipWithError("curl failed");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPackageSize));
}
BENCHMARK(CurlDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->Iterations(1);

void ClientDownload(benchmark::State& state)
{
    TData& d = Data();
    qs::transport::TFTP ftp;
    d.Configure(ftp);
    ftp.Connect();
    const std::string local = (d.dir / "client-down.QZW").string();
    for (auto _ : state) ftp.Download("down.QZW", local, true);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPackageSize));
}
BENCHMARK(ClientDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3)->Iterations(1);

// The ratios against curl and the peak resident memory, once the runs are over.
void PrintRatios(const qs::bench::TWallRatioReporter& reporter)
{
    const auto get = [&](const char* name) { return reporter.Seconds(name); };
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("\nRatios (wall time of one 200 MiB transfer against curl(1) with the same server):\n");
    // A ratio is printed only when curl's time is positive, which avoids dividing by zero.
    if (get("CurlUpload") > 0)
        std::printf("  upload / curl             = %.3f (goal <= 1.2)\n",
                    get("ClientUpload") / get("CurlUpload"));
    if (get("CurlDownload") > 0)
        std::printf("  download / curl           = %.3f (goal <= 1.2)\n",
                    get("ClientDownload") / get("CurlDownload"));
    // On Linux ru_maxrss is in kilobytes, so dividing by 1024 gives MiB. It is the peak of the
    // whole process across all runs, set against the 200 MiB package.
    std::printf("  peak resident memory      = %ld MiB (package %zu MiB)\n", usage.ru_maxrss / 1024,
                kPackageSize >> 20);
}

}  // namespace

int main(int argc, char** argv)
{
    return qs::bench::RunWithRatios<qs::bench::TWallRatioReporter>(argc, argv, PrintRatios);
}
