#include "audit/balance/Balance.h"
#include "audit/balance/BalanceData.h"
#include "audit/balance/PlanarBalance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "formula/Install.h"
#include "lib/FileUtils.h"
#include "lib/NumberText.h"
#include "lib/RtlText.h"
#include "lib/Stream.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "platform/xbase/Field.h"
#include "platform/xbase/Index.h"
#include "platform/xbase/Table.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/storage/DbfAccess.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/Task.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/support/api/KillCheck.h"
#include "tests/support/api/PlanarTaskFixture.h"
#include "tests/support/api/RawTable.h"
#include "tests/support/api/units/DatasetFixture.h"

namespace qs::audit::balance {
namespace {

// A row of PX: ISHJ, OPTION, code, quantity (B, no decimals) and amount (C, two decimals).
struct TRow {
    std::string ishj, option, code, quantity, amount;
};

// The sample task with the code-grouped list "PX" (codes 01 with 0101 and 0102, 02 with 0201; a total row
// below the data row) balanced alone into units of 10 with no decimals, for units of a period of its own.
class PlanarBalanceTest : public ::testing::Test {
protected:
    static constexpr const char* kPeriod = "2026----";

    PlanarBalanceTest()
    {
        test::InstallScriptedUi();
        formula::Install(app);
        folder = dir.Str() + "sample/";
        OpenTask(task, folder);
    }
    void OpenTask(api::TTask& t, const std::string& taskFolder)
    {
        sample::MakeSampleTask(taskFolder);
        test::AddPlanarCodeReport(taskFolder);
        t.LoadFromFolder(taskFolder, true);
        t.OpenReportTables(t.Reports);
        t.CurrentBbq = kPeriod;
        t.AdjustRate = 10;
        t.ReserveredDec = 0;
        for (const api::TReportItem& item : t.Reports) item.Object->NeedAdjust = 0;
        t.FindReport(test::kPlanarCodeReport)->NeedAdjust = 1;
    }

    api::TReport& Px() { return *current->FindReport(test::kPlanarCodeReport); }
    std::string FieldOf(const char* cell) { return Px().FindDataCellByName(cell)->GetDbFieldName(); }
    std::string NormalFile() { return Px().GetDataTableFileName(); }

    // Adds the unit to the information table under upid.
    int AddUnit(const std::string& userid, const std::string& btype, const std::string& upid)
    {
        xbase::Table& xxb = *current->XxbTable();
        const int recNo =
            api::AppendKeyRecord(&xxb, current->CurrentBbq, userid, btype, "unit " + userid, upid);
        EXPECT_EQ(xxb.Flush(), 0);
        return recNo;
    }
    // Adds the unit and makes it the current unit (table mode and sheet mode).
    void Unit(const std::string& userid, const std::string& btype)
    {
        xbase::Table& xxb = *current->XxbTable();
        const int recNo = AddUnit(userid, btype, "");
        ASSERT_GT(api::DbfGoRecord(xxb, recNo), 0);
        current->CurrentUserid = userid;
        current->CurrentBtype = btype;
    }
    // Makes the unit of the information table the current unit.
    void GoUnit(const std::string& userid)
    {
        xbase::Table& xxb = *current->XxbTable();
        ASSERT_TRUE(api::SeekRecordKey(xxb, current->CurrentBbq, userid, "0"));
        current->CurrentUserid = userid;
        current->CurrentBtype = "0";
    }
    void Put(const std::string& userid, const std::string& btype, const std::vector<TRow>& rows)
    {
        xbase::Table& table = *Px().MainTable->Table();
        for (const TRow& row : rows) {
            api::DbfGoRecord(table, api::AppendKeyRecord(&table, current->CurrentBbq, userid, btype, "", ""));
            api::RecSetIshj(table, row.ishj);
            api::RecSetOption(table, row.option);
            api::DbfSetFieldText(table, FieldOf("A2"), row.code);
            api::DbfSetFieldText(table, FieldOf("B2"), row.quantity);
            api::DbfSetFieldText(table, FieldOf("C2"), row.amount);
        }
        ASSERT_EQ(table.Flush(), 0);
    }
    static std::string Bytes(const std::string& file) { return lib::ReadFileToString(fs::Resolve(file)); }
    // The files of the balance copy of t's current period by extension, and "<userid> rows": the unit's
    // records in the normal table.
    std::map<std::string, std::string> CopyAndRows(api::TTask& t, const std::string& userid)
    {
        current = &t;
        std::map<std::string, std::string> bytes;
        const std::string copy = GetBalanceDataFileName(t, Px());
        for (const char* ext : {"dbf", "cdx", "fpt"})
            if (std::optional<std::string> b = lib::TryLoadFile(xbase::CompanionPath(copy, ext)))
                bytes[ext] = *b;
        const app::TRawTable raw(Bytes(NormalFile()));
        for (const std::string& record : raw.Records)
            if (raw.Text(record, "USERID") == userid) bytes[userid + " rows"] += record;
        return bytes;
    }

    // The unit's rows of PX read by the independent reader: "ISHJ|code" to its quantity and amount.
    struct TValues {
        std::string quantity, amount;
    };
    std::map<std::string, TValues> Rows(const std::string& userid, const std::string& file = {})
    {
        const app::TRawTable raw(Bytes(file.empty() ? NormalFile() : file));
        std::map<std::string, TValues> rows;
        for (const std::string& record : raw.Records) {
            if (app::TRawTable::Deleted(record) || raw.Text(record, "USERID") != userid) continue;
            const std::string key = raw.Text(record, "ISHJ") + "|" + raw.Text(record, FieldOf("A2"));
            EXPECT_FALSE(rows.contains(key)) << key;
            rows[key] = {raw.Text(record, FieldOf("B2")), raw.Text(record, FieldOf("C2"))};
        }
        return rows;
    }

    std::vector<std::string> EquationTexts(bool withFormulas = true)
    {
        std::vector<api::TReport*> reports{&Px()};
        std::vector<api::TDataCell*> data;
        std::vector<TBalanceCell> cells = CollectBalanceCells(reports, data, UnbalancedValue);
        TPlanarEntry& entry = PreparePlanarReport(task, Px());
        CollectPlanarCells(entry, cells);
        TBalanceSolver solver(SettingsOf(task), cells);
        if (withFormulas) BuildPlanarEquations(task, entry, cells, solver);
        std::vector<std::string> texts;
        for (const TEquation& eq : solver.Equations()) {
            std::string text = eq.Key + eq.Operator;
            for (std::size_t i = 0; i < eq.Terms.size(); ++i)
                text += (i ? (eq.Terms[i].Minus ? "-" : "+") : (eq.Terms[i].Minus ? "-" : "")) +
                        cells[static_cast<std::size_t>(eq.Terms[i].Cell)].Key;
            texts.push_back(text);
        }
        ClearPlanarBalance(task);
        return texts;
    }

    test::TempDir dir;
    App app;
    std::string folder;
    api::TTask task;
    api::TTask* current = &task;  // the task the helpers work on
};

// Rows in main-index order: 01 (a subtotal row), 0101, 0102, 02, 0201, then the total row.
const std::vector<TRow> kGrouped{{"0", "1", "01", "8", "6.66"},   {"0", "0", "0101", "4", "3.33"},
                                 {"0", "0", "0102", "4", "3.33"}, {"0", "0", "02", "5", "2.22"},
                                 {"0", "0", "0201", "5", "2.22"}, {"1", "0", "", "13", "8.88"}};

TEST_F(PlanarBalanceTest, ColumnTermsKeepOtherReportsAndSigns)
{
    struct Case {
        const char* term;
        const char* column;
    } cases[] = {{"C5", "C"},       {"-C5", "-C"},        {"+AB12", "AB"},       {"px->D3", "D"},
                 {"-PX->E5", "-E"}, {"B1->B3", "B1->B3"}, {"-B1->B3", "-B1->B3"}};
    for (const Case& c : cases) EXPECT_EQ(ColumnTerm(c.term, "PX"), c.column) << c.term;
}

TEST_F(PlanarBalanceTest, EquationsOfRowsCodeGroupsAndTheTotalRow)
{
    struct Case {
        const char* name;
        std::vector<TRow> rows;
        bool noRowBelow;
        std::vector<std::string> equations;
    };
    const std::vector<Case> cases{
        {"a subtotal row and a parent with a row of its own",
         kGrouped,
         false,
         {"PX->B1=PX->B2+PX->B3", "PX->C1=PX->C2+PX->C3", "PX->B4=PX->B5", "PX->C4=PX->C5",
          "PX->B6=PX->B1+PX->B4", "PX->C6=PX->C1+PX->C4"}},
        {"rows without codes add up to the total row",
         {{"0", "0", "", "1", "1"}, {"0", "0", "", "2", "2"}, {"1", "0", "", "3", "3"}},
         false,
         {"PX->B3=PX->B1+PX->B2", "PX->C3=PX->C1+PX->C2"}},
        {"a parent code without a row of its own ties nothing",
         {{"0", "0", "0101", "1", "1"}, {"0", "0", "0102", "2", "2"}},
         false,
         {}},
        {"no row below the data row: the top-level rows add up to nothing",
         {{"0", "0", "02", "1", "1"}, {"0", "0", "0201", "1", "1"}, {"1", "0", "", "1", "1"}},
         true,
         {"PX->B1=PX->B2", "PX->C1=PX->C2"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string unit = "U" + std::to_string(++n);
        Unit(unit, "0");
        Put(unit, "0", c.rows);
        const int rowCount = Px().RowCount;
        if (c.noRowBelow) Px().RowCount = Px().FirstDataRow() + 1;
        std::vector<std::string> equations = EquationTexts();
        Px().RowCount = rowCount;
        std::sort(equations.begin(), equations.end());
        std::vector<std::string> expected = c.equations;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(equations, expected) << c.name;
    }
}

TEST_F(PlanarBalanceTest, TheReportsOwnSumFormulaHoldsOnEveryRow)
{
    Unit("U1", "0");
    Put("U1", "0", {{"0", "0", "02", "1", "1"}, {"0", "0", "0201", "1", "1"}});
    api::TDataCell& amount = *Px().FindDataCellByName("C2");
    amount.FormulaExp.Zz = "B2";
    amount.FormulaExp.Hz.clear();
    std::vector<std::string> equations = EquationTexts();
    std::sort(equations.begin(), equations.end());
    EXPECT_EQ(equations,
              (std::vector<std::string>{"PX->B1=PX->B2", "PX->C1=PX->B1", "PX->C1=PX->C2", "PX->C2=PX->B2"}));
    EXPECT_TRUE(EquationTexts(false).empty());
}

// The balanced values of a unit read back by the independent reader: every value a whole number of tens,
// no sign changed, empty cells still empty, and every code group and the total row adding up.
TEST_F(PlanarBalanceTest, TheWholeTaskBalanceWritesBalancedRowsIntoTheUnitOnly)
{
    Unit("U2", "0");
    const std::vector<TRow> other{{"0", "0", "01", "7", "7.77"}, {"1", "0", "", "7", ""}};
    Put("U2", "0", other);
    const std::map<std::string, TValues> otherBefore = Rows("U2");
    Unit("U1", "0");
    std::vector<TRow> rows = kGrouped;
    rows[3].amount = "";  // 02's amount empty; 0201 has one
    Put("U1", "0", rows);
    const std::map<std::string, TValues> before = Rows("U1");
    {
        api::TSwitchGuard tableMode(api::CalcSwitches().SheetModeFlag, false);
        BalanceTask(task, true);
    }
    EXPECT_EQ(task.DbVersion, 1);
    EXPECT_EQ(Px().MainTable->FileNameOverride, NormalFile());
    const std::map<std::string, TValues> after = Rows("U1");
    ASSERT_EQ(after.size(), before.size());
    auto value = [&](const char* key, bool amount) {
        const TValues& v = after.at(key);
        return std::stod((amount ? v.amount : v.quantity).empty() ? "0" : (amount ? v.amount : v.quantity));
    };
    for (const auto& [key, v] : after)
        for (bool amount : {false, true}) {
            const std::string text = amount ? v.amount : v.quantity;
            const std::string was = amount ? before.at(key).amount : before.at(key).quantity;
            if (was.empty()) {
                EXPECT_EQ(text, "") << key;
                continue;
            }
            const double x = std::stod(text);
            EXPECT_EQ(x, std::round(x)) << key << " " << text;
            EXPECT_GE(x * std::stod(was), 0) << key;
        }
    for (bool amount : {false, true}) {
        EXPECT_EQ(value("0|01", amount), value("0|0101", amount) + value("0|0102", amount));
        EXPECT_EQ(value("0|02", amount), value("0|0201", amount));
        EXPECT_EQ(value("1|", amount), value("0|01", amount) + value("0|02", amount));
    }
    EXPECT_EQ(value("1|", false), 1);  // 13 in tens
    EXPECT_EQ(Rows("U2").size(), otherBefore.size());
    for (const auto& [key, v] : Rows("U2")) {
        EXPECT_EQ(v.quantity, otherBefore.at(key).quantity);
        EXPECT_EQ(v.amount, otherBefore.at(key).amount);
    }
}

// The balanced numbers go into the records the rows came from: no record is deleted or added, every
// record keeps its place and key, and the other unit's records keep every byte.
TEST_F(PlanarBalanceTest, TheWholeTaskBalanceWritesIntoTheUnitsOwnRecords)
{
    Put("U2", "0", {{"0", "0", "01", "7", "7.77"}, {"1", "0", "", "7", "7.77"}});
    Unit("U1", "0");
    Put("U1", "0", kGrouped);
    Put("U2", "0", {{"0", "0", "02", "9", "9.99"}});  // after U1's rows in the file
    const app::TRawTable before(Bytes(NormalFile()));
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        {
            api::TSwitchGuard tableMode(api::CalcSwitches().SheetModeFlag, false);
            BalanceTask(task, true);
        }
        const app::TRawTable after(Bytes(NormalFile()));
        ASSERT_EQ(after.Records.size(), before.Records.size());
        int changed = 0;
        for (std::size_t i = 0; i < after.Records.size(); ++i) {
            const std::string& was = before.Records[i];
            const std::string& now = after.Records[i];
            EXPECT_FALSE(app::TRawTable::Deleted(now)) << i;
            for (const char* field : {"USERID", "BTYPE", "ISHJ", "OPTION"})
                EXPECT_EQ(after.Text(now, field), before.Text(was, field)) << i << " " << field;
            EXPECT_EQ(after.Text(now, FieldOf("A2")), before.Text(was, FieldOf("A2"))) << i;
            if (before.Text(was, "USERID") != "U1")
                EXPECT_EQ(now, was) << i;
            else if (now != was)
                ++changed;
        }
        EXPECT_GT(changed, 0);  // the unit's numbers were balanced
    }
}

// A unit balanced after another in the same run gets the very files it gets when balanced alone in a task
// of the same data: nothing of the first unit's copy stays in the second's, and a copy made after the
// report's fields changed has the fields as they are now.
TEST_F(PlanarBalanceTest, AUnitBalancedAfterAnotherGetsTheFilesItGetsAlone)
{
    const std::vector<TRow> second{
        {"0", "0", "02", "7", "7.77"}, {"0", "0", "0201", "7", "7.77"}, {"1", "0", "", "7", ""}};
    api::TTask alone;
    OpenTask(alone, dir.Str() + "alone/");
    for (api::TTask* t : {&task, &alone}) {
        current = t;
        Unit("U1", "0");
        Put("U1", "0", kGrouped);
        Unit("U2", "0");
        Put("U2", "0", second);
    }
    api::TSwitchGuard tableMode(api::CalcSwitches().SheetModeFlag, false);
    auto balance = [&](api::TTask& t, const char* unit) {
        current = &t;
        GoUnit(unit);
        BalanceTask(t, true);
    };
    auto files = [&](api::TTask& t) { return CopyAndRows(t, "U2"); };
    auto expectSame = [&](const std::string& what) {
        balance(task, "U1");
        balance(task, "U2");
        balance(alone, "U2");
        const auto afterOther = files(task), byItself = files(alone);
        ASSERT_TRUE(afterOther.contains("dbf")) << what;
        ASSERT_TRUE(afterOther.contains("cdx")) << what;
        EXPECT_EQ(afterOther.size(), byItself.size()) << what;
        for (const auto& [name, bytes] : afterOther) {
            ASSERT_TRUE(byItself.contains(name)) << what << " " << name;
            EXPECT_TRUE(bytes == byItself.at(name)) << what << " " << name;
        }
        EXPECT_EQ(app::TRawTable(afterOther.at("dbf")).Records.size(), second.size()) << what;
    };
    expectSame("first run");
    // The amount becomes a text cell: the copies made from now on hold it as text.
    for (api::TTask* t : {&task, &alone}) {
        current = t;
        Px().FindDataCellByName("C2")->DataType = api::dtC;
    }
    expectSame("after the amount became text");
    current = &task;
    const std::string copyBytes = Bytes(GetBalanceDataFileName(task, Px()));
    std::size_t at = 32;
    while (copyBytes.at(at) != '\x0D' && copyBytes.substr(at, FieldOf("C2").size()) != FieldOf("C2"))
        at += 32;
    ASSERT_NE(copyBytes.at(at), '\x0D');
    EXPECT_EQ(copyBytes.at(at + 11), 'C');
}

// What a unit's balance writes does not depend on the files found from before (a stopped balancing's work
// files, a copy file the new copy has none of) nor on the period of the unit balanced before it.
TEST_F(PlanarBalanceTest, LeftoverFilesAndAnotherPeriodBeforeChangeNothingAUnitsBalanceWrites)
{
    const std::vector<TRow> second{
        {"0", "0", "02", "7", "7.77"}, {"0", "0", "0201", "7", "7.77"}, {"1", "0", "", "7", ""}};
    struct TCase {
        const char* name;
        bool leftovers;
        const char* period;  // of U2, the unit balanced after U1 of kPeriod
    };
    api::TSwitchGuard tableMode(api::CalcSwitches().SheetModeFlag, false);
    for (const TCase& c : {TCase{"leftovers", true, kPeriod}, TCase{"another period", false, "2027----"},
                           TCase{"both", true, "2027----"}}) {
        SCOPED_TRACE(c.name);
        api::TTask before, alone;
        OpenTask(before, dir.Str() + c.name + "/before/");
        OpenTask(alone, dir.Str() + c.name + "/alone/");
        current = &before;
        Unit("U1", "0");
        Put("U1", "0", kGrouped);
        for (api::TTask* t : {&before, &alone}) {
            current = t;
            t->CurrentBbq = c.period;
            Unit("U2", "0");
            Put("U2", "0", second);
        }
        current = &before;
        before.CurrentBbq = kPeriod;
        GoUnit("U1");
        BalanceTask(before, true);
        const auto firstCopy = CopyAndRows(before, "U1");
        before.CurrentBbq = c.period;
        const std::string copyFile = GetBalanceDataFileName(before, Px());
        const std::string workFile = xbase::StagedTablePath(copyFile, xbase::Table::kRebuildStage);
        if (c.leftovers) {
            for (const char* ext : {"dbf", "cdx", "fpt"})
                lib::SaveStrToFile(std::string("left over ") + ext, xbase::CompanionPath(workFile, ext));
            lib::SaveStrToFile("left over memo", xbase::CompanionPath(copyFile, "fpt"));
        }
        GoUnit("U2");
        BalanceTask(before, true);
        current = &alone;
        GoUnit("U2");
        BalanceTask(alone, true);
        const auto afterOther = CopyAndRows(before, "U2"), byItself = CopyAndRows(alone, "U2");
        ASSERT_TRUE(byItself.contains("dbf"));
        ASSERT_TRUE(byItself.contains("cdx"));
        EXPECT_FALSE(byItself.contains("fpt"));
        EXPECT_TRUE(afterOther == byItself);
        for (const char* ext : {"dbf", "cdx", "fpt"})
            EXPECT_FALSE(fs::FileExists(xbase::CompanionPath(workFile, ext))) << ext;
        before.CurrentBbq = kPeriod;
        if (std::string(c.period) != kPeriod) {
            EXPECT_TRUE(CopyAndRows(before, "U1") == firstCopy);
        }
    }
}

// The table-mode balance writes the balanced numbers back without opening the copy again; what it writes
// is what a write-back read from the copy (a shown balance restored with write-back) writes.
TEST_F(PlanarBalanceTest, WritingBackWithoutTheCopyWritesWhatTheCopyHolds)
{
    std::vector<TRow> rows = kGrouped;
    rows[3].amount = "";  // an empty cell stays empty
    rows[4].quantity = "-5";
    api::TTask shown;
    OpenTask(shown, dir.Str() + "shown/");
    for (api::TTask* t : {&task, &shown}) {
        current = t;
        Unit("U1", "0");
        Put("U1", "0", rows);
    }
    {
        current = &task;
        api::TSwitchGuard tableMode(api::CalcSwitches().SheetModeFlag, false);
        BalanceTask(task, true);
    }
    {
        current = &shown;
        api::TSwitchGuard sheetMode(api::CalcSwitches().SheetModeFlag, true);
        BalanceTask(shown, true);
        ASSERT_EQ(Px().MainTable->FileNameOverride, GetBalanceDataFileName(shown, Px()));
        RestorePlanarBalance(shown, true);
    }
    current = &task;
    const std::string direct = Bytes(NormalFile());
    current = &shown;
    const std::string throughCopy = Bytes(NormalFile());
    EXPECT_TRUE(direct == throughCopy);
    const std::map<std::string, TValues> balanced = Rows("U1");
    EXPECT_EQ(balanced.at("1|").quantity, "1");
    EXPECT_EQ(balanced.at("0|02").amount, "");
}

// A shown balance written back after the unit's rows changed in the normal table (a row added meanwhile):
// the unit's rows become the copy's balanced rows, the other unit keeps every byte, and the tags agree with
// the records.
TEST_F(PlanarBalanceTest, WritingBackAfterTheUnitsRowsChangedReplacesThemWithTheCopys)
{
    Put("U2", "0", {{"0", "0", "01", "7", "7.77"}, {"1", "0", "", "7", "7.77"}});
    Unit("U1", "0");
    Put("U1", "0", kGrouped);
    api::TSwitchGuard sheetMode(api::CalcSwitches().SheetModeFlag, true);
    BalanceTask(task, true);
    ASSERT_EQ(Px().MainTable->FileNameOverride, GetBalanceDataFileName(task, Px()));
    // The balanced rows as the copy holds them (its numbers are 8-byte floats): "ISHJ|code" to quantity
    // and amount.
    std::map<std::string, std::pair<double, double>> balanced;
    {
        xbase::Table& copy = *Px().MainTable->Table();
        for (std::int64_t r = 1; r <= copy.RecCount(); ++r) {
            ASSERT_EQ(copy.Go(r), 0);
            balanced[lib::Trim(api::RecGetIshj(copy)) + "|" +
                     lib::Trim(api::DbfGetFieldText(copy, FieldOf("A2")))] = {
                copy.FieldByName(FieldOf("B2"))->Double(), copy.FieldByName(FieldOf("C2"))->Double()};
        }
    }
    ASSERT_EQ(balanced.size(), kGrouped.size());
    {
        api::TRpDataset normal;
        Px().OpenDataset(normal, NormalFile(), false);
        xbase::Table& table = *normal.Table();
        api::DbfGoRecord(table, api::AppendKeyRecord(&table, kPeriod, "U1", "0", "", ""));
        api::RecSetIshj(table, "0");
        api::DbfSetFieldText(table, FieldOf("A2"), "03");
        api::DbfSetFieldText(table, FieldOf("B2"), "9");
        ASSERT_EQ(table.Flush(), 0);
    }
    auto otherUnit = [&] {
        const app::TRawTable raw(Bytes(NormalFile()));
        std::string bytes;
        for (const std::string& record : raw.Records)
            if (raw.Text(record, "USERID") == "U2") bytes += record;
        return bytes;
    };
    const std::string otherBefore = otherUnit();
    RestorePlanarBalance(task, true);
    EXPECT_EQ(Px().MainTable->FileNameOverride, NormalFile());
    const std::map<std::string, TValues> after = Rows("U1");
    EXPECT_FALSE(after.contains("0|03"));
    ASSERT_EQ(after.size(), balanced.size());
    for (const auto& [key, v] : balanced) {
        ASSERT_TRUE(after.contains(key)) << key;
        EXPECT_EQ(lib::StrToDoubleDef(after.at(key).quantity, -1), v.first) << key;
        EXPECT_EQ(lib::StrToDoubleDef(after.at(key).amount, -1), v.second) << key;
    }
    EXPECT_EQ(after.at("1|").quantity, "1");
    EXPECT_TRUE(otherUnit() == otherBefore);
    qs::test::ExpectTagAgreesWithRecords(*Px().MainTable, "after the write-back");
}

// A copy found damaged while the balanced rows are written back (its later rows gone) leaves the normal
// table byte-identical: nothing is written before every row was found.
TEST_F(PlanarBalanceTest, ADamagedCopyLeavesTheNormalTableAsItWas)
{
    Unit("U1", "0");
    Put("U1", "0", kGrouped);
    const std::string normalBytes = Bytes(NormalFile());
    api::TSwitchGuard sheetMode(api::CalcSwitches().SheetModeFlag, true);
    BalanceTask(task, true);
    ASSERT_EQ(Px().MainTable->FileNameOverride, GetBalanceDataFileName(task, Px()));
    Px().MainTable->Table()->WriteRecordCount(4);  // rows 5 and 6 of six are gone
    EXPECT_ANY_THROW(RestorePlanarBalance(task, true));
    EXPECT_EQ(Px().MainTable->FileNameOverride, NormalFile());
    EXPECT_TRUE(Bytes(NormalFile()) == normalBytes);
}

// The copy's rows carry every other field of the unit's rows byte for byte, codes in Chinese characters and
// an option left blank included; only the numbers change.
TEST_F(PlanarBalanceTest, TheCopyKeepsTheRowsOtherFieldsByteForByte)
{
    Unit("U1", "0");
    Put("U1", "0",
        {{"0", "1", "甲01", "8", "6.66"},
         {"0", "0", "甲0101", "4", "3.33"},
         {"0", "0", "甲0102", "4", "3.33"},
         {"0", "", "02", "5", ""},
         {"1", "0", "", "13", "6.66"}});
    api::TSwitchGuard sheetMode(api::CalcSwitches().SheetModeFlag, true);
    BalanceTask(task, true);
    const app::TRawTable copy(Bytes(GetBalanceDataFileName(task, Px())));
    const app::TRawTable normal(Bytes(NormalFile()));
    const std::set<std::string> numbers{FieldOf("B2"), FieldOf("C2")};
    auto others = [&](const app::TRawTable& raw, const app::TRawTable& fields) {
        std::vector<std::string> rows;
        for (const std::string& record : raw.Records) {
            if (raw.Text(record, "USERID") != "U1") continue;
            std::string row;
            for (const app::TRawTable::TField& f : fields.Fields)
                if (!numbers.contains(f.Name) && f.Name != "_NullFlags")
                    row += record.substr(static_cast<std::size_t>(raw.Field(f.Name).Offset),
                                         static_cast<std::size_t>(raw.Field(f.Name).Width)) +
                           "|";
            rows.push_back(row);
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    const std::vector<std::string> inCopy = others(copy, copy);
    ASSERT_EQ(inCopy.size(), 5u);
    EXPECT_EQ(inCopy, others(normal, copy));
    EXPECT_EQ(std::count_if(inCopy.begin(), inCopy.end(),
                            [](const std::string& row) {
                                return row.find(enc::Utf8ToGbk("甲01")) != std::string::npos;
                            }),
              3);
    for (const std::string& record : copy.Records) {
        if (copy.Text(record, "ISHJ") != "1") continue;
        EXPECT_EQ(copy.Double(record, FieldOf("B2")), 1);  // 13 in tens
    }
}

TEST_F(PlanarBalanceTest, ShownBalanceLivesInTheCopyUntilRestored)
{
    Unit("U1", "0");
    Put("U1", "0", kGrouped);
    const std::string normalBytes = Bytes(NormalFile());
    api::TSwitchGuard sheetMode(api::CalcSwitches().SheetModeFlag, true);
    BalanceTask(task, true);
    const std::string copyFile = GetBalanceDataFileName(task, Px());
    EXPECT_NE(copyFile.find("aBalaceData"), std::string::npos);
    EXPECT_EQ(Px().MainTable->FileNameOverride, copyFile);
    EXPECT_EQ(task.DbVersion, 1);
    EXPECT_EQ(Bytes(NormalFile()), normalBytes);
    // The copy: the unit's six rows, its numbers 8-byte floating-point fields ("B", width 8).
    const std::string copyBytes = Bytes(copyFile);
    const app::TRawTable copy(copyBytes);
    EXPECT_EQ(copy.Records.size(), 6u);
    for (const char* cell : {"B2", "C2"}) {
        std::size_t at = 32;
        while (copyBytes.at(at) != '\x0D' && copyBytes.substr(at, FieldOf(cell).size()) != FieldOf(cell))
            at += 32;
        ASSERT_NE(copyBytes.at(at), '\x0D') << cell;
        EXPECT_EQ(copyBytes.at(at + 11), 'B') << cell;
        EXPECT_EQ(copy.Field(FieldOf(cell)).Width, 8) << cell;
    }
    // Read through the report's table, the copy holds the balanced total row (13 in tens).
    xbase::Table& table = *Px().MainTable->Table();
    ASSERT_TRUE(api::SeekKey(table, api::MakeRecordKey(kPeriod, "U1", "0") + "1"));
    EXPECT_EQ(lib::StrToDoubleDef(lib::Trim(api::DbfGetFieldText(table, FieldOf("B2"))), -1), 1);
    RestorePlanarBalance(task, false);
    EXPECT_EQ(Px().MainTable->FileNameOverride, NormalFile());
    EXPECT_EQ(Bytes(NormalFile()), normalBytes);
    EXPECT_EQ(FindPlanarEntry(task, Px()), nullptr);
}

TEST_F(PlanarBalanceTest, AWay1SummaryUnitGetsOnlyItsTotalRowWrittenBack)
{
    Px().D2GatherType = 1;
    Unit("S1", "9");
    Put("S1", "9", {{"0", "0", "0101", "4", "4"}, {"0", "0", "0102", "4", "4"}, {"1", "0", "", "8", "8"}});
    const std::map<std::string, TValues> before = Rows("S1");
    api::TSwitchGuard tableMode(api::CalcSwitches().SheetModeFlag, false);
    BalanceTask(task, true);
    const std::map<std::string, TValues> after = Rows("S1");
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after.at("0|0101").quantity, "4");
    EXPECT_EQ(after.at("0|0102").quantity, "4");
    EXPECT_EQ(after.at("1|").quantity, "1");
}

// A summary unit of a report summed by copying is balanced with its lower units: its total row is the sum
// of its direct lower units' total rows (a lower summary unit's own lower units count through it), each
// unit's rows add up to its total row, and the lower units' total rows copied in as "A" rows are summed by
// no one. Its own ordinary rows are shown, only rounded.
class Way1SummaryTest : public PlanarBalanceTest {
protected:
    Way1SummaryTest()
    {
        Px().D2GatherType = 1;
        AddUnit("U1", "0", "S1");
        AddUnit("V2", "9", "S1");
        AddUnit("W3", "0", "V2");
        Put("U1", "0",
            {{"0", "0", "01", "16", "1.6"}, {"0", "0", "02", "16", "1.6"}, {"1", "0", "", "32", "3.2"}});
        Put("V2", "9",
            {{"0", "0", "01", "16", "1.6"}, {"0", "A", "", "16", "1.6"}, {"1", "A", "", "16", "1.6"}});
        Put("W3", "0", {{"0", "0", "01", "16", "1.6"}, {"1", "0", "", "16", "1.6"}});
        Unit("S1", "9");
        Put("S1", "9", {{"1", "A", "", "48", "4.8"}, {"0", "0", "01", "16", "1.6"}});
    }
};

TEST_F(Way1SummaryTest, EquationsTieTheSummaryUnitToItsLowerUnits)
{
    std::vector<std::string> equations = EquationTexts();
    std::sort(equations.begin(), equations.end());
    // Rows: 1 S1's total; U1 2, 3 and its total 4; V2's "A" row 5 (no code), 6 and its total 7; W3 8 and
    // its total 9; S1's own row 10.
    std::vector<std::string> expected;
    for (const char* column : {"B", "C"})
        for (const char* eq : {"1=#4+#7", "4=#2+#3", "7=#6", "9=#8"}) {
            std::string text = std::string("PX->") + column + eq;
            for (auto at = text.find('#'); at != std::string::npos; at = text.find('#'))
                text.replace(at, 1, std::string("PX->") + column);
            expected.push_back(text);
        }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(equations, expected);
}

TEST_F(Way1SummaryTest, OnlyTheTotalRowIsWrittenBackAndItAgreesWithTheLowerUnits)
{
    std::map<std::string, std::map<std::string, TValues>> before;
    for (const char* unit : {"S1", "U1", "V2", "W3"}) before[unit] = Rows(unit);
    {
        api::TSwitchGuard tableMode(api::CalcSwitches().SheetModeFlag, false);
        BalanceTask(task, true);
    }
    for (const char* unit : {"U1", "V2", "W3"}) {
        const std::map<std::string, TValues> after = Rows(unit);
        ASSERT_EQ(after.size(), before[unit].size()) << unit;
        for (const auto& [key, v] : after) {
            EXPECT_EQ(v.quantity, before[unit].at(key).quantity) << unit << key;
            EXPECT_EQ(v.amount, before[unit].at(key).amount) << unit << key;
        }
    }
    const std::map<std::string, TValues> s1 = Rows("S1");
    ASSERT_EQ(s1.size(), 2u);
    EXPECT_EQ(s1.at("0|01").quantity, "16");
    // The copy holds every unit's balanced rows; read back, S1's total is U1's and V2's, U1's its rows'.
    const std::string copyFile = GetBalanceDataFileName(task, Px());
    const app::TRawTable copy(Bytes(copyFile));
    std::map<std::string, std::vector<double>> rows, totals;
    for (const std::string& record : copy.Records) {
        const std::string unit = copy.Text(record, "USERID");
        const std::string option = copy.Text(record, "OPTION");
        const double x = copy.Double(record, FieldOf("B2"));
        EXPECT_EQ(x, std::round(x)) << unit;
        (copy.Text(record, "ISHJ") == "1" ? totals : rows)[unit + (option == "A" ? "A" : "")].push_back(x);
    }
    ASSERT_EQ(totals["U1"].size(), 1u);
    ASSERT_EQ(totals["V2A"].size(), 1u);
    ASSERT_EQ(totals["S1A"].size(), 1u);
    EXPECT_EQ(std::stod(s1.at("1|").quantity), totals["S1A"][0]);
    EXPECT_EQ(totals["S1A"][0], totals["U1"][0] + totals["V2A"][0]);
    EXPECT_EQ(totals["U1"][0], rows["U1"][0] + rows["U1"][1]);
    EXPECT_EQ(totals["W3"][0], rows["W3"][0]);
    EXPECT_EQ(totals["V2A"][0], rows["V2"][0]);
}

// Balance data loaded from the saved copy: the list is open on the copy until balance mode is left, and
// restored onto the table its rows live in, in a same-unit dataset the linked dataset's.
TEST_F(PlanarBalanceTest, ASavedCopyIsOpenedAndRestoredOntoTheTableTheRowsLiveIn)
{
    Unit("U1", "0");
    Put("U1", "0", kGrouped);
    api::TSwitchGuard sheetMode(api::CalcSwitches().SheetModeFlag, true);
    BalanceTask(task, true);
    RestorePlanarBalance(task, false);
    const std::string copyFile = GetBalanceDataFileName(task, Px());
    const std::string mainFile = NormalFile();
    for (const char* dataset : {"main", "same1"}) {
        if (std::string(dataset) != "main") {
            const std::string datasetFolder = fs::CreateFolders(task.GetDataPath(), dataset);
            lib::WriteFileAtomic(datasetFolder + "Userinfo.ini", "SameBBH=true\r\nLinkedDataset=main\r\n");
            task.SetCurrentDataset(dataset);
        }
        ASSERT_EQ(CheckSavedPlanarCopy(task, Px()), TSavedCopy::Fits) << dataset;
        EXPECT_EQ(GetNormalTableFileName(task, Px()), mainFile) << dataset;
        ASSERT_TRUE(OpenSavedPlanarCopy(task, Px()));
        EXPECT_EQ(Px().MainTable->FileNameOverride, copyFile);
        // Balancing again starts from the rows in the normal table, not the copy.
        BalanceTask(task, true);
        ASSERT_NE(FindPlanarEntry(task, Px()), nullptr);
        EXPECT_EQ(FindPlanarEntry(task, Px())->NormalFile, mainFile) << dataset;
        RestorePlanarBalance(task, false);
        ASSERT_TRUE(OpenSavedPlanarCopy(task, Px()));
        EXPECT_EQ(RestorePlanarBalance(task, false), std::vector<api::TReport*>{&Px()});
        EXPECT_EQ(Px().MainTable->FileNameOverride, mainFile) << dataset;
    }
    // A copy of other fields is not opened as one that fits.
    RestorePlanarBalance(task, false);
    Px().FindDataCellByName("C2")->DataType = api::dtC;
    EXPECT_EQ(CheckSavedPlanarCopy(task, Px()), TSavedCopy::OtherStructure);
}

TEST_F(PlanarBalanceTest, AFailedBalanceLeavesEveryListOnItsOwnTable)
{
    // P1 takes part too and is prepared first; PX's copy cannot be made (a folder stands in its place).
    api::TReport& p1 = *task.FindReport("P1");
    p1.NeedAdjust = 1;
    Unit("U1", "0");
    Put("U1", "0", kGrouped);
    const std::string pxBytes = Bytes(NormalFile()), p1Bytes = Bytes(p1.GetDataTableFileName());
    fs::CreateFolders(GetBalanceDataFileName(task, Px()));
    api::TSwitchGuard sheetMode(api::CalcSwitches().SheetModeFlag, true);
    EXPECT_ANY_THROW(BalanceTask(task, true));
    EXPECT_EQ(p1.MainTable->FileNameOverride, p1.GetDataTableFileName());
    EXPECT_EQ(Px().MainTable->FileNameOverride, NormalFile());
    EXPECT_EQ(FindPlanarEntry(task, p1), nullptr);
    EXPECT_EQ(task.DbVersion, 1);
    EXPECT_EQ(Bytes(NormalFile()), pxBytes);
    EXPECT_EQ(Bytes(p1.GetDataTableFileName()), p1Bytes);
}

// The whole-task balance writes into "Main_PH" only. Killed at any moment, it leaves "Main" byte-identical
// and "Main_PH" with tags that agree with its records.
TEST_F(PlanarBalanceTest, AKilledWholeTaskBalanceLeavesMainAsItWas)
{
    namespace stdfs = std::filesystem;
    for (int i = 0; i < 30; ++i) {
        const std::string unit = "K" + std::to_string(1000 + i);
        Unit(unit, "0");
        Put(unit, "0", kGrouped);
    }
    lib::TIntList found;
    task.FindXxbRecNos(found, api::PadBbq(kPeriod));
    std::vector<int> units;
    for (int i = 0; i < found.Count(); ++i) units.push_back(found.Get(i));
    ASSERT_EQ(units.size(), 30u);
    task.CloseReportTables(task.Reports);
    const stdfs::path main = task.GetDatasetPath(), copy = stdfs::path(task.GetDataPath()) / "Main_PH";
    stdfs::copy(main, copy, stdfs::copy_options::recursive);
    const std::string backup = dir.Str() + "Main_PH-backup";
    stdfs::copy(copy, backup, stdfs::copy_options::recursive);
    auto files = [](const stdfs::path& root) {
        std::map<std::string, std::string> bytes;
        for (const auto& entry : stdfs::recursive_directory_iterator(root))
            if (entry.is_regular_file())
                bytes[stdfs::relative(entry.path(), root).string()] =
                    lib::ReadFileToString(entry.path().string());
        return bytes;
    };
    const auto mainBefore = files(main);
    auto work = [&] {
        task.SetCurrentDataset("Main_PH");
        task.OpenReportTables(task.Reports);
        BatchBalance(task, units);
    };
    auto expectTagsAgree = [&](const std::string& what) {
        api::TTask reopened;
        reopened.LoadFromFolder(folder, true);
        reopened.SetCurrentDataset("Main_PH");
        reopened.OpenReportTables(reopened.Reports);
        for (const api::TReportItem& item : reopened.Reports) {
            api::TRpDataset* t = item.Object->MainTable.get();
            if (t && t->Table()) qs::test::ExpectTagAgreesWithRecords(*t, what + " " + item.Object->Name);
        }
    };
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(units::datasets::test::RunChild(work, {}, false), 0);
    const auto took =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_EQ(files(main), mainBefore);
    EXPECT_NE(files(copy), files(backup));  // the run balanced into "Main_PH"
    expectTagsAgree("whole run");
    for (int round = 1; round <= 3; ++round) {
        stdfs::remove_all(copy);
        stdfs::copy(backup, copy, stdfs::copy_options::recursive);
        const int status = units::datasets::test::RunChild(work, took * round / 4, true);
        EXPECT_TRUE(status == -1 || status == 0) << status;
        EXPECT_EQ(files(main), mainBefore) << round;
        expectTagsAgree("killed in round " + std::to_string(round));
    }
}

// A unit's balance killed just before each rename it makes, the commit of its copy among them: the copy
// opened afterwards holds the rows from before or the new ones, and each of its tags holds exactly the keys
// of its records (an index the open finds not following its table is rebuilt, with the notice; none is left
// unnoticed). The new copy has more rows than the old one, under the same first keys, so that an old table
// beside the new index looks whole to the check of its last records.
TEST_F(PlanarBalanceTest, ABalanceKilledAtAnyRenameLeavesACopyWhoseIndexFollowsItsTable)
{
    namespace stdfs = std::filesystem;
    api::TSwitchGuard tableMode(api::CalcSwitches().SheetModeFlag, false);
    // Rows of one key (no total row): the new rows come after the old ones in the copy.
    const std::vector<TRow> rows(kGrouped.begin(), kGrouped.end() - 1);
    Unit("U1", "0");
    Put("U1", "0", rows);
    BalanceTask(task, true);
    const std::string copyFile = fs::Resolve(GetBalanceDataFileName(task, Px()));
    const std::size_t oldRows = app::TRawTable(Bytes(copyFile)).Records.size();
    Put("U1", "0", {{"0", "0", "03", "9", "9.99"}, {"0", "0", "0301", "9", "9.99"}});
    RestorePlanarBalance(task, false);
    task.CloseReportTables(task.Reports);
    const std::string backup = dir.Str() + "sample-backup";
    stdfs::copy(folder, backup, stdfs::copy_options::recursive);
    auto restore = [&] {
        stdfs::remove_all(folder);
        stdfs::copy(backup, folder, stdfs::copy_options::recursive);
    };
    auto work = [&] {
        task.OpenReportTables(task.Reports);
        GoUnit("U1");
        BalanceTask(task, true);
    };
    ASSERT_EQ(test::RunChild(work, {}, false), 0);
    const std::size_t newRows = app::TRawTable(Bytes(copyFile)).Records.size();
    ASSERT_GT(newRows, oldRows);
    int oldSeen = 0, newSeen = 0, kills = 0;
    for (int n = 0; n < 200; ++n) {
        const std::string what = "killed before rename " + std::to_string(n);
        restore();
        if (!test::RunChildKilledAtRename(work, n)) break;
        ++kills;
        xbase::Engine engine;
        xbase::TableIndex::Install(engine);
        engine.onNotice = [](const std::string&) {};  // the index rebuilt on open
        auto t = xbase::Table::Open(engine, copyFile);
        const std::int64_t count = t->RecCount();
        EXPECT_TRUE(count == static_cast<std::int64_t>(oldRows) || count == static_cast<std::int64_t>(newRows))
            << what << ": " << count;
        (count == static_cast<std::int64_t>(newRows) ? newSeen : oldSeen)++;
        xbase::TableIndex& x = *xbase::TableIndex::Of(*t);
        ASSERT_GT(x.TagCount(), 0) << what;
        for (int i = 0; i < x.TagCount(); ++i) {
            std::vector<std::pair<std::string, std::uint32_t>> want;
            for (std::int64_t r = 1; r <= count; ++r) {
                ASSERT_EQ(t->Go(r), 0) << what;
                if (auto key = x.TagAt(i).KeyOf(t->Record()))
                    want.emplace_back(*key, static_cast<std::uint32_t>(r));
            }
            std::sort(want.begin(), want.end());
            EXPECT_EQ(x.TagAt(i).Cdx().Entries(), want) << what << ", tag " << x.TagAt(i).Name();
        }
    }
    EXPECT_GT(kills, 0);
    EXPECT_GT(oldSeen, 0);
    EXPECT_GT(newSeen, 0);
    std::printf("%d kills: %d left the old copy, %d the new one\n", kills, oldSeen, newSeen);
}

}  // namespace
}  // namespace qs::audit::balance
