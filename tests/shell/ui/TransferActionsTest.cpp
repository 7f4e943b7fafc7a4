// The main window's transfer actions open their dialogs: the resume of an interrupted upload finds the
// folder a submit run of the open task left and finishes it, the proxy dialog saves what it is given.
#include "shell/ui/MainWindowTransfers.h"

#include "lib/StringMap.h"
#include "lib/SysConfig.h"
#include "packages/CustomSubmit.h"
#include "packages/Install.h"
#include "packages/ui/ContinueUploadDialog.h"
#include "packages/ui/ProxyDialog.h"
#include "platform/base/App.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "share/api/task/TaskOption.h"
#include "shell/ui/MainWindow.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/transport/peers/Peers.h"
#include "transport/NewUploadData.h"
#include "transport/ProxySettings.h"
#include "transport/SubmitData.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <string>

namespace qs::shell::ui {
namespace {

class TransferActions : public test::QtAppTest {
protected:
    TransferActions() : config("XDG_CONFIG_HOME", dir.Str() + "config"), home("QUILLSTACK_HOME", dir.Str())
    {
        sample::MakeShowcaseTask(dir.Str() + "Showcase.QVF");
        test::InstallScriptedUi();
        packages::Install(app);
    }
    ~TransferActions() override
    {
        packages::ui::ContinueUploadRunner() = nullptr;
        packages::ui::ProxyDialogRunner() = nullptr;
    }
    // A resume folder under "datapkg" beside the program, left by an upload of the task id.
    void LeaveResumeFolder(const std::string& folder, const std::string& taskid)
    {
        const std::filesystem::path path = dir.Path() / "datapkg" / folder;
        std::filesystem::create_directories(path);
        std::ofstream(path / "info.txt")
            << "taskid=" << taskid << "\r\ndatetime=2026-12-01 10:00:00\r\nbbq=202412--\r\n";
    }

    test::TempDir dir;
    test::ScopedEnv config;
    test::ScopedEnv home;
    App app;
};

// A submit run to the report server cut between pieces, then "续传数据": the action finds the folder the run
// left, finds the task on the server by what the run found it by, and sends the rest to the same task.
TEST_F(TransferActions, TheResumeFindsAndFinishesTheUploadTheSubmitRunLeft)
{
    TMainForm form("Q");
    form.OpenTask(dir.Str() + "Showcase.QVF");
    api::TTask& task = *form.Task();
    const std::string guid = task.RegInfo->Guid;
    const std::string hash = task.CalcStructureHash();
    ASSERT_FALSE(guid.empty());
    ASSERT_NE(hash, task.RegInfo->MajorVersion);
    const std::string known =
        R"({"task_guid": ")" + guid + R"(", "task_version": ")" + hash + R"(", "datafilemaxsize": "700")";
    transport::test::TReportServer server(known + R"(, "drop_at_index": 1})");

    task.Option->UpLoadErrUserMode = 2;  // failing audits are sent without asking
    transport::TUpLoadData submit(task);
    submit.FirstNext(packages::kUpAll);
    submit.ChoosePeriods({task.CurrentBbq}, packages::kWayServer);
    transport::TSubmitServerSettings settings;
    settings.url = server.Url();
    submit.FindServerTask(settings);
    EXPECT_THROW(submit.SubmitToServer(task.CurrentUserid, "pw1", false, false), std::exception);
    ASSERT_EQ(transport::ListResumeFolders().size(), 1u);
    ASSERT_TRUE(server.RequestsTo("/client/uploaddata.do", "upload").empty());
    LeaveResumeFolder("{B}", "{OTHER-TASK}.1");  // another task's is not offered
    server.SetScenario(known + "}");

    int shown = 0;
    packages::ui::ContinueUploadRunner() = [&](packages::ui::TFrmContinueUploadData& dialog) {
        ++shown;
        dialog.poll.sleep = [](int) {};
        ASSERT_EQ(dialog.comBoPkg->count(), 1);
        EXPECT_EQ(dialog.comBoPkg->itemText(0).toStdString().find("{B}"), std::string::npos);
        dialog.NextFromSelect();
        ASSERT_EQ(dialog.PageName(), "Login");
        dialog.edtpassword->setText(QStringLiteral("pw1"));
        dialog.NextFromLogin();
        EXPECT_EQ(dialog.PageName(), "progress");
    };
    form.Action("AContinuUploadData")->trigger();
    EXPECT_EQ(shown, 1);
    for (const auto& find : server.RequestsTo("/client/listtask.jsp")) {
        EXPECT_EQ(find.Field("guid"), guid);
        EXPECT_EQ(find.Field("majorVersion"), hash);
    }
    const auto commits = server.RequestsTo("/client/uploaddata.do", "upload");
    ASSERT_EQ(commits.size(), 1u);
    EXPECT_EQ(commits[0].Field("taskid"), "T1");  // the server's id, never the key
    EXPECT_FALSE(commits[0].HasField("fn"));      // the pieces, merged
    const auto folders = transport::ListResumeFolders();
    ASSERT_EQ(folders.size(), 1u);  // the resumed one is gone
    EXPECT_NE(folders[0].find("{B}"), std::string::npos);
}

TEST_F(TransferActions, TheProxyDialogSavesItsSettings)
{
    TMainForm form("Q");
    packages::ui::ProxyDialogRunner() = [](packages::ui::TfmsetProxy& dialog) {
        dialog.proxychk->setChecked(true);
        dialog.UpdateEnabling();
        dialog.edtproxyserver->setText(QStringLiteral("10.0.0.8"));
        dialog.edtproxyport->setText(QStringLiteral("3128"));
        QTest::mouseClick(dialog.okButton, Qt::LeftButton);
    };
    form.Action("aProxySetting")->trigger();
    const transport::TProxySettings saved = transport::TProxySettings::Load(lib::OptionConfig());
    EXPECT_TRUE(saved.useProxy);
    EXPECT_EQ(saved.server, "10.0.0.8");
    EXPECT_EQ(saved.port, "3128");
}

}  // namespace
}  // namespace qs::shell::ui
