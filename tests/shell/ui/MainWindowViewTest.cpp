/*
 * Tests of the main window's view actions on the showcase task. They cover the short-menu toggle,
 * which only takes effect for an SD-tagged task, and a menu file cut off inside a submenu. They
 * also cover the auto-save interval dialog, saving menu definitions to a path the user types, and
 * the close button. Menu files are written in GBK into the test folder, and their paths are stored
 * under "XVQMenu" and "SimpleMenu" before the window is built; the destructor empties both keys
 * and the auto-save hook.
 */
#include "shell/ui/MainWindowView.h"

#include "lib/FileUtils.h"
#include "lib/SysConfig.h"
#include "platform/encoding/Gbk.h"
#include "share/api/report/Report.h"
#include "share/api/task/Task.h"
#include "shell/MenuFile.h"
#include "shell/ui/MainWindow.h"
#include "tests/shell/ui/ShowcaseWindow.h"

#include <QAction>
#include <QButtonGroup>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QTimer>

#include <filesystem>

namespace qs::shell::ui {
namespace {

class ViewActions : public ShowcaseWindow {
protected:
    ~ViewActions() override
    {
        // Drops the dialog hook so a lambda that captured this test's locals is not called by a
        // later test.
        AutoSaveRunner() = nullptr;
        // Both keys are emptied, so no later test finds this test's menu files configured.
        for (const char* key : {"XVQMenu", "SimpleMenu"}) lib::SysConfig().WriteString(key, "");
    }
    // Encodes the text as GBK, writes it into the test folder and returns the path as a string for
    // the config keys.
    std::string MenuFile(const std::string& name, const std::string& text) const
    {
        return dir.WriteFile(name, enc::Utf8ToGbk(text)).string();
    }
    // Captions of the top-level menu bar entries in bar order, as UTF-8 strings to compare with
    // the literals.
    static std::vector<std::string> BarCaptions(TMainForm& form)
    {
        std::vector<std::string> list;
        for (QAction* action : form.menuBar()->actions()) list.push_back(action->text().toStdString());
        return list;
    }
};

TEST_F(ViewActions, TheShortMenuShowsOnlyInSdTasks)
{
    // The full menu has two top entries and the simple one has one, so the bar captions alone tell
    // which menu is built.
    lib::SysConfig().WriteString(
        "XVQMenu", MenuFile("full.txt",
                            "<Mainmenu>\n<mFile Caption=任务>\n</mFile>\n<mEdit Caption=编辑>\n</mEdit>\n"
                            "</Mainmenu>\n"));
    lib::SysConfig().WriteString(
        "SimpleMenu", MenuFile("simple.txt", "<Mainmenu>\n<mFile Caption=简>\n</mFile>\n</Mainmenu>\n"));
    TMainForm form("Q");
    form.OpenTask(Folder());
    EXPECT_EQ(BarCaptions(form), (std::vector<std::string>{"任务", "编辑"}));
    QAction* toggle = form.Action("ppShowSimpleMenu");
    EXPECT_EQ(toggle->text().toStdString(), "显示收缩菜单");
    EXPECT_FALSE(toggle->isChecked());

    // An empty tag is not an SD task: the toggle still gets ticked, but the bar keeps the full
    // menu.
    form.Task()->TaskTag = "";
    toggle->trigger();  // ticked, but not an SD task
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_EQ(BarCaptions(form), (std::vector<std::string>{"任务", "编辑"}));
    // With an SD tag, the toggle is triggered twice so it ends ticked again, and only then is the
    // short menu expected.
    form.Task()->TaskTag = "SD2024";
    toggle->trigger();
    toggle->trigger();  // off and on again
    EXPECT_EQ(BarCaptions(form), std::vector<std::string>{"简"});
    // Unticking restores the full two-entry menu.
    toggle->trigger();
    EXPECT_EQ(BarCaptions(form), (std::vector<std::string>{"任务", "编辑"}));
}

TEST_F(ViewActions, ASubmenuWithoutItsEndLineKeepsWhatWasRead)
{
    // The file stops after an item inside mFile, with neither "</mFile>" nor "</Mainmenu>".
    lib::SysConfig().WriteString(
        "XVQMenu", MenuFile("cut.txt", "<Mainmenu>\n<mFile Caption=任务>\n<Caption=退出 Command=aExit>\n"));
    TMainForm form("Q");
    // What was read is kept: one top entry whose submenu holds the one item, plus a single error
    // message naming the missing end tag.
    EXPECT_EQ(BarCaptions(form), std::vector<std::string>{"任务"});
    ASSERT_EQ(form.menuBar()->actions().size(), 1);
    EXPECT_EQ(form.menuBar()->actions()[0]->menu()->actions().size(), 1);
    EXPECT_EQ(scripted->Messages(), std::vector<std::string>{"配置文件错误:找不到\"</mFile>\"标记!"});
}

TEST_F(ViewActions, AutoSaveIntervalIsChosenInItsDialog)
{
    TMainForm form("Q");
    form.OpenTask(Folder());
    api::TTask& task = *form.Task();
    // With interval 0 the dialog is expected to have button id 0 checked, and rejecting must leave
    // Modified false.
    task.AutoSaveInterval = 0;
    task.Modified = false;
    int shown = -1;
    // Stands in for running the modal dialog; the return value is taken as the dialog's result.
    AutoSaveRunner() = [&](QDialog& dialog) {
        const auto* group = dialog.findChild<QButtonGroup*>();
        shown = group->checkedId();
        dialog.reject();
        return dialog.result();
    };
    form.Action("aAutoSave")->trigger();
    EXPECT_EQ(shown, 0);
    EXPECT_FALSE(task.Modified);
    // Button id 3 accepted stores 3, but the timer runs every 5 * 60000 ms, so the id is a choice
    // index rather than a count of minutes.
    AutoSaveRunner() = [](QDialog& dialog) {
        dialog.findChild<QButtonGroup*>()->button(3)->setChecked(true);
        dialog.accept();
        return dialog.result();
    };
    form.Action("aAutoSave")->trigger();
    EXPECT_EQ(task.AutoSaveInterval, 3);
    EXPECT_TRUE(task.Modified);
    EXPECT_TRUE(form.AutoSaveTimer()->isActive());
    EXPECT_EQ(form.AutoSaveTimer()->interval(), 5 * 60000);
}

TEST_F(ViewActions, MenuDefinitionsAreSavedWhereTheUserSays)
{
    // An empty Mainmenu, and a PopuMenu with one item and a submenu holding one item.
    lib::SysConfig().WriteString(
        "XVQMenu", MenuFile("pop.txt",
                            "<Mainmenu>\n</Mainmenu>\n<PopuMenu>\n<Caption=计算 Command=aCalc>\n"
                            "<mMore Caption=更多>\n<Caption=审核 Command=aAudit>\n</mMore>\n</PopuMenu>\n"));
    TMainForm form("Q");
    // No path answered: the save is dropped and no message appears.
    scripted->AnswerText(std::nullopt);
    form.Action("aSaveMenus")->trigger();
    EXPECT_TRUE(scripted->Messages().empty());
    const std::string target = dir.Str() + "saved.txt";
    scripted->AnswerText(target);
    form.Action("aSaveMenus")->trigger();
    EXPECT_EQ(scripted->Messages(), std::vector<std::string>{"OK"});
    // The saved file is read back as GBK and its PopuMenu section parsed: two entries, the second
    // with one child.
    const auto back = ReadMenuSection(enc::GbkToUtf8(lib::LoadFileToStr(target)), "PopuMenu");
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 2u);
    EXPECT_EQ((*back)[0].Command, "aCalc");
    ASSERT_EQ((*back)[1].Children.size(), 1u);
    EXPECT_EQ((*back)[1].Children[0].Caption, "审核");
}

TEST_F(ViewActions, TheSheetAreaCloseButtonClosesTheTask)
{
    TMainForm form("Q");
    // With no task open, closing is expected to do nothing and not throw.
    form.Trigger("aClose");  // nothing without a task
    form.OpenTask(Folder());
    ASSERT_NE(form.Task(), nullptr);
    form.Trigger("aClose");
    EXPECT_EQ(form.Task(), nullptr);
}

}  // namespace
}  // namespace qs::shell::ui
