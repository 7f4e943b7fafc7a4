/*
 * Drives the backup wizard TFormBackup in both modes against a sample task, with the config and
 * home folders pointed into a per-test temporary folder. A scripted UI records every message the
 * wizard shows, and the tests read the last one to see why a step was refused. A package is made,
 * tested, restored into a folder and opened. Restoring the same package twice is refused. The
 * package test must not touch a folder of the same name in the temporary folder. The restore
 * page's field checks are met one at a time.
 */
#include "shell/ui/BackupWizard.h"

#include "platform/base/App.h"
#include "scripts/sampletask/SampleTask.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>
#include <fstream>

namespace qs::shell::ui {
namespace {

namespace stdfs = std::filesystem;

class BackupWizard : public test::QtAppTest {
protected:
    // Members initialize in declaration order, so dir exists before config and home call
    // dir.Str(), and App is built only after both variables are set.
    BackupWizard() : config("XDG_CONFIG_HOME", dir.Str() + "config"), home("QUILLSTACK_HOME", dir.Str())
    {
        // The pointer keeps the installed scripted UI, whose Messages() each test reads after a
        // refused or finished step.
        scripted = &test::InstallScriptedUi();
        // The backup tests choose this task by its full path in the task box.
        sample::MakeSampleTask(dir.Str() + "Tax.QVF");
        // The restore target has to exist; RestoreChecksItsFields shows a missing folder is
        // refused.
        stdfs::create_directories(dir.Path() / "restore");
    }

    test::TempDir dir;
    test::ScopedEnv config;
    test::ScopedEnv home;
    App app;
    test::ScriptedUi* scripted = nullptr;
};

TEST_F(BackupWizard, BackupTestedThenRestoredAndOpened)
{
    {
        TFormBackup form(TFormBackup::TMode::Backup, "");
        // With no task chosen, Next fails and only shows a message.
        ASSERT_FALSE(form.Next());  // nothing chosen
        EXPECT_EQ(scripted->Messages().back(), "请选择您要备份的任务！");
        form.TaskBox()->setCurrentText(QString::fromStdString(dir.Str() + "Tax.QVF"));
        form.FileEdit()->setText(QString::fromStdString(dir.Str() + "Tax.zip"));
        std::string asked;
        // The hook gets the task file before packing, and returning true lets Next go on; the
        // captured name proves it was consulted.
        form.CloseOpenTask = [&](const std::string& file) {
            asked = file;
            return true;
        };
        ASSERT_TRUE(form.Next());
        EXPECT_NE(asked.find("Tax.QVF"), std::string::npos);
        EXPECT_TRUE(stdfs::exists(dir.Path() / "Tax.QYC"));  // the extension is the package's
        EXPECT_TRUE(form.DoneButton()->isEnabled());
        // Checking the box before Done makes Done test the package just written, which reports
        // success as its last message.
        form.AfterCheck()->setChecked(true);
        form.Done();
        EXPECT_NE(scripted->Messages().back().find("测试成功！"), std::string::npos);
    }
    // The package path given to the constructor is used as the package, so only the target folder
    // is filled in.
    TFormBackup form(TFormBackup::TMode::Restore, dir.Str() + "Tax.QYC");
    form.FileEdit()->setText(QString::fromStdString(dir.Str() + "restore"));
    ASSERT_TRUE(form.Next());
    EXPECT_TRUE(stdfs::exists(dir.Path() / "restore" / "Tax.QVF"));
    std::string opened;
    // The restored task is handed over as a folder path ending in a slash, which is what the find
    // below matches.
    form.OpenRestoredTask = [&](const std::string& file) { opened = file; };
    form.AfterCheck()->setChecked(true);
    form.Done();
    EXPECT_NE(opened.find("restore/Tax.QVF/"), std::string::npos);

    // The same package again: the task folder is there and is never overwritten.
    TFormBackup again(TFormBackup::TMode::Restore, dir.Str() + "Tax.QYC");
    again.FileEdit()->setText(QString::fromStdString(dir.Str() + "restore"));
    // The folder restored above now holds Tax.QVF, so a second Next fails with the refusal
    // message.
    EXPECT_FALSE(again.Next());
    EXPECT_NE(scripted->Messages().back().find("已经存在，不能覆盖！"), std::string::npos);
}

// The package is tested in a folder of this run alone, removed afterwards: a folder of that name in the
// machine-wide temporary folder (another copy's, another user's) is left alone.
TEST_F(BackupWizard, BackupTestUnpacksIntoAPrivateFolderAndRemovesIt)
{
    // Pointing TMPDIR into the run's folder makes the temporary folder visible to the test.
    const test::ScopedEnv temp("TMPDIR", dir.Str() + "tmp");
    // The planted folder has the name the test step would use, holding a file whose bytes must
    // survive.
    const auto planted = dir.WriteFile("tmp/testbakpkg.qvf/other.txt", "someone else's");
    TFormBackup form(TFormBackup::TMode::Backup, "");
    form.TaskBox()->setCurrentText(QString::fromStdString(dir.Str() + "Tax.QVF"));
    form.FileEdit()->setText(QString::fromStdString(dir.Str() + "Tax.zip"));
    ASSERT_TRUE(form.Next());
    form.AfterCheck()->setChecked(true);
    form.Done();
    EXPECT_NE(scripted->Messages().back().find("测试成功！"), std::string::npos);
    EXPECT_EQ(test::ReadFileBytes(planted), "someone else's");
    std::vector<std::string> left;
    // After Done only the planted folder may remain, so the wizard's own unpack folder was
    // removed.
    for (const auto& entry : stdfs::directory_iterator(dir.Path() / "tmp"))
        left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"testbakpkg.qvf"});
}

TEST_F(BackupWizard, RestoreChecksItsFields)
{
    TFormBackup form(TFormBackup::TMode::Restore, "");
    // Each refused Next adds exactly one message, in the order listed below. With no package, the
    // first message appears. A missing package gives the second. x.QYC exists, so the third Next
    // gets past the package check and stops on the empty folder. The fourth stops on the missing
    // folder.
    EXPECT_FALSE(form.Next());
    form.PackageEdit()->setText(QString::fromStdString(dir.Str() + "none.QYC"));
    EXPECT_FALSE(form.Next());
    std::ofstream(dir.Str() + "x.QYC") << "x";
    form.PackageEdit()->setText(QString::fromStdString(dir.Str() + "x.QYC"));
    EXPECT_FALSE(form.Next());
    form.FileEdit()->setText(QString::fromStdString(dir.Str() + "missing"));
    EXPECT_FALSE(form.Next());
    EXPECT_EQ(
        scripted->Messages(),
        (std::vector<std::string>{"请选择待恢复的任务备份文件！", "文件\"" + dir.Str() + "none.QYC\" 不存在！",
                                  "请选择备份文件的恢复目录！", "\"" + dir.Str() + "missing\" 不存在！"}));
}

}  // namespace
}  // namespace qs::shell::ui
