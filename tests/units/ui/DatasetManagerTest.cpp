/*
 * Exercises the dataset manager's tree window on a task from the same-unit fixture. The fixture
 * creates a reserved MAIN_ph folder, a plain dataset "数据集1" and a same-unit dataset "同户1". The
 * SwitchDataset hook only records the names it receives. The tests check the tree's groups, which
 * commands each node enables and which drops are allowed. They also cover rename through the item
 * text, delete, add and make-current, the refresh request and the new-dataset checks. Message
 * boxes are captured by the fixture's scripted UI and answered from its queue.
 */
#include "units/ui/DatasetManager.h"

#include "tests/support/QtAppTest.h"
#include "tests/support/api/units/SameUnitFixture.h"

#include "share/api/folder/TaskFolder.h"
#include "units/datasets/ExportData.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>

namespace qs::units::ui {
namespace {

namespace stdfs = std::filesystem;
using M = TfrmManageDataset;

class DatasetManagerTest : public qs::test::QtAppTestOf<sameunit::test::SameUnitTest> {
protected:
    DatasetManagerTest()
    {
        // This folder appears under "舍位平衡数据集", and its node's dataset name reads "main_PH".
        stdfs::create_directories(task.GetDataPath() + "MAIN_ph");
        datasets::CreateDatasetTables(task, "数据集1");
        MakeSameUnitDataset("同户1");
        // Records each requested switch instead of switching, so a test can check which dataset
        // was made current.
        hooks.SwitchDataset = [this](const std::string& name) { switched.push_back(name); };
    }

    std::string LastMessage() const
    {
        const auto messages = scripted->Messages();
        return messages.empty() ? std::string() : messages.back();
    }
    // Which of the commands are enabled on the node, as letters: A(dd) D(elete) S(elect) R(ename) E(mpty)
    // F (refresh).
    static std::string Enabled(M& form, const char* node)
    {
        form.Tree()->setCurrentItem(form.FindNode(node));
        std::string letters;
        const char* names = "ADSREF";
        for (int c = 0; c < M::cmCount; ++c)
            if (form.Button(static_cast<M::TCommand>(c))->isEnabled()) letters += names[c];
        return letters;
    }
    // Checks for a folder directly under the task's data path.
    bool Exists(const std::string& name) const { return stdfs::is_directory(task.GetDataPath() + name); }

    TDatasetManagerHooks hooks;
    std::vector<std::string> switched;
};

TEST_F(DatasetManagerTest, TheTreeGroupsTheFoldersAndEnablesTheCommandsByNode)
{
    M form(task, hooks);
    QStringList tops;
    for (int i = 0; i < form.Tree()->topLevelItemCount(); ++i) tops << form.Tree()->topLevelItem(i)->text(0);
    // Top nodes in the order the folders (sorted ignoring case, GBK order) first need them.
    EXPECT_EQ(tops, (QStringList{QStringLiteral("主数据集"), QStringLiteral("舍位平衡数据集"),
                                 QStringLiteral("数据集"), QStringLiteral("同户数据集")}));
    // The same-unit dataset sits under its own group, and the plain dataset sits under "数据集".
    ASSERT_NE(form.FindNode("同户1"), nullptr);
    EXPECT_EQ(form.FindNode("同户1")->parent()->text(0), QStringLiteral("同户数据集"));
    EXPECT_EQ(form.FindNode("数据集1")->parent()->text(0), QStringLiteral("数据集"));
    EXPECT_EQ(M::NodeDatasetName(form.FindNode("舍位平衡数据集")), "main_PH");
    // The current dataset is drawn bold.
    EXPECT_TRUE(form.FindNode("主数据集")->font(0).bold());
    EXPECT_FALSE(form.FindNode("数据集1")->font(0).bold());
    // The linked-dataset list beside a same-unit node: no same-unit datasets, its link chosen.
    QComboBox* link = form.LinkBox(form.FindNode("同户1"));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->currentText(), QStringLiteral("main"));
    EXPECT_EQ(link->findText(QStringLiteral("同户1")), -1);
    EXPECT_NE(link->findText(QStringLiteral("数据集1")), -1);

    // Expected commands: reserved nodes allow only Select; group nodes allow only Add; a plain
    // dataset allows everything except refresh; a same-unit dataset allows all six.
    struct Case {
        const char* node;
        const char* enabled;
    } cases[] = {{"主数据集", "S"}, {"舍位平衡数据集", "S"}, {"同户数据集", "A"},
                 {"数据集", "A"},   {"数据集1", "ADSRE"},    {"同户1", "ADSREF"}};
    for (const Case& c : cases) EXPECT_EQ(Enabled(form, c.node), c.enabled) << c.node;

    // Dropping onto itself, a group or a reserved node is refused; onto another dataset node allowed.
    QTreeWidgetItem* plain = form.FindNode("数据集1");
    EXPECT_FALSE(form.CanDrop(plain, plain));
    EXPECT_FALSE(form.CanDrop(plain, form.FindNode("数据集")));
    EXPECT_FALSE(form.CanDrop(plain, form.FindNode("主数据集")));
    EXPECT_TRUE(form.CanDrop(form.FindNode("主数据集"), plain));
    EXPECT_FALSE(form.CanDrop(form.FindNode("数据集"), plain));  // a group names no dataset
}

TEST_F(DatasetManagerTest, RenamesAreCheckedAsFolderNamesAndASameUnitDatasetKeepsItsLink)
{
    M form(task, hooks);
    QTreeWidgetItem* plain = form.FindNode("数据集1");
    struct Case {
        const char* typed;
        std::string message;
    } refused[] = {{"同户1", "同户1已经存在!"},
                   {"a b", "a b不合法,不能含有/\\:*?|\"<>这些字符!"},
                   {"x?y", "x?y不合法,不能含有/\\:*?|\"<>这些字符!"},
                   {"..", "..不合法,不能含有/\\:*?|\"<>这些字符!"}};
    for (const Case& c : refused) {
        // Setting the item text is how the in-place editor ends. A refused name shows an error and
        // restores the old text, and the folder stays where it was.
        plain->setText(0, QString::fromUtf8(c.typed));  // as the in-place editor ends
        EXPECT_EQ(LastMessage(), c.message) << c.typed;
        EXPECT_EQ(scripted->History().back().caption, "错误");
        EXPECT_EQ(plain->text(0), QStringLiteral("数据集1")) << c.typed;
        EXPECT_TRUE(Exists("数据集1"));
    }
    // Spaces are trimmed before renaming, so the folder moves to "新名".
    plain->setText(0, QStringLiteral(" 新名 "));
    EXPECT_EQ(M::NodeDatasetName(plain), "新名");
    EXPECT_TRUE(Exists("新名"));
    EXPECT_FALSE(Exists("数据集1"));

    // A new link is written at once; a rename keeps it.
    form.LinkBox(form.FindNode("同户1"))->setCurrentText(QStringLiteral("MAIN_ph"));
    EXPECT_EQ(api::GetLinkedDataset(task, "同户1"), "MAIN_ph");
    form.FindNode("同户1")->setText(0, QStringLiteral("同户2"));
    EXPECT_TRUE(api::IsSameBbhDataset(task.GetDataPath(), "同户2"));
    EXPECT_EQ(api::GetLinkedDataset(task, "同户2"), "MAIN_ph");
}

TEST_F(DatasetManagerTest, DeletingAddingAndMakingCurrent)
{
    {
        M form(task, hooks);
        // Deleting asks first; the current dataset is refused.
        task.CurrentDataset = "数据集1";
        form.Reload();
        form.Tree()->setCurrentItem(form.FindNode("数据集1"));
        scripted->AnswerMessage(qs::ui::Answer::Yes);
        form.Delete();
        EXPECT_EQ(LastMessage(), "数据集1正在使用无法删除!");
        EXPECT_TRUE(Exists("数据集1"));
        // SwitchWhenClosing stays false after a refused delete and becomes true once a delete
        // succeeds.
        EXPECT_FALSE(form.SwitchWhenClosing());
        task.CurrentDataset = "main";
        form.Tree()->setCurrentItem(form.FindNode("数据集1"));
        scripted->AnswerMessage(qs::ui::Answer::No);
        form.Delete();
        EXPECT_EQ(LastMessage(), "确定要删除数据集1吗?");
        EXPECT_TRUE(Exists("数据集1"));
        scripted->AnswerMessage(qs::ui::Answer::Yes);
        form.Delete();
        EXPECT_FALSE(Exists("数据集1"));
        EXPECT_EQ(form.FindNode("数据集1"), nullptr);
        EXPECT_TRUE(form.SwitchWhenClosing());

        // Adding a same-unit dataset: its folder with every table and its link.
        form.Tree()->setCurrentItem(form.FindNode("同户数据集"));
        std::string proposed;
        // Replaces the question for a new same-unit dataset. It receives the proposed name
        // "同户数据集1" and a link list without same-unit datasets, and returns true with a new name
        // and link.
        form.AskNewSameUnit = [&](std::string& name, std::string& linked,
                                  const std::vector<std::string>& linkable) {
            proposed = name;
            EXPECT_EQ(std::count(linkable.begin(), linkable.end(), "同户1"), 0);
            name = "同户新";
            linked = "MAIN_ph";
            return true;
        };
        form.Add();
        EXPECT_EQ(proposed, "同户数据集1");
        ASSERT_NE(form.FindNode("同户新"), nullptr);
        // After Add, the new node is current, the dataset is marked same-unit with its link, and
        // its XXB table file exists.
        EXPECT_EQ(form.Tree()->currentItem(), form.FindNode("同户新"));
        EXPECT_TRUE(api::IsSameBbhDataset(task.GetDataPath(), "同户新"));
        EXPECT_EQ(api::GetLinkedDataset(task, "同户新"), "MAIN_ph");
        EXPECT_TRUE(stdfs::exists(task.GetDataPath() + "同户新/" + task.GetXxbReport()->Name +
                                  std::string(api::taskfolder::kTableExt)));
    }

    // 选中 on a folder made outside the program: its tables first, then the switch.
    stdfs::create_directories(task.GetDataPath() + "外来");
    M form(task, hooks);
    form.Tree()->setCurrentItem(form.FindNode("外来"));
    // MakeCurrent creates the tables first, then calls SwitchDataset once and accepts the dialog.
    form.MakeCurrent();
    EXPECT_TRUE(stdfs::exists(task.GetDataPath() + "外来/" + task.GetXxbReport()->Name +
                              std::string(api::taskfolder::kTableExt)));
    EXPECT_EQ(switched, std::vector<std::string>{"外来"});
    EXPECT_FALSE(form.SwitchWhenClosing());
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(DatasetManagerTest, ADeleteOrRenameThatAnotherProgramsTableStopsIsShownAndChangesNothing)
{
    M form(task, hooks);
    // Holds the XXB table of "数据集1" open. Both the delete and the rename must fail with the same
    // "无法删除" refusal.
    const std::string held = Folder("数据集1") + "/XXB.Dbf";
    qs::test::TTableHeldElsewhere other(held);
    ASSERT_TRUE(other.Holding());
    const std::string refusal = "无法删除:" + held + "可能其他程序正在使用!";
    form.Tree()->setCurrentItem(form.FindNode("数据集1"));
    scripted->AnswerMessage(qs::ui::Answer::Yes);
    form.Delete();
    EXPECT_EQ(LastMessage(), refusal);
    EXPECT_TRUE(Exists("数据集1"));
    ASSERT_NE(form.FindNode("数据集1"), nullptr);
    EXPECT_FALSE(form.SwitchWhenClosing());
    // The refused rename leaves both the folder and the node under the old name.
    form.FindNode("数据集1")->setText(0, QStringLiteral("新名"));  // as the in-place editor ends
    EXPECT_EQ(LastMessage(), refusal);
    EXPECT_TRUE(Exists("数据集1"));
    EXPECT_FALSE(Exists("新名"));
    EXPECT_NE(form.FindNode("数据集1"), nullptr);
    EXPECT_TRUE(scripted->AllAnswered());
}

TEST_F(DatasetManagerTest, RefreshRecordsTheSameUnitDatasetOnlyWhenItsLinkedTableExists)
{
    M form(task, hooks);
    form.Tree()->setCurrentItem(form.FindNode("同户1"));
    // MAIN_ph has no tables, so Refresh records nothing. Once the link is "main", it records the
    // pair (dataset, link).
    form.LinkBox(form.FindNode("同户1"))->setCurrentText(QStringLiteral("MAIN_ph"));  // no tables there
    form.Refresh();
    EXPECT_FALSE(form.RefreshRequest());
    form.LinkBox(form.FindNode("同户1"))->setCurrentText(QStringLiteral("main"));
    form.Refresh();
    ASSERT_TRUE(form.RefreshRequest());
    EXPECT_EQ(form.RefreshRequest()->first, "同户1");
    EXPECT_EQ(form.RefreshRequest()->second, "main");
}

TEST_F(DatasetManagerTest, TheNewDatasetDialogChecksInOrder)
{
    // CheckNewDatasetInput returns "" when the input is accepted, otherwise the first refusal. The
    // case order shows the order of the checks: an empty name after trimming, then an empty link,
    // then bad characters (".." is refused the same way), then a name that already exists.
    const std::string dataDir = task.GetDataPath();
    struct Case {
        const char* name;
        const char* linked;
        std::string refusal;
    } cases[] = {
        {"  ", "main", "数据集名称不能为空!"},
        {"新", "", "关联数据集不能为空!"},
        {"a<b", "main", "数据集名称不能包含以下字符:\n/\\:*?\"<>|"},
        {"数据集1", "main", "数据集:数据集1已存在!"},
        {"同户数据集2", "main", ""},  // the proposed name itself
        {"..", "main", "数据集名称不能包含以下字符:\n/\\:*?\"<>|"},
        {"新", "main", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckNewDatasetInput(dataDir, "同户数据集2", c.name, c.linked), c.refusal) << c.name;

    // The dialog opens with the proposed name. OK with no link chosen is refused; index 1 of the
    // link list is "数据集1".
    TfrmNewDataset dialog(dataDir, "同户数据集2", {"main", "数据集1"});
    dialog.show();
    EXPECT_EQ(dialog.NameEdit()->text(), QStringLiteral("同户数据集2"));
    dialog.OkClicked();
    EXPECT_EQ(LastMessage(), "关联数据集不能为空!");
    EXPECT_TRUE(dialog.isVisible());
    dialog.LinkBox()->setCurrentIndex(1);
    dialog.OkClicked();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.Linked(), "数据集1");
}

}  // namespace
}  // namespace qs::units::ui
