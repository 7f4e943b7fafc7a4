// The main window's unit list actions: "报表户管理" on a task registered as a base unit is refused with its
// message; registered as a summary unit it opens the unit list window over the task's list.
#include "shell/ui/MainWindow.h"

#include <QApplication>
#include <QTimer>

#include "platform/base/App.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "tests/shell/ui/ShowcaseWindow.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "units/Texts.h"
#include "units/ui/UnitListWindow.h"

#include <gtest/gtest.h>

namespace qs::shell::ui {
namespace {

using MainWindowUnitList = ShowcaseWindow;

TEST_F(MainWindowUnitList, ManageUserOpensTheListOnlyForSummaryRegistrations)
{
    TMainForm form("Q");
    form.OpenTask(Folder());
    ASSERT_NE(form.Task(), nullptr);
    ASSERT_TRUE(form.Task()->RegInfo);
    form.Task()->RegInfo->RegisterType = 1;
    form.Trigger("aManageUser");
    ASSERT_FALSE(scripted->Messages().empty());
    EXPECT_EQ(scripted->Messages().back(), units::texts::kNoUserList);

    form.Task()->RegInfo->RegisterType = 0;
    bool shown = false;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* list = dynamic_cast<units::ui::TfrmUsrList*>(w); list && list->isVisible()) {
                shown = list->TreeModel().Root() != nullptr;
                list->reject();
            }
    });
    form.Trigger("aManageUser");
    EXPECT_TRUE(shown);
    EXPECT_TRUE(form.CloseTask(false));
}

}  // namespace
}  // namespace qs::shell::ui
