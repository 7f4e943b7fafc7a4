/*
 * Builds a showcase sample task in a temporary folder, loads it and opens the information report's
 * data table. It then points the tree's model at that table with a root code, a root name and a
 * period, and rebuilds the tree. The single test drives the widget as a user would. Children
 * appear only when an item is expanded, and a check mark reaches the model's node. Locating a unit
 * selects it and opens its parents, TickAll checks the items, and a period without records leaves
 * the root uncheckable.
 */
#include "units/ui/RpTree.h"

#include "platform/base/App.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/report/Report.h"
#include "share/api/storage/RpDataset.h"
#include "share/api/task/Task.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace qs::units::ui {
namespace {

class RpTreeTest : public test::QtAppTest {
protected:
    RpTreeTest()
    {
        test::InstallScriptedUi();
        sample::MakeShowcaseTask(dir.Str() + "showcase");
        task.LoadFromFolder(dir.Str() + "showcase", true);
        api::TReport& xxb = *task.GetXxbReport();
        xxb.OpenDataTable();
        TUnitTree& model = tree.Model();
        model.Table = xxb.MainTable->Table();
        model.RootCode = "320000000000000";
        model.RootName = "江苏省汇总";
        model.Period = "202403--";
        tree.Rebuild();
    }
    // Members are built in declaration order before the constructor body runs and are destroyed in
    // reverse, so the tree goes before the task whose table its model holds.
    test::TempDir dir;
    App app;
    api::TTask task;
    TRpTree tree;
};

TEST_F(RpTreeTest, OpeningTickingAndLocatingThroughTheView)
{
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree.topLevelItem(0);
    EXPECT_EQ(root->text(0), "320000000000000(江苏省汇总)");
    // Before expansion the root has no child items, because its children are made when it opens.
    EXPECT_EQ(root->childCount(), 0);
    root->setExpanded(true);  // as a click on the button does
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->child(1)->text(0), "320500000000000(苏州市汇总)");

    root->child(0)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(tree.Model().Ticked().Count(), 1);
    EXPECT_TRUE(tree.NodeOf(root->child(0))->Ticked);

    TUnitNode* firm = tree.LocateUnit("昆山光电器件有限公司", "320500000000000", "0", "320500000001009");
    ASSERT_NE(firm, nullptr);
    EXPECT_EQ(tree.SelectedNode(), firm);
    EXPECT_EQ(tree.currentItem()->text(0), "320500000001009(昆山光电器件有限公司)");
    EXPECT_TRUE(root->child(1)->isExpanded());

    tree.Model().TickAll();
    int checked = 0;
    for (QTreeWidgetItemIterator it(&tree); *it; ++it) checked += (*it)->checkState(0) == Qt::Checked;
    // The iterator walks every item the widget holds, so this counts every checked item after
    // TickAll.
    EXPECT_EQ(checked, 13);

    // A period without records: the root is silver and cannot be ticked.
    tree.Model().Period = "202601--";
    tree.Rebuild();
    QTreeWidgetItem* empty = tree.topLevelItem(0);
    EXPECT_EQ(empty->foreground(0).color(), QColor(0xC0, 0xC0, 0xC0));
    empty->setCheckState(0, Qt::Checked);
    EXPECT_EQ(empty->checkState(0), Qt::Unchecked);
    EXPECT_EQ(tree.Model().Ticked().Count(), 0);
}

}  // namespace
}  // namespace qs::units::ui
