// The rounding balance of a generated unit of five reports: the information report XXB, four fixed reports
// F1..F4 of 25 rows by 20 numeric cells (2,000 adjustable cells; per row six plain sums, nested, so 600 sum
// formulas; per row two logic audit lines, so 200) and the variable-length report PL (a code, three numbers
// and their sum per row; a unit's 499 rows and its total row). Coefficient 10000, two decimals kept.
//   Balance      BalanceTask of one unit in table mode (the balanced values written into its records and
//                rows), a fresh unit each time.
//   CalcUnit     one table-mode calculation of the same unit as "计算全部" runs it: every formula of the
//                fixed reports, then the variable-length report's rows calculated and its total row written.
//   Calc         the fixed reports' part of it alone (the yardstick of BalanceFixed).
//   Batch1000    BatchBalance of 20 units spread through a dataset of 1,000 units;
//   Batch10000   the same 20 units' work in a dataset of 10,000 units (a fresh set each repetition).
//   BalanceFixed the same without the variable-length report.
// Prints Balance / CalcUnit (goal: within 10), BalanceFixed / Calc, and the time per unit of Batch10000 /
// Batch1000 (goal: within 1.3).
#include "audit/balance/Balance.h"
#include "bench/RunFolder.h"
#include "bench/RunWithRatios.h"
#include "formula/CalcReport.h"
#include "formula/Install.h"
#include "lib/NumberText.h"
#include "platform/base/App.h"
#include "platform/fs/Path.h"
#include "platform/xbase/Field.h"
#include "platform/xbase/Table.h"
#include "scripts/sampletask/SampleBuild.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/Task.h"
#include "workbook/rules/GridRules.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace qs;

constexpr int kRows = 25;
constexpr int kCols = 20;
constexpr int kFixedReports = 4;
constexpr int kListRows = 500;   // a full unit's rows of PL, its total row among them
constexpr int kFullUnits = 100;  // units with every row; the others have 5 rows of PL (the runs take 90)
constexpr int kBatchUnits = 20;
const char* const kBbq = "2024----";

std::string UnitId(int u) { return "3202" + std::to_string(1000000 + u); }
std::string Cell(int row, int col) { return lib::CellName(row, col); }

std::string Folder()
{
    static const std::string dir = bench::MakeRunFolder("balance");
    return dir;
}

// A value with rounding differences at four decimal places of ten thousand.
double Value(int u, int r, int k)
{
    return static_cast<double>((u * 7919 + r * 104729 + k * 1299709) % 9999991) / 100.0 + 1;
}

// Columns: 0..13 inputs; 14 = 0..3, 15 = 4..7, 16 = 8..10, 17 = 11..13, 18 = 14 + 15, 19 = 16 + 17 + 18.
const std::vector<std::vector<int>> kSums{{0, 1, 2, 3}, {4, 5, 6, 7}, {8, 9, 10},
                                          {11, 12, 13}, {14, 15},     {16, 17, 18}};

void WriteDefinition(const std::string& folder)
{
    api::TTask task;
    task.FileName = folder + "TASK.PRJ";
    task.Version = 2.0;
    task.Name = "BALANCEBENCH";
    task.XxbName = "XXB";
    task.UserNameCell = "A1";
    task.AdjustRate = 10000;
    task.ReserveredDec = 2;
    task.NeedBalanceInBalance = true;
    std::vector<std::unique_ptr<api::TcalcRpf>> reports;
    auto& xxb = reports.emplace_back(sample::NewReport(task, "XXB", api::rkBasic, 1, 1));
    sample::Data(*xxb, 0, 0, api::dtC, 40);
    for (int f = 1; f <= kFixedReports; ++f) {
        auto& r =
            reports.emplace_back(sample::NewReport(task, "F" + std::to_string(f), api::rkBasic, kRows, kCols));
        r->NeedAdjust = 1;
        std::string order;
        for (int row = 0; row < kRows; ++row) {
            for (int col = 0; col < kCols; ++col) sample::Data(*r, row, col, api::dtN, 16, 2);
            for (std::size_t s = 0; s < kSums.size(); ++s) {
                std::string formula;
                for (int term : kSums[s]) formula += (formula.empty() ? "" : "+") + Cell(row, term);
                const int col = 14 + static_cast<int>(s);
                r->GetCell(row, col)->MainCell()->GetDataCell()->FormulaExp.Zz = formula;
                order += (order.empty() ? "" : " ") + Cell(row, col);
            }
            sample::AddAudit(*r, Cell(row, 19) + ">=" + Cell(row, 14) + "+" + Cell(row, 15), "总计不小于");
            sample::AddAudit(*r, Cell(row, 18) + "<=" + Cell(row, 19), "小计不大于");
        }
        r->ExpCalcSequence = order;
    }
    auto& pl = reports.emplace_back(sample::NewReport(task, "PL", api::rkPlanar, 3, 5));
    pl->NeedAdjust = 1;
    for (int col = 0; col < 5; ++col) sample::Text(*pl, 0, col, "栏" + std::to_string(col));
    sample::Data(*pl, 1, 0, api::dtC, 8);
    for (int col = 1; col < 5; ++col) sample::Data(*pl, 1, col, api::dtN, 16, 2).isAutoSum = 1;
    pl->GetCell(1, 4)->MainCell()->GetDataCell()->FormulaExp.Zz = "B2+C2+D2";
    sample::Text(*pl, 2, 0, "合计");
    for (int col = 1; col < 5; ++col) sample::Text(*pl, 2, col, "");
    sample::SaveReports(task, folder, reports);
}

// A task of `units` units; kFullUnits of them, evenly spread, have every row of PL.
struct TBalanceTask {
    api::TTask task;
    int units = 0;
    std::vector<int> full;  // the full units' record numbers in the information table
    std::size_t nextFull = 0;

    TBalanceTask(const std::string& folder, int unitCount) : units(unitCount)
    {
        WriteDefinition(fs::CreateFolders(folder));
        task.LoadFromFolder(folder, true);
        task.OpenReportTables(task.Reports);
        task.CurrentBbq = kBbq;
        std::size_t formulas = 0;
        for (int f = 1; f <= kFixedReports; ++f)
            formulas +=
                dynamic_cast<formula::TcalcRpf&>(*task.FindReport("F" + std::to_string(f))).CalcCellList.size();
        if (formulas != kSums.size() * kRows * kFixedReports)
            throw std::runtime_error("the formulas did not load");
        WriteData();
    }
    bool IsFull(int u) const { return u % (units / kFullUnits) == 0; }

    void WriteData()
    {
        std::fprintf(stderr, "Writing %d units ...\n", units);
        xbase::Table& x = *task.FindReport("XXB")->MainTable->Table();
        std::vector<xbase::Table*> fixed;
        for (int f = 1; f <= kFixedReports; ++f)
            fixed.push_back(task.FindReport("F" + std::to_string(f))->MainTable->Table());
        api::TReport& pl = *task.FindReport("PL");
        xbase::Table& list = *pl.MainTable->Table();
        std::vector<std::vector<xbase::Field*>> fields(fixed.size());
        for (std::size_t f = 0; f < fixed.size(); ++f)
            for (int row = 0; row < kRows; ++row)
                for (int col = 0; col < kCols; ++col)
                    fields[f].push_back(fixed[f]->FieldByName(task.FindReport("F" + std::to_string(f + 1))
                                                                  ->FindDataCellByName(Cell(row, col))
                                                                  ->GetDbFieldName()));
        std::vector<xbase::Field*> listFields;
        for (const char* cell : {"B2", "C2", "D2", "E2"})
            listFields.push_back(list.FieldByName(pl.FindDataCellByName(cell)->GetDbFieldName()));
        xbase::Field* code = list.FieldByName(pl.FindDataCellByName("A2")->GetDbFieldName());
        std::vector<xbase::Table*> all{&x, &list};
        all.insert(all.end(), fixed.begin(), fixed.end());
        for (xbase::Table* t : all) t->SetSoleWriter(true);
        std::vector<double> v(kCols);
        for (int u = 0; u < units; ++u) {
            const int recNo = api::AppendKeyRecord(&x, kBbq, UnitId(u), "0", "unit " + std::to_string(u), "");
            if (IsFull(u)) full.push_back(recNo);
            for (std::size_t f = 0; f < fixed.size(); ++f)
                Append(*fixed[f], u, "0", "0", [&] {
                    for (int row = 0; row < kRows; ++row) {
                        for (int col = 0; col < 14; ++col)
                            v[std::size_t(col)] = Value(u, row, static_cast<int>(f) * kCols + col);
                        for (std::size_t s = 0; s < kSums.size(); ++s) {
                            double sum = 0;
                            for (int term : kSums[s]) sum += v[std::size_t(term)];
                            v[14 + s] = sum;
                        }
                        for (int col = 0; col < kCols; ++col)
                            fields[f][std::size_t(row * kCols + col)]->AssignDouble(v[std::size_t(col)]);
                    }
                });
            const int rows = IsFull(u) ? kListRows - 1 : 4;
            double totals[4] = {0, 0, 0, 0};
            for (int n = 0; n < rows; ++n)
                Append(list, u, "0", "0", [&] {
                    code->Assign(std::to_string(10000 + n));
                    double sum = 0;
                    for (int c = 0; c < 3; ++c) {
                        const double x3 = Value(u, n, 900 + c);
                        listFields[std::size_t(c)]->AssignDouble(x3);
                        totals[c] += x3;
                        sum += x3;
                    }
                    listFields[3]->AssignDouble(sum);
                    totals[3] += sum;
                });
            Append(list, u, "0", "1", [&] {
                for (int c = 0; c < 4; ++c) listFields[std::size_t(c)]->AssignDouble(totals[c]);
            });
        }
        for (xbase::Table* t : all) {
            t->SetSoleWriter(false);
            if (t->Flush() != 0) throw std::runtime_error("data not written");
        }
    }
    template <class Fill>
    static void Append(xbase::Table& t, int u, const char* btype, const char* ishj, Fill fill)
    {
        if (t.AppendStart() != 0) throw std::runtime_error("record not started");
        t.Blank();
        api::RecSetBbq(t, kBbq);
        api::RecSetUserid(t, UnitId(u));
        api::RecSetBtype(t, btype);
        if (t.FieldByName("ISHJ")) api::RecSetIshj(t, ishj);
        fill();
        if (t.Append() != 0) throw std::runtime_error("record not appended");
    }
    // The next full unit not balanced yet.
    int NextFull()
    {
        if (nextFull >= full.size()) throw std::runtime_error("no fresh unit left");
        return full[nextFull++];
    }
};

TBalanceTask& Task(int units)
{
    static App app;
    static const bool installed = [] {
        formula::Install(app);
        return true;
    }();
    (void)installed;
    static std::unique_ptr<TBalanceTask> small, large;
    std::unique_ptr<TBalanceTask>& task = units == 1000 ? small : large;
    if (!task) task = std::make_unique<TBalanceTask>(Folder() + std::to_string(units) + "/", units);
    return *task;
}

// BalanceTask of fresh units; withList: the variable-length report takes part.
void BalanceUnits(benchmark::State& state, bool withList)
{
    TBalanceTask& t = Task(1000);
    xbase::Table& x = *t.task.XxbTable();
    api::TSwitchGuard tableMode(api::CalcSwitches().SheetModeFlag, false);
    t.task.FindReport("PL")->NeedAdjust = withList;
    for (auto _ : state) {
        state.PauseTiming();
        api::DbfGoRecord(x, t.NextFull());
        t.task.CurrentUserid = api::RecGetUserid(x);
        t.task.CurrentBtype = "0";
        state.ResumeTiming();
        audit::balance::BalanceTask(t.task, true);
    }
    t.task.FindReport("PL")->NeedAdjust = 1;
}

// The fixed reports' formulas of the unit at the information table's current record.
void CalcFixedReports(TBalanceTask& t)
{
    for (int f = 1; f <= kFixedReports; ++f) {
        api::TReport& report = *t.task.FindReport("F" + std::to_string(f));
        formula::CalcFormulaCells(report, false);
        formula::CalcSequenceCells(report, false, false);
    }
}

void Balance(benchmark::State& state) { BalanceUnits(state, true); }
void BalanceFixed(benchmark::State& state) { BalanceUnits(state, false); }

void Calc(benchmark::State& state)
{
    TBalanceTask& t = Task(1000);
    xbase::Table& x = *t.task.XxbTable();
    api::TSwitchGuard tableMode(api::CalcSwitches().SheetModeFlag, false);
    api::TReport& f1 = *t.task.FindReport("F1");
    xbase::Table& table = *f1.MainTable->Table();
    xbase::Field& sum = *table.FieldByName(f1.FindDataCellByName("O1")->GetDbFieldName());
    for (auto _ : state) {
        state.PauseTiming();
        // A sum emptied first, so that the run is seen to calculate.
        api::DbfGoRecord(x, t.full.back());
        if (!api::SeekRecordKey(table, kBbq, api::RecGetUserid(x), "0")) state.SkipWithError("unit missing");
        sum.AssignDouble(0);
        if (table.Flush() != 0) state.SkipWithError("not written");
        state.ResumeTiming();
        CalcFixedReports(t);
    }
    if (!api::SeekRecordKey(table, kBbq, api::RecGetUserid(x), "0") || sum.Double() == 0)
        state.SkipWithError("the sums were not calculated");
}

void CalcUnit(benchmark::State& state)
{
    TBalanceTask& t = Task(1000);
    xbase::Table& x = *t.task.XxbTable();
    api::TSwitchGuard tableMode(api::CalcSwitches().SheetModeFlag, false);
    api::TReport& pl = *t.task.FindReport("PL");
    xbase::Table& rows = *pl.MainTable->Table();
    xbase::Field& total = *rows.FieldByName(pl.FindDataCellByName("E2")->GetDbFieldName());
    const int unit = t.full.back();
    // The unit's total row, emptied before each run so that the run is seen to write it.
    const auto seekTotal = [&] {
        api::DbfGoRecord(x, unit);
        return api::SeekKey(rows, api::MakeRecordKey(kBbq, api::RecGetUserid(x), "0") + "1");
    };
    for (auto _ : state) {
        state.PauseTiming();
        if (!seekTotal()) state.SkipWithError("total row missing");
        total.AssignDouble(0);
        if (rows.Flush() != 0) state.SkipWithError("not written");
        api::DbfGoRecord(x, unit);
        t.task.CurrentUserid = api::RecGetUserid(x);
        t.task.CurrentBtype = "0";
        state.ResumeTiming();
        CalcFixedReports(t);
        workbook::CalculateListOnTable(pl);
    }
    if (!seekTotal() || total.Double() == 0) state.SkipWithError("the total row was not calculated");
}

void Batch(benchmark::State& state, int units)
{
    TBalanceTask& t = Task(units);
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<int> records;
        for (int i = 0; i < kBatchUnits; ++i) records.push_back(t.NextFull());
        state.ResumeTiming();
        audit::balance::BatchBalance(t.task, records);
    }
}

void Batch1000(benchmark::State& state) { Batch(state, 1000); }
void Batch10000(benchmark::State& state) { Batch(state, 10000); }

BENCHMARK(CalcUnit)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);
BENCHMARK(Calc)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);
BENCHMARK(Balance)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);
BENCHMARK(BalanceFixed)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);
BENCHMARK(Batch1000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(Batch10000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void PrintRatios(const bench::TRatioReporter& r)
{
    if (r.Ran({"CalcUnit", "Balance"}))
        std::printf(
            "\nOne unit: balance %.1f ms, calculation %.1f ms; balance / calculation = %.2f (goal: within "
            "10)\n",
            r.Seconds("Balance") * 1000, r.Seconds("CalcUnit") * 1000,
            r.Seconds("Balance") / r.Seconds("CalcUnit"));
    if (r.Ran({"Calc", "BalanceFixed"}))
        std::printf(
            "The fixed reports alone: balance %.1f ms, calculation %.2f ms; balance / calculation = %.2f\n",
            r.Seconds("BalanceFixed") * 1000, r.Seconds("Calc") * 1000,
            r.Seconds("BalanceFixed") / r.Seconds("Calc"));
    if (r.Ran({"Batch1000", "Batch10000"})) {
        const double small = r.Seconds("Batch1000") / kBatchUnits,
                     large = r.Seconds("Batch10000") / kBatchUnits;
        std::printf(
            "Whole-task balance per unit: %.1f ms at 1,000 units, %.1f ms at 10,000; ratio %.2f (goal: "
            "within "
            "1.3)\n",
            small * 1000, large * 1000, large / small);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    return qs::bench::RunWithRatios<qs::bench::TRatioReporter>(
        argc, argv, [](const bench::TRatioReporter& r) { PrintRatios(r); });
}
