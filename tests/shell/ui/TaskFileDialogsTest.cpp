/*
 * Tests the task file dialog, which treats a folder whose name ends in ".QVF" as a task to pick
 * rather than a folder to browse. TaskFileDialogRunner is a global hook that replaces the dialog's
 * modal run: each test sets a lambda that emits signals or accepts and rejects, and
 * OpenTaskFileDialog or SaveTaskFileDialogEx returns the chosen path, or "" when cancelled.
 */
#include "shell/ui/TaskFileDialogs.h"

#include "platform/base/App.h"
#include "shell/TaskFileRules.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"

#include <QDir>

#include <filesystem>

namespace qs::shell::ui {
namespace {

// A folder holding a task folder "Tax.QVF" and a plain folder "Other".
class TaskFileDialogs : public test::QtAppTest {
protected:
    TaskFileDialogs()
    {
        scripted = &test::InstallScriptedUi();
        std::filesystem::create_directories(dir.Path() / "Tax.QVF");
        std::filesystem::create_directories(dir.Path() / "Other");
    }
    // The hook's lambdas capture this, so it is cleared here; otherwise a later test would run a
    // lambda that points into a destroyed fixture.
    ~TaskFileDialogs() override { TaskFileDialogRunner() = nullptr; }
    QString Path(const char* name) const { return QString::fromStdString((dir.Path() / name).string()); }

    App app;
    test::TempDir dir;
    test::ScriptedUi* scripted = nullptr;
};

TEST_F(TaskFileDialogs, EnteringATaskFolderChoosesIt)
{
    TaskFileDialogRunner() = [this](TTaskFileDialog& dialog) {
        // Entering a plain folder only browses into it and sets no result. Entering Tax.QVF ends
        // the dialog with that folder as the result.
        emit dialog.directoryEntered(Path("Other"));  // a plain folder is just shown
        EXPECT_EQ(dialog.Result(), "");
        emit dialog.directoryEntered(Path("Tax.QVF"));
    };
    EXPECT_EQ(OpenTaskFileDialog(nullptr, dir.Str(), ""), Path("Tax.QVF").toStdString());
    TaskFileDialogRunner() = [](TTaskFileDialog& dialog) { dialog.reject(); };
    EXPECT_EQ(OpenTaskFileDialog(nullptr, dir.Str(), ""), "");  // cancelled
    TaskFileDialogRunner() = [this](TTaskFileDialog& dialog) {
        dialog.selectFile(Path("Tax.QVF"));  // typed, then OK
        dialog.accept();
    };
    EXPECT_EQ(OpenTaskFileDialog(nullptr, dir.Str(), ""), Path("Tax.QVF").toStdString());
}

TEST_F(TaskFileDialogs, StartingInsideATaskGoesToTheRoot)
{
    TTaskFileDialog dialog(nullptr, TTaskFileDialog::TMode::Open, (dir.Path() / "Tax.QVF").string(), "", "");
    // A start folder inside a task folder is not used as the directory; with this path the dialog
    // starts at the filesystem root.
    EXPECT_EQ(dialog.directory().absolutePath(), QStringLiteral("/"));
}

TEST_F(TaskFileDialogs, SavingOverAnExistingTaskNeedsOverwrite)
{
    TaskFileDialogRunner() = [this](TTaskFileDialog& dialog) {
        EXPECT_EQ(dialog.FilterOption(), 1);
        // With the first flag false, entering an existing task shows kTaskExists once and leaves
        // the dialog in the parent folder.
        emit dialog.directoryEntered(Path("Tax.QVF"));
        EXPECT_EQ(dialog.directory().absolutePath(), QDir(QString::fromStdString(dir.Str())).absolutePath());
        dialog.reject();
    };
    EXPECT_EQ(SaveTaskFileDialogEx(nullptr, dir.Str(), "", "另存任务", false, false, true), "");
    EXPECT_EQ(scripted->Messages(), std::vector<std::string>{kTaskExists});

    TaskFileDialogRunner() = [this](TTaskFileDialog& dialog) { emit dialog.directoryEntered(Path("Tax.QVF")); };
    // With the first flag true, the same entry is accepted as the result, and no second message is
    // shown.
    EXPECT_EQ(SaveTaskFileDialogEx(nullptr, dir.Str(), "", "另存任务", true, false, true),
              Path("Tax.QVF").toStdString());
    EXPECT_EQ(scripted->Messages().size(), 1u);
}

}  // namespace
}  // namespace qs::shell::ui
