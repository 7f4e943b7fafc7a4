/*
 * Tests how a TTask derives file and folder paths from its task file name, finds existing
 * subfolders whatever their case, and locates the fill-note document. They also cover loading the
 * usage map and the code definitions, and evaluating code-table conditions through the task. Each
 * test starts from a bare task made by TaskIn, which has a folder and a task file name but no
 * loaded task file. So every getter works from that name and from whatever files the test writes
 * into the folder.
 */
#include "share/api/task/Task.h"

#include "lib/StringMap.h"
#include "share/api/report/CalcRpf.h"
#include "share/api/storage/Code.h"
#include "share/api/storage/CodeDictionary.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qs::api {
namespace {

class TaskFilesTest : public ::testing::Test {
protected:
    // Only the folder is created; "TASK.PRJ" inside it is never written, so the getters must work
    // from the name alone.
    std::unique_ptr<TTask> TaskIn(const std::string& folder)
    {
        auto task = std::make_unique<TTask>();
        std::filesystem::create_directories(m_dir / folder);
        task->FileName = (m_dir / folder / "TASK.PRJ").string();
        return task;
    }

    test::TempDir m_dir;
};

TEST_F(TaskFilesTest, PathsDeriveFromTheTaskFolder)
{
    // The folder ends in ".QVF", and the package name is expected to swap that extension for
    // ".JWT".
    auto task = TaskIn("T/税收.QVF");
    const std::string folder = m_dir.Str() + "T/税收.QVF/";
    EXPECT_EQ(task->GetTaskPath(), folder);
    EXPECT_EQ(task->GetPackageFileName(), "税收.JWT");
    EXPECT_EQ(task->GetTaskIniFile(), folder + "task.ini");
    EXPECT_EQ(task->GetUserInfoFile(), folder + "Userinfo.ini");
    EXPECT_EQ(task->GetLocalIniFile(), folder + "Local.ini");
    EXPECT_EQ(task->GetDataPath(), folder + "data/");
    EXPECT_EQ(task->GetDatasetPath(), folder + "data/main/");
    EXPECT_EQ(task->GetUserListFileName(), folder + "userlist/userlist.dbf");
    EXPECT_EQ(task->GetTaskUserFile(), folder + "TaskUser.dbf");
    EXPECT_EQ(task->GetLoginLogFile(), folder + "LoginLog.dbf");
    EXPECT_EQ(task->GetResourcePath(), folder + "_Resource");
    EXPECT_EQ(task->GetFilterFile(), folder + "_Resource/Filter.sys");
    EXPECT_EQ(task->GetFilter2File(), folder + "_Resource/Filter2.sys");
    EXPECT_EQ(task->GetChartPath(), folder + "_Chart/");
    EXPECT_EQ(task->GetOlapPath(), folder + "_OLAP/");
    // "MAIN" in any case maps to the task folder's own Userinfo.ini, while any other dataset lives
    // under data/<name>/.
    EXPECT_EQ(task->GetDatasetUserInfoFile("MAIN"), folder + "Userinfo.ini");
    EXPECT_EQ(task->GetDatasetUserInfoFile("main_ss"), folder + "data/main_ss/Userinfo.ini");
    EXPECT_TRUE(TTask::IsMainDatasetName("mAiN"));
    EXPECT_FALSE(TTask::IsMainDatasetName("main_ss"));

    // A folder without the ".QVF" extension gives the same package name.
    EXPECT_EQ(TaskIn("T/税收")->GetPackageFileName(), "税收.JWT");
}

TEST_F(TaskFilesTest, ExistingPartsAreFoundWhateverTheirCase)
{
    auto task = TaskIn("A");
    // The folders get a spelling other than the default one, and the getters are expected to
    // return that existing spelling.
    std::filesystem::create_directories(m_dir / "A/DATA/Main");
    std::filesystem::create_directories(m_dir / "A/UserList");
    EXPECT_EQ(task->GetDatasetPath(), m_dir.Str() + "A/DATA/Main/");
    EXPECT_EQ(task->GetUserListFileName(), m_dir.Str() + "A/UserList/userlist.dbf");
}

TEST_F(TaskFilesTest, FillNoteFileAndItsFolder)
{
    auto task = TaskIn("B");
    // With no note file the result is empty, yet the call has already made the Note folder, as the
    // next line checks.
    EXPECT_EQ(task->GetFillNoteFile(), "");
    EXPECT_TRUE(std::filesystem::is_directory(m_dir / "B/_resource/Note"));
    m_dir.WriteFile("B/_resource/Note/填报说明.doc", "x");
    m_dir.WriteFile("B/_resource/Note/其他.doc", "x");
    // Only the file named 填报说明.doc is chosen; other documents in the folder are passed over.
    EXPECT_EQ(task->GetFillNoteFile(), (m_dir / "B/_resource/Note/填报说明.doc").string());
}

TEST_F(TaskFilesTest, UsageMapLoadsWhenPresent)
{
    auto task = TaskIn("C");
    m_dir.WriteFile("C/taskuseinf.ini", "opened=12\r\nlast=2024\r\n");
    EXPECT_EQ(task->GetUseInfMap().ReadInteger("opened", 0), 12);
    // A task folder without taskuseinf.ini gives an empty map rather than an error.
    auto empty = TaskIn("D");
    EXPECT_EQ(empty->GetUseInfMap().Count(), 0);
}

TEST_F(TaskFilesTest, CodeDefsFromTheResourceFolderOnlyOnce)
{
    auto task = TaskIn("E");
    m_dir.WriteFile("E/_Resource/行业.COD", "2\r\n01\r\n");
    m_dir.WriteFile("E/_Resource/b.cod", "2\r\n01\r\n");
    // Both ".COD" spellings are read and the ".JXW" file is ignored; names lose their extension,
    // and "b" comes before "行业".
    m_dir.WriteFile("E/_Resource/x.JXW", "01\r\n");
    task->LoadCodeDefs();
    ASSERT_EQ(task->CodeDefs.size(), 2u);
    EXPECT_EQ(task->CodeDefs[0].Name, "b");
    EXPECT_EQ(task->CodeDefs[1].Name, "行业");
    EXPECT_EQ(task->CodeDefs[1].Condition, "");
    // A second load keeps the two definitions rather than appending them again.
    task->LoadCodeDefs();
    EXPECT_EQ(task->CodeDefs.size(), 2u);

    auto withDefs = TaskIn("F");
    m_dir.WriteFile("F/_Resource/A.COD", "2\r\n01\r\n");
    // A definition already present stops the folder from being read, so A.COD is never added.
    withDefs->CodeDefs.push_back({"FromStream", "A1>0", "", true});
    withDefs->LoadCodeDefs();
    EXPECT_EQ(withDefs->CodeDefs.size(), 1u);
}

// A report that answers conditions as the formula engine will.
class AnsweringReport : public TcalcRpf {
public:
    using TcalcRpf::TcalcRpf;
    // Answers "T" only for the exact text the condition @code="01" becomes for code 01; every
    // other expression gives "F".
    std::string EvaluateExpression(const std::string& compiled) override
    {
        return compiled == "01=\"01\"" ? "T" : "F";
    }
};

TEST_F(TaskFilesTest, CodeTablesEvaluateThroughTheTask)
{
    auto task = TaskIn("G");
    m_dir.WriteFile("G/_Resource/G.COD", "2\r\n01\ta\r\n02\tb\r\n");
    m_dir.WriteFile("G/_Resource/G.CO$", "code.conditionhzexp=@code=\"01\"\r\n");
    task->XxbName = "XXB";
    TReportItem item;
    item.Name = "XXB";
    auto report = MakeOwned<AnsweringReport>(task.get());
    report->Name = "XXB";
    item.Object = AdoptOwned<TReport>(std::move(report));
    task->Reports.push_back(std::move(item));
    task->CodeDictionary->LoadFromFolder(task->GetResourcePath());
    task->InstallCodeEvaluator();
    TCode* code = task->CodeDictionary->GetCode("G", true);
    EXPECT_TRUE(code->CodeMeetsCondition("01", "XXB"));
    EXPECT_FALSE(code->CodeMeetsCondition("02", "XXB"));
    // With an empty report name, the condition is evaluated on the report named by XxbName.
    EXPECT_TRUE(code->CodeMeetsCondition("01", ""));  // no report named: the information report
}

}  // namespace
}  // namespace qs::api
