// The publish-task and load-task wizards offscreen: which page follows, what is enabled or refused, what
// each keeps in its settings, and their runs against the sample task, a real task registry and pyftpdlib.
#include "transport/ui/LoadTaskWizard.h"
#include "transport/ui/PublishTaskWizard.h"

#include "lib/IniFile.h"
#include "packages/Install.h"
#include "platform/base/App.h"
#include "platform/base/Seam.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/folder/TaskRegMgr.h"
#include "share/api/seams/ShellSeam.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/transport/peers/Peers.h"
#include "tests/transport/peers/RegisteringShell.h"
#include "transport/PackageReportFile.h"
#include "transport/SubmitByFtp.h"
#include "transport/TaskPackage.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <filesystem>
#include <fstream>

namespace qs::transport::ui {
namespace {

namespace fsys = std::filesystem;
namespace ts = qs::test;
using peers = qs::transport::test::TRegisteringShell;

// Lets the run a page posted finish.
void Settle()
{
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

class TaskWizardsTest : public ts::QtAppTest {
protected:
    static void SetUpTestSuite()
    {
        ts::QtAppTest::SetUpTestSuite();
        s_server = new test::TFtpServer(false);
    }
    static void TearDownTestSuite()
    {
        delete s_server;
        s_server = nullptr;
        ts::QtAppTest::TearDownTestSuite();
    }
    void SetUp() override
    {
        Install(app);
        packages::Install(app);
        auto owned = std::make_unique<peers>();
        shell = owned.get();
        InstallSeam<api::IShellSeam>(app, std::move(owned));
        sample::MakeSampleTask(publisher.Str());
        task = api::TTask::Open(publisher.Str() + "TASK.PRJ", true);
        fsys::remove_all(s_server->Root());
        fsys::create_directories(s_server->Root() / "tasks");
    }
    void TearDown() override
    {
        PublishToServerRunner() = nullptr;
        LoadFromServerRunner() = nullptr;
        FtpBrowseRunner() = nullptr;
    }
    std::string LocalIni() const { return task->GetLocalIniFile(); }
    void StoreWay(const std::string& file, const char* section, int way)
    {
        lib::TIniFile ini(file);
        ini.WriteString(section, "way", std::to_string(way));
        ini.UpdateFile();
    }
    void FtpDefaults()
    {
        lib::TIniFile submit(SubmitIniFile());
        submit.WriteString("ftp", "ftp.host", "127.0.0.1");
        submit.WriteString("ftp", "ftp.port", std::to_string(s_server->Port()));
        submit.WriteString("ftp", "ftp.user", "boxed");
        submit.UpdateFile();
    }
    std::string PackageOfTask(const std::string& name)
    {
        const std::string file = places.Str() + name;
        WriteTaskPackage(*task, file, nullptr, "isPublishAnalyser=true");
        return file;
    }

    static test::TFtpServer* s_server;
    ts::TempDir home, publisher, places, tmp, registryDir;
    ts::ScopedEnv homeEnv{"QUILLSTACK_HOME", home.Path().string()};
    ts::ScopedEnv tmpEnv{"TMPDIR", tmp.Path().string()};
    ts::ScopedEnv registryEnv{"QUILLSTACK_REGISTRY_DIR", registryDir.Str()};
    App app;
    ts::ScriptedUi& ui = ts::InstallScriptedUi();
    peers* shell = nullptr;
    std::unique_ptr<api::TTask> task;
};
test::TFtpServer* TaskWizardsTest::s_server = nullptr;

// The stored way ticks its button (the disabled mail button too) and decides the page after "way"; the
// way is written back; the mail way without mail settings stays without writing it; the server way hands
// over to its dialog with the analysis choice, and "back" brings the wizard back.
TEST_F(TaskWizardsTest, PublishWizardWayPages)
{
    const struct {
        int stored;
        const char* page;
        int written;
    } cases[] = {{1, "file", 1}, {2, "ftp", 2}, {3, "way", 3}, {0, "file", 1}, {9, "file", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        StoreWay(LocalIni(), "publish", c.stored);
        TPublishTaskWizard wizard(*task);
        EXPECT_EQ(wizard.PageName(), "analyser");
        EXPECT_FALSE(wizard.rbWay[2]->isEnabled());
        wizard.Next();
        EXPECT_EQ(wizard.PageName(), "way");
        EXPECT_EQ(wizard.rbWay[c.stored >= 1 && c.stored <= 4 ? c.stored - 1 : 0]->isChecked(), true);
        FtpDefaults();
        wizard.Next();
        EXPECT_EQ(wizard.PageName(), c.page);
        EXPECT_EQ(lib::TIniFile(LocalIni()).ReadString("publish", "way", ""), std::to_string(c.written));
        if (std::string(c.page) == "file") {
            EXPECT_EQ(wizard.edtFile->text().toStdString(), task->Name + ".QZW");
        }
        if (std::string(c.page) == "ftp") {
            EXPECT_EQ(wizard.ftpPage->edtUser->text().toStdString(), "boxed");
        }
    }

    std::vector<bool> analysis;
    int result = swBack;
    PublishToServerRunner() = [&](api::TTask&, bool withAnalysis) {
        analysis.push_back(withAnalysis);
        return result;
    };
    StoreWay(LocalIni(), "publish", 4);
    TPublishTaskWizard wizard(*task);
    wizard.rbWithoutAnalysis->setChecked(true);
    wizard.Next();
    wizard.Next();
    EXPECT_EQ(wizard.PageName(), "way");
    EXPECT_EQ(wizard.result(), QDialog::Rejected);
    result = swFinished;
    wizard.Next();
    EXPECT_EQ(analysis, (std::vector<bool>{false, false}));
    EXPECT_EQ(wizard.result(), QDialog::Rejected);
}

// The disk-file way: an empty name is refused, the extension becomes ".QZW" (".qzw" kept), the run writes
// the package with the analysis choice; Finish is enabled and Cancel disabled afterwards.
TEST_F(TaskWizardsTest, PublishWizardToFile)
{
    const struct {
        const char* typed;
        const char* written;
    } names[] = {{"task.zip", "task.QZW"}, {"x.qzw", "x.qzw"}, {"plain", "plain.QZW"}};
    for (const auto& n : names) {
        SCOPED_TRACE(n.typed);
        StoreWay(LocalIni(), "publish", 1);
        TPublishTaskWizard wizard(*task);
        wizard.rbWithoutAnalysis->setChecked(true);
        wizard.Next();
        wizard.Next();
        ASSERT_EQ(wizard.PageName(), "file");
        wizard.edtFile->setText(QStringLiteral("  "));
        wizard.Next();
        EXPECT_EQ(ui.Messages().back(), "请输入任务包的文件名！");
        EXPECT_EQ(wizard.PageName(), "file");
        wizard.edtFile->setText(QString::fromStdString(places.Str() + n.typed));
        wizard.Next();
        EXPECT_EQ(wizard.PageName(), "progress");
        EXPECT_FALSE(wizard.btnFinish->isEnabled());
        Settle();
        EXPECT_TRUE(wizard.btnFinish->isEnabled());
        EXPECT_FALSE(wizard.btnCancel->isEnabled());
        TTaskPackageHeader header;
        ReadTaskPackageHeader(places.Str() + n.written, header);
        EXPECT_EQ(header.guid, task->RegInfo->Guid);
        EXPECT_FALSE(fsys::exists(places.Path() / n.typed) && std::string(n.typed) != n.written);
    }
    EXPECT_EQ(lib::TIniFile(LocalIni()).ReadString("publish", "way", ""), "1");
}

// The FTP way: the folder and file page refuses a bad name and an overwrite the user declines, keeps the
// folder in "ftp.publishdir", and the run leaves the package on the server and nothing in the temporary
// folder; the password is kept only when asked.
TEST_F(TaskWizardsTest, PublishWizardByFtp)
{
    std::ofstream(s_server->Root() / "tasks" / "old.QZW") << "old";
    StoreWay(LocalIni(), "publish", 2);
    FtpDefaults();
    TPublishTaskWizard wizard(*task);
    wizard.Next();
    wizard.Next();
    ASSERT_EQ(wizard.PageName(), "ftp");
    wizard.ftpPage->edtPassword->setText(QString::fromStdString(test::TFtpServer::kPassword));
    wizard.Next();
    ASSERT_EQ(wizard.PageName(), "ftpdir");
    EXPECT_EQ(wizard.edtFtpFile->text().toStdString(), task->Name + ".QZW");
    wizard.edtFtpDir->setText(QStringLiteral("/tasks"));

    for (const char* bad : {"a:b", "", "x\"y"}) {
        wizard.edtFtpFile->setText(QString::fromStdString(bad));
        wizard.Next();
        EXPECT_EQ(ui.Messages().back(), std::string("无效的文件名:") + bad);
        EXPECT_EQ(wizard.PageName(), "ftpdir");
    }
    wizard.edtFtpFile->setText(QStringLiteral("OLD.zip"));
    ui.AnswerMessage(qs::ui::Answer::No);
    wizard.Next();
    EXPECT_EQ(ui.Messages().back(), "文件已存在是否要覆盖？");
    EXPECT_EQ(wizard.PageName(), "ftpdir");

    wizard.edtFtpFile->setText(QStringLiteral("new"));
    wizard.Next();
    EXPECT_EQ(wizard.PageName(), "progress");
    Settle();
    EXPECT_TRUE(wizard.btnFinish->isEnabled());
    TTaskPackageHeader header;
    ReadTaskPackageHeader((s_server->Root() / "tasks" / "new.QZW").string(), header);
    EXPECT_EQ(header.caption, task->Caption);
    std::ifstream old(s_server->Root() / "tasks" / "old.QZW");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "old");
    EXPECT_TRUE(fsys::is_empty(tmp.Path()));
    EXPECT_EQ(lib::TIniFile(LocalIni()).ReadString("publish", "ftp.publishdir", ""), "/tasks");
    EXPECT_EQ(lib::TIniFile(LocalIni()).ReadString("publish", "ftp.pass", "x"), "");
    EXPECT_TRUE(ui.AllAnswered());
}

// Started with a package and a folder, the wizard moves over the file and folder pages by itself and
// registers the new task; its finish gives the task file. Without them it starts on the way page.
TEST_F(TaskWizardsTest, LoadWizardFromCommandLine)
{
    const std::string package = PackageOfTask("年报.QZW");
    {
        TLoadTaskWizard wizard(package, places.Str() + "new");
        EXPECT_EQ(wizard.PageName(), "progress");
        Settle();
        EXPECT_TRUE(wizard.btnFinish->isEnabled());
        EXPECT_FALSE(wizard.btnCancel->isEnabled());
        EXPECT_EQ(shell->registered, (std::vector<std::string>{places.Str() + "new.QVF/task.prj"}));
        EXPECT_EQ(shell->opened, (std::vector<bool>{true}));
        wizard.btnFinish->click();
        EXPECT_TRUE(wizard.Finished());
        EXPECT_EQ(wizard.Info().taskFile, places.Str() + "new.QVF/task.prj");
    }
    TLoadTaskWizard wizard("", "");
    EXPECT_EQ(wizard.PageName(), "way");
}

// The file page refuses a missing file and a damaged package; a package already registered in another
// version leads to the version page, where "discard" disables the field, an empty field is refused and
// Back is there for the disk way only; a new task goes to the folder page with the package's folder name.
TEST_F(TaskWizardsTest, LoadWizardFilePages)
{
    const std::string package = PackageOfTask("年报.QZW");
    std::ofstream(places.Path() / "bad.QZW") << "not a package";
    StoreWay(SubmitIniFile(), "loadtask", 1);
    TLoadTaskWizard wizard("", "");
    wizard.Next();
    ASSERT_EQ(wizard.PageName(), "file");
    EXPECT_EQ(lib::TIniFile(SubmitIniFile()).ReadString("loadtask", "way", ""), "1");
    const struct {
        std::string file;
        const char* message;
    } refused[] = {{places.Str() + "none.QZW", "没有指定任务包或指定的任务包不存在！"},
                   {"", "没有指定任务包或指定的任务包不存在！"},
                   {places.Str() + "bad.QZW", "此文件不是一个压缩文件"}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.file);
        wizard.edtPackage->setText(QString::fromStdString(r.file));
        wizard.Next();
        EXPECT_EQ(wizard.PageName(), "file");
        EXPECT_NE(ui.Messages().back().find(r.message), std::string::npos) << ui.Messages().back();
    }

    wizard.edtPackage->setText(QString::fromStdString(package));
    wizard.Next();
    ASSERT_EQ(wizard.PageName(), "newfolder");
    EXPECT_TRUE(wizard.btnNewFolderBack->isEnabled());
    wizard.edtNewFolder->clear();
    wizard.Next();
    EXPECT_EQ(ui.Messages().back(), "请指定任务保存在何处！");
    EXPECT_EQ(wizard.PageName(), "newfolder");
    wizard.Back();
    EXPECT_EQ(wizard.PageName(), "file");

    // A package without a main version matches the registered copy of its guid, whatever its version.
    api::TRpTaskRegMgr& registry = api::GetRpTaskRegMgr();
    registry.RegisterTask(task->RegInfo->Guid, "other", "{M}", "已注册", publisher.Str() + "TASK.PRJ");
    registry.SaveToRegistry();
    task->RegInfo->MajorVersion.clear();
    const std::string unversioned = PackageOfTask("无版本.QZW");
    wizard.edtPackage->setText(QString::fromStdString(unversioned));
    ui.AnswerMessage(qs::ui::Answer::Yes);
    wizard.Next();
    ASSERT_EQ(wizard.PageName(), "older");
    EXPECT_EQ(wizard.lstActions->currentRow(), 0);
    EXPECT_TRUE(wizard.btnOlderBack->isEnabled());
    wizard.lstActions->setCurrentRow(3);
    EXPECT_FALSE(wizard.edtSaveTo->isEnabled());
    EXPECT_FALSE(wizard.btnSaveTo->isEnabled());
    wizard.lstActions->setCurrentRow(2);
    EXPECT_TRUE(wizard.edtSaveTo->isEnabled());
    wizard.edtSaveTo->clear();
    wizard.Next();
    EXPECT_EQ(ui.Messages().back(), "请选择路径！");
    EXPECT_EQ(wizard.PageName(), "older");
    wizard.edtSaveTo->setText(QString::fromStdString(places.Str() + "later.QZW"));
    wizard.Next();
    Settle();
    EXPECT_TRUE(wizard.btnFinish->isEnabled());
    EXPECT_EQ(fsys::file_size(places.Path() / "later.QZW"), fsys::file_size(unversioned));
    EXPECT_TRUE(shell->registered.empty());
    EXPECT_TRUE(ui.AllAnswered());
}

// The FTP way: a bad name and an unreachable package are refused on the package page; a good one is
// fetched, loaded as a new task and, with "ftp.delpackage", deleted from the server after the load only;
// no temporary copy stays.
TEST_F(TaskWizardsTest, LoadWizardByFtp)
{
    const std::string package = PackageOfTask("年报.QZW");
    fsys::copy_file(package, s_server->Root() / "tasks" / "year.QZW");
    StoreWay(SubmitIniFile(), "loadtask", 2);
    FtpDefaults();
    for (const bool del : {false, true}) {
        SCOPED_TRACE(del);
        lib::TIniFile ini(SubmitIniFile());
        ini.WriteString("loadtask", "ftp.delpackage", del ? "true" : "false");
        ini.UpdateFile();
        TLoadTaskWizard wizard("", "");
        wizard.Next();
        ASSERT_EQ(wizard.PageName(), "ftp");
        wizard.ftpPage->edtPassword->setText(QString::fromStdString(test::TFtpServer::kPassword));
        wizard.Next();
        ASSERT_EQ(wizard.PageName(), "ftppackage");
        EXPECT_FALSE(wizard.chkDeletePackage->isVisible());
        wizard.edtFtpPackage->setText(QStringLiteral("/tasks/a|b.QZW"));
        wizard.Next();
        EXPECT_EQ(ui.Messages().back(), "无效的任务包名:a|b.QZW");
        wizard.edtFtpPackage->setText(QStringLiteral("/tasks/none.QZW"));
        wizard.Next();
        EXPECT_EQ(ui.Messages().back().rfind("不能下载文件:none.QZW出现以下异常：\r\n", 0), 0u)
            << ui.Messages().back();
        EXPECT_EQ(wizard.PageName(), "ftppackage");
        wizard.edtFtpPackage->setText(QStringLiteral("/tasks/year.QZW"));
        wizard.Next();
        Settle();
        ASSERT_EQ(wizard.PageName(), "newfolder");
        EXPECT_FALSE(wizard.btnNewFolderBack->isEnabled());
        EXPECT_TRUE(fsys::exists(s_server->Root() / "tasks" / "year.QZW"));
        wizard.edtNewFolder->setText(QString::fromStdString(places.Str() + (del ? "b" : "a")));
        wizard.Next();
        Settle();
        EXPECT_TRUE(wizard.btnFinish->isEnabled());
        EXPECT_EQ(fsys::exists(s_server->Root() / "tasks" / "year.QZW"), !del);
        EXPECT_EQ(shell->registered.back(), places.Str() + (del ? "b" : "a") + ".QVF/task.prj");
        // The next round loads the same task anew.
        api::TRpTaskRegMgr& registry = api::GetRpTaskRegMgr();
        api::TTaskEntry entry;
        ASSERT_TRUE(registry.GetEntry(registry.IndexOfFileName(shell->registered.back()), entry));
        registry.UnregisterTask(entry);
        registry.SaveToRegistry();
        EXPECT_EQ(lib::TIniFile(SubmitIniFile()).ReadString("loadtask", "ftp.delpackage", ""),
                  del ? "true" : "false");
    }
    EXPECT_TRUE(fsys::is_empty(tmp.Path()));
}

}  // namespace
}  // namespace qs::transport::ui
