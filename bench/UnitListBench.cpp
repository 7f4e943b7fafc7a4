// The unit list window over a large list against the same window over a small one, in one run: a list of
// 50,000 units (a root, 200 summary units under it, the base units spread under those, one summary unit
// holding 5,000 of them) and a list of 1,000 units of the same shape. Measured on each: opening the window;
// expanding the largest summary unit, as the model answers the view's request and through the shown tree
// view; switching to the list view (its first screen; the walk that completes the counts while the window
// is idle is measured apart). Also the units outside the tree (the list view's filter 3) against the table
// engine scanning the same file once.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTreeView>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/RunFolder.h"
#include "bench/RunWithRatios.h"
#include "platform/base/App.h"
#include "platform/xbase/Index.h"
#include "platform/xbase/Table.h"
#include "share/api/storage/DbfAccess.h"
#include "share/api/storage/Tdm.h"
#include "share/api/storage/UserList.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "units/UnitListEditor.h"
#include "units/ui/UnitListWindow.h"

namespace {

using namespace qs;

constexpr int kSummaries = 200;
constexpr int kBig = 50000, kSmall = 1000;

std::string Folder()
{
    static const std::string dir = qs::bench::MakeRunFolder("unitlist");
    return dir;
}
std::string ListFile(int units) { return Folder() + "list" + std::to_string(units) + ".dbf"; }
std::string Code(int u)
{
    return u == 0            ? "320000"
           : u <= kSummaries ? "33" + std::to_string(1000 + u) + "00"
                             : "34" + std::to_string(1000000 + u);
}

// The unit list of n units: summary 1 takes a tenth of the base units (5,000 of 50,000), the others the rest.
void MakeList(int n)
{
    if (std::filesystem::exists(ListFile(n))) return;
    std::filesystem::create_directories(Folder());
    App app;  // the table engine lives in the App; each benchmark makes its own afterwards
    api::TUserList list;
    list.Open(ListFile(n), true);
    for (int u = 0; u < n; ++u) {
        list.AppendStart();
        list.SetUserId(Code(u));
        list.SetUserName("单位" + std::to_string(u));
        list.SetBtype(u <= kSummaries ? "9" : "0");
        const int group = u % 10 == 0 ? 1 : 2 + u % (kSummaries - 1);
        list.SetUpid(u == 0 ? "--" : u <= kSummaries ? Code(0) : Code(group));
        list.Post();
    }
}

struct TWindowFixture {
    App app;
    api::TTask task;
    explicit TWindowFixture()
    {
        task.RegInfo = std::make_unique<api::TRegisterInfo>();
        task.RegInfo->UserId = Code(0);
        task.RegInfo->UserName = "省局";
    }
};

void Open(benchmark::State& state, int n)
{
    MakeList(n);
    TWindowFixture f;
    for (auto _ : state) {
        units::ui::TfrmUsrList w(f.task, ListFile(n));
        benchmark::DoNotOptimize(w.TreeModel().Root());
    }
}
void BM_OpenBig(benchmark::State& state) { Open(state, kBig); }
void BM_OpenSmall(benchmark::State& state) { Open(state, kSmall); }

void Expand(benchmark::State& state, int n)
{
    MakeList(n);
    TWindowFixture f;
    units::ui::TfrmUsrList w(f.task, ListFile(n));
    for (auto _ : state) {
        state.PauseTiming();
        w.TreeModel().Reset(w.TreeModel().Root()->RecNo);
        units::ui::TUnitNode* root = w.TreeModel().Root();
        w.TreeModel().Load(*root);
        units::ui::TUnitNode* largest = nullptr;
        for (auto& c : root->Children)
            if (c->Code == Code(1)) largest = c.get();
        state.ResumeTiming();
        // What the tree view asks of the model when the node opens.
        w.TreeModel().fetchMore(w.TreeModel().IndexOf(largest));
        benchmark::DoNotOptimize(largest->Children.size());
    }
}
void BM_ExpandBig(benchmark::State& state) { Expand(state, kBig); }
void BM_ExpandSmall(benchmark::State& state) { Expand(state, kSmall); }

// The same through the shown window's tree view, which asks for a batch while it lays the node out and
// again after opening it.
void ExpandInView(benchmark::State& state, int n)
{
    MakeList(n);
    TWindowFixture f;
    units::ui::TfrmUsrList w(f.task, ListFile(n));
    w.resize(800, 600);
    w.show();
    QApplication::processEvents();
    for (auto _ : state) {
        state.PauseTiming();
        w.TreeModel().Reset(w.TreeModel().Root()->RecNo);
        units::ui::TUnitNode* root = w.TreeModel().Root();
        w.TreeModel().Load(*root);
        w.Tree()->expand(w.TreeModel().IndexOf(root));
        QApplication::processEvents();
        units::ui::TUnitNode* largest = nullptr;
        for (auto& c : root->Children)
            if (c->Code == Code(1)) largest = c.get();
        state.ResumeTiming();
        w.Tree()->expand(w.TreeModel().IndexOf(largest));
        benchmark::DoNotOptimize(largest->Children.size());
    }
}
void BM_ExpandViewBig(benchmark::State& state) { ExpandInView(state, kBig); }
void BM_ExpandViewSmall(benchmark::State& state) { ExpandInView(state, kSmall); }

// counted: the walk carried to its end as the idle steps carry it (the counts of the panel), else the
// first screen alone.
void ListView(benchmark::State& state, int n, bool counted)
{
    MakeList(n);
    TWindowFixture f;
    units::ui::TfrmUsrList w(f.task, ListFile(n));
    for (auto _ : state) {
        w.SwitchView();
        benchmark::DoNotOptimize(counted ? w.TableModel().UnitCount() : w.TableModel().rowCount());
        state.PauseTiming();
        w.SwitchView();
        state.ResumeTiming();
    }
}
void BM_ListViewBig(benchmark::State& state) { ListView(state, kBig, false); }
void BM_ListViewSmall(benchmark::State& state) { ListView(state, kSmall, false); }
void BM_ListCountedBig(benchmark::State& state) { ListView(state, kBig, true); }
void BM_ListCountedSmall(benchmark::State& state) { ListView(state, kSmall, true); }

void BM_OutsideTree(benchmark::State& state)
{
    MakeList(kBig);
    TWindowFixture f;
    units::ui::TfrmUsrList w(f.task, ListFile(kBig));
    w.SwitchView();
    for (auto _ : state) {
        w.SetFilter(3);
        benchmark::DoNotOptimize(w.TableModel().rowCount());
    }
}

// The peer: the engine reading every record's code, kind and upper code once.
void BM_EngineScan(benchmark::State& state)
{
    MakeList(kBig);
    App app;
    for (auto _ : state) {
        auto t = api::OpenWithIndex(api::dm().CBEngine1(), ListFile(kBig));
        int n = 0;
        for (int rc = t->Top(); rc == xbase::code::kSuccess && !t->Eof(); rc = t->Skip(1))
            n += static_cast<int>(api::DbfGetFieldText(*t, "UserId").size() +
                                  api::DbfGetFieldText(*t, "Upid").size() +
                                  api::DbfGetFieldText(*t, "Btype").size());
        benchmark::DoNotOptimize(n);
        t->Close();
    }
}

BENCHMARK(BM_OpenSmall)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenBig)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpandSmall)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpandBig)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpandViewSmall)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpandViewBig)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListViewSmall)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListViewBig)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListCountedSmall)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListCountedBig)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OutsideTree)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    return qs::bench::RunWithRatios<qs::bench::TRatioReporter>(argc, argv, [](qs::bench::TRatioReporter& r) {
        auto ratio = [&](const char* what, const char* big, const char* small, double goal) {
            if (!r.Ran({big, small})) return;
            const double x = r.Seconds(big) / r.Seconds(small);
            std::printf("%-40s %8.2fx (goal %.1fx) %s\n", what, x, goal, x <= goal ? "met" : "NOT met");
        };
        ratio("opening, 50,000 against 1,000 units", "BM_OpenBig", "BM_OpenSmall", 1.5);
        ratio("expanding the largest summary unit", "BM_ExpandBig", "BM_ExpandSmall", 1.5);
        ratio("expanding it in the shown tree view", "BM_ExpandViewBig", "BM_ExpandViewSmall", 1.5);
        ratio("switching to the list view", "BM_ListViewBig", "BM_ListViewSmall", 1.5);
        ratio("filter 3 against one engine scan", "BM_OutsideTree", "BM_EngineScan", 2.0);
        if (r.Ran({"BM_ListCountedBig", "BM_EngineScan"}))
            std::printf("%-40s %8.2fx (no goal: the idle walk after the first screen)\n",
                        "list view counted, against one scan",
                        r.Seconds("BM_ListCountedBig") / r.Seconds("BM_EngineScan"));
    });
}
