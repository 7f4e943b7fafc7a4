/*
 * Tests the main window's tool actions: opening configured pages, starting the designer program,
 * offering the designer for an invalid task, refusing to close while a stay-on-top tool window or
 * the bottom dock is shown, and loading the skin and icon. The fixture replaces the page opener
 * and designer starter hooks with lambdas that only record what they were given. Tests then check
 * the recorded calls and the messages collected by the scripted UI. The destructor removes both
 * hooks and the designer path, so the next test starts with neither.
 */
#include "shell/ui/MainWindowTools.h"

#include "lib/SysConfig.h"
#include "share/api/task/Task.h"
#include "shell/MainWindowRules.h"
#include "shell/ui/MainWindow.h"
#include "tests/shell/ui/ShowcaseWindow.h"
#include "tests/support/MessageOf.h"
#include "tests/support/api/SampleTaskFixture.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QIcon>
#include <QImage>
#include <QUrl>
#include <QWidget>

#include <filesystem>

namespace qs::shell::ui {
namespace {

class ToolActions : public ShowcaseWindow {
protected:
    ToolActions()
    {
        // Records the URL as text instead of launching anything, so a test can compare the exact
        // URL the action built.
        PageOpener() = [this](const QUrl& url) { opened.push_back(url.toString().toStdString()); };
        // Stores the program followed by its arguments in one flat list, so a test can compare the
        // whole command at once. Returning true reports the start as successful.
        DesignerStarter() = [this](const std::string& program, const std::vector<std::string>& arguments) {
            started.push_back(program);
            started.insert(started.end(), arguments.begin(), arguments.end());
            return true;
        };
    }
    // Clears the hooks before the fixture dies, because both lambdas capture this. It also empties
    // the designer path so no later test finds a designer.
    ~ToolActions() override
    {
        PageOpener() = nullptr;
        DesignerStarter() = nullptr;
        lib::SysConfig().WriteString(kDesignerPathKey, "");
    }

    // URLs passed to the page opener, oldest first.
    std::vector<std::string> opened;
    // Each started program followed by its arguments, concatenated across every start.
    std::vector<std::string> started;
};

TEST_F(ToolActions, ConfiguredPagesNeedABrowserOnlyForTheWeb)
{
    TMainForm form("Q");
    const std::string local = dir.WriteFile("home.htm", "<html/>").string();
    {
        // These variables are restored when the block ends, so the second half of the test runs
        // with a browser set.
        test::ScopedEnv browser("BROWSER", "");
        // Points PATH at a directory that is never created, so no browser can be found.
        test::ScopedEnv path("PATH", dir.Str() + "nobin");
        lib::SysConfig().WriteString("HomePage", "http://intranet.example/");
        form.Trigger("aHome");
        EXPECT_TRUE(opened.empty());
        EXPECT_EQ(scripted->Messages(),
                  std::vector<std::string>{
                      "您的计算机没有选择默认的Web 浏览器应用程序,请设置默认的Web 浏览器应用程序然后再试!"});
        lib::SysConfig().WriteString("HomePage", local);  // a local file needs no browser
        form.Trigger("aHome");
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0], "file://" + local);
    }
    test::ScopedEnv browser("BROWSER", "firefox");
    lib::SysConfig().WriteString("BBS", "https://forum.example/x");
    form.Trigger("aBBS");
    EXPECT_EQ(opened.back(), "https://forum.example/x");
    lib::SysConfig().WriteString("DownloadPage", "ftp://files.example/");
    form.Trigger("aDownLoad");
    // Opened is unchanged: an ftp address is refused even with a browser set, and only the message
    // records it.
    EXPECT_EQ(opened.back(), "https://forum.example/x");  // refused
    EXPECT_EQ(scripted->Messages().back(), "不能打开的地址:ftp://files.example/");
    lib::SysConfig().WriteString("Email", "help@example.com");
    form.Trigger("aMail");
    EXPECT_EQ(opened.back(), "mailto:help@example.com");
}

TEST_F(ToolActions, TheDesignerIsStartedWithItsArgumentsOrMissed)
{
    TMainForm form("Q");
    form.OpenTask(Folder());
    // With no designer path, the action only shows the not-detected message.
    lib::SysConfig().WriteString(kDesignerPathKey, "");
    form.Trigger("aEdittask");
    EXPECT_EQ(scripted->Messages(), std::vector<std::string>{"在你的机器上未检测到Quillstack设计系统！"});
    ASSERT_NE(form.Task(), nullptr);  // the task stays open
    EXPECT_TRUE(started.empty());

    // The name contains a blank to show that the path is passed as a single argument.
    const auto program = dir.WriteFile("designer with blank", "#!/bin/sh\n");
    // Gives the owner execute permission, so the script counts as a runnable program.
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    lib::SysConfig().WriteString(kDesignerPathKey, program.string());
    const std::string folder = form.Task()->GetTaskPath();
    const std::string xxb = form.Task()->XxbName;
    form.Trigger("aEdittask");
    // Starting the designer closes the open task.
    EXPECT_EQ(form.Task(), nullptr);
    EXPECT_EQ(started, (std::vector<std::string>{program.string(), folder, xxb}));
}

TEST_F(ToolActions, AnInvalidTaskOffersTheDesignerWhenThereIsOne)
{
    const std::string folder = dir.Str() + "Bad.QVF/";
    test::RegisterSampleTask(folder, sample::MakeSampleTask(folder));
    {
        // The scope destroys this task object before the form opens the same folder.
        api::TTask task;
        task.LoadFromFolder(folder, false);
        task.Valid = false;
        task.SaveToFile(task.FileName);
    }
    TMainForm form("Q");
    // Without a designer, opening fails and the failure's message names the problem.
    EXPECT_NE(test::MessageOf([&] { form.OpenTask(folder); }).find("任务不合法，请用任务设计系统修改查错"),
              std::string::npos);
    EXPECT_TRUE(scripted->Messages().empty());  // no offer without the designer

    const auto program = dir.WriteFile("designer", "#!/bin/sh\n");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    lib::SysConfig().WriteString(kDesignerPathKey, program.string());
    // Accepts the offer to start the designer.
    scripted->AnswerMessage(qs::ui::Answer::Yes);
    // Once the designer is started, the open is aborted with an empty message.
    EXPECT_EQ(test::MessageOf([&] { form.OpenTask(folder); }), "");  // the silent abort
    EXPECT_EQ(scripted->Messages(), std::vector<std::string>{"任务不合法，是否需要使用设计系统修改查错? "});
    // Only the program and the folder are passed; an invalid task gives no data file name.
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[1], folder);
    EXPECT_EQ(form.Task(), nullptr);
}

TEST_F(ToolActions, AStayOnTopToolWindowOrTheDockHoldsTheWindowOpen)
{
    TMainForm form("Q");
    QDialog tool(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint);
    tool.show();
    // A visible stay-on-top dialog holds the window, and close() returns false.
    EXPECT_TRUE(CloseHeld(form));
    EXPECT_FALSE(form.close());
    tool.hide();
    EXPECT_FALSE(CloseHeld(form));
    QDialog plain;  // an ordinary window does not hold it
    plain.show();
    EXPECT_FALSE(CloseHeld(form));
    form.show();
    // A widget docked at the bottom holds the window just as a tool window does.
    form.DockBottom(new QWidget);
    EXPECT_TRUE(CloseHeld(form));
    EXPECT_FALSE(form.close());
    form.BottomPanel()->hide();
    EXPECT_TRUE(form.close());
    // Refusing to close shows no message.
    EXPECT_TRUE(scripted->Messages().empty());
}

TEST_F(ToolActions, TheSkinAndTheIconComeFromBesideTheProgram)
{
    ApplyProgramLook();  // nothing beside the program: the built-in look
    EXPECT_EQ(qApp->styleSheet(), QString());
    std::filesystem::create_directories(dir.Str() + "skins/Blue");
    dir.WriteFile("skins/Blue/skin.qss", "QMenuBar { background: #1040a0; }");
    // Lines end in CRLF. The path "\skins" with name Blue and file skin.qss points at the file
    // written above.
    dir.WriteFile("skinConfig.cfg",
                  "skin.default.name=Blue\r\nskin.path=\\skins\r\nskin.inifile=skin.qss\r\n");
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    // The icon file holds PNG data under an .ico name. The test only checks that some icon was
    // loaded.
    ASSERT_TRUE(picture.save(QString::fromStdString(dir.Str() + "run_ico.ico"), "PNG"));
    ApplyProgramLook();
    EXPECT_EQ(qApp->styleSheet().toStdString(), "QMenuBar { background: #1040a0; }");
    EXPECT_FALSE(QApplication::windowIcon().isNull());
    // Resets the application-wide style sheet and icon so later tests start with the built-in
    // look.
    qApp->setStyleSheet(QString());
    QApplication::setWindowIcon(QIcon());
}

}  // namespace
}  // namespace qs::shell::ui
