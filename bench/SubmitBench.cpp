// A server submit of the package benchmarks' task (20,000 units, 60 fields; QS_PACKAGE_BENCH_UNITS sets
// another number) through the submit-data wizard's run (`TUpLoadData::SubmitToServer`: login, upload
// check, the package written by the wizard's driver, the upload, the backup-user cell cleared) to the report
// server's stand-in on a loopback port. Beside it, in the same run, the two parts it is made of: the
// server data file written by the submit driver (as PackageBench's WriteServerFile) and that file
// uploaded through the upload protocol with the wizard's options (as TransportBench's uploads). Wall time;
// the goal: the run costs at most the write plus the upload plus 10 %.
#include "bench/ConfirmingPort.h"
#include "bench/PackageTask.h"
#include "bench/ReportServerPeer.h"
#include "bench/RunWithRatios.h"

#include "lib/RtlText.h"
#include "lib/StringMap.h"
#include "lib/uProgress.h"
#include "packages/CustomSubmit.h"
#include "platform/ui/UserInteraction.h"
#include "platform/xbase/Table.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/storage/RpRecord.h"
#include "transport/NewUploadData.h"
#include "transport/RpServer.h"
#include "transport/SubmitData.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace qs;
namespace fsys = std::filesystem;

constexpr char kGuid[] = "{0C7A3E1F-5B21-4D7A-9E55-2A6F0D9B1C33}";
constexpr char kPassword[] = "pw1";  // the stand-in's password of every account

// The progress page of the wizard without a window: it takes every call and is never cancelled.
class TQuietProgress : public lib::TMyInterfacedObject, public lib::IProgress {
public:
    explicit TQuietProgress(TCreateKey key) : TMyInterfacedObject(key) {}
    void SetCaption(const std::string&) override {}
    void SetHint(const std::string&) override {}
    void AddMessage(const std::string&) override {}
    void SetRange(int, int high, int, int) override { m_max = high; }
    void StepBy(int by, int) override { m_position += by; }
    void StepIt(int) override { ++m_position; }
    void SetPosition(int position, int) override { m_position = position; }
    int GetMax(int) override { return m_max; }
    int GetPosition(int) override { return m_position; }
    bool Cancelled() override { return false; }
    void CheckCancel() override {}
    void ProcessMessages() override {}
    lib::TWindowHandle GetHandle() override { return 0; }

private:
    int m_max = 0, m_position = 0;
};

struct TBench {
    // The program's folder (settings, the upload's working folder) lies in the task's temporary folder.
    static const std::string& Home()
    {
        static const std::string home = [] {
            const std::string dir = bench::Folder() + "home";
            fsys::create_directories(dir);
            setenv("QUILLSTACK_HOME", dir.c_str(), 1);
            return dir;
        }();
        return home;
    }

    TBench()
        : homeSet(Home()),
          server(fsys::path(bench::Folder()) / "server", std::string(R"({"task_guid": ")") + kGuid + "\"}"),
          progress(lib::TMyInterfacedObject::Create<TQuietProgress>())
    {
        ui::InstallPort(std::make_unique<bench::TConfirmingPort>());
        // The information report's last cell stands for the backup-user mark of a task that has one: the
        // run blanks it in its package and clears it in every unit sent after the upload.
        task.task.BackUserCell = task.task.GetXxbReport()->DataCells.back()->MainCell->GetName();
    }

    // Whether the unit's backup-user field is empty in the information table.
    bool BackUserCleared(int unit)
    {
        xbase::Table& table = *task.tables[0];
        return api::DbfGoRecord(table, task.units.Get(unit)) > 0 &&
               lib::Trim(api::RecGetField(table, task.fields[0].back())).empty();
    }

    // The stand-in keeps every package it receives: dropped between runs so that the disk does not fill.
    void ClearReceived() const
    {
        for (const char* sub : {"commits", "merged", "pieces"}) fsys::remove_all(server.State() / sub);
        fsys::remove(server.State() / "committed.bin");
    }

    // The options the wizard's run gives its upload.
    static void UploadOptions(lib::TStringMap& options)
    {
        options.WriteString("bbq", bench::kBbq);
        options.WriteString("taskid", "T1");
        options.WriteString("clientType", "VORN");
        options.WriteString("dataset", "");
        options.WriteString("submittag", "submited");
    }

    std::string homeSet;
    bench::TPackageTask task;  // its App holds the port and the settings
    bench::TReportServerPeer server;
    lib::TIntfPtr<TQuietProgress> progress;
};

std::unique_ptr<TBench>& TheBench()
{
    static std::unique_ptr<TBench> bench;
    return bench;
}

TBench& Bench()
{
    if (!TheBench()) TheBench() = std::make_unique<TBench>();
    return *TheBench();
}

std::string PackageFile() { return bench::Folder() + "data.JMZ"; }

void WriteServerFile(benchmark::State& state)
{
    for (auto _ : state)
        if (!Bench().task.WritePackage("data.JMZ")) state.SkipWithError("nothing written");
}

void UploadServerFile(benchmark::State& state)
{
    TBench& b = Bench();
    if (!b.task.WritePackage("data.JMZ")) state.SkipWithError("nothing written");
    transport::TRpServer server;
    server.SetServerUrl(b.server.Url());
    if (!server.LoginTask("T1", bench::UnitId(0), kPassword, "")) state.SkipWithError("login refused");
    lib::TStringMap options;
    TBench::UploadOptions(options);
    for (auto _ : state) {
        transport::TNewUploadData upload(server, options, "", transport::GetDataPackageDir(), PackageFile(),
                                         "T1");
        upload.Upload(b.progress.Get());
        state.PauseTiming();
        b.ClearReceived();
        state.ResumeTiming();
    }
}

void SubmitRun(benchmark::State& state)
{
    TBench& b = Bench();
    for (auto _ : state) {
        state.PauseTiming();
        transport::TUpLoadData wizard(b.task.task);
        wizard.SetProgress(b.progress.Get());
        wizard.FirstNext(packages::kUpAll);
        wizard.ChoosePeriods({bench::kBbq}, packages::kWayServer);
        transport::TSubmitServerSettings settings;
        settings.url = b.server.Url();
        wizard.FindServerTask(settings);
        state.ResumeTiming();
        if (!wizard.SubmitToServer(bench::UnitId(0), kPassword, false, false)) state.SkipWithError("refused");
        state.PauseTiming();
        if (wizard.PeriodUnits(0).Count() != bench::Units()) state.SkipWithError("not every unit went");
        if (!b.BackUserCleared(bench::Units() - 1))
            state.SkipWithError("the backup-user cell was not cleared");
        b.ClearReceived();
        state.ResumeTiming();
    }
}

BENCHMARK(WriteServerFile)->Iterations(1)->Repetitions(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(UploadServerFile)->Iterations(1)->Repetitions(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SubmitRun)->Iterations(1)->Repetitions(5)->UseRealTime()->Unit(benchmark::kMillisecond);

void PrintRatios(const bench::TWallRatioReporter& reporter)
{
    if (!reporter.Ran({"WriteServerFile", "UploadServerFile", "SubmitRun"})) return;
    const double write = reporter.Seconds("WriteServerFile"), upload = reporter.Seconds("UploadServerFile");
    const double run = reporter.Seconds("SubmitRun");
    std::printf("\n%d units, 3 reports, 60 fields, package %.1f MiB:\n", bench::Units(),
                static_cast<double>(fsys::file_size(PackageFile())) / (1 << 20));
    std::printf("  submit run %.1f ms; write %.1f ms + upload %.1f ms = %.1f ms: %.3f x (goal <= 1.10)\n",
                run * 1000, write * 1000, upload * 1000, (write + upload) * 1000, run / (write + upload));
}

}  // namespace

int main(int argc, char** argv)
{
    return bench::RunWithRatios<bench::TWallRatioReporter>(argc, argv, [](bench::TWallRatioReporter& reporter) {
        PrintRatios(reporter);
        TheBench().reset();  // the stand-in stopped before its folder goes
    });
}
