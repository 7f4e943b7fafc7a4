/*
 * Tests a save dialog for spreadsheets with two pages: a disk page backed by a file view and a
 * store page listing the groups of a TStoreGroup tree. The fixture points HOME and XDG_CONFIG_HOME
 * into a temporary folder holding Desktop/out/旧表.xls, and installs a scripted UI that records
 * messages and returns queued answers. Each test builds the dialog, moves between pages and
 * groups, and calls TrySave, which checks the page and may ask a question. It then calls Result,
 * which yields a TSaveExcelRec and, on the store page, adds or overwrites the group's entry.
 */
#include "winkit/ui/ExcelSaveDialog.h"

#include "platform/base/App.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "winkit/ui/FileView.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>

#include <filesystem>

namespace qs::winkit {
namespace {

class ExcelSaveDialog : public test::QtAppTest {
protected:
    ExcelSaveDialog()
    {
        std::filesystem::create_directories(dir.Path() / "Desktop" / "out");
        dir.WriteFile("Desktop/out/旧表.xls", "x");
    }
    // Declared before the two environment guards because their initialisers read its path.
    test::TempDir dir;
    test::ScopedEnv home{"HOME", dir.Path().string()};
    test::ScopedEnv config{"XDG_CONFIG_HOME", (dir.Path() / "config").string()};
    // Built after both environment variables point into the temporary folder.
    App m_app;
    test::ScriptedUi& ui = test::InstallScriptedUi();
    TStoreGroup root{"其他文档"};
    // The group is a child of root, so root has to be declared first.
    TStoreGroup& group = root.AddGroup("月报");
};

TEST_F(ExcelSaveDialog, OpensOnTheDesktopWithTheDefaultChoices)
{
    // The dialog gets the task folder with a trailing slash; store entries are filed under its
    // _Resource/Excel文档 subfolder, as the later tests check.
    TfrmgetXVQFilename dialog(dir.Str() + "task/", root);
    EXPECT_EQ(dialog.Pages()->currentIndex(), 0);
    EXPECT_EQ(dialog.FileView()->Path(), (dir.Path() / "Desktop").string());
    EXPECT_TRUE(dialog.NamingRadio(2)->isChecked());
    EXPECT_TRUE(dialog.UnitNameAsFnRadio()->isChecked());
    EXPECT_EQ(dialog.CurrentDir(), &root);
    EXPECT_FALSE(dialog.UpDirBtn()->isEnabled());
    EXPECT_FALSE(dialog.UpDriveBtn()->isEnabled());  // the desktop

    EXPECT_TRUE(dialog.TrySave());  // on the disk page nothing is asked
    const TSaveExcelRec rec = dialog.Result();
    EXPECT_FALSE(rec.ToResourceStore);
    // UnitNaming reports the index of the naming radio checked at start, 2.
    EXPECT_EQ(rec.UnitNaming, 2);
    EXPECT_EQ(rec.Path, (dir.Path() / "Desktop").string());
    EXPECT_TRUE(ui.History().empty());
}

TEST_F(ExcelSaveDialog, StorePageWarnsOnTheRootAndAsksBeforeOverwriting)
{
    group.AddNode("一月.xls", dir.Str() + "task/_Resource/Excel文档/一月.xls");
    TfrmgetXVQFilename dialog(dir.Str() + "task/", root);
    dialog.Pages()->setCurrentIndex(1);
    // The store page starts on the root group, where saving is refused with a warning.
    EXPECT_FALSE(dialog.TrySave());
    EXPECT_EQ(ui.Messages(),
              std::vector<std::string>{"不能存储到\"其他文档\"根目录下,请选择一个已存在的组保存!"});

    ASSERT_EQ(dialog.GroupList()->count(), 1);
    // Emitting the signal directly enters the group without needing the list to be shown or
    // clicked.
    emit dialog.GroupList()->itemDoubleClicked(dialog.GroupList()->item(0));
    EXPECT_EQ(dialog.CurrentDir(), &group);
    EXPECT_TRUE(dialog.UpDirBtn()->isEnabled());
    EXPECT_TRUE(dialog.BackDirBtn()->isEnabled());
    ASSERT_EQ(dialog.GroupList()->count(), 1);
    dialog.GroupList()->setCurrentRow(0);  // the document puts its name in the name field
    EXPECT_EQ(dialog.NameEdit()->text(), QStringLiteral("一月.xls"));

    // AnswerMessage queues the reply to the next question; No makes TrySave fail and leaves the
    // group alone.
    ui.AnswerMessage(ui::Answer::No);
    EXPECT_FALSE(dialog.TrySave());
    EXPECT_EQ(ui.Messages().back(), "一月.xls已存在，你确定要覆盖吗?");
    ui.AnswerMessage(ui::Answer::Yes);
    EXPECT_TRUE(dialog.TrySave());
    const TSaveExcelRec rec = dialog.Result();
    EXPECT_TRUE(rec.ToResourceStore);
    EXPECT_EQ(rec.Group, &group);
    // Path is the folder part of the existing node's file path, not the group name.
    EXPECT_EQ(rec.Path, dir.Str() + "task/_Resource/Excel文档");
    EXPECT_EQ(group.NodeCount(), 1);  // overwritten, not added
}

TEST_F(ExcelSaveDialog, AFileChosenOnDiskBecomesAStoreEntry)
{
    TfrmgetXVQFilename dialog(dir.Str() + "task/", root);
    dialog.FileView()->OpenPath((dir.Path() / "Desktop" / "out").string());
    ASSERT_EQ(dialog.NameEdit()->text(), QStringLiteral("旧表.xls"));  // the first item is selected
    // SetCurrentDir selects a group directly, the same state a double click in the group list
    // gives.
    dialog.SetCurrentDir(&group);
    dialog.Pages()->setCurrentIndex(1);
    EXPECT_TRUE(dialog.TrySave());
    dialog.Result();
    ASSERT_EQ(group.NodeCount(), 1);
    // The entry takes its name from the name field, with its extension written as ".XlS".
    EXPECT_EQ(group.NodeName(0), "旧表.XlS");
}

TEST_F(ExcelSaveDialog, PlainSaveDialogProposesTheName)
{
    std::string name = "资产负债表";
    // A nullopt answer makes SelectExcelFile return false and clear the name.
    ui.AnswerText(std::nullopt);
    EXPECT_FALSE(SelectExcelFile(name));
    EXPECT_EQ(name, "");
    // The answered path has no extension, so ".XlS" is appended.
    ui.AnswerText("/tmp/表");
    name = "资产负债表";
    EXPECT_TRUE(SelectExcelFile(name));
    EXPECT_EQ(name, "/tmp/表.XlS");
    EXPECT_EQ(ui.History().back().kind, "save");
}

}  // namespace
}  // namespace qs::winkit
