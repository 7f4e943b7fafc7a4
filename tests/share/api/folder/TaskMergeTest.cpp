// Merging a new version of a task into a task folder, over task folders written by the task itself.
#include <gtest/gtest.h>

#include <filesystem>

#include "lib/AuditItem.h"
#include "platform/base/App.h"
#include "platform/encoding/Gbk.h"
#include "share/api/folder/TaskFolder.h"
#include "share/api/report/Report.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "tests/share/api/folder/TaskFolderFixture.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"

namespace qs::api {
namespace {

namespace stdfs = std::filesystem;
using test::FolderSnapshot;
using test::NamesOf;
using test::TReportEntry;

class TaskMergeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui = &test::InstallScriptedUi();
        test::WriteTaskFolder(
            dst, {{"XXB", rkBasic, "old"}, {"B1", rkBasic, "old"}, {"S", rkFormatCal, "old"}}, [](TTask& task) {
                task.Caption = "old caption";
                task.CalcItems = {{"X", 0, "1", "N1", ""}};
                task.UseridFormat = {"old"};
                task.UserCodeAudit->Zz = "old audit";
            });
        dir.WriteFile("Sales.QVF/_Resource/Filter2.sys", "old filter");
        dir.WriteFile("Sales.QVF/_Resource/keep.txt", "kept");
        dir.WriteFile("Sales.QVF/desktop.ini", "shell");

        test::WriteTaskFolder(src,
                              {{"XXB", rkBasic, "new"},
                               {"B1", rkBasic, "new"},
                               {"B2", rkBasic, "new"},
                               {"S", rkFormatCal, "new"},
                               {"S2", rkFormatCal, "new"}},
                              [](TTask& task) {
                                  task.Caption = "new caption";
                                  task.CalcItems = {{"X", 0, "2", "N2", ""}, {"Y", 0, "3", "N3", ""}};
                                  task.UseridFormat = {"a", "b"};
                                  task.UserCodeAudit->Zz = "LEN(@Id)=6";
                                  task.UpCodeAudit->Zz = "LEN(@UpId)=6";
                              });
        dir.WriteFile("Sales.QVF/tempforupdate/task.ini",
                      enc::Utf8ToGbk("[任务注册信息]\r\nBaseUserCondition=基层\r\n"));
        dir.WriteFile("Sales.QVF/tempforupdate/_Resource/FILTER2.SYS", "new filter");
        dir.WriteFile("Sales.QVF/tempforupdate/_Resource/reporttable.txt", "tables");
        dir.WriteFile("Sales.QVF/tempforupdate/_Resource/note/填报说明.txt", "note");
        Settle(dst);
        Settle(src);
    }

    // Opens and frees the task once, so that what loading itself writes (fresh identities in "task.ini")
    // is in place before a test looks at the folder.
    static void Settle(const stdfs::path& folder)
    {
        TTask task;
        task.LoadTaskFileOnly((folder / "TASK.PRJ").string());
        task.FileName.clear();
    }

    std::string Bytes(const stdfs::path& file) const { return test::ReadFileBytes(file); }

    App app;
    test::ScriptedUi* ui = nullptr;
    test::TempDir dir;
    stdfs::path dst = dir / "Sales.QVF";
    stdfs::path src = dir / "Sales.QVF/tempforupdate";
};

TEST_F(TaskMergeTest, ANewVersionComesInWholly)
{
    for (bool overwriteAnalysis : {false, true}) {
        SCOPED_TRACE(overwriteAnalysis);
        if (overwriteAnalysis) {  // the same folders afresh
            stdfs::remove_all(dst);
            SetUp();
        }
        const std::string oldS = Bytes(dst / "_Reports/S.RPF");
        // The destination given Windows-style, in another case, without a trailing separator.
        MergeTaskFolder(src.string() + "/", dir.Str() + "sales.qvf", overwriteAnalysis);

        for (const char* name : {"XXB", "B1", "B2", "S2"})
            EXPECT_EQ(Bytes(dst / "_Reports" / (std::string(name) + ".RPF")),
                      Bytes(src / "_Reports" / (std::string(name) + ".RPF")))
                << name;
        EXPECT_EQ(Bytes(dst / "_Reports/S.RPF"), overwriteAnalysis ? Bytes(src / "_Reports/S.RPF") : oldS);

        TTask merged;
        merged.LoadTaskFileOnly((dst / "task.prj").string());
        EXPECT_EQ(NamesOf(merged.Reports), (std::vector<std::string>{"XXB", "B1", "B2"}));
        EXPECT_EQ(NamesOf(merged.AnalysisReports), (std::vector<std::string>{"S", "S2"}));
        EXPECT_EQ(merged.Caption, "new caption");
        EXPECT_EQ(merged.UserCodeAudit->Zz, "LEN(@Id)=6");
        EXPECT_EQ(merged.UpCodeAudit->Zz, "LEN(@UpId)=6");
        EXPECT_EQ(merged.UseridFormat, (std::vector<std::string>{"a", "b"}));
        ASSERT_EQ(merged.CalcItems.size(), 2u);
        EXPECT_EQ(merged.CalcItems[0].Formula, "1");  // the destination's own item stays
        EXPECT_EQ(merged.CalcItems[1].Name, "Y");
        EXPECT_EQ(merged.RegInfo->BaseUserCondition.Zz, "基层");
        merged.FileName.clear();

        // The resource tree comes over, names matched whatever their case; other files stay.
        EXPECT_EQ(Bytes(dst / "_Resource/Filter2.sys"), "new filter");
        EXPECT_FALSE(stdfs::exists(dst / "_Resource/FILTER2.SYS"));
        EXPECT_EQ(Bytes(dst / "_Resource/reporttable.txt"), "tables");
        EXPECT_EQ(Bytes(dst / "_Resource/note/填报说明.txt"), "note");
        EXPECT_EQ(Bytes(dst / "_Resource/keep.txt"), "kept");
        // Nothing staged is left behind.
        for (const auto& [name, bytes] : FolderSnapshot(dst))
            EXPECT_EQ(name.find(".~qs"), std::string::npos) << name;
    }
}

TEST_F(TaskMergeTest, AMissingSourceReportIsLeftOut)
{
    stdfs::remove(src / "_Reports/B2.RPF");
    // Reading the source and then the merged task: keep the report whose file cannot be read.
    ui->AnswerMessage(ui::Answer::Yes);
    ui->AnswerMessage(ui::Answer::Yes);
    MergeTaskFolder(src.string(), dst.string(), false);
    EXPECT_FALSE(stdfs::exists(dst / "_Reports/B2.RPF"));
    EXPECT_EQ(Bytes(dst / "_Reports/B1.RPF"), Bytes(src / "_Reports/B1.RPF"));
    TTask merged;
    merged.LoadTaskFileOnly((dst / "TASK.PRJ").string());
    EXPECT_EQ(NamesOf(merged.Reports).size(), 3u);
    merged.FileName.clear();
}

TEST_F(TaskMergeTest, AFailurePartWayLeavesTheDestinationAsItWas)
{
    // A folder in the destination holds the name of a source resource file: that file cannot be put in
    // place, after the report files were already prepared.
    stdfs::create_directories(dst / "_Resource/reporttable.txt/inner");
    const auto before = FolderSnapshot(dir.Path());
    EXPECT_THROW(MergeTaskFolder(src.string(), dst.string(), true), qs::Exception);
    EXPECT_EQ(FolderSnapshot(dir.Path()), before);
}

TEST_F(TaskMergeTest, AReportNameFromTheSourceCannotLeaveTheFolders)
{
    // The new version names a report "..\..\evil": its file would be read from beside the source's
    // parent and written beside the destination's.
    const stdfs::path package = dir / "pkg/new";
    test::WriteTaskFolder(package, {{"B1", rkBasic, "new"}}, [](TTask& task) {
        task.Reports.push_back({"..\\..\\evil", NoOwned<TReport>()});
    });
    dir.WriteFile("pkg/evil.RPF", "payload");
    ui->AnswerMessage(ui::Answer::Yes);  // "evil" has no report file of its own
    Settle(package);
    const auto before = FolderSnapshot(dir.Path());
    ui->AnswerMessage(ui::Answer::Yes);
    EXPECT_THROW(MergeTaskFolder(package.string(), dst.string(), false), qs::Exception);
    EXPECT_EQ(FolderSnapshot(dir.Path()), before);
    EXPECT_FALSE(stdfs::exists(dir / "evil.RPF"));
}

}  // namespace
}  // namespace qs::api
