/*
 * Tests of the task search window and its use from the main window. A missing path is reported in
 * a topmost error box and kept out of the path history. Packages found are deleted only after
 * confirmation. A running search shows the animation and can be stopped. A task found on disk
 * opens through "aSearchTask". Each search goes through SearchIn, which sets the kind, types the
 * path and clicks Search. The fixture points QUILLSTACK_REGISTRY_DIR into the temp folder, and a
 * later window offers the folder that an earlier one searched.
 */
#include "shell/ui/SearchTaskForm.h"

#include "share/api/task/Task.h"
#include "shell/ui/MainWindow.h"
#include "tests/shell/ui/ShowcaseWindow.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/api/SampleTaskFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>
#include <string>

namespace qs::shell::ui {
namespace {

namespace stdfs = std::filesystem;

class SearchWindow : public ShowcaseWindow {
protected:
    SearchWindow() : registry("QUILLSTACK_REGISTRY_DIR", dir.Str() + "registry") {}
    // Drops the search-window hook so a lambda capturing a test's locals does not outlive it.
    ~SearchWindow() override { SearchTaskRunner() = nullptr; }
    static void SearchIn(TSearchTaskForm& form, TSearchKind kind, const std::string& path)
    {
        // The kind's enum value is used as the box index, so the enum order must match the box
        // entries.
        form.KindBox->setCurrentIndex(static_cast<int>(kind));
        form.PathBox->setEditText(QString::fromStdString(path));
        form.SearchButton->click();
    }

    test::ScopedEnv registry;
};

TEST_F(SearchWindow, AMissingPathIsReportedAndListsNothing)
{
    TSearchTaskForm form;
    SearchIn(form, TSearchKind::TaskPackages, dir.Str() + "nowhere");
    EXPECT_EQ(form.CountLabel(TSearchKind::TaskPackages)->text().toStdString(), "指定的路径不存在！");
    EXPECT_EQ(form.List(TSearchKind::TaskPackages)->topLevelItemCount(), 0);
    // Exactly one message box: caption "错误", shown topmost.
    ASSERT_EQ(scripted->History().size(), 1u);
    EXPECT_EQ(scripted->History()[0].caption, "错误");
    EXPECT_EQ(scripted->History()[0].text, "指定的路径不存在！");
    EXPECT_TRUE(scripted->History()[0].topmost);
    EXPECT_TRUE(form.History().empty());  // a missing folder does not enter the history
}

TEST_F(SearchWindow, PackagesAreDeletedOnlyAfterTheQuestion)
{
    const std::string folder = dir.Str() + "packs/";
    stdfs::create_directories(folder);
    dir.WriteFile("packs/A.QZW", "x");
    TSearchTaskForm form;
    SearchIn(form, TSearchKind::TaskPackages, folder);
    QTreeWidget* list = form.List(TSearchKind::TaskPackages);
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(form.CountLabel(TSearchKind::TaskPackages)->text().toStdString(), "共搜索到1个任务包！");
    // Button 1 on the packages page deletes; it stays disabled until a row is current.
    EXPECT_FALSE(form.Button(TSearchKind::TaskPackages, 1)->isEnabled());  // nothing selected yet
    list->setCurrentItem(list->topLevelItem(0));
    ASSERT_TRUE(form.Button(TSearchKind::TaskPackages, 1)->isEnabled());

    // Cancel keeps both the file and the row; Ok removes both. The same question is asked each
    // time.
    scripted->AnswerMessage(qs::ui::Answer::Cancel);
    form.Button(TSearchKind::TaskPackages, 1)->click();
    EXPECT_TRUE(stdfs::exists(folder + "A.QZW"));
    EXPECT_EQ(list->topLevelItemCount(), 1);
    scripted->AnswerMessage(qs::ui::Answer::Ok);
    form.Button(TSearchKind::TaskPackages, 1)->click();
    EXPECT_FALSE(stdfs::exists(folder + "A.QZW"));
    EXPECT_EQ(list->topLevelItemCount(), 0);
    EXPECT_EQ(scripted->Messages(), (std::vector<std::string>{"确实要删除吗？", "确实要删除吗？"}));

    // The searched folder went into the history, which the next window offers first.
    form.close();
    TSearchTaskForm again;
    EXPECT_EQ(again.PathBox->currentText().toStdString(), folder);
}

// While the search runs the animation moves and only "停止搜索" is offered; stopping ends the search early.
TEST_F(SearchWindow, TheAnimationRunsUntilTheSearchStops)
{
    const std::string folder = dir.Str() + "many/";
    // Six packages in separate subfolders, searched with subfolders on, give the search enough to
    // do to be stopped midway.
    for (int i = 0; i < 6; ++i) dir.WriteFile("many/sub" + std::to_string(i) + "/P.QZW", "x");
    TSearchTaskForm form;
    form.SubfolderCheck->setChecked(true);
    EXPECT_TRUE(form.Animation->isHidden());
    bool animated = false, searchOffered = true;
    // The zero-delay timer fires while the search is still running inside SearchIn; it samples the
    // UI mid-search and clicks Stop.
    QTimer::singleShot(0, &form, [&] {
        animated = !form.Animation->isHidden();
        searchOffered = form.SearchButton->isEnabled();
        form.StopButton->click();
    });
    SearchIn(form, TSearchKind::TaskPackages, folder);
    EXPECT_TRUE(animated);
    EXPECT_FALSE(searchOffered);
    EXPECT_TRUE(form.Animation->isHidden());
    EXPECT_TRUE(form.SearchButton->isEnabled());
    EXPECT_FALSE(form.StopButton->isEnabled());
    // Fewer than six results show the stop cut the search short.
    EXPECT_LT(form.List(TSearchKind::TaskPackages)->topLevelItemCount(), 6);
}

TEST_F(SearchWindow, AChosenTaskOpensInTheMainWindow)
{
    const std::string folder = dir.Str() + "tasks/";
    // A registered sample task in the "tasks" folder, found by a Tasks search.
    test::RegisterSampleTask(folder + "Found.QVF/", sample::MakeSampleTask(folder + "Found.QVF"));
    TMainForm form("Q");
    // Stands in for showing the search window; clicking button 0 on the chosen row opens that task
    // in form.
    SearchTaskRunner() = [&](TSearchTaskForm& window) {
        SearchIn(window, TSearchKind::Tasks, folder);
        QTreeWidget* list = window.List(TSearchKind::Tasks);
        ASSERT_EQ(list->topLevelItemCount(), 1);
        EXPECT_EQ(list->topLevelItem(0)->text(2).toStdString(), "非活动任务");
        list->setCurrentItem(list->topLevelItem(0));
        EXPECT_TRUE(window.Button(TSearchKind::Tasks, 1)->isEnabled());  // "注册" for an inactive task
        window.Button(TSearchKind::Tasks, 0)->click();
    };
    form.Action("aSearchTask")->trigger();
    ASSERT_NE(form.Task(), nullptr);
    EXPECT_NE(form.Task()->FileName.find("Found.QVF"), std::string::npos);
}

}  // namespace
}  // namespace qs::shell::ui
