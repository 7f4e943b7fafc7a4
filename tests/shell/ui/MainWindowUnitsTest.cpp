// The unit list's actions of the main window on the showcase task: query by example, the filters with
// the caption, moving between units, finding a unit by its code and selecting rows.
#include "shell/ui/MainWindow.h"
#include "shell/ui/UnitGridModel.h"

#include "platform/base/App.h"
#include "platform/base/Seam.h"
#include "platform/xbase/Index.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/seams/ShellSeam.h"
#include "share/api/storage/RpRecord.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QItemSelectionModel>
#include <QLabel>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace qs::shell::ui {
namespace {

// Builds the showcase task in a temporary directory. The configuration and program home variables
// point into that directory, so the tests never touch real settings. It also installs the scripted
// UI, which records messages and supplies answers.
class MainWindowUnits : public test::QtAppTest {
protected:
    MainWindowUnits() : config("XDG_CONFIG_HOME", dir.Str() + "config"), home("QUILLSTACK_HOME", dir.Str())
    {
        sample::MakeShowcaseTask(dir.Str() + "Showcase.QVF");
        scripted = &test::InstallScriptedUi();
    }
    // Opens the showcase task built by the constructor.
    void Open(TMainForm& form) { form.OpenTask(dir.Str() + "Showcase.QVF"); }
    // Counts only the rows the model holds now. For a large period this can be fewer than all
    // units, and it grows as more are loaded.
    static int Rows(const TMainForm& form) { return form.UnitGrid()->model()->rowCount(); }
    // Column 0 carries the unit code under Qt::UserRole, apart from its displayed text.
    static std::string Code(const TMainForm& form, int row)
    {
        return form.UnitGrid()->model()->index(row, 0).data(Qt::UserRole).toString().toStdString();
    }
    // The unit kind sits one role above the code. The tests treat "0" as a base unit.
    static std::string Kind(const TMainForm& form, int row)
    {
        return form.UnitGrid()->model()->index(row, 0).data(Qt::UserRole + 1).toString().toStdString();
    }

    // Declared before config and home because their initializers call dir.Str(), and members are
    // built in declaration order.
    test::TempDir dir;
    test::ScopedEnv config;
    test::ScopedEnv home;
    App app;
    test::ScriptedUi* scripted = nullptr;
};

TEST_F(MainWindowUnits, QueryPressedTwiceReturnsToBrowsingAllUnits)
{
    TMainForm form("Q");
    Open(form);
    // The showcase task has 13 units.
    ASSERT_EQ(Rows(form), 13);
    form.Trigger("aQuery");
    EXPECT_EQ(form.Task()->BrowseMode, 1);
    EXPECT_EQ(form.StatusPanel(5)->text(), "示例查询");
    // Query mode disables the other unit actions; the filter stays available.
    EXPECT_FALSE(form.Action("aAddUser")->isEnabled());  // the query mode holds everything but the query
    EXPECT_TRUE(form.Action("aFilter")->isEnabled());
    form.Trigger("aQuery");
    EXPECT_EQ(form.Task()->BrowseMode, 0);
    EXPECT_EQ(form.StatusPanel(5)->text(), "浏览修改");
    EXPECT_EQ(Rows(form), 13);
    EXPECT_TRUE(scripted->Messages().empty()) << testing::PrintToString(scripted->Messages());
    // With no filter active, the caption has no 【 marker.
    EXPECT_EQ(form.windowTitle().toStdString().find("【"), std::string::npos);
}

TEST_F(MainWindowUnits, AFilterNarrowsTheGridAndNamesItselfInTheCaption)
{
    TMainForm form("Q");
    Open(form);
    int base = 0;
    for (int row = 0; row < Rows(form); ++row) base += Kind(form, row) == "0";
    ASSERT_GT(base, 0);
    // Requiring fewer than 13 base units makes sure the filter really narrows the grid.
    ASSERT_LT(base, 13);
    form.Trigger("aBtypeFilter");
    ASSERT_EQ(Rows(form), base) << testing::PrintToString(scripted->Messages());
    for (int row = 0; row < Rows(form); ++row) EXPECT_EQ(Kind(form, row), "0");
    const std::string caption = form.windowTitle().toStdString();
    // For example, with 4 base units the caption contains " 【基层单位】共4户".
    EXPECT_NE(caption.find(" 【基层单位】共" + std::to_string(base) + "户"), std::string::npos) << caption;
    // While a filter is active, rows are drawn in gray.
    EXPECT_EQ(form.UnitGrid()->model()->index(0, 0).data(Qt::ForegroundRole).value<QBrush>().color(),
              QColor(Qt::gray));
    EXPECT_EQ(form.Task()->CurrentBtype, "0");  // the current unit is one of those shown
    form.Trigger("aDisplayAll");
    EXPECT_EQ(Rows(form), 13);
    EXPECT_EQ(form.windowTitle().toStdString().find("【"), std::string::npos);
    // Showing all units removes the gray foreground; the role is no longer set.
    EXPECT_FALSE(form.UnitGrid()->model()->index(0, 0).data(Qt::ForegroundRole).isValid());
    // A filter that finds nothing says so and leaves every unit shown.
    form.Trigger("aUserlistFilter");
    // This filter matches no unit, so only the message changes and all 13 rows stay.
    EXPECT_EQ(scripted->Messages().back(), "找不到不在报表户列表中的报表户!");
    EXPECT_EQ(Rows(form), 13);
}

TEST_F(MainWindowUnits, PriorAndNextUnitStopAtTheEnds)
{
    TMainForm form("Q");
    Open(form);
    form.SelectUnitRow(0);
    const std::string first = form.Task()->CurrentUserid;
    QTest::keyClick(&form, Qt::Key_F11);
    form.Trigger("aPriorUser");
    EXPECT_EQ(form.Task()->CurrentUserid, first);
    form.Trigger("aNextUser");
    EXPECT_EQ(form.Task()->CurrentUserid, Code(form, 1));
    // Row 12 is the last of the 13 rows, so moving next stays there.
    form.SelectUnitRow(12);
    form.Trigger("aNextUser");
    EXPECT_EQ(form.Task()->CurrentUserid, Code(form, 12));
    // An installation of one base unit does not move.
    form.Task()->RegInfo->RegisterType = 1;
    form.Trigger("aPriorUser");
    EXPECT_EQ(form.Task()->CurrentUserid, Code(form, 12));
}

TEST_F(MainWindowUnits, LocatingByCodeFindsAnyKindOrSaysNothingWasFound)
{
    TMainForm form("Q");
    Open(form);
    int summary = -1;
    // Scanning from the bottom leaves summary at the first row whose kind is "9".
    for (int row = Rows(form) - 1; row >= 0; --row)
        if (Kind(form, row) == "9") summary = row;
    ASSERT_GE(summary, 0);
    form.SelectUnitRow(12);
    // The spaces around the code are trimmed before the search.
    scripted->AnswerText(" " + Code(form, summary) + " ");
    form.Trigger("aLocateUser");
    EXPECT_EQ(form.Task()->CurrentUserid, Code(form, summary));
    EXPECT_EQ(form.Task()->CurrentBtype, "9");
    EXPECT_EQ(scripted->History().back().caption, "用户代码查询");
    scripted->AnswerText("nobody");
    form.Trigger("aLocateUser");
    // A failed search adds a confirmation message after the input prompt.
    EXPECT_EQ(scripted->History().back().caption, "确认");
    EXPECT_EQ(scripted->Messages().back(), "没有找到符合条件的报表户！");
    // Cancelling the prompt adds only the prompt itself to the history, with no message after it.
    scripted->AnswerText(std::nullopt);  // cancelled: nothing
    const std::size_t shown = scripted->History().size();
    form.Trigger("aLocateUser");
    EXPECT_EQ(scripted->History().size(), shown + 1);
}

TEST_F(MainWindowUnits, SelectingRowsByTestAndClearing)
{
    TMainForm form("Q");
    Open(form);
    form.Trigger("aGridSelectBase");
    const QModelIndexList selected = form.UnitGrid()->selectionModel()->selectedRows();
    ASSERT_FALSE(selected.isEmpty());
    for (const QModelIndex& index : selected) EXPECT_EQ(Kind(form, index.row()), "0");
    EXPECT_EQ(form.StatusPanel(0)->text(), "选择户数：" + QString::number(selected.size()));
    form.Trigger("aGridSelectAll");
    EXPECT_EQ(form.UnitGrid()->selectionModel()->selectedRows().size(), 13);
    form.Trigger("aClearSelect");
    EXPECT_TRUE(form.UnitGrid()->selectionModel()->selectedRows().isEmpty());
}

// A period of thousands of units: the grid shows the first rows read and grows as units further down are
// wanted — the next unit after the last row read, a unit found by its code, selecting every row.
TEST_F(MainWindowUnits, ALargePeriodGrowsTheGridAsUnitsFurtherDownAreWanted)
{
    TMainForm form("Q");
    Open(form);
    const int before = Rows(form);
    xbase::Table& table = *form.Task()->XxbTable();
    {
        // Groups the 3000 appends into one bulk write on the task's table.
        xbase::BulkWrite bulk(table);
        for (int i = 0; i < 3000; ++i)
            api::AppendKeyRecord(&table, form.Task()->CurrentBbq, "9" + std::to_string(100000 + i), "0",
                                 "企业" + std::to_string(i), "");
    }
    form.RefreshTaskData();
    const int shown = Rows(form);
    ASSERT_GT(shown, before);
    // After the refresh the grid holds only a first part of the new rows.
    ASSERT_LT(shown, before + 3000);

    form.SelectUnitRow(shown - 1);
    const std::string last = form.Task()->CurrentUserid;
    form.Trigger("aNextUser");
    EXPECT_GT(Rows(form), shown);
    EXPECT_NE(form.Task()->CurrentUserid, last);
    // Moving next from the last loaded row loads more rows and lands on the row at index shown.
    EXPECT_EQ(form.Task()->CurrentUserid, Code(form, shown));

    // This is unit 2990, near the end and past the rows loaded so far, so locating it must load up
    // to it.
    scripted->AnswerText("9102990");
    form.Trigger("aLocateUser");
    EXPECT_EQ(form.Task()->CurrentUserid, "9102990");
    EXPECT_EQ(Code(form, form.UnitGrid()->currentIndex().row()), "9102990");

    form.Trigger("aGridSelectAll");
    // Selecting every row first loads the whole period: 13 + 3000 rows.
    EXPECT_EQ(Rows(form), before + 3000);
    EXPECT_EQ(form.UnitGrid()->selectionModel()->selectedRows().size(), before + 3000);
}

TEST_F(MainWindowUnits, TheShellSeamNamesAnActionsMenuPathWhileTheWindowLives)
{
    {
        TMainForm form("Q");
        // A menu path is the menu caption and the action caption, joined by the given separator.
        EXPECT_EQ(Seam<api::IShellSeam>().GetActionMenuPath("aQuery", "->"), "报表户->示例查询");
        EXPECT_EQ(Seam<api::IShellSeam>().GetActionMenuPath("aLocateUser", "/"), "报表户/代码定位");
        // The seam reports no task until one is opened.
        EXPECT_EQ(Seam<api::IShellSeam>().GetOpenTask(), nullptr);
        Open(form);
        ASSERT_NE(form.Task(), nullptr);
        EXPECT_EQ(Seam<api::IShellSeam>().GetOpenTask(), form.Task());
        Seam<api::IShellSeam>().RefreshCaption();
        // Refreshing through the seam writes the open task's caption, which contains "——".
        EXPECT_NE(form.windowTitle().toStdString().find("——"), std::string::npos);
    }
    // Destroying the window removes the seam it installed.
    EXPECT_FALSE(SeamInstalled<api::IShellSeam>());
}

}  // namespace
}  // namespace qs::shell::ui
