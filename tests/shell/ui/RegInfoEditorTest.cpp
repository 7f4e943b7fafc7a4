/*
 * Tests of the registration editor. They cover the defaults for a new installation, the code-box
 * segments built from the code format, administrator protection, a viewer who only looks, and a
 * refusal that keeps the window open. Through EditTaskRegInfo and the main window, they also check
 * that a summary installation is kept on OK and that opening an incompletely registered task asks
 * for the registration. The fixtures load a sample or showcase task with the scripted UI, so
 * message boxes are recorded. Each fixture clears RegEditorRunner in its destructor, so one test's
 * hook never runs in the next.
 */
#include "shell/ui/RegInfoEditor.h"

#include "formula/Install.h"
#include "formula/RegistrationForm.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/task/RegisterInfo.h"
#include "share/api/task/Task.h"
#include "shell/RegInfo.h"
#include "shell/ui/MainWindow.h"
#include "tests/shell/ui/ShowcaseWindow.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/support/api/SampleTaskFixture.h"
#include "winkit/ui/PickEdit.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace qs::shell::ui {
namespace {

class RegEditor : public test::QtAppTest {
protected:
    RegEditor()
    {
        scripted = &test::InstallScriptedUi();
        formula::Install(app);
        sample = test::LoadSampleTask(task, dir.Str() + "sample/");
    }
    ~RegEditor() override { RegEditorRunner() = nullptr; }

    App app;
    test::TempDir dir;
    api::TTask task;
    sample::TSampleTask sample;
    test::ScriptedUi* scripted = nullptr;
};

TEST_F(RegEditor, ANewInstallationStartsAsABaseUnit)
{
    // No users and type 0: the editor picks the base-unit kind.
    task.RegInfo->UserList.clear();
    task.RegInfo->RegisterType = 0;
    TReginfoEditor editor(task);
    EXPECT_TRUE(editor.KindButton(kKindBase)->isChecked());
    EXPECT_FALSE(editor.KindButton(kKindBase)->isEnabled());  // the kind is never clicked
    // An empty UpId is shown as "--".
    EXPECT_EQ(editor.UpIdEdit()->text().toStdString(), task.RegInfo->UpId.empty() ? "--" : task.RegInfo->UpId);
    EXPECT_EQ(editor.HintLabel()->text().toStdString(), KindHintText(task));
    EXPECT_TRUE(editor.TaxGroup()->isHidden());  // not an SD task
    // Formulas read the unit being registered from the open editor.
    EXPECT_EQ(formula::OpenRegistrationForm(), &editor);
    // The code set in the box is what formulas read through the open registration form.
    editor.CodeBox()->SetText("370999");
    EXPECT_EQ(formula::OpenRegistrationForm()->UnitCode(), "370999");
}

TEST_F(RegEditor, CodeBoxSegmentsFollowTheCodeFormat)
{
    // Each segment is length, \x02, caption, \x02. "6" gives a maximum length of 6, "x" (no
    // number) gives 20, and "0" gives 18.
    task.UseridFormat = {"6\x02地区\x02", "x\x02顺序号\x02", "0\x02校验\x02"};
    TReginfoEditor editor(task);
    winkit::TIpEdit& box = *editor.CodeBox();
    ASSERT_EQ(box.Count(), 3);
    EXPECT_EQ(box.Field(1)->MaxLength(), 6);
    EXPECT_EQ(box.Field(2)->MaxLength(), 20);  // no number
    EXPECT_EQ(box.Field(3)->MaxLength(), 18);  // 0
}

TEST_F(RegEditor, ProtectionAsksForTheAdministrator)
{
    TReginfoEditor editor(task);
    // AskAdmin returning false makes ticking the box untick itself.
    editor.AskAdmin = [](std::string&, std::string&) { return false; };
    editor.PasswordCheck()->setChecked(true);
    EXPECT_FALSE(editor.PasswordCheck()->isChecked());  // Cancel unchecks the box
    // The id is stored trimmed: " root " becomes "root".
    editor.AskAdmin = [](std::string& id, std::string& password) {
        id = " root ";
        password = "pw1";
        return true;
    };
    editor.PasswordCheck()->setChecked(true);
    const TRegEntry entry = editor.Entry();
    EXPECT_TRUE(entry.PasswordNeeded);
    EXPECT_EQ(entry.AdminId, "root");
    EXPECT_EQ(entry.AdminPassword, "pw1");
}

TEST_F(RegEditor, OthersThanTheAdministratorOnlyLook)
{
    // An administrator other than the logged-in user "wang", with login required, so name and
    // protection are disabled while OK stays usable.
    task.SetAdminUserId("Admin");
    task.SetAdminPassword("x");
    task.SetLoginRequired(true);
    task.LoginUser = {"wang", "王", 1, "p"};
    const std::string before = task.RegInfo->UserName;
    TReginfoEditor editor(task);
    EXPECT_FALSE(editor.NameEdit()->isEnabled());
    EXPECT_FALSE(editor.PasswordCheck()->isEnabled());
    EXPECT_TRUE(editor.OkButton()->isEnabled());
    editor.NameEdit()->setText(QStringLiteral("改过的名字"));
    ASSERT_TRUE(editor.TryAccept());
    EXPECT_EQ(editor.Entry().Name, "改过的名字");  // what the box shows ...
    // Accepting the entry loaded from the task, not the edited one, leaves UserName unchanged.
    AcceptRegistration(task, LoadRegEntry(task), "");
    EXPECT_EQ(task.RegInfo->UserName, before);  // ... is not what a viewer stores
}

TEST_F(RegEditor, RefusalsKeepTheWindowOpen)
{
    TReginfoEditor editor(task);
    // The code is filled but the name is empty: TryAccept refuses with the name message and the
    // result is not Accepted.
    editor.CodeBox()->SetText("370101");
    editor.NameEdit()->clear();
    EXPECT_FALSE(editor.TryAccept());
    EXPECT_NE(editor.result(), QDialog::Accepted);
    EXPECT_EQ(scripted->Messages().back(), "单位名称必须填写！");
}

// The showcase is registered as the province's summary installation with no computer listed yet.
class ShowcaseRegistration : public test::QtAppTest {
protected:
    ShowcaseRegistration()
    {
        scripted = &test::InstallScriptedUi();
        formula::Install(app);
        sample::MakeShowcaseTask(dir.Str() + "Showcase.QVF");
        // Loads the showcase and opens its report tables.
        task.LoadFromFolder(dir.Str() + "Showcase.QVF/", true);
        task.OpenReportTables(task.Reports);
    }
    ~ShowcaseRegistration() override { RegEditorRunner() = nullptr; }

    App app;
    test::TempDir dir;
    api::TTask task;
    test::ScriptedUi* scripted = nullptr;
};

TEST_F(ShowcaseRegistration, ASummaryInstallationShowsAsOneAndOkKeepsIt)
{
    ASSERT_TRUE(task.RegInfo->UserList.empty());
    const std::string userId = task.RegInfo->UserId, userName = task.RegInfo->UserName;
    // Stands in for running the editor: it checks the kind shown and returns what TryAccept gives.
    RegEditorRunner() = [](TReginfoEditor& editor) {
        EXPECT_TRUE(editor.KindButton(kKindSummary)->isChecked());
        EXPECT_FALSE(editor.KindButton(kKindBase)->isChecked());
        return editor.TryAccept();
    };
    ASSERT_TRUE(EditTaskRegInfo(task)) << testing::PrintToString(scripted->Messages());
    EXPECT_TRUE(scripted->Messages().empty()) << testing::PrintToString(scripted->Messages());
    EXPECT_EQ(task.RegInfo->RegisterType, 0);
    EXPECT_EQ(task.RegInfo->UserId, userId);
    EXPECT_EQ(task.RegInfo->UpId, "--");
    EXPECT_EQ(task.RegInfo->UserName, userName);
    // A fresh load from the folder shows the same type and id.
    api::TTask again;
    again.LoadFromFolder(dir.Str() + "Showcase.QVF/", true);
    EXPECT_EQ(again.RegInfo->RegisterType, 0);
    EXPECT_EQ(again.RegInfo->UserId, userId);
}

// The main window opening a task whose registration is incomplete.
class IncompleteTask : public ShowcaseWindow {
protected:
    // Empties the unit name in the showcase's files, so opening the task finds the registration
    // incomplete.
    IncompleteTask()
    {
        api::TTask task;
        task.LoadFromFolder(Folder() + "/", true);
        task.RegInfo->UserName.clear();
        task.RegInfo->SaveToFiles(task.GetTaskIniFile(), task.GetUserInfoFile());
    }
    ~IncompleteTask() override { RegEditorRunner() = nullptr; }
};

TEST_F(IncompleteTask, OpeningAsksForTheRegistration)
{
    TMainForm form("Q");
    // Refusing the editor makes OpenTask throw EAbort and leaves no task open.
    RegEditorRunner() = [](TReginfoEditor&) { return false; };
    EXPECT_THROW(form.OpenTask(Folder()), EAbort);
    EXPECT_EQ(form.Task(), nullptr);

    RegEditorRunner() = [](TReginfoEditor& editor) {
        editor.NameEdit()->setText(QStringLiteral("本单位"));
        // Nobody registered yet: the editor offers a base unit, which the other units' records refuse;
        // the kind is back at summary unit for the second OK.
        if (editor.TryAccept()) return true;
        EXPECT_TRUE(editor.KindButton(kKindSummary)->isChecked());
        return editor.TryAccept();
    };
    form.OpenTask(Folder());
    ASSERT_NE(form.Task(), nullptr);
    EXPECT_EQ(form.Task()->RegInfo->UserName, "本单位");
    EXPECT_EQ(form.Task()->RegInfo->RegisterType, 0);
    // Only one message is expected: the base-unit refusal from the first OK.
    EXPECT_EQ(scripted->Messages(),
              std::vector<std::string>{
                  "基层单位只能含本单位代码，目前数据库中含其他单位代码，不能以基层单位注册！"});
    ASSERT_TRUE(form.CloseTask(false));
    // A fresh load after closing sees the new name in the task's files.
    api::TTask again;
    again.LoadFromFolder(Folder() + "/", true);
    EXPECT_EQ(again.RegInfo->UserName, "本单位");
}

}  // namespace
}  // namespace qs::shell::ui
