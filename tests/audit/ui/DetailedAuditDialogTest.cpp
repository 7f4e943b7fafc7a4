// "详细审核" over the sample task: page 1 loaded from and read into an option record with its enabling
// rules, the items offered on page 2, and the two refusals (nothing matches, nothing ticked).
#include "audit/ui/DetailedAuditDialog.h"

#include "formula/Install.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "share/api/report/Report.h"
#include "share/api/task/Task.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/support/api/SampleTaskFixture.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace qs::audit::ui {
namespace {

// Sets each listed level in a 256-bit set; a level of 256 or more makes bitset::set throw
// out_of_range.
std::bitset<256> Levels(std::initializer_list<int> levels)
{
    std::bitset<256> set;
    for (int level : levels) set.set(static_cast<std::size_t>(level));
    return set;
}

class DetailedAuditDialog : public test::QtAppTest {
protected:
    void SetUp() override
    {
        ui = &test::InstallScriptedUi();
        formula::Install(app);
        sample = test::LoadSampleTask(task, dir.Str() + "sample");
        ASSERT_TRUE(test::PutSampleTaskOn(task, sample, 1, 1));
    }
    // Starts from the default option and changes only the scope and the levels.
    shell::TAuditRunOption Option(bool onlyCurrent, std::bitset<256> levels)
    {
        shell::TAuditRunOption option = shell::DefaultAuditOption();
        option.OnlyCurrent = onlyCurrent;
        option.Levels = levels;
        return option;
    }

    App app;
    test::ScriptedUi* ui = nullptr;
    test::TempDir dir;
    sample::TSampleTask sample;
    api::TTask task;
};

TEST_F(DetailedAuditDialog, PageOneFollowsTheRecordAndItsEnablingRules)
{
    struct Case {
        bool onlyCurrent;
        std::bitset<256> levels;
        bool plausibility;
        int spin;
    };
    // The spin box shows the highest level: levels 1 to 3 give 3, and 1 to 5 give 5. Level 0 alone
    // selects plausibility, disables the spin box and leaves it at 5.
    const Case cases[] = {
        {true, Levels({1, 2, 3}), false, 3},
        {false, Levels({0}), true, 5},
        {false, Levels({1, 2, 3, 4, 5}), false, 5},
    };
    for (const Case& c : cases) {
        shell::TAuditRunOption option = Option(c.onlyCurrent, c.levels);
        // Both boxes are cleared, so any tick shown on them comes from the current-report rule.
        option.Inner = false;
        option.Inter = false;
        TfrmGEtCheckOption dialog(option, task, task.FindReport("B2"));
        EXPECT_EQ(dialog.Page(), 1);
        EXPECT_EQ(dialog.PlausibilityButton().isChecked(), c.plausibility);
        EXPECT_EQ(dialog.LevelBox().value(), c.spin);
        EXPECT_EQ(dialog.LevelBox().isEnabled(), !c.plausibility);
        // The current report alone audits every formula of it: both boxes ticked and fixed.
        EXPECT_EQ(dialog.InnerBox().isEnabled(), !c.onlyCurrent);
        EXPECT_EQ(dialog.InnerBox().isChecked(), c.onlyCurrent);
        EXPECT_EQ(dialog.InterBox().isChecked(), c.onlyCurrent);
    }
    // Read back: level 1 is always taken; the plausibility audit is level 0 alone.
    TfrmGEtCheckOption dialog(Option(false, Levels({1, 2})), task, nullptr);
    dialog.LevelBox().setValue(1);
    // The levels read back run from 1 up to the spin value: 1 gives {1}, 4 gives {1, 2, 3, 4}.
    EXPECT_EQ(dialog.ReadPage1().Levels, Levels({1}));
    dialog.LevelBox().setValue(4);
    EXPECT_EQ(dialog.ReadPage1().Levels, Levels({1, 2, 3, 4}));
    dialog.PlausibilityButton().click();
    EXPECT_EQ(dialog.ReadPage1().Levels, Levels({0}));
    EXPECT_FALSE(dialog.LevelBox().isEnabled());
    // Plausibility also turns off the row audit and sets Flag.
    EXPECT_FALSE(dialog.ReadPage1().RowAudit);
    EXPECT_TRUE(dialog.ReadPage1().Flag);
    // Choosing the current report ticks both boxes and fixes Inter.
    dialog.CurrentButton().click();
    EXPECT_TRUE(dialog.InnerBox().isChecked() && dialog.InterBox().isChecked());
    EXPECT_FALSE(dialog.InterBox().isEnabled());
}

TEST_F(DetailedAuditDialog, TheTickedItemsAloneAreSelectedAndNothingTickedIsRefused)
{
    // With OnlyCurrent set and B2 given, the tree offers B2 alone.
    TfrmGEtCheckOption dialog(Option(true, Levels({1, 2, 3, 4, 5})), task, task.FindReport("B2"));
    dialog.Next();
    ASSERT_EQ(dialog.Page(), 2);
    QTreeWidget& tree = dialog.Tree();
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    QTreeWidgetItem* b2 = tree.topLevelItem(0);
    EXPECT_EQ(b2->text(0).toStdString(), "B2(税费表)");
    ASSERT_GE(b2->childCount(), 4);
    // Every offered item starts ticked.
    for (int i = 0; i < b2->childCount(); ++i) EXPECT_EQ(b2->child(i)->checkState(0), Qt::Checked);

    // With everything unticked, Start refuses with a message and does not accept.
    dialog.CheckAll(false);
    dialog.Start();
    EXPECT_EQ(ui->Messages(), std::vector<std::string>{"至少选择一条审核公式!"});
    EXPECT_NE(dialog.result(), QDialog::Accepted);

    // Only the item that fails: it alone is selected afterwards.
    QTreeWidgetItem* failing = b2->child(b2->childCount() - 1);
    EXPECT_EQ(failing->text(0).toStdString(), "应纳税额<#=B1#>超过了利润总额的20%");
    failing->setCheckState(0, Qt::Checked);
    dialog.Start();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const lib::TAuditItemList& items = task.FindReport("B2")->AuditItems;
    // Selection is written back to B2's items: only the ticked last one is selected.
    for (int i = 0; i < items.Count(); ++i) EXPECT_EQ(items.GetItem(i).Selected, i == items.Count() - 1) << i;
    EXPECT_TRUE(dialog.Option().OnlyCurrent);
    // Reports outside the scope keep every item unselected.
    for (const char* other : {"B1", "XXB"}) {
        const lib::TAuditItemList& list = task.FindReport(other)->AuditItems;
        for (int i = 0; i < list.Count(); ++i) EXPECT_FALSE(list.GetItem(i).Selected) << other;
    }
}

TEST_F(DetailedAuditDialog, NoMatchingFormulaKeepsPageOne)
{
    // B1's plausibility item reads no other report: between reports at level 0 nothing matches.
    TfrmGEtCheckOption dialog(Option(false, Levels({0})), task, task.FindReport("B1"));
    // Inner is unticked both before and after the whole-set click, so only Inter is ticked when
    // Next runs.
    dialog.InnerBox().setChecked(false);
    dialog.WholeSetButton().click();
    dialog.InnerBox().setChecked(false);
    dialog.InterBox().setChecked(true);
    try {
        // The refusal is thrown as an Exception, and the dialog stays on page 1.
        dialog.Next();
        ADD_FAILURE() << "no refusal";
    } catch (const Exception& error) {
        EXPECT_STREQ(error.what(), "找不到符合条件的审核公式！");
    }
    EXPECT_EQ(dialog.Page(), 1);
}

}  // namespace
}  // namespace qs::audit::ui
