// The functions on units, periods, registration, codes and report state over the sample task, through
// the real table engine, in sheet mode (the task's current unit) and in table mode (the information
// report's current record).
#include "formula/Builtins.h"
#include "formula/RegistrationForm.h"

#include "platform/base/App.h"
#include "platform/base/Seam.h"
#include "platform/encoding/Gbk.h"
#include "platform/xbase/Table.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/seams/WorkbookSeam.h"
#include "share/api/storage/CodeDictionary.h"
#include "share/api/storage/DbfAccess.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "tests/formula/BuiltinHost.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

namespace qs::formula {
namespace {

// A call that fails with an error returns this marker, as distinct from FALSE or NULL, which are
// ordinary results.
const std::string E = kErrorMarker;
// String results come back quoted, so expected texts go through the same quoting before they are
// compared.
std::string Q(const std::string& t) { return Quote(t); }

// Each test first picks a mode with SheetAt or TableAt and then calls the functions by name
// through the host on B1; the task, its tables and the sample description stay shared through one
// test.
class BuiltinsUnitsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::InstallScriptedUi();
        // The sample task is written to the temporary folder and its description is kept, so
        // expectations can name the units and periods the task was built from.
        sample = sample::MakeSampleTask(dir.Str() + "sample");
        task.LoadFromFolder(dir.Str() + "sample", true);
        xxb = task.GetXxbReport();
        ASSERT_NE(xxb, nullptr);
        // The data tables must be open before any record can be located, loaded or sought.
        for (const char* name : {"XXB", "B1", "P1"}) task.GetReportByName(name)->OpenDataTable();
        // The host is built last, after the tables are open, because it holds B1 and the task.
        host.emplace(*task.GetReportByName("B1"), &task);
    }

    const sample::TSampleUnit& Unit(int u) const { return sample.Units[static_cast<std::size_t>(u)]; }
    xbase::Table& XxbTable() { return *task.XxbTable(); }

    // Sheet mode on the unit in the period (its information record loaded into the cells).
    void SheetAt(int period, int unit)
    {
        // The mode switch is set on each call and not restored, so a test that depends on the mode
        // must call SheetAt or TableAt first.
        api::CalcSwitches().SheetModeFlag = true;
        const sample::TSampleUnit& u = Unit(unit);
        task.CurrentBbq = sample.Periods[static_cast<std::size_t>(period)];
        task.CurrentUserid = u.UserId;
        task.CurrentUpid = u.Upid;
        task.CurrentBtype = u.Btype;
        // The record is found from the current period, unit and type set just above. A failed
        // assertion returns only from this helper.
        ASSERT_TRUE(xxb->LocateCurrentRecord());
        xxb->LoadCurrentRecord(0);
    }
    // Table mode with the information table on the unit's record; the task's own unit is another one.
    void TableAt(int period, int unit)
    {
        api::CalcSwitches().SheetModeFlag = false;
        // The task's own unit is set to values that differ from the unit's, so any result that
        // names the unit must come from the table's current record.
        task.CurrentBbq = sample.Periods[0];
        task.CurrentUserid = "OTHER";
        task.CurrentUpid = "OTHER";
        task.CurrentBtype = "0";
        // The table is positioned on the requested period, while CurrentBbq stays at the first
        // period.
        ASSERT_TRUE(api::SeekRecordKey(XxbTable(), sample.Periods[static_cast<std::size_t>(period)],
                                       Unit(unit).UserId, Unit(unit).Btype));
    }
    std::string Call(const std::string& name, const std::vector<std::string>& args = {})
    {
        return host->Call(name, args);
    }

    App app;
    test::TempDir dir;
    sample::TSampleTask sample;
    api::TTask task;
    api::TReport* xxb = nullptr;
    // On report B1.
    std::optional<test::TTestBuiltinHost> host;
};

TEST_F(BuiltinsUnitsTest, CurrentUnitOfEachMode)
{
    SheetAt(1, 1);
    EXPECT_EQ(Call("USERID"), Q(Unit(1).UserId));
    EXPECT_EQ(Call("ID"), Q(Unit(1).UserId));
    // Unit 1's upper unit is unit 0, which is the summary unit, as the ISHZ checks below show.
    EXPECT_EQ(Call("UPID"), Q(Unit(0).UserId));
    EXPECT_EQ(Call("USERNAME"), Q(Unit(1).UserName));
    EXPECT_EQ(Call("NAME"), Q(Unit(1).UserName));
    EXPECT_EQ(Call("ISHZ"), "FALSE");
    SheetAt(1, 0);
    EXPECT_EQ(Call("ISHZ"), "TRUE");

    TableAt(1, 2);
    EXPECT_EQ(Call("USERID"), Q(Unit(2).UserId));
    EXPECT_EQ(Call("UPID"), Q(Unit(0).UserId));
    EXPECT_EQ(Call("USERNAME"), Q(Unit(2).UserName));
    EXPECT_EQ(Call("ISHZ"), "FALSE");
    TableAt(0, 0);
    EXPECT_EQ(Call("ISHZ"), "TRUE");
    // Piece 1 of the first period is its year. Here the task period and the record's period are
    // the same.
    EXPECT_EQ(Call("BBQ", {"1"}), Q("2024"));
}

TEST_F(BuiltinsUnitsTest, PeriodPieces)
{
    SheetAt(1, 1);
    // With BbqType 1 the period counts in months: going back 3 from March 2005 crosses the year
    // into 2004-12.
    task.BbqType = 1;
    task.CurrentBbq = "200503--";
    for (const char* name : {"BBQ", "T"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Call(name, {"1"}), Q("2005"));
        // A quoted number is accepted as a piece number just like a bare one.
        EXPECT_EQ(Call(name, {Q("2")}), Q("03"));
        EXPECT_EQ(Call(name, {"3"}), Q("--"));
        // Pieces 0 and 7 are out of range, and so is the non-number "x" below; each of them gives
        // the whole period unchanged.
        EXPECT_EQ(Call(name, {"0"}), Q("200503--"));
        EXPECT_EQ(Call(name, {"7"}), Q("200503--"));
        EXPECT_EQ(Call(name, {"-1"}), Q("2005-02"));
        EXPECT_EQ(Call(name, {"-3"}), Q("2004-12"));
        EXPECT_EQ(Call(name, {Q("x")}), Q("200503--"));
    }
    task.BbqType = 0;
    task.CurrentBbq = "2025----";
    // With BbqType 0 only the year is stepped, so going back one from 2025 gives 2024.
    EXPECT_EQ(Call("BBQ", {"-1"}), Q("2024"));
}

TEST_F(BuiltinsUnitsTest, UpperUnitChain)
{
    SheetAt(1, 1);
    EXPECT_EQ(Call("ISUPID", {Q(Unit(0).UserId)}), "TRUE");
    EXPECT_EQ(Call("ISUPID", {Q("--")}), "TRUE");
    EXPECT_EQ(Call("ISUPID", {Q("999")}), "FALSE");  // the chain ends at the summary unit without upper unit

    // Two summary units above each other in a cycle.
    const std::string period = sample.Periods[1];
    // A1 and B1 name each other as upper unit. C1's upper unit is TOP, which has no record of its
    // own.
    api::AppendKeyRecord(&XxbTable(), period, "A1", "9", "", "B1");
    api::AppendKeyRecord(&XxbTable(), period, "B1", "9", "", "A1");
    api::AppendKeyRecord(&XxbTable(), period, "C1", "9", "", "TOP");
    // The chain starts from the current upper unit, which is set directly here.
    task.CurrentUpid = "A1";
    // Walking the chain moves the information table, so the record number is saved and must be the
    // same afterwards.
    const int recNo = XxbTable().RecNo();
    EXPECT_EQ(Call("ISUPID", {Q("B1")}), "TRUE");
    // Inside the cycle the walk never reaches ZZZ and ends with the error marker instead of
    // running on.
    EXPECT_EQ(Call("ISUPID", {Q("ZZZ")}), E);
    EXPECT_EQ(XxbTable().RecNo(), recNo);
    task.CurrentUpid = "C1";
    EXPECT_EQ(Call("ISUPID", {Q("TOP")}), "TRUE");
    task.RegInfo->RegUser = "TOP";
    EXPECT_EQ(Call("ISUPID", {Q("ZZZ")}), "TRUE");  // the registered top of the tree is reached
}

TEST_F(BuiltinsUnitsTest, RecordMarksAndUpperUnitExistence)
{
    SheetAt(1, 1);
    EXPECT_EQ(Call("CHECKTAG"), "FALSE");
    // The mark is written to the unit's record and flushed; CHECKTAG only sees it after the flush
    // succeeds.
    api::RecSetOption(XxbTable(), "1");
    ASSERT_EQ(XxbTable().Flush(), 0);
    EXPECT_EQ(Call("CHECKTAG"), "TRUE");
    task.CurrentUserid = "NOBODY";
    EXPECT_EQ(Call("CHECKTAG"), "FALSE");  // sheet mode: no record of the current unit

    TableAt(1, 1);
    // In table mode the mark is read from unit 1's record at the table position.
    EXPECT_EQ(Call("CHECKTAG"), "TRUE");
    EXPECT_EQ(Call("UPIDEXIST"), "TRUE");  // its upper unit is a summary unit of the period
    const int recNo = XxbTable().RecNo();
    TableAt(1, 0);
    EXPECT_EQ(Call("UPIDEXIST"), "FALSE");
    task.RegInfo->UserId = Unit(0).UserId;
    EXPECT_EQ(Call("UPIDEXIST"), "TRUE");
    // The table is moved back to unit 1's record by number, and USERID follows it, not the task's
    // unit.
    api::DbfGoRecord(XxbTable(), recNo);
    EXPECT_EQ(Call("USERID"), Q(Unit(1).UserId));
}

TEST_F(BuiltinsUnitsTest, FilledReportsAndFields)
{
    api::TReport& b1 = *task.GetReportByName("B1");
    api::TReport& p1 = *task.GetReportByName("P1");
    SheetAt(1, 1);
    // ISFILLED on B1 looks at the values loaded into B1's cells: clearing them below turns the
    // answer to FALSE.
    b1.LoadCurrentRecord(0);
    EXPECT_EQ(Call("ISFILLED", {Q("B1")}), "TRUE");
    EXPECT_EQ(Call("ISFILLED", {Q("")}), "TRUE");  // the calculating report itself
    EXPECT_EQ(Call("ISFILLED", {Q("P1")}), "TRUE");
    EXPECT_EQ(Call("ISFILLED", {Q("NOSUCH")}), "FALSE");
    b1.ClearCellValues();
    EXPECT_EQ(Call("ISFILLED", {Q("B1")}), "FALSE");
    // In sheet mode P1 is looked up for the current unit, so an unknown unit is not filled.
    task.CurrentUserid = "NOBODY";
    EXPECT_EQ(Call("ISFILLED", {Q("P1")}), "FALSE");

    TableAt(1, 2);
    EXPECT_EQ(Call("ISFILLED", {Q("B1")}), "FALSE");  // a basic report is not looked at in table mode
    EXPECT_EQ(Call("ISFILLED", {Q("P1")}), "TRUE");

    // VFIELD reads REPORT.FIELD at the current record. An unknown report gives an empty text,
    // while an unknown field gives the error marker.
    EXPECT_EQ(Call("VFIELD", {Q("XXB.BTYPE")}), Q(Unit(2).Btype));
    EXPECT_EQ(Call("VFIELD", {Q("NOSUCH.BTYPE")}), Q(""));
    EXPECT_EQ(Call("VFIELD", {Q("XXB.NOFIELD")}), E);

    // ISHJ on the rows of the variable-length report.
    test::TTestBuiltinHost rows(p1, &task);
    xbase::Table& t = *p1.MainTable->Table();
    api::DbfGoRecord(t, 1);
    EXPECT_EQ(rows.Call("ISHJ", {}), "FALSE");
    // Set the field on row 1 and flush it before asking again.
    api::RecSetField(t, "ISHJ", "1");
    ASSERT_EQ(t.Flush(), 0);
    EXPECT_EQ(rows.Call("ISHJ", {}), "TRUE");
    EXPECT_EQ(Call("ISHJ"), "FALSE");  // B1 is no planar report
}

// The fake form gives fixed answers in place of an open registration form.
class FakeRegistrationForm : public IRegistrationForm {
public:
    bool IsSummaryUnit() override { return true; }
    std::string UnitCode() override { return "NEW001"; }
    std::string UpperUnitCode() override { return "UP001"; }
};

TEST_F(BuiltinsUnitsTest, RegistrationAndTaskInformation)
{
    SheetAt(1, 1);
    task.RegInfo->UserId = "REG001";
    task.RegInfo->UpId = "REGUP";
    task.RegInfo->UserName = "abc公司";
    // Argument 1 gives the registered unit id and 0 gives its upper id. A non-number argument
    // gives the error marker.
    EXPECT_EQ(Call("L_ID", {"1"}), Q("REG001"));
    EXPECT_EQ(Call("L_ID", {"0"}), Q("REGUP"));
    EXPECT_EQ(Call("L_ID", {"T1"}), E);
    // The ASCII letters of the registered name come back upper-cased, while the Chinese characters
    // are kept.
    EXPECT_EQ(Call("LNAME"), Q("ABC公司"));
    EXPECT_EQ(Call("ISHZ"), "FALSE");
    {
        FakeRegistrationForm form;
        // While a form is set, L_ID and ISHZ answer from it rather than from the registration
        // info.
        SetOpenRegistrationForm(&form);
        EXPECT_EQ(Call("L_ID", {"1"}), Q("NEW001"));
        EXPECT_EQ(Call("L_ID", {"2"}), Q("UP001"));
        EXPECT_EQ(Call("ISHZ"), "TRUE");
        // The form is unset before the block ends, because the form object is destroyed there.
        SetOpenRegistrationForm(nullptr);
    }
    EXPECT_EQ(Call("DATASET"), Q("MAIN"));
    EXPECT_EQ(Call("LOGININF", {"3"}), Q("VORN"));
    EXPECT_EQ(Call("LOGININF", {"7"}), "");
    EXPECT_EQ(Call("LOGININF", {"10"}), Q("0"));
    task.RegInfo->Guid = "{e570d484-67c7-440b-9a76-48e150f6c74e}";
    // Setting the registration Guid changes what LOGININF 10 reports.
    EXPECT_EQ(Call("LOGININF", {"10"}), Q("2"));
}

// The sheet only reports its report; every other call does nothing.
class FakeSheet : public api::IRpSheet {
public:
    explicit FakeSheet(api::TReport& report) : m_report(report) {}
    api::TReport* Report() const override { return &m_report; }
    void InvalidateCell(api::TMainCell&) override {}
    void RefreshData(int) override {}
    void Repaint(bool) override {}

private:
    api::TReport& m_report;
};

// Every lookup returns the one fake sheet, which also serves as the active sheet.
class FakeTaskBook : public api::ITaskBook {
public:
    explicit FakeTaskBook(api::TReport& report) : sheet(report) {}
    api::IRpSheet* FindSheet(api::TReport&, bool) override { return &sheet; }
    api::IRpSheet* GetActiveSheet() override { return &sheet; }
    void RepaintActiveSheet() override {}
    FakeSheet sheet;
};

// Only GetTaskBook is overridden; everything else behaves as the absent workbook seam.
class FakeWorkbook : public api::TAbsentWorkbookSeam {
public:
    explicit FakeWorkbook(api::TReport& report) : book(report) {}
    api::ITaskBook* GetTaskBook() override { return &book; }
    FakeTaskBook book;
};

TEST_F(BuiltinsUnitsTest, ThisReportIsTheTaskBooksCurrentSheet)
{
    // Without an installed workbook seam, THISRPT gives NULL.
    EXPECT_EQ(Call("THISRPT"), "NULL");
    InstallSeam<api::IWorkbookSeam>(app, std::make_unique<FakeWorkbook>(*task.GetReportByName("P1")));
    // The active sheet is P1 even though the host calculates B1, so THISRPT follows the task
    // book's sheet.
    EXPECT_EQ(Call("THISRPT"), Q("P1"));
}

TEST_F(BuiltinsUnitsTest, CodeTables)
{
    const std::string codes = dir.Str() + "codes";
    std::filesystem::create_directories(codes);
    // The code file is written in GBK with tab-separated code, name and further texts. The spaces
    // around the first name are trimmed on reading.
    std::ofstream(codes + "/IND.COD", std::ios::binary) << enc::Utf8ToGbk("3\n100\t 钢铁 \tsteel\n200\t\t\n");
    task.CodeDictionary->LoadFromFolder(codes);
    EXPECT_EQ(Call("CODESTR", {Q("IND"), Q("100")}), Q("钢铁"));
    // A code whose name is empty gives NULL, just as an unknown table does.
    EXPECT_EQ(Call("CODESTR", {Q("IND"), Q("200")}), "NULL");
    EXPECT_EQ(Call("CODESTR", {Q("NOSUCH"), Q("100")}), "NULL");
    // A bare ERR is not a text argument, so the call fails with the error marker.
    EXPECT_EQ(Call("CODESTR", {"ERR", Q("100")}), E);
    // Column 1 is the text after the name. An empty column or a non-number column gives an empty
    // text.
    EXPECT_EQ(Call("CODESTRN", {Q("IND"), Q("100"), Q("1")}), Q("steel"));
    EXPECT_EQ(Call("CODESTRN", {Q("IND"), Q("200"), Q("1")}), Q(""));
    EXPECT_EQ(Call("CODESTRN", {Q("IND"), Q("100"), Q("x")}), Q(""));
}

TEST_F(BuiltinsUnitsTest, OrganisationCodes)
{
    // 12345678: weights 3 7 9 10 5 8 4 2 give 201, 201 mod 11 = 3, check 11 - 3 = 8.
    EXPECT_EQ(Call("IDC", {Q("123456788")}), "TRUE");
    // A dash or a space between the eight digits and the check character is accepted.
    EXPECT_EQ(Call("IDC", {Q("12345678-8")}), "TRUE");
    EXPECT_EQ(Call("IDC", {Q("12345678 8")}), "TRUE");
    EXPECT_EQ(Call("IDC", {Q("123456789")}), "FALSE");
    EXPECT_EQ(Call("IDC", {Q("12345678")}), "FALSE");
    EXPECT_EQ(Call("IDC", {Q("1234567! ")}), "FALSE");  // no check character: never matches
    // The second argument picks the form: 0 writes no separator, 1 writes a dash.
    EXPECT_EQ(Call("GENIDC", {Q("12345678"), "0"}), Q("123456788"));
    EXPECT_EQ(Call("GENIDC", {Q("12345678"), "1"}), Q("12345678-8"));
    // Input that is not exactly eight digits gives NULL, both for nine digits and for a non-digit
    // character.
    EXPECT_EQ(Call("GENIDC", {Q("123456789"), "0"}), "NULL");
    EXPECT_EQ(Call("GENIDC", {Q("1234567!"), "0"}), "NULL");
}

TEST_F(BuiltinsUnitsTest, SelfIsTheCellBeingCalculated)
{
    api::TReport& b1 = *task.GetReportByName("B1");
    api::TDataCell* cell = b1.DataCells[0];
    // With no current cell, SELF has no value.
    EXPECT_EQ(Call("SELF"), "NULL");
    host->currentCell = cell;
    // The host resolves the current cell's value by its full name from this map.
    host->cells[cell->MainCell->GetFullName()] = "12.5";
    EXPECT_EQ(Call("SELF"), "12.5");
    // While tracing is on, SELF gives NULL even though the cell resolves.
    host->tracing = true;
    EXPECT_EQ(Call("SELF"), "NULL");
    host->tracing = false;
    host->cells.clear();  // the cell no longer resolves: any failure gives no value
    EXPECT_EQ(Call("SELF"), "NULL");
}

}  // namespace
}  // namespace qs::formula
