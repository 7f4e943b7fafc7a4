/*
 * Drives the same-unit filter wizard, its confirmation dialog and its filter editor offscreen over
 * a fixture of three periods. The fixture writes the periods, sets them as the task's period list,
 * makes the dataset "同户1" and replaces the wizard's hooks with recorders, so tests can check which
 * datasets were switched to and how often data was refreshed. Each test swaps the wizard's Confirm
 * or EditOne callback for a lambda that builds the real dialog on the wizard's own lists and
 * presses its controls. Message boxes are answered by the scripted UI in the order answers were
 * queued, and LastMessage reads what it showed.
 */
#include "units/ui/SameBbhWizard.h"

#include "tests/support/QtAppTest.h"
#include "tests/support/api/units/SameUnitFixture.h"

#include "lib/ui/VclProgress.h"
#include "platform/base/Error.h"
#include "winkit/ui/Clipboard.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>

namespace qs::units::ui {
namespace {

namespace su = sameunit;

// Every test starts from the same three periods and the empty linked dataset "同户1", with "main" as
// the dataset the wizard switches to first.
class SameBbhWizardTest : public qs::test::QtAppTestOf<su::test::SameUnitTest> {
protected:
    SameBbhWizardTest()
    {
        // The periods hold different units. "甲厂" keeps one code in all three periods, while "乙厂"
        // has a different code in each. "990000" and "770077" each appear in a single period.
        periods =
            WritePeriods(2300, {{{"110101000001", "甲厂"}, {"110101000002", "乙厂"}, {"990000", "散户"}},
                                {{"110101000001", "甲厂"}, {"120101000009", "乙厂"}},
                                {{"110101000001", "甲厂"}, {"130101000044", "乙厂"}, {"770077", "新户"}}});
        // The wizard lists the task's periods, so setting them here gives its period list three
        // rows.
        task.BbqList = periods;
        MakeSameUnitDataset("同户1");
        // The hooks only record calls, so no real dataset switch or data refresh takes place.
        hooks.SwitchDataset = [this](const std::string& name) { switched.push_back(name); };
        hooks.RefreshTaskData = [this] { ++refreshed; };
    }

    std::string LastMessage() const
    {
        // An empty history yields an empty string, so a test can compare before any message was
        // shown.
        const auto messages = scripted->Messages();
        return messages.empty() ? std::string() : messages.back();
    }

    // The wizard on its last options page with every period ticked.
    void ToAdvancedPage(TfrmSamebbhFilter& wizard)
    {
        // Init shows PG_DATA with every period ticked, and two Next calls pass PG_OPTION to reach
        // the advanced page.
        wizard.Init();
        wizard.Next();
        wizard.Next();
        ASSERT_EQ(wizard.Page(), "PG_OPTIONADV");
    }

    std::vector<std::string> periods;
    TSameBbhWizardHooks hooks;
    std::vector<std::string> switched;
    int refreshed = 0;
};

TEST_F(SameBbhWizardTest, ThePagesRefuseFewerThanTwoPeriodsAndTheScopeFollowsTheLegalPersonRule)
{
    TfrmSamebbhFilter wizard(&task, "同户1", "main", hooks);
    wizard.Init();
    // Init switches to the linked dataset "main" once, before any page is left.
    EXPECT_EQ(switched, std::vector<std::string>{"main"});
    EXPECT_EQ(wizard.windowTitle(), QStringLiteral("同户集筛选"));
    EXPECT_EQ(wizard.Page(), "PG_DATA");
    // The dataset box offers only the linked dataset and cannot be changed.
    ASSERT_EQ(wizard.DatasetBox()->count(), 1);
    EXPECT_EQ(wizard.DatasetBox()->currentText(), QStringLiteral("main"));
    EXPECT_FALSE(wizard.DatasetBox()->isEnabled());
    ASSERT_EQ(wizard.PeriodList()->count(), 3);
    EXPECT_FALSE(wizard.FinishButton()->isEnabled());

    // One period (and none) cannot pass the first page.
    for (int keep : {1, 0}) {
        wizard.SetAllPeriods(false);
        if (keep) wizard.PeriodList()->item(2)->setCheckState(Qt::Checked);
        wizard.Next();
        EXPECT_EQ(LastMessage(), "至少选择2个报表期！") << keep;
        EXPECT_EQ(wizard.Page(), "PG_DATA") << keep;
    }
    // Unticking the first of three periods leaves two, which is enough to pass.
    wizard.SetAllPeriods(true);
    wizard.PeriodList()->item(0)->setCheckState(Qt::Unchecked);
    wizard.Next();
    EXPECT_EQ(wizard.Page(), "PG_OPTION");

    // The exact rule is on and disabled, so it cannot be turned off.
    EXPECT_TRUE(wizard.ExactRule()->isChecked());
    EXPECT_FALSE(wizard.ExactRule()->isEnabled());
    EXPECT_TRUE(wizard.LegalRule()->isChecked());
    EXPECT_TRUE(wizard.NameRule()->isChecked());
    EXPECT_TRUE(wizard.ScopeBox()->isEnabled());
    EXPECT_EQ(wizard.ScopeBox()->currentText(), QStringLiteral("省级"));
    // After unticking the legal-person rule, the scope box is disabled and shows "全部" whatever
    // index was chosen before. Ticking the rule again enables it.
    wizard.ScopeBox()->setCurrentIndex(2);
    wizard.LegalRule()->setChecked(false);
    EXPECT_FALSE(wizard.ScopeBox()->isEnabled());
    EXPECT_EQ(wizard.ScopeBox()->currentText(), QStringLiteral("全部"));
    wizard.LegalRule()->setChecked(true);
    EXPECT_TRUE(wizard.ScopeBox()->isEnabled());

    // Back and Next move one page at a time, and two Next calls from PG_DATA reach PG_OPTIONADV.
    wizard.Back();
    EXPECT_EQ(wizard.Page(), "PG_DATA");
    wizard.Next();
    wizard.Next();
    EXPECT_EQ(wizard.Page(), "PG_OPTIONADV");
    wizard.Back();
    EXPECT_EQ(wizard.Page(), "PG_OPTION");

    // Without a task, Init throws an Exception whose text is checked. ADD_FAILURE marks the case
    // where nothing was thrown.
    TfrmSamebbhFilter none(nullptr, "同户1", "main", hooks);
    try {
        none.Init();
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "taskbook不存在！");
    }
}

// Only "乙厂" is suspected, because its code changes while its name stays. After "甲厂" is taken out
// of the exact list, the import brings in "乙厂" alone.
TEST_F(SameBbhWizardTest, TheRunConfirmsRemovesAndImportsWhatIsLeftUnderTheLatestCode)
{
    TfrmSamebbhFilter wizard(&task, "同户1", "main", hooks);
    ToAdvancedPage(wizard);
    bool asked = false;
    // Next on the advanced page runs the search and calls Confirm with the option and both result
    // lists. What Confirm returns decides whether the wizard imports.
    wizard.Confirm = [&](const su::TSameBbhOption& option, su::TSameBbqUsers& exact,
                         su::TSameBbqUsers& suspected) {
        asked = true;
        // The option carries the three ticked periods and the scope value the option pages left.
        EXPECT_EQ(option.Periods, periods);
        EXPECT_EQ(option.Scope, 2);
        // The dialog works on exact and suspected by reference, so units removed in it are gone
        // from the wizard's lists as well.
        TfrmSameBbhComfirm confirm(task, option, exact, suspected);
        // The suspected list first, since it has units.
        EXPECT_EQ(confirm.ListBox()->currentText(), QStringLiteral("疑似同户"));
        // One suspected unit fits on one page.
        EXPECT_EQ(confirm.CountLabel()->text(), QStringLiteral("共1户,计1页"));
        // The exact list: "甲厂" in every period; taking it out removes it from every period.
        confirm.ListBox()->setCurrentIndex(0);
        EXPECT_EQ(confirm.Upper()->topLevelItemCount(), 1);
        EXPECT_EQ(confirm.Lower()->topLevelItemCount(), 3);
        EXPECT_EQ(confirm.Lower()->topLevelItem(0)->text(0),
                  QString::fromStdString(task.BbqToCaption(periods[2])));
        confirm.Upper()->topLevelItem(0)->setSelected(true);
        // A No answer leaves the selection in the list, so one exact unit remains.
        scripted->AnswerMessage(qs::ui::Answer::No);
        confirm.RemoveSelected();
        EXPECT_EQ(su::ResultUnits(exact), 1u);
        // With Yes, the selected unit is removed from every period's user list.
        scripted->AnswerMessage(qs::ui::Answer::Yes);
        confirm.RemoveSelected();
        EXPECT_EQ(LastMessage(), "确实要剔除所选的项目?");
        for (const su::TBbqUsers& p : exact) EXPECT_TRUE(p.Users.empty());
        EXPECT_EQ(confirm.CountLabel()->text(), QStringLiteral("共0户,计0页"));
        confirm.ImportButton()->click();
        // Import reports whether the dialog chose to import, and returning it makes the wizard go
        // ahead.
        return confirm.Import();
    };
    wizard.Next();
    EXPECT_TRUE(asked);
    // After an import the wizard waits on the progress page with Finish enabled. It is not Done
    // until Finish is clicked.
    EXPECT_EQ(wizard.Page(), "PG_PROGRESS");
    EXPECT_TRUE(wizard.Imported());
    EXPECT_FALSE(wizard.Done());
    EXPECT_TRUE(wizard.FinishButton()->isEnabled());
    EXPECT_EQ(wizard.Heading()->text(), QStringLiteral("运算完成"));
    EXPECT_FALSE(wizard.ClickFinish()->isHidden());
    // Importing switches to the same-unit dataset "同户1" after "main" and refreshes task data once.
    EXPECT_EQ(switched, (std::vector<std::string>{"main", "同户1"}));
    EXPECT_EQ(refreshed, 1);

    // "乙厂" had the codes 110101000002, 120101000009 and 130101000044. It is stored under
    // 130101000044, the code of the latest period, in all three periods. No other unit appears in
    // the expected keys.
    std::map<std::string, std::string> expected;
    for (const std::string& p : periods) expected[p + "|130101000044|0"] = "乙厂";
    EXPECT_EQ(ImportedNames("同户1"), expected);
    wizard.FinishButton()->click();
    EXPECT_TRUE(wizard.Done());
}

// The dialog is closed without its import button, so Import returns false. The wizard then ends at
// once on the linked dataset.
TEST_F(SameBbhWizardTest, CancellingTheConfirmationImportsNothingAndClosesOnTheLinkedDataset)
{
    const auto before = datasets::test::ReadDataset(Folder("同户1"));
    TfrmSamebbhFilter wizard(&task, "同户1", "main", hooks);
    ToAdvancedPage(wizard);
    wizard.Confirm = [&](const su::TSameBbhOption& option, su::TSameBbqUsers& exact,
                         su::TSameBbqUsers& suspected) {
        TfrmSameBbhComfirm confirm(task, option, exact, suspected);
        confirm.show();
        confirm.close();
        return confirm.Import();
    };
    wizard.show();
    wizard.Next();
    EXPECT_TRUE(wizard.Done());
    EXPECT_FALSE(wizard.Imported());
    EXPECT_EQ(switched, std::vector<std::string>{"main"});
    EXPECT_EQ(refreshed, 0);
    // The same-unit dataset's contents are compared with what was read before the wizard ran.
    EXPECT_EQ(datasets::test::ReadDataset(Folder("同户1")), before);

    // Before a search "取消(&C)" closes without a question; once it started it asks, and No keeps it.
    TfrmSamebbhFilter idle(&task, "同户1", "main", hooks);
    idle.Init();
    idle.show();
    const std::size_t asked = scripted->History().size();
    idle.CancelClicked();
    EXPECT_TRUE(idle.Done());
    EXPECT_EQ(scripted->History().size(), asked);

    TfrmSamebbhFilter running(&task, "同户1", "main", hooks);
    ToAdvancedPage(running);
    running.show();
    // Confirm runs while the search is underway, so cancelling there asks first. No keeps the
    // wizard open, and returning false then ends it.
    running.Confirm = [&](const su::TSameBbhOption&, su::TSameBbqUsers&, su::TSameBbqUsers&) {
        scripted->AnswerMessage(qs::ui::Answer::No);
        running.CancelClicked();
        EXPECT_EQ(LastMessage(), "正在进行同户运算你确认取消吗?");
        EXPECT_FALSE(running.Done());
        return false;
    };
    running.Next();
    EXPECT_TRUE(running.Done());
}

// The editor is built on the wizard's filter collection. It is given the filter being changed, or
// null for a new one, and Stored returns what OK saved.
TEST_F(SameBbhWizardTest, FiltersAreEditedThroughTheEditorAndShownAsColumnsOfTheConfirmation)
{
    TfrmSamebbhFilter wizard(&task, "同户1", "main", hooks);
    ToAdvancedPage(wizard);
    api::TReport& xxb = *task.GetXxbReport();
    // AddFilter calls EditOne with null and EditFilter with the existing filter, so this lambda
    // covers both branches.
    wizard.EditOne = [&](su::TSameBbhFilter* editing) -> su::TSameBbhFilter* {
        TfrmEditSamebbhFilter editor(xxb, wizard.Option().Filters, editing);
        editor.show();
        if (editing) {
            EXPECT_EQ(editor.NameEdit()->text(), QStringLiteral("名"));
            EXPECT_EQ(editor.CurrentEdit()->text(), QStringLiteral("B2"));
            // A text filter shows no tolerance, so that it can be stored again unchanged.
            EXPECT_EQ(editor.ToleranceEdit()->text(), QString());
            editor.NameEdit()->setText(QStringLiteral("电话"));
        } else {
            editor.NameEdit()->setText(QStringLiteral("名"));
            editor.CurrentEdit()->setText(QStringLiteral("B2"));
            editor.PreviousEdit()->setText(QStringLiteral("B2"));
            // A tolerance on a formula that is not numeric is refused. The editor stays open with
            // nothing stored until the tolerance is cleared.
            editor.ToleranceEdit()->setText(QStringLiteral("1"));
            editor.OkClicked();
            EXPECT_EQ(LastMessage(), "当取值公式类型不是数值型时误差应该为空!");
            EXPECT_TRUE(editor.isVisible());
            EXPECT_EQ(editor.Stored(), nullptr);
            editor.ToleranceEdit()->clear();
        }
        editor.OkClicked();
        EXPECT_FALSE(editor.isVisible());
        return editor.Stored();
    };
    wizard.AddFilter();
    ASSERT_EQ(wizard.FilterList()->topLevelItemCount(), 1);
    EXPECT_EQ(wizard.FilterList()->currentItem()->text(0), QStringLiteral("名"));
    wizard.EditFilter();
    // Editing changes the filter where it stands, so the count stays at one under the new name.
    ASSERT_EQ(wizard.Option().Filters.Count(), 1u);
    EXPECT_EQ(wizard.FilterList()->topLevelItem(0)->text(0), QStringLiteral("电话"));
    // The third column shows the filter's current-period formula.
    EXPECT_EQ(wizard.FilterList()->topLevelItem(0)->text(2), QStringLiteral("B2"));

    wizard.Confirm = [&](const su::TSameBbhOption& option, su::TSameBbqUsers& e, su::TSameBbqUsers& s) {
        TfrmSameBbhComfirm confirm(task, option, e, s);
        // Each filter adds two columns to the upper list, named after the filter with its current
        // and previous formulas.
        EXPECT_EQ(confirm.Upper()->columnCount(), 5);
        EXPECT_EQ(confirm.Upper()->headerItem()->text(3), QStringLiteral("电话(本期B2)"));
        EXPECT_EQ(confirm.Upper()->headerItem()->text(4), QStringLiteral("电话(上期B2)"));
        EXPECT_EQ(confirm.Lower()->headerItem()->text(0), QStringLiteral("报表期"));
        // The suspected "乙厂" has no telephone in any period: the filter confirms it.
        EXPECT_EQ(confirm.Upper()->topLevelItemCount(), 1);
        return false;
    };
    wizard.show();
    wizard.Next();
    EXPECT_TRUE(wizard.Done());

    // DeleteFilter removes the current item of the filter list, which is chosen first.
    wizard.FilterList()->setCurrentItem(wizard.FilterList()->topLevelItem(0));
    wizard.DeleteFilter();
    EXPECT_EQ(wizard.Option().Filters.Count(), 0u);
    EXPECT_EQ(wizard.FilterList()->topLevelItemCount(), 0);
}

// A suspected list of 250 units over the three periods, coded after their index.
su::TSameBbqUsers ManyUnits(const std::vector<std::string>& periods)
{
    // Each period gets 250 users coded "p-i" and named "厂i", so a row's code shows both its period
    // and its index.
    su::TSameBbqUsers list(periods.size());
    for (std::size_t p = 0; p < periods.size(); ++p) {
        list[p].Period = periods[p];
        for (int i = 0; i < 250; ++i) {
            su::TUser user;
            user.Code = std::to_string(p) + "-" + std::to_string(i);
            user.Name = "厂" + std::to_string(i);
            list[p].Users.push_back(user);
        }
    }
    return list;
}

TEST_F(SameBbhWizardTest, TheConfirmationPagesThroughTheListAndCopiesRows)
{
    su::TSameBbhOption option;
    su::TSameBbqUsers exact(periods.size());
    su::TSameBbqUsers suspected = ManyUnits(periods);
    TfrmSameBbhComfirm confirm(task, option, exact, suspected);
    const auto firstRow = [&] { return confirm.Upper()->topLevelItem(0)->text(0).toInt(); };
    // At the default page size of 100, 250 units make 3 pages.
    EXPECT_EQ(confirm.CountLabel()->text(), QStringLiteral("共250户,计3页"));
    EXPECT_EQ(confirm.Upper()->topLevelItemCount(), 100);
    EXPECT_EQ(firstRow(), 1);
    // The last page shows the final 100 units, from offset 150, so its first row is numbered 151
    // rather than 201.
    confirm.LastPage();
    EXPECT_EQ(confirm.Pager().First(), 150);
    EXPECT_EQ(firstRow(), 151);
    EXPECT_EQ(confirm.Upper()->topLevelItem(0)->text(1), QStringLiteral("2-150"));
    // The lower list: the selected unit in every period, latest first.
    confirm.Upper()->setCurrentItem(confirm.Upper()->topLevelItem(3));
    ASSERT_EQ(confirm.Lower()->topLevelItemCount(), 3);
    EXPECT_EQ(confirm.Lower()->topLevelItem(0)->text(1), QStringLiteral("2-153"));
    EXPECT_EQ(confirm.Lower()->topLevelItem(2)->text(1), QStringLiteral("0-153"));
    EXPECT_EQ(confirm.Lower()->topLevelItem(2)->text(0), QString::fromStdString(task.BbqToCaption(periods[0])));

    // A page size of 1 gives 250 pages. NextPage moves one row on from 151 to 152.
    confirm.PageSizeBox()->setValue(1);
    confirm.ApplyPageSize();
    EXPECT_EQ(confirm.Upper()->topLevelItemCount(), 1);
    EXPECT_EQ(confirm.CountLabel()->text(), QStringLiteral("共250户,计250页"));
    confirm.NextPage();
    EXPECT_EQ(firstRow(), 152);
    confirm.FirstPage();
    EXPECT_EQ(firstRow(), 1);

    // Removing every row of the last page shows the page before it.
    confirm.PageSizeBox()->setValue(100);
    confirm.ApplyPageSize();
    confirm.NextPage();
    confirm.NextPage();
    ASSERT_EQ(confirm.Upper()->topLevelItemCount(), 50);
    confirm.Upper()->selectAll();
    scripted->AnswerMessage(qs::ui::Answer::Yes);
    confirm.RemoveSelected();
    // With 200 units left there are 2 pages, and the view falls back to offset 100, whose first
    // row is 101.
    EXPECT_EQ(confirm.CountLabel()->text(), QStringLiteral("共200户,计2页"));
    EXPECT_EQ(confirm.Pager().First(), 100);
    EXPECT_EQ(firstRow(), 101);
    for (const su::TBbqUsers& p : suspected) EXPECT_EQ(p.Users.size(), 200u);

    // "复制" of the upper list: the selected rows, cells joined by tabs.
    confirm.Upper()->clearSelection();
    confirm.Upper()->topLevelItem(0)->setSelected(true);
    confirm.Upper()->topLevelItem(2)->setSelected(true);
    confirm.Upper()->actions().front()->trigger();
    EXPECT_EQ(winkit::Clipboard().GetAsText(), "101\t2-100\t厂100\n103\t2-102\t厂102");
}

}  // namespace
}  // namespace qs::units::ui
