// The submit-data wizard's pages offscreen: which page follows, what is enabled, what is refused, and a run
// into a folder that ends on the progress page; no pixels.
#include "lib/ui/VclProgress.h"
#include "packages/CustomSubmit.h"
#include "packages/ui/SubmitDataWizard.h"
#include "platform/xbase/Engine.h"
#include "share/api/storage/Tdm.h"
#include "share/api/task/TaskOption.h"
#include "transport/SubmitData.h"

#include "tests/support/QtAppTest.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/packages/PackageFixture.h"
#include "tests/transport/peers/Peers.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <filesystem>

namespace qs::packages::ui {
namespace {

class SubmitDataWizardTest : public qs::test::QtAppTestOf<test::PackageFixture> {
protected:
    void SetUp() override
    {
        test::PackageFixture::SetUp();
        m_task.Option->UpLoadErrUserMode = 2;
        m_task.Option->UpLoadOption = 0;
        m_task.BbqList = {"2024----", test::kBbq};
        m_task.CurrentUserid = m_sample.Units[1].UserId;
        m_task.CurrentBtype = "0";
    }
    qs::test::TempDir m_home;
    qs::test::ScopedEnv m_env{"QUILLSTACK_HOME", m_home.Str()};
    qs::test::ScopedEnv m_tmp{"TMPDIR", m_home.Str()};
};

TEST_F(SubmitDataWizardTest, PagesOfADiskRun)
{
    TUpLoadDataWzd wizard(m_task);
    ASSERT_TRUE(wizard.Prepare());
    // A summary registration without a task scope: the first page, scope 1 offered, no Back.
    EXPECT_EQ(wizard.CurrentPage(), "first");
    EXPECT_EQ(wizard.scopeGroup->checkedId(), kUpLocalNode);
    EXPECT_FALSE(wizard.backButton->isEnabled());
    EXPECT_EQ(wizard.headTitle->text().toStdString(), "上报单位");

    wizard.scopeGroup->button(kUpAll)->setChecked(true);
    wizard.NextClick();
    ASSERT_EQ(wizard.CurrentPage(), "way");
    EXPECT_TRUE(wizard.backButton->isEnabled());
    EXPECT_FALSE(wizard.wayGroup->button(kWayMail)->isEnabled());
    EXPECT_TRUE(wizard.wayGroup->button(kWayServer)->isEnabled());
    EXPECT_EQ(wizard.wayGroup->checkedId(), kWayDisk);

    wizard.NextClick();
    ASSERT_EQ(wizard.CurrentPage(), "selectbbq");
    ASSERT_EQ(wizard.periodList->count(), 2);
    EXPECT_EQ(wizard.periodList->item(1)->checkState(), Qt::Checked);
    EXPECT_EQ(wizard.periodList->item(0)->checkState(), Qt::Unchecked);

    // No period checked: told, and the page stays.
    wizard.periodList->item(1)->setCheckState(Qt::Unchecked);
    wizard.NextClick();
    EXPECT_EQ(wizard.CurrentPage(), "selectbbq");
    ASSERT_FALSE(m_ui->History().empty());
    EXPECT_EQ(m_ui->History().back().text, "请选择需要上报的报表期！");

    wizard.periodList->item(1)->setCheckState(Qt::Checked);
    wizard.NextClick();
    ASSERT_EQ(wizard.CurrentPage(), "filepath");
    const std::string proposed = "SAMPLE2025(" + m_sample.Units[0].UserId + ").QYD";
    EXPECT_EQ(wizard.pathEdit->text().toStdString(), m_home.Str() + "上报数据/" + proposed);
    EXPECT_TRUE(wizard.overwriteAll->isHidden());
    // The name is not fixed: "..." opens a save dialog in the submit folder.
    m_ui->AnswerText(File("chosen/name.QYD"));
    wizard.BrowseDiskPath();
    EXPECT_EQ(wizard.pathEdit->text().toStdString(), File("chosen/name.QYD"));
    EXPECT_EQ(m_ui->History().back().kind, "save");
    wizard.BackClick();
    EXPECT_EQ(wizard.CurrentPage(), "selectbbq");
    wizard.NextClick();

    wizard.pathEdit->setText(QString::fromStdString(File("out/x.QYD")));
    wizard.NextClick();
    ASSERT_EQ(wizard.CurrentPage(), "progress");
    EXPECT_TRUE(std::filesystem::exists(File("out/x.QYD")));
    EXPECT_EQ(wizard.nextButton->text().toStdString(), " 完成(&O) ");
    EXPECT_TRUE(wizard.nextButton->isEnabled());
    EXPECT_FALSE(wizard.backButton->isEnabled());
    EXPECT_FALSE(wizard.cancelButton->isEnabled());
    const std::string details = wizard.SaveDetails();
    EXPECT_NE(qs::test::ReadFileBytes(details).find("成功打包"), std::string::npos);
    wizard.NextClick();
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
    EXPECT_EQ(m_task.GetUseInfMap().ReadInteger("submit.userscope", 0), kUpAll);
}

TEST_F(SubmitDataWizardTest, FtpPagesAgainstTheServer)
{
    transport::test::TFtpServer server;
    std::filesystem::create_directories(server.Root() / "up");
    SubmitFtpFolderChooser() = [](transport::TFTP&, const std::string& instruction, std::string& folder,
                                  QWidget*) {
        EXPECT_EQ(instruction, "请选择数据包在服务器上的保存目录：");
        folder = "/up";
        return true;
    };
    m_task.GetUseInfMap().WriteInteger("submit.way", kWayFtp);
    TUpLoadDataWzd wizard(m_task);
    ASSERT_TRUE(wizard.Prepare());
    wizard.scopeGroup->button(kUpAll)->setChecked(true);
    wizard.NextClick();
    wizard.NextClick();
    wizard.periodList->item(0)->setCheckState(Qt::Checked);
    wizard.NextClick();
    ASSERT_EQ(wizard.CurrentPage(), "ftp");
    // An empty host is refused; a server that does not answer is reported, and the page stays.
    wizard.NextClick();
    EXPECT_EQ(m_ui->History().back().text, "FTP服务器地址不能为空。");
    wizard.ftpHost->setText(QStringLiteral("127.0.0.1"));
    wizard.ftpPort->setText(QString::number(transport::test::FreePort()));
    wizard.NextClick();
    EXPECT_EQ(m_ui->History().back().text, "FTP参数未设置好或服务器未启动。");
    EXPECT_EQ(wizard.CurrentPage(), "ftp");
    wizard.ftpPort->setText(QString::number(server.Port()));
    wizard.ftpUser->setText(QStringLiteral("chroot"));
    wizard.ftpPass->setText(QString::fromUtf8(transport::test::TFtpServer::kPassword));
    wizard.ftpSavePass->setChecked(false);
    wizard.NextClick();
    ASSERT_EQ(wizard.CurrentPage(), "ftppath");
    // Two periods: no file-name field; the folder comes from the chooser.
    EXPECT_TRUE(wizard.ftpFile->isHidden());
    wizard.ftpBrowse->click();
    EXPECT_EQ(wizard.ftpDir->text().toStdString(), "/up");
    wizard.NextClick();
    ASSERT_EQ(wizard.CurrentPage(), "progress");
    for (const char* year : {"2024", "2025"})
        EXPECT_TRUE(std::filesystem::exists(
            server.Root() / "up" / ("SAMPLE" + std::string(year) + "(" + m_sample.Units[0].UserId + ").QYD")));
    EXPECT_EQ(m_task.GetUseInfMap().ReadString("submit.ftpdir", ""), "/up");
    SubmitFtpFolderChooser() = nullptr;
}

// A summary unit whose task sends its own unit by default: the way page says which units go (its own
// summary figures as a base unit), and Back offers the other scopes. A base-unit registration has nothing
// else to choose.
TEST_F(SubmitDataWizardTest, TheTasksDefaultScopeShowsItsUnitsAndLetsOthersBeChosen)
{
    m_task.Option->UpLoadOption = kUpLocalNode;
    const sample::TSampleUnit& own = m_sample.Units[0];
    ASSERT_EQ(own.UserId, m_task.RegInfo->UserId);
    {
        TUpLoadDataWzd wizard(m_task);
        ASSERT_TRUE(wizard.Prepare());
        ASSERT_EQ(wizard.CurrentPage(), "way");
        EXPECT_FALSE(wizard.sentUnits->isHidden());
        const std::string note = wizard.sentUnits->text().toStdString();
        EXPECT_NE(note.find("本级单位（作为基层单位上报）"), std::string::npos) << note;
        EXPECT_NE(note.find(own.UserId + " " + own.UserName), std::string::npos) << note;
        EXPECT_TRUE(wizard.backButton->isEnabled());
        wizard.BackClick();
        ASSERT_EQ(wizard.CurrentPage(), "first");
        EXPECT_EQ(wizard.scopeGroup->checkedId(), kUpLocalNode);
        wizard.scopeGroup->button(kUpLocalAndDirectSubNode)->setChecked(true);
        wizard.NextClick();
        ASSERT_EQ(wizard.CurrentPage(), "way");
        EXPECT_EQ(wizard.Engine().scope, kUpLocalAndDirectSubNode);
        const std::string chosen = wizard.sentUnits->text().toStdString();
        EXPECT_NE(chosen.find("本级及直接下级单位"), std::string::npos) << chosen;
        EXPECT_NE(chosen.find(m_sample.Units[1].UserId), std::string::npos) << chosen;
    }
    m_task.RegInfo->RegisterType = 1;
    TUpLoadDataWzd base(m_task);
    ASSERT_TRUE(base.Prepare());
    ASSERT_EQ(base.CurrentPage(), "way");
    EXPECT_TRUE(base.sentUnits->isHidden());
    EXPECT_FALSE(base.backButton->isEnabled());
}

TEST_F(SubmitDataWizardTest, RefusalsAndTheOverwriteAllBox)
{
    // A pending table error is told before the refusal, one left by the run after the wizard.
    xbase::Engine& engine = api::dm().CBEngine1();
    engine.SetErrorCode(xbase::code::kErrLock);
    m_task.CurrentUserid.clear();
    EXPECT_EQ(transport::test::ErrorOf([&] { ShowUpLoadDataWizard(m_task); }), "没有可上报的数据！");
    m_task.CurrentUserid = m_sample.Units[1].UserId;
    UpLoadDataWizardRunner() = [&](TUpLoadDataWzd&) { engine.SetErrorCode(xbase::code::kErrOpen); };
    ShowUpLoadDataWizard(m_task);
    UpLoadDataWizardRunner() = nullptr;
    EXPECT_EQ(m_ui->Messages(), (std::vector<std::string>{"-50", "-60"}));

    // A key tax-source task registered as its summary unit, all units: the box is checked and fixed.
    m_task.TaskTag = "SDMS";
    m_task.GetUseInfMap().WriteInteger("submit.way", kWayServer);
    TUpLoadDataWzd wizard(m_task);
    ASSERT_TRUE(wizard.Prepare());
    wizard.scopeGroup->button(kUpAll)->setChecked(true);
    wizard.NextClick();
    EXPECT_EQ(wizard.wayGroup->checkedId(), kWayServer);
    wizard.NextClick();
    wizard.NextClick();
    ASSERT_EQ(wizard.CurrentPage(), "ServerURL");
    EXPECT_FALSE(wizard.overwriteAll->isHidden());
    EXPECT_TRUE(wizard.overwriteAll->isChecked());
    EXPECT_FALSE(wizard.overwriteAll->isEnabled());
    EXPECT_EQ(wizard.overwriteAll->text().toStdString(), "上级接收数据时替换" + m_task.RegInfo->UserId + "(" +
                                                             m_task.RegInfo->UserName + ")的" +
                                                             m_task.BbqToCaption(test::kBbq) + "的全部数据");
    // An empty URL is refused and the page stays.
    wizard.serverUrl->setEditText(QString());
    wizard.NextClick();
    EXPECT_EQ(wizard.CurrentPage(), "ServerURL");
    EXPECT_EQ(m_ui->History().back().text, "请输入服务器的URL地址！");
    // The server timer moves the bar by a fifth while the server client holds a progress, and wraps.
    QProgressBar* bar = wizard.progress->Gauge();
    bar->setRange(0, 100);
    bar->setValue(90);
    wizard.ServerTimerTick();
    EXPECT_EQ(bar->value(), 90);
    wizard.Engine().Server().SetProgress(wizard.progress);
    for (const int want : {100, 20, 40}) {
        wizard.ServerTimerTick();
        EXPECT_EQ(bar->value(), want);
    }
    wizard.Engine().Server().SetProgress(nullptr);
    EXPECT_EQ(wizard.ServerTimer()->interval(), 1000);
    // Cancel outside a run closes the wizard.
    wizard.CancelClick();
    EXPECT_EQ(wizard.result(), QDialog::Rejected);
}

}  // namespace
}  // namespace qs::packages::ui
