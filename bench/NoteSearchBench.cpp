// The search for units without audit notes against the task book's batch audit of the same units: the
// sample task (scripts/sampletask) with 10,000 base units added to its first period, each a copy of the
// first base unit's records in every report (so each fails the one failing audit line of B2 and has no
// note). Both audit every report of every unit of the period; the search also counts the unit's notes.
// Prints the ratio (goal: within 1.3x) and the units each found. QS_NOTE_BENCH_UNITS sets another number.
#include "audit/NoteSearch.h"
#include "audit/ui/Install.h"
#include "bench/ConfirmingPort.h"
#include "bench/RunFolder.h"
#include "bench/RunWithRatios.h"
#include "formula/Install.h"
#include "platform/base/App.h"
#include "platform/ui/UserInteraction.h"
#include "platform/xbase/Field.h"
#include "platform/xbase/Table.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/Report.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/Task.h"
#include "winkit/Install.h"
#include "workbook/ui/Install.h"
#include "workbook/ui/TaskBook.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace qs;

int Units()
{
    static const int units = [] {
        const char* e = std::getenv("QS_NOTE_BENCH_UNITS");
        return e && std::atoi(e) > 0 ? std::atoi(e) : 10000;
    }();
    return units;
}

std::string Folder()
{
    static const std::string dir = bench::MakeRunFolder("notesearch");
    return dir;
}

// Copies the records of the key (every row of a variable-length report) to the new unit.
void CopyUnit(xbase::Table& table, const std::string& bbq, const std::string& from,
              const std::vector<std::string>& to, bool info)
{
    std::vector<std::vector<std::string>> records;
    for (int rc = table.Top(); rc == 0 && !table.Eof(); rc = table.Skip(1)) {
        if (table.Deleted() || api::RecGetBbq(table) != bbq || api::RecGetUserid(table) != from) continue;
        std::vector<std::string>& fields = records.emplace_back();
        for (int j = 1; j <= table.NumFields(); ++j) fields.push_back(table.FieldJ(j).Str());
    }
    for (const std::string& userid : to)
        for (const std::vector<std::string>& fields : records) {
            api::DbfGoRecord(table, api::AppendKeyRecord(&table, bbq, userid, "0", "", ""));
            for (int j = 1; j <= table.NumFields(); ++j) {
                const std::string name = table.FieldJ(j).Name();
                if (name == "BBQ" || name == "USERID" || name == "BTYPE") continue;
                table.FieldJ(j).Assign(fields[static_cast<std::size_t>(j - 1)]);
            }
            if (info) api::RecSetUsername(table, "企业" + userid);
            if (table.Flush() != 0) std::exit(1);
        }
}

struct TWorld {
    App app;
    sample::TSampleTask sample;
    api::TTask task;
    std::unique_ptr<workbook::TTaskBook> book;

    TWorld()
    {
        ui::InstallPort(std::make_unique<bench::TConfirmingPort>());
        formula::Install(app);
        audit::ui::Install(app);
        winkit::Install(app);
        workbook::ui::Install(app);
        sample = sample::MakeSampleTask(Folder() + "sample");
        task.LoadFromFolder(Folder() + "sample", true);
        task.OpenReportTables(task.Reports);
        const std::string bbq = sample.Periods[0];
        std::vector<std::string> added;
        for (int u = 0; u < Units(); ++u) added.push_back("BENCH" + std::to_string(100000 + u));
        std::fprintf(stderr, "Adding %d units ...\n", Units());
        for (const std::string& name : sample.Reports)
            if (api::TReport* report = task.FindReport(name))
                CopyUnit(*report->CurrentTable->Table(), bbq, sample.Units[1].UserId, added, report->IsXxb());
        task.CurrentBbq = bbq;
        task.CurrentUserid = sample.Units[0].UserId;
        task.CurrentBtype = sample.Units[0].Btype;
        task.CurrentUpid = sample.Units[0].Upid;
        book = std::make_unique<workbook::TTaskBook>(nullptr);
        book->SetTask(&task);
        book->AuditRequest.AllUnitsOfPeriod = true;
    }
    ~TWorld() { book.reset(); }

    std::size_t Search()
    {
        std::vector<int> found;
        audit::SearchUnitsWithoutAuditNote(task, found);
        return found.size();
    }
    void BatchAudit() { book->BatchAudit(0); }
};

TWorld& World()
{
    static TWorld world;
    return world;
}

void BM_SearchWithoutNotes(benchmark::State& state)
{
    TWorld& w = World();
    for (auto _ : state) benchmark::DoNotOptimize(w.Search());
}

void BM_BatchAudit(benchmark::State& state)
{
    TWorld& w = World();
    for (auto _ : state) w.BatchAudit();
}

BENCHMARK(BM_SearchWithoutNotes)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_BatchAudit)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication qt(argc, argv);
    return qs::bench::RunWithRatios<qs::bench::TRatioReporter>(argc, argv, [](const bench::TRatioReporter& r) {
        if (r.Ran({"BM_SearchWithoutNotes", "BM_BatchAudit"}))
            std::printf(
                "\n%d added units: the search without notes %.2f x the batch audit; units listed: %zu\n",
                Units(), r.Seconds("BM_SearchWithoutNotes") / r.Seconds("BM_BatchAudit"), World().Search());
        World().book.reset();
    });
}
