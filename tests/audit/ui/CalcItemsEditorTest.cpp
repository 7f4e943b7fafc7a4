// "计算指标" over the sample task: indicators added into the chosen group, the name test of the indicator
// dialog, and saving only when every indicator compiles and the user agrees.
#include "audit/ui/CalcItemsEditor.h"

#include "formula/Install.h"
#include "platform/base/App.h"
#include "share/api/report/Report.h"
#include "share/api/task/Task.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/support/api/SampleTaskFixture.h"

#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace qs::audit::ui {
namespace {

class CalcItemsEditor : public test::QtAppTest {
protected:
    void SetUp() override
    {
        ui = &test::InstallScriptedUi();
        formula::Install(app);
        sample = test::LoadSampleTask(task, dir.Str() + "sample");
    }
    // The editor works over the task's information report.
    api::TReport& Info() { return *task.GetXxbReport(); }

    App app;
    test::ScriptedUi* ui = nullptr;
    test::TempDir dir;
    sample::TSampleTask sample;
    api::TTask task;
};

TEST_F(CalcItemsEditor, AddedIndicatorsGoToTheChosenGroupAndSaveOnlyWhenTheyCompile)
{
    // A single indicator in the group "分析", so the list holds the default group plus that one.
    TfrmCalcitems editor(Info(), {{"利润", 0, "B1->B3", "", "分析"}});
    EXPECT_EQ(editor.GroupList().count(), 2);
    EXPECT_EQ(editor.GroupList().item(0)->text().toStdString(), "默认分组");
    EXPECT_EQ(editor.Table().rowCount(), 0);  // the default group holds none
    // Index 1 shows "分析", where the only indicator is.
    editor.ShowGroup(1);
    ASSERT_EQ(editor.Table().rowCount(), 1);
    EXPECT_EQ(editor.Table().item(0, 1)->text().toStdString(), "利润");

    std::string expression = "B1->B1*2";
    // Replaces the edit dialog so that AddItem takes this item directly. Capturing expression by
    // reference lets a later AddItem add an indicator that does not compile.
    editor.ItemEditor = [&](const lib::TCalcItem&, int) -> std::optional<lib::TCalcItem> {
        return lib::TCalcItem{"收入两倍", 1, expression, "", ""};
    };
    editor.AddItem();
    ASSERT_EQ(editor.Table().rowCount(), 2);
    // The item's second field 1 shows as "累加汇总" in column 3.
    EXPECT_EQ(editor.Table().item(1, 3)->text().toStdString(), "累加汇总");
    // The new item's group is empty, but it joins the group on show.
    EXPECT_EQ(editor.Editor().Items().back().Group, "分析");

    // An indicator that does not compile keeps the editor open.
    expression = "B1->";
    editor.AddItem();
    // Yes is queued for the confirmation, yet Finish still refuses because the third indicator
    // does not compile.
    ui->AnswerMessage(qs::ui::Answer::Yes);
    EXPECT_FALSE(editor.Finish());
    EXPECT_FALSE(editor.Saved());
    // Drops the third indicator, the one that does not compile, so that every remaining one
    // compiles.
    editor.Editor().Remove({2});
    ui->AnswerMessage(qs::ui::Answer::Yes);
    EXPECT_TRUE(editor.Finish());
    EXPECT_TRUE(editor.Saved());
    for (const lib::TCalcItem& item : editor.Editor().Items())
        EXPECT_FALSE(item.Compiled.empty()) << item.Name;
}

TEST_F(CalcItemsEditor, TheIndicatorDialogRefusesABlankExpressionAndATakenName)
{
    // Built with an empty item, a name test that rejects only "利润", and a compiler that prefixes
    // "c:".
    Teditcaclitem dialog(
        {}, [](const std::string& name) { return name != "利润"; },
        [](const std::string& expression) { return "c:" + expression; });
    // The expression is still blank, giving the first message.
    dialog.Confirm();
    dialog.ExpressionEdit().setText(QStringLiteral("B1->B3"));
    // The surrounding spaces are trimmed before the name test, so " 利润 " counts as taken.
    dialog.NameEdit().setText(QStringLiteral(" 利润 "));
    dialog.Confirm();
    EXPECT_EQ(ui->Messages(), (std::vector<std::string>{"表达式不能为空!", "填写名称重复"}));
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    dialog.NameEdit().setText(QStringLiteral("利润率"));
    dialog.Confirm();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Compiled holds the compiler's output for the accepted expression.
    EXPECT_EQ(dialog.Item().Compiled, "c:B1->B3");
}

}  // namespace
}  // namespace qs::audit::ui
