// The task's change log: rows written into "_LOG/ChangeLOG.DBF" and read back through the table engine,
// an older layout replaced, and the rows an "SD" task's report writes when it posts changed values.
#include "share/api/task/ChangeLog.h"

#include <gtest/gtest.h>

#include "platform/base/App.h"
#include "platform/base/Seam.h"
#include "platform/fs/Path.h"
#include "platform/xbase/Index.h"
#include "platform/xbase/Table.h"
#include "share/api/report/CalcRpf.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/seams/AuditSeam.h"
#include "share/api/storage/DbfAccess.h"
#include "share/api/storage/Tdm.h"
#include "share/api/task/Task.h"
#include "tests/support/TempDir.h"

namespace qs::api {
namespace {

class ChangeLogTest : public ::testing::Test {
protected:
    ChangeLogTest() { m_task.FileName = m_dir.Str() + "TASK.PRJ"; }

    std::string LogFile() const { return m_dir.Str() + "_LOG/ChangeLOG.DBF"; }

    // Every row of the log file as the engine reads it, field by field in the given order.
    std::vector<std::vector<std::string>> ReadRows(const std::vector<std::string>& fields)
    {
        m_task.UpdateLog.reset();  // closes the task's table
        auto table = xbase::Table::Open(dm().CBEngine1(), LogFile());
        std::vector<std::vector<std::string>> rows;
        for (int rc = table->Top(); rc == xbase::code::kSuccess; rc = table->Skip(1)) {
            std::vector<std::string> row;
            for (const std::string& f : fields) row.push_back(DbfGetFieldText(*table, f));
            rows.push_back(row);
        }
        table->Close();
        return rows;
    }

    App m_app;
    test::TempDir m_dir;
    TTask m_task;
};

TEST_F(ChangeLogTest, RowsReadBackWithTheLayoutAndTags)
{
    TChangeLogRow row;
    row.Bbq = "2024----";
    row.Userid = "370102";
    row.Btype = "0";
    row.RegId = "R01";
    row.Computer = "desk-7";
    row.UserName = "济南市历下区税务局";
    row.Rpf = "B1";
    row.CellName = "B1->A1";
    row.Value = "6.00";
    row.OldValue = "5";
    row.UpdateTime = 45366.5;  // 2024-03-15 12:00
    row.Code = "0101";
    m_task.GetUpdateLogTable().WriteRow(row);
    // Texts longer than their field are cut on whole characters: CELLNAME holds 20 bytes, and each of
    // these characters takes two.
    row.CellName = "B1->" + std::string("一二三四五六七八九");
    row.Value = "123456789012345678";
    m_task.GetUpdateLogTable().WriteRow(row);

    xbase::Table* live = m_task.GetUpdateLogTable().Table();
    EXPECT_EQ(live->NumFields(), 12);
    EXPECT_EQ(m_task.GetUpdateLogTable().Index()->Selected()->Name(), "MAININDEX");
    EXPECT_EQ(m_task.GetUpdateLogTable().Index()->FindTag("MAININDEX")->Expression(),
              "BBQ+USERID+BTYPE+REGID");
    EXPECT_EQ(m_task.GetUpdateLogTable().Index()->FindTag("REGINDEX")->Expression(), "BBQ+REGID");
    EXPECT_NEAR(DbfGetDateTime(*live, "UPDATETIME"), 45366.5, 1e-6);

    const auto rows = ReadRows({"BBQ", "USERID", "BTYPE", "REGID", "COMPUTER", "USERNAME", "RPF", "CELLNAME",
                                "VALUE", "OLDVALUE", "CODE"});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"2024----", "370102", "0", "R01", "desk-7",
                                                 "济南市历下区税务局", "B1", "B1->A1", "6.00", "5", "0101"}));
    EXPECT_EQ(rows[1][7], "B1->一二三四五六七八");
    EXPECT_EQ(rows[1][8], "123456789012345");
}

TEST_F(ChangeLogTest, AnOlderLayoutIsReplaced)
{
    fs::CreateFolders(m_dir.Str() + "_LOG/");
    std::vector<xbase::FieldInfo> old = TUpdatelogTable::Fields();
    old.erase(old.begin() + 4);  // no USERNAME
    ASSERT_EQ(old[4].name, "COMPUTER");
    xbase::Table::Create(dm().CBEngine1(), LogFile(), old, {})->Close();

    TUpdatelogTable& log = m_task.GetUpdateLogTable();
    EXPECT_NE(log.Table()->FieldByName("USERNAME"), nullptr);
    EXPECT_EQ(log.RecordCount(), 0);
    EXPECT_NE(log.Index()->FindTag("MAININDEX"), nullptr);
}

TEST_F(ChangeLogTest, PostedChangesOfAnSdTaskAreLogged)
{
    m_task.CurrentBbq = "2024----";
    m_task.CurrentUserid = "U1";
    m_task.CurrentBtype = "0";
    m_task.TaskTag = "SD2024";
    TcalcRpf r(&m_task);
    r.Name = "B1";
    r.SetGridSize(1, 1);
    TDataCell& cell = *r.GetCell(0, 0)->MainCell()->GetDataCell();
    cell.DataType = dtN;
    cell.Width = 12;
    cell.Decimals = 2;
    r.IndexCells();
    r.OpenDataTable();
    r.LoadCurrentRecord(0);
    // Loading made the unit's record at once, so the first value changes an empty stored one ("0").
    cell.SetText("5");
    r.PostCurrentRecord();
    cell.SetText("5.0");  // numerically the same: no row
    r.Modified = 1;
    r.PostCurrentRecord();
    cell.SetText("6");
    r.PostCurrentRecord();
    const auto rows = ReadRows({"BBQ", "USERID", "RPF", "CELLNAME", "VALUE", "OLDVALUE"});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"2024----", "U1", "B1", "B1->A1", "5.00", "0"}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"2024----", "U1", "B1", "B1->A1", "6.00", "5"}));

    // A writer installed by the audit subsystem takes the rows instead.
    std::vector<TChangeLogRow> taken;
    class LogWriter : public TAbsentAuditSeam {
    public:
        explicit LogWriter(std::vector<TChangeLogRow>& taken) : m_taken(taken) {}
        void WriteChangeLogRow(TTask&, const TChangeLogRow& row) override { m_taken.push_back(row); }

    private:
        std::vector<TChangeLogRow>& m_taken;
    };
    InstallSeam<IAuditSeam>(m_app, std::make_unique<LogWriter>(taken));
    cell.SetText("7");
    r.PostCurrentRecord();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].Value, "7.00");
    EXPECT_EQ(ReadRows({"VALUE"}).size(), 2u);
}

}  // namespace
}  // namespace qs::api
