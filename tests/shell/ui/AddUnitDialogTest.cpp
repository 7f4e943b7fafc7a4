#include "shell/ui/AddUnitDialog.h"

#include "platform/base/App.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "shell/AddUnit.h"
#include "shell/ui/MainWindow.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "winkit/ui/PickEdit.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTreeWidget>

namespace qs::shell::ui {
namespace {

// The showcase task opened by the main window; it is registered as the province's summary unit.
class AddUnitAction : public test::QtAppTest {
protected:
    AddUnitAction() : config("XDG_CONFIG_HOME", dir.Str() + "config"), home("QUILLSTACK_HOME", dir.Str())
    {
        sample::MakeShowcaseTask(dir.Str() + "Showcase.QVF");
        scripted = &test::InstallScriptedUi();
    }
    ~AddUnitAction() override { AddUnitRunner() = nullptr; }
    std::vector<std::string> GridCodes(const TMainForm& form) const
    {
        std::vector<std::string> codes;
        for (int r = 0; r < form.UnitGrid()->rowCount(); ++r)
            codes.push_back(form.UnitGrid()->item(r, 0)->data(Qt::UserRole).toString().toStdString());
        return codes;
    }

    test::TempDir dir;
    test::ScopedEnv config;
    test::ScopedEnv home;
    App app;
    test::ScriptedUi* scripted = nullptr;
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
        dialog.CodeBox()->OnDropDown(1, tree);
        if (tree->topLevelItemCount() > 0) offered = tree->topLevelItem(0)->text(0).toStdString();
        EXPECT_EQ(dialog.OpenedSegments(), "1");
        dialog.CodeBox()->Field(1)->setText(QStringLiteral("379901 新开业企业"));
        return dialog.TryAccept();
    };
    form.Action("aAddUser")->trigger();
    EXPECT_FALSE(offered.empty());
    const std::vector<std::string> codes = GridCodes(form);
    EXPECT_EQ(codes.size(), before + 1);
    EXPECT_NE(std::find(codes.begin(), codes.end(), "379901"), codes.end());
    EXPECT_EQ(form.Task()->CurrentUserid, "379901");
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
    form.Task()->RegInfo->RegisterType = 1;
    const std::size_t periods = form.Task()->BbqList.size();
    AddUnitRunner() = [](TAddUnitForm&) -> bool {
        ADD_FAILURE() << "no unit dialog for a base-unit installation";
        return false;
    };
    scripted->AnswerText("202501--");
    form.Action("aAddUser")->trigger();
    EXPECT_EQ(form.Task()->BbqList.size(), periods + 1);
    EXPECT_EQ(form.Task()->CurrentBbq, "202501--");
    EXPECT_EQ(form.Task()->CurrentUserid, form.Task()->RegInfo->UserId);
    EXPECT_TRUE(scripted->AllAnswered());
}

}  // namespace
}  // namespace qs::shell::ui
