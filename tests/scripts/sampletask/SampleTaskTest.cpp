// The sample task folder loads whole: the task file with its reports, the unit list, and the data of every
// unit in both periods read back through the report data tables.
#include <gtest/gtest.h>

#include <filesystem>

#include "lib/FileZip.h"
#include "lib/IntList.h"
#include "lib/NumFormat.h"
#include "lib/Stream.h"
#include "platform/base/App.h"
#include "platform/base/Seam.h"
#include "platform/encoding/Gbk.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/folder/ZipTaskArchive.h"
#include "share/api/report/DataCell.h"
#include "share/api/report/Report.h"
#include "share/api/seams/TransportSeam.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/storage/UserList.h"
#include "share/api/task/Task.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"

namespace qs::sample {
namespace {

using namespace qs::api;

TEST(SampleTask, LoadsWhole)
{
    App app;
    test::InstallScriptedUi();  // any question during loading fails the test
    test::TempDir dir;
    // MakeSampleTask returns the reports, units and periods it wrote. Every check below compares
    // what loads from the folder against that list.
    const TSampleTask sample = MakeSampleTask(dir.Str() + "sample");

    TTask task;
    task.LoadFromFolder(dir.Str() + "sample", true);
    ASSERT_EQ(task.Reports.size(), sample.Reports.size());
    // With the counts equal and every listed name found, the loaded task has neither more nor
    // fewer reports than the sample.
    for (const std::string& name : sample.Reports) ASSERT_NE(task.FindReport(name), nullptr) << name;
    EXPECT_EQ(task.GetXxbReport()->Name, "XXB");
    EXPECT_EQ(task.FindReport("B1")->AuditItems.Count(), 7);  // the built-in check and six lines
    EXPECT_EQ(task.FindReport("B1")->DataCells[2]->FormulaExp.Zz, "B1-B2");
    EXPECT_EQ(task.FindReport("P1")->Kind, rkPlanar);

    TUserList units;
    // The empty second argument loads all four units. Loading again with the first unit's id
    // leaves three of them.
    units.LoadUsers(task.Folder() + "userlist/userlist.Dbf", "");
    ASSERT_EQ(units.UserCount(), 4);
    const TUser* top = units.FindUser(sample.Units[0].UserId, "9");
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->UserName, "南京汇总单位");
    units.LoadUsers(task.Folder() + "userlist/userlist.Dbf", sample.Units[0].UserId);
    EXPECT_EQ(units.UserCount(), 3);

    TReport& xxb = *task.GetXxbReport();
    TReport& b1 = *task.FindReport("B1");
    TReport& p1 = *task.FindReport("P1");
    // Each table is opened once. LoadCurrentRecord reads the record chosen by the task's current
    // period, unit id and Btype, so all three are set before every load.
    xxb.OpenDataTable();
    b1.OpenDataTable();
    p1.OpenDataTable();
    for (std::size_t p = 0; p < sample.Periods.size(); ++p)
        for (std::size_t u = 0; u < sample.Units.size(); ++u) {
            task.CurrentBbq = sample.Periods[p];
            task.CurrentUserid = sample.Units[u].UserId;
            task.CurrentBtype = sample.Units[u].Btype;
            b1.LoadCurrentRecord(0);
            // An unparsable value reads as -1 instead of a number, so it cannot silently pass as
            // an amount.
            EXPECT_EQ(lib::StrToDoubleDef(b1.DataCells[0]->Value, -1),
                      TSampleTask::AmountOf(static_cast<int>(u), static_cast<int>(p)))
                << u << " " << p;
            xxb.LoadCurrentRecord(0);
            EXPECT_EQ(xxb.DataCells[0]->Value, sample.Units[u].UserName);
            // LocateCurrentRecord positions MainTable on that record, so its raw fields can be
            // read directly.
            ASSERT_TRUE(xxb.LocateCurrentRecord());
            EXPECT_EQ(RecGetUsername(*xxb.MainTable->Table()),
                      sample.Units[u].UserName);  // the unit-name cell's field
            EXPECT_EQ(RecGetUpid(*xxb.MainTable->Table()), sample.Units[u].Upid);
            lib::TIntList rows;
            const std::string key =
                MakeRecordKey(sample.Periods[p], sample.Units[u].UserId, sample.Units[u].Btype);
            // The record key gets "0" appended, and the planar report must hold two rows for each
            // unit and period.
            CollectKeyRecNos(*p1.MainTable->Table(), key + "0", rows);
            EXPECT_EQ(rows.Count(), 2);
        }
    // There is one B1 record per unit and period: 4 units times 2 periods gives 8.
    EXPECT_EQ(b1.MainTable->RecordCount(), 8);
}

// The sample is a task that packing accepts (every file it queues exists, "desktop.ini" among them), and
// it carries its period list.
TEST(SampleTask, PacksAndListsItsPeriods)
{
    App app;
    test::InstallScriptedUi();
    // Only GetReportPackageFile is replaced. It hands packing the report's own file, so no
    // transport is needed.
    class FileTransport : public TAbsentTransportSeam {
    public:
        std::string GetReportPackageFile(TReport& report) override { return report.GetFileName(); }
    };
    InstallSeam<ITransportSeam>(app, std::make_unique<FileTransport>());
    test::TempDir dir;
    const TSampleTask sample = MakeSampleTask(dir.Str() + "sample");

    // The period list is GBK text with one period per line, each ending in CRLF, in the sample's
    // order.
    EXPECT_EQ(enc::GbkToUtf8(lib::ReadFileToString(dir.Str() + "sample/data/BBqList.LST")),
              sample.Periods[0] + "\r\n" + sample.Periods[1] + "\r\n");
    auto task = TTask::Open(dir.Str() + "sample/TASK.PRJ", true);
    task->LoadBbqList();
    EXPECT_EQ(task->BbqList, sample.Periods);

    auto zip = lib::FileZip_old::TFileZip::CreateFile(dir.Str() + "pack.zip");
    TZipTaskArchive archive(*zip);
    std::vector<std::string> temporaries;
    EXPECT_NO_THROW(temporaries = AddTaskToArchive(*task, archive, false));
    zip->Save();
    // The temporary files returned by packing are deleted only after Save has written the archive.
    for (const std::string& file : temporaries) std::filesystem::remove(file);
    EXPECT_GT(std::filesystem::file_size(dir.Str() + "pack.zip"), 0u);
}

}  // namespace
}  // namespace qs::sample
