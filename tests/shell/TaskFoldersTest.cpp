/*
 * Exercises the task folder operations on a sample task on disk: unregistering from one of several
 * computers, clearing data when the last computer leaves, and exporting a copy under a new
 * identity. The fixture points XDG_CONFIG_HOME into a temporary folder so that the registry
 * belongs to the test alone. It scripts the message boxes and registers the task for two computers
 * before each test. Stored() reads task.ini and Userinfo.ini back from disk, so the checks see
 * what was written rather than the task in memory.
 */
#include "shell/TaskFolders.h"

#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "share/api/folder/TaskRegMgr.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "tests/support/MessageOf.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/support/api/SampleTaskFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qs::shell {
namespace {

namespace stdfs = std::filesystem;

TEST(TaskFolderTexts, ExportTargetsAndDerivedGuids)
{
    // ExportTarget trims spaces, appends .QVF unless that extension is already there in some case,
    // and drops a trailing slash.
    EXPECT_EQ(ExportTarget(" /t/New "), "/t/New.QVF");
    EXPECT_EQ(ExportTarget("/t/New.qvf"), "/t/New.qvf");
    EXPECT_EQ(ExportTarget("/t/New.QVF/"), "/t/New.QVF");
    // DerivedGuid adds one to the last hex byte only: FF wraps to 00 without carrying into 1B, and
    // 0f, read as 15, becomes 10.
    EXPECT_EQ(DerivedGuid("{6A1F3C52-7B0D-4E8A-9C21-5D4E3F2A1B00}"),
              "{6A1F3C52-7B0D-4E8A-9C21-5D4E3F2A1B01}");
    EXPECT_EQ(DerivedGuid("{6A1F3C52-7B0D-4E8A-9C21-5D4E3F2A1BFF}"),
              "{6A1F3C52-7B0D-4E8A-9C21-5D4E3F2A1B00}");
    EXPECT_EQ(DerivedGuid("{6A1F3C52-7B0D-4E8A-9C21-5D4E3F2A1B0f}"),
              "{6A1F3C52-7B0D-4E8A-9C21-5D4E3F2A1B10}");
}

// The sample task registered on this computer ("pc-a") and on "pc-b", with data.
class TaskFolders : public ::testing::Test {
protected:
    // config is built from dir, so dir must stay declared before it among the members, since
    // members are initialised in declaration order.
    TaskFolders() : config("XDG_CONFIG_HOME", dir.Str() + "config")
    {
        scripted = &test::InstallScriptedUi();
        test::LoadSampleTask(task, Folder());
        api::TRegisterInfo& reg = *task.RegInfo;
        reg.UserId = "370000";
        reg.UserName = "某省";
        reg.UserList = {"pc-a", "pc-b"};
        reg.SaveToFiles(task.GetTaskIniFile(), task.GetUserInfoFile());
        registry.RegisterTask(reg.Guid, reg.MajorVersion, reg.MinorVersion, "样本任务", task.FileName);
    }
    std::string Folder() const { return dir.Str() + "Tax.QVF/"; }
    api::TRegisterInfo Stored() const
    {
        api::TRegisterInfo reg;
        reg.LoadFromFiles(Folder() + "task.ini", Folder() + "Userinfo.ini");
        return reg;
    }
    bool HasData() const
    {
        return stdfs::is_directory(stdfs::path(Folder()) / "Data") ||
               stdfs::is_directory(stdfs::path(Folder()) / "data");
    }

    test::TempDir dir;
    test::ScopedEnv config;
    App app;
    api::TTask task;
    api::TRpTaskRegMgr registry;
    test::ScriptedUi* scripted = nullptr;
};

TEST_F(TaskFolders, UnregisteringKeepsDataWhileAnotherComputerHasTheTask)
{
    ASSERT_TRUE(HasData());
    // The computer name matches the user list without regard to case. Removing PC-A leaves pc-b,
    // so the unit and its data stay and no question is asked.
    UnregisterTask(registry, 0, true, "PC-A");
    EXPECT_EQ(registry.GetCount(), 0);
    EXPECT_EQ(Stored().UserList, std::vector<std::string>{"pc-b"});
    EXPECT_EQ(Stored().UserId, "370000");
    EXPECT_TRUE(HasData());
    EXPECT_TRUE(scripted->History().empty());  // nothing asked
}

TEST_F(TaskFolders, TheLastComputerMayClearTheData)
{
    UnregisterTask(registry, 0, true, "pc-b");  // pc-a still has it: nothing asked
    EXPECT_TRUE(scripted->History().empty());
    // Registers the task again so that UnregisterTask finds an entry 0; the stored user list now
    // holds only pc-a.
    registry.RegisterTask(task.RegInfo->Guid, task.RegInfo->MajorVersion, "", "样本任务", task.FileName);
    scripted->AnswerMessage(qs::ui::Answer::No);
    UnregisterTask(registry, 0, true, "pc-a");  // No: the data and the unit stay
    EXPECT_TRUE(HasData());
    EXPECT_EQ(Stored().UserId, "370000");
    // The warning about clearing data appears only when the leaving computer is the last one in
    // the user list.
    EXPECT_EQ(scripted->History().back().caption, "警告---清空数据");

    registry.RegisterTask(task.RegInfo->Guid, task.RegInfo->MajorVersion, "", "样本任务", task.FileName);
    scripted->AnswerMessage(qs::ui::Answer::Yes);
    UnregisterTask(registry, 0, true, "pc-a");
    EXPECT_FALSE(HasData());
    // Answering Yes removes the data folder and blanks the stored unit code.
    EXPECT_EQ(Stored().UserId, "");
    EXPECT_TRUE(scripted->AllAnswered());
}

TEST_F(TaskFolders, ExportCopiesTheDefinitionWithoutDataOrRegistration)
{
    const std::string target = ExportTarget(dir.Str() + "Copy");
    const std::string guid = task.RegInfo->Guid;
    // The first export creates the target. The second export to the same target throws the
    // overwrite refusal instead of replacing it.
    ExportTask(task, true, "新标题", target);
    EXPECT_EQ(test::MessageOf([&] { ExportTask(task, false, "", target); }), "不能覆盖已经存在的任务！");

    EXPECT_NE(task.Caption, "新标题");  // the open task keeps its own
    EXPECT_EQ(task.RegInfo->UserId, "370000");
    EXPECT_EQ(task.RegInfo->Guid, guid);
    EXPECT_FALSE(stdfs::exists(stdfs::path(target) / "Data"));
    EXPECT_FALSE(stdfs::exists(stdfs::path(target) / "data"));

    api::TTask copy;
    copy.LoadFromFolder(target + "/", true);
    EXPECT_EQ(copy.Caption, "新标题");
    EXPECT_EQ(copy.Reports.size(), task.Reports.size());
    EXPECT_EQ(copy.RegInfo->UserId, "");
    EXPECT_TRUE(copy.RegInfo->UserList.empty());
    // The copy gets the derived GUID, is marked inherited, and loses the unit and the user list,
    // while the open task keeps its registration.
    EXPECT_EQ(copy.RegInfo->Guid, DerivedGuid(guid));
    EXPECT_TRUE(copy.RegInfo->IsInherited);
    EXPECT_NE(copy.RegInfo->MajorVersion, task.RegInfo->MajorVersion);  // a new identity when read
}

}  // namespace
}  // namespace qs::shell
