// The load-data wizard's pages offscreen: which page follows, what is enabled and what is refused, with
// packages loaded from a folder, the FTP server and the report server's stand-in.
#include "packages/Texts.h"
#include "packages/ui/LoadBackDataWizard.h"
#include "packages/ui/LoadDataWizard.h"

#include "lib/StringMap.h"
#include "tests/support/QtAppTest.h"
#include "tests/transport/peers/LoadFixture.h"
#include "transport/Texts.h"
#include "transport/ui/SelDirForm.h"
#include "winkit/ui/ProgressWindows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>

namespace qs::packages::ui {
namespace {

namespace texts = transport::texts;
using transport::test::kBbq;

class LoadDataWizardTest : public qs::test::QtAppTestOf<transport::test::TLoadFixture> {
protected:
    std::unique_ptr<TFormLoadData> Wizard(bool withTask)
    {
        // Without a task the wizard gets a null facade, and the ways that need a task are then
        // disabled, as the first test checks. The package folder default and the file opener are
        // set on every wizard.
        auto wizard = std::make_unique<TFormLoadData>(withTask ? m_upperFacade : nullptr, m_settings, m_option);
        wizard->PackageDir = m_dir.Str() + "in";
        // Captures the file the wizard would open so the tests can check it.
        wizard->OpenFile = [this](const std::string& file) { m_opened = file; };
        return wizard;
    }
    bool Shown(const std::string& text) const
    {
        // Searches every message shown so far, not only the last, so a message counts once it has
        // appeared anywhere.
        const auto messages = m_ui->Messages();
        return std::find(messages.begin(), messages.end(), text) != messages.end();
    }
    static int Checked(QTreeWidget* list)
    {
        int n = 0;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            n += list->topLevelItem(i)->checkState(0) == Qt::Checked;
        return n;
    }

    lib::TStringMap m_settings, m_option;
    std::string m_opened;
};

TEST_F(LoadDataWizardTest, WaysWithoutATaskAndTheDiskFolderPage)
{
    // Way 3 is remembered, but it is disabled without a task, so no way ends up checked.
    m_settings.WriteInteger("loaddata.way", 3);  // the server way: disabled without a task
    auto wizard = Wizard(false);
    EXPECT_EQ(wizard->PageName(), "way");
    // Only the first two ways stay usable without a task.
    const bool enabled[] = {true, true, false, false};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(wizard->rbWay[i]->isEnabled(), enabled[i]) << i;
        EXPECT_FALSE(wizard->rbWay[i]->isChecked()) << i;
    }
    // Next with no way chosen is refused and stays on the page.
    wizard->Next();
    EXPECT_TRUE(Shown(texts::kChooseLoadWay));
    EXPECT_EQ(wizard->PageName(), "way");

    wizard->rbWay[0]->setChecked(true);
    wizard->Next();
    EXPECT_EQ(wizard->PageName(), "filepath");
    EXPECT_EQ(wizard->edtFolder->text().toStdString(), m_dir.Str() + "in");
    // Leaving the way page stores the chosen way, replacing the remembered 3.
    EXPECT_EQ(m_settings.ReadInteger("loaddata.way", -1), 0);
    wizard->edtFolder->clear();
    wizard->Next();
    EXPECT_TRUE(Shown(texts::kChooseLoadFolder));
    EXPECT_EQ(wizard->PageName(), "filepath");
    // Without a task a text file is no package.
    std::filesystem::create_directories(m_dir / "in");
    // Written after the empty-folder check, so the folder now holds a single text file, which a
    // wizard without a task does not take as a package.
    std::ofstream(m_dir / "in" / "DB2025.TXT") << "x";
    wizard->edtFolder->setText(QString::fromStdString(m_dir.Str() + "in"));
    wizard->Next();
    EXPECT_TRUE(Shown(texts::kNoPackagesInFolder));
    EXPECT_EQ(wizard->PageName(), "filepath");
    wizard->Prev();
    EXPECT_EQ(wizard->PageName(), "way");
}

TEST_F(LoadDataWizardTest, DiskLoadShowsTheLogAndThePackagesNotLoaded)
{
    const std::string folder = m_dir.Str() + "in";
    const std::string good = Banner(folder + "/a.QYD");
    // A file with the package extension but no package inside, so one of the two files is not
    // loaded.
    std::ofstream(folder + "/b.QYD", std::ios::binary) << "no package";
    m_settings.WriteInteger("loaddata.way", 0);
    auto wizard = Wizard(true);
    ASSERT_TRUE(wizard->rbWay[0]->isChecked());
    // Way 0 is preselected from the setting, so two Next steps lead from the way page through the
    // folder page to the package list.
    wizard->Next();
    wizard->Next();
    ASSERT_EQ(wizard->PageName(), "selectdata");
    EXPECT_EQ(wizard->lvPackages->topLevelItemCount(), 2);
    // Both files are listed and checked, including the broken one.
    EXPECT_EQ(Checked(wizard->lvPackages), 2);
    wizard->btnSelectNone->click();
    EXPECT_EQ(Checked(wizard->lvPackages), 0);
    wizard->Next();
    EXPECT_TRUE(Shown(texts::kNoPackageToLoad));
    EXPECT_EQ(wizard->PageName(), "selectdata");
    wizard->Prev();
    EXPECT_EQ(wizard->PageName(), "filepath");
    // Going back and forward again keeps the list, and Select All rechecks both packages before
    // the load.
    wizard->Next();
    wizard->btnSelectAll->click();
    wizard->Next();

    EXPECT_EQ(wizard->PageName(), "progress");
    EXPECT_TRUE(wizard->btnFinish->isEnabled());
    EXPECT_FALSE(wizard->btnDetails->isHidden());
    // The good package loads, while the broken one is reported as not loaded and named in the log.
    EXPECT_TRUE(Shown("有1个数据包没有被装入，具体请查看\"详细信息\""));
    EXPECT_TRUE(Loaded(m_sample.Units[1]));
    wizard->btnDetails->click();
    EXPECT_EQ(m_opened, wizard->LogFile());
    // The log is written in GBK, so it is converted before searching it for the package's summary
    // line and the broken file's path.
    const std::string log = enc::GbkToUtf8(qs::test::ReadFileBytes(m_opened));
    EXPECT_NE(log.find(SummaryOf(good)[1]), std::string::npos);
    EXPECT_NE(log.find(folder + "/b.QYD"), std::string::npos);
    // The wizard's log file goes with it.
    const std::string logFile = wizard->LogFile();
    // Destroying the wizard removes its log file.
    wizard.reset();
    EXPECT_FALSE(std::filesystem::exists(logFile));
}

TEST_F(LoadDataWizardTest, FtpPagesCheckTheirFieldsAndKeepTheSettings)
{
    transport::test::TFtpServer server;
    // Puts a package in the "up" folder under the FTP server's root.
    Banner((server.Root() / "up" / "a.QYD").string(), {1});
    m_option.WriteString("loaddata.ftphost", "127.0.0.1");
    m_settings.WriteInteger("loaddata.way", 1);
    // Uses the real server-folder chooser, so Browse opens the folder form, which SelDirRunner
    // then drives below.
    ServerFolderChooser() = [](transport::TFTP& ftp, const std::string& instruction, std::string& folder,
                               QWidget* parent) {
        return transport::ui::ChooseServerFolder(ftp, instruction, folder, parent);
    };
    auto wizard = Wizard(true);
    wizard->Next();
    ASSERT_EQ(wizard->PageName(), "ftp");
    EXPECT_EQ(wizard->edtFtpHost->text().toStdString(), "127.0.0.1");  // from option.cfg
    EXPECT_EQ(wizard->edtFtpPort->text().toStdString(), "21");
    struct Case {
        std::string host, port, password, message;
    };
    const std::string port = std::to_string(server.Port());
    // Each case leaves one field wrong: an empty host, an empty port, or a wrong password that
    // keeps the connection from being ready. Every case stays on the ftp page and shows its own
    // message.
    for (const Case& c :
         {Case{"", port, "", texts::kFtpHostEmpty}, Case{"127.0.0.1", "", "", texts::kFtpPortEmpty},
          Case{"127.0.0.1", port, "wrong", texts::kFtpNotReady}}) {
        wizard->edtFtpHost->setText(QString::fromStdString(c.host));
        wizard->edtFtpPort->setText(QString::fromStdString(c.port));
        wizard->edtFtpUser->setText(QStringLiteral("chroot"));
        wizard->edtFtpPass->setText(QString::fromStdString(c.password));
        wizard->Next();
        EXPECT_TRUE(Shown(c.message)) << c.message;
        EXPECT_EQ(wizard->PageName(), "ftp");
    }
    wizard->edtFtpPass->setText(QString::fromUtf8(transport::test::TFtpServer::kPassword));
    wizard->Next();
    ASSERT_EQ(wizard->PageName(), "ftppath");
    // The port goes to the option map and the user name to the settings. The default "?" would
    // come back for an absent key, so an empty password value is stored.
    EXPECT_EQ(m_option.ReadString("loaddata.ftpport", ""), port);
    EXPECT_EQ(m_settings.ReadString("loaddata.ftpuser", ""), "chroot");
    EXPECT_EQ(m_option.ReadString("loaddata.ftppass", "?"), "");  // not remembered
    EXPECT_EQ(wizard->edtFtpDir->text().toStdString(), "/");

    // "浏览..." shows the server's folders over the page's connection: a cancel keeps the field, OK on
    // "/up" puts it there.
    for (const bool ok : {false, true}) {
        // The form is driven in place: the path is selected and checked, and then OK or Cancel is
        // clicked with a real mouse event.
        transport::ui::SelDirRunner() = [&](transport::ui::TSelDirForm& form) {
            EXPECT_EQ(form.Instruction(), texts::kChooseFtpLoadDir);
            form.SelectPath("/up");
            EXPECT_EQ(form.SelDir(), "/up");  // the server's folder was found
            form.show();
            QTest::mouseClick(ok ? form.okButton : form.cancelButton, Qt::LeftButton);
        };
        wizard->btnFtpBrowse->click();
        EXPECT_EQ(wizard->edtFtpDir->text().toStdString(), ok ? "/up" : "/");
    }
    // Both hooks are cleared so later tests do not run this closure, which holds references to
    // locals of this loop.
    transport::ui::SelDirRunner() = nullptr;
    ServerFolderChooser() = nullptr;

    wizard->chkFtpDelete->setChecked(true);
    // Leaving the path page stores the chosen folder and the delete choice in the settings.
    wizard->Next();
    ASSERT_EQ(wizard->PageName(), "selectdata");
    EXPECT_EQ(m_settings.ReadString("loaddata.ftpdir", ""), "/up");
    EXPECT_TRUE(m_settings.ReadBool("loaddata.ftpdelete", false));
    wizard->Next();
    EXPECT_EQ(wizard->PageName(), "progress");
    EXPECT_TRUE(Loaded(m_sample.Units[1]));
    // Because delete was checked, the loaded package is gone from the server afterwards, and the
    // local temporary folder is left empty.
    EXPECT_FALSE(std::filesystem::exists(server.Root() / "up" / "a.QYD"));
    EXPECT_TRUE(TempEmpty());
}

TEST_F(LoadDataWizardTest, ServerPagesForAUserAccountAndASummaryUnit)
{
    const std::string source = Banner((m_dir / "src" / "s.JMZ").string());
    transport::test::TReportServer server("{\"download_file\": \"" + source + "\", \"task_guid\": \"" +
                                          m_upperFacade->GetGuid() +
                                          "\", \"login_info\": \"tp=user\\nid=acc\"}");
    const std::string url = "127.0.0.1:" + std::to_string(server.Port());
    m_option.WriteString("connection.server.url1", "old.example");
    m_settings.WriteInteger("loaddata.way", 3);
    auto wizard = Wizard(true);
    wizard->Next();
    ASSERT_EQ(wizard->PageName(), "ServerURL");
    // The first recent URL is offered on the server page.
    EXPECT_EQ(wizard->cbServerUrl->currentText().toStdString(), "old.example");  // the first recent URL
    wizard->cbServerUrl->setEditText(QString());
    wizard->Next();
    EXPECT_TRUE(Shown(texts::kEnterServerUrl));
    wizard->cbServerUrl->setEditText(QString::fromStdString(url));
    wizard->Next();
    ASSERT_EQ(wizard->PageName(), "Login");
    // The new URL moves to the front of the recent list, and the old first entry moves to second
    // place.
    EXPECT_EQ(m_option.ReadString("connection.server.url1", ""), url);
    EXPECT_EQ(m_option.ReadString("connection.server.url2", ""), "old.example");
    EXPECT_EQ(wizard->edtUserId->text().toStdString(), m_upperFacade->GetUserId());
    wizard->edtUserId->clear();
    wizard->Next();
    EXPECT_TRUE(Shown(texts::kEnterUnitCode));
    wizard->edtUserId->setText(QStringLiteral("acc"));
    wizard->edtServerPass->setText(QStringLiteral("pw1"));
    // Saving the password stores a value that differs from the typed one but is not empty.
    wizard->chkServerSavePass->setChecked(true);
    wizard->Next();
    ASSERT_EQ(wizard->PageName(), "selectbbh");
    // The account sees two units; the second is the summary unit, which is selected next.
    ASSERT_EQ(wizard->lvUnits->topLevelItemCount(), 2);
    EXPECT_EQ(wizard->lvUnits->topLevelItem(1)->text(2).toStdString(), texts::kSummaryUnitKind);
    EXPECT_NE(m_settings.ReadString("loaddata.serverpass", ""), "pw1");  // remembered, scrambled
    EXPECT_FALSE(m_settings.ReadString("loaddata.serverpass", "").empty());
    wizard->lvUnits->setCurrentItem(wizard->lvUnits->topLevelItem(1));
    wizard->Next();
    ASSERT_EQ(wizard->PageName(), "selectbbq");
    ASSERT_EQ(wizard->lvPeriods->topLevelItemCount(), 2);
    // Only the first period is checked at first; unchecking it leaves none, which is refused.
    EXPECT_EQ(Checked(wizard->lvPeriods), 1);  // the first period
    wizard->lvPeriods->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    wizard->Next();
    EXPECT_TRUE(Shown(texts::kChooseLoadPeriods));
    wizard->lvPeriods->topLevelItem(1)->setCheckState(0, Qt::Checked);
    wizard->Next();
    ASSERT_EQ(wizard->PageName(), "bbh");

    // The custom way disables the include-self choice and enables the unit names box; with that
    // box empty, Next is refused.
    wizard->rbDownCustom->setChecked(true);
    EXPECT_FALSE(wizard->chkDownSelf->isEnabled());
    EXPECT_TRUE(wizard->memoUnits->isEnabled());
    wizard->Next();
    EXPECT_TRUE(Shown(texts::kNameDownloadUnits));
    EXPECT_EQ(wizard->PageName(), "bbh");
    wizard->rbDownDefault->setChecked(true);
    // The time field is enabled only while its checkbox is ticked.
    EXPECT_FALSE(wizard->dtDownTime->isEnabled());
    wizard->chkDownTime->setChecked(true);
    EXPECT_TRUE(wizard->dtDownTime->isEnabled());
    wizard->chkDownSelf->setChecked(true);
    wizard->Next();
    EXPECT_EQ(wizard->PageName(), "progress");
    EXPECT_TRUE(wizard->btnFinish->isEnabled());
    // After the download the wizard can only finish.
    EXPECT_FALSE(wizard->btnCancel->isEnabled());
    const auto sent = server.RequestsTo("/client/downloaddata.do", "download");
    ASSERT_EQ(sent.size(), 1u);
    // A summary unit is downloaded as "hzh" with the chosen period, the self-inclusion, and a date
    // that carries a time after a space.
    EXPECT_EQ(sent[0].Field("downloadtype"), "hzh");
    EXPECT_EQ(sent[0].Field("userid"), "002");
    EXPECT_EQ(sent[0].Field("bbq"), kBbq);
    EXPECT_EQ(sent[0].Field("includeself"), "true");
    EXPECT_NE(sent[0].Field("date").find(' '), std::string::npos);
    EXPECT_TRUE(m_settings.ReadBool("loaddata.serverdowntime", false));
    EXPECT_TRUE(Loaded(m_sample.Units[1]));
}

TEST_F(LoadDataWizardTest, ReturnListPagesRefuseAMissingNameAndABannerPackage)
{
    // The return-list wizard starts on its file page, and Next with no file chosen is refused.
    TFrmLoadBackData wizard(m_upperFacade);
    EXPECT_EQ(wizard.PageName(), "filepath");
    wizard.Next();
    EXPECT_TRUE(Shown(packages::texts::kChooseBackList));
    EXPECT_EQ(wizard.PageName(), "filepath");
    const std::string data = Banner(m_dir.Str() + "in/data.QYD");
    wizard.edtFile->setText(QString::fromStdString(data));
    wizard.Next();
    EXPECT_TRUE(Shown(packages::texts::kNotAPackage));
    // A data package is not a return list: the refusal is shown on the progress page, Finish stays
    // usable, and nothing is loaded.
    EXPECT_EQ(wizard.PageName(), "progress");
    EXPECT_TRUE(wizard.btnFinish->isEnabled());
    EXPECT_FALSE(wizard.btnCancel->isEnabled());
    EXPECT_FALSE(Loaded(m_sample.Units[1]));
}

}  // namespace
}  // namespace qs::packages::ui
