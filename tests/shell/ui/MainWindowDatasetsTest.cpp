// The dataset actions of the main window on the showcase task: the unit pop-up's "复制数据集到" and the
// switch of the current dataset.
#include "shell/ui/MainWindow.h"
#include "shell/ui/MainWindowDatasets.h"

#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/task/Task.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QTableView>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace qs::shell::ui {
namespace {

// Each test gets its own temporary folder with the showcase task built in it and the scripted UI
// installed. XDG_CONFIG_HOME and QUILLSTACK_HOME point inside that folder, so settings and the
// home folder stay per test.
class MainWindowDatasets : public test::QtAppTest {
protected:
    MainWindowDatasets() : config("XDG_CONFIG_HOME", dir.Str() + "config"), home("QUILLSTACK_HOME", dir.Str())
    {
        sample::MakeShowcaseTask(dir.Str() + "Showcase.QVF");
        test::InstallScriptedUi();
    }
    // Returns the first row whose column-0 item has a Qt::UserRole + 1 value equal to the given
    // kind, or -1 if no row matches. The tests call it with "0" for the base unit and "9" for the
    // summary unit.
    static int RowOfKind(const TMainForm& form, const char* kind)
    {
        const QAbstractItemModel* model = form.UnitGrid()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->index(row, 0).data(Qt::UserRole + 1).toString() == QString::fromUtf8(kind)) return row;
        return -1;
    }
    // Turns separators into "-" so that the whole menu can be compared with a single vector
    // literal.
    static std::vector<std::string> Items(const QMenu& menu)
    {
        std::vector<std::string> items;
        for (const QAction* a : menu.actions())
            items.push_back(a->isSeparator() ? "-" : a->text().toStdString());
        return items;
    }

    // dir must be declared before config and home, because their initializers call dir.Str() and
    // members are constructed in declaration order.
    test::TempDir dir;
    test::ScopedEnv config;
    test::ScopedEnv home;
    App app;
};

TEST_F(MainWindowDatasets, TheCopySubmenuIsHiddenForOneBaseUnitAndListsOrdinaryDatasets)
{
    TMainForm form("Q");
    form.OpenTask(dir.Str() + "Showcase.QVF");
    const std::string data = form.Task()->GetDataPath();
    // This makes three extra datasets: a plain one, one whose Userinfo.ini says SameBBH=true, and
    // Main_PH. The expected menu lists only "副本", so the other two are left out of it.
    std::filesystem::create_directories(data + "副本");
    std::filesystem::create_directories(data + "同户");
    std::filesystem::create_directories(data + "Main_PH");
    std::ofstream(data + "同户/Userinfo.ini") << "SameBBH=true\r\n";

    const int base = RowOfKind(form, "0"), summary = RowOfKind(form, "9");
    ASSERT_GE(base, 0);
    ASSERT_GE(summary, 0);
    // When a base unit is selected, the submenu's own action is hidden rather than left empty.
    form.SelectUnitRow(base);
    QMenu menu;
    form.FillCopyDatasetMenu(menu);
    EXPECT_FALSE(menu.menuAction()->isVisible());

    form.SelectUnitRow(summary);
    form.FillCopyDatasetMenu(menu);
    EXPECT_TRUE(menu.menuAction()->isVisible());
    EXPECT_EQ(Items(menu), (std::vector<std::string>{"副本", "-", "新建数据集..."}));
    // The free rule is checked directly with two cases: it gives false for (false, 0, "9") and
    // true for (true, 2, "0").
    EXPECT_FALSE(CopyDatasetMenuShown(false, 0, "9"));
    EXPECT_TRUE(CopyDatasetMenuShown(true, 2, "0"));
}

TEST_F(MainWindowDatasets, SwitchingRestoresCaptionGridAndCursorAlsoAfterAFailure)
{
    TMainForm form("Q");
    form.OpenTask(dir.Str() + "Showcase.QVF");
    const std::string data = form.Task()->GetDataPath();
    // The new dataset is only an empty folder, so the switch must cope with a dataset that has no
    // tables yet.
    std::filesystem::create_directories(data + "空的");
    form.SwitchDataset("空的");
    EXPECT_EQ(form.Task()->CurrentDataset, "空的");
    // The period the box shows is the current one.
    ASSERT_GT(form.PeriodCombo()->currentIndex(), 0);
    EXPECT_EQ(form.Task()->CurrentBbq,
              form.Task()->BbqList.at(static_cast<std::size_t>(form.PeriodCombo()->currentIndex() - 1)));
    // The box holds "新增..." and the periods of the new dataset (its default period only), not main's twelve.
    EXPECT_EQ(form.PeriodCombo()->count(), 1 + static_cast<int>(form.Task()->BbqList.size()));
    EXPECT_LT(form.Task()->BbqList.size(), 12u);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(form.UnitGrid()->signalsBlocked());

    // A name that climbs out of the data folder throws. The checks after it show that the wait
    // cursor and the grid's signals are restored on this path too.
    EXPECT_THROW(form.SwitchDataset("../outside"), Exception);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(form.UnitGrid()->signalsBlocked());
    form.SwitchDataset("main");
    // 13 is "新增..." plus main's twelve periods.
    EXPECT_EQ(form.PeriodCombo()->count(), 13);
    // Back in main, the shown period's units and the first unit's data are there at once.
    EXPECT_EQ(form.Task()->CurrentBbq,
              form.Task()->BbqList.at(static_cast<std::size_t>(form.PeriodCombo()->currentIndex() - 1)));
    EXPECT_GT(form.UnitGrid()->model()->rowCount(), 0);
    EXPECT_FALSE(form.Task()->CurrentUserid.empty());
}

}  // namespace
}  // namespace qs::shell::ui
