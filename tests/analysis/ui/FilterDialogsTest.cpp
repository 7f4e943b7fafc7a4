// The filter dialogs: the editor's opening state and its checks, and the manager's buttons driving the
// editor, the choose mode, and "确定"/"取消" against the task's "Filter2.sys".
#include "analysis/ui/FilterDialogs.h"

#include <QComboBox>
#include <QEventLoop>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>

#include "analysis/Install.h"
#include "formula/Install.h"
#include "platform/base/App.h"
#include "platform/ui/qt/QtText.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/task/Task.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"

namespace qs::analysis::ui {
namespace {

// Installs the formula and analysis objects and loads the showcase task. It saves one filter "a"
// with condition "1=1" in group "G", so the filter file exists and can be compared byte for byte.
// The tests run the filter editor and the filter manager directly. Editor dialogs that the manager
// opens go through FilterDialogRunner, which fills each one from queued inputs. Condition picking
// goes through the replaceable ConditionEditor. Both hooks are put back in the destructor.
class FilterDialogs : public qs::test::QtAppTest {
protected:
    FilterDialogs() : scripted(qs::test::InstallScriptedUi())
    {
        formula::Install(app);
        Install(app);
        sample::MakeShowcaseTask(dir.Str() + "t");
        task.LoadFromFolder(dir.Str() + "t", true);
        TFilters2& filters = TaskFilters(task);
        TFilter2& a = filters.AddNew("a", "1=1");
        a.Group = "G";
        a.hzexp = "L";
        task.SaveFilters();
    }
    ~FilterDialogs() override
    {
        FilterDialogRunner() = nullptr;
        ConditionEditor() = keptEditor;
    }

    // Drives the next editor: fills it and presses "确定" (refused input keeps it open: Rejected here).
    void EditorAnswers(std::vector<TFilterInput> inputs)
    {
        // Takes the inputs front first and records the group that each editor showed when it
        // opened. The lambda is mutable so that it can consume its copy of the list, and it
        // answers Rejected once the list is empty.
        FilterDialogRunner() = [this, inputs](QDialog& dialog) mutable {
            auto* editor = dynamic_cast<TfrmFilterEditor*>(&dialog);
            if (!editor || inputs.empty()) return int(QDialog::Rejected);
            shownGroups.push_back(S(editor->groupEdit->text()));
            const TFilterInput input = inputs.front();
            inputs.erase(inputs.begin());
            editor->nameEdit->setText(Q(input.Name));
            editor->conditionEdit->setText(Q(input.Condition));
            editor->groupEdit->setText(Q(input.Group));
            editor->reportBox->setCurrentIndex(input.ReportIndex);
            return int(editor->TryAccept() ? QDialog::Accepted : QDialog::Rejected);
        };
    }
    std::string FileBytes() { return qs::test::ReadFileBytes(task.GetFilter2File()); }

    // Declared before the other members, so it captures the condition editor as it was before the
    // constructor installs anything, and the destructor restores that one.
    TConditionEditor keptEditor = ConditionEditor();
    App app;
    qs::test::ScriptedUi& scripted;
    qs::test::TempDir dir;
    api::TTask task;
    std::vector<std::string> shownGroups;
};

TEST_F(FilterDialogs, EditorOpensOnTheFilterAndFallsBackToTheFirstReport)
{
    TFilter2 filter;
    filter.Name = "x";
    filter.zzexp = "2=2";
    filter.Group = "g";
    // A report name that matches nothing leaves the box on index 0, the task's basic table.
    filter.rpf = "no such report";
    TfrmFilterEditor editor(task, &filter, nullptr);
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("过滤条件"));
    EXPECT_EQ(editor.nameEdit->text(), QStringLiteral("x"));
    EXPECT_EQ(editor.conditionEdit->text(), QStringLiteral("2=2"));
    EXPECT_EQ(editor.reportBox->currentIndex(), 0);
    EXPECT_EQ(editor.reportBox->currentText(), QStringLiteral("任务基本表"));

    // The pick button hands the condition to the formula editor and takes back what it accepted.
    std::string seenCaption;
    // The formula string is passed in and out. The lambda wraps the condition in parentheses, and
    // the editor shows what comes back.
    ConditionEditor() = [&](api::TReport* report, const std::string& caption, std::string& formula) {
        seenCaption = caption;
        EXPECT_EQ(report, task.GetXxbReport());
        formula = "(" + formula + ")";
        return true;
    };
    editor.PickCondition();
    EXPECT_EQ(seenCaption, "查询条件");
    EXPECT_EQ(editor.conditionEdit->text(), QStringLiteral("(2=2)"));
    // With no report selected, picking is refused and a message is shown.
    editor.reportBox->setCurrentIndex(-1);
    editor.PickCondition();
    EXPECT_EQ(scripted.Messages().back(), "请先选择合法所属报表!");
}

// Picking steps the editor aside while the formula editor runs its own loop; the editor must still be open
// after, with the condition picked, and end only on the user's "确定".
TEST_F(FilterDialogs, PickingTheConditionLeavesTheRunningEditorOpen)
{
    TFilter2 filter;
    filter.Name = "x";
    TfrmFilterEditor editor(task, &filter, nullptr);
    bool hiddenWhilePicking = false;
    // Records whether the editor was hidden while the picker ran. The picker spins its own event
    // loop for 20 ms before it returns a condition.
    ConditionEditor() = [&](api::TReport*, const std::string&, std::string& formula) {
        hiddenWhilePicking = !editor.isVisible();
        QEventLoop nested;
        QTimer::singleShot(20, &nested, &QEventLoop::quit);
        nested.exec();
        formula = "1=1";
        return true;
    };
    bool openAfterPick = false;
    // This runs inside editor.exec(). It picks, checks that the editor is visible again, and then
    // accepts on a later turn of the event loop, so exec() returns Accepted.
    QTimer::singleShot(0, &editor, [&] {
        editor.PickCondition();
        openAfterPick = editor.isVisible();
        QTimer::singleShot(0, &editor, [&] {
            if (editor.TryAccept()) editor.accept();
        });
    });
    EXPECT_EQ(editor.exec(), QDialog::Accepted);
    EXPECT_TRUE(hiddenWhilePicking);
    EXPECT_TRUE(openAfterPick);
    EXPECT_EQ(editor.Input().Condition, "1=1");
}

TEST_F(FilterDialogs, ManagerAddsEditsAndCommitsOnlyOnOk)
{
    const std::string before = FileBytes();
    {
        TfrmFilterManager manager(task, false);
        // The logic box only appears in choose mode.
        EXPECT_TRUE(manager.logicBox->isHidden());
        manager.Select(manager.Manager().FilterNodes().front());
        // The first try clashes with "a" in another case and is refused; the second is stored.
        EditorAnswers({{"A", "1=1", "G", 0}, {"b", "2=2", "G\\H", 0}});
        manager.AddFilter();  // refused: nothing added
        EXPECT_EQ(scripted.Messages().back(), "过滤条件名重复:A!");
        manager.AddFilter();
        // Both editors opened on the selected node's group "G", the refused one included.
        EXPECT_EQ(shownGroups, (std::vector<std::string>{"G", "G"}));
        TFilterNode* selected = manager.SelectedNode();
        ASSERT_NE(selected, nullptr);
        EXPECT_EQ(selected->Filter->Name, "b");
        EXPECT_EQ(TFilterManager::GroupPath(*selected->Parent), "G\\H");
        // The new group nests under "G", so there is still one top-level item.
        EXPECT_EQ(manager.tree->topLevelItemCount(), 1);
        // Cancelled: neither the task nor its file changed.
    }
    // The manager was destroyed without accepting: the file bytes and the filter count are
    // unchanged.
    EXPECT_EQ(FileBytes(), before);
    EXPECT_EQ(TaskFilters(task).Count(), 1);

    TfrmFilterManager manager(task, false);
    manager.Select(manager.Manager().FilterNodes().front());
    EditorAnswers({{"a", "3=3", "Other", 0}});
    // Editing moves "a" to group "Other", and the tree's top-level item follows it before anything
    // is saved.
    manager.EditSelected();
    EXPECT_EQ(manager.SelectedNode()->Filter->zzexp, "3=3");
    EXPECT_EQ(manager.tree->topLevelItem(0)->text(0), QStringLiteral("Other"));
    ASSERT_TRUE(manager.TryAccept());
    ASSERT_EQ(TaskFilters(task).Count(), 1);
    EXPECT_EQ(TaskFilters(task).Get(0).Group, "Other");
    EXPECT_NE(FileBytes(), before);
}

TEST_F(FilterDialogs, ChooserJoinsTheCheckedFiltersByTheChosenOperator)
{
    // "b" is added only in memory, next to the saved "a".
    TFilter2& b = TaskFilters(task).AddNew("b", "2=2");
    b.hzexp = "L";
    TfrmFilterManager manager(task, true);
    EXPECT_FALSE(manager.logicBox->isHidden());
    EXPECT_TRUE(manager.andButton->isChecked());
    for (QTreeWidgetItemIterator it(manager.tree); *it; ++it) (*it)->setCheckState(0, Qt::Checked);
    manager.orButton->setChecked(true);
    ASSERT_TRUE(manager.TryAccept());
    // Each checked condition is wrapped in parentheses and joined with "|", because "或" was chosen
    // over the default "与".
    EXPECT_EQ(manager.Condition(), "(1=1)|(2=2)");
}

}  // namespace
}  // namespace qs::analysis::ui
