/*
 * Tests the main window's add-unit action and its dialog over the showcase task. Each test puts a
 * scripted runner into AddUnitRunner() that fills the dialog's code box and returns the result of
 * TryAccept, then triggers the action and checks the unit grid and the task's current unit. The
 * fixture clears the runner when it is destroyed, so no test's runner outlives it. The cases cover
 * a unit picked from the unit list and refused as a duplicate, a base-unit installation that asks
 * for a period instead of a unit, the subordinate-unit menu items, and the dialog's layout and
 * Enter handling while its picker is open.
 */
#include "shell/ui/AddUnitDialog.h"

#include "platform/base/App.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "shell/AddUnit.h"
#include "shell/ui/MainWindow.h"
#include "tests/shell/ui/ShowcaseWindow.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "winkit/ui/PickEdit.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

namespace qs::shell::ui {
namespace {

// The showcase task opened by the main window; it is registered as the province's summary unit.
class AddUnitAction : public ShowcaseWindow {
protected:
    // The runner is shared state, and the first test's runner captures that test's locals by
    // reference, so it must not be left in place after the test ends.
    ~AddUnitAction() override { AddUnitRunner() = nullptr; }
    // Reads each row's code from the first column's Qt::UserRole data rather than its shown text,
    // so codes compare as stored.
    std::vector<std::string> GridCodes(const TMainForm& form) const
    {
        std::vector<std::string> codes;
        for (int r = 0; r < form.UnitGrid()->model()->rowCount(); ++r)
            codes.push_back(form.UnitGrid()->model()->index(r, 0).data(Qt::UserRole).toString().toStdString());
        return codes;
    }
};

TEST_F(AddUnitAction, ANewUnitPickedFromTheUnitListIsAddedToThePeriod)
{
    TMainForm form("Q");
    form.OpenTask(dir.Str() + "Showcase.QVF");
    const std::size_t before = GridCodes(form).size();
    std::string offered;
    AddUnitRunner() = [&](TAddUnitForm& dialog) {
        EXPECT_TRUE(dialog.FromUnitList());  // the unit list holds units under the registered unit
        EXPECT_EQ(dialog.CodeBox()->Count(), 1);
        EXPECT_TRUE(dialog.DescriptionBox()->isHidden());
        auto* tree = dialog.CodeBox()->Field(1)->TreeDropDown();
        // Dropping the list down fills the tree; the first item's text is kept to prove the unit
        // list offered at least one unit.
        dialog.CodeBox()->OnDropDown(1, tree);
        if (tree->topLevelItemCount() > 0) offered = tree->topLevelItem(0)->text(0).toStdString();
        EXPECT_EQ(dialog.OpenedSegments(), "1");
        // Code and description typed together; the grid check below expects only the code, 379901,
        // to be added.
        dialog.CodeBox()->Field(1)->setText(QStringLiteral("379901 新开业企业"));
        return dialog.TryAccept();
    };
    form.Action("aAddUser")->trigger();
    EXPECT_FALSE(offered.empty());
    const std::vector<std::string> codes = GridCodes(form);
    EXPECT_EQ(codes.size(), before + 1);
    EXPECT_NE(std::find(codes.begin(), codes.end(), "379901"), codes.end());
    EXPECT_EQ(form.Task()->CurrentUserid, "379901");
    // The new unit is placed under the registered summary unit.
    EXPECT_EQ(form.Task()->CurrentUpid, form.Task()->RegInfo->UserId);

    // The same unit again in the same period is refused; Cancel adds nothing.
    AddUnitRunner() = [](TAddUnitForm& dialog) {
        dialog.CodeBox()->Field(1)->setText(QStringLiteral("379901"));
        return dialog.TryAccept();
    };
    form.Action("aAddUser")->trigger();
    EXPECT_EQ(scripted->Messages().back(), "您输入的用户已经存在！");
    EXPECT_EQ(GridCodes(form).size(), before + 1);
}

TEST_F(AddUnitAction, ABaseUnitInstallationGetsANewPeriodInstead)
{
    TMainForm form("Q");
    form.OpenTask(dir.Str() + "Showcase.QVF");
    // RegisterType 1 makes this a base-unit installation, where the action must not open the unit
    // dialog; the runner fails the test if it does.
    form.Task()->RegInfo->RegisterType = 1;
    const std::size_t periods = form.Task()->BbqList.size();
    AddUnitRunner() = [](TAddUnitForm&) -> bool {
        ADD_FAILURE() << "no unit dialog for a base-unit installation";
        return false;
    };
    // The scripted answer gives the new period's text when the action asks for it; AllAnswered
    // below confirms it was asked.
    scripted->AnswerText("202501--");
    form.Action("aAddUser")->trigger();
    EXPECT_EQ(form.Task()->BbqList.size(), periods + 1);
    EXPECT_EQ(form.Task()->CurrentBbq, "202501--");
    EXPECT_EQ(form.Task()->CurrentUserid, form.Task()->RegInfo->UserId);
    EXPECT_TRUE(scripted->AllAnswered());
}

TEST_F(AddUnitAction, TheSubordinateItemsAddUnderTheCurrentSummaryUnitWhereTheTaskAllowsIt)
{
    TMainForm form("Q");
    form.OpenTask(dir.Str() + "Showcase.QVF");
    auto* items = form.findChild<QMenu*>("mInputData");
    ASSERT_NE(items, nullptr);
    auto* holder = qobject_cast<QMenu*>(items->parent());
    ASSERT_NE(holder, nullptr);
    const std::string city = "320100000000000", enterprise = "320100000001001";
    struct Case {
        bool allowed;
        std::string unit, kind;
        bool shown;
    };
    // Items show only for the city unit (kind "9") when the task allows sub-node input; the
    // enterprise (kind "0") or a disallowing task hides them.
    const Case cases[] = {{true, city, "9", true}, {true, enterprise, "0", false}, {false, city, "9", false}};
    for (const Case& c : cases) {
        form.Task()->AllowInputSubNodeData = c.allowed;
        ASSERT_TRUE(form.LocateUnit(c.unit, c.kind));
        // The item list is rebuilt when its parent menu is about to show, so the signal is emitted
        // by hand before each check.
        emit holder->aboutToShow();
        EXPECT_EQ(items->menuAction()->isVisible(), c.shown) << c.unit << c.allowed;
    }

    form.Task()->AllowInputSubNodeData = true;
    ASSERT_TRUE(form.LocateUnit(city, "9"));
    emit holder->aboutToShow();
    ASSERT_EQ(items->actions().size(), 2);
    // The first item adds a subordinate summary unit, the second a subordinate report unit; the
    // second is the one triggered below.
    EXPECT_EQ(items->actions()[0]->text().toStdString(), "增加“南京市汇总（" + city + "）“的下级汇总报表");
    EXPECT_EQ(items->actions()[1]->text().toStdString(), "增加“南京市汇总（" + city + "）”的下级报表");
    AddUnitRunner() = [](TAddUnitForm& dialog) {
        dialog.CodeBox()->Field(1)->setText(QStringLiteral("379902 新开业企业"));
        return dialog.TryAccept();
    };
    items->actions()[1]->trigger();
    const std::vector<std::string> codes = GridCodes(form);
    EXPECT_NE(std::find(codes.begin(), codes.end(), "379902"), codes.end());
    EXPECT_EQ(form.Task()->CurrentUserid, "379902");
    EXPECT_EQ(form.Task()->CurrentBtype, "0");
    EXPECT_EQ(form.Task()->CurrentUpid, city);  // under the offered unit, not the registered one
}

// The dialog shown over the showcase with the unit list's picker open under the code box.
TEST_F(AddUnitAction, ThePickerLeavesTheButtonsFreeAndEnterKeepsATypedNewCode)
{
    api::TTask task;
    task.LoadFromFolder(dir.Str() + "Showcase.QVF/", true);
    task.OpenReportTables(task.Reports);
    task.CurrentBbq = sample::ShowcasePeriods().back();
    TAddUnitForm dialog(task, "0", "");
    ASSERT_TRUE(dialog.FromUnitList());
    dialog.show();
    // Opened here rather than waited for: without the focus (no window manager) the field closes its
    // picker at its next timer tick.
    winkit::TPickEdit& field = *dialog.CodeBox()->Field(1);
    field.ShowDropDown(true);
    ASSERT_TRUE(field.DropDownVisible());

    // Sized to what it shows: the whole code box inside, no more room than its layout asks.
    EXPECT_EQ(dialog.size(), dialog.sizeHint());
    EXPECT_TRUE(dialog.rect().contains(dialog.CodeBox()->geometry()));
    EXPECT_GE(dialog.CodeBox()->width(), field.width());
    const QRect drop = field.DropDown()->geometry();
    for (const char* name : {"OkButton", "CancelButton"}) {
        auto* button = dialog.findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr);
        // Each button's rectangle is mapped to global coordinates before it is compared with the
        // drop-down's geometry.
        EXPECT_FALSE(drop.intersects(QRect(button->mapToGlobal(QPoint(0, 0)), button->size()))) << name;
    }

    // A new code typed while the picker is open: the first Enter closes the picker and keeps the code,
    // the second one is OK.
    QTest::keyClicks(&field, QStringLiteral("379901"));
    EXPECT_TRUE(field.DropDownVisible());
    // The first Return only closes the picker and keeps the typed text; it neither picks an
    // offered unit nor accepts the dialog.
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_EQ(field.text(), QStringLiteral("379901"));
    EXPECT_FALSE(field.DropDownVisible());
    QTest::keyClick(&field, Qt::Key_Return);
    // On failure the scripted messages are printed, showing any refusal text raised instead of
    // accepting.
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << testing::PrintToString(scripted->Messages());
    EXPECT_EQ(dialog.Unit().Code, "379901");
}

}  // namespace
}  // namespace qs::shell::ui
