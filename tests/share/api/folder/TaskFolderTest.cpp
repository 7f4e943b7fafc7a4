// The task folder over real temporary folders: the tests of task files and folders, dataset
// descriptions, table files, and the staged folder changes that deletions and merges go through.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <stdexcept>

#include "lib/RtlText.h"
#include "platform/base/App.h"
#include "platform/encoding/Gbk.h"
#include "share/api/folder/FolderTransaction.h"
#include "share/api/folder/TaskFolder.h"
#include "share/api/folder/TaskRegMgr.h"
#include "share/api/report/CalcRpf.h"
#include "share/api/report/Cell.h"
#include "share/api/report/DataCell.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/RelTaskList.h"
#include "share/api/task/ScratchTask.h"
#include "share/api/task/Task.h"
#include "tests/share/api/folder/TaskFolderFixture.h"
#include "tests/support/MessageOf.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"

namespace qs::api {
namespace {

namespace stdfs = std::filesystem;
using test::FolderSnapshot;
using test::MessageOf;

// ---- task files and task folders ----

TEST(TaskFolderNames, TaskFilesAndTaskFolders)
{
    // Each folder below breaks one part of a task folder: "plain" lacks the ".qvf" ending,
    // "Other.QVF" holds TASK.TSK rather than TASK.PRJ, "empty.qvf" holds nothing, and
    // "dirtask.qvf" holds a folder named TASK.PRJ; only "sales.qvf" is whole.
    test::TempDir dir;
    dir.WriteFile("sales.qvf/task.prj", "x");
    dir.WriteFile("plain/TASK.PRJ", "x");
    dir.WriteFile("Other.QVF/TASK.TSK", "x");
    stdfs::create_directories(dir / "empty.qvf");
    stdfs::create_directories(dir / "dirtask.qvf/TASK.PRJ");  // a folder, not a file
    // The cases join names straight onto root, so its string ends in a separator.
    const std::string root = dir.Str();
    struct Case {
        std::string path;
        bool taskFile;
        bool taskFolder;
    };
    // No case expects both answers true: the file path counts only as a task file and the folder
    // path only as a task folder, and neither upper case nor backslashes change that.
    const Case cases[] = {
        {root + "sales.qvf/task.prj", true, false},
        {root + "SALES.QVF\\TASK.PRJ", true, false},  // a Windows-style name in another case
        {root + "sales.qvf", false, true},            // without a trailing separator
        {root + "Sales.Qvf\\", false, true},
        {root + "plain/TASK.PRJ", false, false},  // the folder's name does not end with ".QVF"
        {root + "plain", false, false},
        {root + "Other.QVF/TASK.TSK", false, false},
        {root + "Other.QVF", false, false},
        {root + "missing.qvf/task.prj", false, false},
        {root + "empty.qvf", false, false},
        {root + "dirtask.qvf/TASK.PRJ", false, false},
        {root + "dirtask.qvf", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsTaskFileName(c.path), c.taskFile) << c.path;
        EXPECT_EQ(IsTaskFolder(c.path), c.taskFolder) << c.path;
    }
}

TEST(TaskFolderNames, SubFoldersWhateverTheirCaseButNeverOutside)
{
    test::TempDir dir;
    stdfs::create_directories(dir / "data/Main_SS");
    stdfs::create_directories(dir / "outside");
    dir.WriteFile("data/file", "x");
    const std::string data = dir.Str() + "data/";
    // The folder on disk is "Main_SS", so the name is matched whatever its case.
    EXPECT_TRUE(SubFolderExists(data, "main_ss"));
    EXPECT_FALSE(SubFolderExists(data, "file"));
    // "outside" exists beside "data", yet a name that climbs out through ".." is refused.
    EXPECT_FALSE(SubFolderExists(data, "..\\outside"));
    // An empty name would be the data folder itself, and it is refused.
    EXPECT_FALSE(SubFolderExists(data, ""));
}

// ---- dataset descriptions ----

class TaskFolderDatasets : public ::testing::Test {
protected:
    // With the task file in the temporary folder, the task's data path and every dataset folder
    // below it lie inside dir.
    TaskFolderDatasets() { task.FileName = dir.Str() + "TASK.PRJ"; }
    App app;
    test::TempDir dir;
    TTask task;
};

TEST_F(TaskFolderDatasets, SameUnitFlagAndLinkedDataset)
{
    // Keys and folder names match whatever their case ("same" finds "Same", and "samebbh" and
    // "linkeddataset" are read), and a missing or blank LinkedDataset gives "main".
    dir.WriteFile("data/Same/UserInfo.INI", "UpId=1\r\nsamebbh=true\r\nLinkedDataset=main_ss\r\n");
    dir.WriteFile("data/Upper/Userinfo.ini",
                  "SameBBH=TRUE\r\nLinkedDataset=\r\n");  // the value is compared exactly
    // The file is GBK-encoded while the expected dataset name is UTF-8, so the value is expected
    // to come back converted.
    dir.WriteFile("data/国税/Userinfo.ini", enc::Utf8ToGbk("SameBBH=true\r\nlinkeddataset=地税\r\n"));
    dir.WriteFile("data/Blank/Userinfo.ini", "SameBBH=\r\n");
    dir.WriteFile("Userinfo.ini", "SameBBH=true\r\nLinkedDataset=Elsewhere\r\n");  // above the data folder
    stdfs::create_directories(dir / "data/NoFile");
    struct Case {
        std::string dataset;
        bool same;
        std::string linked;
    };
    // ".." and "..\\" would reach the Userinfo.ini above the data folder, which says true and
    // Elsewhere; expecting false and "main" means those names are refused.
    const Case cases[] = {
        {"same", true, "main_ss"}, {"Upper", false, "main"},  {"国税", true, "地税"},
        {"Blank", false, "main"},  {"NoFile", false, "main"}, {"Missing", false, "main"},
        {"..", false, "main"},     {"..\\", false, "main"},
    };
    // IsSameBbhDataset takes the data path and GetLinkedDataset the task; each gets the dataset
    // name exactly as the case gives it.
    for (const Case& c : cases) {
        EXPECT_EQ(IsSameBbhDataset(task.GetDataPath(), c.dataset), c.same) << c.dataset;
        EXPECT_EQ(GetLinkedDataset(task, c.dataset), c.linked) << c.dataset;
    }
}

TEST_F(TaskFolderDatasets, FoldersMadeWhenAskedForFoundWhateverTheirCase)
{
    stdfs::create_directories(dir / "TempForUpdate");
    stdfs::create_directories(dir / "Data/地税");
    EXPECT_EQ(GetUpdateFolder(task), dir.Str() + "TempForUpdate/");
    // The folder on disk is spelled "Data", and the returned path keeps that spelling.
    EXPECT_EQ(GetTaxDatasetPath(task, TTaxDataset::Local), dir.Str() + "Data/地税/");
    // The foreign-tax folder does not exist yet; asking for its path makes it, as the next line
    // checks.
    EXPECT_EQ(GetTaxDatasetPath(task, TTaxDataset::Foreign), dir.Str() + "Data/外税/");
    EXPECT_TRUE(stdfs::is_directory(dir / "Data/外税"));
}

TEST_F(TaskFolderDatasets, MainInformationTableWithOtherUnits)
{
    EXPECT_FALSE(MainXxbHasOtherUnits(task, "A1"));  // no table: nothing stands in the way
    stdfs::create_directories(dir / "Data/Main");
    TRpDataset table;
    // The override puts the table at Data/Main/XXB.DBF, the file the check reads through the task.
    table.FileNameOverride = (dir / "Data/Main/XXB.DBF").string();
    table.FieldDefs = {{"BBQ", 'C', 8, 0, true}, {"USERID", 'C', 18, 0, true}, {"BTYPE", 'C', 1, 0, true}};
    table.TagDefs = {{"MainIndex", "BBQ+USERID+BTYPE", "", 0, false}};
    table.CreateTable();
    // Each record is one period, unit code and type, added under the index built with the table.
    const auto add = [&](const char* bbq, const char* userid, const char* btype) {
        table.AppendStart();
        table.SetFieldText("BBQ", bbq);
        table.SetFieldText("USERID", userid);
        table.SetFieldText("BTYPE", btype);
        table.PostAppend();
    };
    add("2024----", "A1", "0");
    add("2025----", "A1", "0");
    // The table is closed before each check and opened again to add more.
    table.Close();
    EXPECT_FALSE(MainXxbHasOtherUnits(task, "A1"));  // every record is that base unit
    // No record belongs to B2, so the A1 records count as other units for it.
    EXPECT_TRUE(MainXxbHasOtherUnits(task, "B2"));

    table.Open();
    add("2025----", "A1", "9");  // the same code as a summary unit
    table.Close();
    // Same code and period but type "9": the unit counts as other, so the type takes part in the
    // comparison, not the code alone.
    EXPECT_TRUE(MainXxbHasOtherUnits(task, "A1"));
}

// ---- table files ----

TEST(TaskFolderTables, TheThreeFilesOfATableGoTogether)
{
    struct Case {
        const char* name;
        void (*remove)(std::string_view);
    };
    // Each function gets a fresh temporary folder, so both start from the same five files and must
    // leave the same result.
    for (const Case& c : {Case{"delete", &DeleteTableFiles}, Case{"remove", &RemoveTableFiles}}) {
        test::TempDir dir;
        // The table's three files differ in the case of their extensions; B1.txt shares the stem
        // and B10.dbf a prefix, and both must survive.
        dir.WriteFile("data/main/B1.DBF", "d");
        dir.WriteFile("data/main/b1.cdx", "c");
        dir.WriteFile("data/main/B1.Fpt", "f");
        dir.WriteFile("data/main/B1.txt", "kept");
        dir.WriteFile("data/main/B10.dbf", "another table");
        // The path is given in another case and with backslashes, and still finds all three files.
        c.remove(dir.Str() + "DATA\\Main\\b1.Dbf");
        EXPECT_EQ(FolderSnapshot(dir.Path()),
                  (std::map<std::string, std::string>{{"data/", ""},
                                                      {"data/main/", ""},
                                                      {"data/main/B1.txt", "kept"},
                                                      {"data/main/B10.dbf", "another table"}}))
            << c.name;
        c.remove(dir.Str() + "data/main/none.dbf");  // nothing there: nothing happens
    }
}

// ---- staged folder changes ----

class FolderTransactionTest : public ::testing::Test {
protected:
    FolderTransactionTest()
    {
        dir.WriteFile("a.txt", "old a");
        dir.WriteFile("sub/b.txt", "old b");
        dir.WriteFile("gone.txt", "old gone");
        // The length 12 is given because the bytes hold a NUL that would otherwise end the string;
        // the copy must carry it over.
        dir.WriteFile("src.bin", std::string("copied\0bytes", 12));
    }
    // The order sets the step numbers the failure test counts on: step 2 is the deletion of
    // gone.txt, and the steps around it write files.
    void Stage(TFolderTransaction& t)
    {
        t.Put(Path("a.txt"), "new a");
        t.Copy(Path("src.bin"), Path("new/deeper/c.bin"));
        t.Remove(Path("gone.txt"));
        t.Put(Path("sub/b.txt"), "new b");
        t.Remove(Path("never-there.txt"));
    }
    std::string Path(const std::string& name) const { return dir.Str() + name; }
    test::TempDir dir;
};

TEST_F(FolderTransactionTest, CommitPutsEveryChangeInPlace)
{
    TFolderTransaction t;
    Stage(t);
    const auto before = FolderSnapshot(dir.Path());
    EXPECT_EQ(before.count("a.txt"), 1u);
    EXPECT_EQ(before.at("a.txt"), "old a");  // staged, not yet in place
    t.Commit();
    // gone.txt is removed, never-there.txt stays absent, the copy makes both missing folders on
    // its way, src.bin stays where it was, and no further entry means no staged file is left.
    EXPECT_EQ(FolderSnapshot(dir.Path()),
              (std::map<std::string, std::string>{{"a.txt", "new a"},
                                                  {"new/", ""},
                                                  {"new/deeper/", ""},
                                                  {"new/deeper/c.bin", std::string("copied\0bytes", 12)},
                                                  {"src.bin", std::string("copied\0bytes", 12)},
                                                  {"sub/", ""},
                                                  {"sub/b.txt", "new b"}}));
}

TEST_F(FolderTransactionTest, AFailedStepUndoesTheStepsBeforeIt)
{
    // Taken before anything is staged; every round must end back at this state.
    const auto before = FolderSnapshot(dir.Path());
    // Each round makes a different one of the four steps fail.
    for (std::size_t failing = 0; failing < 4; ++failing) {
        {
            TFolderTransaction t;
            Stage(t);
            // BeforeStep is called with each step's index before that step runs; throwing from it
            // makes the step fail.
            t.BeforeStep = [failing](std::size_t step) {
                if (step == failing) throw std::runtime_error("disk gone");
            };
            // The error names what could not be done to which file.
            const std::string what =
                failing == 2 ? "can not delete file :" + Path("gone.txt") : "can not create file :";
            EXPECT_EQ(MessageOf([&] { t.Commit(); }).rfind(what, 0), 0u) << failing;
        }
        // The transaction is out of scope here, so the comparison also covers what its destruction
        // leaves; failing at step 3 means steps 0 to 2 were undone.
        EXPECT_EQ(FolderSnapshot(dir.Path()), before) << "failing at step " << failing;
    }
}

TEST_F(FolderTransactionTest, AStagingFailureLeavesNothingBehind)
{
    // A folder with content holds the name sub/folder.txt, so a file of that name cannot be staged
    // over it.
    stdfs::create_directories(dir / "sub/folder.txt/inner");
    const auto before = FolderSnapshot(dir.Path());
    {
        TFolderTransaction t;
        Stage(t);
        EXPECT_THROW(t.Put(Path("sub/folder.txt"), "x"), qs::Exception);  // a folder holds that name
        EXPECT_THROW(t.Copy(Path("missing.bin"), Path("sub/d.bin")), qs::Exception);
    }
    // The transaction was destroyed without Commit, so its staged changes, those from Stage
    // included, leave nothing in the folder.
    EXPECT_EQ(FolderSnapshot(dir.Path()), before);
}

TEST_F(FolderTransactionTest, ATargetStagedTwiceTakesTheLaterChange)
{
    TFolderTransaction t;
    t.Put(Path("a.txt"), "first");
    t.Put(Path("a.txt"), "second");
    t.Put(Path("fresh.txt"), "made");
    t.Remove(Path("fresh.txt"));  // not there yet, but staged: the removal wins
    t.Remove(Path("gone.txt"));
    t.Put(Path("gone.txt"), "back");
    // One step per target: a.txt keeps the second Put, fresh.txt the removal, gone.txt the Put.
    EXPECT_EQ(t.StepCount(), 3u);
    t.Commit();
    EXPECT_EQ(test::ReadFileBytes(dir / "a.txt"), "second");
    EXPECT_EQ(test::ReadFileBytes(dir / "gone.txt"), "back");
    EXPECT_FALSE(stdfs::exists(dir / "fresh.txt"));
    // Five entries: a.txt, gone.txt, src.bin, sub/ and sub/b.txt.
    EXPECT_EQ(FolderSnapshot(dir.Path()).size(), 5u);  // no staged copy left over
}

}  // namespace
}  // namespace qs::api

namespace qs::api {
namespace {

namespace stdfs = std::filesystem;

// ---- the task registry and related tasks ----

class TaskFolderRegistry : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::InstallScriptedUi();
        // The related task is written with period type 3 while the main task has 1, so each result
        // tells which task it came from.
        test::WriteTaskFolder(dir / "rel.qvf", {}, [](TTask& t) { t.BbqType = 3; });
        task.FileName = dir.Str() + "main.qvf/TASK.PRJ";
        task.BbqType = 1;
        // "Rel" is listed under "{G}", which a test registers; "Unregistered" is listed under
        // "{H}", which no test registers.
        task.RelTasks->Add("{G}", "Rel", "related", "{V}");
        task.RelTasks->Add("{H}", "Unregistered", "", "{V}");
    }
    test::TempDir dir;
    // Built from dir, so it must be declared after it, since members are made in declaration
    // order; it points the registry into the temporary folder.
    test::ScopedEnv registry{"QUILLSTACK_REGISTRY_DIR", dir.Str() + "registry"};
    App app;
    TTask task;
};

TEST_F(TaskFolderRegistry, RegisteredTaskFile)
{
    EXPECT_FALSE(IsTaskRegistered(task));
    // The registry holds "MAIN.QVF/task.prj" while the task's file is "main.qvf/TASK.PRJ".
    GetRpTaskRegMgr().RegisterTask("{M}", "{V}", "", "main", dir.Str() + "MAIN.QVF/task.prj");
    EXPECT_TRUE(IsTaskRegistered(task));  // the registry's spelling may differ in case
}

TEST_F(TaskFolderRegistry, PeriodTypeOfARelatedTask)
{
    const std::string relFile = (dir / "rel.qvf/TASK.PRJ").string();
    GetRpTaskRegMgr().RegisterTask("{G}", "{V}", "", "related", relFile);
    stdfs::create_directories(dir / "rel.qvf/data");  // where a task that goes keeps its period list
    {
        TScratchTask settle;  // what loading writes (fresh identities) is in place before the snapshot
        settle.task.LoadFromFile(relFile, false);
    }
    const auto before = FolderSnapshot(dir / "rel.qvf");
    // Starting at 99 shows whether a call left the value untouched.
    std::uint8_t type = 99;
    EXPECT_TRUE(GetRelTaskBbqType(task, " ", type));
    EXPECT_EQ(type, 1);  // no name: the task's own
    // "REL" finds the listed "Rel" whatever its case, and the type comes from rel.qvf's task file.
    EXPECT_TRUE(GetRelTaskBbqType(task, "REL", type));
    EXPECT_EQ(type, 3);
    EXPECT_EQ(FolderSnapshot(dir / "rel.qvf"), before);  // only read: no period list or history written
    type = 99;
    // Listed but never registered, and not listed at all: both fail and leave type as it was.
    EXPECT_FALSE(GetRelTaskBbqType(task, "Unregistered", type));
    EXPECT_FALSE(GetRelTaskBbqType(task, "None", type));
    EXPECT_EQ(type, 99);

    // Read once per task file: a later change of the file is not seen while the program runs ...
    test::WriteTaskFolder(dir / "rel.qvf", {}, [](TTask& t) { t.BbqType = 5; });
    EXPECT_TRUE(GetRelTaskBbqType(task, "rel", type));
    EXPECT_EQ(type, 3);
    // ... but a task file that is gone is.
    stdfs::remove(relFile);
    EXPECT_FALSE(GetRelTaskBbqType(task, "rel", type));
}

// ---- tax-authority datasets ----

class TaskFolderTaxDatasets : public ::testing::Test {
protected:
    // Two reports each get one numeric data cell; the tag "SDGS", the user id "000000" and the
    // tax-authority cell are the three conditions the first test undoes one at a time.
    TaskFolderTaxDatasets()
    {
        task.FileName = dir.Str() + "TASK.PRJ";
        task.TaskTag = "SDGS";
        task.RegInfo->UserId = "000000";
        for (const char* name : {"XXB", "B1"}) {
            auto report = MakeOwned<TcalcRpf>(&task);
            report->Name = name;
            report->SetGridSize(1, 1);
            TDataCell& cell = *report->GetCell(0, 0)->MainCell()->GetDataCell();
            cell.DataType = dtN;
            cell.Width = 12;
            report->IndexCells();
            // Only the first report, XXB, gives the tax-authority cell.
            if (!task.TaxAuthorityCell) task.TaxAuthorityCell = &cell;
            task.AddReport(AdoptOwned<TReport>(std::move(report)));
        }
    }
    // The array's order must follow the values of TTaxDataset, since the cast value picks the
    // table; get() gives nullptr for a table not made, which the test's ASSERT catches.
    TRpDataset* Table(const char* report, TTaxDataset which) const
    {
        TReport* r = task.FindReport(report);
        const std::unique_ptr<TRpDataset>* tables[] = {&r->NationalTaxTable, &r->LocalTaxTable,
                                                       &r->ForeignTaxTable};
        return tables[static_cast<int>(which)]->get();
    }
    App app;
    test::TempDir dir;
    TTask task;
};

TEST_F(TaskFolderTaxDatasets, OnlyTasksWithTaxAuthorityDatasetsOpenThem)
{
    struct Case {
        const char* what;
        void (*spoil)(TTask&);
    };
    const Case cases[] = {
        {"not an SD task", [](TTask& t) { t.TaskTag = "GS"; }},
        {"registered as another unit", [](TTask& t) { t.RegInfo->UserId = "000001"; }},
        {"no tax-authority cell", [](TTask& t) { t.TaxAuthorityCell = nullptr; }},
    };
    // Each case spoils one condition, then all three are restored so the next case meets only its
    // own change.
    for (const Case& c : cases) {
        TTask& t = task;
        const std::string tag = t.TaskTag, user = t.RegInfo->UserId;
        TDataCell* cell = t.TaxAuthorityCell;
        c.spoil(t);
        EXPECT_FALSE(t.HasTaxAuthorityDatasets()) << c.what;
        // With recreate false and the task not qualifying, not even the data folder is made.
        OpenTaxDatasets(t, false);
        EXPECT_FALSE(stdfs::exists(dir / "data")) << c.what;
        t.TaskTag = tag;
        t.RegInfo->UserId = user;
        t.TaxAuthorityCell = cell;
    }
    // With everything restored the task qualifies again, so each case failed for its own reason.
    EXPECT_TRUE(task.HasTaxAuthorityDatasets());
}

TEST_F(TaskFolderTaxDatasets, ThreeTablesPerReportOpenedAndRewound)
{
    stdfs::create_directories(dir / "DATA/国税");  // an existing folder is used whatever its case
    OpenTaxDatasets(task, false);
    for (const char* report : {"XXB", "B1"})
        for (TTaxDataset which : {TTaxDataset::National, TTaxDataset::Local, TTaxDataset::Foreign}) {
            TRpDataset* table = Table(report, which);
            ASSERT_TRUE(table && table->Active()) << report;
            EXPECT_TRUE(
                stdfs::exists(stdfs::path(GetTaxDatasetPath(task, which)) / (std::string(report) + ".Dbf")));
        }
    // The existing "DATA" spelling is used for the national folder and also for the newly made
    // foreign one.
    EXPECT_TRUE(stdfs::exists(dir / "DATA/国税/B1.Dbf"));
    EXPECT_TRUE(stdfs::exists(dir / "DATA/外税/XXB.Dbf"));

    TRpDataset& local = *Table("B1", TTaxDataset::Local);
    for (const char* userid : {"U1", "U2"}) {
        local.AppendStart();
        local.SetFieldText("USERID", userid);
        local.PostAppend();
    }
    // The cursor moves to U2 so the rewind has something to undo.
    local.GoBottom();
    RewindTaxDatasets(task);
    EXPECT_EQ(lib::Trim(local.GetFieldText("USERID")), "U1");

    // Opening again keeps the open tables (and their records); with recreate only tables not open yet
    // are made afresh.
    OpenTaxDatasets(task, true);
    EXPECT_EQ(local.RecordCount(), 2);
    task.FindReport("B1")->LocalTaxTable->Close();
    OpenTaxDatasets(task, true);
    // Once closed the table counts as not open, so recreate makes it afresh and empty.
    EXPECT_EQ(task.FindReport("B1")->LocalTaxTable->RecordCount(), 0);
}

}  // namespace
}  // namespace qs::api
