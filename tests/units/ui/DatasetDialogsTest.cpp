/*
 * Exercises the dataset dialogs offscreen through a scripted UI that records every message box and
 * hands out queued answers. Each test builds a dialog, drives its widgets directly (typing into
 * the combo, clicking OK, calling accept or reject), and then checks the dialog's visibility, its
 * result and the last recorded message. The dialogs covered are the name dialog, the delete
 * dialog, the dataset chooser, the target-name dialog, the overwrite option and the active-task
 * choice. The delete tests run on a real task with dataset tables, taken from the same-unit
 * fixture.
 */
#include "units/ui/DatasetDialogs.h"

#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "share/api/folder/TaskRegMgr.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/support/api/units/SameUnitFixture.h"
#include "units/datasets/DatasetFolders.h"
#include "units/datasets/ExportData.h"
#include "units/datasets/Texts.h"

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <filesystem>

namespace qs::units::ui {
namespace {

namespace stdfs = std::filesystem;

class DatasetDialogsTest : public test::QtAppTest {
protected:
    // Members are built in declaration order, so the App exists before InstallScriptedUi runs.
    // From then on, every message box a dialog raises is captured rather than shown.
    DatasetDialogsTest() : scripted(test::InstallScriptedUi()) {}
    // Returns an empty string when nothing was recorded, so an expectation can compare against ""
    // instead of calling back() on an empty vector.
    std::string LastMessage() const
    {
        const auto messages = scripted.Messages();
        return messages.empty() ? std::string() : messages.back();
    }
    App app;
    test::ScriptedUi& scripted;
    test::TempDir dir;
};

TEST_F(DatasetDialogsTest, TheNameDialogRefusesBadAndReservedNamesAndStaysOpen)
{
    // Arguments: the names offered in the combo (two here, as the count confirms), the reserved
    // names to refuse, and the window title.
    TFormId form({"数据集1", "数据集2"}, datasets::ReservedDatasetNames(), "目的数据集");
    EXPECT_EQ(form.windowTitle(), QStringLiteral("目的数据集"));
    EXPECT_EQ(form.Combo().count(), 2);
    form.show();
    // Each refused input comes with its expected message. For a reserved name the message starts
    // with the name as typed.
    struct Case {
        const char* typed;
        std::string message;
    } refused[] = {
        {"9月", datasets::texts::kBadIdentifier},
        {"a|b", datasets::texts::kBadIdentifier},
        {"Main_Ss", std::string("Main_Ss") + datasets::texts::kNameTaken},
    };
    // After each refused OK, the dialog must still be open and the message must carry the "提示"
    // caption.
    for (const Case& c : refused) {
        form.Combo().setEditText(QString::fromUtf8(c.typed));
        form.OkButton().click();
        EXPECT_EQ(LastMessage(), c.message) << c.typed;
        EXPECT_EQ(scripted.History().back().caption, "提示");
        EXPECT_TRUE(form.isVisible()) << c.typed;
    }
    // Leading and trailing spaces are trimmed: "  新数据集 " becomes Name() "新数据集", and this OK closes
    // the dialog.
    form.Combo().setEditText(QStringLiteral("  新数据集 "));
    form.OkButton().click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.Name(), "新数据集");
    // An empty title argument falls back to the default title "拷贝数据集".
    EXPECT_EQ(TFormId({}, {}, "").windowTitle(), QStringLiteral("拷贝数据集"));
}

// Adds Qt to the same-unit fixture, which provides task, scripted (a pointer here), Folder and
// MakeSameUnitDataset.
class DeleteDialogTest : public qs::test::QtAppTestOf<sameunit::test::SameUnitTest> {
protected:
    std::string LastMessage() const
    {
        const auto messages = scripted->Messages();
        return messages.empty() ? std::string() : messages.back();
    }
    bool Listed(QListWidget& list, const char* name) const
    {
        return !list.findItems(QString::fromUtf8(name), Qt::MatchExactly).isEmpty();
    }
    // Makes the exact-match entry current and asserts the selection landed there. An ASSERT inside
    // a void helper ends only the helper, not the calling test.
    void Select(TfmDeleteDatadir& form, const char* name)
    {
        form.List().setCurrentItem(form.List().findItems(QString::fromUtf8(name), Qt::MatchExactly).value(0));
        ASSERT_EQ(form.List().currentItem()->text(), QString::fromUtf8(name));
    }
};

TEST_F(DeleteDialogTest, ADatasetInUseOrHeldByAnotherProgramIsRefusedAndTheRefusalShown)
{
    // Three plain datasets and one same-unit dataset, so the list holds entries that can be
    // deleted, held or refused.
    for (const char* name : {"Copy1", "Copy2", "Copy3"}) datasets::CreateDatasetTables(task, name);
    MakeSameUnitDataset("同户1");
    task.CurrentDataset = "COPY1";  // the current dataset under another spelling
    TfmDeleteDatadir form(task);
    form.List().setCurrentRow(0);
    EXPECT_EQ(form.List().currentItem()->text(), QStringLiteral("Copy1"));
    form.DeleteSelected();
    EXPECT_EQ(LastMessage(), "该数据集正在使用，不能删除！");
    EXPECT_TRUE(datasets::DatasetExists(task, "Copy1"));
    // Another one: asked, and No keeps it; Yes deletes it and its entry.
    Select(form, "Copy2");
    // The answer is queued before DeleteSelected asks. No leaves the folder in place; the Yes
    // round deletes both the folder and its list entry.
    scripted->AnswerMessage(qs::ui::Answer::No);
    form.DeleteSelected();
    EXPECT_TRUE(datasets::DatasetExists(task, "Copy2"));
    scripted->AnswerMessage(qs::ui::Answer::Yes);
    form.DeleteSelected();
    EXPECT_EQ(scripted->History().back().text, "确实要删除吗？");
    EXPECT_FALSE(datasets::DatasetExists(task, "Copy2"));
    EXPECT_FALSE(Listed(form.List(), "Copy2"));
    // A table another program has open: the refusal names it and the dataset stays, listed.
    {
        const std::string held = Folder("Copy3") + "/B1.Dbf";
        // The helper keeps B1.Dbf open for the length of this block. Holding() must succeed, so
        // that the refusal really comes from the held table.
        qs::test::TTableHeldElsewhere other(held);
        ASSERT_TRUE(other.Holding());
        Select(form, "Copy3");
        scripted->AnswerMessage(qs::ui::Answer::Yes);
        form.DeleteSelected();
        EXPECT_EQ(LastMessage(), "无法删除:" + held + "可能其他程序正在使用!");
        EXPECT_EQ(scripted->History().back().caption, "错误");
    }
    // The helper has gone out of scope by now. The failed delete removed neither the folder nor
    // its list entry.
    EXPECT_TRUE(datasets::DatasetExists(task, "Copy3"));
    EXPECT_TRUE(Listed(form.List(), "Copy3"));
    // The same-unit dataset's other reports are read from "main": it is in use too.
    task.SetCurrentDataset("同户1");
    Select(form, "main");
    form.DeleteSelected();
    EXPECT_EQ(LastMessage(), "该数据集正在使用，不能删除！");
    EXPECT_TRUE(datasets::DatasetExists(task, "main"));
    // Every queued answer was consumed. The refusal of "main" asked nothing, because no answer was
    // queued for it.
    EXPECT_TRUE(scripted->AllAnswered());
}

TEST_F(DatasetDialogsTest, ChoosingDatasets)
{
    stdfs::create_directories(dir / "data" / "main");
    // Only the main dataset: the select window still offers "主数据集" and "main"; nothing to merge.
    TFmSelectdatadir one(dir.Str() + "data/", false);
    ASSERT_EQ(one.EntryCount(), 2);
    EXPECT_EQ(one.List().item(0)->text(), QStringLiteral("主数据集"));
    one.List().item(0)->setSelected(true);
    one.accept();
    EXPECT_EQ(one.Chosen(), std::vector<std::string>{"main"});
    std::vector<std::string> names;
    // With only the main folder, merging is refused with a message and the call returns false.
    EXPECT_FALSE(SelectDatasetsToMerge(dir.Str() + "data/", names));
    EXPECT_EQ(LastMessage(), "系统只有一个非主数据集，无法合并数据集！");

    stdfs::create_directories(dir / "data" / "B");
    stdfs::create_directories(dir / "data" / "A");
    // With true, there is one entry per folder (A, B, main). As Chosen shows, item 0 is A and item
    // 2 is main.
    TFmSelectdatadir merge(dir.Str() + "data/", true);
    merge.show();
    ASSERT_EQ(merge.EntryCount(), 3);
    merge.List().item(2)->setSelected(true);
    // One selection is too few for a merge: an error is shown and the window stays open.
    merge.OpenButton().click();
    EXPECT_EQ(LastMessage(), "至少选择两个数据集!");
    EXPECT_EQ(scripted.History().back().caption, "错误");
    EXPECT_TRUE(merge.isVisible());
    merge.List().item(0)->setSelected(true);
    merge.OpenButton().click();
    EXPECT_FALSE(merge.isVisible());
    EXPECT_EQ(merge.Chosen(), (std::vector<std::string>{"A", "main"}));
}

TEST_F(DatasetDialogsTest, AReservedTargetNameMustBeChangedEvenToCancel)
{
    TFrmdestDataset form("main", {"数据集1"});
    form.show();
    // An empty name disables OK.
    form.Combo().setEditText(QString());
    EXPECT_FALSE(form.OkButton().isEnabled());
    form.Combo().setEditText(QStringLiteral("MAIN_ph"));
    EXPECT_TRUE(form.OkButton().isEnabled());
    // A reserved name blocks even reject(). The window stays open with a rename request until the
    // name is changed to an unreserved one.
    form.reject();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(LastMessage(), "MAIN_ph数据集已经被系统使用,请更名!");
    form.Combo().setEditText(QStringLiteral("数据集2"));
    form.reject();
    EXPECT_FALSE(form.isVisible());
}

TEST_F(DatasetDialogsTest, TheOverwriteOptionStartsOnTheGivenOne)
{
    // For each option from 0 to 3, the matching radio starts checked and Chosen returns that
    // option.
    for (std::uint8_t option = 0; option < 4; ++option) {
        TfrmExportdataOpt form(option);
        EXPECT_TRUE(form.Option(option).isChecked());
        EXPECT_EQ(form.Chosen(), option);
    }
    TfrmExportdataOpt form(1);
    // Chosen follows the radio that is checked now, not the value given to the constructor.
    form.Option(3).setChecked(true);
    EXPECT_EQ(form.Chosen(), 3);
    EXPECT_EQ(form.Option(3).text(), QStringLiteral("完全替换原数据集"));
}

TEST_F(DatasetDialogsTest, TheActiveTaskDialogNeedsAChoiceAndPassesTheCheck)
{
    std::vector<std::string> checked;
    // The check callback throws for a.QVF. The dialog must show that exception's message and stay
    // open. The callback is called once per OK click with a selection, two in all here.
    TfmOpenActiveTaskDlg form({"/t/a.QVF/TASK.PRJ", "/t/b.QVF/TASK.PRJ"}, [&](const std::string& file) {
        checked.push_back(file);
        if (file == "/t/a.QVF/TASK.PRJ") throw Exception("源任务和目的任务不能相同!");
    });
    form.show();
    // With nothing chosen, OK is disabled, and calling accept() directly is still refused with a
    // message.
    EXPECT_FALSE(form.OkButton().isEnabled());
    form.accept();
    EXPECT_EQ(LastMessage(), "请先选择任务！");
    form.Combo().setCurrentIndex(0);
    // The combo shows each task path without its trailing "TASK.PRJ", while FileName returns the
    // full path.
    EXPECT_EQ(form.Combo().currentText(), QStringLiteral("/t/a.QVF/"));
    form.OkButton().click();
    EXPECT_EQ(LastMessage(), "源任务和目的任务不能相同!");
    EXPECT_TRUE(form.isVisible());
    form.Combo().setCurrentIndex(1);
    form.OkButton().click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.FileName(), "/t/b.QVF/TASK.PRJ");
    EXPECT_EQ(checked.size(), 2u);
}

TEST_F(DatasetDialogsTest, TheActiveTaskChoiceOffersTheRegisteredTasksButTheOpenOne)
{
    // Sets QUILLSTACK_REGISTRY_DIR to a folder under the temp dir for this test's scope, so the
    // registrations below go there.
    test::ScopedEnv registryDir{"QUILLSTACK_REGISTRY_DIR", dir.Str() + "registry"};
    api::TRpTaskRegMgr& registry = api::GetRpTaskRegMgr();
    // Tasks are registered in the order c, b, a. They are offered sorted as a, c, with b left out
    // because it is the open task.
    for (const char* name : {"c", "b", "a"})
        registry.RegisterTask(std::string("{") + name + "}", "{V}", "", name,
                              std::string("/t/") + name + ".QVF/TASK.PRJ");
    QStringList offered;
    // ChooseActiveTask runs the dialog modally. This handler runs when it is shown, records the
    // entries, picks the last one and confirms.
    test::WhenModalShown<TfmOpenActiveTaskDlg>([&](TfmOpenActiveTaskDlg& form) {
        for (int i = 0; i < form.Combo().count(); ++i) offered << form.Combo().itemText(i);
        form.Combo().setCurrentIndex(form.Combo().count() - 1);
        form.OkButton().click();
    });
    std::vector<std::string> checked;
    // Only the chosen file reaches the check callback.
    const std::string chosen =
        ChooseActiveTask("/t/b.QVF/TASK.PRJ", [&](const std::string& file) { checked.push_back(file); });
    EXPECT_EQ(offered, (QStringList{QStringLiteral("/t/a.QVF/"), QStringLiteral("/t/c.QVF/")}));
    EXPECT_EQ(chosen, "/t/c.QVF/TASK.PRJ");
    EXPECT_EQ(checked, (std::vector<std::string>{"/t/c.QVF/TASK.PRJ"}));
}

}  // namespace
}  // namespace qs::units::ui
