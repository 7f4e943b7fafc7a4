#include "audit/balance/Balance.h"
#include "audit/balance/BalanceData.h"
#include "audit/balance/Texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "formula/Compiler.h"
#include "formula/Install.h"
#include "lib/AuditItem.h"
#include "lib/RtlText.h"
#include "packages/Install.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/xbase/Table.h"
#include "scripts/sampletask/SampleBuild.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/storage/DbfAccess.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/Task.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"

namespace qs::audit::balance {
namespace {

// The sample task: B1 holds income (B1), cost (B2) and profit (B3 = B1 - B2, also an audit line); B2's B4
// is SUM(B1->B1:B1->B2). Values are balanced into units of 10 000 with no decimals.
class BalanceTaskTest : public ::testing::Test {
protected:
    static constexpr const char* kPeriod = "2025----";
    static constexpr const char* kUnit = "320100000000011";

    BalanceTaskTest()
    {
        ui = &test::InstallScriptedUi();
        formula::Install(app);
        packages::Install(app);
        sample::MakeSampleTask(dir.Str() + "sample");
        task.LoadFromFolder(dir.Str() + "sample", true);
        task.OpenReportTables(task.Reports);
        task.CurrentBbq = kPeriod;
        task.AdjustRate = 10000;
        task.ReserveredDec = 0;
        for (const char* name : {"B1", "B2"}) Report(name).NeedAdjust = 1;
        for (const char* name : {"XXB", "B3", "P1"}) Report(name).NeedAdjust = 0;
        EXPECT_TRUE(api::SeekRecordKey(*task.XxbTable(), kPeriod, kUnit, "0"));
    }

    api::TReport& Report(const char* name) { return *task.FindReport(name); }
    // The equations the balance builds for the reports, one sorted line each: key, operator and terms.
    std::vector<std::string> EquationRows(std::vector<api::TReport*> reports)
    {
        std::vector<api::TDataCell*> data;
        std::vector<TBalanceCell> cells =
            CollectBalanceCells(reports, data, [](api::TDataCell&) { return "1"; });
        TBalanceSolver solver(TBalanceSettings{}, cells);
        BuildBalanceEquations(reports, cells, solver);
        std::vector<std::string> rows;
        for (const TEquation& eq : solver.Equations()) {
            std::string row = eq.Key + eq.Operator;
            for (const TEquationTerm& t : eq.Terms)
                row += (t.Minus ? " -" : " +") + cells[static_cast<std::size_t>(t.Cell)].Key;
            rows.push_back(row);
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    // Reads or writes a cell of the unit's record in the report's table.
    std::string Get(const char* report, const char* cell, const char* unit = kUnit)
    {
        api::TReport& r = Report(report);
        xbase::Table& t = *r.MainTable->Table();
        EXPECT_TRUE(api::SeekRecordKey(t, kPeriod, unit, "0"));
        return lib::Trim(api::DbfGetFieldText(t, r.FindDataCell(cell)->GetDbFieldName()));
    }
    void Put(const char* report, const char* cell, const std::string& value, const char* unit = kUnit)
    {
        api::TReport& r = Report(report);
        xbase::Table& t = *r.MainTable->Table();
        ASSERT_TRUE(api::SeekRecordKey(t, kPeriod, unit, "0"));
        api::DbfSetFieldText(t, r.FindDataCell(cell)->GetDbFieldName(), value);
        ASSERT_EQ(t.Flush(), 0);
    }

    test::TempDir dir;
    App app;
    test::ScriptedUi* ui = nullptr;
    api::TTask task;
};

TEST_F(BalanceTaskTest, TableModeWritesBalancedValuesThatKeepTheFormulas)
{
    // 1.0005, 0.5005 and 0.5 round to 1, 1 and 1: the profit no longer equals income less cost. The unit
    // goes to the cost (0 stays closest to 0.5005); B2's B4 (1.501, rounded 2) follows as the sum.
    Put("B1", "B1", "10005");
    Put("B1", "B2", "5005");
    Put("B1", "B3", "5000");
    Put("B2", "B4", "15010");
    api::TSwitchGuard tableMode(api::CalcSwitches().SheetModeFlag, false);
    BalanceTask(task, true);
    EXPECT_EQ(Get("B1", "B1"), "1");
    EXPECT_EQ(Get("B1", "B2"), "0");
    EXPECT_EQ(Get("B1", "B3"), "1");
    EXPECT_EQ(Get("B2", "B4"), "1");
    for (api::TDataCell* cell : Report("B1").DataCells) EXPECT_TRUE(cell->AdjustedText.empty());
}

TEST_F(BalanceTaskTest, TheWholeTaskBalanceGivesEachUnitItsOwnBalance)
{
    // Three units of different values: balanced together they get what each gets balanced alone.
    const char* const units[] = {kUnit, "320100000000012", "320100000000013"};
    const std::vector<std::vector<std::string>> values{{"10005", "5005", "5000", "15010"},
                                                       {"26000", "14999", "11001", "40999"},
                                                       {"4999", "15001", "-10002", "20000"}};
    const std::pair<const char*, const char*> cells[] = {
        {"B1", "B1"}, {"B1", "B2"}, {"B1", "B3"}, {"B2", "B4"}};
    std::vector<int> records;
    for (const char* unit : units) {
        if (unit != kUnit) {
            (void)api::AppendKeyRecord(task.XxbTable(), kPeriod, unit, "0", unit, "");
            for (const char* name : {"B1", "B2"})
                ASSERT_GT(api::AppendKeyRecord(Report(name).MainTable->Table(), kPeriod, unit, "0", "", ""), 0);
        }
        ASSERT_TRUE(api::SeekRecordKey(*task.XxbTable(), kPeriod, unit, "0"));
        records.push_back(static_cast<int>(task.XxbTable()->RecNo()));
    }
    auto put = [&] {
        for (std::size_t u = 0; u < std::size(units); ++u)
            for (std::size_t c = 0; c < std::size(cells); ++c)
                Put(cells[c].first, cells[c].second, values[u][c], units[u]);
    };
    auto get = [&] {
        std::vector<std::string> got;
        for (const char* unit : units)
            for (const auto& [report, cell] : cells) got.push_back(Get(report, cell, unit));
        return got;
    };
    put();
    {
        api::TSwitchGuard tableMode(api::CalcSwitches().SheetModeFlag, false);
        for (const char* unit : units) {
            ASSERT_TRUE(api::SeekRecordKey(*task.XxbTable(), kPeriod, unit, "0"));
            BalanceTask(task, true);
        }
    }
    const std::vector<std::string> alone = get();
    put();
    BatchBalance(task, records);
    EXPECT_EQ(get(), alone);
    // The first unit as TableModeWritesBalancedValuesThatKeepTheFormulas has it.
    EXPECT_EQ(std::vector<std::string>(alone.begin(), alone.begin() + 4),
              (std::vector<std::string>{"1", "0", "1", "1"}));
}

TEST_F(BalanceTaskTest, WithoutFormulasCellsAreOnlyRounded)
{
    Put("B1", "B1", "12345678");
    Put("B1", "B2", "25000");
    Put("B1", "B3", "");
    task.ReserveredDec = 2;
    api::TSwitchGuard tableMode(api::CalcSwitches().SheetModeFlag, false);
    BalanceTask(task, false);
    EXPECT_EQ(Get("B1", "B1"), "1234.57");
    EXPECT_EQ(Get("B1", "B2"), "2.5");
    EXPECT_EQ(Get("B1", "B3"), "");
}

TEST_F(BalanceTaskTest, EquationsComeFromSumFormulasAndLogicAuditLines)
{
    const std::vector<std::string> rows = EquationRows({&Report("B1"), &Report("B2")});
    // B1's profit formula (its audit line "B3=B1-B2" says the same and adds nothing); "SUM(B1:B2)>=B3"
    // read from the right; "B1>=0" relates no sum, the plausibility line (level 0) is no logic audit, the
    // batch line and the earlier-period line are no plain sums; B2's sum formula over B1.
    const std::vector<std::string> expected{
        "B1->B3<= +B1->B1 +B1->B2",
        "B1->B3= +B1->B1 -B1->B2",
        "B2->B4= +B1->B1 +B1->B2",
    };
    EXPECT_EQ(rows, expected);
}

// The relations of a report are read once and kept; a changed formula or audit item is read anew.
TEST_F(BalanceTaskTest, EquationsFollowChangedFormulasAndAuditItems)
{
    const auto equations = [&] { return EquationRows({&Report("B1")}); };
    const std::vector<std::string> before{"B1->B3<= +B1->B1 +B1->B2", "B1->B3= +B1->B1 -B1->B2"};
    EXPECT_EQ(equations(), before);
    EXPECT_EQ(equations(), before);
    api::TDataCell& profit = *Report("B1").FindDataCell("B3");
    profit.FormulaExp.Zz = "B1+B2";
    profit.FormulaExp.Hz.clear();
    // The audit line "B3=B1-B2" no longer says what the formula says.
    EXPECT_EQ(equations(), (std::vector<std::string>{"B1->B3<= +B1->B1 +B1->B2", "B1->B3= +B1->B1 +B1->B2",
                                                     "B1->B3= +B1->B1 -B1->B2"}));
    // The item of "SUM(B1:B2)>=B3" made a plausibility check: it relates nothing any more.
    lib::TAuditItemList& items = Report("B1").AuditItems;
    bool found = false;
    for (int i = 1; i < items.Count(); ++i)
        if (items.GetItem(i).Zz.find("SUM(B1:B2)") != std::string::npos) {
            items.GetItem(i).Level = 0;
            found = true;
        }
    ASSERT_TRUE(found);
    EXPECT_EQ(equations(), (std::vector<std::string>{"B1->B3= +B1->B1 +B1->B2", "B1->B3= +B1->B1 -B1->B2"}));
}

// A balancing keeps what the reports' layout gives it (cells, keys, flags, equations) for the next one. A
// formula, an audit item or a cell's flags changed between two balancings of one task give what another
// task, balanced first after the same change, gives; the two tasks are balanced in turn.
TEST_F(BalanceTaskTest, AChangedLayoutBalancesAsAFreshTask)
{
    auto findItem = [](api::TTask& t, const char* report, const char* text) -> lib::TAuditItem& {
        lib::TAuditItemList& items = t.FindReport(report)->AuditItems;
        for (int i = 1; i < items.Count(); ++i)
            if (items.GetItem(i).Zz == text) return items.GetItem(i);
        throw std::runtime_error(std::string("no audit item ") + text);
    };
    auto cell = [](api::TTask& t, const char* report, const char* name) -> api::TDataCell& {
        return *t.FindReport(report)->FindDataCell(name);
    };
    const struct {
        const char* what;
        std::function<void(api::TTask&)> change;
    } changes[] = {
        {"formula",
         [&](api::TTask& t) {
             cell(t, "B2", "B1").FormulaExp.Zz = "B1->B1+B1->B3";
             cell(t, "B2", "B1").FormulaExp.Hz.clear();
         }},
        {"audit item", [&](api::TTask& t) { findItem(t, "B2", "B4=B1->B1+B1->B2").Zz = "B4=B1->B1+B1->B3"; }},
        {"audit level", [&](api::TTask& t) { findItem(t, "B1", "B2<=B1").Level = 1; }},
        {"fixed cell", [&](api::TTask& t) { cell(t, "B1", "B2").swoption = kSwFalse; }},
        {"not adjusted", [&](api::TTask& t) { cell(t, "B1", "B3").IsUnitAdjust = 0; }},
        {"text cell", [&](api::TTask& t) { cell(t, "B1", "B2").DataType = api::dtC; }},
    };
    sample::MakeSampleTask(dir.Str() + "other");
    auto load = [&](api::TTask& t, const std::string& folder) {
        t.LoadFromFolder(folder, true);
        t.OpenReportTables(t.Reports);
        t.CurrentBbq = kPeriod;
        t.AdjustRate = 10000;
        t.ReserveredDec = 0;
        for (const api::TReportItem& item : t.Reports)
            item.Object->NeedAdjust = item.Object->Name == "B1" || item.Object->Name == "B2";
        ASSERT_TRUE(api::SeekRecordKey(*t.XxbTable(), kPeriod, kUnit, "0"));
        const struct {
            const char *report, *cell, *value;
        } values[] = {{"B1", "B1", "10005"},
                      {"B1", "B2", "5005"},
                      {"B1", "B3", "5000"},
                      {"B2", "B1", "5000"},
                      {"B2", "B4", "15010"}};
        for (const auto& v : values) {
            api::TReport& r = *t.FindReport(v.report);
            xbase::Table& table = *r.MainTable->Table();
            ASSERT_TRUE(api::SeekRecordKey(table, kPeriod, kUnit, "0"));
            api::DbfSetFieldText(table, r.FindDataCell(v.cell)->GetDbFieldName(), v.value);
            ASSERT_EQ(table.Flush(), 0);
        }
    };
    // The balance state of every data cell of B1 and B2, one text.
    auto balance = [](api::TTask& t) {
        api::TSwitchGuard tableMode(api::CalcSwitches().SheetModeFlag, false);
        BalanceReports(t, BalanceReportList(t), true);
        std::string state;
        for (const char* report : {"B1", "B2"})
            for (const api::TDataCell* c : t.FindReport(report)->DataCells)
                state += c->AdjustedText + "/" + std::to_string(c->PendingValue) + "/" +
                         std::to_string(c->Settled) + std::to_string(c->BoundKind) + "/" +
                         std::to_string(c->BoundValue) + "/" + std::to_string(c->BalanceOrder) + ";";
        return state;
    };
    for (const auto& c : changes) {
        api::TTask kept, fresh;
        load(kept, dir.Str() + "sample");
        load(fresh, dir.Str() + "other");
        const std::string before = balance(kept);
        EXPECT_EQ(balance(fresh), before) << c.what;
        c.change(kept);
        c.change(fresh);
        const std::string after = balance(kept);
        EXPECT_NE(after, before) << c.what << ": the change must matter";
        EXPECT_EQ(balance(fresh), after) << c.what;
        EXPECT_EQ(balance(kept), after) << c.what;
    }
}

// A report read again from its file in place has new data cells with the same definitions: the next
// balancing gives its state to those cells, as a task that never balanced before does.
TEST_F(BalanceTaskTest, AReportReadAgainInPlaceGetsItsBalanceState)
{
    auto load = [&](api::TTask& t) {
        t.LoadFromFolder(dir.Str() + "sample", true);
        t.OpenReportTables(t.Reports);
        t.CurrentBbq = kPeriod;
        t.AdjustRate = 10000;
        t.ReserveredDec = 0;
        for (const api::TReportItem& item : t.Reports) item.Object->NeedAdjust = item.Object->Name == "B1";
        ASSERT_TRUE(api::SeekRecordKey(*t.XxbTable(), kPeriod, kUnit, "0"));
    };
    auto balance = [](api::TTask& t) {
        api::TSwitchGuard tableMode(api::CalcSwitches().SheetModeFlag, false);
        BalanceReports(t, BalanceReportList(t), true);
        std::string state;
        for (const api::TDataCell* c : t.FindReport("B1")->DataCells)
            state += c->AdjustedText + "/" + std::to_string(c->PendingValue) + ";";
        return state;
    };
    Put("B1", "B1", "10005");
    Put("B1", "B2", "5005");
    Put("B1", "B3", "5000");
    api::TTask other;
    load(other);
    const std::string first = balance(other);
    EXPECT_NE(first.find("1/"), std::string::npos) << first;
    api::TReport& b1 = *other.FindReport("B1");
    const std::vector<api::TDataCell*> before = b1.DataCells;
    b1.LoadFromFile(dir.Str() + "sample/_Reports/B1.RPF");
    b1.IndexCells();
    b1.OpenDataTable();
    b1.NeedAdjust = 1;  // as the balancing's caller set it
    ASSERT_EQ(b1.DataCells.size(), before.size());
    for (const api::TDataCell* c : b1.DataCells) EXPECT_TRUE(c->AdjustedText.empty());
    EXPECT_EQ(balance(other), first);
}

TEST_F(BalanceTaskTest, MagnitudeChangeDividesEveryAdjustableValue)
{
    Put("B1", "B1", "12345");
    Put("B1", "B2", "");
    MagnitudeChangeUnit(task, 100);
    EXPECT_EQ(Get("B1", "B1"), "123.45");
    EXPECT_EQ(Get("B1", "B2"), "0");  // an empty adjustable cell of an existing record becomes 0
}

// Roots: a report R of one row, A1 to F1, with sum formulas set per case.
TEST_F(BalanceTaskTest, RootsAreTheSumCellsNoOtherSumReaches)
{
    const struct {
        std::vector<std::pair<const char*, const char*>> formulas;
        std::vector<std::string> roots;
    } cases[] = {
        {{{"E1", "C1+D1"}, {"F1", "E1+B1"}}, {"F1"}},
        {{{"E1", "C1+D1"}, {"F1", "A1-B1"}}, {"E1", "F1"}},
        {{{"C1", "A1+B1"}, {"D1", "C1*2"}}, {"C1"}},             // D1 is no plain sum
        {{{"E1", "F1+A1"}, {"F1", "E1+B1"}}, {}},                // a cycle: each is the other's term
        {{{"E1", "C1+D1"}, {"F1", "E1+B1"}, {"D1", "F1"}}, {}},  // a longer cycle
    };
    for (const auto& c : cases) {
        auto r = sample::NewReport(task, "R", api::rkBasic, 1, 6);
        for (int col = 0; col < 6; ++col) sample::Data(*r, 0, col, api::dtN, 12, 2);
        r->IndexCells();
        for (const auto& [cell, text] : c.formulas) {
            api::TDataCell& data = *r->FindDataCell(cell);
            data.FormulaExp.Zz = text;
            data.FormulaExp.Hz = formula::CompileFormulaSilent(*r, "", text);
        }
        EXPECT_EQ(FindBalanceRoots(*r), c.roots) << c.formulas.front().second;
    }
}

// Every data cell of the report gets a pending text of its own.
void SetPendingTexts(api::TReport& report, const std::string& prefix)
{
    for (api::TDataCell* cell : report.DataCells) cell->AdjustedText = prefix + std::to_string(cell->id);
}

std::vector<std::string> PendingTexts(api::TReport& report)
{
    std::vector<std::string> texts;
    for (api::TDataCell* cell : report.DataCells) texts.push_back(cell->AdjustedText);
    return texts;
}

TEST_F(BalanceTaskTest, SavedStreamsReadBackAndCheckTheirHeader)
{
    task.BalanceMode = api::kBalanceBasicReports;
    api::TReport& b1 = Report("B1");
    SetPendingTexts(b1, "值");
    const std::vector<std::string> saved = PendingTexts(b1);
    const std::string digest = b1.GetStructureHash();
    std::string stream = MakeBalanceStream(b1, digest);
    // A record of a cell that no longer exists is passed over.
    stream += std::string("\x0f\x27\0\0", 4);
    WriteSizedString(stream, "gone");
    SetPendingTexts(b1, "");
    ASSERT_TRUE(LoadBalanceStream(b1, stream));
    EXPECT_EQ(PendingTexts(b1), saved);

    std::string otherId;
    WriteSizedString(otherId, "{00000000-0000-0000-0000-000000000000}");
    WriteSizedString(otherId, digest);
    const struct {
        std::string data, digest;
        TStreamHeader header;
    } cases[] = {
        {stream, digest, TStreamHeader::Valid},
        {stream, digest + "x", TStreamHeader::OtherStructure},
        {otherId, digest, TStreamHeader::WrongIdentifier},
        {stream.substr(0, 2), digest, TStreamHeader::WrongIdentifier},
        {stream.substr(0, 44), digest, TStreamHeader::OtherStructure},  // the digest cut short
    };
    for (const auto& c : cases) EXPECT_EQ(CheckBalanceStream(c.data, c.digest), c.header) << c.data.size();
    // A stream cut in a record loads what it holds and says it failed.
    SetPendingTexts(b1, "");
    EXPECT_FALSE(LoadBalanceStream(b1, stream.substr(0, stream.size() - 13)));
    EXPECT_EQ(PendingTexts(b1).front(), saved.front());
}

TEST_F(BalanceTaskTest, SizedStringsRefuseTextsLongerThan65535Bytes)
{
    std::string out;
    EXPECT_THROW(WriteSizedString(out, std::string(65536, 'a')), Exception);
    WriteSizedString(out, std::string(65535, 'a'));
    std::size_t pos = 0;
    EXPECT_EQ(ReadSizedString(out, pos).size(), 65535u);
    const std::string tooLong("\x00\x00\x01\x00", 4);  // 65536
    pos = 0;
    EXPECT_THROW(ReadSizedString(tooLong + std::string(65536, 'a'), pos), Exception);
    pos = 0;
    EXPECT_EQ(ReadSizedString("ab", pos), "");
}

TEST_F(BalanceTaskTest, TheMismatchQuestionIsAskedUntilToldNotTo)
{
    const struct {
        std::vector<int> answers;
        std::vector<bool> loads;
        int asked;
    } cases[] = {
        {{1, 2}, {true, false}, 2},                        // load, then balance anew
        {{1 | ui::kChoiceCheck1}, {true, true, true}, 1},  // load and do not ask again
        {{2 | ui::kChoiceCheck1}, {false, false}, 1},
        {{ui::kChoiceClosed}, {true}, 1},  // closed from the title bar: load
    };
    for (const auto& c : cases) {
        TBalanceAnalyseIO io(task);
        const std::size_t before = ui->History().size();
        for (int answer : c.answers) ui->AnswerChoice(answer);
        for (std::size_t i = 0; i < c.loads.size(); ++i)
            EXPECT_EQ(io.AskLoad("B1" + std::string(texts::kStructureMismatch)), c.loads[i]) << i;
        EXPECT_EQ(static_cast<int>(ui->History().size() - before), c.asked);
        EXPECT_EQ(ui->History().back().text, "B1的数据结构与保存的舍位平衡数据不符,是否继续装入?");
        EXPECT_EQ(ui->History().back().items, (std::vector<std::string>{"装入", "重新舍位", "以后不再询问"}));
    }
}

TEST_F(BalanceTaskTest, FileNamesFromUnitCodesAreChecked)
{
    EXPECT_NO_THROW(UnitBalanceFileName(task, kPeriod, kUnit, "0"));
    for (const char* userid : {"a/b", "..", "x\\y", "../up"})
        EXPECT_THROW(UnitBalanceFileName(task, kPeriod, userid, "0"), Exception) << userid;
    task.CurrentBbq = "../x";
    EXPECT_THROW(GetBalanceDataFileName(task, Report("B1")), Exception);
}

TEST_F(BalanceTaskTest, ThePerUnitFileHoldsEveryReportInTaskOrder)
{
    task.BalanceMode = api::kBalanceBasicReports;
    std::vector<api::TReport*> reports{&Report("B1"), &Report("B2")};
    for (api::TReport* r : reports) SetPendingTexts(*r, r->Name + ":");
    const std::vector<std::string> b1 = PendingTexts(Report("B1")), b2 = PendingTexts(Report("B2"));
    const std::string file = UnitBalanceFileName(task, kPeriod, kUnit, "0");
    SaveUnitBalanceFile(file, reports);
    for (api::TReport* r : reports) SetPendingTexts(*r, "");
    const std::vector<api::TReport*> missing =
        LoadUnitBalanceFile(file, {&Report("B1"), &Report("B2"), &Report("B3")});
    EXPECT_EQ(PendingTexts(Report("B1")), b1);
    EXPECT_EQ(PendingTexts(Report("B2")), b2);
    EXPECT_EQ(missing, std::vector<api::TReport*>{&Report("B3")});
}

}  // namespace
}  // namespace qs::audit::balance
