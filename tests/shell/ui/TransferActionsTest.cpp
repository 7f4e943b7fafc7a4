// The main window's transfer actions open their dialogs: the resume of an interrupted upload lists only
// the open task's resume folders, the proxy dialog saves what it is given.
#include "shell/ui/MainWindowTransfers.h"

#include "lib/StringMap.h"
#include "lib/SysConfig.h"
#include "packages/ui/ContinueUploadDialog.h"
#include "packages/ui/ProxyDialog.h"
#include "platform/base/App.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "shell/ui/MainWindow.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "transport/ProxySettings.h"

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

TEST_F(TransferActions, TheResumeListsTheOpenTasksInterruptedUploads)
{
    TMainForm form("Q");
    form.OpenTask(dir.Str() + "Showcase.QVF");
    const api::TRegisterInfo& reg = *form.Task()->RegInfo;
    ASSERT_FALSE(reg.Guid.empty());
    LeaveResumeFolder("{A}", reg.Guid + "." + reg.MajorVersion);
    LeaveResumeFolder("{B}", "{OTHER-TASK}.1");
    LeaveResumeFolder("{C}", reg.Guid + "." + reg.MajorVersion + "9");  // another major version
    int shown = 0;
    packages::ui::ContinueUploadRunner() = [&](packages::ui::TFrmContinueUploadData& dialog) {
        ++shown;
        EXPECT_EQ(dialog.PageName(), "selectPkg");
        ASSERT_EQ(dialog.comBoPkg->count(), 1);
        EXPECT_NE(dialog.comBoPkg->itemText(0).toStdString().find("{A}"), std::string::npos);
    };
    form.Action("AContinuUploadData")->trigger();
    EXPECT_EQ(shown, 1);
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
