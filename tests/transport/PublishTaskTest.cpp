// Publishing a task and loading it at the level below, end to end against real peers: pyftpdlib, and
// aiosmtpd delivering into the Maildirs that dovecot serves.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "lib/FolderOps.h"
#include "packages/Install.h"
#include "platform/base/App.h"
#include "platform/base/Seam.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/folder/TaskRegMgr.h"
#include "share/api/seams/ShellSeam.h"
#include "share/api/storage/UserList.h"
#include "share/api/task/MailParam.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/transport/peers/MailSettings.h"
#include "tests/transport/peers/Peers.h"
#include "tests/transport/peers/RegisteringShell.h"
#include "transport/LoadTask.h"
#include "transport/MailPackage.h"
#include "transport/PackageReportFile.h"
#include "transport/Pop3.h"
#include "transport/PublishTask.h"
#include "transport/SubmitByFtp.h"
#include "transport/TaskPackage.h"
#include "transport/Texts.h"

namespace qs::transport {
namespace {

namespace stdfs = std::filesystem;
namespace ts = qs::test;
namespace peers = qs::transport::test;

using peers::TRegisteringShell;

class PublishTaskTest : public ::testing::Test {
protected:
    // Each test gets a scripted UI, the transport and package seams, the TRegisteringShell seam,
    // and a sample task built in its own publisher folder.
    void SetUp() override
    {
        ui = &ts::InstallScriptedUi();
        Install(app);
        packages::Install(app);
        InstallSeam<api::IShellSeam>(app, std::make_unique<TRegisteringShell>());
        sample::MakeSampleTask(publisher.Str());
        task = api::TTask::Open(publisher.Str() + "TASK.PRJ", true);
    }

    // Loads the package as a new task into places/<name>.QVF and answers the task file.
    std::string LoadAsNewTask(const std::string& package, const std::string& name)
    {
        TLoadTaskInfo info;
        info.packageFile = package;
        // A package whose task is not here yet must ask for a new folder. Accepting places/<name>
        // sets where RunLoadAction writes the task, and that run fills in info.taskFile.
        EXPECT_EQ(CheckLoadedPackage(info), TLoadStep::NewFolder);
        EXPECT_TRUE(AcceptNewTaskFolder(info, places.Str() + name));
        RunLoadAction(info, nullptr, false);
        return info.taskFile;
    }

    App app;
    ts::TempDir publisher, places, tmp, registryDir;
    // Members are built in declaration order, and registryEnv reads registryDir.Str(), so
    // registryDir must be declared before it.
    ts::ScopedEnv registryEnv{"QUILLSTACK_REGISTRY_DIR", registryDir.Str()};
    std::unique_ptr<api::TTask> task;
    ts::ScriptedUi* ui = nullptr;
};

TEST_F(PublishTaskTest, ByFtpAndLoadedBack)
{
    peers::TFtpServer server;
    stdfs::create_directories(server.Root() / "tasks");
    {
        TPublishByFtp ftp;
        ftp.SetParams("127.0.0.1", std::to_string(server.Port()), peers::TFtpServer::kPassword, "boxed");
        ftp.Ftp().SetTimeout(20);
        ftp.Ftp().pump = nullptr;
        ftp.targetDir = "tasks";
        ftp.Connect();
        ftp.ChangeToTargetDir();
        // The temporary folder of this run alone, so that what publishing leaves there shows.
        const ts::ScopedEnv tmpdir("TMPDIR", tmp.Path().string());
        PublishTaskByFtp(*task, ftp, "年报.QZW", "isPublishAnalyser=false", nullptr);
        // PublishTaskByFtp closes the upload connection itself.
        EXPECT_FALSE(ftp.Connected());
    }
    const stdfs::path published = server.Root() / "tasks" / "年报.QZW";
    ASSERT_TRUE(stdfs::exists(published));
    EXPECT_TRUE(stdfs::is_empty(tmp.Path()));  // the package written for the upload is gone

    // The level below fetches it, loads it, and then deletes it on the server.
    TLoadTaskByFtp ftp;
    ftp.SetParams("127.0.0.1", std::to_string(server.Port()), peers::TFtpServer::kPassword, "boxed");
    ftp.Ftp().SetTimeout(20);
    ftp.Ftp().pump = nullptr;
    ftp.Connect();
    ftp.ChangeDirFromTop("tasks");
    const lib::TPrivateTempFolder fetched;
    ftp.Download("年报.QZW", fetched.Path() + "package.tmp");
    const std::string taskFile = LoadAsNewTask(fetched.Path() + "package.tmp", "年报");
    // The server's copy is deleted only after the load has finished.
    ftp.Delete("年报.QZW");
    EXPECT_FALSE(stdfs::exists(published));
    auto loaded = api::TTask::Open(taskFile, true);
    // The loaded task keeps the publisher's GUID and is listed in the task registry under its new
    // file.
    EXPECT_EQ(loaded->RegInfo->Guid, task->RegInfo->Guid);
    EXPECT_GE(api::GetRpTaskRegMgr().IndexOfFileName(taskFile), 0);
}

TEST_F(PublishTaskTest, ByMailInGroupsOfSixAndLoadedFromTheMailbox)
{
    // Thirteen direct subordinates with mailboxes, two that have none usable, and one unit further down.
    task->RegInfo->UserId = "ROOT";
    {
        api::TUserList list;
        list.Open(task->GetUserListFileName(), false);
        // Each call appends one user record with its id, a name made from the id, its parent id,
        // type "0" and an e-mail, committed by Post.
        auto add = [&](const std::string& id, const std::string& upid, const std::string& mail) {
            list.AppendStart();
            list.SetUserId(id);
            list.SetUserName("单位" + id);
            list.SetUpid(upid);
            list.SetBtype("0");
            list.SetEMail(mail);
            list.Post();
        };
        for (int i = 1; i <= 13; ++i) {
            const std::string id = (i < 10 ? "U0" : "U") + std::to_string(i);
            add(id, "ROOT", "u" + std::to_string(i) + "@x.cn");
        }
        add("BAD1", "ROOT", "@x.cn");
        add("BAD2", "ROOT", "bad@");
        add("DEEP", "U01", "deep@x.cn");
    }
    EXPECT_EQ(SubordinateMailGroups(*task, false).size(), 3u);  // fourteen mailboxes in all
    // With the direct-only flag, the 13 direct units give groups of 6, 6 and 1. The two malformed
    // addresses and DEEP are left out, and every address, the last one included, ends with a
    // comma.
    const std::vector<std::string> groups = SubordinateMailGroups(*task, true);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0], "u1@x.cn,u2@x.cn,u3@x.cn,u4@x.cn,u5@x.cn,u6@x.cn,");
    EXPECT_EQ(groups[2], "u13@x.cn,");

    peers::TSmtpServer smtp("", "", false);
    api::TMailParam params = peers::CompleteMailSettings();
    params.SMTPServer = "127.0.0.1:" + std::to_string(smtp.Port());
    {
        const ts::ScopedEnv tmpdir("TMPDIR", tmp.Path().string());
        // The result is 13, one for each direct unit mailed across the three groups.
        EXPECT_EQ(PublishTaskByMail(*task, "isPublishAnalyser=false\r\nsendMailToSon=true", params, nullptr),
                  13);
    }
    for (int i = 1; i <= 13; ++i) {
        const std::string mail = smtp.ReadMailbox("u" + std::to_string(i) + "@x.cn");
        // Each direct unit's mailbox holds an attachment named after the task with ".QZW".
        EXPECT_NE(mail.find("attachment\t" + task->Name + ".QZW\t"), std::string::npos) << i << mail;
    }
    // DEEP sits below U01, so sendMailToSon reaches only the direct subordinates.
    EXPECT_TRUE(smtp.ReadMailbox("deep@x.cn").empty());
    EXPECT_TRUE(stdfs::is_empty(tmp.Path()));

    // A subordinate unit takes it from its mailbox, loads it, and deletes the mail.
    peers::TPop3Server pop3Server(smtp.MailRoot(), {{"u7@x.cn", "pop pw"}}, false);
    pop3Server.HandOver();
    api::TMailParam fetch = peers::CompleteMailSettings();
    fetch.POP3Server = "127.0.0.1:" + std::to_string(pop3Server.Port());
    fetch.POP3Account = "u7@x.cn";
    fetch.POP3Password = "pop pw";
    {
        TPop3 pop3;
        // ConnectForTaskMails takes the server, account and password from the mail settings.
        ConnectForTaskMails(pop3, fetch, nullptr);
        ASSERT_EQ(pop3.Count(), 1);  // the one task mail
        TLoadMailPackage scan(pop3);
        const lib::TPrivateTempFolder received;
        ASSERT_TRUE(scan.FindNextPackage(texts::kTaskSubjectPrefix, received.Path() + "mail.QZW"));
        const std::string taskFile = LoadAsNewTask(received.Path() + "mail.QZW", "邮件任务");
        EXPECT_TRUE(stdfs::exists(taskFile));
        scan.DeleteCurrent();
        // After DeleteCurrent the only task mail is gone, so a second search finds nothing.
        EXPECT_FALSE(scan.FindNextPackage(texts::kTaskSubjectPrefix, received.Path() + "next.QZW"));
        pop3.Disconnect();
    }
}

}  // namespace
}  // namespace qs::transport
