// Query by example from the main window: the bar comes with the query state; a query started from it
// commits the bar (a refused condition runs nothing), joins its condition to the examples and asks for
// confirmation (cancelled: the query state stays); "退出查询状态" shows all units again.
#include "shell/ui/MainWindow.h"

#include "analysis/QbeQuery.h"
#include "analysis/ui/QbeWindows.h"
#include "formula/Install.h"
#include "platform/base/App.h"
#include "platform/ui/qt/QtText.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/task/Qbe.h"
#include "share/api/task/Task.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QTableView>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace qs::shell::ui {
namespace {

using analysis::ui::ConfirmQueryRunner;
using analysis::ui::FindQBEOptionForm;
using analysis::ui::Tfrmconfirmquerry;

class MainWindowQbe : public test::QtAppTest {
protected:
    MainWindowQbe() : config("XDG_CONFIG_HOME", dir.Str() + "config"), home("QUILLSTACK_HOME", dir.Str())
    {
        sample::MakeShowcaseTask(dir.Str() + "Showcase.QVF");
        scripted = &test::InstallScriptedUi();
        formula::Install(app);  // the bar's condition is compiled
    }
    ~MainWindowQbe() override { ConfirmQueryRunner() = nullptr; }
    static int Rows(const TMainForm& form) { return form.UnitGrid()->model()->rowCount(); }
    // Enters the query state and starts the query from the bar with the condition.
    static void QueryFromBar(TMainForm& form, const std::string& condition)
    {
        form.Trigger("aQuery");
        ASSERT_EQ(form.Task()->BrowseMode, 1);
        analysis::ui::TfrmQBEOption* bar = FindQBEOptionForm();
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(bar->isVisible());
        bar->conditionEdit->setText(Q(condition));
        bar->Execute();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    test::TempDir dir;
    test::ScopedEnv config;
    test::ScopedEnv home;
    App app;
    test::ScriptedUi* scripted = nullptr;
};

TEST_F(MainWindowQbe, TheBarsConditionIsConfirmedAndRuns)
{
    TMainForm form("Q");
    form.OpenTask(dir.Str() + "Showcase.QVF");
    ASSERT_EQ(Rows(form), 13);
    std::vector<std::string> listed;
    ConfirmQueryRunner() = [&](Tfrmconfirmquerry& dialog) {
        for (int row = 0; row < dialog.list->rowCount(); ++row)
            listed.push_back(S(dialog.list->item(row, analysis::qcIndicator)->text()));
        dialog.Start();
        return dialog.result();
    };
    QueryFromBar(form, "B1=B1");
    EXPECT_EQ(listed, std::vector<std::string>{"公式"});  // the bar's condition, joined to the examples
    EXPECT_EQ(form.Task()->BrowseMode, 0);
    EXPECT_GT(Rows(form), 0);
    EXPECT_LT(Rows(form), 13);  // summary units left out
    EXPECT_NE(form.windowTitle().toStdString().find("【示例查询结果】"), std::string::npos);
    EXPECT_EQ(FindQBEOptionForm(), nullptr);
}

TEST_F(MainWindowQbe, ARefusedConditionOrACancelledConfirmationRunsNothing)
{
    TMainForm form("Q");
    form.OpenTask(dir.Str() + "Showcase.QVF");
    int asked = 0;
    ConfirmQueryRunner() = [&](Tfrmconfirmquerry&) { return ++asked, int(QDialog::Rejected); };

    QueryFromBar(form, "B1");  // not logical: the bar says so and no query runs
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(form.Task()->BrowseMode, 1);
    ASSERT_FALSE(scripted->Messages().empty());
    EXPECT_EQ(scripted->Messages().back(), "示例查询条件必须为逻辑型表达式!");
    ASSERT_NE(FindQBEOptionForm(), nullptr);  // the bar stays open

    analysis::ui::TfrmQBEOption& bar = *FindQBEOptionForm();
    bar.conditionEdit->setText(QStringLiteral("B1=B1"));
    bar.Execute();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(form.Task()->BrowseMode, 1);
    EXPECT_EQ(form.Task()->GetQbeItems().Count(), 0);  // the joined condition went with the cancel

    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(FindQBEOptionForm(), nullptr);
    form.Trigger("aQuery");  // leaving the query state: nothing left to confirm
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(form.Task()->BrowseMode, 0);

    // "退出查询状态" shows every unit again.
    form.Trigger("aQuery");
    ASSERT_NE(FindQBEOptionForm(), nullptr);
    FindQBEOptionForm()->Leave();
    EXPECT_EQ(form.Task()->BrowseMode, 0);
    EXPECT_EQ(Rows(form), 13);
}

}  // namespace
}  // namespace qs::shell::ui
