/*
 * Exercises the resource window TfrmDatamanage over a TDataManager tree. The tests cover group
 * numbering and deletion, the node dialog's checks, task nodes that expand into monthly periods,
 * the image of each kind of item, and drag and drop between groups. A last test has the main
 * window open the period chosen in the window. The window is built on the fixture's tree and edits
 * that same object, so each test checks both the tree widget and the data. Modal runs are replaced
 * through the NodeInfoRunner and DataManagerRunner hooks, whose lambdas drive the dialog and
 * return its result.
 */
#include "shell/ui/DataManagerWindow.h"

#include "scripts/sampletask/SampleTask.h"
#include "share/api/task/Task.h"
#include "shell/ui/MainWindow.h"
#include "tests/shell/ui/ShowcaseWindow.h"
#include "tests/support/api/SampleTaskFixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QSpinBox>
#include <QTreeWidget>

#include <filesystem>

namespace qs::shell::ui {
namespace {

class ResourceWindow : public ShowcaseWindow {
protected:
    // The hooks are set to lambdas that capture locals by reference; clearing them keeps a later
    // test from calling one whose captures are gone.
    ~ResourceWindow() override
    {
        NodeInfoRunner() = nullptr;
        DataManagerRunner() = nullptr;
    }
    // Searches every level for an exact caption and returns the first match or null. The caption
    // is the shown text, so a task node named "2024" is found as "2024年".
    QTreeWidgetItem* Find(TfrmDatamanage& window, const std::string& caption) const
    {
        const auto items =
            window.Tree->findItems(QString::fromStdString(caption), Qt::MatchExactly | Qt::MatchRecursive);
        return items.isEmpty() ? nullptr : items.front();
    }

    // Every window in these tests is constructed on this tree and writes its edits back into it.
    TDataManager tree;
};

TEST_F(ResourceWindow, GroupsAreNumberedAndDeletedAfterTheQuestion)
{
    // With groups 任务2 and 任务7, NewGroup names the new one 任务8, one above the highest number rather
    // than the count plus one (which would give 任务3).
    tree.Root(kTasksRoot).AddGroup("任务2");
    tree.Root(kTasksRoot).AddGroup("任务7");
    TfrmDatamanage window(tree);
    // On the tasks root a group may be added but a node may not.
    window.Tree->setCurrentItem(window.Tree->topLevelItem(kTasksRoot));
    EXPECT_TRUE(window.Available().NewGroup);
    EXPECT_FALSE(window.Available().NewNode);
    window.NewGroup();
    ASSERT_EQ(tree.Root(kTasksRoot).Groups.size(), 3u);
    EXPECT_EQ(tree.Root(kTasksRoot).Groups[2]->Name, "任务8");
    EXPECT_EQ(window.Tree->currentItem()->text(0).toStdString(), "任务8");

    // A group inside a task group is offered only in the documents root.
    window.Tree->setCurrentItem(Find(window, "任务8"));
    EXPECT_FALSE(window.Available().NewGroup);
    EXPECT_TRUE(window.Available().NewNode);

    // The question is asked on both deletions; answering No leaves all three groups, as the two
    // identical messages below confirm.
    scripted->AnswerMessage(qs::ui::Answer::No);
    window.DeleteGroup();
    EXPECT_EQ(tree.Root(kTasksRoot).Groups.size(), 3u);
    scripted->AnswerMessage(qs::ui::Answer::Yes);
    // The current item is set again before the second deletion, which then removes the group after
    // Yes.
    window.Tree->setCurrentItem(Find(window, "任务8"));
    window.DeleteGroup();
    EXPECT_EQ(tree.Root(kTasksRoot).Groups.size(), 2u);
    EXPECT_EQ(scripted->Messages(), (std::vector<std::string>{"确实要删除任务8吗？", "确实要删除任务8吗？"}));
}

TEST_F(ResourceWindow, TheNodeDialogChecksItsPage)
{
    tree.Root(kDocumentsRoot).AddGroup("组");
    TfrmDatamanage window(tree);
    window.Tree->setCurrentItem(Find(window, "组"));
    int runs = 0;
    // The lambda stands in for the dialog's modal run. Description and file are each checked for
    // emptiness first. A file that does not exist is still accepted.
    NodeInfoRunner() = [&](TFmNodeInfo& dialog) {
        ++runs;
        EXPECT_FALSE(dialog.TryAccept());  // empty description
        dialog.DescriptionEdit->setText(QStringLiteral("说明"));
        EXPECT_FALSE(dialog.TryAccept());  // empty file
        dialog.FileEdit->setText(QString::fromStdString(dir.Str() + "missing.txt"));
        EXPECT_TRUE(dialog.TryAccept());
        return dialog.result();
    };
    window.NewNode();
    EXPECT_EQ(runs, 1);
    ASSERT_EQ(tree.Root(kDocumentsRoot).Groups[0]->Nodes.size(), 1u);
    EXPECT_EQ(tree.Root(kDocumentsRoot).Groups[0]->Nodes[0].Name, "说明");
    EXPECT_EQ(scripted->Messages(), (std::vector<std::string>{"描述不能为空！", "文件不能为空！"}));

    // Opening a document that is gone says so.
    window.Tree->setCurrentItem(Find(window, "说明"));
    ASSERT_TRUE(window.Available().Open);
    // The accepted node points at a missing file, so Open only shows a message.
    window.Open();
    EXPECT_EQ(scripted->Messages().back(), "文件不存在！");

    // With nothing filled, TryAccept is refused. The dialog is then rejected, so EditTaskNodeInfo
    // returns false and leaves its output arguments as they were.
    NodeInfoRunner() = [](TFmNodeInfo& dialog) {
        EXPECT_FALSE(dialog.TryAccept());
        dialog.reject();
        return dialog.result();
    };
    std::string year = "abc", folder;
    EXPECT_FALSE(EditTaskNodeInfo(year, folder));
    EXPECT_EQ(year, "abc");  // unchanged on cancel
    EXPECT_EQ(scripted->Messages().back(), "请先选择关联的任务！");
}

TEST_F(ResourceWindow, TaskNodesOpenOnTheirPeriods)
{
    const std::string yearly = dir.Str() + "Yearly.QVF/";
    sample::MakeSampleTask(yearly);
    TResGroup& group = tree.Root(kTasksRoot).AddGroup("任务");
    // The first node is a yearly task and the other two use the monthly showcase task. The 2019
    // node has no data for its year.
    group.Nodes.push_back({"2024", yearly});
    group.Nodes.push_back({"2024", Folder()});  // the monthly showcase task
    group.Nodes.push_back({"2019", Folder()});
    TfrmDatamanage window(tree);
    QTreeWidgetItem* groupItem = Find(window, "任务");
    ASSERT_NE(groupItem, nullptr);
    ASSERT_EQ(groupItem->childCount(), 3);
    QTreeWidgetItem* year = groupItem->child(0);
    EXPECT_EQ(year->text(0).toStdString(), "2024年");
    // A yearly node can be opened directly and shows no expand indicator. A monthly one shows the
    // indicator and cannot be opened until a month is chosen.
    EXPECT_NE(year->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);  // a yearly task
    window.Tree->setCurrentItem(year);
    ASSERT_TRUE(window.Available().Open);

    QTreeWidgetItem* monthly = groupItem->child(1);
    EXPECT_EQ(monthly->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    window.Tree->setCurrentItem(monthly);
    EXPECT_FALSE(window.Available().Open);
    window.ExpandTaskNode(monthly);
    // Expanding a monthly node adds its twelve months, captioned from "01月".
    ASSERT_EQ(monthly->childCount(), 12);
    EXPECT_EQ(monthly->child(0)->text(0).toStdString(), "01月");

    QTreeWidgetItem* empty = groupItem->child(2);
    // Expanding a year without data adds nothing, drops the indicator, and shows one message.
    window.ExpandTaskNode(empty);
    EXPECT_EQ(empty->childCount(), 0);
    EXPECT_EQ(empty->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);
    EXPECT_EQ(scripted->Messages(), std::vector<std::string>{"没有找到\"2019年\"的数据!"});

    // Child 2 is the third month, so the request's Period is the year, the two-digit month and
    // "--": "202403--".
    window.Tree->setCurrentItem(monthly->child(2));
    ASSERT_TRUE(window.Available().Open);
    window.Open();
    EXPECT_EQ(window.Request().TaskFile, TaskNodeFile(Folder()));
    EXPECT_EQ(window.Request().Period, "202403--");
    // Closing wrote the tree beside the program.
    EXPECT_TRUE(std::filesystem::exists(dir.Str() + kResourceFile));
}

// Documents show their file's icon, or the missing-file image; the other items the image of their kind.
TEST_F(ResourceWindow, ItemsShowTheImagesOfTheirKind)
{
    // One document file exists and one does not, so both the file icon and the missing-file image
    // appear.
    const std::string present = dir.WriteFile("docs/note.txt", "x").string();
    TResGroup& docs = tree.Root(kDocumentsRoot).AddGroup("组1");
    docs.Nodes.push_back({"说明", present});
    docs.Nodes.push_back({"丢失", dir.Str() + "docs/gone.txt"});
    tree.Root(kTasksRoot).AddGroup("任务1").Nodes.push_back({"2024", Folder()});
    TfrmDatamanage window(tree);
    const struct {
        const char* caption;
        int image;
    } cases[] = {{"组1", 1}, {"任务1", 1}, {"2024年", 2}, {"说明", TfrmDatamanage::kFileIcon}, {"丢失", 3}};
    for (const auto& c : cases) {
        QTreeWidgetItem* item = Find(window, c.caption);
        ASSERT_NE(item, nullptr) << c.caption;
        EXPECT_EQ(TfrmDatamanage::ImageOf(item), c.image) << c.caption;
        EXPECT_FALSE(item->icon(0).isNull()) << c.caption;
    }
    EXPECT_EQ(TfrmDatamanage::ImageOf(window.Tree->topLevelItem(kDocumentsRoot)), 0);
    QTreeWidgetItem* monthly = Find(window, "2024年");
    // Month items only exist after the year is expanded.
    window.ExpandTaskNode(monthly);
    ASSERT_GT(monthly->childCount(), 0);
    EXPECT_EQ(TfrmDatamanage::ImageOf(monthly->child(0)), 4);
}

// Dropping on the tree's viewport moves the dragged document or group into the group under the mouse, never
// into itself or below itself, and never out of the documents root.
TEST_F(ResourceWindow, DocumentsAndGroupsAreDraggedBetweenGroups)
{
    // 组1 holds both 组3 and the document; 组2 is empty; 任务1 is under the tasks root.
    TResGroup& first = tree.Root(kDocumentsRoot).AddGroup("组1");
    TResGroup& second = tree.Root(kDocumentsRoot).AddGroup("组2");
    TResGroup& inner = first.AddGroup("组3");
    first.Nodes.push_back({"说明", dir.Str() + "note.txt"});
    tree.Root(kTasksRoot).AddGroup("任务1");
    TfrmDatamanage window(tree);
    // The window is shown and expanded so that every item has an on-screen rectangle to drop on.
    window.show();
    window.Tree->expandAll();
    // The mime data is empty: the window takes the dragged item from the current item and the
    // target from the drop point. Enter, move and drop are sent to the viewport in the order a
    // real drag produces them. The tree is expanded again afterwards so the next drop finds
    // laid-out items.
    const auto drop = [&](const char* dragged, const char* onto) {
        window.Tree->setCurrentItem(Find(window, dragged));
        QTreeWidgetItem* target = Find(window, onto);
        window.Tree->scrollToItem(target);
        QApplication::processEvents();  // the items get their places
        const QPoint at = window.Tree->visualItemRect(target).center();
        QMimeData data;
        QDragEnterEvent enter(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.Tree->viewport(), &enter);
        QDragMoveEvent move(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.Tree->viewport(), &move);
        QDropEvent event(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.Tree->viewport(), &event);
        window.Tree->expandAll();
    };
    drop("说明", "组2");
    EXPECT_TRUE(first.Nodes.empty());
    ASSERT_EQ(second.Nodes.size(), 1u);
    EXPECT_EQ(Find(window, "说明")->parent()->text(0).toStdString(), "组2");

    // Dropping 组1 on its own child is refused, so both parent links stay as they were.
    drop("组1", "组3");  // below itself
    EXPECT_EQ(inner.Parent, &first);
    EXPECT_EQ(first.Parent, &tree.Root(kDocumentsRoot));
    // A task group is not a documents group, so the document stays in 组2.
    drop("说明", "任务1");  // not a documents group
    EXPECT_EQ(second.Nodes.size(), 1u);

    // A group moves with its place in the data and in the tree.
    drop("组3", "组2");
    EXPECT_TRUE(first.Groups.empty());
    ASSERT_EQ(second.Groups.size(), 1u);
    EXPECT_EQ(second.Groups[0]->Name, "组3");
    EXPECT_EQ(Find(window, "组3")->parent()->text(0).toStdString(), "组2");
}

TEST_F(ResourceWindow, TheMainWindowShowsThePeriodChosen)
{
    // The program-wide tree is cleared before and after, so no other test sees this group.
    TDataManager& program = ProgramDataManager();
    program.Root(kTasksRoot).Clear();
    program.Root(kTasksRoot).AddGroup("任务").Nodes.push_back({"2024", Folder()});
    TMainForm form("Q");
    // The hook stands in for running the window from the menu. Child 4 is the fifth month, so the
    // task opens on "202405--".
    DataManagerRunner() = [&](TfrmDatamanage& window) {
        QTreeWidgetItem* node = Find(window, "2024年");
        ASSERT_NE(node, nullptr);
        window.ExpandTaskNode(node);
        ASSERT_GE(node->childCount(), 5);
        window.Tree->setCurrentItem(node->child(4));
        window.Open();
    };
    form.Action("aXVQDataManager")->trigger();
    ASSERT_NE(form.Task(), nullptr);
    EXPECT_EQ(form.Task()->CurrentBbq, "202405--");
    program.Root(kTasksRoot).Clear();
}

}  // namespace
}  // namespace qs::shell::ui
