/*
 * Tests the shell's small dialogs by driving their widgets directly: the input box that trims and
 * checks a title, the system settings record with its working folders, the find dialog, the text
 * viewer and the about box. The fixture points the settings, the program folder and the user's
 * home folder into one temporary folder, so folder defaults and system.cfg writes land there. The
 * scripted UI answers every file or text prompt in the order the test queued the answers. It also
 * records each message and prompt, so a test can check what a dialog said or asked for.
 */
#include "shell/ui/ShellDialogs.h"

#include "lib/FileUtils.h"
#include "lib/SysConfig.h"
#include "lib/SysInfo.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "platform/encoding/Gbk.h"
#include "platform/fs/Path.h"
#include "shell/StartUp.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace qs::shell::ui {
namespace {

// The program folder, the home folder and the settings all in the test's folder.
class ShellDialogs : public test::QtAppTest {
protected:
    // Members are built in declaration order, so dir exists before the three environment variables
    // are set from its path. App comes after them, so it is built with the variables in place and
    // destroyed before they are restored.
    ShellDialogs()
        : config("XDG_CONFIG_HOME", dir.Str() + "config"),
          home("QUILLSTACK_HOME", dir.Str() + "prog/"),
          user("HOME", dir.Str() + "user")
    {
        // The installer returns a reference; it is kept as a pointer so the member can be declared
        // before the constructor body runs.
        scripted = &test::InstallScriptedUi();
    }

    test::TempDir dir;
    test::ScopedEnv config;
    test::ScopedEnv home;
    test::ScopedEnv user;
    App app;
    test::ScriptedUi* scripted = nullptr;
};

TEST_F(ShellDialogs, TheInputBoxTakesOnlyATextThatIsNotBlankAndPassesItsCheck)
{
    // An empty text and a blank text both leave OK disabled; surrounding spaces do not count
    // against a text that has other characters.
    const std::pair<const char*, bool> cases[] = {{"", false}, {"   ", false}, {" 新标题 ", true}};
    for (const auto& [typed, enabled] : cases) {
        TfmInputBox box("任务标题", "任务标题：", "");
        box.Edit().setText(QString::fromUtf8(typed));
        EXPECT_EQ(box.OkButton().isEnabled(), enabled) << "\"" << typed << "\"";
    }
    TfmInputBox box("任务标题", "任务标题：", "旧");
    std::vector<std::string> checked;
    // OnCheck gets the trimmed text. An Exception thrown from it is shown as a message, and the
    // box does not close.
    box.OnCheck = [&checked](const std::string& text) {
        checked.push_back(text);
        if (text == "重复") throw Exception("标题已经存在！");
    };
    box.show();
    box.Edit().setText(QStringLiteral(" 重复 "));
    box.OkButton().click();
    EXPECT_TRUE(box.isVisible());  // the check refused: the box stays
    EXPECT_EQ(scripted->Messages(), std::vector<std::string>{"标题已经存在！"});
    box.Edit().setText(QStringLiteral("新的 "));
    box.OkButton().click();
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.result(), QDialog::Accepted);
    // Text() also returns the trimmed form: "新的 " comes back as "新的".
    EXPECT_EQ(box.Text(), "新的");
    EXPECT_EQ(checked, (std::vector<std::string>{"重复", "新的"}));
}

TEST_F(ShellDialogs, WorkingFoldersDefaultToTheDesktopOrTheProgramFolderAndAreMade)
{
    // No desktop: the program folder's working folder.
    TSystemSetting plain;
    // Before a Desktop folder exists, Taskdir falls back to a working folder under the program
    // folder. Loading also creates that folder.
    LoadSystemSetting(plain);
    EXPECT_TRUE(plain.Loaded);
    EXPECT_EQ(plain.Taskdir, dir.Str() + "prog/Quillstack工作目录/任务目录/");
    EXPECT_TRUE(fs::FolderExists(plain.Taskdir));

    fs::CreateFolders(dir.Str() + "user/Desktop");
    // The relative AuditFileDir is resolved against the program folder, "prog/", and not against
    // the desktop.
    lib::SysConfig().WriteString("AuditFileDir", "审核/本年");  // relative to the program folder
    TSystemSetting setting;
    LoadSystemSetting(setting);
    // Each folder is expected as an absolute path ending in "/", and LoadSystemSetting creates
    // each one.
    const std::pair<std::string, std::string> expected[] = {
        {setting.UpsendDir, dir.Str() + "user/Desktop/上报数据/"},
        {setting.AuditFileDir, dir.Str() + "prog/审核/本年/"},
        {setting.DataPackageDir, dir.Str() + "user/Desktop/数据包/"},
        {setting.Taskdir, dir.Str() + "user/Desktop/任务目录/"}};
    for (const auto& [folder, path] : expected) {
        EXPECT_EQ(folder, path);
        EXPECT_TRUE(fs::FolderExists(path)) << path;
    }

    // The dialog: a chosen folder replaces its edit; confirmed, the record and system.cfg take them.
    TfmSystemSetting dialog(setting);
    // Browse takes the next queued text as the chosen folder. Here the edit at index 2 is set, and
    // the checks below read it back as DataPackageDir.
    scripted->AnswerText(dir.Str() + "elsewhere/");
    dialog.Browse(2);
    scripted->AnswerText(std::nullopt);  // cancelled: the edit keeps its folder
    dialog.Browse(0);
    // The folder edits are read-only, so Browse is the only way to change them.
    EXPECT_TRUE(dialog.Folder(0).isReadOnly());
    // Store copies the edits into the record; SaveSystemSetting then writes them to system.cfg,
    // and they are read back by key.
    dialog.Store(setting);
    SaveSystemSetting(setting);
    EXPECT_EQ(setting.DataPackageDir, dir.Str() + "elsewhere/");
    EXPECT_EQ(setting.UpsendDir, dir.Str() + "user/Desktop/上报数据/");
    EXPECT_EQ(lib::SysConfig().ReadString("DataPackageDir", ""), dir.Str() + "elsewhere/");
    EXPECT_EQ(lib::SysConfig().ReadString("Taskdir", ""), setting.Taskdir);
}

TEST_F(ShellDialogs, TheFindWindowsButtonsSayWhatTheyAskFor)
{
    TfmMyFindDialog dialog;
    // Whole word starts checked. With an empty find text, all three action buttons start disabled.
    EXPECT_TRUE(dialog.WholeWordBox().isChecked());
    for (QPushButton* button : {&dialog.FindButton(), &dialog.ReplaceButton(), &dialog.ReplaceAllButton()})
        EXPECT_FALSE(button->isEnabled());  // nothing to find yet
    std::vector<std::pair<std::string, TFindOptions>> fired;
    dialog.OnFind = [&fired](const TFindOptions& o) { fired.emplace_back("find", o); };
    dialog.OnReplace = [&fired](const TFindOptions& o) { fired.emplace_back("replace", o); };
    dialog.FindEdit().setText(QStringLiteral("利润"));
    const struct {
        QPushButton* button;
        bool wholeWord;
        std::pair<std::string, TFindOptions> expected;
    } cases[] = {
        {&dialog.FindButton(), true, {"find", {.FindNext = true, .WholeWord = true}}},
        {&dialog.ReplaceButton(), true, {"replace", {.Replace = true, .WholeWord = true}}},
        {&dialog.ReplaceAllButton(), false, {"replace", {.ReplaceAll = true}}},
    };
    for (const auto& c : cases) {
        fired.clear();
        dialog.WholeWordBox().setChecked(c.wholeWord);
        ASSERT_TRUE(c.button->isEnabled());
        c.button->click();
        ASSERT_EQ(fired.size(), 1u) << c.button->text().toStdString();
        EXPECT_EQ(fired.front(), c.expected) << c.button->text().toStdString();
    }
}

TEST_F(ShellDialogs, TheTextViewerShowsAResultFileAndOpensAnother)
{
    const std::string first = dir.Str() + "a.txt", second = dir.Str() + "b.txt";
    // The files are written as GBK with CRLF line ends. The viewer shows them decoded, and the
    // expected text has a plain "\n" where the file had "\r\n".
    lib::WriteFileAtomic(first, enc::Utf8ToGbk("审核结果：\r\n\tB1 未通过"));
    lib::WriteFileAtomic(second, enc::Utf8ToGbk("全部通过"));
    TfmViewText viewer;
    EXPECT_TRUE(viewer.View().isReadOnly());
    viewer.LoadFile(first);
    EXPECT_EQ(viewer.View().toPlainText().toStdString(), "审核结果：\n\tB1 未通过");
    scripted->AnswerText(second);
    viewer.OpenOther();
    EXPECT_EQ(viewer.View().toPlainText().toStdString(), "全部通过");
    // The open dialog starts in the audit results folder.
    ASSERT_FALSE(scripted->History().empty());
    // The open dialog's prompt text recorded by the scripted UI is its starting folder, which is
    // the settings' AuditFileDir.
    EXPECT_EQ(scripted->History().back().text, SystemSetting().AuditFileDir);
}

TEST_F(ShellDialogs, TheAboutBoxClosesOnAClickOrWhenItsTimeIsUp)
{
    {
        TFmabout box;
        // No timer is running when the box is built, so as an about box it stays until clicked.
        EXPECT_FALSE(box.CloseTimer().isActive());  // the about box waits for a click
        box.show();
        QTest::mouseClick(&box, Qt::LeftButton);
        EXPECT_FALSE(box.isVisible());
    }
    TFmabout splash;
    splash.show();
    // The 10 ms interval stands in for the splash time; the loop below polls every 10 ms for at
    // most 5000 ms before the check.
    splash.CloseTimer().setInterval(10);
    splash.CloseTimer().start();
    // A busy machine may fire the timer late: wait for it, up to a generous bound.
    for (int waited = 0; splash.isVisible() && waited < 5000; waited += 10) QTest::qWait(10);
    EXPECT_FALSE(splash.isVisible());
}

// Without a picture the box still shows the program and its version; with one it takes the picture's
// size and keeps the version inside it.
TEST_F(ShellDialogs, TheAboutBoxShowsTheVersionWithOrWithoutAPicture)
{
    // The version label text is "版本 " followed by the program version text.
    const QString version = QString::fromStdString("版本 " + lib::ProgramVersionText());
    {
        TFmabout plain;
        plain.show();
        EXPECT_FALSE(plain.HasPicture());
        // Without a picture, the box is at least 360 by 160, and some visible label shows the
        // program's main title.
        EXPECT_GE(plain.width(), 360);
        EXPECT_GE(plain.height(), 160);
        EXPECT_TRUE(plain.VersionLabel()->isVisible());
        EXPECT_EQ(plain.VersionLabel()->text(), version);
        bool titled = false;
        for (QLabel* label : plain.findChildren<QLabel*>())
            titled = titled || (label->isVisible() && label->text().toStdString() == MainTitle());
        EXPECT_TRUE(titled);
    }
    // This test has its own fresh folder, so "prog/" must be made before cover.bmp can be saved
    // into the program folder.
    fs::CreateFolders(dir.Str() + "prog/");
    QImage cover(300, 200, QImage::Format_RGB32);
    cover.fill(Qt::darkBlue);
    ASSERT_TRUE(cover.save(QString::fromStdString(dir.Str() + "prog/cover.bmp"), "BMP"));
    TFmabout pictured;
    pictured.show();
    EXPECT_TRUE(pictured.HasPicture());
    EXPECT_EQ(pictured.size(), QSize(300, 200));
    EXPECT_TRUE(pictured.VersionLabel()->isVisible());
    EXPECT_EQ(pictured.VersionLabel()->text(), version);
    // With cover.bmp present, the box takes the image's 300 by 200 size, and the version label's
    // geometry must lie fully inside it.
    EXPECT_TRUE(pictured.rect().contains(pictured.VersionLabel()->geometry()));
}

}  // namespace
}  // namespace qs::shell::ui
