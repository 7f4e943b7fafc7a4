// The check tree view: states passed down and up, disabled children that keep their states, toggling by
// click and space bar, radio buttons, the grayed-is-checked reading, box kinds and the look by flatness.
#include "winkit/ui/CheckTreeView.h"

#include "platform/base/App.h"
#include "tests/support/QtAppTest.h"

#include <gtest/gtest.h>

#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTreeWidget>

#include <memory>

namespace qs::winkit {
namespace {

// A tree of root with a, b and c, and a1 under a, where every node has a check box.
class CheckTree : public test::QtAppTest {
protected:
    void SetUp() override
    {
        view = std::make_unique<TCheckTreeView>(nullptr);
        root = Box(nullptr, "root");
        for (const char* name : {"a", "b", "c"}) children.push_back(Box(root, name));
        grandchild = Box(children[0], "a1");
    }
    // AddNode alone gives a node no box, as the plain view in GrayedIsCheckedKindsAndCheckAll
    // shows, so each fixture node is also set to ckCheckBox.
    QTreeWidgetItem* Box(QTreeWidgetItem* parent, const char* text)
    {
        QTreeWidgetItem* node = view->AddNode(parent, text);
        view->SetCheckType(node, ckCheckBox);
        return node;
    }
    App app;
    std::unique_ptr<TCheckTreeView> view;
    QTreeWidgetItem* root = nullptr;
    std::vector<QTreeWidgetItem*> children;
    QTreeWidgetItem* grandchild = nullptr;
};

// Pairs image indexes, including negative ones, with the state each reads as. The base image of a
// grayed box depends on the kind, and the kinds ckNone and ckCustom have no base image.
TEST(CheckTreeImages, StatesOfImageIndexesAndBaseImages)
{
    const std::pair<int, int> states[] = {
        {-1, csUnchecked}, {0, csUnchecked}, {1, csUnchecked}, {2, csChecked},  {3, csGrayed},
        {5, csChecked},    {7, csChecked},   {8, csGrayed},    {12, csChecked}, {13, csGrayed},
        {15, csChecked},   {16, csGrayed},   {-2, csGrayed}};
    for (const auto& [index, state] : states) EXPECT_EQ(StateOfImageIndex(index), state) << index;
    EXPECT_EQ(BaseImageOf(ckCheckBox, csGrayed), 3);
    EXPECT_EQ(BaseImageOf(ckRadio, csGrayed), 4);
    EXPECT_EQ(BaseImageOf(ckNone, csChecked), -1);
    EXPECT_EQ(BaseImageOf(ckCustom, csChecked), -1);
}

TEST_F(CheckTree, CheckingPassesDownAndTheParentFollowsItsChildren)
{
    // Checking the root reaches every descendant, including a1 under a.
    view->SetChecked(root, true);
    for (QTreeWidgetItem* node : {children[0], children[1], children[2], grandchild})
        EXPECT_EQ(view->GetState(node), csChecked);
    view->SetChecked(children[1], false);
    // With a and c checked and b unchecked, the root turns grayed.
    EXPECT_EQ(view->GetState(root), csGrayed);
    EXPECT_EQ(root->checkState(0), Qt::PartiallyChecked);  // the look follows the state
    view->SetChecked(grandchild, false);                   // travels up to the root
    // a1 is a's only child, so unchecking it unchecks a; the root stays grayed because c is still
    // checked.
    EXPECT_EQ(view->GetState(children[0]), csUnchecked);
    view->SetChecked(children[2], false);
    // Once every child is unchecked the root is unchecked too.
    EXPECT_EQ(view->GetState(root), csUnchecked);
}

TEST_F(CheckTree, DisabledChildrenKeepTheirStatesAndClickingAGrayedNodeChecksIt)
{
    view->SetNodeEnabled(children[2], false);
    EXPECT_EQ(view->GetImageIndex(children[2]), 11);  // disabled, unchecked
    // Checking the root passes down only to enabled children, so c stays unchecked.
    view->SetChecked(root, true);
    EXPECT_EQ(view->GetState(children[0]), csChecked);
    EXPECT_EQ(view->GetState(children[2]), csUnchecked);
    EXPECT_EQ(view->GetState(root), csGrayed);  // recomputed from the children
    // A grayed node whose disabled child keeps it grayed goes to unchecked on a click.
    view->ToggleNode(root);
    EXPECT_EQ(view->GetState(root), csUnchecked);
    EXPECT_EQ(view->GetState(children[0]), csUnchecked);

    view->SetNodeEnabled(children[2], true);
    view->SetChecked(children[0], true);
    ASSERT_EQ(view->GetState(root), csGrayed);
    // With c enabled again, every child can be checked, so clicking the grayed root checks it.
    view->ToggleNode(root);
    EXPECT_EQ(view->GetState(root), csChecked);
    // Clicking the checked c unchecks it.
    view->ToggleNode(children[2]);
    EXPECT_EQ(view->GetState(children[2]), csUnchecked);
}

TEST_F(CheckTree, TheSpaceBarAndAClickOnTheBoxToggle)
{
    QTreeWidget& tree = view->Tree();
    tree.resize(300, 200);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    tree.setCurrentItem(children[1]);
    // Space toggles the current item, so pressing it twice brings b back to unchecked.
    QTest::keyClick(&tree, Qt::Key_Space);
    EXPECT_EQ(view->GetState(children[1]), csChecked);
    QTest::keyClick(&tree, Qt::Key_Space);
    EXPECT_EQ(view->GetState(children[1]), csUnchecked);

    QStyleOptionViewItem option;
    option.initFrom(tree.viewport());
    option.rect = tree.visualItemRect(children[1]);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    // Asks the style where the check indicator is drawn in b's row, so the click hits the box and
    // not the text.
    const QRect box = tree.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &tree);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, box.center());
    EXPECT_EQ(view->GetState(children[1]), csChecked);
}

TEST_F(CheckTree, RadioButtonsExcludeTheirSiblings)
{
    QTreeWidgetItem* group = view->AddNode(nullptr, "radios");
    std::vector<QTreeWidgetItem*> radios;
    for (const char* name : {"x", "y", "z"}) {
        radios.push_back(view->AddNode(group, name));
        view->SetCheckType(radios.back(), ckRadio);
    }
    view->ToggleNode(radios[0]);
    // Checking z unchecks x, its sibling.
    view->ToggleNode(radios[2]);
    EXPECT_EQ(view->GetState(radios[0]), csUnchecked);
    EXPECT_EQ(view->GetState(radios[2]), csChecked);
    view->ToggleNode(radios[2]);  // a radio that is on stays on
    EXPECT_EQ(view->GetState(radios[2]), csChecked);
    // Top-level radios exclude each other too, without failing.
    QTreeWidgetItem* top1 = view->AddNode(nullptr, "t1");
    QTreeWidgetItem* top2 = view->AddNode(nullptr, "t2");
    view->SetCheckType(top1, ckRadio);
    view->SetCheckType(top2, ckRadio);
    // Top-level radios have no parent item, yet checking t2 still unchecks t1.
    view->SetChecked(top1, true);
    view->SetChecked(top2, true);
    EXPECT_EQ(view->GetState(top1), csUnchecked);
}

TEST_F(CheckTree, GrayedIsCheckedKindsAndCheckAll)
{
    view->SetChecked(children[0], true);
    ASSERT_EQ(view->GetState(root), csGrayed);
    EXPECT_FALSE(view->IsChecked(root));
    view->GrayedIsChecked = true;
    // The flag changes only how IsChecked reads a grayed node; the node's state stays grayed.
    EXPECT_TRUE(view->IsChecked(root));

    const int image = view->GetImageIndex(children[1]);
    view->SetCheckType(children[1], ckCheckBox);  // the same kind changes nothing
    EXPECT_EQ(view->GetImageIndex(children[1]), image);
    // ckNone removes the box: the image becomes -1 and the item drops its check state data.
    view->SetCheckType(children[1], ckNone);
    EXPECT_EQ(view->GetImageIndex(children[1]), -1);
    EXPECT_FALSE(children[1]->data(0, Qt::CheckStateRole).isValid());

    view->CheckAll(true);
    EXPECT_EQ(view->GetState(grandchild), csChecked);
    // Checking all and then unchecking all leaves every node with a box unchecked, including the
    // root whose state follows its children.
    view->CheckAll(false);
    for (QTreeWidgetItem* node : {root, children[0], children[2], grandchild})
        EXPECT_EQ(view->GetState(node), csUnchecked);

    TCheckTreeView plain(nullptr);
    QTreeWidgetItem* a = plain.AddNode(nullptr, "a");
    plain.CheckAll(true);
    // The plain view has no nodes with boxes, so CheckAll leaves its image at -1.
    EXPECT_EQ(plain.GetImageIndex(a), -1);  // no boxes: nothing changes
}

TEST_F(CheckTree, FlatnessChoosesTheLook)
{
    view->SetChecked(children[0], true);
    view->SetFlatness(cfAlways3d);
    // Under cfAlways3d the checked and unchecked nodes show different images.
    EXPECT_EQ(view->GetImageIndex(children[0]), 7);
    EXPECT_EQ(view->GetImageIndex(children[1]), 6);
    // Under cfHotTrack a node shows the images cfAlways3d gives only while it is the hot node, and
    // the look moves to whichever node is hot.
    view->SetFlatness(cfHotTrack);
    EXPECT_EQ(view->GetImageIndex(children[0]), 2);
    view->SetHotNode(children[0]);
    EXPECT_EQ(view->GetImageIndex(children[0]), 7);
    EXPECT_EQ(view->GetImageIndex(children[1]), 1);
    view->SetHotNode(children[1]);
    EXPECT_EQ(view->GetImageIndex(children[0]), 2);
    EXPECT_EQ(view->GetImageIndex(children[1]), 6);
    EXPECT_EQ(view->GetState(children[0]), csChecked);  // the look never changes the state
}

}  // namespace
}  // namespace qs::winkit
