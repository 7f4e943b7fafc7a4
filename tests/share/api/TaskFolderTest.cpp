// The task folder over real temporary folders: the tests of task files and folders, dataset
// descriptions, table files, and the staged folder changes that deletions and merges go through.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <stdexcept>

#include "platform/base/App.h"
#include "platform/encoding/Gbk.h"
#include "share/api/FolderTransaction.h"
#include "share/api/RpDataset.h"
#include "share/api/Task.h"
#include "share/api/TaskFolder.h"
#include "tests/share/api/TaskFolderFixture.h"
#include "tests/support/TempDir.h"

namespace qs::api {
namespace {

namespace stdfs = std::filesystem;
using test::FolderSnapshot;

// ---- task files and task folders ----

TEST(TaskFolderNames, TaskFilesAndTaskFolders)
{
    // sales.qvf is the one complete task. plain lacks the ".qvf" ending, Other.QVF holds TASK.TSK
    // instead of TASK.PRJ, empty.qvf holds nothing, and dirtask.qvf has a folder where the file
    // should be.
    test::TempDir dir;
    dir.WriteFile("sales.qvf/task.prj", "x");
    dir.WriteFile("plain/TASK.PRJ", "x");
    dir.WriteFile("Other.QVF/TASK.TSK", "x");
    stdfs::create_directories(dir / "empty.qvf");
    stdfs::create_directories(dir / "dirtask.qvf/TASK.PRJ");  // a folder, not a file
    const std::string root = dir.Str();
    struct Case {
        std::string path;
        bool taskFile;
        bool taskFolder;
    };
    // Only TASK.PRJ as a file inside a ".qvf" folder counts as a task file, in any letter case and
    // with either separator. Only that folder itself, with or without a trailing separator, counts
    // as a task folder. The empty path is neither.
    const Case cases[] = {
        {root + "sales.qvf/task.prj", true, false},
        {root + "SALES.QVF\\TASK.PRJ", true, false},  // a Windows-style name in another case
        {root + "sales.qvf", false, true},              // without a trailing separator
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
    // Both predicates run on every path, so a file is never also taken for a folder, and the
    // reverse.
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
    // The lookup ignores letter case ("main_ss" finds "Main_SS"). A plain file does not count, a
    // name leading out of data/ is refused even though "outside" exists, and an empty name gives
    // false.
    EXPECT_TRUE(SubFolderExists(data, "main_ss"));
    EXPECT_FALSE(SubFolderExists(data, "file"));
    EXPECT_FALSE(SubFolderExists(data, "..\\outside"));
    EXPECT_FALSE(SubFolderExists(data, ""));
}

// ---- dataset descriptions ----

class TaskFolderDatasets : public ::testing::Test {
protected:
    // Only the task file's name is set. The data path and the dataset folders are looked up from
    // its folder.
    TaskFolderDatasets() { task.FileName = dir.Str() + "TASK.PRJ"; }
    App app;
    test::TempDir dir;
    TTask task;
};

TEST_F(TaskFolderDatasets, SameUnitFlagAndLinkedDataset)
{
    // Key names match in any case, and so does the dataset name: "same" finds "Same".
    dir.WriteFile("data/Same/UserInfo.INI", "UpId=1\r\nsamebbh=true\r\nLinkedDataset=main_ss\r\n");
    dir.WriteFile("data/Upper/Userinfo.ini", "SameBBH=TRUE\r\nLinkedDataset=\r\n");  // the value is compared exactly
    // This file is GBK-encoded, and its values come back as the decoded "地税".
    dir.WriteFile("data/国税/Userinfo.ini", enc::Utf8ToGbk("SameBBH=true\r\nlinkeddataset=地税\r\n"));
    dir.WriteFile("data/Blank/Userinfo.ini", "SameBBH=\r\n");
    dir.WriteFile("Userinfo.ini", "SameBBH=true\r\nLinkedDataset=Elsewhere\r\n");  // above the data folder
    stdfs::create_directories(dir / "data/NoFile");
    struct Case {
        std::string dataset;
        bool same;
        std::string linked;
    };
    // A missing file, a missing folder, a blank flag or an empty link gives false and "main". A
    // flag reads true only as exactly "true", so "TRUE" is false. ".." and "..\\" also fall back,
    // so the Userinfo.ini above the data folder is never read.
    const Case cases[] = {
        {"same", true, "main_ss"}, {"Upper", false, "main"}, {"国税", true, "地税"},   {"Blank", false, "main"},
        {"NoFile", false, "main"}, {"Missing", false, "main"}, {"..", false, "main"}, {"..\\", false, "main"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsSameBbhDataset(task.GetDataPath(), c.dataset), c.same) << c.dataset;
        EXPECT_EQ(GetLinkedDataset(task, c.dataset), c.linked) << c.dataset;
    }
}

TEST_F(TaskFolderDatasets, MainInformationTableWithOtherUnits)
{
    EXPECT_FALSE(MainXxbHasOtherUnits(task, "A1"));  // no table: nothing stands in the way
    stdfs::create_directories(dir / "Data/Main");
    TRpDataset table;
    // The table is placed at Data/Main/XXB.DBF, where MainXxbHasOtherUnits finds it for this task.
    table.FileNameOverride = (dir / "Data/Main/XXB.DBF").string();
    table.FieldDefs = {{"BBQ", 'C', 8, 0, true}, {"USERID", 'C', 18, 0, true}, {"BTYPE", 'C', 1, 0, true}};
    table.TagDefs = {{"MainIndex", "BBQ+USERID+BTYPE", "", 0, false}};
    table.CreateTable();
    const auto add = [&](const char* bbq, const char* userid, const char* btype) {
        table.AppendStart();
        table.SetFieldText("BBQ", bbq);
        table.SetFieldText("USERID", userid);
        table.SetFieldText("BTYPE", btype);
        table.PostAppend();
    };
    add("2024----", "A1", "0");
    add("2025----", "A1", "0");
    table.Close();
    EXPECT_FALSE(MainXxbHasOtherUnits(task, "A1"));  // every record is that base unit
    EXPECT_TRUE(MainXxbHasOtherUnits(task, "B2"));

    table.Open();
    // The same unit id with Btype "9" already counts as another unit.
    add("2025----", "A1", "9");  // the same code as a summary unit
    table.Close();
    EXPECT_TRUE(MainXxbHasOtherUnits(task, "A1"));
}

// ---- table files ----

TEST(TaskFolderTables, TheThreeFilesOfATableGoTogether)
{
    struct Case {
        const char* name;
        void (*remove)(std::string_view);
    };
    // Both removal functions must meet the same expectations.
    for (const Case& c : {Case{"delete", &DeleteTableFiles}, Case{"remove", &RemoveTableFiles}}) {
        test::TempDir dir;
        dir.WriteFile("data/main/B1.DBF", "d");
        dir.WriteFile("data/main/b1.cdx", "c");
        dir.WriteFile("data/main/B1.Fpt", "f");
        dir.WriteFile("data/main/B1.txt", "kept");
        dir.WriteFile("data/main/B10.dbf", "another table");
        // The table's name is given in another case and with backslashes. Its DBF, CDX and FPT
        // files go whatever their case, while B1.txt and B10.dbf stay: only that exact table name
        // with those three endings is removed.
        c.remove(dir.Str() + "DATA\\Main\\b1.Dbf");
        // The snapshot lists folders with a trailing slash and empty content.
        EXPECT_EQ(FolderSnapshot(dir.Path()), (std::map<std::string, std::string>{{"data/", ""},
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
        // The 12 bytes include an embedded NUL, so the copy is compared byte for byte.
        dir.WriteFile("src.bin", std::string("copied\0bytes", 12));
    }
    // The queue holds a replaced file, a copy into folders that do not exist yet, a removal, a
    // second replacement, and the removal of a file that never existed.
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
    // After Commit the new folders exist, gone.txt is removed, and src.bin remains. The exact
    // listing shows that no staged file is left in the folder.
    EXPECT_EQ(FolderSnapshot(dir.Path()), (std::map<std::string, std::string>{{"a.txt", "new a"},
                                                                             {"new/", ""},
                                                                             {"new/deeper/", ""},
                                                                             {"new/deeper/c.bin", std::string("copied\0bytes", 12)},
                                                                             {"src.bin", std::string("copied\0bytes", 12)},
                                                                             {"sub/", ""},
                                                                             {"sub/b.txt", "new b"}}));
}

TEST_F(FolderTransactionTest, AFailedStepUndoesTheStepsBeforeIt)
{
    const auto before = FolderSnapshot(dir.Path());
    // The hook throws before the chosen step, for each of the first four steps in turn. Commit
    // must turn that error into a qs::Exception and undo what it already did, including the
    // folders it created.
    for (std::size_t failing = 0; failing < 4; ++failing) {
        {
            TFolderTransaction t;
            Stage(t);
            t.BeforeStep = [failing](std::size_t step) {
                if (step == failing) throw std::runtime_error("disk gone");
            };
            EXPECT_THROW(t.Commit(), qs::Exception) << failing;
        }
        EXPECT_EQ(FolderSnapshot(dir.Path()), before) << "failing at step " << failing;
    }
}

TEST_F(FolderTransactionTest, AStagingFailureLeavesNothingBehind)
{
    // A folder now holds the name "sub/folder.txt", so a Put to that path cannot succeed.
    stdfs::create_directories(dir / "sub/folder.txt/inner");
    const auto before = FolderSnapshot(dir.Path());
    {
        TFolderTransaction t;
        Stage(t);
        // Staging errors are thrown by Put and Copy themselves, not by Commit. The uncommitted
        // transaction then leaves the folder exactly as it found it.
        EXPECT_THROW(t.Put(Path("sub/folder.txt"), "x"), qs::Exception);  // a folder holds that name
        EXPECT_THROW(t.Copy(Path("missing.bin"), Path("sub/d.bin")), qs::Exception);
    }
    EXPECT_EQ(FolderSnapshot(dir.Path()), before);
}

TEST_F(FolderTransactionTest, ATargetStagedTwiceTakesTheLaterContent)
{
    TFolderTransaction t;
    t.Put(Path("a.txt"), "first");
    t.Put(Path("a.txt"), "second");
    // A second Put to the same target replaces the queued step instead of adding another one.
    EXPECT_EQ(t.StepCount(), 1u);
    t.Commit();
    EXPECT_EQ(test::ReadFileBytes(dir / "a.txt"), "second");
    // The five entries are a.txt, gone.txt, src.bin, sub/ and sub/b.txt.
    EXPECT_EQ(FolderSnapshot(dir.Path()).size(), 5u);  // no staged copy left over
}

}  // namespace
}  // namespace qs::api
