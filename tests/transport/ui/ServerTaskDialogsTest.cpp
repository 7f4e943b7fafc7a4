// The report server's task dialogs offscreen against the stand-in keeping a task store: publishing the
// sample task (a new group, an update, the BI sources) and loading it back (the newest task per guid, the
// proposed folder, a new task registered with the login's unit, an update of the registered one), with
// the refusals and failures of each page.
#include "transport/ui/ServerTaskDialogs.h"

#include "lib/IniFile.h"
#include "lib/Md5.h"
#include "lib/StringMap.h"
#include "lib/SysConfig.h"
#include "lib/ui/WaitForm.h"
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
#include "transport/TaskPackage.h"
#include "transport/ui/LoadTaskWizard.h"
#include "transport/ui/PublishTaskWizard.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

namespace qs::transport::ui {
namespace {

namespace fsys = std::filesystem;
namespace ts = qs::test;

std::string Text(const QString& text) { return text.toStdString(); }

class ServerTaskDialogsTest : public ts::QtAppTest {
protected:
    void SetUp() override
    {
        Install(app);
        packages::Install(app);
        auto owned = std::make_unique<test::TRegisteringShell>();
        shell = owned.get();
        InstallSeam<api::IShellSeam>(app, std::move(owned));
        sample::MakeSampleTask(publisher.Str());
        task = api::TTask::Open(publisher.Str() + "TASK.PRJ", true);
    }
    void TearDown() override { ServerTaskDialogRunner() = nullptr; }

    // The stand-in with a task store; groups and tasks seeded as JSON arrays; further switches after them.
    void StartServer(const std::string& groups, const std::string& tasks = "[]", const std::string& more = "")
    {
        scenario = R"({"task_store": true, "store_seed": {"groups": )" + groups + R"(, "tasks": )" + tasks +
                   "}" + more;
        server = std::make_unique<test::TReportServer>(scenario + "}");
    }
    static std::string Group(const char* name, const char* caption)
    {
        return std::string(R"({"name": ")") + name + R"(", "caption": ")" + caption +
               R"(", "description": "d-)" + name + R"("})";
    }
    // A seeded task served with the server task package of the sample task.
    std::string SeedTask(const char* id, const char* caption, const char* guid, const char* date, bool old)
    {
        if (seedPackage.empty()) {
            seedPackage = places.Str() + "seed.JWT";
            BuildServerTaskPackage(*task, nullptr, spBasicReports | spAlways, seedPackage);
        }
        return std::string(R"({"id": ")") + id + R"(", "group": "g1", "caption": ")" + caption +
               R"(", "guid": ")" + guid + R"(", "majorVersion": "M", "publishDate": ")" + date +
               R"(", "outofdate": )" + (old ? "true" : "false") + R"(, "package": ")" + seedPackage + R"("})";
    }
    void FillLoadLogin(TFormTaskFromServer& dialog)
    {
        dialog.cbUrl->setEditText(QString::fromStdString(server->Url()));
        dialog.Next();
        ASSERT_EQ(dialog.PageName(), "group");
        dialog.edtUser->setText(QStringLiteral("001"));
        dialog.edtPassword->setText(QStringLiteral("pw1"));
        dialog.Next();
    }
    void FillPublishLogin(TFormTaskToServer& dialog)
    {
        dialog.cbUrl->setEditText(QString::fromStdString(server->Url()));
        dialog.edtUser->setText(QStringLiteral("admin"));
        dialog.edtPassword->setText(QStringLiteral("pw1"));
        dialog.Next();
    }
    std::vector<std::string> Column(QTreeWidget* list, int column) const
    {
        std::vector<std::string> texts;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            texts.push_back(Text(list->topLevelItem(i)->text(column)));
        return texts;
    }
    // What the dialogs left in the temporary folder (the stand-in keeps its state there too).
    std::vector<fsys::path> LeftInTemp() const
    {
        std::vector<fsys::path> left;
        for (const auto& entry : fsys::directory_iterator(tmp.Path()))
            if (!server || entry.path() != server->State()) left.push_back(entry.path());
        return left;
    }
    // The stand-in's store as text.
    std::string Store() const { return server->ReadStateFile("store.json"); }

    ts::TempDir home, publisher, places, tmp, registryDir;
    ts::ScopedEnv homeEnv{"QUILLSTACK_HOME", home.Path().string()};
    ts::ScopedEnv tmpEnv{"TMPDIR", tmp.Path().string()};
    ts::ScopedEnv registryEnv{"QUILLSTACK_REGISTRY_DIR", registryDir.Str()};
    App app;
    ts::ScriptedUi& ui = ts::InstallScriptedUi();
    test::TRegisteringShell* shell = nullptr;
    std::unique_ptr<api::TTask> task;
    std::unique_ptr<test::TReportServer> server;
    std::string scenario;  // the switches the server started with, without the closing brace
    std::string seedPackage;
};

// Every file below a folder with its digest, to tell that nothing changed.
std::map<std::string, std::string> Snapshot(const fsys::path& folder)
{
    std::map<std::string, std::string> files;
    if (!fsys::exists(folder)) return files;
    for (const auto& entry : fsys::recursive_directory_iterator(folder))
        files[entry.path().string()] =
            entry.is_regular_file() ? lib::MD5DigestToStr(lib::MD5File(entry.path().string())) : "dir";
    return files;
}

// Publish into a newly typed group, then load it back as a new task registered with the report unit's
// login; publishing again finds the task and updates it once with oldtask set; loading again offers the
// update of the registered task, which keeps its registration. No temporary file stays.
TEST_F(ServerTaskDialogsTest, PublishThenLoadRoundTrip)
{
    StartServer("[" + Group("g1", "组一") + "]", "[]",
                R"(, "bids_fail": true, "login_info": "id=001\ntp=0\nname=甲")");
    {
        TFormTaskToServer dialog(*task, true);
        dialog.chkSavePass->setChecked(false);
        FillPublishLogin(dialog);
        ASSERT_EQ(dialog.PageName(), "group");
        EXPECT_FALSE(dialog.chkBiGroup->isVisibleTo(&dialog));
        EXPECT_EQ(Text(dialog.cbGroup->currentText()), "组一");
        EXPECT_EQ(Text(dialog.edtDescription->toPlainText()), "d-g1");
        dialog.cbGroup->setEditText(QStringLiteral("新组"));
        EXPECT_FALSE(dialog.edtDescription->isReadOnly());
        EXPECT_EQ(Text(dialog.edtDescription->toPlainText()), "");
        dialog.edtDescription->setPlainText(QStringLiteral("新的描述"));
        ui.AnswerMessage(qs::ui::Answer::Yes);
        dialog.Next();
        EXPECT_EQ(ui.Messages().back(), "您是否要创建新任务组：新组");
        ASSERT_EQ(dialog.PageName(), "progress");
        EXPECT_EQ(Text(dialog.lblProgressHeader->text()), "已完成");
        EXPECT_TRUE(dialog.btnFinish->isEnabled());
        dialog.btnFinish->click();
        EXPECT_EQ(dialog.Result(), swFinished);
    }
    const auto created = server->RequestsTo("creategroup.jsp");
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].Field("description"), "新的描述");
    auto published = server->RequestsTo("publish.jsp");
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0].Field("group"), "grp2");
    EXPECT_FALSE(published[0].HasField("oldtask"));
    EXPECT_TRUE(published[0].HasField("bids"));
    EXPECT_EQ(published[0].Field("bids"), "");
    EXPECT_EQ(published[0].Field("clientType"), "vorn");
    EXPECT_EQ(published[0].Field("writeCodeGroupToDb"), "true");
    EXPECT_NE(Store().find("\"task1\""), std::string::npos);

    // Loading it back: the group of the new task, the proposed folder, the login's unit registered.
    lib::OptionConfig().WriteString("loadtask.server.group", "新组");
    {
        TFormTaskFromServer dialog;
        FillLoadLogin(dialog);
        ASSERT_EQ(dialog.PageName(), "nrtask");
        EXPECT_EQ(Column(dialog.lvTasks, 0), (std::vector<std::string>{task->Caption}));
        EXPECT_EQ(Column(dialog.lvTasks, 2), (std::vector<std::string>{"task1"}));
        dialog.Next();
        ASSERT_EQ(dialog.PageName(), "savefile");
        EXPECT_EQ(Text(dialog.edtSaveFile->text()), shell->WorkFolder() + task->Caption + ".QVF/");
        dialog.edtSaveFile->setText(QString::fromStdString(places.Str() + "loaded"));
        dialog.Next();
        EXPECT_EQ(dialog.Result(), swFinished);
        EXPECT_EQ(dialog.TaskFile(), places.Str() + "loaded.QVF/task.prj");
        EXPECT_EQ(shell->registered, (std::vector<std::string>{places.Str() + "loaded.QVF/task.prj"}));
    }
    auto loaded = api::TTask::Open(places.Str() + "loaded.QVF/task.prj", true);
    EXPECT_EQ(loaded->RegInfo->Guid, task->RegInfo->Guid);
    EXPECT_EQ(loaded->RegInfo->UserId, "U1");  // the server's unit list answers for the login
    EXPECT_EQ(loaded->RegInfo->UserName, "单位一");
    EXPECT_EQ(loaded->RegInfo->UpId, "9");
    EXPECT_EQ(loaded->RegInfo->RegisterType, 1);
    loaded.reset();

    // Publishing again updates the task found by guid and structure.
    {
        TFormTaskToServer dialog(*task, false);
        FillPublishLogin(dialog);
        ASSERT_EQ(dialog.PageName(), "taskexist");
        EXPECT_EQ(Text(dialog.lblCaption->text()), "任务标题：" + task->Caption);
        EXPECT_EQ(Text(dialog.lblGroup->text()), "所属任务组：新组");
        EXPECT_EQ(Text(dialog.lblGroupDescription->text()), "新的描述");
        ui.AnswerMessage(qs::ui::Answer::Yes);
        dialog.Next();
        EXPECT_EQ(ui.Messages().back(), "您是否要更新该任务？");
        EXPECT_EQ(dialog.PageName(), "progress");
    }
    published = server->RequestsTo("publish.jsp");
    ASSERT_EQ(published.size(), 2u);
    EXPECT_EQ(published[1].Field("oldtask"), "task1");
    EXPECT_EQ(Store().find("\"task2\""), std::string::npos);

    // Loading the same task again offers the update of the registered one.
    {
        TFormTaskFromServer dialog;
        FillLoadLogin(dialog);
        ASSERT_EQ(dialog.PageName(), "nrtask");
        ui.AnswerMessage(qs::ui::Answer::No);
        dialog.Next();
        EXPECT_EQ(ui.Messages().back(),
                  "本地存在相同的活动任务，是否覆盖本地任务？\r\n注意：在您决定覆盖前，请先备份任务！");
        EXPECT_EQ(dialog.PageName(), "nrtask");
        ui.AnswerMessage(qs::ui::Answer::Yes);
        dialog.Next();
        EXPECT_EQ(dialog.Result(), swFinished);
        EXPECT_EQ(dialog.TaskFile(), places.Str() + "loaded.QVF/task.prj");
    }
    EXPECT_EQ(shell->registered.size(), 1u);
    loaded = api::TTask::Open(places.Str() + "loaded.QVF/task.prj", true);
    EXPECT_EQ(loaded->RegInfo->UserId, "U1");
    EXPECT_TRUE(ui.AllAnswered());
    EXPECT_EQ(LeftInTemp(), std::vector<fsys::path>{});
}

// The load dialog's pages: an empty URL and user are refused, a server without groups stops on "server",
// the last group is chosen, one row per guid (the newest; none when the newest is out of date), a group
// with nothing current refuses Next, a caption with "/" and ":" gives a clean folder name, and an
// existing folder is refused untouched.
TEST_F(ServerTaskDialogsTest, LoadPages)
{
    StartServer("[]");
    {
        TFormTaskFromServer dialog;
        dialog.cbUrl->setEditText(QString());
        dialog.Next();
        EXPECT_EQ(ui.Messages().back(), "服务器的 URL 地址不能为空！");
        dialog.cbUrl->setEditText(QString::fromStdString(server->Url()));
        dialog.Next();
        EXPECT_EQ(ui.Messages().back(), "服务器上没有任务组！");
        EXPECT_EQ(dialog.PageName(), "server");
        EXPECT_TRUE(dialog.cbUrl->isEnabled());
        dialog.Back();
        EXPECT_EQ(dialog.Result(), swBack);
    }
    EXPECT_EQ(lib::OptionConfig().ReadString("loadtask.server.url", ""), server->Url());
    EXPECT_EQ(lib::OptionConfig().ReadString("connection.server.url1", ""), server->Url());
    const std::string firstUrl = server->Url();

    const std::string tasks = "[" + SeedTask("a1", "甲", "{A}", "2024-03-01", false) + ", " +
                              SeedTask("b1", "年报/2024:版", "{B}", "2024-03-01", false) + ", " +
                              SeedTask("a2", "甲新", "{A}", "2024-03-05", false) + ", " +
                              SeedTask("c1", "丙", "{C}", "2024-01-01", false) + ", " +
                              SeedTask("c2", "丙新", "{C}", "2024-02-01", true) + "]";
    StartServer("[" + Group("g1", "组一") + ", " + Group("g2", "组二") + "]", tasks);
    lib::OptionConfig().WriteString("loadtask.server.group", "组二");
    TFormTaskFromServer dialog;
    EXPECT_EQ(Text(dialog.cbUrl->currentText()), firstUrl);  // the stored URL
    dialog.cbUrl->setEditText(QString::fromStdString(server->Url()));
    dialog.Next();
    ASSERT_EQ(dialog.PageName(), "group");
    EXPECT_EQ(Text(dialog.cbGroup->currentText()), "组二");
    dialog.edtUser->clear();
    dialog.Next();
    EXPECT_EQ(ui.Messages().back(), "用户名不能为空！");
    dialog.edtUser->setText(QStringLiteral("001"));
    dialog.edtPassword->setText(QStringLiteral("wrong"));
    dialog.Next();
    EXPECT_EQ(ui.Messages().back(), "密码错误");
    EXPECT_EQ(dialog.PageName(), "group");
    dialog.edtPassword->setText(QStringLiteral("pw1"));
    dialog.Next();
    ASSERT_EQ(dialog.PageName(), "nrtask");
    EXPECT_EQ(dialog.lvTasks->topLevelItemCount(), 0);
    dialog.Next();
    EXPECT_EQ(ui.Messages().back(), "任务组\"组二\"中没有任务！");

    dialog.Back();
    dialog.cbGroup->setCurrentIndex(0);
    dialog.Next();
    ASSERT_EQ(dialog.PageName(), "nrtask");
    EXPECT_EQ(Column(dialog.lvTasks, 2), (std::vector<std::string>{"a2", "b1"}));
    EXPECT_EQ(Column(dialog.lvTasks, 1), (std::vector<std::string>{"2024-03-05", "2024-03-01"}));
    dialog.lvTasks->setCurrentItem(nullptr);
    dialog.Next();
    EXPECT_EQ(ui.Messages().back(), "请选择您要装入的任务！");
    dialog.lvTasks->setCurrentItem(dialog.lvTasks->topLevelItem(1));
    dialog.Next();
    ASSERT_EQ(dialog.PageName(), "savefile");
    EXPECT_EQ(Text(dialog.edtSaveFile->text()), shell->WorkFolder() + "年报2024版.QVF/");
    EXPECT_EQ(server->RequestsTo("downloadtask.jsp").back().Field("file"), "_Resource\\QVF.QZW");

    dialog.edtSaveFile->setText(QStringLiteral("  "));
    dialog.Next();
    EXPECT_EQ(ui.Messages().back(), "请选择或输入任务的保存位置！");
    fsys::create_directories(places.Path() / "there.QVF");
    std::ofstream(places.Path() / "there.QVF" / "keep.txt") << "keep";
    dialog.edtSaveFile->setText(QString::fromStdString(places.Str() + "there"));
    dialog.Next();
    EXPECT_EQ(ui.Messages().back(), "任务：" + places.Str() + "there.QVF\r\n已经存在，不能覆盖！");
    EXPECT_EQ(dialog.PageName(), "savefile");
    EXPECT_EQ(fsys::directory_iterator(places.Path() / "there.QVF")->path().filename(), "keep.txt");
    EXPECT_TRUE(shell->registered.empty());
    dialog.CancelClicked();
    EXPECT_EQ(dialog.Result(), swCancelled);
}

// Server failures on each load step are shown and leave the page as it was: the group list, the login,
// the task list and the download; a download beyond the cap is refused.
TEST_F(ServerTaskDialogsTest, LoadFailures)
{
    const std::string tasks = "[" + SeedTask("a1", "甲", "{A}", "2024-03-01", false) + "]";
    const struct {
        const char* page;
        const char* stays;
    } cases[] = {
        {"listgroup", "server"}, {"logintask", "group"}, {"listtask", "group"}, {"downloadtask", "nrtask"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        StartServer("[" + Group("g1", "组一") + "]", tasks,
                    std::string(R"(, "fail_pages": {")") + c.page + R"(": "停机维护"})");
        TFormTaskFromServer dialog;
        dialog.cbUrl->setEditText(QString::fromStdString(server->Url()));
        dialog.edtUser->setText(QStringLiteral("001"));
        dialog.edtPassword->setText(QStringLiteral("pw1"));
        for (int moves = 0; moves < 3 && dialog.PageName() != c.stays; ++moves) dialog.Next();
        ASSERT_EQ(dialog.PageName(), c.stays);
        dialog.Next();
        EXPECT_EQ(dialog.PageName(), c.stays);
        EXPECT_NE(ui.Messages().back().find("停机维护"), std::string::npos) << ui.Messages().back();
    }
    EXPECT_TRUE(shell->registered.empty());
    EXPECT_EQ(LeftInTemp(), std::vector<fsys::path>{});
}

// The publish dialog's refusals and its BI page: empty URL and user, a declined new group sends nothing,
// a failed publish stays on the group page, the BI box leads to the sources with the last choice ticked,
// none ticked is refused, and the chosen ids are sent and kept; passwords are kept scrambled only when asked.
TEST_F(ServerTaskDialogsTest, PublishPagesAndBiSources)
{
    StartServer("[" + Group("g1", "组一") + "]", "[]", R"(, "fail_pages": {"publish": "空间不足"})");
    TFormTaskToServer dialog(*task, false);
    const struct {
        const char *url, *user, *message;
    } refused[] = {{"", "admin", "服务器地址不能为空！"}, {"x", "", "用户名不能为空！"}};
    for (const auto& r : refused) {
        dialog.cbUrl->setEditText(QString::fromUtf8(r.url));
        dialog.edtUser->setText(QString::fromUtf8(r.user));
        dialog.Next();
        EXPECT_EQ(ui.Messages().back(), r.message);
        EXPECT_EQ(dialog.PageName(), "server");
    }
    dialog.chkSavePass->setChecked(true);
    task->GetUseInfMap().WriteString("bids", "bid2");
    task->GetUseInfMap().WriteBool("selectbids", true);
    FillPublishLogin(dialog);
    ASSERT_EQ(dialog.PageName(), "group");
    EXPECT_TRUE(dialog.chkBiGroup->isVisibleTo(&dialog));
    EXPECT_TRUE(dialog.chkBiGroup->isChecked());
    dialog.chkBiGroup->setChecked(false);

    dialog.cbGroup->setEditText(QString());
    dialog.Next();
    EXPECT_EQ(ui.Messages().back(), "任务组的名字不能为空！\r\n请选择任务组，或填入新的任务组名。");
    dialog.cbGroup->setEditText(QStringLiteral("另一组"));
    ui.AnswerMessage(qs::ui::Answer::No);
    dialog.Next();
    EXPECT_EQ(dialog.PageName(), "group");
    EXPECT_TRUE(server->RequestsTo("creategroup.jsp").empty());
    EXPECT_TRUE(server->RequestsTo("publish.jsp").empty());

    dialog.cbGroup->setCurrentIndex(0);
    dialog.Next();
    EXPECT_EQ(ui.Messages().back(), "空间不足");
    EXPECT_EQ(dialog.PageName(), "group");
    EXPECT_FALSE(task->GetUseInfMap().ReadBool("selectbids", true));

    server->SetScenario(R"({"task_store": true, "store_seed": {"groups": [)" + Group("g1", "组一") + "]}}");
    dialog.chkBiGroup->setChecked(true);
    dialog.Next();
    ASSERT_EQ(dialog.PageName(), "selectBiDs");
    EXPECT_EQ(Column(dialog.lvBids, 0), (std::vector<std::string>{"bid1", "bid2"}));
    EXPECT_EQ(dialog.lvBids->topLevelItem(1)->checkState(0), Qt::Checked);
    EXPECT_EQ(dialog.lvBids->topLevelItem(0)->checkState(0), Qt::Unchecked);
    dialog.btnNone->click();
    dialog.Next();
    EXPECT_EQ(ui.Messages().back(), "请选择BI源!");
    EXPECT_EQ(dialog.PageName(), "selectBiDs");
    dialog.btnAll->click();
    dialog.Next();
    ASSERT_EQ(dialog.PageName(), "progress") << ui.Messages().back();
    const auto published = server->RequestsTo("publish.jsp");
    ASSERT_EQ(published.size(), 2u);  // the failed one and this
    EXPECT_EQ(published[1].Field("bids"), "bid1,bid2");
    EXPECT_EQ(published[1].Field("group"), "g1");
    EXPECT_EQ(task->GetUseInfMap().ReadString("bids", ""), "bid1,bid2");
    EXPECT_TRUE(task->GetUseInfMap().ReadBool("selectbids", false));

    for (lib::TStringMap* map : {&task->GetUseInfMap(), &lib::OptionConfig()}) {
        const std::string stored = map->ReadString("publish.server.pass", "");
        EXPECT_FALSE(stored.empty());
        EXPECT_EQ(stored.find("pw1"), std::string::npos);
        EXPECT_EQ(map->ReadString("publish.server.user", ""), "admin");
    }
    TFormTaskToServer again(*task, false);
    EXPECT_EQ(Text(again.edtPassword->text()), "pw1");
    again.chkSavePass->setChecked(false);
    FillPublishLogin(again);
    EXPECT_EQ(lib::OptionConfig().ReadString("publish.server.pass", "x"), "");
    EXPECT_TRUE(ui.AllAnswered());
}

// A task changed in structure since it was published is not found and goes to a group as a new task.
TEST_F(ServerTaskDialogsTest, ChangedStructureIsPublishedAnew)
{
    const std::string seeded = std::string(R"([{"id": "old1", "group": "g1", "caption": "旧", "guid": ")") +
                               task->RegInfo->Guid +
                               R"(", "majorVersion": "another-hash", "publishDate": "x"}])";
    StartServer("[" + Group("g1", "组一") + "]", seeded);
    TFormTaskToServer dialog(*task, false);
    FillPublishLogin(dialog);
    EXPECT_EQ(dialog.PageName(), "group");
    EXPECT_FALSE(dialog.TaskExists());
    EXPECT_EQ(server->RequestsTo("listtask.jsp").back().Field("majorVersion"), task->CalcStructureHash());
}

// The wizards' report-server way opens the real dialogs: Back returns to the wizard, a loaded task finishes
// the load wizard with its file.
TEST_F(ServerTaskDialogsTest, WizardsOpenTheDialogs)
{
    StartServer("[" + Group("g1", "组一") + "]");
    std::vector<std::string> seen;
    ServerTaskDialogRunner() = [&](TServerTaskDialog& dialog) {
        seen.push_back(dialog.windowTitle().toStdString() + ":" + dialog.PageName());
        dialog.Back();
    };
    {
        lib::TIniFile ini(task->GetLocalIniFile());
        ini.WriteString("publish", "way", "4");
        ini.UpdateFile();
        TPublishTaskWizard wizard(*task);
        wizard.Next();
        wizard.Next();
        EXPECT_EQ(wizard.PageName(), "way");
    }
    TLoadTaskWizard wizard("", "");
    wizard.rbWay[3]->setChecked(true);
    wizard.Next();
    EXPECT_EQ(wizard.PageName(), "way");
    EXPECT_EQ(seen, (std::vector<std::string>{"发布任务:server", "装入任务:server"}));
}

// A cancel while the chosen task's package arrives (the stand-in pauses after half of it) closes the
// dialog and leaves every file as it was: nothing written, nothing registered, nothing left in the
// temporary folder.
TEST_F(ServerTaskDialogsTest, CancelDuringTheDownloadLeavesEverythingAsItWas)
{
    StartServer("[" + Group("g1", "组一") + "]", "[" + SeedTask("a1", "甲", "{A}", "2024-03-01", false) + "]");
    const auto before = Snapshot(places.Path());
    auto owned = std::make_unique<TFormTaskFromServer>();
    TFormTaskFromServer& dialog = *owned;
    FillLoadLogin(dialog);
    ASSERT_EQ(dialog.PageName(), "nrtask");
    server->SetScenario(scenario + R"(, "slow_body_pages": {"downloadtask": 20}})");
    lib::InstallQtProgressPort();  // the running request lets the window's events run
    bool wasBusy = false;
    QTimer::singleShot(500, [&] {
        wasBusy = dialog.Busy();
        ui.AnswerMessage(qs::ui::Answer::Yes);
        dialog.CancelClicked();
    });
    const auto started = std::chrono::steady_clock::now();
    dialog.Next();
    EXPECT_TRUE(wasBusy) << "the cancel came while the download ran";
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15)) << "stopped at once";
    EXPECT_EQ(dialog.Result(), swCancelled);
    ASSERT_FALSE(ui.Messages().empty());
    EXPECT_EQ(ui.Messages().back(), "正在装入任务，是否取消？");
    EXPECT_EQ(Snapshot(places.Path()), before);
    EXPECT_TRUE(shell->registered.empty());
    owned.reset();  // the window goes with what it downloaded
    EXPECT_EQ(LeftInTemp(), std::vector<fsys::path>{});
}

// A cancel while the package goes up (the stand-in leaves the request unread) closes the dialog; the task
// folder is untouched, the server keeps no task and no package is left behind.
TEST_F(ServerTaskDialogsTest, CancelDuringTheUploadLeavesEverythingAsItWas)
{
    StartServer("[" + Group("g1", "组一") + "]", "[]", R"(, "delay_pages": {"publish": 20})");
    const auto before = Snapshot(publisher.Path());
    auto owned = std::make_unique<TFormTaskToServer>(*task, false);
    TFormTaskToServer& dialog = *owned;
    FillPublishLogin(dialog);
    ASSERT_EQ(dialog.PageName(), "group");
    lib::InstallQtProgressPort();
    bool wasBusy = false;
    QTimer::singleShot(1500, [&] {
        wasBusy = dialog.Busy();
        ui.AnswerMessage(qs::ui::Answer::Yes);
        dialog.CancelClicked();
    });
    const auto started = std::chrono::steady_clock::now();
    dialog.Next();
    EXPECT_TRUE(wasBusy) << "the cancel came while the upload ran";
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15)) << "stopped at once";
    EXPECT_EQ(dialog.Result(), swCancelled);
    ASSERT_FALSE(ui.Messages().empty());
    EXPECT_EQ(ui.Messages().back(), "正在发布任务，您是否取消？");
    EXPECT_EQ(Snapshot(publisher.Path()), before);
    EXPECT_EQ(Store().find("\"task1\""), std::string::npos);
    EXPECT_EQ(LeftInTemp(), std::vector<fsys::path>{});
}

}  // namespace
}  // namespace qs::transport::ui
