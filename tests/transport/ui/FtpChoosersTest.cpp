// The FTP windows against pyftpdlib: the server-folder chooser "浏览文件夹" (lazy tree, SelectPath, the
// chosen folder with the top folder before it, cancel), the task wizards' settings page and the folder and
// package choosers "FTP目录".
#include "transport/ui/FtpPages.h"
#include "transport/ui/SelDirForm.h"

#include "lib/IniFile.h"
#include "platform/base/App.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/transport/peers/Peers.h"
#include "transport/Ftp.h"
#include "transport/SubmitByFtp.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>

namespace qs::transport::ui {
namespace {

namespace fsys = std::filesystem;

// Creates the missing parent folders, then a one-byte file.
void MakeFile(const fsys::path& path)
{
    fsys::create_directories(path.parent_path());
    std::ofstream(path) << "x";
}

// The first direct child whose text matches exactly, or null.
QTreeWidgetItem* Child(QTreeWidgetItem* item, const char* text)
{
    for (int i = 0; i < item->childCount(); ++i)
        if (item->child(i)->text(0).toStdString() == text) return item->child(i);
    return nullptr;
}

// Sorted, so comparisons do not depend on the order the server lists entries in.
std::vector<std::string> ChildTexts(const QTreeWidgetItem* item)
{
    std::vector<std::string> texts;
    for (int i = 0; i < item->childCount(); ++i) texts.push_back(item->child(i)->text(0).toStdString());
    std::sort(texts.begin(), texts.end());
    return texts;
}

// One FTP server serves the whole suite; each test rebuilds its folder tree.
class FtpChoosersTest : public qs::test::QtAppTest {
protected:
    static void SetUpTestSuite()
    {
        qs::test::QtAppTest::SetUpTestSuite();
        // Made once for the suite and deleted in TearDownTestSuite.
        s_server = new test::TFtpServer(false);
    }
    static void TearDownTestSuite()
    {
        delete s_server;
        s_server = nullptr;
        qs::test::QtAppTest::TearDownTestSuite();
    }
    void SetUp() override
    {
        // Stops the test when the suite's server was not made.
        ASSERT_NE(s_server, nullptr);
        // Wiping the root each time gives every test the same tree, whatever an earlier test left.
        fsys::remove_all(s_server->Root());
        MakeFile(s_server->Root() / "Data" / "Inner" / "a.txt");
        MakeFile(s_server->Root() / "Data" / "VAT.QZW");
        // vat.qzw.bak must not appear among packages, while small.qzw does, so the suffix is
        // matched without regard to letter case and must end the name.
        MakeFile(s_server->Root() / "Data" / "vat.qzw.bak");
        MakeFile(s_server->Root() / "Data" / "small.qzw");
        fsys::create_directories(s_server->Root() / "empty");
    }
    void TearDown() override
    {
        SelDirRunner() = nullptr;
        FtpBrowseRunner() = nullptr;
    }
    static test::TFtpServer* s_server;
    qs::test::TempDir m_home;
    qs::test::ScopedEnv m_env{"QUILLSTACK_HOME", m_home.Path().string()};
    App m_app;
    qs::test::ScriptedUi& m_ui = qs::test::InstallScriptedUi();
};
test::TFtpServer* FtpChoosersTest::s_server = nullptr;

// For an account at "/" and one kept inside its folder: the lazy tree, the path selected along the
// server's folders (any letter case), the chosen folder with the top folder before it, and cancel.
TEST_F(FtpChoosersTest, TheServerFolderChooser)
{
    const struct {
        const char* user;
        std::string top;
    } cases[] = {{"chroot", ""}, {"boxed", fsys::canonical(s_server->Root()).string()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        TFTP ftp;
        s_server->Configure(ftp, c.user);
        ftp.Connect();
        TSelDirForm form(ftp);
        EXPECT_EQ(form.windowTitle().toStdString(), "浏览文件夹");
        EXPECT_EQ(form.Instruction(), "请选择任务包在服务器上的保存目录：");
        // OK stays disabled until Setup has listed the top folder.
        EXPECT_FALSE(form.okButton->isEnabled());
        form.Setup();
        EXPECT_TRUE(form.okButton->isEnabled());
        ASSERT_EQ(form.tree->topLevelItemCount(), 1);
        QTreeWidgetItem* top = form.tree->topLevelItem(0);
        EXPECT_EQ(top->text(0).toStdString(), "/");
        // Folders are listed lazily: until opened, a folder holds only a loading placeholder.
        EXPECT_EQ(ChildTexts(top), std::vector<std::string>{"正在加载..."});

        // The walk matches the server's folders in any letter case and stops at the deepest one
        // that exists: "/data/INNER/missing" selects "Data/Inner", spelled as on the server.
        form.SelectPath("/data/INNER/missing");
        EXPECT_EQ(form.SelDir(), c.top + "/Data/Inner");
        ASSERT_NE(form.tree->currentItem(), nullptr);
        EXPECT_EQ(form.tree->currentItem()->text(0).toStdString(), "Inner");
        EXPECT_EQ(ChildTexts(top), (std::vector<std::string>{"Data", "empty"}));
        EXPECT_TRUE(top->isExpanded());

        // Opening a folder by hand lists it; choosing the top gives the top folder.
        QTreeWidgetItem* empty = Child(top, "empty");
        ASSERT_NE(empty, nullptr);
        empty->setExpanded(true);
        // Opening an empty folder replaces the placeholder with no children at all.
        EXPECT_EQ(empty->childCount(), 0);
        form.tree->setCurrentItem(empty);
        EXPECT_EQ(form.SelDir(), c.top + "/empty");
        form.tree->setCurrentItem(top);
        // The top node gives the top folder itself: "" for chroot.
        EXPECT_EQ(form.SelDir(), c.top);
        form.show();
        QTest::mouseClick(form.cancelButton, Qt::LeftButton);
        EXPECT_FALSE(form.OkPressed());
        // After cancel no folder is chosen.
        EXPECT_EQ(form.SelDir(), "");
    }
    // None of this showed a message box.
    EXPECT_TRUE(m_ui.History().empty());
}

// The wizards' call: Setup, the field's folder selected, OK copies the choice back; cancel keeps the field.
TEST_F(FtpChoosersTest, ChooseServerFolderCopiesTheChoice)
{
    TFTP ftp;
    s_server->Configure(ftp, "chroot");
    ftp.Connect();
    // The field already names the selected folder, so it reads "/Data" either way; only the return
    // value tells OK from cancel.
    for (const bool ok : {false, true}) {
        std::string folder = "/Data";
        SelDirRunner() = [&](TSelDirForm& form) {
            EXPECT_EQ(form.Instruction(), "请选择数据包在服务器上的保存目录：");
            EXPECT_EQ(form.SelDir(), "/Data");
            form.show();
            QTest::mouseClick(ok ? form.okButton : form.cancelButton, Qt::LeftButton);
        };
        EXPECT_EQ(ChooseServerFolder(ftp, "请选择数据包在服务器上的保存目录：", folder), ok);
        EXPECT_EQ(folder, "/Data");
    }
}

// The settings page: a one-character host is refused before connecting; a refused login is shown and the
// page stays; a good one writes the wizard's section and "submit.ini" [ftp] (no password unless kept).
TEST_F(FtpChoosersTest, TheSettingsPage)
{
    const std::string local = m_home.Str() + "Local.ini";
    // The page reads host, port and user from "submit.ini" [ftp] in Init.
    lib::TIniFile submit(SubmitIniFile());
    submit.WriteString("ftp", "ftp.host", "127.0.0.1");
    submit.WriteString("ftp", "ftp.port", std::to_string(s_server->Port()));
    submit.WriteString("ftp", "ftp.user", "chroot");
    submit.UpdateFile();
    TPublishByFtp ftp;
    ftp.Ftp().SetTimeout(20);
    ftp.Ftp().pump = nullptr;
    TFtpParamPage page(local, "publish", ftp);
    page.Init();
    EXPECT_EQ(page.edtHost->text().toStdString(), "127.0.0.1");
    EXPECT_EQ(page.edtPort->text().toStdString(), std::to_string(s_server->Port()));
    EXPECT_EQ(page.edtUser->text().toStdString(), "chroot");
    EXPECT_EQ(page.edtPassword->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(page.chkSavePass->isChecked());

    page.edtHost->setText(QStringLiteral("x"));
    // "x" is refused by the page's own check, before any connection is tried.
    EXPECT_FALSE(page.Next());
    EXPECT_EQ(m_ui.Messages().back(), "FTP服务器地址不正确！");
    EXPECT_FALSE(ftp.Connected());

    page.edtHost->setText(QStringLiteral("127.0.0.1"));
    page.edtPassword->setText(QStringLiteral("wrong"));
    EXPECT_FALSE(page.Next());
    const std::string refused = m_ui.Messages().back();
    EXPECT_EQ(refused.rfind("连接FTP服务器时出现异常：\r\n", 0), 0u) << refused;
    EXPECT_NE(refused.find("\r\n请确定你指定的FTP服务器连接信息是否正确！"), std::string::npos);
    // A refused login writes nothing to the wizard's section.
    EXPECT_FALSE(lib::TIniFile(local).SectionExists("publish"));

    page.edtPassword->setText(QString::fromStdString(test::TFtpServer::kPassword));
    EXPECT_TRUE(page.Next());
    EXPECT_TRUE(ftp.Connected());
    EXPECT_EQ(lib::TIniFile(local).ReadString("publish", "ftp.user", ""), "chroot");
    // Read with the default "x": the key is there but empty, as the keep-password box is
    // unchecked.
    EXPECT_EQ(lib::TIniFile(local).ReadString("publish", "ftp.pass", "x"), "");
    EXPECT_EQ(lib::TIniFile(SubmitIniFile()).ReadString("ftp", "ftp.savepass", ""), "false");
}

// The package chooser lists folders and ".QZW" files only, takes a file (not a folder), and gives its path
// below the top folder; the folder chooser starts at the field's folder.
TEST_F(FtpChoosersTest, TheBrowseDialogs)
{
    TLoadTaskByFtp ftp;
    // The third argument is the password and the fourth the account.
    ftp.SetParams("127.0.0.1", std::to_string(s_server->Port()), test::TFtpServer::kPassword, "boxed");
    ftp.Ftp().SetTimeout(20);
    ftp.Ftp().pump = nullptr;
    ftp.Connect();
    FtpBrowseRunner() = [&](TFtpBrowseDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle().toStdString(),
                  "FTP目录（127.0.0.1:" + std::to_string(s_server->Port()) + "）");
        QTreeWidgetItem* top = dialog.tree->topLevelItem(0);
        ASSERT_NE(top, nullptr);
        EXPECT_TRUE(top->isExpanded());
        EXPECT_EQ(ChildTexts(top), (std::vector<std::string>{"Data", "empty"}));
        QTreeWidgetItem* data = Child(top, "Data");
        ASSERT_NE(data, nullptr);
        dialog.tree->setCurrentItem(data);
        dialog.show();
        QTest::mouseClick(dialog.okButton, Qt::LeftButton);
        // OK on a folder is refused with a message and the dialog stays open.
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(m_ui.Messages().back(), "请选择任务包！");
        data->setExpanded(true);
        // Folders and ".QZW" files only, in any case: a.txt lies inside Inner and vat.qzw.bak is
        // left out.
        EXPECT_EQ(ChildTexts(data), (std::vector<std::string>{"Inner", "VAT.QZW", "small.qzw"}));
        dialog.tree->setCurrentItem(Child(data, "VAT.QZW"));
        QTest::mouseClick(dialog.okButton, Qt::LeftButton);
    };
    // The path is below the top folder, without the boxed account's real root before it.
    EXPECT_EQ(ChooseFtpPackage(nullptr, ftp), "/Data/VAT.QZW");

    FtpBrowseRunner() = [&](TFtpBrowseDialog& dialog) {
        EXPECT_FALSE(dialog.Packages());
        EXPECT_EQ(dialog.Instruction(), "请选择需要的FTP目录，点击目录旁边的“+”按钮可以展开目录。");
        // Starts at the field's folder "data/inner", matched to the server's spelling.
        EXPECT_EQ(dialog.ChosenPath(), "/Data/Inner");
        dialog.show();
        QTest::mouseClick(dialog.okButton, Qt::LeftButton);
    };
    std::string path;
    EXPECT_TRUE(ChooseFtpFolder(nullptr, ftp, "data/inner", path));
    EXPECT_EQ(path, "/Data/Inner");
    // A rejected dialog gives an empty path.
    FtpBrowseRunner() = [&](TFtpBrowseDialog& dialog) { dialog.reject(); };
    EXPECT_EQ(ChooseFtpPackage(nullptr, ftp), "");
}

}  // namespace
}  // namespace qs::transport::ui
