// The sort-key dialog: loading an area's keys, the labels and entries of both directions, the checks that
// keep it open, and what it stores.
#include "analysis/ui/SortOptionDialog.h"

#include "platform/base/App.h"
#include "share/api/report/CalcRpf.h"
#include "share/api/task/Task.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScriptedUi.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

namespace qs::analysis::ui {
namespace {

// Drives Tfrmsortoption over a TSortinforItem with no task or sheet loaded, and reads reasons from
// the scripted UI's messages. The item's CellRect gives the entries that can be chosen, and its
// Keys hold the chosen main key and secondary key. The dialog writes to its own copy of the item,
// Item, only when TryAccept succeeds. The second test installs the dialog as the sort editor and
// runs it through SortOptionDialogRunner. The test then clears both hooks.
class SortOptionDialog : public qs::test::QtAppTest {
protected:
    SortOptionDialog() : scripted(qs::test::InstallScriptedUi()) {}
    // Lists the entries of a combo box so that a whole list can be compared at once.
    static QStringList Entries(const QComboBox& box)
    {
        QStringList out;
        for (int i = 0; i < box.count(); ++i) out << box.itemText(i);
        return out;
    }

    App app;
    qs::test::ScriptedUi& scripted;
};

TEST_F(SortOptionDialog, ShowsTheKeysAndStoresWhatIsValid)
{
    TSortinforItem item;
    // The rect's columns 1 to 3 show as "B" to "D", and its rows 1 to 4 show as "2" to "5". Key
    // index 3 picks "D" descending, and key 1 picks "B" ascending.
    item.CellRect = {1, 1, 3, 4};
    item.Keys = {{3, true}, {1, false}};
    Tfrmsortoption dialog(item);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("排序关键字"));
    EXPECT_EQ(dialog.mainLabel->text(), QStringLiteral(" 主关键字列号："));
    EXPECT_EQ(Entries(*dialog.mainKey), (QStringList{"B", "C", "D"}));
    EXPECT_EQ(dialog.mainKey->currentText(), QStringLiteral("D"));
    EXPECT_TRUE(dialog.mainDescending->isChecked());
    EXPECT_EQ(dialog.secondKey->currentText(), QStringLiteral("B"));
    EXPECT_FALSE(dialog.secondDescending->isChecked());

    // Rows: relabelled, refilled, the first main entry and no secondary one.
    dialog.SetDirection(true);
    EXPECT_EQ(dialog.secondLabel->text(), QStringLiteral(" 次关键字行号："));
    EXPECT_EQ(Entries(*dialog.mainKey), (QStringList{"2", "3", "4", "5"}));
    EXPECT_EQ(dialog.mainKey->currentText(), QStringLiteral("2"));
    EXPECT_EQ(dialog.secondKey->currentText(), QString());

    // A key that is no entry keeps the dialog open with the reason.
    dialog.mainKey->setEditText(QStringLiteral("9"));
    EXPECT_FALSE(dialog.TryAccept());
    ASSERT_FALSE(scripted.Messages().empty());
    EXPECT_EQ(scripted.Messages().back(), "主关键字行号不合法！");
    EXPECT_EQ(dialog.Item.Keys, item.Keys);

    // Entry 2 is "4", which is stored as row index 3. An empty secondary key adds no second key.
    dialog.mainKey->setCurrentIndex(2);
    dialog.mainDescending->setChecked(false);
    EXPECT_TRUE(dialog.TryAccept());
    EXPECT_TRUE(dialog.Item.SortedByRow);
    EXPECT_EQ(dialog.Item.Keys, (std::vector<TSortKey>{{3, false}}));
}

TEST_F(SortOptionDialog, TheInstalledEditorChangesTheAreaOnlyWhenAccepted)
{
    InstallSortOptionDialog();
    api::TTask task;
    api::TcalcRpf sheet(&task);
    TSortinforItem item;
    item.CellRect = {0, 0, 2, 2};
    item.Keys = {{0, false}};
    SortOptionDialogRunner() = [](Tfrmsortoption& dialog) {
        // Picking secondary column "B" adds key {1, false} after the existing main key.
        dialog.secondKey->setCurrentIndex(2);  // "B"
        return dialog.TryAccept() ? QDialog::Accepted : QDialog::Rejected;
    };
    EXPECT_TRUE(EditSortOptionDlg(sheet, item));
    EXPECT_EQ(item.Keys, (std::vector<TSortKey>{{0, false}, {1, false}}));
    SortOptionDialogRunner() = [](Tfrmsortoption& dialog) {
        dialog.mainKey->setCurrentIndex(2);
        return static_cast<int>(QDialog::Rejected);
    };
    // A rejected dialog returns false and leaves the item's keys as they were.
    EXPECT_FALSE(EditSortOptionDlg(sheet, item));
    EXPECT_EQ(item.Keys.size(), 2u);
    SortOptionDialogRunner() = nullptr;
    SetSortOptionEditor(nullptr);
}

}  // namespace
}  // namespace qs::analysis::ui
