// Report data tables through the real engine: the table a report defines and creates, the structure check
// and rebuild, posting the current record and reading it back, the refused keys, and change-log rows.
#include <gtest/gtest.h>

#include "lib/IntList.h"
#include "lib/NumberText.h"
#include "lib/RtlText.h"
#include "platform/base/App.h"
#include "platform/base/Seam.h"
#include "platform/encoding/Gbk.h"
#include "platform/ui/OleContainer.h"
#include "platform/xbase/Field.h"
#include "platform/xbase/Index.h"
#include "platform/xbase/Table.h"
#include "share/api/Texts.h"
#include "share/api/report/CalcRpf.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/OleContainer.h"
#include "share/api/report/Undo.h"
#include "share/api/seams/AnalysisSeam.h"
#include "share/api/seams/AuditSeam.h"
#include "share/api/seams/UnitSeam.h"
#include "share/api/storage/CodeDictionary.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/ChangeLog.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "share/api/task/TaxCodeOptions.h"
#include "tests/support/MessageOf.h"
#include "tests/support/TempDir.h"

namespace qs::api {
namespace {

using test::MessageOf;

// Each test gets a fresh App, a temporary folder and a task whose project file lies in that
// folder, so every data table a report makes is created beneath the folder and removed with it.
class RpDataTableTest : public ::testing::Test {
protected:
    RpDataTableTest()
    {
        // Report tables are placed relative to the task file, as later checks show:
        // data/main/B1.dbf, tempzb/B1.Dbf and tempsamebbh/B1.Dbf all sit under m_dir.
        m_task.FileName = m_dir.Str() + "TASK.PRJ";
        // Period, unit and type together make the record key that MakeRecordKey("2024----", "U1",
        // "0") reproduces in the checks below.
        m_task.CurrentBbq = "2024----";
        m_task.CurrentUserid = "U1";
        m_task.CurrentBtype = "0";
    }

    // A basic report B1 with an amount A1 (N 12.2), a name B1 (C 20) and, when asked, a third cell C1.
    std::unique_ptr<TcalcRpf> Report(int kind = rkBasic, bool third = false)
    {
        // The report keeps a pointer to m_task, so changing CurrentUserid or other task fields
        // later changes the key the report loads and posts.
        auto r = std::make_unique<TcalcRpf>(&m_task);
        r->Name = "B1";
        r->Kind = static_cast<std::uint8_t>(kind);
        // One row of three columns; the checks show column 0 is the cell named A1 and column 1 the
        // cell named B1.
        r->SetGridSize(1, 3);
        // Sets the type, width and decimals of the data cell in row 0 of the given column; A1
        // becomes a 12-wide number with 2 decimals, B1 a 20-wide text.
        const auto cell = [&](int col, std::uint8_t type, int width, int decimals) {
            TDataCell& dc = *r->GetCell(0, col)->MainCell()->GetDataCell();
            dc.DataType = type;
            dc.Width = static_cast<std::uint8_t>(width);
            dc.Decimals = static_cast<std::uint8_t>(decimals);
        };
        cell(0, dtN, 12, 2);
        cell(1, dtC, 20, 0);
        if (third)
            cell(2, dtI, 8, 0);
        else
            r->GetCell(0, 2)->MainCell()->Kind = mkText;
        // Called after the cells are typed so the report's cell lists match the layout; calling it
        // again after a change of Kind re-derives HzCodeCell.
        r->IndexCells();
        return r;
    }
    // Empties the cells and reads the current key's record again, so the values seen afterwards
    // are what the table holds rather than what was typed.
    static void ClearAndReload(TReport& r)
    {
        r.ClearCellValues();
        r.LoadCurrentRecord(0);
    }
    // Reads the DataCell member directly, so it is only for cells that Report() already gave a
    // data cell.
    static TDataCell& At(TReport& r, int col) { return *r.GetCell(0, col)->MainCell()->DataCell; }

    // Seams for audit, analysis and unit lookups are installed into and removed from this App by
    // the tests below.
    App m_app;
    test::TempDir m_dir;
    TTask m_task;
};

TEST_F(RpDataTableTest, CreatedTableHasTheLayoutAndTags)
{
    // With the default third = false only A1 and B1 are data cells; C1 is plain text and gets no
    // field.
    auto r = Report();
    r->OpenDataTable();
    xbase::Table* t = r->MainTable->Table();
    ASSERT_NE(t, nullptr);
    // Opening the data table also makes the main dataset the current one.
    EXPECT_EQ(r->CurrentTable, r->MainTable.get());
    EXPECT_EQ(t->NumFields(), 7);  // BBQ USERID BTYPE OPTION SHTAG A1 B1
    EXPECT_NE(t->FieldByName("A1"), nullptr);
    EXPECT_EQ(r->MainTable->Index()->Selected()->Name(), "MAININDEX");
    EXPECT_TRUE(r->CheckTableStructure(*r->MainTable));
    // For a basic report the key is built from the task's current period, unit and type.
    EXPECT_EQ(r->GetCurrentKey(), MakeRecordKey("2024----", "U1", "0"));
    // A query list uses one fixed key whatever the task's period and unit are.
    r->Kind = rkQueryList;
    EXPECT_EQ(r->GetCurrentKey(), "1900----Addition          0");
}

TEST_F(RpDataTableTest, BatchWorkFollowsTheInformationReport)
{
    m_task.XxbName = "XXB";
    auto owned = Report();
    owned->Name = "XXB";
    TReport& xxb = *owned;
    m_task.Reports.push_back(TReportItem{"XXB", AdoptOwned<TReport>(std::move(owned))});
    xxb.OpenDataTable();
    // The information report's table gets a record with a key different from the task's, so the
    // two expected keys below can be told apart.
    AppendKeyRecord(xxb.MainTable->Table(), "2023----", "U7", "9", "", "");
    auto r = Report();
    // CalcSwitches() is not tied to either report, so the flag is cleared again before the second
    // check.
    CalcSwitches().SheetModeFlag = true;
    EXPECT_EQ(r->GetCurrentKey(), MakeRecordKey("2024----", "U1", "0"));  // the sheet's unit
    CalcSwitches().SheetModeFlag = false;
    EXPECT_EQ(r->GetCurrentKey(), MakeRecordKey("2023----", "U7", "9"));  // the information report's record
}

TEST_F(RpDataTableTest, PostedValuesReadBack)
{
    {
        // The inner scope destroys this report, so the second report below reads the values from
        // the files rather than from memory.
        auto r = Report();
        r->OpenDataTable();
        r->LoadCurrentRecord(0);  // appends the blank record of the key
        EXPECT_EQ(r->MainTable->RecordCount(), 1);
        At(*r, 0).SetText("1234.5");
        At(*r, 1).SetText("单位甲");
        r->PostCurrentRecord();
        // A successful post clears Modified.
        EXPECT_EQ(r->Modified, 0);
        // Changing the unit makes the next load use a new key; that load appends a second blank
        // record, giving the count of 2 checked later.
        m_task.CurrentUserid = "单位二";
        r->LoadCurrentRecord(0);
        EXPECT_EQ(At(*r, 0).Value, "");
        At(*r, 0).SetText("7");
        r->PostCurrentRecord();
    }
    // A new report over the same table file, opened again from disk.
    auto r = Report();
    r->OpenDataTable();
    m_task.CurrentUserid = "U1";
    r->LoadCurrentRecord(0);
    EXPECT_EQ(At(*r, 0).Value, "1234.5");
    EXPECT_EQ(At(*r, 1).Value, "单位甲");
    m_task.CurrentUserid = "单位二";
    r->LoadCurrentRecord(0);
    EXPECT_EQ(At(*r, 0).Value, "7");
    // B1 was never posted for the second unit, so it reads back blank rather than keeping U1's
    // text.
    EXPECT_EQ(At(*r, 1).Value, "");
    EXPECT_EQ(r->MainTable->RecordCount(), 2);
    // Display texts are made when shown, from the record read last, and a typed value replaces them.
    m_task.CurrentUserid = "U1";
    r->LoadCurrentRecord(0);
    // The stored value is "1234.5"; the display text is formatted with A1's 2 decimals, giving
    // "1234.50".
    EXPECT_EQ(At(*r, 0).GetDisplayValue(), "1234.50");
    m_task.CurrentUserid = "单位二";
    r->LoadCurrentRecord(0);
    At(*r, 1).SetText("乙");
    // Typing into B1 does not change A1's display, which still comes from the record loaded last:
    // "7" shows as "7.00".
    EXPECT_EQ(At(*r, 0).GetDisplayValue(), "7.00");
    EXPECT_EQ(At(*r, 1).GetDisplayValue(), "乙");
    r->ClearCellValues();
    // Once the values are cleared the display text is empty too, not a formatted zero.
    EXPECT_EQ(At(*r, 0).GetDisplayValue(), "");
}

// One column per plain data type; each typed text, including a leap-day date, a memo with a line
// break and an empty number, must read back unchanged.
TEST_F(RpDataTableTest, EveryPlainTypeReadsBackAsItsValueText)
{
    struct Case {
        std::uint8_t type;
        int width, decimals;
        const char* text;
        const char* value;  // as read back from the table
    };
    const Case cases[] = {
        {dtI, 8, 0, "-42", "-42"},
        {dtN, 12, 3, "-1234.5", "-1234.5"},
        {dtL, 1, 0, "T", "T"},
        {dtL, 1, 0, "F", "F"},
        {dtC, 10, 0, "中文abc", "中文abc"},
        {dtD, 8, 0, "20240229", "20240229"},
        {dtM, 10, 0, "长文本\r\n第二行", "长文本\r\n第二行"},
        {dtN, 12, 2, "", ""},
    };
    // A separate report named TYPES, so its table file does not clash with the B1 table of the
    // other tests.
    auto r = std::make_unique<TcalcRpf>(&m_task);
    r->Name = "TYPES";
    r->SetGridSize(1, static_cast<int>(std::size(cases)));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        TDataCell& dc = *r->GetCell(0, static_cast<int>(i))->MainCell()->GetDataCell();
        dc.DataType = cases[i].type;
        dc.Width = static_cast<std::uint8_t>(cases[i].width);
        dc.Decimals = static_cast<std::uint8_t>(cases[i].decimals);
    }
    r->IndexCells();
    // The key record is appended by the load, so the typed values have a record to go into.
    r->OpenDataTable();
    r->LoadCurrentRecord(0);
    // DataCells is indexed as the cases are, relying on IndexCells listing the data cells in
    // column order.
    for (std::size_t i = 0; i < std::size(cases); ++i) r->DataCells[i]->SetText(cases[i].text);
    r->PostCurrentRecord();
    // Clearing first means each Value below comes from the table, not from the text just typed.
    ClearAndReload(*r);
    // The streamed index names the failing case when a value differs.
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(r->DataCells[i]->Value, cases[i].value) << i;
}

TEST_F(RpDataTableTest, BrokenKeysAreNeverPosted)
{
    auto r = Report();
    r->OpenDataTable();
    // A value is typed without loading a record, so Modified becomes 1 and the post below must
    // check the key first.
    At(*r, 0).SetText("1");
    m_task.CurrentUserid = "";
    // An empty unit code is refused outright.
    EXPECT_EQ(MessageOf([&] { r->PostCurrentRecord(); }), "impossible!");
    // Nineteen characters, one over the limit named in the message, so this post is refused as
    // well.
    m_task.CurrentUserid = "1234567890123456789";
    EXPECT_EQ(MessageOf([&] { r->PostCurrentRecord(); }),
              "单位代码超过18个字符，不能写入报表数据:1234567890123456789");
    // Neither refused post wrote a record.
    EXPECT_EQ(r->MainTable->RecordCount(), 0);
    EXPECT_EQ(r->Modified, 1);  // the values are still to be posted
}

TEST_F(RpDataTableTest, StructureMismatchRaisesForBasicAndRebuildsAnalysisTables)
{
    // Makes the B1 table with the two-cell layout (seven fields) and closes it when the temporary
    // report is destroyed.
    Report()->OpenDataTable();
    // The same report name with a third data cell, so its layout no longer matches the existing
    // file.
    auto wider = Report(rkBasic, true);
    const std::string file = wider->GetDataTableFileName();
    // A basic report does not rebuild a table whose layout differs; it raises with the file name
    // instead.
    EXPECT_EQ(MessageOf([&] { wider->OpenDataTable(); }), file + " 数据库结构不符！");
    EXPECT_TRUE(wider->MainTable->Active());  // the old table stays open
    EXPECT_EQ(wider->MainTable->Table()->NumFields(), 7);

    // A query list over the same file; its kind lets OpenDataset remake the table rather than
    // raise.
    auto list = Report(rkQueryList);
    list->MainTable = std::make_unique<TRpDataset>();
    // Not while another handle has the old table open: it would go on writing into the old files.
    EXPECT_EQ(MessageOf([&] { list->OpenDataset(*list->MainTable, file, false); }),
              "无法删除:" + file + "可能其他程序正在使用!");
    // The failed rebuild leaves the other handle's table as it was.
    EXPECT_EQ(wider->MainTable->Table()->NumFields(), 7);
    wider->MainTable->Close();
    // After the other handle is closed the file is remade with the list's layout.
    list->OpenDataset(*list->MainTable, file, false);  // another kind: the table is made again
    EXPECT_TRUE(list->CheckTableStructure(*list->MainTable));
    // The remade table carries fields that only list kinds have, such as COLORINDEX.
    EXPECT_NE(list->MainTable->Table()->FieldByName("COLORINDEX"), nullptr);
}

TEST_F(RpDataTableTest, DatasetsByName)
{
    auto r = Report();
    r->OpenDataTable();
    // The name MAIN gives back the report's own main dataset.
    EXPECT_EQ(r->GetDataset("MAIN", false), r->MainTable.get());
    // With create false an unknown name gives null instead of making a table.
    EXPECT_EQ(r->GetDataset("other", false), nullptr);
    TRpDataset* other = r->GetDataset("other", true);  // made over data/other/B1.Dbf
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(other->Active());
    // The lookup ignores letter case, so Other finds the dataset made as other.
    EXPECT_EQ(r->GetDataset("Other", false), other);
    EXPECT_EQ(r->GetDataset("国税", true), nullptr);  // split tables are made by their owner
    // Removing returns true only when the name was present; the second call finds nothing.
    EXPECT_TRUE(r->RemoveDataset("other"));
    EXPECT_FALSE(r->RemoveDataset("other"));
    // Names that lead outside the task folder get no dataset.
    EXPECT_EQ(r->GetDataset("..\\..\\x", true), nullptr);  // no table outside the task folder
    r->Name = "..\\escape";
    // A report name that leads outside the folder makes the file name itself raise.
    EXPECT_THROW(r->GetDataTableFileName(), Exception);
}

TEST_F(RpDataTableTest, TheMainDatasetTableIsMadeOnceAndOpenedByItsUser)
{
    // The task's current dataset is other, so the main dataset table is a second table beside the
    // report's own.
    m_task.CurrentDataset = "other";
    auto r = Report();
    r->OpenDataTable();
    TRpDataset* main = r->GetMainDatasetTable();
    ASSERT_NE(main, nullptr);
    // Later calls return the same object; it is made only once.
    EXPECT_EQ(r->GetMainDatasetTable(), main);
    // It is made closed; its user opens it.
    EXPECT_FALSE(main->Active());
    EXPECT_EQ(main->FileNameOverride, m_dir.Str() + "data/main/B1.dbf");
    // Its file is not the report's own table file.
    EXPECT_NE(main->FileNameOverride, r->MainTable->FileNameOverride);
    r->OpenDataset(*main, main->FileNameOverride, false);  // as the tax-authority switch opens it
    EXPECT_TRUE(main->Active());
    r->Name = "..\\escape";
    // Resetting the cached table forces it to be made again, so the escaping name is checked once
    // more and raises.
    r->MainDatasetTable.reset();
    EXPECT_THROW(r->GetMainDatasetTable(), Exception);
}

TEST_F(RpDataTableTest, CodeLevelFilterOfListRows)
{
    // Dictionary T lists the codes 01, 0101, 0101001 and 0102 and is written in GBK, as it is
    // stored on disk.
    m_dir.WriteFile("_Resource/T.COD", enc::Utf8ToGbk("2\t2\t3\t\r\n01\r\n0101\r\n0101001\r\n0102\r\n"));
    m_task.CodeDictionary->LoadFromFolder(m_dir.Str() + "_Resource");
    auto r = Report(rkPlanar);
    // B1 takes its codes from dictionary T and is made the report's code cell, which
    // FilterByCodeLevel reads.
    At(*r, 1).CodeInput = 1;
    At(*r, 1).CodeName = "T";
    r->HzCodeCell = r->GetCell(0, 1)->MainCell();
    r->OpenDataTable();
    xbase::Table& t = *r->MainTable->Table();
    for (const char* code : {"01", "0101", "0101001"}) {
        // Moving to the appended record first makes RecSetField write into that row; Flush returns
        // 0 when the write succeeded.
        DbfGoRecord(t, AppendKeyRecord(&t, "2024----", "U1", "0", "", ""));
        RecSetField(t, "B1", code);
        EXPECT_EQ(t.Flush(), 0);
    }
    // Sets the display mode and level, then lists the B1 codes of the three records that
    // FilterByCodeLevel accepts.
    const auto accepted = [&](int mode, int level) {
        r->CodeDispOption.Mode = static_cast<std::uint8_t>(mode);
        r->CodeDispOption.Level = static_cast<std::uint8_t>(level);
        std::string codes;
        for (int n = 1; n <= 3; ++n) {
            // FilterByCodeLevel reads the table's current record, so each record is made current
            // first.
            DbfGoRecord(t, n);
            if (r->FilterByCodeLevel()) codes += lib::Trim(RecGetField(t, "B1")) + " ";
        }
        return codes;
    };
    EXPECT_EQ(accepted(0, 0), "01 0101 0101001 ");
    // Mode 1 at level 2 drops 0101001 and keeps the two shorter codes.
    EXPECT_EQ(accepted(1, 2), "01 0101 ");
    EXPECT_EQ(accepted(1, 0), "01 0101 0101001 ");
    EXPECT_EQ(accepted(1, 4), "01 0101 0101001 ");  // the group has fewer levels
    // Mode 2 keeps only 0101001 of the three codes in the table.
    EXPECT_EQ(accepted(2, 0), "0101001 ");
}

TEST_F(RpDataTableTest, PlanarTablesGetTheirTags)
{
    auto r = Report(rkPlanar);
    // The key cell list D2KeyCells adds A1 to the auxiliary index, as the second expression below
    // shows.
    r->D2KeyCells = "A1";
    r->OpenDataTable();
    xbase::TableIndex* x = r->MainTable->Index();
    EXPECT_EQ(x->FindTag("MainIndex")->Expression(), "BBQ+USERID+BTYPE+ISHJ");
    // The numeric cell is sorted through text: values at or above zero get "B" and their STR,
    // negative ones "A" and STR(-1000/A1), so negatives come first.
    EXPECT_EQ(x->FindTag("AuxIndex")->Expression(),
              "BBQ+USERID+BTYPE+ISHJ+IIF(A1>=0, \"B\" + STR(A1,12,2),\"A\" + STR(-1000/A1,12,2))");
    EXPECT_EQ(x->FindTag("HZINDEX")->Expression(), "BBQ+USERID+BTYPE+ISHJ");
}

// An audit subsystem that takes the change-log rows.
class LogRows : public TAbsentAuditSeam {
public:
    // The rows go into a vector owned by the caller, which must outlive the installed seam.
    explicit LogRows(std::vector<TChangeLogRow>& rows) : m_rows(rows) {}
    // Each change-log row is copied as it arrives, so the checks see the rows in the order they
    // were written.
    void WriteChangeLogRow(TTask&, const TChangeLogRow& row) override { m_rows.push_back(row); }

private:
    std::vector<TChangeLogRow>& m_rows;
};

TEST_F(RpDataTableTest, ChangeLogRowsOnlyForRealChanges)
{
    std::vector<TChangeLogRow> rows;
    // The installed seam receives every change-log row the report writes.
    InstallSeam<IAuditSeam>(m_app, std::make_unique<LogRows>(rows));
    auto r = Report();
    r->OpenDataTable();
    r->LoadCurrentRecord(0);
    At(*r, 0).SetText("5");
    r->PostCurrentRecord();
    EXPECT_TRUE(rows.empty());  // not an "SD" task
    // With this task tag the next post writes a row for each changed cell.
    m_task.TaskTag = "SD2024";
    At(*r, 0).SetText("6");
    At(*r, 1).SetText("abc");
    r->PostCurrentRecord();
    // Both A1 and B1 changed, so two rows are written.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].CellName, "B1->A1");
    // The new value is given as formatted with A1's 2 decimals, while the old value is the stored
    // text "5".
    EXPECT_EQ(rows[0].Value, "6.00");
    EXPECT_EQ(rows[0].OldValue, "5");
    EXPECT_EQ(rows[1].OldValue, "");
    rows.clear();
    // "6.0" equals the stored 6, so A1 is not a change either.
    At(*r, 0).SetText("6.0");
    At(*r, 1).SetText("abc");  // stored as it was: letter case does not count as a change
    // Modified is forced so the post runs and compares the values; no row shows that equal values
    // write nothing.
    r->Modified = 1;
    r->PostCurrentRecord();
    EXPECT_TRUE(rows.empty());
}

TEST_F(RpDataTableTest, ChangeLogRowsNameTheUnitAndTheRowCode)
{
    // The unit's name comes from the information report's unit-name cell, whatever table is written;
    // a list's rows carry their code cell's value.
    std::vector<TChangeLogRow> rows;
    InstallSeam<IAuditSeam>(m_app, std::make_unique<LogRows>(rows));
    m_task.TaskTag = "SD2024";
    m_task.XxbName = "XXB";
    m_task.UserNameCell = "B1";
    auto owned = Report();
    owned->Name = "XXB";
    // The unit-name cell is given a value directly; the information report's table is never
    // opened.
    At(*owned, 1).Value = "甲公司";
    m_task.Reports.push_back(TReportItem{"XXB", AdoptOwned<TReport>(std::move(owned))});
    auto r = Report();
    // B1 is named as the list's code cell, but a fixed report does not use it.
    r->D2HZCodeCellName = "B1";
    r->OpenDataTable();
    r->LoadCurrentRecord(0);
    At(*r, 0).SetText("5");
    At(*r, 1).SetText("0101");
    r->PostCurrentRecord();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].UserName, "甲公司");
    EXPECT_EQ(rows[0].Userid, "U1");
    // UserName is taken from the information report even though the rows belong to the B1 table.
    EXPECT_EQ(rows[0].Code, "");  // a fixed report has no code cell
    rows.clear();
    r->Kind = rkPlanar;
    // After the kind becomes planar, indexing again makes B1 the report's code cell.
    r->IndexCells();
    ASSERT_NE(r->HzCodeCell, nullptr);
    At(*r, 0).SetText("6");
    // Writing the log without posting compares with the last posted values, so only the changed A1
    // gives a row, carrying B1's code.
    r->WriteChangeLog();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Code, "0101");
}

TEST_F(RpDataTableTest, APendingLoadThatAppendsTheKeyRecordIsWrittenOnce)
{
    auto r = Report();
    r->OpenDataTable();
    // Pending and modified together: posting must append the key record and write into it, not
    // append a second one.
    r->RecordPending = 1;  // the cells were never loaded for this period and unit
    r->Modified = 1;
    r->PostCurrentRecord();
    EXPECT_EQ(r->MainTable->RecordCount(), 1);
    // The posted record is found under the current key.
    EXPECT_TRUE(r->LocateCurrentRecord());
}

TEST_F(RpDataTableTest, EarlierPeriodValues)
{
    auto r = Report();
    // With the period type set to years, the -1 and -2 references look one and two years back.
    m_task.BbqType = 0;  // years
    r->OpenDataTable();
    r->LoadCurrentRecord(0);
    At(*r, 0).SetText("41");
    // The value 41 is stored under 2024, the year before the period passed to
    // FillPrevPeriodBuffers.
    r->PostCurrentRecord();
    // A compiled formula names its earlier-period references between 0x01 separators.
    At(*r, 1).RegisterPrevPeriodRefs("N\x01@-1A1\x01+\x01@-2B1\x01");
    r->RegisterPrevPeriodRef("B1->A1@-1");  // the same cell once more: kept once
    ASSERT_EQ(r->PrevPeriodBuffers.size(), 2u);
    // The repeated A1 reference adds no second entry to its buffer.
    EXPECT_EQ(r->PrevPeriodBuffers[0].second.size(), 1u);
    // Looked up from 2025 for the same unit and type, the -1 reference reaches the 2024 record.
    r->FillPrevPeriodBuffers("2025----", "U1", "0");
    EXPECT_EQ(r->PrevPeriodBuffers[0].second[0].second.Value, "41");
    // A missing earlier record leaves the text NULL, not an empty value.
    EXPECT_EQ(r->PrevPeriodBuffers[1].second[0].second.Value, "NULL");  // no record two years back
}

TEST_F(RpDataTableTest, OleObjectsAndRawValues)
{
    auto r = std::make_unique<TcalcRpf>(&m_task);
    r->Name = "OLE";
    // A one-cell report named OLE whose only cell holds an embedded object.
    r->SetGridSize(1, 1);
    TDataCell& x = *r->GetCell(0, 0)->MainCell()->GetDataCell();
    x.DataType = dtX;
    r->IndexCells();
    r->OpenDataTable();
    // The object cell is stored in a field of type X.
    EXPECT_EQ(r->MainTable->Table()->FieldByName("A1")->Type(), 'X');
    x.OleObject = std::make_unique<TRpOleContainer>(&x);
    // Saves a container holding the named object into a stream, giving the bytes the report's
    // container is expected to store and give back.
    const auto objectStream = [](const std::string& name, const std::string& bytes) {
        ui::TOleContainer site;
        site.SetObject(name, bytes);
        std::string stream;
        site.SaveToStream(stream);
        return stream;
    };
    // The length is given so the embedded zero byte stays part of the object data.
    const std::string object = objectStream("plan.doc", std::string("object\0bytes", 12));
    x.OleObject->SetObjectStream(object);
    // Setting the object stream alone does not mark the report changed, so Modified is set for the
    // post to write it.
    r->Modified = 1;
    r->PostCurrentRecord();

    xbase::Table& t = *r->MainTable->Table();
    // The raw text is read from the table's current record, so the posted record is made current
    // first.
    ASSERT_TRUE(r->LocateCurrentRecord());
    const std::string hex = x.GetRawText(t);
    // As the task stands initially, the raw text is hex of the compressed stream; inflating its
    // bytes gives the saved object back.
    EXPECT_EQ(InflateBytes(lib::HexToStr(hex)), object);  // compressed, as hex text
    m_task.RawValuesAsHex = false;
    const std::string raw = x.GetRawText(t);
    // With hex switched off the same compressed bytes come back unencoded.
    EXPECT_EQ(raw, lib::HexToStr(hex));
    const std::string other = objectStream("other.txt", "other");
    // The field is written with a compressed stream directly, bypassing the container.
    x.WriteRawValue(t, DeflateBytes(other));
    EXPECT_EQ(t.Flush(), 0);
    x.OleObject->Clear();
    // Loading after the container was cleared restores the object written into the field.
    r->LoadCurrentRecord(0);
    EXPECT_EQ(x.OleObject->ObjectStream(), other);
    EXPECT_FALSE(x.OleObject->Failed());
}

// A group-definition object as the analysis subsystem makes it (only its kind matters here).
class GroupDef : public TLinkObj {
public:
    // Only the kind lkGroupDefCell is given to the base; nothing else is set.
    GroupDef() : TLinkObj(lkGroupDefCell) {}
};

TEST_F(RpDataTableTest, TaxCodeOptionsOfQueryLists)
{
    auto r = Report(rkQueryList);
    // B1 carries a group-definition indicator and A1 an indicator object with an expression.
    At(*r, 1).Indicator = std::make_unique<GroupDef>();
    auto zb = std::make_unique<TZb>();
    zb->Expression = "sval ( )";
    At(*r, 0).Indicator = std::move(zb);
    // The options below are found only for this task tag and registered user id; with a different
    // id they are not found.
    m_task.TaskTag = "SD01";
    m_task.RegInfo->UserId = "320211";
    TAdvOption option;
    // Options are read from files named after the report, B1_TaxCode.txt and B1_TaxCode.def, in
    // the _Resource folder.
    m_dir.WriteFile("_Resource/B1_TaxCode.txt", "SortZb=A1\r\ndecedent=true\r\n");
    EXPECT_FALSE(HasTaxCodeOptions(*r));  // the .txt alone is not enough
    EXPECT_FALSE(LoadTaxCodeOptions(*r, option));
    m_dir.WriteFile("_Resource/B1_TaxCode.def",
                    enc::Utf8ToGbk("CodeGroup=税种\r\ndefaultCodes=01,02\r\n"));  // GBK on disk
    EXPECT_TRUE(HasTaxCodeOptions(*r));
    // The .def values come from the GBK file, the others from the .txt.
    ASSERT_TRUE(LoadTaxCodeOptions(*r, option));
    EXPECT_EQ(option.CodeGroup, "税种");
    EXPECT_EQ(option.defaultCodes, "01,02");
    EXPECT_EQ(option.SortZb, "A1");
    EXPECT_TRUE(option.decedent);

    r->OpenDataTable();
    // Opening takes SortZb as the main index definition and decedent as a descending main tag,
    // sorting A1 after the key and tag fields.
    EXPECT_EQ(r->D2mainindexdef, "A1");
    xbase::IndexTag* main = r->MainTable->Index()->FindTag("MainIndex");
    EXPECT_TRUE(main->Descending());
    EXPECT_EQ(main->Expression(), "BBQ+USERID+BTYPE+ISHJ+ADDTION+ADDTIONTAG+CODETAG+ASCEND(A1)");

    // Reading again into the same option: what the files no longer hold is gone, not kept from before.
    m_dir.WriteFile("_Resource/B1_TaxCode.def", "CodeGroup=TAX\r\n");
    m_dir.WriteFile("_Resource/B1_TaxCode.txt", "decedent=false\r\n");
    // Each load starts from empty values, so defaultCodes and SortZb are blank and decedent false
    // when the files omit them.
    ASSERT_TRUE(LoadTaxCodeOptions(*r, option));
    EXPECT_EQ(option.CodeGroup, "TAX");
    EXPECT_EQ(option.defaultCodes, "");
    EXPECT_EQ(option.SortZb, "");
    EXPECT_FALSE(option.decedent);

    m_task.RegInfo->UserId = "320111";
    // Only the user id differs from before, and the options are no longer found.
    EXPECT_FALSE(HasTaxCodeOptions(*r));
}

// The A1 texts of the live rows of a key, in index order.
std::string AmountsOfKey(xbase::Table& t, const std::string& key)
{
    lib::TIntList recNos;
    CollectKeyRecNos(t, key, recNos);
    std::string amounts;
    for (int i = 0; i < recNos.Count(); ++i) {
        DbfGoRecord(t, recNos.Get(i));
        amounts += lib::Trim(RecGetField(t, "A1")) + " ";
    }
    return amounts;
}

TEST_F(RpDataTableTest, CurrentRecordCopiedIntoAnotherDataset)
{
    auto r = Report();
    r->OpenDataTable();
    // A second table, data/other style, to copy into; it is created and opened by the call.
    TRpDataset* target = r->GetDataset("copy", true);
    ASSERT_NE(target, nullptr);
    xbase::Table& dest = *target->Table();
    const std::string key = MakeRecordKey("2024----", "U1", "0");

    r->LoadCurrentRecord(0);
    At(*r, 0).SetText("5");
    At(*r, 1).SetText("名称");
    r->PostCurrentRecord();
    // Copies the current key's record of the report's table into the target.
    r->CopyCurrentRecordTo(*target);
    EXPECT_EQ(AmountsOfKey(dest, key), "5 ");
    // The copy carries the text cell as well as the amount.
    EXPECT_EQ(lib::Trim(RecGetField(dest, "B1")), "名称");

    At(*r, 0).SetText("6");
    r->PostCurrentRecord();
    r->CopyCurrentRecordTo(*target);
    EXPECT_EQ(AmountsOfKey(dest, key), "6 ");  // the record is overwritten, not added again

    // A unit without a record in the report's own table has none in the target afterwards.
    AppendKeyRecord(&dest, "2024----", "U2", "0", "", "");
    m_task.CurrentUserid = "U2";
    // U2 has no record in the source; the copy removes the target's U2 row instead of appending
    // one to the source.
    r->CopyCurrentRecordTo(*target);
    EXPECT_FALSE(KeyExists(dest, MakeRecordKey("2024----", "U2", "0")));
    EXPECT_EQ(AmountsOfKey(dest, key), "6 ");   // other units untouched
    EXPECT_EQ(r->MainTable->RecordCount(), 1);  // nothing appended to the source

    // Analysis reports and closed targets are left alone.
    m_task.CurrentUserid = "U1";
    r->Kind = rkQueryList;
    // The target is emptied so any copy by a query list would show.
    DeleteAllRecords(dest);
    r->CopyCurrentRecordTo(*target);
    EXPECT_TRUE(IsTableEmpty(dest));
    r->Kind = rkBasic;
    TRpDataset closed;
    // A dataset never opened is left alone without an exception.
    EXPECT_NO_THROW(r->CopyCurrentRecordTo(closed));
}

TEST_F(RpDataTableTest, PlanarRowsReplaceTheTargetsRowsOfTheUnit)
{
    auto r = Report(rkPlanar);
    r->OpenDataTable();
    TRpDataset* target = r->GetDataset("copy", true);
    ASSERT_NE(target, nullptr);
    xbase::Table& src = *r->MainTable->Table();
    xbase::Table& dest = *target->Table();
    const auto addRow = [](xbase::Table& t, const char* userid, const char* amount) {
        DbfGoRecord(t, AppendKeyRecord(&t, "2024----", userid, "0", "", ""));
        RecSetField(t, "A1", amount);
        ASSERT_EQ(t.Flush(), 0);
    };
    addRow(src, "U1", "1");
    addRow(src, "U1", "2");
    // A U9 row in the source, made the current record below.
    addRow(src, "U9", "90");  // another unit of the source: not copied
    for (const char* old : {"7", "8", "9"}) addRow(dest, "U1", old);
    addRow(dest, "U8", "80");
    // The source stands on the U9 row, yet the task's unit U1 decides which rows are copied.
    DbfGoRecord(src, 3);
    r->CopyCurrentRecordTo(*target);
    // U1's three old target rows are replaced by the source's two rows, in the same order.
    EXPECT_EQ(AmountsOfKey(dest, MakeRecordKey("2024----", "U1", "0")), "1 2 ");
    EXPECT_EQ(AmountsOfKey(dest, MakeRecordKey("2024----", "U8", "0")), "80 ");
    // The source's current U9 row is not copied.
    EXPECT_FALSE(KeyExists(dest, MakeRecordKey("2024----", "U9", "0")));
    EXPECT_EQ(src.RecNo(), 3);  // the report's own position is kept
}

TEST_F(RpDataTableTest, InformationCheckFlagFollowsTheOptionField)
{
    m_task.XxbName = "XXB";
    auto xxb = Report();
    xxb->Name = "XXB";
    xxb->OpenDataTable();
    xbase::Table& t = *xxb->MainTable->Table();
    // The information report's table holds one record for the task's key, record 1.
    DbfGoRecord(t, AppendKeyRecord(&t, "2024----", "U1", "0", "", ""));
    struct Case {
        const char* option;
        std::uint8_t state;
    };
    // The second character is the flag; fewer than two characters (after trimming) count as set.
    for (const Case& c : {Case{"", 1}, Case{"1", 1}, Case{" 0", 1}, Case{"01", 1}, Case{"10", 0},
                          Case{"00", 0}, Case{"11", 1}}) {
        SCOPED_TRACE(c.option);
        // The flag is read from record 1, the only record, each pass.
        DbfGoRecord(t, 1);
        RecSetOption(t, c.option);
        ASSERT_EQ(t.Flush(), 0);
        // XxbState starts as the opposite of the expected state, so a pass shows the load changed
        // it.
        xxb->XxbState = static_cast<std::uint8_t>(1 - c.state);
        xxb->LoadCurrentRecord(0);
        EXPECT_EQ(xxb->XxbState, c.state);
    }
}

TEST_F(RpDataTableTest, HzIndexRebuildNeedsTheTableAloneAndLeavesItShared)
{
    // The temporary report only yields the file name; it is destroyed at once.
    const std::string file = Report(rkPlanar)->GetDataTableFileName();
    {
        auto r = Report(rkPlanar);
        r->OpenDataTable();
        r->EnsureHzIndex(*r->MainTable, false);  // an older table without the tag
        // The table is left without the HZ tag, so the next open must add it.
        ASSERT_EQ(r->MainTable->Index()->FindTag(kHzIndexTag), nullptr);
    }
    {
        // Another handle holds the table: the tag cannot be added, and the report's handle stays usable.
        TRpDataset other;
        other.FileNameOverride = file;
        // This second handle keeps the table open while the report tries to add the tag.
        other.Open();
        // One lock attempt makes the report's try at the table fail at once instead of retrying.
        other.Table()->GetEngine().lockAttempts = 1;
        auto r = Report(rkPlanar);
        EXPECT_EQ(MessageOf([&] { r->OpenDataTable(); }), std::string("reindex failed: ") + file);
        // Set to 5 again before the other handle closes.
        other.Table()->GetEngine().lockAttempts = 5;
        ASSERT_TRUE(r->MainTable->Active());
        // After the failed reindex the report's table still takes records; the appended record
        // number is positive.
        EXPECT_GT(AppendKeyRecord(r->MainTable->Table(), "2024----", "U1", "0", "", ""), 0);
    }
    // Alone, the tag is added, and the table is shared again afterwards: a second handle opens it.
    auto r = Report(rkPlanar);
    r->OpenDataTable();
    // Opened alone, the report adds the tag.
    EXPECT_NE(r->MainTable->Index()->FindTag(kHzIndexTag), nullptr);
    TRpDataset second;
    second.FileNameOverride = file;
    EXPECT_NO_THROW(second.Open());
    // The record appended while the other handle was open is there.
    EXPECT_EQ(second.RecordCount(), 1);
}

TEST_F(RpDataTableTest, ClearedValuesAreUndone)
{
    auto r = Report();
    r->OpenDataTable();
    r->LoadCurrentRecord(0);
    At(*r, 0).SetText("12");
    At(*r, 1).SetText("甲");
    r->PostCurrentRecord();
    {
        // The clear runs inside an undo group, which keeps copies of the values it clears.
        TUndoGroup group(texts::kUndoClearSheet);
        r->ClearCellValues();
        group.Commit();
    }
    EXPECT_EQ(At(*r, 0).Value, "");
    EXPECT_EQ(At(*r, 1).Value, "");
    GetUndoFactory().Undo();
    // Undo puts the values back; A1 returns as "12.00" and the report is marked modified again.
    EXPECT_EQ(At(*r, 0).Value, "12.00");
    EXPECT_EQ(At(*r, 1).Value, "甲");
    EXPECT_EQ(r->Modified, 1);

    // Loading a record outside an operation takes no copies.
    m_task.CurrentUserid = "U2";
    // Loading another unit outside an undo group leaves the undo list empty.
    r->LoadCurrentRecord(0);
    EXPECT_EQ(GetUndoFactory().UndoCount(), 0);

    // Analysis reports keep no copies of what they clear.
    auto list = Report(rkQueryList);
    // The list's table is never opened; the value is set in memory only.
    At(*list, 0).SetValue("3");
    {
        TUndoGroup group(texts::kUndoClearSheet);
        list->ClearCellValues();
        group.Commit();
    }
    GetUndoFactory().Undo();
    // Undo does not bring back a list's cleared value.
    EXPECT_EQ(At(*list, 0).Value, "");
}

TEST_F(RpDataTableTest, SelectiveSummaryAndAdjustStateKeepTheCells)
{
    auto r = Report();
    r->OpenDataTable();
    r->LoadCurrentRecord(0);
    At(*r, 0).SetText("5");
    r->PostCurrentRecord();

    // While a computed result is shown, loading another unit keeps the cells as they are.
    m_task.ShowingComputedResult = true;  // the cells show a summary's result
    At(*r, 0).SetValue("99");
    m_task.CurrentUserid = "U2";
    r->LoadCurrentRecord(0);
    EXPECT_EQ(At(*r, 0).Value, "99");
    // The load for U2 did not touch the table, so U2 has no record.
    EXPECT_EQ(r->MainTable->RecordCount(), 1);  // nothing appended for U2

    m_task.ShowingComputedResult = false;
    // A balance-mode bit for basic reports: the load replaces the cells but keeps Modified.
    m_task.BalanceMode = 1 << rkBasic;
    r->Modified = 1;
    r->LoadCurrentRecord(0);
    EXPECT_EQ(At(*r, 0).Value, "");
    EXPECT_EQ(r->Modified, 1);  // kept while values are shown adjusted
    m_task.BalanceMode = 0;
    r->LoadCurrentRecord(0);
    // Without balance mode the same load clears Modified.
    EXPECT_EQ(r->Modified, 0);
}

// A list analysis that sorts by indicators.
class SortedList : public TanalyseObj {
public:
    explicit SortedList(TReport* report) : TanalyseObj(report) {}
    // Returns one fixed indicator list, the indicator text followed by a semicolon.
    std::string GetSortIndicators() const override { return "销售额;"; }
    // The sort direction comes from the public Descending field, set before each report is opened.
    bool IsSortDescending() const override { return Descending; }
    bool Descending = false;
};

TEST_F(RpDataTableTest, ListsSortByTheirIndicatorCells)
{
    class SortCells : public TAbsentAnalysisSeam {
    public:
        // Maps the one indicator text used here to cell A1; any other text gives no cell.
        std::string GetSortCellNames(TReport&, const std::string& indicators) override
        {
            return indicators == "销售额;" ? std::string("A1") : std::string();
        }
    };
    InstallSeam<IAnalysisSeam>(m_app, std::make_unique<SortCells>());
    // The key of the task's period, unit and type as a string, extended by one more character in
    // each lookup below.
    const std::string row = "2024----U1                0";
    struct Case {
        int kind;
        bool descending;
        const char* sortPart;
        bool descendingTag;
        // The amounts are appended in this order; each case gives the order the main tag reads
        // them back in.
        const char* order;  // of the amounts 5, -30, 12, -4
    };
    const Case cases[] = {
        {rkQueryList, true, "ASCEND(A1)", true, "12 5 -4 -30 "},
        {rkQueryList, false, "ASCEND(A1)", false, "-30 -4 5 12 "},
        // Other kinds sort numbers through text: negative ones first, by -1000/x.
        {rkHoriList, false, "IIF(A1>=0, \"B\" + STR(A1,12,2),\"A\" + STR(-1000/A1,12,2))", false,
         "-30 -4 5 12 "},
        {rkHoriList, true, "IIF(A1>=0, \"B\" + STR(A1,12,2),\"A\" + STR(-1000/A1,12,2))", true,
         "12 5 -4 -30 "},
    };
    for (const Case& c : cases) {
        // Kind times ten plus the direction identifies each case.
        SCOPED_TRACE(c.kind * 10 + c.descending);
        auto r = Report(c.kind);
        auto object = TanalyseObj::Make<SortedList>(r.get());
        object->Descending = c.descending;
        r->AnalyseObj = std::move(object);
        // Each case gets its own table file, so a list of one kind never opens a table made by
        // another kind.
        r->OpenDataTableFile(
            m_dir.Str() + "sorted" + std::to_string(c.kind) + std::to_string(c.descending) + ".dbf", true);
        xbase::IndexTag* main = r->MainTable->Index()->FindTag("MainIndex");
        EXPECT_EQ(main->Expression(), std::string("BBQ+USERID+BTYPE+ISHJ+") + c.sortPart);
        EXPECT_EQ(main->Descending(), c.descendingTag);
        xbase::Table& t = *r->MainTable->Table();
        for (const char* amount : {"5", "-30", "12", "-4"}) {
            DbfGoRecord(t, AppendKeyRecord(&t, "2024----", "U1", "0", "", ""));
            RecSetField(t, "A1", amount);
            ASSERT_EQ(t.Flush(), 0);
        }
        // The main tag gives the key's rows sorted by A1 as the case expects.
        EXPECT_EQ(AmountsOfKey(t, row + "0"), c.order);
    }
    // Without the analysis module's cell lookup the list is not sorted by indicators.
    m_app.Remove<IAnalysisSeam>();
    auto r = Report(rkQueryList);
    r->AnalyseObj = TanalyseObj::Make<SortedList>(r.get());
    r->OpenDataTable();
    // The main tag holds only the key and tag fields, with no sort part.
    EXPECT_EQ(r->MainTable->Index()->FindTag("MainIndex")->Expression(), "BBQ+USERID+BTYPE+ISHJ");
}

TEST_F(RpDataTableTest, TemporaryIndicatorTablesKeyOnTheirUnitCell)
{
    auto r = Report(rkPlanar);
    // A temporary indicator report needs the analysis seam for its folder.
    r->IsTempIndicatorReport = 1;
    // Without that seam opening raises with this text.
    EXPECT_EQ(MessageOf([&] { r->OpenDataTable(); }), texts::kTempzbTablesUnavailable);
    class TempIndicators : public TAbsentAnalysisSeam {
    public:
        explicit TempIndicators(std::string folder) : m_folder(std::move(folder)) {}
        // All temporary indicator tables are placed in this folder.
        std::string GetTempzbFolder(TTask&) override { return m_folder; }
        TDataCell* FindUseridZbCell(TReport& report) override
        {
            // B1 is given as the unit cell that the main tag is keyed on.
            return report.GetCell(0, 1)->MainCell()->DataCell.get();
        }

    private:
        std::string m_folder;
    };
    InstallSeam<IAnalysisSeam>(m_app, std::make_unique<TempIndicators>(m_dir.Str() + "tempzb/"));
    r->OpenDataTable();
    // The table is made in the seam's folder under the report name.
    EXPECT_EQ(r->MainTable->FileNameOverride, m_dir.Str() + "tempzb/B1.Dbf");
    xbase::IndexTag* main = r->MainTable->Index()->FindTag("MainIndex");
    EXPECT_EQ(main->Expression(), "BBQ+USERID+BTYPE+ISHJ+B1");
    // These tables get no auxiliary index.
    EXPECT_EQ(r->MainTable->Index()->FindTag("AuxIndex"), nullptr);
    xbase::Table& t = *r->MainTable->Table();
    // Three rows with one unit code used twice.
    for (const auto& [unit, amount] : {std::pair{"甲", "1"}, {"乙", "2"}, {"甲", "3"}}) {
        DbfGoRecord(t, AppendKeyRecord(&t, "2024----", "U1", "0", "", ""));
        RecSetField(t, "B1", unit);
        RecSetField(t, "A1", amount);
        ASSERT_EQ(t.Flush(), 0);
    }
    // One row per unit code (甲 sorts before 乙): the repeated code stays out of the unique tag.
    EXPECT_EQ(AmountsOfKey(t, MakeRecordKey("2024----", "U1", "0") + "0"), "1 2 ");
    // The left-out row is still in the table.
    EXPECT_EQ(r->MainTable->RecordCount(), 3);
}

TEST_F(RpDataTableTest, SameUnitTablesSortByTheirDeletionMark)
{
    // Names B1 as the deletion-mark cell of same-unit reports.
    class DelTags : public TAbsentUnitSeam {
    public:
        TDataCell* FindDelTagCell(TReport& report) override
        {
            return report.GetCell(0, 1)->MainCell()->DataCell.get();
        }
    };
    InstallSeam<IUnitSeam>(m_app, std::make_unique<DelTags>());
    auto r = Report(rkPlanar);
    // A same-unit report is placed in the tempsamebbh folder and sorts by the deletion-mark cell
    // after the key fields.
    r->IsSameUnitReport = 1;
    r->D2KeyCells = "A1";
    r->OpenDataTable();
    EXPECT_EQ(r->MainTable->FileNameOverride, m_dir.Str() + "tempsamebbh/B1.Dbf");
    xbase::TableIndex& x = *r->MainTable->Index();
    EXPECT_EQ(x.FindTag("MainIndex")->Expression(), "BBQ+USERID+BTYPE+ISHJ+ASCEND(B1)");
    // The mark cell comes before the key cell's numeric sort part.
    EXPECT_EQ(x.FindTag("AuxIndex")->Expression(),
              "BBQ+USERID+BTYPE+ISHJ+ASCEND(B1)+IIF(A1>=0, \"B\" + STR(A1,12,2),\"A\" + STR(-1000/A1,12,2))");
    xbase::Table& t = *r->MainTable->Table();
    // Two rows: mark 1 with amount 1, then mark 0 with amount 2.
    for (const auto& [mark, amount] : {std::pair{"1", "1"}, {"0", "2"}}) {
        DbfGoRecord(t, AppendKeyRecord(&t, "2024----", "U1", "0", "", ""));
        RecSetField(t, "B1", mark);
        RecSetField(t, "A1", amount);
        ASSERT_EQ(t.Flush(), 0);
    }
    // The row marked 0 sorts first, so amount 2 is read before amount 1.
    EXPECT_EQ(AmountsOfKey(t, MakeRecordKey("2024----", "U1", "0") + "0"), "2 1 ");
}

}  // namespace
}  // namespace qs::api
