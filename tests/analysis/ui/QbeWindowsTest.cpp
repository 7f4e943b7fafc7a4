// The query-by-example bar and the confirmation dialog offscreen: the bar loads and stores the task's
// settings and refuses a condition that is not logical, starts or leaves the query; the confirmation's
// double clicks change its list and reach the task only on "开始".
#include "analysis/ui/QbeWindows.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

#include "analysis/Install.h"
#include "analysis/QbeQuery.h"
#include "formula/Install.h"
#include "platform/base/App.h"
#include "platform/ui/qt/QtText.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/CalcSwitches.h"
#include "share/api/seams/FormulaSeam.h"
#include "share/api/task/Qbe.h"
#include "share/api/task/Task.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "workbook/engine/Messenger.h"

namespace qs::analysis::ui {
namespace {

// Installs the formula and analysis objects and loads the showcase task. The tests drive the
// query-by-example bar, which is a single form found through FindQBEOptionForm. They drive the
// confirmation dialog through ConfirmQueryRunner and watch query execution through the messenger's
// OnQueryExecuted hook. The destructor clears both hooks and deletes a bar that is still open.
class QbeWindows : public qs::test::QtAppTest {
protected:
    QbeWindows() : scripted(qs::test::InstallScriptedUi())
    {
        formula::Install(app);
        analysis::Install(app);
        sample::MakeShowcaseTask(dir.Str() + "t");
        task.LoadFromFolder(dir.Str() + "t", true);
    }
    ~QbeWindows() override
    {
        // Clears the hooks so that no lambda capturing this test's locals outlives it.
        ConfirmQueryRunner() = nullptr;
        workbook::Messenger().OnQueryExecuted = nullptr;
        if (TfrmQBEOption* bar = FindQBEOptionForm()) delete bar;
    }
    // Adds a QBE item on XXB, compiled from the cell name joined to the typed text. For example,
    // "B3" and "=\"5\"" compile as B3="5", with the caption "XXB->B3".
    void AddCondition(const std::string& cell, const std::string& typed)
    {
        api::TReport& xxb = *task.GetXxbReport();
        api::TQBEItem& item = task.GetQbeItems().Add();
        item.Report = &xxb;
        item.SetCondition(api::CompileFormulaSilent(xxb, "", cell + typed));
        item.Caption = "XXB->" + cell;
        item.TypedText = typed;
    }
    // The bar is expected to be gone once closed. This processes pending deferred deletions, so
    // FindQBEOptionForm can be checked right after.
    static void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    App app;
    qs::test::ScriptedUi& scripted;
    qs::test::TempDir dir;
    api::TTask task;
};

TEST_F(QbeWindows, TheBarLoadsChecksAndStoresTheSettings)
{
    task.RangeCondition.Text = "B3=\"1\"";
    // Connector 0 shows as "或" and AllUnits 1 ticks the summary box, as the checks below confirm.
    task.RangeCondition.Connector = 0;
    task.RangeCondition.AllUnits = 1;
    ShowQBEOption(task, task.RangeCondition);
    TfrmQBEOption& bar = GetQBEOptionForm();
    EXPECT_EQ(&bar, FindQBEOptionForm());
    EXPECT_EQ(bar.pos(), QPoint(20, 70));
    EXPECT_EQ(bar.windowTitle(), Q("示例查询设置"));
    EXPECT_EQ(S(bar.conditionEdit->text()), "B3=\"1\"");
    EXPECT_TRUE(bar.orRadio->isChecked());
    EXPECT_TRUE(bar.summaryBox->isChecked());

    struct Case {
        const char* condition;
        bool joinAnd, summary;
        int answer;
        const char* storedText;
    };
    // Leading and trailing spaces are trimmed before storing. "B3" is not logical, so it is
    // refused and the previous text and compiled form are kept. An empty condition is accepted and
    // clears both.
    const Case cases[] = {
        {"  (B3=\"5\") ", true, false, 1, "(B3=\"5\")"},
        {"B3", false, true, 0, "(B3=\"5\")"},  // refused: nothing stored
        {"", false, true, 1, ""},
    };
    // Turns off formula error boxes while the loop runs, so the refused "B3" only produces the
    // bar's own message.
    api::TSwitchGuard quiet(api::CalcSwitches().FormulaErrorBoxFlag, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition);
        bar.conditionEdit->setText(Q(c.condition));
        (c.joinAnd ? bar.andRadio : bar.orRadio)->setChecked(true);
        bar.summaryBox->setChecked(c.summary);
        const std::size_t boxes = scripted.Messages().size();
        EXPECT_EQ(bar.Commit(), c.answer);
        // A message is shown exactly when a commit is refused.
        EXPECT_EQ(scripted.Messages().size() > boxes, c.answer == 0);
        EXPECT_EQ(task.RangeCondition.Text, c.storedText);
        EXPECT_EQ(task.RangeCondition.Compiled.empty(), std::string(c.storedText).empty());
        if (c.answer == 1) {
            EXPECT_EQ(task.RangeCondition.Connector, c.joinAnd ? 1 : 0);
            EXPECT_EQ(task.RangeCondition.AllUnits, c.summary ? 1 : 0);
        }
    }
    EXPECT_EQ(scripted.Messages().back(), "示例查询条件必须为逻辑型表达式!");
    bar.Bind(nullptr, nullptr);
    // With nothing bound, Commit answers 0.
    EXPECT_EQ(bar.Commit(), 0);
}

TEST_F(QbeWindows, ExecutingFiresTheQueryAndEscLeavesIt)
{
    void* sender = nullptr;
    int executed = 0;
    workbook::Messenger().OnQueryExecuted = [&](void* from) {
        sender = from;
        ++executed;
    };
    ShowQBEOption(task, task.RangeCondition);
    TfrmQBEOption* bar = &GetQBEOptionForm();
    EXPECT_TRUE(bar->Idle());
    // Return fires OnQueryExecuted with the bar as the sender, and the bar stops being idle and
    // closes.
    QTest::keyClick(bar, Qt::Key_Return);
    EXPECT_EQ(executed, 1);
    EXPECT_EQ(sender, bar);
    EXPECT_FALSE(bar->Idle());
    FlushDeletes();
    EXPECT_EQ(FindQBEOptionForm(), nullptr);  // freed when closed

    ShowQBEOption(task, task.RangeCondition);
    bar = &GetQBEOptionForm();
    int shownAll = 0;
    bar->OnShowAllRecords = [&] { ++shownAll; };
    bar->conditionEdit->setText(QStringLiteral("B3=\"1\""));
    // Esc asks for all records again, clears the condition and leaves the query without executing.
    QTest::keyClick(bar, Qt::Key_Escape);
    EXPECT_EQ(shownAll, 1);
    EXPECT_TRUE(bar->Idle());
    EXPECT_TRUE(bar->conditionEdit->text().isEmpty());
    EXPECT_EQ(executed, 1);
    FlushDeletes();
    EXPECT_EQ(FindQBEOptionForm(), nullptr);
}

TEST_F(QbeWindows, ConfirmationListsTogglesAndStarts)
{
    int shown = 0;
    // The comma expression counts the call and then answers Accepted. With no QBE items the dialog
    // is not shown and the result is true.
    ConfirmQueryRunner() = [&](Tfrmconfirmquerry&) { return ++shown, int(QDialog::Accepted); };
    EXPECT_TRUE(ConfirmQueryDlg(task));  // no condition: no question
    EXPECT_EQ(shown, 0);

    AddCondition("B3", "=\"5\"");
    AddCondition("B1", "=\"甲\"");
    ConfirmQueryRunner() = [&](Tfrmconfirmquerry& dialog) {
        ++shown;
        EXPECT_EQ(dialog.windowTitle(), Q("是否开始查询?"));
        QTableWidget& list = *dialog.list;
        // Rows follow the order in which the items were added, and "与" is ticked by default.
        EXPECT_EQ(list.rowCount(), 2);
        EXPECT_EQ(list.horizontalHeaderItem(1)->text(), Q("是否执行"));
        EXPECT_EQ(S(list.item(1, qcIndicator)->text()), "XXB->B1");
        EXPECT_EQ(S(list.item(1, qcFormula)->text()), "=\"甲\"");
        EXPECT_EQ(S(list.item(0, qcAnd)->text()), "√");
        // A double-click on "或" moves the tick from "与". A double-click on the enabled column
        // clears it, and the row's number cell then shows a different background.
        dialog.CellDoubleClicked(0, qcOr);
        EXPECT_EQ(S(list.item(0, qcAnd)->text()), "");
        EXPECT_EQ(S(list.item(0, qcOr)->text()), "√");
        dialog.CellDoubleClicked(1, qcEnabled);
        EXPECT_EQ(S(list.item(1, qcEnabled)->text()), "");
        EXPECT_NE(list.item(1, qcNumber)->background().color(), list.item(0, qcNumber)->background().color());
        dialog.summaryBox->setChecked(true);
        return int(QDialog::Rejected);  // "取消"
    };
    // After "取消" the task keeps both items, the "与" join and AllUnits 0.
    EXPECT_FALSE(ConfirmQueryDlg(task));
    EXPECT_EQ(task.GetQbeItems().Count(), 2);
    EXPECT_FALSE(task.GetQbeItems().GetItem(0).GetIsOr());
    EXPECT_EQ(task.RangeCondition.AllUnits, 0);

    ConfirmQueryRunner() = [&](Tfrmconfirmquerry& dialog) {
        dialog.CellDoubleClicked(0, qcOr);
        dialog.CellDoubleClicked(1, qcEnabled);
        dialog.summaryBox->setChecked(true);
        // Start accepts the dialog. The disabled item is then dropped, the remaining B3 is joined
        // by "或", and the summary choice sets AllUnits to 1.
        dialog.Start();
        return dialog.result();
    };
    EXPECT_TRUE(ConfirmQueryDlg(task));
    ASSERT_EQ(task.GetQbeItems().Count(), 1);
    EXPECT_EQ(task.GetQbeItems().GetItem(0).Caption, "XXB->B3");
    EXPECT_TRUE(task.GetQbeItems().GetItem(0).GetIsOr());
    EXPECT_EQ(task.RangeCondition.AllUnits, 1);
}

}  // namespace
}  // namespace qs::analysis::ui
