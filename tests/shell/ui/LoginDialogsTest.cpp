/*
 * Covers the task login dialogs against a task whose user table holds one clerk, and the main
 * window's login and tool-window behaviour. Dialogs are filled as a user would and confirmed
 * through TryAccept. A scripted UI records each message and hands out queued Yes/No answers. Modal
 * runs are replaced by hooks (RunUserDialog, LoginFormRunner) whose lambdas fill the dialog and
 * return whether it was accepted. A second fixture opens a protected showcase task through
 * TMainForm and reads the login log written on close. A third shows a stay-on-top tool window
 * disabling the main window's actions while it is shown.
 */
#include "shell/ui/LoginDialogs.h"

#include "lib/DateUtils.h"
#include "platform/base/App.h"
#include "platform/base/Error.h"
#include "scripts/sampletask/SampleTask.h"
#include "share/api/task/Task.h"
#include "shell/TaskUsers.h"
#include "shell/ui/MainWindow.h"
#include "tests/support/QtAppTest.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

namespace qs::shell::ui {
namespace {

// A protected task (administrator "Admin"/"Secret9") in a temporary folder with one clerk, Wang.
class LoginDialogs : public test::QtAppTest {
protected:
    // The id is stored in lower case as "wang"; the tests log in with other cases and still match
    // it.
    LoginDialogs()
    {
        scripted = &test::InstallScriptedUi();
        task.FileName = dir.Str() + "TASK.PRJ";
        task.ApplyOptions();
        task.SetAdminUserId("Admin");
        task.SetAdminPassword("Secret9");
        task.SetLoginRequired(true);
        TTaskUserTable users;
        users.Open(task.GetTaskUserFile(), true);
        users.Append({"wang", "王工", kRoleClerk, "pw1"});
    }
    // A text with even one character at or above 0x80, such as "李四", is set whole through setText
    // and bypasses the box's filters. Pure ASCII goes through keyClicks so that the filters drop
    // what they reject.
    static void Fill(QLineEdit* edit, const char* text)
    {
        // Typed key by key where the test's keyboard has the keys, so that the boxes' filters apply.
        edit->clear();
        const QString typed = QString::fromUtf8(text);
        bool ascii = true;
        for (QChar c : typed) ascii = ascii && c.unicode() < 0x80;
        if (ascii)
            QTest::keyClicks(edit, typed);
        else
            edit->setText(typed);
    }
    // Joins columns 0 and 2 of each row with a colon, for example "wang:录入员"; every row is
    // expected to hold items in both columns.
    std::vector<std::string> GridIds(const QTableWidget* grid) const
    {
        std::vector<std::string> ids;
        for (int r = 0; r < grid->rowCount(); ++r)
            ids.push_back(grid->item(r, 0)->text().toStdString() + ":" + grid->item(r, 2)->text().toStdString());
        return ids;
    }

    App app;
    test::TempDir dir;
    api::TTask task;
    test::ScriptedUi* scripted = nullptr;
};

TEST_F(LoginDialogs, LoginStaysOpenUntilTheCredentialsAreValid)
{
    TLoginForm form(task);
    // The blanks of " WANG " are dropped as typed, and the id matches the stored "wang" regardless
    // of case; User() keeps the case typed, "WANG".
    Fill(form.UserIdEdit(), " WANG ");
    Fill(form.PasswordEdit(), "pw 1!");  // the blank and the mark are dropped as typed
    EXPECT_EQ(form.PasswordEdit()->text(), "pw1");
    Fill(form.PasswordEdit(), "bad");
    // A wrong password keeps the dialog open: TryAccept fails, one message is shown, and the
    // result is not Accepted.
    EXPECT_FALSE(form.TryAccept());
    EXPECT_EQ(scripted->Messages(), std::vector<std::string>{"用户名或密码不正确！"});
    EXPECT_NE(form.result(), QDialog::Accepted);

    Fill(form.PasswordEdit(), "pw1");
    ASSERT_TRUE(form.TryAccept());
    EXPECT_EQ(form.User().UserId, "WANG");
    EXPECT_EQ(form.User().UserName, "王工");
    EXPECT_EQ(form.User().Role, kRoleClerk);
}

TEST_F(LoginDialogs, ATaskWithoutProtectionAsksNothing)
{
    // Without the login requirement LoginToTask opens no dialog, so LoginUser keeps its empty id.
    task.SetLoginRequired(false);
    LoginToTask(task);  // would wait on the dialog if it asked
    EXPECT_TRUE(task.LoginUser.UserId.empty());
    RecordLogin(task);  // nobody logged in: no log is written
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "LoginLog.dbf"));
}

TEST_F(LoginDialogs, ClosingALoggedInTaskRecordsTheLogin)
{
    task.LoginUser = {"wang", "王工", kRoleClerk, "pw1"};
    // The time is shown in column 3 as lib::DateTimeToText formats it.
    task.LoginTime = 46000.5;
    RecordLogin(task);
    TLoginLogForm form(task);
    ASSERT_EQ(form.Grid()->rowCount(), 1);
    EXPECT_EQ(form.Grid()->item(0, 0)->text(), "wang");
    EXPECT_EQ(form.Grid()->item(0, 3)->text().toStdString(), lib::DateTimeToText(46000.5));

    // ClearAll asks first: No keeps the row and Yes removes it. Both queued answers are used up,
    // which AllAnswered confirms after the third call on the empty log.
    scripted->AnswerMessage(qs::ui::Answer::No);
    form.ClearAll();
    EXPECT_EQ(form.Grid()->rowCount(), 1);
    scripted->AnswerMessage(qs::ui::Answer::Yes);
    form.ClearAll();
    EXPECT_EQ(form.Grid()->rowCount(), 0);
    form.ClearAll();  // an empty log asks nothing
    EXPECT_TRUE(scripted->AllAnswered());
}

TEST_F(LoginDialogs, UserManagementAddsModifiesAndDeletes)
{
    TUserManageForm form(task);
    EXPECT_EQ(GridIds(form.Grid()), std::vector<std::string>{"wang:录入员"});

    // The administrator's id is reserved; the dialog stays open until the id is changed.
    form.RunUserDialog = [&](TUserInfoForm& dialog) {
        EXPECT_EQ(dialog.RoleBox()->currentText(), "录入员");  // a new user starts as a clerk
        Fill(dialog.UserIdEdit(), "Admin");
        Fill(dialog.UserNameEdit(), "李");
        dialog.RoleBox()->setCurrentIndex(kRoleReadOnly);
        Fill(dialog.PasswordEdit(), "x1");
        EXPECT_FALSE(dialog.TryAccept());
        Fill(dialog.UserIdEdit(), "Li");
        return dialog.TryAccept();
    };
    form.AddUser();
    EXPECT_EQ(scripted->Messages(), std::vector<std::string>{"此用户名系统保留！"});
    // The new id is stored as "li", and the grid lists it before "wang".
    EXPECT_EQ(GridIds(form.Grid()), (std::vector<std::string>{"li:只读用户", "wang:录入员"}));
    // CheckLogin matches "LI" against "li" and, on success, replaces the 9 passed as role with the
    // stored role.
    api::TLoginUserInfo li{"LI", "", 9, "x1"};
    ASSERT_TRUE(CheckLogin(task, li));
    EXPECT_EQ(li.Role, kRoleReadOnly);

    // Modifying Li into a clerk named 李四 keeps his id.
    form.Grid()->setCurrentCell(0, 0);
    form.RunUserDialog = [&](TUserInfoForm& dialog) {
        // The modify dialog opens filled with the stored id and password; only the name and role
        // change.
        EXPECT_EQ(dialog.UserIdEdit()->text(), "li");
        EXPECT_EQ(dialog.PasswordEdit()->text(), "x1");
        Fill(dialog.UserNameEdit(), "李四");
        dialog.RoleBox()->setCurrentIndex(kRoleClerk);
        return dialog.TryAccept();
    };
    form.ModifyUser();
    EXPECT_EQ(GridIds(form.Grid()), (std::vector<std::string>{"li:录入员", "wang:录入员"}));

    // Row 1 is wang; after Yes it is deleted, and its password no longer logs in.
    form.Grid()->setCurrentCell(1, 0);
    scripted->AnswerMessage(qs::ui::Answer::Yes);
    form.DeleteUser();
    EXPECT_EQ(GridIds(form.Grid()), std::vector<std::string>{"li:录入员"});
    api::TLoginUserInfo wang{"wang", "", 9, "pw1"};
    EXPECT_FALSE(CheckLogin(task, wang));
}

TEST_F(LoginDialogs, OnlyTheTaskAdministratorManagesUsers)
{
    task.LoginUser = {"wang", "王工", kRoleClerk, "pw1"};
    // A clerk is refused with a message alone; no window is opened.
    ManageUsers(task);  // refused before any window opens
    EXPECT_EQ(scripted->Messages(), std::vector<std::string>{"你不是任务管理员，不能管理用户！"});
}

TEST_F(LoginDialogs, PasswordChangeOfTheLoggedInUser)
{
    task.LoginUser = {"wang", "王工", kRoleClerk, "pw1"};
    // The form is filled with the logged-in user's id. A confirmation that differs is refused, and
    // after success only the new password logs in.
    TChangePasswordForm form(task);
    EXPECT_EQ(form.UserIdEdit()->text(), "wang");
    Fill(form.OldPasswordEdit(), "pw1");
    Fill(form.NewPasswordEdit(), "new2");
    Fill(form.ConfirmEdit(), "new3");
    EXPECT_FALSE(form.TryAccept());
    Fill(form.ConfirmEdit(), "new2");
    EXPECT_TRUE(form.TryAccept());
    EXPECT_EQ(scripted->Messages(), (std::vector<std::string>{"两次输入的密码不一致！", "密码修改成功"}));
    api::TLoginUserInfo info{"wang", "", 9, "new2"};
    EXPECT_TRUE(CheckLogin(task, info));
}

TEST_F(LoginDialogs, AdministratorDialogNeedsAnIdAndEqualPasswords)
{
    // An empty id is reported before the passwords are compared; once the id is given, the
    // mismatch is reported.
    TTaskAdminForm form;
    Fill(form.PasswordEdit(), "a1");
    Fill(form.ConfirmEdit(), "a1");
    EXPECT_FALSE(form.TryAccept());
    Fill(form.UserIdEdit(), "root");
    Fill(form.ConfirmEdit(), "a2");
    EXPECT_FALSE(form.TryAccept());
    Fill(form.ConfirmEdit(), "a1");
    EXPECT_TRUE(form.TryAccept());
    EXPECT_EQ(scripted->Messages(),
              (std::vector<std::string>{"用户名称不能为空！", "两次输入的密码不一致！"}));
}

}  // namespace
}  // namespace qs::shell::ui

namespace qs::shell::ui {
namespace {

// The showcase task protected by the administrator "Admin"/"Secret9", opened by the main window.
class ProtectedTask : public test::QtAppTest {
protected:
    // The showcase task is loaded, given administrator credentials and the login requirement, and
    // saved before the scripted UI is installed.
    ProtectedTask() : config("XDG_CONFIG_HOME", dir.Str() + "config"), home("QUILLSTACK_HOME", dir.Str())
    {
        sample::MakeShowcaseTask(Folder());
        api::TTask task;
        task.LoadFromFolder(Folder() + "/", true);
        task.SetAdminUserId("Admin");
        task.SetAdminPassword("Secret9");
        task.SetLoginRequired(true);
        task.Modified = true;
        task.SaveAll();
        scripted = &test::InstallScriptedUi();
    }
    // The login hook captures the test's strings; clearing it keeps later tests from the stale
    // lambda.
    ~ProtectedTask() override { LoginFormRunner() = nullptr; }
    std::string Folder() const { return dir.Str() + "Showcase.QVF"; }
    // The login dialog answered with these credentials, or cancelled for an empty id.
    void AnswerLogin(const char* id, const char* password)
    {
        // The pointers are captured as given; an empty id returns false without touching the form,
        // which is how a cancel is simulated.
        LoginFormRunner() = [id, password](TLoginForm& form) {
            if (!*id) return false;
            form.UserIdEdit()->setText(QString::fromUtf8(id));
            form.PasswordEdit()->setText(QString::fromUtf8(password));
            return form.TryAccept();
        };
    }

    test::TempDir dir;
    test::ScopedEnv config;
    test::ScopedEnv home;
    App app;
    test::ScriptedUi* scripted = nullptr;
};

TEST_F(ProtectedTask, OpeningAsksTheLoginAndClosingLogsIt)
{
    TMainForm form("Q");
    AnswerLogin("", "");
    // A cancelled login aborts the opening with EAbort, leaving no task and showing no message.
    EXPECT_THROW(form.OpenTask(Folder()), EAbort);  // Cancel: no task, no word
    EXPECT_EQ(form.Task(), nullptr);
    EXPECT_TRUE(scripted->Messages().empty());

    // "admin" is accepted for the administrator "Admin". The user name shows "Admin", while the
    // log row keeps the id as typed.
    AnswerLogin("admin", "Secret9");
    form.OpenTask(Folder());
    ASSERT_NE(form.Task(), nullptr);
    EXPECT_EQ(form.Task()->LoginUser.UserName, "Admin");
    EXPECT_TRUE(form.Action("aManageUserList")->isEnabled());
    EXPECT_TRUE(form.Action("aLoginLog")->isEnabled());
    // Closing the task writes the login's row, with the time out not before the time in.
    ASSERT_TRUE(form.CloseTask(false));

    TLoginLog log;
    log.Open(Folder() + "/LoginLog.dbf");
    const std::vector<TLoginLogRow> rows = log.Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].UserId, "admin");
    EXPECT_LE(rows[0].InTime, rows[0].OutTime);
}

}  // namespace
}  // namespace qs::shell::ui

namespace qs::shell::ui {
namespace {

class ToolWindows : public test::QtAppTest {
protected:
    ToolWindows() : config("XDG_CONFIG_HOME", dir.Str() + "config"), home("QUILLSTACK_HOME", dir.Str())
    {
        test::InstallScriptedUi();
    }
    test::TempDir dir;
    test::ScopedEnv config;
    test::ScopedEnv home;
    App app;
};

TEST_F(ToolWindows, AStayOnTopWindowHoldsTheActionsWhileItIsShown)
{
    TMainForm form("Q");
    ASSERT_TRUE(form.Action("aOpenTask")->isEnabled());
    // While a stay-on-top tool window is shown, the main window disables aOpenTask once events are
    // processed. Hiding it re-enables the action. An ordinary window leaves it enabled, even when
    // the states are recomputed directly.
    QWidget tool(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
    tool.show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(form.Action("aOpenTask")->isEnabled());
    tool.hide();
    QCoreApplication::processEvents();
    EXPECT_TRUE(form.Action("aOpenTask")->isEnabled());
    QWidget plain;  // an ordinary window holds nothing
    plain.show();
    form.UpdateActionStates();
    EXPECT_TRUE(form.Action("aOpenTask")->isEnabled());
}

}  // namespace
}  // namespace qs::shell::ui
